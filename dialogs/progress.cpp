// The progress dialog: hosts the extraction and names each file while it is written.
#include "dialogs.h"

#include "ids.h"
#include "install_files.h"
#include "setup_state.h"

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowText(dialog, SetupState.Caption);
        // Posted, so the files are written only once the dialog is up and showing.
        PostMessage(dialog, WM_COMMAND, ID_START_EXTRACTION, 0);
    } else if (message == WM_COMMAND && wParam == ID_START_EXTRACTION) {
        InstallFiles(dialog);
        EndDialog(dialog, 0);
    }
    return 0;
}
