// The steps that put the files in place, in one function so the progress dialog and an unattended run share them.
#include "install_files.h"

#include "extract.h"

void InstallFiles(HWND progressWindow) {
    // Checks that must pass before the first file is written (the payload's verification)
    // belong here, ahead of the extraction: every run, with a window or without, comes
    // through this one place.
    ExtractAllFiles(progressWindow);
}
