// The system's folder browser; the shell is loaded from the system folder only when it is opened.
#include "browser.h"

#include <shlobj.h>

#include "system_dlls.h"
#include "text.h"

typedef LPITEMIDLIST(WINAPI* BrowseFn)(LPBROWSEINFO);
typedef BOOL(WINAPI* PathFromListFn)(LPCITEMIDLIST, SetupChar*);
typedef HRESULT(WINAPI* GetMallocFn)(IMalloc**);
typedef HRESULT(WINAPI* ComInitFn)(LPVOID);
typedef void(WINAPI* ComEndFn)();

// What the browser calls: the shell's functions, then ole32's.
enum { kBrowse, kPathFromList, kGetMalloc, kComInit, kComEnd, kBrowserCalls };
// GetProcAddress takes ANSI names only; the shell's two text functions go by the kit's suffix.
#ifdef UNICODE
#define SETUP_KIT_SUFFIX "W"
#else
#define SETUP_KIT_SUFFIX "A"
#endif
static const char* const kBrowserCallNames[kBrowserCalls] = {
    "SHBrowseForFolder" SETUP_KIT_SUFFIX, "SHGetPathFromIDList" SETUP_KIT_SUFFIX, "SHGetMalloc", "CoInitialize",
    "CoUninitialize"};

// The shell is loaded here, from the system folder, not imported: a static import would be
// resolved with its own dependencies before SetupMain runs, from the installer's folder too.
// The browser runs in a single-threaded COM apartment (CoInitialize), as the shell requires:
// the folders behind its items are COM objects. ole32 comes from the system folder as well.
bool BrowseForFolder(HWND owner, const SetupChar* title, SetupChar* out) {
    HMODULE shell = LoadSystemDll(SETUP_T("shell32.dll"));
    HMODULE ole = LoadSystemDll(SETUP_T("ole32.dll"));
    if (shell == 0 || ole == 0) return false;
    FARPROC calls[kBrowserCalls];
    for (unsigned i = 0; i < kBrowserCalls; ++i)
        if ((calls[i] = GetProcAddress(i < kComInit ? shell : ole, kBrowserCallNames[i])) == 0)
            return false;
    // S_FALSE (already initialised here) must be balanced too; a failure must not be.
    HRESULT com = ((ComInitFn)(void*)calls[kComInit])(0);
    BROWSEINFO browse = {};
    browse.hwndOwner = owner;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    bool chosen = false;
    LPITEMIDLIST items = ((BrowseFn)(void*)calls[kBrowse])(&browse);
    if (items != 0) {
        // An item without a file-system path is no choice: the call empties its buffer then,
        // and an empty field would install into the root of the current drive.
        SetupChar path[MAX_PATH];
        chosen = ((PathFromListFn)(void*)calls[kPathFromList])(items, path) && path[0] != 0 &&
                 CopyText(out, MAX_PATH, path);
        IMalloc* allocator = 0;
        if (SUCCEEDED(((GetMallocFn)(void*)calls[kGetMalloc])(&allocator))) {
            allocator->Free(items);
            allocator->Release();
        }
    }
    if (SUCCEEDED(com)) ((ComEndFn)(void*)calls[kComEnd])();
    return chosen;
}
