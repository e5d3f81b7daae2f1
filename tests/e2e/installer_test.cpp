// The fixture of the Windows-side tests.
#include "installer_test.h"

#include "rules.h"

// Plays the user of a real installer process: each step waits for the dialog or message box it
// expects, then posts the answer, so tests must call the steps in the order the installer shows
// its windows. The steps share installer_, the running process, and scratch_, the test's own
// folder. A failed ASSERT returns only from its helper, and the test goes on; from then on
// Budget() is 0, so later steps fail without waiting.
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A name FormatPartialName refuses is left out, so the result can hold fewer than kPartialTries
// names; a caller relying on positions checks the size first.
std::vector<std::string> PartialNames(const std::string& target, DWORD pid) {
    std::vector<std::string> names;
    for (unsigned attempt = 0; attempt < kPartialTries; ++attempt) {
        char name[MAX_PATH];
        if (FormatPartialName(name, sizeof name, target.c_str(), pid, attempt)) names.push_back(name);
    }
    return names;
}

void InstallerTest::SetUp() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For example, C:\e2e\InstallFolder.TwoMissingLevelsCannotBeCreated. Removing it first clears
    // what a run that never reached TearDown left behind.
    scratch_ = std::string("C:\\e2e\\") + info->test_suite_name() + "." + info->name();
    RemoveTree(scratch_);
    ASSERT_TRUE(MakeFolders(scratch_)) << scratch_;
    // This log lies outside scratch_, so RemoveTree does not reach it.
    DeleteFileW(L"C:\\e2e\\launch.log");
}

void InstallerTest::TearDown() {
    // The installer ends before its folder goes, so nothing of it is left running.
    installer_.Stop();
    RemoveTree(scratch_);
}

void InstallerTest::Start(const std::string& setupExe, const std::string& arguments) {
    // A backslash marks a path: "probe" goes through PackagePath, "C:\e2e\Setup.exe" is used as it
    // is.
    std::string path = setupExe.find('\\') == std::string::npos ? PackagePath(setupExe) : setupExe;
    ASSERT_TRUE(FileExists(path)) << path;
    std::string error;
    ASSERT_TRUE(installer_.Start(path, scratch_, &error, arguments)) << error;
}

HWND InstallerTest::Await(bool (*kind)(HWND), const char* what) {
    HWND window = WaitForWindow(installer_, kind, Budget());
    // ASSERT cannot be used in a function that returns a value, so callers must check for null
    // themselves.
    EXPECT_NE(window, nullptr) << "no " << what << " appeared";
    return window;
}

void InstallerTest::AcceptWelcome() {
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    PostCommand(welcome, IDOK);
}

void InstallerTest::ChooseFolder(const std::string& folder) {
    HWND dialog = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(dialog, nullptr);
    SetItemText(dialog, IDC_FOLDER_EDIT, folder);
    // Read back before confirming, so text the field did not take whole fails here and not as an
    // install into another folder.
    ASSERT_EQ(ItemText(dialog, IDC_FOLDER_EDIT), folder);
    PostCommand(dialog, IDOK);
}

void InstallerTest::ExpectMessage(const std::string& text, HWND owner, const std::string& caption) {
    HWND box = WaitForMessageBox(installer_, Budget());
    ASSERT_NE(box, nullptr) << "no message box for: " << text;
    EXPECT_EQ(MessageBoxText(box), text);
    EXPECT_EQ(WindowText(box), caption);
    // A null owner is checked too: the box must then have no owner window.
    EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
    PostCommand(box, IDOK);
    // The next box may reuse nothing of this one; wait until this one is gone.
    EXPECT_TRUE(PollUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); })) << "message box did not close";
}

void InstallerTest::ExpectExit(long code) { EXPECT_EQ(installer_.WaitExit(Budget()), code); }

void InstallerTest::ExpectSetupFails(const std::string& message, HWND owner, const std::string& caption) {
    ExpectMessage(message, owner, caption);
    ExpectMessage(kSetupFailed, owner, caption);
    ExpectExit(1);
}

void InstallerTest::ExpectWriteFails(const std::string& package, const std::string& folder, const std::string& file,
                                     const std::string& caption) {
    Start(package);
    AcceptWelcome();
    ChooseFolder(folder);
    HWND progress = Await(IsProgressDialog, "progress dialog");
    ASSERT_NE(progress, nullptr);
    ExpectSetupFails(Filled(kCannotWrite, folder + "\\", file), progress, caption);
}

void InstallerTest::ExpectFilesIn(const std::string& folder,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, source] : files) {
        const std::optional<std::string> expected = ReadFileText(source);
        ASSERT_TRUE(expected) << source;
        // A missing file ends the comparison, a differing one does not. Files not listed go
        // unnoticed.
        const std::optional<std::string> installed = ReadFileText(folder + "\\" + name);
        ASSERT_TRUE(installed) << folder << "\\" << name << " is missing";
        EXPECT_TRUE(*installed == *expected) << folder << "\\" << name << " differs from " << source;
    }
}

void InstallerTest::ExpectProbeFilesIn(const std::string& folder) {
    ExpectFilesIn(folder, {
                              {"Probe.exe", BuiltProbePath()},
                              {"data.bin", PackageSourcePath("data.bin")},
                              {"Sub\\Data File-1.txt", PackageSourcePath("Sub/Data File-1.txt")},
                              {"Sub\\Deep\\note.txt", PackageSourcePath("Sub/Deep/note.txt")},
                          });
}

void ProbeTest::SetUp() {
    InstallerTest::SetUp();
    // A leftover entry would bring up the replace dialog where tests await the folder dialog.
    ASSERT_TRUE(appPath_.Delete());
}
