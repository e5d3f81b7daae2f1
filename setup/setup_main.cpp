// SetupMain: the entry point and the order of the install steps, from the notice to the launch.
#include "dialogs.h"
#include "ids.h"
#include "install_folder.h"
#include "manifest.h"
#include "rules.h"
#include "setup_state.h"
#include "system_dlls.h"
#include "text.h"

static const char kAppPathsPrefix[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
static_assert(sizeof kAppPathsPrefix - 1 + SETUP_NAME_CAPACITY <= sizeof SetupState.AppPathsKey,
              "the App Paths key holds the longest main program name whole");

static INT_PTR ShowDialog(int id, DLGPROC procedure) {
    return DialogBoxParamA(SetupState.Instance, MAKEINTRESOURCEA(id), 0, procedure, 0);
}

static void LaunchMainProgram() {
    // A command that cannot be held whole would start something else: never run it cut.
    bool whole = FormatText(SetupState.LaunchCommand, sizeof SetupState.LaunchCommand, "\"%s%s\"",
                            SetupState.InstallDir, SetupState.MainExeName);
    if (whole && WinExec(SetupState.LaunchCommand, SW_SHOWNORMAL) > 31) return;
    FormatMessageText(IDS_CANNOT_LAUNCH, SetupState.InstallDir, sizeof SetupState.InstallDir,
                      SetupState.MainExeName);
    ShowWarning(0, SetupState.InstallDir);
}

static int RunSetup() {
    RestrictDllSearch();
    SetupState.Instance = GetModuleHandleA(0);
    CopyText(SetupState.AppPathsKey, sizeof SetupState.AppPathsKey, kAppPathsPrefix);
    LoadPackageNames();
    LoadText(IDS_SETUP, SetupState.Caption, sizeof SetupState.Caption);
    AppendText(SetupState.Caption, sizeof SetupState.Caption, " - ");
    AppendText(SetupState.Caption, sizeof SetupState.Caption, SetupState.ProductName);
    AppendText(SetupState.AppPathsKey, sizeof SetupState.AppPathsKey, SetupState.MainExeName);

    // Once open, the welcome and folder dialogs return only on Yes; a dialog that cannot
    // open lets the setup go on with what it has.
    ShowDialog(IDD_WELCOME, WelcomeDlgProc);
    if (!FindPreviousInstall() || ShowDialog(IDD_REPLACE, ReplaceDlgProc) == 0) {
        ProposeDefaultFolder();
        ShowDialog(IDD_FOLDER, FolderDlgProc);
    }
    // A folder of 511 characters has no room for its backslash, and without it every
    // target path would name something else.
    if (!EnsureTrailingBackslash(SetupState.InstallDir, sizeof SetupState.InstallDir))
        FailWithMessage(IDS_CANNOT_CREATE_FOLDER, 0);

    HCURSOR previousCursor = SetCursor(LoadCursorA(0, IDC_WAIT));
    CreateInstallFolders();
    if (ShowDialog(IDD_PROGRESS, ProgressDlgProc) == -1) FailSetup("Error: DialogBox() failed", 0);
    SetCursor(previousCursor);

    Sleep(600);
    LaunchMainProgram();
    return 0;
}

// The loader calls this directly; no start-up code runs before it. Ending through
// ExitProcess makes the run's code the exit code at once, even while threads the folder
// browser started are still alive.
extern "C" int WINAPI SetupMain() {
    ExitProcess(RunSetup());
}
