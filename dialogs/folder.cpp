// The replace question and the folder choice, with the system's folder browser.
#include "dialogs.h"

#include <shlobj.h>

#include "ids.h"
#include "setup_state.h"
#include "system_dlls.h"
#include "text.h"

INT_PTR CALLBACK ReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowTextA(dialog, SetupState.Caption);
    } else if (message == WM_COMMAND) {
        // Esc (IDCANCEL) is ignored on purpose: only an explicit answer ends this question.
        if (LOWORD(wParam) == IDYES) EndDialog(dialog, 1);
        else if (LOWORD(wParam) == IDNO) EndDialog(dialog, 0);
    }
    return 0;
}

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

INT_PTR CALLBACK FolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    char title[256];
    if (message == WM_INITDIALOG) {
        SetWindowTextA(dialog, SetupState.Caption);
        SendDlgItemMessageA(dialog, IDC_FOLDER_EDIT, WM_SETTEXT, 0, (LPARAM)SetupState.InstallDir);
    } else if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
            case IDOK:
                SendDlgItemMessageA(dialog, IDC_FOLDER_EDIT, WM_GETTEXT, sizeof SetupState.InstallDir,
                                    (LPARAM)SetupState.InstallDir);
                EndDialog(dialog, 1);
                break;
            case IDCANCEL:
                CancelSetup(dialog);
            case IDC_BROWSE:
                FormatMessageText(IDS_BROWSE_TITLE, title, sizeof title, SetupState.ProductName);
                if (BrowseForFolder(dialog, title, SetupState.InstallDir))
                    SendDlgItemMessageA(dialog, IDC_FOLDER_EDIT, WM_SETTEXT, 0, (LPARAM)SetupState.InstallDir);
                break;
            default:
                break;
        }
    }
    return 0;
}
