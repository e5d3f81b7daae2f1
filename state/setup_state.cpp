// The setup record and the two early endings; the only code that ends the process before the launch.
#include "setup_state.h"

#include "ids.h"
#include "text.h"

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

void ShowWarning(HWND owner, const char* text) {
    MessageBoxA(owner, text, SetupState.Caption, MB_ICONWARNING | MB_SETFOREGROUND);
}

void CancelSetup(HWND owner) {
    char text[SETUP_CAPTION_CAPACITY];
    LoadText(IDS_SETUP_CANCELLED, text, sizeof text);
    ShowWarning(owner, text);
    ExitProcess(0);
}

void FailSetup(const char* text, HWND owner) {
    char failed[SETUP_CAPTION_CAPACITY];
    ShowWarning(owner, text);
    LoadText(IDS_SETUP_FAILED, failed, sizeof failed);
    ShowWarning(owner, failed);
    ExitProcess(1);
}

void FailWithMessage(unsigned id, HWND owner) {
    LoadText(id, SetupState.MessageBuffer, sizeof SetupState.MessageBuffer);
    FailSetup(SetupState.MessageBuffer, owner);
}
