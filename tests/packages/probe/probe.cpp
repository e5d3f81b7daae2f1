// Probe.exe, the main program of the test packages: records how it was started, then exits.
#include <windows.h>

// One line per start: the program's own path, a tab, and its command line exactly as given.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char line[2048];
    DWORD length = GetModuleFileNameA(nullptr, line, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    const char* command = GetCommandLineA();
    int used = wsprintfA(line + length, "\t");
    length += used;
    for (const char* p = command; *p && length < sizeof line - 3; ++p) line[length++] = *p;
    line[length++] = '\r';
    line[length++] = '\n';
    HANDLE log = CreateFileA("C:\\e2e\\launch.log", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(log, line, length, &written, nullptr);
    CloseHandle(log);
    return 0;
}
