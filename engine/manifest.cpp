// The package manifest: names and lists read from the installer's own string table, checked against their checksum first.
#include "manifest.h"

#include "checksum.h"
#include "ids.h"
#include "payload.h"
#include "setup_state.h"
#include "text.h"

// An entry as the resource holds it: LoadStringW with no buffer hands out where the units
// lie in the mapped image and how many there are, copying nothing.
static const void* StoredEntry(void*, unsigned id, unsigned* count) {
    const WCHAR* units = 0;
    const int length = LoadStringW(SetupState.Instance, id, (LPWSTR)&units, 0);
    *count = length > 0 && units != 0 ? (unsigned)length : 0;
    return units;
}

// The checksums cover the payloads, and this covers the names: one bit off in a file name
// would install the file under another name and report success.
static void VerifyManifest() {
    DWORD listSize = 0;
    const void* list = FindChecksumList(&listSize);
    unsigned files = 0;
    const unsigned crc = ManifestChecksum(StoredEntry, 0, &files);
    if (list == 0 || !ManifestMatchesChecksum(list, listSize, files, crc)) FailWithMessage(IDS_SETUP_DAMAGED, 0);
}

void LoadPackageNames() {
    // The main program is looked for only once the product name is known to be there. Its
    // name is loaded with room to spare: cut to fit, it would name another program to look
    // up and to start, so a name that does not fit whole makes the package damaged.
    if (LoadText(IDS_PRODUCT_NAME, SetupState.ProductName, CountOf(SetupState.ProductName)) == 0 ||
        LoadText(IDS_MAIN_EXE, SetupState.MessageBuffer, CountOf(SetupState.MessageBuffer)) == 0 ||
        !CopyText(SetupState.MainExeName, CountOf(SetupState.MainExeName), SetupState.MessageBuffer))
        FailWithMessage(IDS_SETUP_DAMAGED, 0);
    VerifyManifest();
    SetupChar entry[SETUP_OPTION_CAPACITY];
    if (kSetupOptions && LoadText(IDS_LAUNCH, entry, CountOf(entry)) != 0) SetupState.LaunchKind = entry[0];
}

void ReadManifestList(unsigned firstId, SetupChar* buffer, unsigned capacity, EntryHandler use,
                      void* context) {
    ForEachListEntry(firstId, buffer, capacity, LoadText, use, context);
}
