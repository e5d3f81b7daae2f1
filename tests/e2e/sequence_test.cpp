// The run from start to end: a damaged package, dialogs that cannot open, the launch, the sample.
#include "installer_test.h"
#include "kit.h"

namespace {

class Sequence : public InstallerTest {};

const char kLaunchLog[] = "C:\\e2e\\launch.log";

// The probe's record of its starts, once one has come in; "" if none did in time.
std::string AwaitLaunchLog() {
    if (!PollUntil([] { return ReadFileText(kLaunchLog).value_or("").find("\r\n") != std::string::npos; }))
        return "";
    Sleep(300);  // a second start, if there were one, would have logged by now
    return ReadFileText(kLaunchLog).value_or("");
}

TEST_F(Sequence, APackageWithoutItsNamesIsReportedDamagedWithAnEmptyTitle) {
    for (const char* package : {"no_product", "no_main"}) {
        SCOPED_TRACE(package);
        Start(package);
        ExpectSetupFails(kSetupDamaged, nullptr, "");
    }
}

TEST_F(Sequence, AProgressDialogThatCannotOpenFailsTheSetup) {
    ScopedMachineValue appPath(std::string(kAppPaths) + "Probe.exe", "");
    ASSERT_TRUE(appPath.Delete());

    Start("no_progress_dialog");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Target");
    ExpectSetupFails(kDialogBoxFailed, nullptr, Caption("Probe"));
    EXPECT_TRUE(FolderExists(scratch_ + "\\Target\\Sub\\Deep"));
    EXPECT_FALSE(FileExists(scratch_ + "\\Target\\Probe.exe"));
}

// Once open, the welcome and folder dialogs return only on Да; one that cannot open
// (DialogBoxParamA returns -1) lets the setup go on with what it has: no welcome counts as
// accepted, no replace question as Да (the earlier folder, no folder dialog), no folder
// dialog as the proposal taken.
TEST_F(Sequence, ADialogThatCannotOpenLetsTheSetupGoOnWithWhatItHas) {
    ScopedMachineValue appPath(std::string(kAppPaths) + "Probe.exe", "");
    ScopedMachineValue programFiles(kCurrentVersion, "ProgramFilesDir");
    ASSERT_TRUE(programFiles.Set(scratch_ + "\\Programs"));
    ASSERT_TRUE(MakeFolders(scratch_ + "\\Programs"));
    const struct {
        const char* name;
        const char* package;
        std::string earlier;  // the earlier installation's folder in App Paths, if any
        bool welcome;         // the welcome dialog is there to accept
        bool replace;         // the replace question is there, answered Да
        std::string chosen;   // typed into the folder dialog, when it is there
        std::string installed;
    } cases[] = {
        {"no welcome, no earlier installation", "no_welcome_dialog", "", false, false, scratch_ + "\\Chosen",
         scratch_ + "\\Chosen"},
        {"no welcome, an earlier installation", "no_welcome_dialog", scratch_ + "\\Earlier1", false, true, "",
         scratch_ + "\\Earlier1"},
        {"no replace question", "no_replace_dialog", scratch_ + "\\Earlier2", true, false, "",
         scratch_ + "\\Earlier2"},
        {"no folder dialog", "no_folder_dialog", "", true, false, "", scratch_ + "\\Programs\\Probe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.earlier.empty() ? appPath.Delete() : appPath.Set(c.earlier + "\\Probe.exe"));
        Start(c.package);
        if (c.welcome) AcceptWelcome();
        if (c.replace) {
            HWND replace = Await(IsReplaceDialog, "replace dialog");
            ASSERT_NE(replace, nullptr);
            PostCommand(replace, IDYES);
        }
        if (!c.chosen.empty()) {
            ChooseFolder(c.chosen);
        } else {
            // Returns once the process has ended without one.
            EXPECT_EQ(WaitForWindow(installer_, IsFolderDialog, Budget()), nullptr) << "a folder dialog opened";
        }
        ExpectExit(0);
        ExpectProbeFilesIn(c.installed);
        if (HasFailure()) break;  // the later cases would wait for nothing
    }
}

// The probe records its path, its command line and how its window is to show: the quoted full
// path alone, shown normally (SW_SHOWNORMAL, 1). The relay trace shows which call started it:
// the kit's own (WinExec, or CreateProcessW followed by WaitForInputIdle), and no other.
TEST_F(Sequence, TheMainProgramStartsByItsQuotedFullPathWithNoArguments) {
    // Unquoted, "C:\Program Files\..." would start this planted C:\Program.exe on Windows.
    ScopedPath planted("C:\\Program.exe");
    ScopedPath installed("C:\\Program Files\\Probe");
    ASSERT_TRUE(CopyFileA(BuiltProbePath().c_str(), planted.path().c_str(), FALSE));
    ScopedMachineValue appPath(std::string(kAppPaths) + "Probe.exe", "");
    ScopedMachineValue programFiles(kCurrentVersion, "ProgramFilesDir");
    ASSERT_TRUE(appPath.Delete());
    ASSERT_TRUE(programFiles.Set("C:\\Program Files"));
    RemoveTree("C:\\Program Files\\Probe");

    RelayTrace trace(kLaunchFunctions);
    ASSERT_EQ(trace.Error(), "");
    Start("probe");
    AcceptWelcome();
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(ItemText(folder, IDC_FOLDER_EDIT), "C:\\Program Files\\Probe");
    PostCommand(folder, IDOK);
    ExpectExit(0);
    const std::string program = "C:\\Program Files\\Probe\\Probe.exe";
    EXPECT_EQ(AwaitLaunchLog(), program + "\t\"" + program + "\"\t1\r\n");
    EXPECT_EQ(LaunchCalls(trace.Calls(installer_.Pid())), ExpectedLaunch("\"" + program + "\""));
}

// A package without files: the progress dialog still opens and closes, the folder is made,
// and the launch of a main program that is not there only warns.
TEST_F(Sequence, AFailedLaunchWarnsAndStillEndsWithZero) {
    ScopedMachineValue appPath(std::string(kAppPaths) + "Empty.exe", "");
    ASSERT_TRUE(appPath.Delete());
    TextRecorder recorder(scratch_ + "\\progress.texts");
    ASSERT_EQ(recorder.Error(), "");
    Start("empty");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Empty");
    ExpectMessage(Filled(kCannotLaunch, "Empty.exe"), nullptr, Caption("Empty"));
    ExpectExit(0);
    EXPECT_TRUE(FolderExists(scratch_ + "\\Empty"));
    EXPECT_EQ(FolderEntries(scratch_ + "\\Empty"), std::vector<std::string>{});
    EXPECT_EQ(recorder.Records(), (std::vector<std::string>{TEXT_RECORD_OPENED, TEXT_RECORD_CLOSED}));
}

// Closes the Orvanta window and waits for its process to end; false if it never showed.
bool CloseViewerWhenShown() {
    HWND viewer = nullptr;
    // The viewer is a process of its own, started by the installer: any process's window counts.
    PollUntil([&] { return (viewer = FindTopWindow(0, [](HWND w) { return HasClass(w, L"OrvantaViewer"); })) != nullptr; });
    if (!viewer) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(viewer, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    if (process) {
        WaitForSingleObject(process, kWaitMs);
        CloseHandle(process);
    }
    return true;
}

TEST_F(Sequence, TheSampleInstallsThroughAllFourDialogsStartsOrvantaAndUninstalls) {
    ScopedMachineValue appPath(std::string(kAppPaths) + "Orvanta.exe", "");
    ASSERT_TRUE(appPath.Set(scratch_ + "\\Old\\Orvanta.exe"));
    const std::string target = scratch_ + "\\Orvanta";

    Start(SampleSetupPath());
    AcceptWelcome();
    HWND replace = Await(IsReplaceDialog, "replace dialog");
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(WindowText(replace), Caption("Orvanta"));
    PostCommand(replace, IDNO);
    // The progress dialog of so small a package is gone too soon to be caught reliably.
    ChooseFolder(target);
    ExpectExit(0);

    const std::string files = EnvPath("E2E_SAMPLE_FILES");
    const std::vector<std::pair<std::string, std::string>> installed = {
        {"Orvanta.exe", EnvPath("E2E_ORVANTA")},
        {"Orvanta.htm", files + "\\Orvanta.htm"},
        {"Orvanta.jpg", files + "\\Orvanta.jpg"},
        {"Uninst.bat", files + "\\Uninst.bat"},
        {"Readme.txt", files + "\\Readme.txt"},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectFilesIn(target, installed));

    EXPECT_TRUE(CloseViewerWhenShown()) << "Orvanta.exe did not show its window";

    ASSERT_TRUE(WriteFileText(target + "\\mine.txt", "kept"));
    EXPECT_EQ(RunToEnd("cmd.exe /c \"" + target + "\\Uninst.bat\""), 0);
    for (const auto& entry : installed) EXPECT_FALSE(FileExists(target + "\\" + entry.first)) << entry.first;
    EXPECT_EQ(ReadFileText(target + "\\mine.txt"), "kept");
}

}  // namespace
