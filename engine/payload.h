// The package's data in the installer's own mapped image: each listed file's payload and the checksum list.
#ifndef SETUP_PAYLOAD_H
#define SETUP_PAYLOAD_H

#include <windows.h>

#include "setup_char.h"

// The bytes of a listed file's payload where the image is mapped, their count in size. A
// package without it is damaged: IDS_FILE_MISSING, owned by owner, ends the setup; so does
// IDS_SETUP_DAMAGED for a payload whose place lies outside the image.
const void* FindPayload(HWND owner, const SetupChar* fileName, DWORD* size);

// The checksum list and its size in bytes; 0 when the package has none, or one whose place
// lies outside the image.
const void* FindChecksumList(DWORD* size);

#endif
