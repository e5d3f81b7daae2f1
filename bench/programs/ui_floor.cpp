// Wine's floor for what the installer shows and starts: the stub's welcome, folder and progress
// dialogs from its own templates, each closed as soon as it opens, then WinExec of the main
// program. Everything the installer does except writing the files and its fixed pause.
// usage: ui_floor SETUP_EXE MAIN_PROGRAM (paths without spaces)
#include <windows.h>

#include "ids.h"

namespace {

INT_PTR CALLBACK CloseAtOnce(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

// The next space-separated word of the command line, terminated in place.
char* NextWord(char** cursor) {
    char* p = *cursor;
    while (*p == ' ') ++p;
    char* word = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = 0;
    *cursor = p;
    return word;
}

}  // namespace

extern "C" int WINAPI UiFloor() {
    char* cursor = GetCommandLineA();
    if (*cursor == '"') {
        for (++cursor; *cursor && *cursor != '"'; ++cursor) {
        }
        if (*cursor) ++cursor;
    } else {
        NextWord(&cursor);
    }
    char* setup = NextWord(&cursor);
    char* main = NextWord(&cursor);
    HMODULE templates = LoadLibraryExA(setup, 0, LOAD_LIBRARY_AS_DATAFILE);
    if (!templates || !*main) ExitProcess(2);
    // The welcome (package), folder and progress (shared) dialogs; the replace dialog is not
    // shown on a first install.
    const int dialogs[] = {IDD_WELCOME, IDD_FOLDER, IDD_PROGRESS};
    for (int id : dialogs)
        if (DialogBoxParamA(templates, MAKEINTRESOURCEA(id), 0, CloseAtOnce, 0) != IDOK) ExitProcess(3);
    char command[MAX_PATH + 3] = "\"";
    if (lstrlenA(main) > MAX_PATH) ExitProcess(4);
    lstrcatA(command, main);
    lstrcatA(command, "\"");
    // Referenced, so the same three system DLLs are loaded as for the stub.
    volatile FARPROC keep = (FARPROC)(void*)&RegCloseKey;
    (void)keep;
    ExitProcess(WinExec(command, SW_SHOWNORMAL) > 31 ? 0 : 5);
}
