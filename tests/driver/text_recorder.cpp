// text_recorder.dll: a global window hook that records each text set into a progress line (a static control with id IDC_PROGRESS_TEXT), and its dialog's opening and going, in a file.
#include <windows.h>

#include "ids.h"
#include "text_recorder.h"

namespace {

bool IsProgressLine(HWND window) {
    wchar_t name[16] = {};
    return GetDlgCtrlID(window) == IDC_PROGRESS_TEXT && GetClassNameW(window, name, 16) > 0 &&
           lstrcmpiW(name, L"Static") == 0;
}

bool HasProgressLine(HWND dialog) {
    HWND line = GetDlgItem(dialog, IDC_PROGRESS_TEXT);
    return line != nullptr && IsProgressLine(line);
}

// One line a record, in UTF-8. The file is opened and closed for each, so nothing waits in a
// buffer when the process ends, however it ends.
void Append(const wchar_t* text, int length) {
    wchar_t logPath[MAX_PATH];
    DWORD pathLength = GetEnvironmentVariableW(TEXT_RECORD_VARIABLE, logPath, MAX_PATH);
    if (pathLength == 0 || pathLength >= MAX_PATH) return;
    char line[4 * 1024 + 2];
    int bytes = length > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, length, line, sizeof line - 2, nullptr, nullptr) : 0;
    line[bytes++] = '\n';
    HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(log, line, DWORD(bytes), &written, nullptr);
    CloseHandle(log);
}

}  // namespace

// Called once the window has handled the message. The text is read back from the control in
// Unicode: the message's own argument is an ANSI or a Unicode string depending on how it was
// sent, and what the control holds is what the user sees.
extern "C" __declspec(dllexport) LRESULT CALLBACK RecordProgressText(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION) {
        if (sent->message == WM_SETTEXT && IsProgressLine(sent->hwnd)) {
            wchar_t text[1024];
            Append(text, GetWindowTextW(sent->hwnd, text, 1024));
        } else if ((sent->message == WM_INITDIALOG || sent->message == WM_DESTROY) && HasProgressLine(sent->hwnd)) {
            const wchar_t* mark = sent->message == WM_INITDIALOG ? L"" TEXT_RECORD_OPENED : L"" TEXT_RECORD_CLOSED;
            Append(mark, lstrlenW(mark));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
