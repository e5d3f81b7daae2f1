// The run from start to end: a damaged package, a progress dialog that cannot open, the launch, the sample.
#include "installer_test.h"

namespace {

class Sequence : public InstallerTest {};

const char kLaunchLog[] = "C:\\e2e\\launch.log";

// The probe's record of its starts, once one has come in; "" if none did in time.
std::string AwaitLaunchLog() {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs) {
        if (FileExists(kLaunchLog)) {
            std::string log = ReadFileText(kLaunchLog);
            if (log.find("\r\n") != std::string::npos) {
                Sleep(300);  // a second start, if there were one, would have logged by now
                return ReadFileText(kLaunchLog);
            }
        }
        Sleep(20);
    }
    return "";
}

TEST_F(Sequence, APackageWithoutItsNamesIsReportedDamagedWithAnEmptyTitle) {
    for (const char* package : {"no_product", "no_main"}) {
        SCOPED_TRACE(package);
        Start(package);
        ExpectMessage("Ошибка: Setup.exe поврежден", nullptr, "");
        ExpectMessage(kFailed, nullptr, "");
        ExpectExit(1);
    }
}

TEST_F(Sequence, AProgressDialogThatCannotOpenFailsTheSetup) {
    ScopedMachineValue appPath(std::string(kAppPaths) + "Probe.exe", "");
    ASSERT_TRUE(appPath.Delete());

    Start("no_progress_dialog");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Target");
    ExpectMessage("Error: DialogBox() failed", nullptr, "Установка - Probe");
    ExpectMessage(kFailed, nullptr, "Установка - Probe");
    ExpectExit(1);
    EXPECT_TRUE(FolderExists(scratch_ + "\\Target\\Sub\\Deep"));
    EXPECT_FALSE(FileExists(scratch_ + "\\Target\\Probe.exe"));
}

TEST_F(Sequence, TheMainProgramStartsByItsQuotedFullPathWithNoArguments) {
    // Unquoted, "C:\Program Files\..." would start this planted C:\Program.exe on Windows.
    ASSERT_TRUE(CopyFileA(BuiltProbePath().c_str(), "C:\\Program.exe", FALSE));
    ScopedMachineValue appPath(std::string(kAppPaths) + "Probe.exe", "");
    ScopedMachineValue programFiles(kCurrentVersion, "ProgramFilesDir");
    ASSERT_TRUE(appPath.Delete());
    ASSERT_TRUE(programFiles.Set("C:\\Program Files"));
    RemoveTree("C:\\Program Files\\Probe");

    Start("probe");
    AcceptWelcome();
    HWND folder = Await(IsFolderDialog, "folder dialog");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(ItemText(folder, 101), "C:\\Program Files\\Probe");
    PostCommand(folder, IDOK);
    ExpectExit(0);
    const std::string program = "C:\\Program Files\\Probe\\Probe.exe";
    EXPECT_EQ(AwaitLaunchLog(), program + "\t\"" + program + "\"\r\n");
    DeleteFileA("C:\\Program.exe");
    RemoveTree("C:\\Program Files\\Probe");
}

TEST_F(Sequence, AFailedLaunchWarnsAndStillEndsWithZero) {
    ScopedMachineValue appPath(std::string(kAppPaths) + "Empty.exe", "");
    ASSERT_TRUE(appPath.Delete());
    Start("empty");
    AcceptWelcome();
    ChooseFolder(scratch_ + "\\Empty");
    ExpectMessage("Внимание: Нельзя запустить 'Empty.exe'\nПожалуйста произведите запуск вручную!",
                  nullptr, "Установка - Empty");
    ExpectExit(0);
    EXPECT_TRUE(FolderExists(scratch_ + "\\Empty"));
}

struct Viewer {
    HWND window = nullptr;
};

BOOL CALLBACK FindViewer(HWND window, LPARAM context) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) != L"OrvantaViewer") return TRUE;
    reinterpret_cast<Viewer*>(context)->window = window;
    return FALSE;
}

// Closes the Orvanta window and waits for its process to end; false if it never showed.
bool CloseViewerWhenShown() {
    Viewer viewer;
    for (DWORD start = GetTickCount(); !viewer.window && GetTickCount() - start < kWaitMs;) {
        EnumWindows(FindViewer, reinterpret_cast<LPARAM>(&viewer));
        if (!viewer.window) Sleep(50);
    }
    if (!viewer.window) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(viewer.window, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(viewer.window, WM_CLOSE, 0, 0);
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
    EXPECT_EQ(WindowText(replace), "Установка - Orvanta");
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
