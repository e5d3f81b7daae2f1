// SetupMain: the entry point and the order of the install steps, from the notice to the launch.
#include "command_line.h"
#include "dialogs.h"
#include "ids.h"
#include "install_files.h"
#include "install_folder.h"
#include "manifest.h"
#include "rules.h"
#include "setup_state.h"
#include "system_dlls.h"
#include "text.h"

static const char kAppPathsPrefix[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
static_assert(sizeof kAppPathsPrefix - 1 + SETUP_NAME_CAPACITY <= sizeof SetupState.AppPathsKey,
              "the App Paths key holds the longest main program name whole");

static SetupOptions g_options;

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

// The notice, then the earlier installation or the folder dialog. Once open, the welcome
// and folder dialogs return only on Yes; a dialog that cannot open lets the setup go on with
// what it has.
static void AskForFolder() {
    ShowDialog(IDD_WELCOME, WelcomeDlgProc);
    if (!FindPreviousInstall() || ShowDialog(IDD_REPLACE, ReplaceDlgProc) == 0) {
        ProposeDefaultFolder();
        // /D= only changes what is proposed, and the user still sees it; a value that did
        // not fit is never proposed cut.
        if (g_options.folderGiven && !g_options.folderCut)
            CopyText(SetupState.InstallDir, sizeof SetupState.InstallDir, g_options.folder);
        ShowDialog(IDD_FOLDER, FolderDlgProc);
    }
}

// Nobody is asked: the notice counts as accepted and an earlier installation is replaced.
// A folder given that is not absolute would land wherever the run started, and one cut to
// fit would be another folder: both fail as a folder that cannot be made.
static void SettleFolderUnattended() {
    if (g_options.folderGiven) {
        if (g_options.folderCut || !IsAbsoluteFolder(g_options.folder) ||
            !CopyText(SetupState.InstallDir, sizeof SetupState.InstallDir, g_options.folder))
            FailWithMessage(IDS_CANNOT_CREATE_FOLDER, 0);
    } else if (!FindPreviousInstall()) {
        ProposeDefaultFolder();
    }
}

static int RunSetup() {
    RestrictDllSearch();
    SetupState.Instance = GetModuleHandleA(0);
    // Before anything can fail, so the log has every message.
    ReadUnattendedOptions(&g_options);
    CopyText(SetupState.AppPathsKey, sizeof SetupState.AppPathsKey, kAppPathsPrefix);
    LoadPackageNames();
    LoadText(IDS_SETUP, SetupState.Caption, sizeof SetupState.Caption);
    AppendText(SetupState.Caption, sizeof SetupState.Caption, " - ");
    AppendText(SetupState.Caption, sizeof SetupState.Caption, SetupState.ProductName);
    AppendText(SetupState.AppPathsKey, sizeof SetupState.AppPathsKey, SetupState.MainExeName);

    const bool asks = g_options.mode == kSetupAsks;
    if (asks) AskForFolder();
    else SettleFolderUnattended();
    // A folder of 511 characters has no room for its backslash, and without it every
    // target path would name something else.
    if (!EnsureTrailingBackslash(SetupState.InstallDir, sizeof SetupState.InstallDir))
        FailWithMessage(IDS_CANNOT_CREATE_FOLDER, 0);

    HCURSOR previousCursor = asks ? SetCursor(LoadCursor(0, IDC_WAIT)) : 0;
    // An administrator's /D= names a folder that may be several levels deep; the folder the
    // user settles is one level below a folder that exists.
    CreateInstallFolders(!asks && g_options.folderGiven);
    if (g_options.mode == kSetupSilent) InstallFiles(0);
    else if (ShowDialog(IDD_PROGRESS, ProgressDlgProc) == -1) FailSetup("Error: DialogBox() failed", 0);
    // An unattended run starts nothing and has nobody to pause for.
    if (!asks) return 0;
    SetCursor(previousCursor);

    Sleep(600);
    LaunchMainProgram();
    return 0;
}

// The loader calls this directly; no start-up code runs before it. Ending through
// ExitProcess (in EndSetup) makes the run's code the exit code at once, even while threads
// the folder browser started are still alive.
extern "C" int WINAPI SetupMain() {
    EndSetup(RunSetup());
}
