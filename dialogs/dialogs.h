// The four modal dialogs of the setup and the helpers they share.
#ifndef SETUP_DIALOGS_H
#define SETUP_DIALOGS_H

#include <windows.h>

INT_PTR CALLBACK WelcomeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ReplaceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the list box list of dialog with the rows of text, up to its first empty row;
// changes text in place.
void FillListFromText(HWND dialog, int list, char* text);

// True when the user picked a file-system folder; its path is then in out, which holds at
// least MAX_PATH bytes. Otherwise (no choice, an item without a path) out is left as it was.
bool BrowseForFolder(HWND owner, const char* title, char* out);

#endif
