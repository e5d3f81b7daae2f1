// The steps that put the files in place, in one function so the progress dialog and an unattended run share them.
#include "install_files.h"

#include "extract.h"
#include "install_folder.h"
#include "verify.h"

void InstallFiles(HWND progressWindow) {
    // Every payload is verified before the first file is written. With the progress dialog
    // up (not before it): on a slow medium the check reads the whole payload, and the user
    // should see the setup at work while it does.
    VerifyAllPayloads(progressWindow);
    // The folders were made before the dialog opened; one replaced by a link since then
    // is caught here, right before the first write.
    CheckInstallFolders(progressWindow);
    ExtractAllFiles(progressWindow);
}
