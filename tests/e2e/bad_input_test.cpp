// Values the installer does not control, at and past its buffers: each case with what must happen.
#include <algorithm>

#include "ids.h"
#include "installer_test.h"

namespace {

class BadInput : public ProbeTest {
protected:
    // Starts the probe package and returns the folder dialog's proposal ("" if none came).
    std::string ProposalShown(HWND* folder) {
        Start("probe");
        AcceptWelcome();
        *folder = Await(IsFolderDialog, "folder dialog");
        return *folder ? ItemText(*folder, IDC_FOLDER_EDIT).value_or("") : "";
    }
    void CancelFolder(HWND folder) {
        PostCommand(folder, IDCANCEL);
        ExpectMessage(kSetupCancelled, folder, kCaption);
        ExpectExit(0);
    }
    inline static const std::string kCaption = Caption("Probe");
};

TEST_F(BadInput, AFolderTypedAt511CharactersHasNoRoomForItsBackslash) {
    std::string folder = scratch_ + "\\";
    while (folder.size() < 511) folder += 'f';
    Start("probe");
    AcceptWelcome();
    ChooseFolder(folder);
    ExpectSetupFails(kCannotCreateFolder, nullptr, kCaption);
}

// A path of exactly length characters: prefix, padding, then suffix.
std::string PathOfLength(const std::string& prefix, const std::string& suffix, size_t length) {
    return prefix + std::string(length - prefix.size() - suffix.size(), 'd') + suffix;
}

TEST_F(BadInput, AppPathsValuesOfEveryShapeAreFoundOrPassedOverSafely) {
    const struct {
        const char* name;
        std::string value;
        DWORD type;
        bool replaceAsked;  // found as an earlier installation
    } cases[] = {
        // 511 characters and the terminator just fill the 512 bytes offered.
        {"511 characters", PathOfLength(scratch_ + "\\", "\\Probe.exe", 511), REG_SZ, true},
        {"512 characters", PathOfLength(scratch_ + "\\", "\\Probe.exe", 512), REG_SZ, false},
        {"600 characters", PathOfLength(scratch_ + "\\", "\\Probe.exe", 600), REG_SZ, false},
        {"empty", "", REG_SZ, false},
        // Read as stored, like any string: nothing in it is expanded.
        {"expandable string", scratch_ + "\\Expand\\Probe.exe", REG_EXPAND_SZ, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(appPath_.Set(c.value, c.type));
        Start("probe");
        AcceptWelcome();
        HWND shown = WaitForWindow(
            installer_, [](HWND w) { return IsReplaceDialog(w) || IsFolderDialog(w); }, Budget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(IsReplaceDialog(shown), c.replaceAsked);
        installer_.Stop();
    }
}

// The replace question does not show the folder: a value without an absolute folder would
// put the files in a drive's root or wherever the run started, with nobody able to see it.
TEST_F(BadInput, AnAppPathsValueWithoutAnAbsoluteFolderIsNoEarlierInstallation) {
    for (const std::string& value : {std::string("Probe.exe"), std::string("bin\\Probe.exe"), std::string("C:Probe.exe"),
                                    std::string("\\Probe.exe"), "\"" + scratch_ + "\\Quoted\\Probe.exe\""}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(appPath_.Set(value));
        HWND folder = nullptr;
        EXPECT_EQ(ProposalShown(&folder), "C:\\Program Files\\Probe");
        if (folder) CancelFolder(folder);
    }
}

TEST_F(BadInput, ProgramFilesDirThatIsNoUsableStringLeavesTheFallback) {
    struct Case {
        const char* name;
        bool set;
        std::string value;
        DWORD type;
    };
    const Case cases[] = {
        {"absent", false, "", REG_SZ},
        {"empty", true, "", REG_SZ},
        {"wrong type", true, "C:\\Elsewhere", REG_MULTI_SZ},
        {"longer than the buffer", true, "C:\\" + std::string(600, 'p'), REG_SZ},
        {"too long with the product name", true, "C:\\" + std::string(505, 'p'), REG_SZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.set ? programFiles_.Set(c.value, c.type) : programFiles_.Delete());
        HWND folder = nullptr;
        EXPECT_EQ(ProposalShown(&folder), "c:\\Program Files\\Probe");
        if (folder) CancelFolder(folder);
    }
}

TEST_F(BadInput, AnInstallFolderThatIsAFileCannotTakeTheFiles) {
    ASSERT_TRUE(WriteFileText(scratch_ + "\\AFile", "not a folder"));
    Start("probe");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\AFile");
    HWND box = WaitForMessageBox(installer_, Budget());
    ASSERT_NE(box, nullptr);
    const std::string text = MessageBoxText(box).value_or("");
    // Either way the setup fails with the step's own message: the folder cannot be made, or
    // (where the system reports the file as an existing path) the first file cannot be written.
    EXPECT_TRUE(text == kCannotCreateFolder ||
                text == Filled(kCannotWrite, scratch_ + "\\AFile\\", "Probe.exe"))
        << text;
    HWND owner = GetWindow(box, GW_OWNER);
    PostCommand(box, IDOK);
    ASSERT_TRUE(WaitGone(installer_, [box](HWND w) { return w == box; }));
    ExpectMessage(kSetupFailed, owner, kCaption);
    ExpectExit(1);
    EXPECT_EQ(ReadFileText(scratch_ + "\\AFile"), "not a folder");
}

TEST_F(BadInput, AFileEntryNamingAnExistingFolderCannotBeWritten) {
    const std::string folder = scratch_ + "\\App";
    ASSERT_TRUE(MakeFolders(folder + "\\data.bin"));
    Start("probe");
    AcceptWelcome();
    ChooseFolder(folder);
    HWND progress = Await(IsProgressDialog, "progress dialog");
    ASSERT_NE(progress, nullptr);
    ExpectSetupFails(Filled(kCannotWrite, folder + "\\", "data.bin"), progress, kCaption);
    EXPECT_TRUE(FolderExists(folder + "\\data.bin"));
}

TEST_F(BadInput, AZeroBytePayloadIsWrittenAsAnEmptyFile) {
    Start("zero_byte");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Zero");
    // The empty file is the main program too: it cannot be started, which only warns.
    ExpectMessage(Filled(kCannotLaunch, "empty.dat"), nullptr, Caption("Zero"));
    ExpectExit(0);
    EXPECT_TRUE(FileExists(scratch_ + "\\Zero\\empty.dat"));
    EXPECT_EQ(ReadFileText(scratch_ + "\\Zero\\empty.dat"), "");
}

TEST_F(BadInput, NamesAt47FitAndAMainProgramNameOver47IsADamagedPackage) {
    const std::string name47(SETUP_NAME_CAPACITY - 1, 'n');
    Start("names_47");
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(WindowText(welcome), Caption(name47));
    EXPECT_EQ(ItemText(welcome, IDC_WELCOME_TEXT), Filled(kWelcome, name47));
    installer_.Stop();

    // Cut to fit, the name would look up and start another program.
    Start("names_48");
    ExpectSetupFails(kSetupDamaged, nullptr, "");
}

// A product name is only shown and proposed, so one that does not fit is cut to its 47
// characters, where a main program name that does not fit makes the package damaged.
TEST_F(BadInput, AProductNameOf48CharactersIsCutTo47AndThePackageInstalls) {
    const std::string name47(SETUP_NAME_CAPACITY - 1, 'n');
    const std::string caption = Caption(name47);
    ASSERT_TRUE(programFiles_.Set(scratch_ + "\\Programs"));
    ASSERT_TRUE(MakeFolders(scratch_ + "\\Programs"));
    Start("product_48");
    HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(WindowText(welcome), caption);
    EXPECT_EQ(ItemText(welcome, IDC_WELCOME_TEXT), Filled(kWelcome, name47));
    PostCommand(welcome, IDOK);
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(WindowText(folder), caption);
    const std::string proposal = scratch_ + "\\Programs\\" + name47;
    EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), proposal);
    PostCommand(folder, IDOK);
    // x.exe holds data, no program: its launch only warns.
    ExpectMessage(Filled(kCannotLaunch, "x.exe"), nullptr, caption);
    ExpectExit(0);
    ExpectFilesIn(proposal, {{"x.exe", PackageSourcePath("data.bin")}});
}

TEST_F(BadInput, ANoticeOf3332CharactersIsShownWholeAndOneMoreIsCut) {
    // The notice in rows the list shows whole (make_test_packages.sh); notice_3333 is the same
    // with one more character, which the installer cuts.
    const std::string notice = ReadFileText(EnvPath("E2E_PACKAGES") + "\\stage\\notice_3332.txt").value_or("");
    ASSERT_EQ(notice.size(), SETUP_NOTICE_CAPACITY - 1u);
    std::vector<std::string> rows;
    for (size_t start = 0; start <= notice.size();) {
        size_t end = std::min(notice.find('\n', start), notice.size());
        rows.push_back(notice.substr(start, end - start));
        start = end + 1;
    }
    for (const char* package : {"notice_3332", "notice_3333"}) {
        SCOPED_TRACE(package);
        Start(package);
        HWND welcome = Await(IsWelcomeDialog, "welcome dialog");
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(ListRows(GetDlgItem(welcome, IDC_NOTICE_LIST)), rows);
        installer_.Stop();
    }
}

TEST_F(BadInput, TwoHundredFilesAreAllWritten) {
    Start("many_files");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Many");
    ExpectMessage(Filled(kCannotLaunch, "f000.txt"), nullptr, Caption("Many"));
    ExpectExit(0);
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        EXPECT_EQ(ReadFileText(scratch_ + "\\Many\\" + name), "file " + std::string(name + 1, 3) + "\n")
            << name;
        if (HasFailure()) break;
    }
}

}  // namespace
