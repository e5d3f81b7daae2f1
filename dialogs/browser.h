// The system's folder browser, opened from the folder dialog.
#ifndef SETUP_BROWSER_H
#define SETUP_BROWSER_H

#include <windows.h>

// True when the user picked a file-system folder; its path is then in out (MAX_PATH bytes or more).
bool BrowseForFolder(HWND owner, const char* title, char* out);

#endif
