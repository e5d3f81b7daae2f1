// The replace question, asked when an earlier installation was found.
#include "dialogs.h"

#include "setup_state.h"

INT_PTR CALLBACK ReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowText(dialog, SetupState.Caption);
    } else if (message == WM_COMMAND) {
        // Esc (IDCANCEL) is ignored on purpose: only an explicit answer ends this question.
        if (LOWORD(wParam) == IDYES) EndDialog(dialog, 1);
        else if (LOWORD(wParam) == IDNO) EndDialog(dialog, 0);
    }
    return 0;
}
