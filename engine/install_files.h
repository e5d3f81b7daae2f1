// Putting the package's files in place: the one way every run takes, with the progress dialog or without a window.
#ifndef SETUP_INSTALL_FILES_H
#define SETUP_INSTALL_FILES_H

#include <windows.h>

// Writes the files into InstallDir; progressWindow shows the progress and owns the messages
// (0 in a run without a window). Returns only when every step succeeded.
void InstallFiles(HWND progressWindow);

#endif
