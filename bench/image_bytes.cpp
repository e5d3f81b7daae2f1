// image_bytes: where an installer's bytes go: its headers, each section of the stub, each kind of resource, the padding.
#include <cstdio>
#include <map>
#include <string>

#include "package_format.h"
#include "pe_image.h"
#include "unpack.h"

namespace {

// The kinds as a packager knows them; the checksum list is the one numbered payload. A packed
// package's payloads are told apart by their headers: stored, or in the stream.
std::string Kind(const support::ResourceEntry& r, bool packedPackage) {
    if (r.type == SETUP_PAYLOAD_TYPE && !r.id.isName) return "checksum list";
    if (r.type == SETUP_PAYLOAD_TYPE && !packedPackage) return "payloads";
    if (r.type == SETUP_PAYLOAD_TYPE) {
        PackedPayload packed;
        if (!ReadPackedPayload(r.bytes.data(), unsigned(r.bytes.size()), &packed)) return "payloads, damaged";
        return packed.kind == SETUP_PACKED_STORED ? "payloads, stored" : "payloads, in the stream";
    }
    switch (r.type) {
        case 3: return "icon images";
        case 14: return "icon directory";
        case SETUP_DIALOG_TYPE: return "dialogs";
        case SETUP_STRING_TYPE: return "string tables";
        case SETUP_VERSION_TYPE: return "version block";
        case SETUP_APP_MANIFEST_TYPE: return "application manifest";
        default: return "type " + std::to_string(r.type);
    }
}

}  // namespace

// Prints "PART BYTES" lines in file order, the parts summing to the file's size, then the
// overhead: all but the payloads (as packed, in a packed package).
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_bytes Setup.exe\n");
        return 2;
    }
    support::PeImage image;
    const std::string problem = image.Load(argv[1]);
    if (!problem.empty()) {
        std::fprintf(stderr, "image_bytes: %s: %s\n", argv[1], problem.c_str());
        return 1;
    }
    const uint64_t fileSize = image.file.size();
    uint64_t at = image.sizeOfHeaders, payloads = 0;
    std::printf("headers %u\n", image.sizeOfHeaders);
    for (const support::PeSection& s : image.sections) {
        if (s.rawSize == 0) continue;
        if (s.rawOffset > at) std::printf("padding before %s %llu\n", s.name.c_str(), (unsigned long long)(s.rawOffset - at));
        if (s.name != ".rsrc") {
            std::printf("%s %u\n", s.name.c_str(), s.rawSize);
        } else {
            const bool packedPackage = !support::StringResource(image, IDS_COMPRESSION).empty();
            std::map<std::string, uint64_t> kinds;
            uint64_t data = 0;
            for (const support::ResourceEntry& r : image.resources) {
                const std::string kind = Kind(r, packedPackage);
                kinds[kind] += r.bytes.size();
                data += r.bytes.size();
                if (kind.compare(0, 8, "payloads") == 0) payloads += r.bytes.size();
            }
            for (const auto& [kind, bytes] : kinds) std::printf("resources: %s %llu\n", kind.c_str(), (unsigned long long)bytes);
            std::printf("resources: directory, names and alignment %llu\n", (unsigned long long)(s.rawSize - data));
        }
        at = uint64_t(s.rawOffset) + s.rawSize;
    }
    if (fileSize > at) std::printf("after the sections %llu\n", (unsigned long long)(fileSize - at));
    std::printf("overhead %llu\n", (unsigned long long)(fileSize - payloads));
    return 0;
}
