// The install folder: an earlier installation, the default proposal, and the folder tree.
#ifndef SETUP_INSTALL_FOLDER_H
#define SETUP_INSTALL_FOLDER_H

// True when the App Paths entry of the main program names an earlier installation;
// InstallDir then holds its folder.
bool FindPreviousInstall();

// InstallDir = the program-files folder, a backslash and the product name.
void ProposeDefaultFolder();

// Creates InstallDir (one level) and the manifest's subfolders; fails when InstallDir
// is missing and cannot be made. InstallDir must end with a backslash.
void CreateInstallFolders();

#endif
