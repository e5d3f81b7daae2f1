// SetupMain: the entry point and the order of the install steps, from the notice to the launch.
#include "command_line.h"
#include "dialogs.h"
#include "ids.h"
#include "install_files.h"
#include "install_folder.h"
#include "manifest.h"
#include "register.h"
#include "rules.h"
#include "setup_state.h"
#include "shell_launch.h"
#include "system_dlls.h"
#include "text.h"

static const SetupChar kAppPathsPrefix[] = SETUP_T("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\");
static_assert(CountOf(kAppPathsPrefix) - 1 + SETUP_NAME_CAPACITY <= CountOf(SetupState.AppPathsKey),
              "the App Paths key holds the longest main program name whole");

static SetupOptions g_options;

static INT_PTR ShowDialog(int id, DLGPROC procedure) {
    return DialogBoxParam(SetupState.Instance, MAKEINTRESOURCE(id), 0, procedure, 0);
}

// Starts the command with the show state a program's first window takes; false when it did not start.
static bool StartProgram(SetupChar* command) {
#ifdef UNICODE
    // WinExec takes ANSI text only, which cannot name every folder. CreateProcess runs the
    // same quoted command with the same show state and, as WinExec does, waits until the
    // program takes input (at most 30 s) before the installer goes on to end.
    STARTUPINFO startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    if (!CreateProcess(0, command, 0, 0, FALSE, 0, 0, 0, &startup, &process)) return false;
    WaitForInputIdle(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
#else
    return WinExec(command, SW_SHOWNORMAL) > 31;
#endif
}

static void LaunchMainProgram() {
    // A command that cannot be held whole would start something else: never run it cut.
    bool whole = FormatText(SetupState.LaunchCommand, CountOf(SetupState.LaunchCommand), SETUP_T("\"%s%s\""),
                            SetupState.InstallDir, SetupState.MainExeName);
    if (whole && StartProgram(SetupState.LaunchCommand)) return;
    FormatMessageText(IDS_CANNOT_LAUNCH, SetupState.InstallDir, CountOf(SetupState.InstallDir),
                      SetupState.MainExeName);
    ShowWarning(0, SetupState.InstallDir);
}

// The notice, then the earlier installation or the folder dialog. Once open, the welcome
// and folder dialogs return only on Yes; a dialog that cannot open lets the setup go on with
// what it has.
static void AskForFolder() {
    ShowDialog(IDD_WELCOME, WelcomeDlgProc);
    if (!FindPreviousInstall() || ShowDialog(IDD_REPLACE, ReplaceDlgProc) == 0) {
        ProposeDefaultFolder();
        // /D= only changes what is proposed, and the user still sees it; a value that did
        // not fit is never proposed cut.
        if (kSetupOptions && g_options.folderGiven && !g_options.folderCut)
            CopyText(SetupState.InstallDir, CountOf(SetupState.InstallDir), g_options.folder);
        ShowDialog(IDD_FOLDER, FolderDlgProc);
    }
}

// Nobody is asked: the notice counts as accepted and an earlier installation is replaced.
// A folder given that is not absolute would land wherever the run started, and one cut to
// fit would be another folder: both fail as a folder that cannot be made.
static void SettleFolderUnattended() {
    if (g_options.folderGiven) {
        if (g_options.folderCut || !IsAbsoluteFolder(g_options.folder) ||
            !CopyText(SetupState.InstallDir, CountOf(SetupState.InstallDir), g_options.folder))
            FailWithMessage(IDS_CANNOT_CREATE_FOLDER, 0);
    } else if (!FindPreviousInstall()) {
        ProposeDefaultFolder();
    }
}

static int RunSetup() {
    RestrictDllSearch();
    SetupState.Instance = GetModuleHandle(0);
    // Before anything can fail, so that a command line or a manifest that fails ends with the
    // package's codes too; it only picks the codes, so it needs no checked manifest.
    SetupChar exitCodes[SETUP_OPTION_CAPACITY];
    SetupState.MsiExitCodes = kSetupOptions && LoadText(IDS_EXIT_CODES, exitCodes, CountOf(exitCodes)) != 0;
    // Before anything can fail, so the log has every message.
    if (kSetupOptions) ReadUnattendedOptions(&g_options);
    CopyText(SetupState.AppPathsKey, CountOf(SetupState.AppPathsKey), kAppPathsPrefix);
    LoadPackageNames();
    // Before the first dialog: a second run must not show one.
    EndIfProductRunning();
    LoadText(IDS_SETUP, SetupState.Caption, CountOf(SetupState.Caption));
    AppendText(SetupState.Caption, CountOf(SetupState.Caption), SETUP_T(" - "));
    AppendText(SetupState.Caption, CountOf(SetupState.Caption), SetupState.ProductName);
    AppendText(SetupState.AppPathsKey, CountOf(SetupState.AppPathsKey), SetupState.MainExeName);

    const bool asks = !kSetupOptions || g_options.mode == kSetupAsks;
    if (asks) AskForFolder();
    else SettleFolderUnattended();
    // A folder of 511 characters has no room for its backslash, and without it every
    // target path would name something else.
    if (!EnsureTrailingBackslash(SetupState.InstallDir, CountOf(SetupState.InstallDir)))
        FailWithMessage(IDS_CANNOT_CREATE_FOLDER, 0);

    HCURSOR previousCursor = asks ? SetCursor(LoadCursor(0, IDC_WAIT)) : 0;
    // An administrator's /D= names a folder that may be several levels deep; the folder the
    // user settles is one level below a folder that exists.
    CreateInstallFolders(!asks && g_options.folderGiven);
    if (kSetupOptions && g_options.mode == kSetupSilent) InstallFiles(0);
    else if (ShowDialog(IDD_PROGRESS, ProgressDlgProc) == -1) FailSetup(SETUP_T("Error: DialogBox() failed"), 0);
    // Only once every file is written and verified: an entry for a half-written install would
    // have the next installer and Apps & Features take it for a whole one.
    if (kSetupOptions) RegisterInstallation();
    // An unattended run starts nothing and has nobody to pause for.
    if (!asks) return 0;
    SetCursor(previousCursor);
    if (kSetupOptions && SetupState.LaunchKind == SETUP_T('n')) return 0;

    Sleep(600);
    if (kSetupOptions && SetupState.LaunchKind == SETUP_T('u')) LaunchAsDesktopUser();
    else LaunchMainProgram();
    return 0;
}

// The loader calls this directly; no start-up code runs before it. Ending through
// ExitProcess (in EndSetup) makes the run's code the exit code at once, even while threads
// the folder browser started are still alive.
extern "C" int WINAPI SetupMain() {
    EndSetup(RunSetup());
}
