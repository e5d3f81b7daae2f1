// The welcome dialog: the greeting and the notice the user accepts before anything happens.
#include "dialogs.h"

#include "ids.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"

// Fills a list box with the rows of text, up to its first empty row; changes text in place.
static void FillListFromText(HWND dialog, int list, char* text) {
    SendDlgItemMessageA(dialog, list, LB_RESETCONTENT, 0, 0);
    char* cursor = text;
    while (char* row = TakeRow(&cursor))
        SendDlgItemMessageA(dialog, list, LB_ADDSTRING, 0, (LPARAM)row);
}

INT_PTR CALLBACK WelcomeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    char text[SETUP_NOTICE_CAPACITY];
    if (message == WM_INITDIALOG) {
        SetWindowTextA(dialog, SetupState.Caption);
        // The greeting is a label: an "&" of the product name would underline the next letter.
        char name[2 * SETUP_NAME_CAPACITY];
        CopyForLabel(name, sizeof name, SetupState.ProductName);
        FormatMessageText(IDS_WELCOME, text, sizeof text, name);
        SendDlgItemMessageA(dialog, IDC_WELCOME_TEXT, WM_SETTEXT, 0, (LPARAM)text);
        LoadText(IDS_NOTICE, text, sizeof text);
        FillListFromText(dialog, IDC_NOTICE_LIST, text);
    } else if (message == WM_COMMAND) {
        if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
        else if (LOWORD(wParam) == IDCANCEL) CancelSetup(dialog);
    }
    return 0;
}
