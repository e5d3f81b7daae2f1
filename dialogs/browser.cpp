// The system's folder browser; the shell is loaded from the system folder only when it is opened.
#include "browser.h"

#include <shlobj.h>

#include "system_dlls.h"

typedef LPITEMIDLIST(WINAPI* BrowseFn)(LPBROWSEINFOA);
typedef BOOL(WINAPI* PathFromListFn)(LPCITEMIDLIST, LPSTR);
typedef HRESULT(WINAPI* GetMallocFn)(IMalloc**);

// The shell is loaded here, from the system folder, not imported: a static import would be
// resolved with its own dependencies before SetupMain runs, from the installer's folder too.
bool BrowseForFolder(HWND owner, const char* title, char* out) {
    HMODULE shell = LoadSystemDll("shell32.dll");
    if (shell == 0) return false;
    BrowseFn browseForFolder = (BrowseFn)(void*)GetProcAddress(shell, "SHBrowseForFolderA");
    PathFromListFn pathFromList = (PathFromListFn)(void*)GetProcAddress(shell, "SHGetPathFromIDListA");
    GetMallocFn getMalloc = (GetMallocFn)(void*)GetProcAddress(shell, "SHGetMalloc");
    if (browseForFolder == 0 || pathFromList == 0 || getMalloc == 0) return false;
    BROWSEINFOA browse = {};
    browse.hwndOwner = owner;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST items = browseForFolder(&browse);
    if (items == 0) return false;
    pathFromList(items, out);
    IMalloc* allocator = 0;
    if (SUCCEEDED(getMalloc(&allocator))) {
        allocator->Free(items);
        allocator->Release();
    }
    return true;
}
