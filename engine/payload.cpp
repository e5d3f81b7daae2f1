// The package's data in the mapped image: payloads under their mapped names, the checksum list under its number.
#include "payload.h"

#include "ids.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"

static const void* FindPackageResource(const char* name, unsigned type, DWORD* size) {
    HRSRC found = FindResourceA(SetupState.Instance, name, MAKEINTRESOURCEA(type));
    if (found == 0) return 0;
    *size = SizeofResource(SetupState.Instance, found);
    HGLOBAL loaded = LoadResource(SetupState.Instance, found);
    if (loaded == 0) return 0;
    return LockResource(loaded);
}

const void* FindPayload(HWND owner, const char* fileName, DWORD* size) {
    char work[SETUP_MESSAGE_CAPACITY];
    const void* payload = 0;
    if (MapResourceName(fileName, work, sizeof work))
        payload = FindPackageResource(work, SETUP_PAYLOAD_TYPE, size);
    if (payload == 0) {
        FormatMessageText(IDS_FILE_MISSING, work, sizeof work, fileName);
        FailSetup(work, owner);
    }
    return payload;
}

const void* FindChecksumList(DWORD* size) {
    return FindPackageResource(MAKEINTRESOURCEA(SETUP_CHECKSUMS_ID), SETUP_CHECKSUMS_TYPE, size);
}
