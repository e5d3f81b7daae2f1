// Starting the main program as the desktop's user, through the shell that runs the desktop.
#ifndef SETUP_SHELL_LAUNCH_H
#define SETUP_SHELL_LAUNCH_H

// Asks the desktop's shell to open InstallDir + MainExeName, with InstallDir as its working
// folder. When the shell cannot be reached the program is not started at all (never by the
// installer itself, which may run elevated) and the log says which step failed.
void LaunchAsDesktopUser();

#endif
