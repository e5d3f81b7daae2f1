// The progress dialog: hosts the extraction and names each file while it is written.
#include "dialogs.h"

#include "extract.h"
#include "ids.h"
#include "setup_state.h"
#include "verify.h"

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowTextA(dialog, SetupState.Caption);
        // Posted, so the files are written only once the dialog is up and showing.
        PostMessageA(dialog, WM_COMMAND, ID_START_EXTRACTION, 0);
    } else if (message == WM_COMMAND && wParam == ID_START_EXTRACTION) {
        // Verified here, not before the dialog: on a slow medium the check reads the whole
        // payload, and the user should see the setup at work while it does.
        VerifyAllPayloads(dialog);
        ExtractAllFiles(dialog);
        EndDialog(dialog, 0);
    }
    return 0;
}
