// The setup record, where messages go, and the endings; the only code that ends the process.
#include "setup_state.h"

#include "ids.h"
#include "text.h"
#include "unattended.h"

SetupStateFields SetupState;

// The Win32 names the floors call are the kit's, A or W, as SetupChar is.
#if defined(UNICODE) != defined(SETUP_UNICODE)
#error "the platform's UNICODE and the rules' SETUP_UNICODE choose the kit together"
#endif
static_assert(sizeof(SetupChar) == sizeof(TCHAR), "the kit's texts are the type its Win32 names take");
static_assert(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT) == SETUP_LANGUAGE,
              "the language every resource of the installer is tagged with");

unsigned LoadText(unsigned id, SetupChar* buffer, unsigned capacity) {
    int length = LoadString(SetupState.Instance, id, buffer, (int)capacity);
    if (length <= 0) {
        if (capacity > 0) buffer[0] = 0;
        return 0;
    }
    return (unsigned)length;
}

void FormatMessageText(unsigned id, SetupChar* out, unsigned capacity, const SetupChar* first,
                       const SetupChar* second) {
    LoadText(id, SetupState.MessageBuffer, CountOf(SetupState.MessageBuffer));
    FormatText(out, capacity, SetupState.MessageBuffer, first, second);
}

static void WriteLogLine(const SetupChar* line, unsigned length) {
    DWORD written = 0;
#ifdef UNICODE
    // The log is UTF-8: a file of UTF-16 lines appended by several runs reads as one text
    // nowhere, and UTF-8 holds every name the installer can write.
    char bytes[3 * SETUP_LOG_LINE_CAPACITY];
    if (SetupState.Log == 0) return;
    length = (unsigned)WideCharToMultiByte(CP_UTF8, 0, line, (int)length, bytes, sizeof bytes, 0, 0);
    // A log that stops taking lines must not stop the install: the result is not looked at.
    WriteFile(SetupState.Log, bytes, length, &written, 0);
#else
    // A log that stops taking lines must not stop the install: the result is not looked at.
    if (SetupState.Log != 0) WriteFile(SetupState.Log, line, length, &written, 0);
#endif
}

void LogOnly(const SetupChar* text) {
    SetupChar line[SETUP_LOG_LINE_CAPACITY];
    WriteLogLine(line, FormatLogLine(line, CountOf(line), text));
}

// Global, not Local: an install writes one machine's folders, and a deployment tool runs it
// as SYSTEM in session 0 while the user may run it on the desktop of session 1; 1618 means
// exactly that another install is running on the machine. Named by the product name, which
// no backslash can be in (it is a folder name), so the name is one object of that namespace.
static const SetupChar kProductLockPrefix[] = SETUP_T("Global\\SetupProduct:");

void EndIfProductRunning() {
    if (!kSetupOptions || !SetupState.MsiExitCodes) return;
    SetupChar name[CountOf(kProductLockPrefix) + SETUP_NAME_CAPACITY];
    CopyText(name, CountOf(name), kProductLockPrefix);
    AppendText(name, CountOf(name), SetupState.ProductName);
    // Held until the process ends, which releases it. A lock another account took with no
    // access for this one is refused: that install is running as well.
    HANDLE lock = CreateMutex(0, FALSE, name);
    if (lock == 0 || GetLastError() == ERROR_ALREADY_EXISTS) EndSetup(1618);
}

void ShowWarning(HWND owner, const SetupChar* text) {
    // Logged before it is shown, so the log has it even when the box is never answered.
    SetupChar line[SETUP_LOG_LINE_CAPACITY];
    if (kSetupOptions) WriteLogLine(line, FormatLogLine(line, CountOf(line), text));
    if (!kSetupOptions || !SetupState.Silent) MessageBox(owner, text, SetupState.Caption, MB_ICONWARNING | MB_SETFOREGROUND);
}

void OpenLog(const SetupChar* path) {
    // Appended to, and shared, so several runs can keep one log.
    HANDLE file = CreateFile(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, 0);
    SetupState.Log = file == INVALID_HANDLE_VALUE ? 0 : file;
}

void EndSetup(UINT code) {
    SetupChar line[SETUP_CAPTION_CAPACITY];
    if (kSetupOptions && !SetupState.ExitCodeUnread) WriteLogLine(line, FormatExitLine(line, CountOf(line), code));
    if (kSetupOptions && SetupState.Log != 0) CloseHandle(SetupState.Log);
    ExitProcess(code);
}

void CancelSetup(HWND owner) {
    SetupChar text[SETUP_CAPTION_CAPACITY];
    LoadText(IDS_SETUP_CANCELLED, text, CountOf(text));
    ShowWarning(owner, text);
    EndSetup(kSetupOptions && SetupState.MsiExitCodes ? 1602 : 0);
}

void FailSetup(const SetupChar* text, HWND owner) {
    SetupChar failed[SETUP_CAPTION_CAPACITY];
    ShowWarning(owner, text);
    // Behind the exit code its reader was given, a second verdict would contradict it; the
    // message alone says what was left.
    if (!kSetupOptions || !SetupState.ExitCodeUnread) {
        LoadText(IDS_SETUP_FAILED, failed, CountOf(failed));
        ShowWarning(owner, failed);
    }
    EndSetup(kSetupOptions && SetupState.MsiExitCodes ? 1603 : 1);
}

void FailWithMessage(unsigned id, HWND owner) {
    LoadText(id, SetupState.MessageBuffer, CountOf(SetupState.MessageBuffer));
    FailSetup(SetupState.MessageBuffer, owner);
}
