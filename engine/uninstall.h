// Removing an installation: its listed files and subfolders, its registry entries, and the uninstaller's own file through a copy of it.
#ifndef SETUP_UNINSTALL_H
#define SETUP_UNINSTALL_H

#include "unattended.h"

// The folder the uninstaller's own file lies in, into InstallDir with its backslash: the only
// folder it removes from, whatever the command line says. A path that cannot be held whole
// fails with IDS_PATH_TOO_LONG.
void FindOwnFolder();

// Deletes every listed file of the package in InstallDir, then each listed subfolder that is
// empty, the deepest first. A file that is gone already is passed over, and so is anything
// below a subfolder that is a link. The first file that cannot be deleted fails the uninstall
// with IDS_CANNOT_REMOVE, every file not yet reached left where it is.
void RemoveListedFiles();

// The main program's App Paths entry, then the Apps & Features entry, each only where it
// names InstallDir: the entries of an installation in another folder stay. An entry that
// cannot be deleted fails the uninstall with IDS_CANNOT_UNREGISTER.
void RemoveRegistration();

// Starts the second phase, a copy of the uninstaller in a fresh temporary file opened to be
// deleted when its last handle closes and inherited by the copy, which removes the first
// phase's file and the install folder once the first phase has ended. A copy that cannot be
// made or started fails with IDS_CANNOT_REMOVE naming the uninstaller's file.
void StartSecondPhase(const SetupOptions& options);

// The second phase: waits for the process of the inherited handle to end, then deletes the
// uninstaller's file in the folder the options name, only when that file holds exactly the
// bytes of this copy, and the folder when it is empty.
void FinishSecondPhase(unsigned handle, const SetupOptions& options);

#endif
