// Verifying the package: every payload against its checksum, before the first file is written.
#ifndef SETUP_VERIFY_H
#define SETUP_VERIFY_H

#include <windows.h>

// Returns only when every listed file's payload matches its entry of the checksum list and
// the list holds no more entries. Otherwise the package is damaged: IDS_FILE_MISSING for a
// missing payload, IDS_SETUP_DAMAGED for the rest, owned by owner, end the setup.
void VerifyAllPayloads(HWND owner);

#endif
