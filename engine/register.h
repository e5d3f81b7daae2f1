// The entries a package that says Register = yes leaves in the registry: Apps & Features and App Paths.
#ifndef SETUP_REGISTER_H
#define SETUP_REGISTER_H

#include <windows.h>

// Whether the package may keep its entries under HKEY_CURRENT_USER (it registers itself and
// may run unelevated), where the next installer then looks for its App Paths entry too.
bool RegistersPerUser();

// Writes the Apps & Features entry and the main program's App Paths entry of a package that
// asks for them, over what an earlier install wrote; any value that cannot be written fails
// the setup with IDS_CANNOT_REGISTER. Does nothing for a package that does not ask.
void RegisterInstallation();

#endif
