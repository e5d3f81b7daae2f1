// Payload verification: each payload's CRC-32C computed where the image is mapped, nothing copied.
#include "verify.h"

#include "checksum.h"
#include "ids.h"
#include "manifest.h"
#include "packed.h"
#include "payload.h"
#include "setup_state.h"

namespace {

struct Verification {
    HWND owner;
    const void* list;
    DWORD listSize;
    unsigned next;  // the list index of the next listed file
};

}  // namespace

static void VerifyListedFile(void* context, SetupChar* fileName) {
    Verification* v = (Verification*)context;
    DWORD size = 0;
    const void* payload = FindPayload(v->owner, fileName, &size);
    if (!PayloadMatchesChecksum(v->list, v->listSize, v->next, payload, size) || !PayloadHeaderHolds(payload, size))
        FailWithMessage(IDS_SETUP_DAMAGED, v->owner);
    ++v->next;
}

void VerifyAllPayloads(HWND owner) {
    Verification v = {owner, 0, 0, 0};
    v.list = FindChecksumList(&v.listSize);
    if (v.list == 0) FailWithMessage(IDS_SETUP_DAMAGED, owner);
    SetupChar fileName[SETUP_ENTRY_CAPACITY];
    ReadManifestList(IDS_FIRST_FILE, fileName, CountOf(fileName), VerifyListedFile, &v);
    if (!ChecksumListHolds(v.listSize, v.next)) FailWithMessage(IDS_SETUP_DAMAGED, owner);
}
