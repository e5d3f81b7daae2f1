// How a payload's bytes reach its file: as they lie in the image, or, in the packing stub, decoded from a packed package's stream.
#ifndef SETUP_PACKED_H
#define SETUP_PACKED_H

#include <windows.h>

// A full disk can accept the write call yet keep fewer bytes: only the whole piece counts.
inline bool WriteWhole(HANDLE file, const void* bytes, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, bytes, size, &written, 0) && written == size;
}

#ifdef SETUP_PACKED

// False when the payload of a packed package has no header that can be one (unpack.h).
bool PayloadHeaderHolds(const void* payload, DWORD size);

// Writes the file's bytes the payload holds into file; false when a write fails or the
// payload does not decode to them (then PayloadWasDamaged is true).
bool WritePayloadContent(HANDLE file, const void* payload, DWORD size);
bool PayloadWasDamaged();

#else

inline bool PayloadHeaderHolds(const void*, DWORD) { return true; }

inline bool WritePayloadContent(HANDLE file, const void* payload, DWORD size) { return WriteWhole(file, payload, size); }

inline bool PayloadWasDamaged() { return false; }

#endif

#endif
