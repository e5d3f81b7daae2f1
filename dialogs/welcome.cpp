// The welcome dialog: the greeting and the notice the user accepts before anything happens.
#include "dialogs.h"

#include "ids.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"

// Fills a list box with the rows of text, up to its first empty row; changes text in place.
static void FillListFromText(HWND dialog, int list, SetupChar* text) {
    SendDlgItemMessage(dialog, list, LB_RESETCONTENT, 0, 0);
    SetupChar* cursor = text;
    while (SetupChar* row = TakeRow(&cursor))
        SendDlgItemMessage(dialog, list, LB_ADDSTRING, 0, (LPARAM)row);
}

INT_PTR CALLBACK WelcomeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // In UTF-16 units the notice is more than the 4 KiB a stack frame may grow by at once
    // without a probe, and the stub links none.
#ifdef UNICODE
    static
#endif
    SetupChar text[SETUP_NOTICE_CAPACITY];
    if (message == WM_INITDIALOG) {
        SetWindowText(dialog, SetupState.Caption);
        // The greeting is a label: an "&" of the product name would underline the next letter.
        SetupChar name[2 * SETUP_NAME_CAPACITY];
        CopyForLabel(name, CountOf(name), SetupState.ProductName);
        FormatMessageText(IDS_WELCOME, text, CountOf(text), name);
        SendDlgItemMessage(dialog, IDC_WELCOME_TEXT, WM_SETTEXT, 0, (LPARAM)text);
        LoadText(IDS_NOTICE, text, CountOf(text));
        FillListFromText(dialog, IDC_NOTICE_LIST, text);
    } else if (message == WM_COMMAND) {
        if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
        else if (LOWORD(wParam) == IDCANCEL) CancelSetup(dialog);
    }
    return 0;
}
