// Probe.exe, the main program of the test packages: records how it was started, then exits.
#include <windows.h>

// One line per start, in UTF-8: the program's own path, a tab, its command line exactly as
// given, a tab, and how it was asked to show its window (the starter's SW_ value, or "-" when
// it asked nothing). Read through the W functions, so a path beyond the ANSI code page (a
// Cyrillic folder under code page 1252) is recorded as it is, not as question marks.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    wchar_t text[2048];
    DWORD length = GetModuleFileNameW(nullptr, text, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    wchar_t show[16] = L"-";
    if (startup.dwFlags & STARTF_USESHOWWINDOW) wsprintfW(show, L"%u", unsigned(startup.wShowWindow));
    const wchar_t* parts[] = {L"\t", GetCommandLineW(), L"\t", show, L"\r\n"};
    for (const wchar_t* part : parts) {
        for (const wchar_t* p = part; *p; ++p) {
            if (length >= sizeof text / sizeof text[0]) return 4;
            text[length++] = *p;
        }
    }
    char line[3 * sizeof text / sizeof text[0]];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(length), line, sizeof line, nullptr, nullptr);
    if (bytes <= 0) return 5;
    HANDLE log = CreateFileW(L"C:\\e2e\\launch.log", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(log, line, DWORD(bytes), &written, nullptr);
    CloseHandle(log);
    return 0;
}
