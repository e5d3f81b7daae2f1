// The package manifest: names and lists read from the installer's own string table.
#include "manifest.h"

#include "ids.h"
#include "setup_state.h"
#include "text.h"

void LoadPackageNames() {
    // The main program is looked for only once the product name is known to be there. Its
    // name is loaded with room to spare: cut to fit, it would name another program to look
    // up and to start, so a name that does not fit whole makes the package damaged.
    if (LoadText(IDS_PRODUCT_NAME, SetupState.ProductName, sizeof SetupState.ProductName) == 0 ||
        LoadText(IDS_MAIN_EXE, SetupState.MessageBuffer, sizeof SetupState.MessageBuffer) == 0 ||
        !CopyText(SetupState.MainExeName, sizeof SetupState.MainExeName, SetupState.MessageBuffer))
        FailWithMessage(IDS_SETUP_DAMAGED, 0);
}

void ReadManifestList(unsigned firstId, char* buffer, unsigned capacity, EntryHandler use,
                      void* context) {
    ForEachListEntry(firstId, buffer, capacity, LoadText, use, context);
}
