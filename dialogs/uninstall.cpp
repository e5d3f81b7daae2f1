// The uninstaller's one question: whether to remove the product, in the package's language.
#include "dialogs.h"

#include "ids.h"
#include "setup_state.h"

INT_PTR CALLBACK UninstallDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowText(dialog, SetupState.Caption);
        SetupChar question[SETUP_MESSAGE_CAPACITY];
        FormatMessageText(IDS_UNINSTALL_QUESTION, question, CountOf(question), SetupState.ProductName);
        SetDlgItemText(dialog, IDC_UNINSTALL_TEXT, question);
    } else if (message == WM_COMMAND) {
        // Esc (IDCANCEL) is ignored, as in the installer's questions: only an answer ends it.
        if (LOWORD(wParam) == IDYES) EndDialog(dialog, 1);
        else if (LOWORD(wParam) == IDNO) EndDialog(dialog, 0);
    }
    return 0;
}
