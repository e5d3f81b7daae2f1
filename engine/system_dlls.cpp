// DLLs only from the system folder, so one planted beside Setup.exe is never loaded.
#include "system_dlls.h"

#include "text.h"

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFn)(DWORD);

HMODULE LoadSystemDll(const char* name) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, sizeof path);
    if (length == 0 || length >= sizeof path) return 0;
    if (!AppendText(path, sizeof path, "\\") || !AppendText(path, sizeof path, name)) return 0;
    return LoadLibraryA(path);
}

void RestrictDllSearch() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    SetDefaultDllDirectoriesFn restrict =
        kernel ? (SetDefaultDllDirectoriesFn)(void*)GetProcAddress(kernel, "SetDefaultDllDirectories") : 0;
    if (restrict != 0 && restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // Systems without it: load from the system folder, by full path, the DLLs the shell and
    // the dialogs pull in by name, so a later load by name finds them already there.
    static const char* const preload[] = {
        "uxtheme.dll", "userenv.dll", "setupapi.dll", "apphelp.dll", "propsys.dll",
        "dwmapi.dll",  "cryptbase.dll", "oleacc.dll", "clbcatq.dll", "version.dll",
        "shfolder.dll", "shlwapi.dll", "comctl32.dll", "ole32.dll", "shell32.dll"};
    for (unsigned i = 0; i < sizeof preload / sizeof preload[0]; ++i) LoadSystemDll(preload[i]);
}
