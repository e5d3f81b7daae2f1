// The system's folder browser, opened from the folder dialog.
#ifndef SETUP_BROWSER_H
#define SETUP_BROWSER_H

#include <windows.h>

// True when the user picked a file-system folder; its path is then in out, which holds at
// least MAX_PATH bytes. Otherwise (no choice, an item without a path) out is left as it was.
bool BrowseForFolder(HWND owner, const char* title, char* out);

#endif
