// The folder choice: the proposed folder, typed over or picked in the system's folder browser.
#include "dialogs.h"

#include "browser.h"
#include "ids.h"
#include "setup_state.h"
#include "text.h"

// The field is rewritten only after a pick; when the browser is cancelled, InstallDir and any text
// the user typed both stay as they were.
static void BrowseIntoField(HWND dialog) {
    SetupChar title[SETUP_MESSAGE_CAPACITY];
    FormatMessageText(IDS_BROWSE_TITLE, title, CountOf(title), SetupState.ProductName);
    if (BrowseForFolder(dialog, title, SetupState.InstallDir))
        SendDlgItemMessage(dialog, IDC_FOLDER_EDIT, WM_SETTEXT, 0, (LPARAM)SetupState.InstallDir);
}

INT_PTR CALLBACK FolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowText(dialog, SetupState.Caption);
        SendDlgItemMessage(dialog, IDC_FOLDER_EDIT, WM_SETTEXT, 0, (LPARAM)SetupState.InstallDir);
    } else if (message == WM_COMMAND) {
        if (LOWORD(wParam) == IDOK) {
            // The count includes the terminator, so a longer entry is cut to fit. The text is
            // stored as typed: the trailing backslash CreateInstallFolders requires is not added
            // here.
            SendDlgItemMessage(dialog, IDC_FOLDER_EDIT, WM_GETTEXT, CountOf(SetupState.InstallDir),
                                (LPARAM)SetupState.InstallDir);
            EndDialog(dialog, 1);
        } else if (LOWORD(wParam) == IDCANCEL) {
            CancelSetup(dialog);
        } else if (LOWORD(wParam) == IDC_BROWSE) {
            // The dialog stays open, so a picked path can still be edited before OK reads the
            // field back.
            BrowseIntoField(dialog);
        }
    }
    return 0;
}
