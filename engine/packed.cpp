// The packing stub's payloads: a packed package's files decoded in list order from the one stream their payloads continue.
#include "packed.h"

#include "package_format.h"
#include "setup_state.h"
#include "unpack.h"

static bool Damaged;

// The kit is chosen by the builder, yet what the stub does follows the package's own entry:
// a package without it holds its files as they are.
static bool PackageIsPacked() {
    static int packed = -1;
    if (packed < 0) {
        SetupChar entry[SETUP_OPTION_CAPACITY];
        packed = LoadText(IDS_COMPRESSION, entry, CountOf(entry)) != 0;
    }
    return packed != 0;
}

// The decoder hands over at most its dictionary at a time, so a file of any size is
// written in bounded pieces and never held whole.
static bool WriteDecoded(void* file, const unsigned char* bytes, unsigned count) {
    return WriteWhole((HANDLE)file, bytes, count);
}

bool PayloadHeaderHolds(const void* payload, DWORD size) {
    PackedPayload packed;
    return !PackageIsPacked() || ReadPackedPayload(payload, size, &packed);
}

bool WritePayloadContent(HANDLE file, const void* payload, DWORD size) {
    if (!PackageIsPacked()) return WriteWhole(file, payload, size);
    PackedPayload packed;
    if (!ReadPackedPayload(payload, size, &packed)) {
        Damaged = true;
        return false;
    }
    if (packed.kind == SETUP_PACKED_STORED) return WriteWhole(file, packed.body, packed.bodySize);
    // Every failure ends the setup, so the files are decoded once each, in list order, as
    // the stream runs.
    static bool started;
    if (!started) UnpackStart();
    started = true;
    const UnpackResult result = UnpackFile(packed.body, packed.bodySize, packed.fileSize, WriteDecoded, file);
    Damaged = result == kUnpackDamaged;
    return result == kUnpacked;
}

bool PayloadWasDamaged() { return Damaged; }
