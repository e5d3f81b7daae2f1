// The resource section of a Setup.exe built from compiled resources and payload files.
#include "pe_resources.h"

#include <algorithm>
#include <cstring>

namespace {

// Offsets in the PE headers (the COFF header follows the "PE\0\0" signature; the optional
// header of a PE32 image follows it), and in a section header.
const size_t kPeSignatureAt = 0x3C;  // in the MZ header: where the signature is
// The section count at 6 and the optional header's size at 20 include the 4 signature bytes, so 24
// is where the optional header starts.
const size_t kCoffSections = 6, kCoffOptionalSize = 20, kCoffSize = 24;  // counted from the signature
const size_t kOptMagic = 0, kOptInitializedData = 8, kOptSectionAlignment = 32, kOptFileAlignment = 36,
             kOptImageSize = 56, kOptHeadersSize = 60, kOptChecksum = 64, kOptDirectories = 96;
const uint16_t kPe32Magic = 0x10B;
const size_t kDirectorySize = 8, kResourceDirectory = 2, kSecurityDirectory = 4;
const size_t kSectionHeaderSize = 40, kSectVirtualSize = 8, kSectVirtualAddress = 12, kSectRawSize = 16,
             kSectRawOffset = 20, kSectFlags = 36;
const uint32_t kReadOnlyData = 0x40000040;  // initialised data, readable

// Neither reader checks bounds, so callers must first prove that the bytes at the offset exist.
// Each byte is widened to unsigned before its shift, which keeps a top byte of 0x80 or more out of
// a signed int's sign bit.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = uint8_t(v >> (8 * i));
}
void Put16(std::vector<uint8_t>* b, size_t at, uint16_t v) {
    (*b)[at] = uint8_t(v);
    (*b)[at + 1] = uint8_t(v >> 8);
}
// Rounds up by division, so any non-zero step works, not just powers of two: Align(13, 8) is 20 /
// 8 * 8 = 16, and 16 stays 16.
uint64_t Align(uint64_t value, uint64_t to) { return (value + to - 1) / to * to; }

// A type or name in a .res header: 0xFFFF and a number, or a zero-terminated UTF-16 name.
bool ReadResId(const std::vector<uint8_t>& b, size_t* at, size_t end, ResourceId* id) {
    // Both forms need at least one 16-bit unit. The position moves past what was read, so a second
    // call continues with the next field.
    if (*at + 2 > end) return false;
    if (Get16(b, *at) == 0xFFFF) {
        if (*at + 4 > end) return false;
        id->isName = false;
        id->number = Get16(b, *at + 2);
        *at += 4;
        return true;
    }
    id->isName = true;
    id->name.clear();
    for (;;) {
        // Checked for each unit, so a name without its terminator fails at the header's end
        // instead of running into the data.
        if (*at + 2 > end) return false;
        uint16_t c = Get16(b, *at);
        *at += 2;
        if (c == 0) return true;
        id->name.push_back(char16_t(c));
    }
}

// The loader looks names up by binary search on the code units of the (upper-cased) name,
// and numbers after all names; the order here is that order.
int Compare(const ResourceId& a, const ResourceId& b) {
    // Names sort before numbers of either size, which lets a table's header describe its entries
    // as two consecutive runs.
    if (a.isName != b.isName) return a.isName ? -1 : 1;
    if (!a.isName) return a.number < b.number ? -1 : a.number > b.number;
    return a.name.compare(b.name) < 0 ? -1 : a.name.compare(b.name) > 0;
}

// Orders by type, then name, then language, the three levels of the directory tree. Items of one
// table therefore end up next to each other, and two items where neither is less than the other
// are duplicates.
bool Less(const ResourceItem& a, const ResourceItem& b) {
    if (int c = Compare(a.type, b.type)) return c < 0;
    if (int c = Compare(a.name, b.name)) return c < 0;
    return a.language < b.language;
}

std::string Describe(const ResourceItem& item) {
    std::string name;
    if (!item.name.isName) return "resource " + std::to_string(item.name.number);
    // Messages stay plain ASCII: a code unit from 0x80 up becomes a question mark, so a surrogate
    // pair shows as two.
    for (char16_t c : item.name.name) name += c < 0x80 ? char(c) : '?';
    return "resource " + name;
}

}  // namespace

// Walks the entries one by one, each a header followed by its data. Items are appended as they are
// read, so after a failure the list still holds those that came before the damaged entry.
std::string ReadResFile(const std::vector<uint8_t>& b, std::vector<ResourceItem>* items) {
    for (size_t at = 0; at < b.size();) {
        if (at + 8 > b.size()) return "a resource header is cut off";
        uint32_t dataSize = Get32(b, at), headerSize = Get32(b, at + 4);
        // The order matters: once the header is known to fit in the remaining bytes, the second
        // subtraction cannot wrap below zero. Subtracting from the size also avoids adding two
        // large 32-bit values. 32 is the smallest header: 8 bytes of sizes, 4 each for a numeric
        // type and name, and 16 of fixed fields.
        if (headerSize < 32 || headerSize > b.size() - at || dataSize > b.size() - at - headerSize)
            return "a resource runs past the end of the file";
        ResourceItem item;
        size_t field = at + 8, headerEnd = at + headerSize;
        if (!ReadResId(b, &field, headerEnd, &item.type) || !ReadResId(b, &field, headerEnd, &item.name))
            return "a resource header is damaged";
        // Padding after the two ids is counted from the header's start. With a numeric type and
        // the name "AB" the ids end at 8 + 4 + 6 = 18, so the fixed fields start at 20.
        field = at + Align(field - at, 4);
        if (field + 16 > headerEnd) return "a resource header is damaged";
        // The language follows the 4-byte data version and the 2-byte memory flags.
        item.language = Get16(b, field + 6);
        // The file opens with an empty entry that only marks it as 32-bit.
        bool marker = dataSize == 0 && !item.type.isName && item.type.number == 0;
        if (!marker) {
            item.bytes.assign(b.begin() + headerEnd, b.begin() + headerEnd + dataSize);
            items->push_back(std::move(item));
        }
        // Entries start on 4-byte boundaries. If the last one lacks its padding, this lands beyond
        // the end and the loop simply stops.
        at = Align(headerEnd + dataSize, 4);
    }
    return "";
}

// Works in two passes: the first assigns an offset to every table, leaf, string and data block,
// the second writes them into the head. Tables point forward to things of varying size, so nothing
// can be written before all offsets are known. Offsets count from the section's start; only the
// leaves' data addresses include sectionRva.
std::string LayOutResources(std::vector<ResourceItem>* itemsIn, uint32_t sectionRva, ResourceSection* section) {
    std::vector<ResourceItem>& items = *itemsIn;
    std::stable_sort(items.begin(), items.end(), Less);
    // After sorting, equal items are neighbours, so comparing adjacent pairs finds every
    // duplicate.
    for (size_t i = 1; i < items.size(); ++i)
        if (!Less(items[i - 1], items[i])) return "two resources with the same type, name and language: " + Describe(items[i]);

    // Directory tables breadth first: the root, one per type, one per name; leaves after them.
    struct Table {
        // Sorting makes each table's items one contiguous run, so a start and a count describe it.
        size_t first, count;  // the items it covers
        std::vector<size_t> children;
        uint32_t offset = 0;
    };
    // Tables refer to their children by index into names, since that vector reallocates while it
    // grows and pointers would dangle.
    std::vector<Table> types, names;
    for (size_t i = 0; i < items.size();) {
        size_t j = i;
        while (j < items.size() && Compare(items[j].type, items[i].type) == 0) ++j;
        types.push_back({i, j - i, {}, 0});
        for (size_t k = i; k < j;) {
            size_t m = k;
            while (m < j && Compare(items[m].name, items[k].name) == 0) ++m;
            types.back().children.push_back(names.size());
            names.push_back({k, m - k, {}, 0});
            k = m;
        }
        i = j;
    }
    // A table takes 16 bytes plus 8 per entry. For a single item with numeric ids, the root ends
    // at 24, the type's table is at 24, the name's at 48, the leaf at 72, and the data starts at
    // 88.
    uint64_t offset = 16 + 8 * types.size();
    for (Table& t : types) t.offset = uint32_t(offset), offset += 16 + 8 * t.children.size();
    for (Table& n : names) n.offset = uint32_t(offset), offset += 16 + 8 * n.count;
    const uint64_t leaves = offset;
    offset += 16 * items.size();
    // Name strings: a length and the UTF-16 code units, no terminator.
    std::vector<uint32_t> typeName(types.size()), itemName(names.size());
    // The root table occupies offset 0, so a string offset of 0 can stand for "no name" when the
    // strings are written. "ABC" takes 2 + 2 * 3 = 8 bytes.
    for (size_t t = 0; t < types.size(); ++t)
        if (items[types[t].first].type.isName)
            typeName[t] = uint32_t(offset), offset += 2 + 2 * items[types[t].first].type.name.size();
    for (size_t n = 0; n < names.size(); ++n)
        if (items[names[n].first].name.isName)
            itemName[n] = uint32_t(offset), offset += 2 + 2 * items[names[n].first].name.name.size();
    // Data held in memory first, then the payload files, each on 8 bytes as resource compilers do.
    std::vector<uint64_t> dataAt(items.size());
    section->checksumLists.clear();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].sourcePath.empty()) {
            offset = Align(offset, 8), dataAt[i] = offset, offset += items[i].bytes.size();
            if (items[i].checksumList)
                section->checksumLists.push_back({uint32_t(dataAt[i]), uint32_t(items[i].bytes.size())});
        }
    // In-memory data ends here, and so does the head. File-backed data must come after it, because
    // the head is one buffer and the files are written separately behind it.
    const uint64_t headSize = offset;
    section->files.clear();
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].sourcePath.empty()) {
            // The head's end and each file's size may be unaligned, so gaps can arise between the
            // blocks; the recorded offsets, not the running total of sizes, say where a file's
            // data belongs.
            offset = Align(offset, 8);
            dataAt[i] = offset;
            offset += items[i].sourceSize;
            // 2 GiB leaves every RVA and size a plain 32-bit number the loader can address.
            if (offset > 0x7FFFFFFFull - sectionRva) return "the resources do not fit into one image";
            section->files.push_back({uint32_t(dataAt[i]), items[i].sourcePath, items[i].sourceSize, items[i].checksumSlot});
        }
    section->size = uint32_t(offset);

    std::vector<uint8_t>& b = section->head;
    // Zeroing first covers the alignment gaps and the fields left unset below, such as the tables'
    // timestamps and versions and the leaves' code page.
    b.assign(headSize, 0);
    // A directory table's header: how many of its entries are names (they come first), and
    // how many numbers.
    auto table = [&](uint32_t at, size_t namedCount, size_t count) {
        Put16(&b, at + 12, uint16_t(namedCount));
        Put16(&b, at + 14, uint16_t(count - namedCount));
    };
    // The top bit tells the kinds apart: in the first word it marks a name string's offset rather
    // than a number, in the second a further table rather than a leaf. A table at 24 is stored as
    // 0x80000018.
    auto entry = [&](uint32_t at, const ResourceId& id, uint32_t nameAt, uint32_t target, bool isTable) {
        Put32(&b, at, id.isName ? 0x80000000u | nameAt : id.number);
        Put32(&b, at + 4, isTable ? 0x80000000u | target : target);
    };
    size_t namedTypes = 0;
    for (const Table& t : types) namedTypes += items[t.first].type.isName;
    table(0, namedTypes, types.size());
    for (size_t t = 0; t < types.size(); ++t) {
        entry(16 + 8 * t, items[types[t].first].type, typeName[t], types[t].offset, true);
        size_t namedNames = 0;
        for (size_t n : types[t].children) namedNames += items[names[n].first].name.isName;
        table(types[t].offset, namedNames, types[t].children.size());
        for (size_t c = 0; c < types[t].children.size(); ++c) {
            size_t n = types[t].children[c];
            entry(types[t].offset + 16 + 8 * c, items[names[n].first].name, itemName[n], names[n].offset, true);
            table(names[n].offset, 0, names[n].count);
            // The third level is keyed by language, always a number, so its table was given no
            // named entries and its name offset is unused.
            for (size_t l = 0; l < names[n].count; ++l) {
                size_t i = names[n].first + l;
                ResourceId language;
                language.number = items[i].language;
                // Leaves lie in sorted item order, so the item's index alone gives its place.
                uint32_t leaf = uint32_t(leaves + 16 * i);
                entry(names[n].offset + 16 + 8 * l, language, 0, leaf, false);
                // Unlike the offsets in the tables, this is an address in the image: data at 0x58
                // in a section loaded at 0x5000 is stored as 0x5058.
                Put32(&b, leaf, uint32_t(sectionRva + dataAt[i]));
                Put32(&b, leaf + 4, uint32_t(items[i].sourcePath.empty() ? items[i].bytes.size() : items[i].sourceSize));
            }
        }
    }
    auto string = [&](uint32_t at, const std::u16string& text) {
        Put16(&b, at, uint16_t(text.size()));
        for (size_t k = 0; k < text.size(); ++k) Put16(&b, at + 2 + 2 * k, text[k]);
    };
    for (size_t t = 0; t < types.size(); ++t)
        if (typeName[t]) string(typeName[t], items[types[t].first].type.name);
    for (size_t n = 0; n < names.size(); ++n)
        if (itemName[n]) string(itemName[n], items[names[n].first].name.name);
    // File-backed items are skipped: their offsets lie beyond the head.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].sourcePath.empty()) std::copy(items[i].bytes.begin(), items[i].bytes.end(), b.begin() + dataAt[i]);
    return "";
}

// Only reads the image and fills the place after every check has passed, so a refusal leaves both
// unchanged.
std::string PlanLastSection(const std::vector<uint8_t>& b, SectionPlace* place) {
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return "not a PE image";
    size_t pe = Get32(b, kPeSignatureAt);
    // The subtraction cannot wrap, as at least 0x40 bytes are present; it leaves room for the
    // signature and the whole COFF header.
    if (pe > b.size() - kCoffSize || Get32(b, pe) != 0x00004550) return "not a PE image";
    size_t sections = Get16(b, pe + kCoffSections), optional = Get16(b, pe + kCoffOptionalSize), opt = pe + kCoffSize;
    size_t table = opt + optional;
    // The directories must reach through the security entry: 96 + 8 * 5 = 136 bytes. The table is
    // measured with one section more than it has.
    if (optional < kOptDirectories + kDirectorySize * (kSecurityDirectory + 1) || Get16(b, opt + kOptMagic) != kPe32Magic ||
        table + kSectionHeaderSize * (sections + 1) > b.size())
        return "not a PE32 image with room for one more section";
    // The declared header area must hold the new entry too, or it would spill into what follows
    // the headers.
    if (table + kSectionHeaderSize * (sections + 1) > Get32(b, opt + kOptHeadersSize))
        return "no room for one more section header";
    if (Get32(b, opt + kOptDirectories + kDirectorySize * kResourceDirectory) != 0) return "already has resources";
    if (Get32(b, opt + kOptDirectories + kDirectorySize * kSecurityDirectory) != 0) return "already signed";
    const uint32_t sectionAlignment = Get32(b, opt + kOptSectionAlignment), fileAlignment = Get32(b, opt + kOptFileAlignment);
    // The new section starts on a 4096-byte file boundary, which must also be a multiple of the
    // file alignment: 512, 1024, 2048 and 4096 qualify.
    if (sectionAlignment < 4096 || fileAlignment < 512 || 4096 % fileAlignment) return "unexpected alignment";
    uint64_t virtualEnd = 0, fileEnd = Get32(b, opt + kOptHeadersSize);
    for (size_t i = 0; i < sections; ++i) {
        size_t s = table + kSectionHeaderSize * i;
        // Takes the larger of the two sizes, as either can exceed the other, and adds in 64 bits
        // so that the sum cannot wrap.
        virtualEnd = std::max<uint64_t>(virtualEnd, uint64_t(Get32(b, s + kSectVirtualAddress)) +
                                                        std::max(Get32(b, s + kSectVirtualSize), Get32(b, s + kSectRawSize)));
        // Sections with no bytes in the file, such as uninitialised data, have no meaningful file
        // offset and must not affect the end.
        if (Get32(b, s + kSectRawSize))
            fileEnd = std::max<uint64_t>(fileEnd, uint64_t(Get32(b, s + kSectRawOffset)) + Get32(b, s + kSectRawSize));
    }
    // The end computed from the headers must match the file's length exactly, so a truncated image
    // is refused here as well as one with appended data.
    if (fileEnd != b.size()) return "bytes after the last section";
    // A last section ending at 0x5234 with 0x1000 alignment gives address 0x6000; a file end of
    // 0x2600 gives offset 0x3000.
    place->rva = uint32_t(Align(virtualEnd, sectionAlignment));
    place->fileOffset = uint32_t(Align(fileEnd, 4096));
    place->fileAlignment = fileAlignment;
    place->checksumAt = opt + kOptChecksum;
    return "";
}

// Rereads the headers without checking them, so it needs the same unchanged image that
// PlanLastSection accepted. The size check comes before the first write, so a refusal leaves the
// image as it was.
std::string AddResourceSection(std::vector<uint8_t>* image, const SectionPlace& place, uint32_t size) {
    std::vector<uint8_t>& b = *image;
    size_t pe = Get32(b, kPeSignatureAt), opt = pe + kCoffSize;
    size_t sections = Get16(b, pe + kCoffSections);
    size_t s = opt + Get16(b, pe + kCoffOptionalSize) + kSectionHeaderSize * sections;
    const uint32_t sectionAlignment = Get32(b, opt + kOptSectionAlignment);
    const uint64_t rawSize = Align(size, place.fileAlignment);
    if (uint64_t(place.rva) + Align(size, sectionAlignment) > 0x80000000ull) return "the image would be too large";
    // Clears whatever occupied the slot, which also zero-pads the 8-byte name and leaves the
    // relocation and line-number fields at none.
    std::fill(b.begin() + s, b.begin() + s + kSectionHeaderSize, 0);
    std::copy_n(".rsrc", 5, b.begin() + s);
    // The virtual size is the exact one while the raw size is rounded up: 1000 bytes with a file
    // alignment of 512 are recorded as 1000 and 1024.
    Put32(&b, s + kSectVirtualSize, size);
    Put32(&b, s + kSectVirtualAddress, place.rva);
    Put32(&b, s + kSectRawSize, uint32_t(rawSize));
    Put32(&b, s + kSectRawOffset, place.fileOffset);
    Put32(&b, s + kSectFlags, kReadOnlyData);
    Put16(&b, pe + kCoffSections, uint16_t(sections + 1));
    Put32(&b, opt + kOptInitializedData, Get32(b, opt + kOptInitializedData) + uint32_t(rawSize));
    Put32(&b, opt + kOptImageSize, uint32_t(place.rva + Align(size, sectionAlignment)));
    const size_t resources = opt + kOptDirectories + kDirectorySize * kResourceDirectory;
    Put32(&b, resources, place.rva);
    Put32(&b, resources + 4, size);
    Put32(&b, place.checksumAt, 0);
    b.resize(place.fileOffset, 0);
    return "";
}

// Chunks may have any length, odd ones included: a last unpaired byte waits in pendingByte_ for
// the next call, so the result doesn't depend on how the file was split.
void PeChecksum::Add(const uint8_t* bytes, size_t size) {
    size_t i = 0;
    uint64_t sum = sum_;
    // The waiting byte is the low half of its word and the new chunk's first byte the high half.
    // An empty chunk must leave it waiting.
    if (pendingByte_ >= 0 && size > 0) sum += uint32_t(pendingByte_) | uint32_t(bytes[0]) << 8, i = 1, pendingByte_ = -1;
    // Four little-endian words per load into a local sum, folded only at the end: several
    // times faster than word by word on a 200 MiB payload.
    for (; i + 8 <= size; i += 8) {
        uint64_t q = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(&q, bytes + i, 8);
#else
        for (int k = 0; k < 8; ++k) q |= uint64_t(bytes[i + k]) << (8 * k);
#endif
        // One load adds less than 2^18, so the 64-bit sum has room for any real file without
        // folding in between.
        sum += (q & 0xFFFF) + (q >> 16 & 0xFFFF) + (q >> 32 & 0xFFFF) + (q >> 48);
    }
    for (; i + 1 < size; i += 2) sum += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8;
    if (i < size) pendingByte_ = bytes[i];
    sum_ = sum;
    length_ += size;
}

// The length stays as it is, because Add already counted these bytes when they were zeros.
void PeChecksum::Amend(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i + 1 < size; i += 2) sum_ += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8;
}

// A leftover byte counts as a word with a zero high half. Carries are folded until 16 bits remain:
// 0x1FFFF becomes 0x10000, then 1. The file's length is added after folding. No state changes.
uint32_t PeChecksum::Finish() const {
    uint64_t sum = sum_ + (pendingByte_ >= 0 ? uint32_t(pendingByte_) : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + length_);
}
