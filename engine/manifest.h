// The package manifest in the string table: the product and main program names, and the lists.
#ifndef SETUP_MANIFEST_H
#define SETUP_MANIFEST_H

#include "rules.h"

// Loads ProductName and MainExeName, and the launch entry; a package without
// the names ends with IDS_SETUP_DAMAGED.
void LoadPackageNames();

// Runs use on every entry of the list that starts at firstId, each loaded into buffer.
void ReadManifestList(unsigned firstId, SetupChar* buffer, unsigned capacity, EntryHandler use,
                      void* context);

#endif
