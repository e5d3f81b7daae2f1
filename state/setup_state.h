// The setup record shared by every step, string loading, where messages go, and the only ways the process ends.
#ifndef SETUP_STATE_H
#define SETUP_STATE_H

#include <windows.h>

#include "package_format.h"
#include "setup_char.h"

// The basic stub (SETUP_BASIC) is written for a package that opts into nothing, and mkinstaller
// gives it no other: every step only an opted-in package takes (the command line, the log, the
// exit codes and product lock of ExitCodes = msi, the registry, the launch as the desktop's
// user) is guarded by this constant, so none of their code is in that stub.
#ifdef SETUP_BASIC
constexpr bool kSetupOptions = false;
#else
constexpr bool kSetupOptions = true;
#endif

struct SetupStateFields {
    SetupChar AppPathsKey[SETUP_APP_PATHS_CAPACITY];
    SetupChar InstallDir[SETUP_FOLDER_CAPACITY];
    SetupChar MessageBuffer[SETUP_MESSAGE_CAPACITY];
    SetupChar ProductName[SETUP_NAME_CAPACITY];
    SetupChar MainExeName[SETUP_NAME_CAPACITY];
    SetupChar LaunchCommand[SETUP_FOLDER_CAPACITY];
    HINSTANCE Instance;
    SetupChar Caption[SETUP_CAPTION_CAPACITY];
    // An unattended run shows no message box; the messages go to its log (0 when none).
    bool Silent;
    HANDLE Log;
    // ExitCodes = msi: 1602 for a cancel, 1603 for a failure, 1618 beside another run.
    bool MsiExitCodes;
    // A run whose exit code nobody waits for: the uninstaller's copy, which ends after the run
    // that started it has returned. It logs no exit code and no failure line, only a failure's
    // message, so the log's one exit code is the one its reader was given.
    bool ExitCodeUnread;
    // Launch: the first letter of its entry, 'n' (no) or 'u' (the desktop's user); 0 when absent.
    SetupChar LaunchKind;
};

extern SetupStateFields SetupState;

// Loads a string-table entry, cut to capacity; 0 characters means the entry is absent.
unsigned LoadText(unsigned id, SetupChar* buffer, unsigned capacity);

// A string-table message with its %s filled in (FormatText), cut to capacity; the entry goes
// through MessageBuffer, so out must be another buffer.
void FormatMessageText(unsigned id, SetupChar* out, unsigned capacity, const SetupChar* first,
                       const SetupChar* second = 0);

// Every message of the installer, and the one place that decides where it goes: a line of
// the log when there is one, and a box (Caption as title, warning icon, foreground, OK)
// unless the run is silent.
void ShowWarning(HWND owner, const SetupChar* text);

// The log every later message is appended to; a file that cannot be opened means no log.
void OpenLog(const SetupChar* path);

// A line of the log alone, never a box: what only the log needs to hear.
void LogOnly(const SetupChar* text);

// With ExitCodes = msi, one run of a product at a time: a second ends at once with 1618,
// showing nothing. Without it, nothing is taken.
void EndIfProductRunning();

// Every run ends here: the log's last line names the exit code (unless ExitCodeUnread).
__attribute__((noreturn)) void EndSetup(UINT code);

// The user said No: IDS_SETUP_CANCELLED, exit code 0 (1602 with ExitCodes = msi).
__attribute__((noreturn)) void CancelSetup(HWND owner);

// A step failed: text, then IDS_SETUP_FAILED (text alone when ExitCodeUnread), exit code 1
// (1603 with ExitCodes = msi).
__attribute__((noreturn)) void FailSetup(const SetupChar* text, HWND owner);

// FailSetup with a string-table message loaded into MessageBuffer.
__attribute__((noreturn)) void FailWithMessage(unsigned id, HWND owner);

#endif
