// The install folder: an earlier installation, the default proposal, and the folder tree.
#ifndef SETUP_INSTALL_FOLDER_H
#define SETUP_INSTALL_FOLDER_H

#include <windows.h>

// True when the App Paths entry of the main program names an earlier installation in an
// absolute folder; InstallDir then holds that folder.
bool FindPreviousInstall();

// InstallDir = the program-files folder, a backslash and the product name.
void ProposeDefaultFolder();

// Creates InstallDir and the manifest's subfolders. InstallDir is one level below a folder
// that exists, or with wholeTree every missing level of it is made. Fails with
// IDS_CANNOT_CREATE_FOLDER when InstallDir is missing and cannot be made, or when it or one
// of the subfolders is a link. InstallDir must end with a backslash.
void CreateInstallFolders(bool wholeTree);

// Checks again, right before the files are written, that neither InstallDir nor a subfolder
// has become a link since it was made; the failure is owned by owner.
void CheckInstallFolders(HWND owner);

#endif
