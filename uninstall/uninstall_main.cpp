// UninstallMain: the entry point of the uninstaller and the order of its steps, in the install folder and from its temporary copy.
#include "command_line.h"
#include "dialogs.h"
#include "ids.h"
#include "manifest.h"
#include "removal.h"
#include "setup_state.h"
#include "system_dlls.h"
#include "text.h"
#include "uninstall.h"
#include "unattended.h"

static SetupOptions g_options;

static int RunUninstall() {
    RestrictDllSearch();
    SetupState.Instance = GetModuleHandle(0);
    unsigned firstPhase = 0;
    // Known before anything can fail, so that every ending of the copy logs as it should.
    const bool secondPhase = ReadWaitSwitch(SkipProgramName(GetCommandLine()), &firstPhase);
    SetupState.ExitCodeUnread = secondPhase;
    // Before anything can fail, as in the installer: the codes, then the log.
    SetupChar exitCodes[SETUP_OPTION_CAPACITY];
    SetupState.MsiExitCodes = LoadText(IDS_EXIT_CODES, exitCodes, CountOf(exitCodes)) != 0;
    ReadUnattendedOptions(&g_options);
    LoadPackageNames();
    LoadText(IDS_SETUP, SetupState.Caption, CountOf(SetupState.Caption));
    AppendText(SetupState.Caption, CountOf(SetupState.Caption), SETUP_T(" - "));
    AppendText(SetupState.Caption, CountOf(SetupState.Caption), SetupState.ProductName);

    if (secondPhase) {
        FinishSecondPhase(firstPhase, g_options);
        return 0;
    }
    // Not while the product is being installed, nor twice at once.
    EndIfProductRunning();
    FindOwnFolder();
    if (g_options.mode == kSetupAsks) {
        const INT_PTR answer = DialogBoxParam(SetupState.Instance, MAKEINTRESOURCE(IDD_UNINSTALL), 0, UninstallDlgProc, 0);
        if (answer == -1) FailSetup(SETUP_T("Error: DialogBox() failed"), 0);
        if (answer == 0) CancelSetup(0);
    }
    RemoveListedFiles();
    // Only once every file is gone: an entry kept lets a stopped uninstall be run again.
    RemoveRegistration();
    StartSecondPhase(g_options);
    return 0;
}

// The loader calls this directly, as it calls SetupMain; every run ends through EndSetup.
extern "C" int WINAPI UninstallMain() {
    EndSetup(RunUninstall());
}
