// The system's folder browser, opened from the folder dialog.
#ifndef SETUP_BROWSER_H
#define SETUP_BROWSER_H

#include <windows.h>

#include "setup_char.h"

// True when the user picked a file-system folder; its path is then in out, which holds at
// least MAX_PATH characters. Otherwise (no choice, an item without a path) out is left as it was.
bool BrowseForFolder(HWND owner, const SetupChar* title, SetupChar* out);

#endif
