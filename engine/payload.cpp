// The package's data in the mapped image: payloads under their mapped names, the checksum list under its number.
#include "payload.h"

#include "ids.h"
#include "rules.h"
#include "setup_state.h"
#include "text.h"

// Whether [data, data + size) lies inside the installer's mapped image. The resource
// directory says where a resource's bytes are and how many; damaged, it could point past
// the image, and reading there would end the process with no message at all.
static bool InsideImage(const void* data, DWORD size) {
    const BYTE* base = (const BYTE*)SetupState.Instance;
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
    const DWORD imageSize = nt->OptionalHeader.SizeOfImage;
    const BYTE* at = (const BYTE*)data;
    // Compared as offsets, so no sum can wrap around the address space.
    return at >= base && (DWORD)(at - base) <= imageSize && size <= imageSize - (DWORD)(at - base);
}

// The resource's bytes, 0 when the package has none under that name (*damaged false) or
// their place lies outside the image (*damaged true).
static const void* FindPackageResource(const SetupChar* name, unsigned type, DWORD* size, bool* damaged) {
    *damaged = false;
    HRSRC found = FindResource(SetupState.Instance, name, MAKEINTRESOURCE(type));
    if (found == 0) return 0;
    *size = SizeofResource(SetupState.Instance, found);
    HGLOBAL loaded = LoadResource(SetupState.Instance, found);
    if (loaded == 0) return 0;
    const void* data = LockResource(loaded);
    if (data != 0 && !InsideImage(data, *size)) {
        *damaged = true;
        return 0;
    }
    return data;
}

const void* FindPayload(HWND owner, const SetupChar* fileName, DWORD* size) {
    SetupChar work[SETUP_MESSAGE_CAPACITY];
    const void* payload = 0;
    bool damaged = false;
    if (MapResourceName(fileName, work, CountOf(work)))
        payload = FindPackageResource(work, SETUP_PAYLOAD_TYPE, size, &damaged);
    if (damaged) FailWithMessage(IDS_SETUP_DAMAGED, owner);
    if (payload == 0) {
        FormatMessageText(IDS_FILE_MISSING, work, CountOf(work), fileName);
        FailSetup(work, owner);
    }
    return payload;
}

const void* FindChecksumList(DWORD* size) {
    bool damaged = false;
    return FindPackageResource(MAKEINTRESOURCE(SETUP_CHECKSUMS_ID), SETUP_CHECKSUMS_TYPE, size, &damaged);
}
