// The setup record, where messages go, and the endings; the only code that ends the process.
#include "setup_state.h"

#include "ids.h"
#include "text.h"
#include "unattended.h"

SetupStateFields SetupState;

static_assert(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT) == SETUP_LANGUAGE,
              "the language every resource of the installer is tagged with");

unsigned LoadText(unsigned id, char* buffer, unsigned capacity) {
    int length = LoadStringA(SetupState.Instance, id, buffer, (int)capacity);
    if (length <= 0) {
        if (capacity > 0) buffer[0] = 0;
        return 0;
    }
    return (unsigned)length;
}

void FormatMessageText(unsigned id, char* out, unsigned capacity, const char* first,
                       const char* second) {
    LoadText(id, SetupState.MessageBuffer, sizeof SetupState.MessageBuffer);
    FormatText(out, capacity, SetupState.MessageBuffer, first, second);
}

static void WriteLogLine(const char* line, unsigned length) {
    DWORD written = 0;
    // A log that stops taking lines must not stop the install: the result is not looked at.
    if (SetupState.Log != 0) WriteFile(SetupState.Log, line, length, &written, 0);
}

void ShowWarning(HWND owner, const char* text) {
    // Logged before it is shown, so the log has it even when the box is never answered.
    char line[SETUP_LOG_LINE_CAPACITY];
    WriteLogLine(line, FormatLogLine(line, sizeof line, text));
    if (!SetupState.Silent) MessageBoxA(owner, text, SetupState.Caption, MB_ICONWARNING | MB_SETFOREGROUND);
}

void OpenLog(const char* path) {
    // Appended to, and shared, so several runs can keep one log.
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, 0);
    SetupState.Log = file == INVALID_HANDLE_VALUE ? 0 : file;
}

void EndSetup(UINT code) {
    char line[SETUP_CAPTION_CAPACITY];
    WriteLogLine(line, FormatExitLine(line, sizeof line, code));
    if (SetupState.Log != 0) CloseHandle(SetupState.Log);
    ExitProcess(code);
}

void CancelSetup(HWND owner) {
    char text[SETUP_CAPTION_CAPACITY];
    LoadText(IDS_SETUP_CANCELLED, text, sizeof text);
    ShowWarning(owner, text);
    EndSetup(0);
}

void FailSetup(const char* text, HWND owner) {
    char failed[SETUP_CAPTION_CAPACITY];
    ShowWarning(owner, text);
    LoadText(IDS_SETUP_FAILED, failed, sizeof failed);
    ShowWarning(owner, failed);
    EndSetup(1);
}

void FailWithMessage(unsigned id, HWND owner) {
    LoadText(id, SetupState.MessageBuffer, sizeof SetupState.MessageBuffer);
    FailSetup(SetupState.MessageBuffer, owner);
}
