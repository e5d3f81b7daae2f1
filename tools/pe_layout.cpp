// Page-aligning the resource section of a PE32 image after the link.
#include "pe_layout.h"

namespace {

// Builds the value from single bytes, so the position needs no alignment; the caller must have
// checked that four bytes exist there.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

std::string AlignResourceSection(std::vector<uint8_t>* image) {
    std::vector<uint8_t>& b = *image;
    const uint32_t page = 4096;
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return "not a PE image";
    size_t pe = Get32(b, 0x3C);
    if (pe + 24 > b.size() || Get32(b, pe) != 0x00004550) return "not a PE image";
    size_t sections = Get16(b, pe + 6), optional = Get16(b, pe + 20);
    size_t table = pe + 24 + optional;
    // The optional header must hold 96 fixed bytes and five 8-byte directory entries, because the
    // next check reads the fifth.
    if (table + 40 * sections > b.size() || optional < 96 + 8 * 5) return "damaged section table";
    if (Get32(b, pe + 24 + 96 + 8 * 4 + 4) != 0) return "already signed: align before signing";
    // The symbol table is found by a file offset, which the shift below does not update.
    if (Get32(b, pe + 12) != 0) return "has a symbol table";
    size_t rsrc = 0;
    for (size_t i = 0; i < sections; ++i)
        if (std::string(reinterpret_cast<const char*>(&b[table + 40 * i]), 5) == ".rsrc") rsrc = table + 40 * i;
    if (rsrc == 0) return "no .rsrc section";
    const uint32_t offset = Get32(b, rsrc + 20);
    // Offset 6656 leaves 2560, so 1536 bytes bring it to 8192; the outer modulo makes an aligned
    // offset give 0, not 4096.
    const uint32_t delta = (page - offset % page) % page;
    if (delta == 0) return "";
    if (offset > b.size()) return "damaged .rsrc section";
    for (size_t i = 0; i < sections; ++i) {
        size_t s = table + 40 * i;
        uint32_t raw = Get32(b, s + 20);
        // Equality takes in .rsrc itself; a section without raw data has no bytes to move.
        if (raw >= offset && Get32(b, s + 16) != 0) Put32(&b, s + 20, raw + delta);
    }
    b.insert(b.begin() + offset, delta, 0);
    return "";
}
