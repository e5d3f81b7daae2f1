// The package manifest: names and lists read from the installer's own string table.
#include "manifest.h"

#include "ids.h"
#include "setup_state.h"

void LoadPackageNames() {
    // The main program is looked for only once the product name is known to be there.
    if (LoadText(IDS_PRODUCT_NAME, SetupState.ProductName, sizeof SetupState.ProductName) == 0 ||
        LoadText(IDS_MAIN_EXE, SetupState.MainExeName, sizeof SetupState.MainExeName) == 0)
        FailWithMessage(IDS_SETUP_DAMAGED, 0);
}

void ReadManifestList(unsigned firstId, char* buffer, unsigned capacity, EntryHandler use,
                      void* context) {
    ForEachListEntry(firstId, buffer, capacity, LoadText, use, context);
}
