// DLLs only from the system folder: an installer runs from a downloads folder anyone can write to.
#ifndef SETUP_SYSTEM_DLLS_H
#define SETUP_SYSTEM_DLLS_H

#include <windows.h>

#include "setup_char.h"

// Restricts every later DLL load to the system folder; first thing the installer does.
void RestrictDllSearch();

// Loads a DLL by its full path in the system folder; 0 when that is not possible.
HMODULE LoadSystemDll(const SetupChar* name);

#endif
