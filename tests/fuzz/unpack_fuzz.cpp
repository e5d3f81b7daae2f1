// libFuzzer target: the LZMA2 decoder on a package's worth of arbitrary payload bodies, and the payload header's reading, under ASan/UBSan.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "package_format.h"
#include "unpack.h"

namespace {

// A file's size is cut to 22 bits: a few bytes of chunk header can ask for 2 MiB of output,
// and larger files would only make each run slower.
const unsigned kLargestFile = (1u << 22) - 1;

struct Sink {
    unsigned calls = 0;
    unsigned failOnCall = 0;  // 0: never
    unsigned long long received = 0;
    unsigned sum = 0;
};

bool Take(void* context, const unsigned char* bytes, unsigned count) {
    Sink* sink = static_cast<Sink*>(context);
    if (count == 0 || count > SETUP_PACKED_DICTIONARY_SIZE) abort();
    // Every byte handed over is read, so one outside the dictionary is caught.
    for (unsigned i = 0; i < count; ++i) sink->sum += bytes[i];
    sink->received += count;
    return ++sink->calls != sink->failOnCall;
}

unsigned Load32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24; }

}  // namespace

// Byte 0: the number of files less one (bits 0 and 1) and the sink call that fails (bits 2 to 7,
// 0 for none); then each file's body size and file size, 4 bytes each, little-endian; then the
// bodies one after the other, the last ones cut where the input ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PackedPayload packed;
    if (ReadPackedPayload(data, unsigned(size), &packed)) {
        if (packed.body != data + SETUP_PACKED_HEADER_SIZE || packed.bodySize != size - SETUP_PACKED_HEADER_SIZE)
            abort();
        if (packed.kind == SETUP_PACKED_STORED && packed.bodySize != packed.fileSize) abort();
    }

    if (size < 1) return 0;
    const unsigned files = (data[0] & 3) + 1;
    Sink sink;
    sink.failOnCall = data[0] >> 2;
    size_t at = 1 + 8 * files;
    if (size < at) return 0;
    UnpackStart();
    bool whole = true;
    unsigned long long expected = 0;
    for (unsigned i = 0; i < files; ++i) {
        const uint8_t* sizes = data + 1 + 8 * i;
        const size_t left = size - at;
        const size_t bodySize = Load32(sizes) < left ? Load32(sizes) : left;
        const unsigned fileSize = Load32(sizes + 4) & kLargestFile;
        // Exactly sized, so a read past the body is caught.
        std::vector<unsigned char> body(data + at, data + at + bodySize);
        at += bodySize;
        const unsigned callsBefore = sink.calls;
        const UnpackResult result = UnpackFile(body.data(), unsigned(bodySize), fileSize, Take, &sink);
        // After a failure the calls go on: they need not mean anything, but must stay in bounds.
        if (!whole) continue;
        if (result == kUnpacked) {
            expected += fileSize;
            if (sink.received != expected) abort();
        } else if (result == kUnpackSinkFailed) {
            if (sink.failOnCall == 0 || sink.calls != sink.failOnCall || callsBefore >= sink.failOnCall) abort();
            whole = false;
        } else {
            if (sink.calls == sink.failOnCall && sink.calls > callsBefore) abort();
            whole = false;
        }
    }
    return 0;
}
