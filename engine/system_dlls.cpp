// DLLs only from the system folder, so one planted beside Setup.exe is never loaded.
#include "system_dlls.h"

#include "text.h"

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFn)(DWORD);

HMODULE LoadSystemDll(const SetupChar* name) {
    SetupChar path[MAX_PATH];
    UINT length = GetSystemDirectory(path, CountOf(path));
    if (length == 0 || length >= CountOf(path)) return 0;
    if (!AppendText(path, CountOf(path), SETUP_T("\\")) || !AppendText(path, CountOf(path), name)) return 0;
    return LoadLibrary(path);
}

void RestrictDllSearch() {
    HMODULE kernel = GetModuleHandle(SETUP_T("kernel32.dll"));
    SetDefaultDllDirectoriesFn restrict =
        kernel ? (SetDefaultDllDirectoriesFn)(void*)GetProcAddress(kernel, "SetDefaultDllDirectories") : 0;
    if (restrict != 0 && restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // Systems without it: load from the system folder, by full path, the DLLs the shell and
    // the dialogs pull in by name, so a later load by name finds them already there.
    static const SetupChar* const preload[] = {
        SETUP_T("uxtheme.dll"), SETUP_T("userenv.dll"), SETUP_T("setupapi.dll"), SETUP_T("apphelp.dll"), SETUP_T("propsys.dll"),
        SETUP_T("dwmapi.dll"),  SETUP_T("cryptbase.dll"), SETUP_T("oleacc.dll"), SETUP_T("clbcatq.dll"), SETUP_T("version.dll"),
        SETUP_T("shfolder.dll"), SETUP_T("shlwapi.dll"), SETUP_T("comctl32.dll"), SETUP_T("ole32.dll"), SETUP_T("shell32.dll")};
    for (unsigned i = 0; i < CountOf(preload); ++i) LoadSystemDll(preload[i]);
}
