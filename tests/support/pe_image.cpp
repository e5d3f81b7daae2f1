// A small reader of PE32 files and compiled resources for the tests; bounds-checked, so a damaged file fails a test, never crashes it.
#include "pe_image.h"

#include <cctype>
#include <cstring>

#include "little_endian.h"
#include "utf.h"
#include "workspace.h"

namespace support {

// Turns the bytes of a PE32 image, a .res file or a single string, dialog or version block into
// plain structs, and reports damage as a returned message. PeImage::Load must read the section
// table before imports and resources, since both reach their data through AtRva, which looks for
// one section whose raw data holds the whole request and gives null otherwise. PeImage and ResFile
// both fill the resources vector that the Find overloads search and StringResource builds on. The
// block parsers take such an entry's bytes and share no state with the loaders.
const uint8_t* PeImage::AtRva(uint32_t rva, uint32_t size) const {
    for (const PeSection& s : sections) {
        if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize &&
            uint64_t(rva - s.virtualAddress) + size <= s.rawSize) {
            uint64_t offset = uint64_t(s.rawOffset) + (rva - s.virtualAddress);
            if (offset + size <= file.size()) return file.data() + offset;
        }
    }
    return nullptr;
}

namespace {

// One pass over the resource tree. A set error doubles as the stop signal: Directory tests it
// before each entry, so a failure at the deepest level also ends the loops above it. A note in
// order, by contrast, lets the walk go on.
struct ResourceWalker {
    const PeImage& image;
    uint32_t base;
    std::vector<ResourceEntry>* out;
    std::string error;
    std::string* order;

    // Offsets within the tree count from base, where the resource directory starts, not from the
    // start of the image.
    const uint8_t* At(uint32_t offset, uint32_t size) { return image.AtRva(base + offset, size); }

    ResourceId IdOf(uint32_t raw) {
        ResourceId id;
        // With the high bit set, the other 31 bits are the offset of a counted name: a 16-bit
        // length in UTF-16 units, then the units with no terminator. So 0x80000120 has its length
        // at 0x120 and its text at 0x122.
        if (raw & 0x80000000u) {
            id.isName = true;
            const uint8_t* p = At(raw & 0x7FFFFFFF, 2);
            if (!p) return error = "resource name outside the image", id;
            uint16_t length = Get16(p);
            const uint8_t* chars = At((raw & 0x7FFFFFFF) + 2, length * 2u);
            if (!chars) return error = "resource name outside the image", id;
            for (uint16_t i = 0; i < length; ++i) id.name.push_back(char16_t(Get16(chars + 2 * i)));
        } else {
            id.number = uint16_t(raw);
        }
        return id;
    }

    // Calls visit(entryId, raw offset) for each entry of the directory at offset.
    template <class Visit>
    void Directory(uint32_t offset, Visit visit) {
        const uint8_t* d = At(offset, 16);
        if (!d) return void(error = "resource directory outside the image");
        // Named entries stand before numbered ones, so i < named tells which kind entry i must be.
        // Neighbours are compared only within one kind, because ResourceId's operator< puts
        // numbers before names, the reverse of the directory. Numbers 3, 3 also count as out of
        // order, since each must exceed the last.
        unsigned named = Get16(d + 12), count = named + Get16(d + 14);
        ResourceId previous;
        for (unsigned i = 0; i < count && error.empty(); ++i) {
            const uint8_t* e = At(offset + 16 + 8 * i, 8);
            if (!e) return void(error = "resource entry outside the image");
            ResourceId id = IdOf(Get32(e));
            // The loader's binary search finds only what is in this order.
            if (order->empty() && (id.isName != (i < named) || (i > 0 && previous.isName == id.isName && !(previous < id))))
                *order = "entry " + std::to_string(i) + " of the directory at " + std::to_string(offset) +
                         " is out of order";
            previous = id;
            visit(id, Get32(e + 4));
        }
    }

    // The three levels are type, then name or number, then language. Their depth is fixed by the
    // nesting here, so offsets that point back up the tree cannot make the walk endless. The high
    // bit of an offset marks a subdirectory, which the first two levels require.
    void Walk() {
        Directory(0, [&](ResourceId type, uint32_t typeOffset) {
            if (!(typeOffset & 0x80000000u)) return void(error = "type entry is no directory");
            Directory(typeOffset & 0x7FFFFFFF, [&](ResourceId id, uint32_t idOffset) {
                if (!(idOffset & 0x80000000u)) return void(error = "name entry is no directory");
                Directory(idOffset & 0x7FFFFFFF, [&](ResourceId language, uint32_t dataOffset) {
                    const uint8_t* data = At(dataOffset, 16);
                    if (!data) return void(error = "resource data entry outside the image");
                    // The data entry was found from base, but the address stored in it is an RVA
                    // of the image, hence AtRva and not At. A null result matters only when the
                    // size is not 0; an empty resource is kept with no bytes.
                    const uint8_t* bytes = image.AtRva(Get32(data), Get32(data + 4));
                    if (!bytes && Get32(data + 4) != 0)
                        return void(error = "resource bytes outside the image");
                    ResourceEntry entry;
                    entry.type = type.isName ? 0xFFFF : type.number;
                    entry.id = id;
                    entry.language = language.number;
                    entry.dataEntryRva = base + dataOffset;
                    if (bytes) entry.bytes.assign(bytes, bytes + Get32(data + 4));
                    out->push_back(std::move(entry));
                });
            });
        });
    }
};

}  // namespace

// Use a fresh PeImage for each call: sections, imports and resources are appended to, not cleared.
// After a failure, the fields read up to that point stay filled.
std::string PeImage::Load(const std::string& path) {
    file = ReadFileBytes(path);
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return "no MZ header: " + path;
    uint32_t pe = Get32(&file[0x3C]);
    // 24 is the signature and file header, 96 the PE32 optional header up to its directories, 128
    // the 16 directories of 8 bytes. With these known to be present, the header reads below need
    // no checks of their own. The sum is 64-bit so that a huge offset cannot wrap.
    if (uint64_t(pe) + 24 + 96 + 128 > file.size() || Get32(&file[pe]) != 0x00004550)
        return "no PE signature";
    const uint8_t* fh = &file[pe + 4];
    machine = Get16(fh);
    unsigned sectionCount = Get16(fh + 2);
    timeDateStamp = Get32(fh + 4);
    unsigned optionalSize = Get16(fh + 16);
    characteristics = Get16(fh + 18);
    const uint8_t* oh = fh + 20;
    magic = Get16(oh);
    // The directory offsets below hold for PE32 only; wider fields in PE32+ push them 16 bytes
    // further.
    if (magic != 0x10B) return "not PE32";
    entryPoint = Get32(oh + 16);
    fileAlignment = Get32(oh + 36);
    majorOs = Get16(oh + 40);
    minorOs = Get16(oh + 42);
    majorSubsystem = Get16(oh + 48);
    minorSubsystem = Get16(oh + 50);
    sizeOfHeaders = Get32(oh + 60);
    checkSum = Get32(oh + 64);
    subsystem = Get16(oh + 68);
    dllCharacteristics = Get16(oh + 70);
    unsigned directories = Get32(oh + 92);
    // The count comes from the file, so it is capped at the 16 slots of dataDirectory; slots past
    // a smaller count keep their zeros and read as absent.
    for (unsigned i = 0; i < directories && i < 16; ++i) {
        dataDirectory[i][0] = Get32(oh + 96 + 8 * i);
        dataDirectory[i][1] = Get32(oh + 100 + 8 * i);
    }
    // The section table follows the optional header at its declared size, which need not match the
    // 16 directories assumed above.
    uint64_t sectionTable = uint64_t(pe) + 24 + optionalSize;
    if (sectionTable + 40ull * sectionCount > file.size()) return "section table outside the file";
    for (unsigned i = 0; i < sectionCount; ++i) {
        const uint8_t* s = &file[sectionTable + 40 * i];
        PeSection section;
        // A name of exactly 8 characters fills its field without a terminator, so the length is
        // bounded instead of searched for freely.
        section.name.assign(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 8));
        section.virtualSize = Get32(s + 8);
        section.virtualAddress = Get32(s + 12);
        section.rawSize = Get32(s + 16);
        section.rawOffset = Get32(s + 20);
        section.characteristics = Get32(s + 36);
        sections.push_back(section);
    }

    if (dataDirectory[1][0] != 0) {
        // The table carries no count here: it ends at the first descriptor whose name RVA, at
        // offset 12, is 0. If that never comes, AtRva fails at the end of the section's data and
        // stops the loop.
        for (uint32_t d = dataDirectory[1][0];; d += 20) {
            const uint8_t* desc = AtRva(d, 20);
            if (!desc) return "import descriptor outside the image";
            if (Get32(desc + 12) == 0) break;
            std::string dll;
            for (uint32_t rva = Get32(desc + 12);; ++rva) {
                const uint8_t* c = AtRva(rva, 1);
                if (!c) return "import name outside the image";
                if (*c == 0) break;
                dll += char(toupper(*c));
            }
            // Two descriptors for one DLL, even in different case, share one list, because the key
            // was put in upper case.
            std::vector<std::string>& functions = imports[dll];
            // The lookup table at offset 0 is preferred; when its RVA is 0, the address table at
            // offset 16 is read, which holds the same values in a file not yet loaded.
            uint32_t thunks = Get32(desc) ? Get32(desc) : Get32(desc + 16);
            for (uint32_t t = thunks;; t += 4) {
                const uint8_t* thunk = AtRva(t, 4);
                if (!thunk) return "import thunk outside the image";
                uint32_t value = Get32(thunk);
                if (value == 0) break;
                // The high bit marks an import by ordinal, kept in the low 16 bits: 0x80000011
                // becomes "#17".
                if (value & 0x80000000u) {
                    functions.push_back("#" + std::to_string(value & 0xFFFF));
                    continue;
                }
                std::string name;
                // The name follows a 16-bit hint, which the 2 skips.
                for (uint32_t rva = value + 2;; ++rva) {
                    const uint8_t* c = AtRva(rva, 1);
                    if (!c) return "import function name outside the image";
                    if (*c == 0) break;
                    name += char(*c);
                }
                functions.push_back(name);
            }
        }
    }

    if (dataDirectory[2][0] != 0) {
        ResourceWalker walker{*this, dataDirectory[2][0], &resources, {}, &resourceOrder};
        walker.Walk();
        if (!walker.error.empty()) return walker.error;
    }
    return "";
}

// Needs a file that Load has accepted, since the header offset is read here without a check.
uint32_t PeImage::ComputedChecksum() const {
    const size_t field = Get32(file.data() + 0x3C) + 24 + 64;
    uint64_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        if (i == field || i == field + 2) continue;
        sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
        // The carry is folded back in after each word, keeping the sum within 16 bits: 0xFFFF + 2
        // = 0x10001 becomes 2. The file size is added only after the last fold.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return uint32_t(sum + file.size());
}

// A named entry keeps number 0, so without the isName test a search for number 0 could match it.
// With several languages the first in file order wins. The pointer leads into resources and is
// good only until that vector changes.
const ResourceEntry* ResourceSet::Find(uint16_t type, uint16_t number) const {
    for (const ResourceEntry& e : resources)
        if (e.type == type && !e.id.isName && e.id.number == number) return &e;
    return nullptr;
}

const ResourceEntry* ResourceSet::Find(uint16_t type, const std::u16string& name) const {
    for (const ResourceEntry& e : resources)
        if (e.type == type && e.id.isName && e.id.name == name) return &e;
    return nullptr;
}

const ResourceEntry* ResourceSet::Find(uint16_t type, uint16_t number, uint16_t language) const {
    for (const ResourceEntry& e : resources)
        if (e.type == type && !e.id.isName && e.id.number == number && e.language == language) return &e;
    return nullptr;
}

std::vector<uint16_t> ResourceSet::Languages(uint16_t type, uint16_t number) const {
    std::vector<uint16_t> languages;
    for (const ResourceEntry& e : resources)
        if (e.type == type && !e.id.isName && e.id.number == number) languages.push_back(e.language);
    return languages;
}

// An empty file is reported as unreadable here, because ReadFileBytes gives the same empty result
// for both; Read itself accepts empty input as no entries.
std::string ResFile::Load(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.empty()) return "cannot read " + path;
    return Read(bytes);
}

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Aligned(size_t at) { return (at + 3) & ~size_t(3); }

// A type or name of a .res header at *at: 0xFFFF and a number, or a zero-terminated name.
bool ResId(const std::vector<uint8_t>& b, size_t* at, size_t end, ResourceId* id) {
    if (*at + 2 > end) return false;
    if (Get16(b, *at) == 0xFFFF) {
        if (*at + 4 > end) return false;
        id->number = Get16(b, *at + 2);
        *at += 4;
        return true;
    }
    id->isName = true;
    // The step that appends c runs after the body, so the terminator returns before it can be
    // added to the name.
    for (uint16_t c; *at + 2 <= end; id->name.push_back(char16_t(c))) {
        c = Get16(b, *at);
        *at += 2;
        if (c == 0) return true;
    }
    return false;
}

}  // namespace

std::string ResFile::Read(const std::vector<uint8_t>& b) {
    for (size_t at = 0; at < b.size();) {
        if (at + 8 > b.size()) return "a header cut short at " + std::to_string(at);
        const uint32_t dataSize = Get32(b, at), headerSize = Get32(b, at + 4);
        // The order of the tests matters: once headerSize is known to fit, the subtraction in the
        // last one cannot wrap. The minimum of 8 also makes every round move forward.
        if (headerSize < 8 || headerSize > b.size() - at || dataSize > b.size() - at - headerSize)
            return "an entry at " + std::to_string(at) + " runs past the file";
        const size_t headerEnd = at + headerSize;
        size_t field = at + 8;
        ResourceId type, name;
        if (!ResId(b, &field, headerEnd, &type) || !ResId(b, &field, headerEnd, &name))
            return "a broken type or name at " + std::to_string(at);
        // DataVersion, MemoryFlags, LanguageId, Version, Characteristics.
        field = Aligned(field);
        // With a numbered type and name, 8 bytes of sizes and two ids of 4 bytes bring field to
        // 16, so the header must be 32 bytes long.
        if (field + 16 != headerEnd) return "a header of the wrong size at " + std::to_string(at);
        ResourceEntry entry;
        entry.type = type.isName ? 0xFFFF : type.number;
        entry.id = name;
        entry.language = Get16(b, field + 6);
        entry.bytes.assign(b.begin() + long(headerEnd), b.begin() + long(headerEnd + dataSize));
        // The file opens with an empty entry that only marks it as 32-bit.
        if (!(at == 0 && dataSize == 0 && !type.isName && type.number == 0)) resources.push_back(std::move(entry));
        // Padding lies between entries and is not part of dataSize. After the last entry this may
        // pass the end of the file, which simply ends the loop.
        at = Aligned(headerEnd + dataSize);
    }
    return "";
}

std::string ReadStringBlock(const std::vector<uint8_t>& b, std::vector<std::u16string>* texts) {
    texts->clear();
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        if (at + 2 > b.size()) return "the block ends before string " + std::to_string(i);
        const size_t length = Get16(b, at);
        at += 2;
        // at never exceeds the size here, so the subtraction cannot wrap. An unused string is a
        // length of 0 and still takes its place in texts, which keeps the index meaningful.
        if (b.size() - at < 2 * length) return "string " + std::to_string(i) + " runs past the block";
        std::u16string text;
        for (size_t k = 0; k < length; ++k) text.push_back(char16_t(Get16(b, at + 2 * k)));
        texts->push_back(text);
        at += 2 * length;
    }
    if (at != b.size()) return std::to_string(b.size() - at) + " bytes after the 16th string";
    return "";
}

namespace {

// A successful read always leaves 16 texts, so id % 16 is in range. A missing block, a damaged one
// and an unused string all give the same empty text.
std::u16string EntryOf(const ResourceEntry* block, uint16_t id) {
    std::vector<std::u16string> texts;
    if (!block || !ReadStringBlock(block->bytes, &texts).empty()) return u"";
    return texts[id % 16];
}

}  // namespace

// Type 6 holds string tables, in blocks of 16 numbered from 1: id 17 is in block 2 at index 1.
// Without a language, the first copy in file order is used.
std::u16string StringResource(const ResourceSet& set, uint16_t id) { return EntryOf(set.Find(6, uint16_t(id / 16 + 1)), id); }

std::u16string StringResource(const ResourceSet& set, uint16_t id, uint16_t language) {
    return EntryOf(set.Find(6, uint16_t(id / 16 + 1), language), id);
}

namespace {

// Reads past the end give 0 and clear ok, which stays cleared, so the parser can read a run of
// fields and test once.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    uint16_t Word() {
        if (at + 2 > bytes.size()) return ok = false, 0;
        uint16_t v = Get16(&bytes[at]);
        at += 2;
        return v;
    }
    uint32_t Dword() {
        // The low word is read in its own statement because the operands of | have no fixed order
        // of evaluation.
        uint32_t low = Word();
        return low | uint32_t(Word()) << 16;
    }
    std::u16string Text() {
        std::u16string s;
        for (uint16_t c; ok && (c = Word()) != 0;) s.push_back(char16_t(c));
        return s;
    }
    // Alignment counts from the start of the template, not from its address in memory.
    void Align4() { at = (at + 3) & ~size_t(3); }
};

// A name-or-ordinal field: 0 (none), 0xFFFF followed by an ordinal, or a string.
void NameOrOrdinal(Cursor& c, bool* isOrdinal, uint16_t* ordinal, std::u16string* text) {
    size_t start = c.at;
    uint16_t first = c.Word();
    *isOrdinal = false;
    if (first == 0) return;
    if (first == 0xFFFF) {
        *isOrdinal = true;
        *ordinal = c.Word();
        return;
    }
    // The word was already the first character of a string, so the cursor goes back to read it
    // again as text.
    c.at = start;
    *text = c.Text();
}

std::u16string PredefinedClass(uint16_t atom) {
    switch (atom) {
        case 0x80: return u"BUTTON";
        case 0x81: return u"EDIT";
        case 0x82: return u"STATIC";
        case 0x83: return u"LISTBOX";
        case 0x84: return u"SCROLLBAR";
        case 0x85: return u"COMBOBOX";
        default: return u"#" + Utf16(std::to_string(atom));
    }
}

}  // namespace

std::string ParseDialog(const std::vector<uint8_t>& bytes, Dialog* d) {
    Cursor c{bytes};
    unsigned count;
    // A classic template opens with its style, an extended one with version 1 and the mark 0xFFFF.
    // The two also store style and exStyle in opposite order, here and in each item.
    if (bytes.size() >= 4 && Get16(bytes, 0) == 1 && Get16(bytes, 2) == 0xFFFF) {
        d->extended = true;
        c.at = 4;
        d->helpId = c.Dword();
        d->exStyle = c.Dword();
        d->style = c.Dword();
    } else {
        d->style = c.Dword();
        d->exStyle = c.Dword();
    }
    count = c.Word();
    d->x = int16_t(c.Word());
    d->y = int16_t(c.Word());
    d->cx = int16_t(c.Word());
    d->cy = int16_t(c.Word());
    bool ordinal;
    uint16_t number;
    std::u16string name;
    NameOrOrdinal(c, &ordinal, &number, &name);
    d->hasMenu = ordinal || !name.empty();
    // NameOrOrdinal leaves text untouched when the field is absent or an ordinal, so a menu name
    // left in place would pass for a class name.
    name.clear();
    NameOrOrdinal(c, &ordinal, &number, &name);
    d->hasClass = ordinal || !name.empty();
    d->title = c.Text();
    if (d->style & 0x40) {  // DS_SETFONT
        d->pointSize = c.Word();
        if (d->extended) {
            d->weight = c.Word();
            // Italic and charset are single bytes that share a word: 0x0101 gives italic 1 and
            // charset 1.
            const uint16_t italicAndCharset = c.Word();
            d->italic = uint8_t(italicAndCharset);
            d->charset = uint8_t(italicAndCharset >> 8);
        }
        d->fontName = c.Text();
    }
    for (unsigned i = 0; i < count && c.ok; ++i) {
        c.Align4();
        DialogItem item;
        if (d->extended) {
            item.helpId = c.Dword();
            item.exStyle = c.Dword();
            item.style = c.Dword();
        } else {
            item.style = c.Dword();
            item.exStyle = c.Dword();
        }
        item.x = int16_t(c.Word());
        item.y = int16_t(c.Word());
        item.cx = int16_t(c.Word());
        item.cy = int16_t(c.Word());
        item.id = d->extended ? c.Dword() : c.Word();
        uint16_t classAtom = 0;
        NameOrOrdinal(c, &item.classIsOrdinal, &classAtom, &item.className);
        if (item.classIsOrdinal) item.className = PredefinedClass(classAtom);
        NameOrOrdinal(c, &item.textIsOrdinal, &item.textOrdinal, &item.text);
        item.creationDataSize = c.Word();
        c.at += item.creationDataSize;
        d->items.push_back(item);
    }
    // Skipping creation data can carry the cursor past the end without clearing ok, and after the
    // last item no further read would notice, so the position is tested as well.
    if (!c.ok || c.at > bytes.size()) return "dialog template ends early";
    d->end = c.at;
    return "";
}

namespace {

// A Unicode text, zero-terminated, at *at below end; *at moves past the terminator.
bool Terminated(const std::vector<uint8_t>& b, size_t* at, size_t end, std::u16string* text) {
    for (; *at + 2 <= end; *at += 2) {
        const uint16_t c = Get16(b, *at);
        if (c == 0) return *at += 2, true;
        text->push_back(char16_t(c));
    }
    return false;
}

}  // namespace

std::string ReadVersionNode(const std::vector<uint8_t>& b, size_t at, VersionNode* node, size_t* end) {
    const std::string where = " at " + std::to_string(at);
    if (at % 4 != 0) return "a node off its 32-bit boundary" + where;
    if (at + 6 > b.size()) return "a node cut short" + where;
    // The length covers the node's header, key, value and children, but not the padding that
    // follows the node.
    const size_t length = Get16(b, at), valueLength = Get16(b, at + 2);
    node->type = Get16(b, at + 4);
    const size_t nodeEnd = at + length;
    if (length < 6 || nodeEnd > b.size()) return "a node length of " + std::to_string(length) + where;
    size_t field = at + 6;
    if (!Terminated(b, &field, nodeEnd, &node->key)) return "a key without its terminator" + where;
    field = Aligned(field);
    // Text values count UTF-16 units, terminator included; binary ones bytes.
    const size_t valueBytes = node->type == 1 ? 2 * valueLength : valueLength;
    // Aligning the key may already have moved field past nodeEnd, so that is tested first to keep
    // the subtraction from wrapping.
    if (field > nodeEnd || nodeEnd - field < valueBytes) return "the value of " + Utf8(node->key) + " runs past its node";
    node->value.assign(b.begin() + long(field), b.begin() + long(field + valueBytes));
    if (node->type == 1) {
        size_t unit = field;
        // The result is ignored on purpose: text stops at the first zero, or takes the whole value
        // when it has none, while value keeps all the bytes.
        Terminated(b, &unit, field + valueBytes, &node->text);
    }
    field += valueBytes;
    // The recursive call moves field to the child's end, and a child is at least 6 bytes long, so
    // the loop advances. Padding is added only before a child; a parent whose last child ends at
    // 50 must itself end at 50.
    while (Aligned(field) < nodeEnd) {
        node->children.emplace_back();
        std::string problem = ReadVersionNode(b, Aligned(field), &node->children.back(), &field);
        if (!problem.empty()) return problem;
        if (field > nodeEnd) return "a child of " + Utf8(node->key) + " runs past its parent";
    }
    if (field != nodeEnd) return "the length of " + Utf8(node->key) + " is not where its last part ends";
    *end = nodeEnd;
    return "";
}

std::string PeHeaders(uint16_t characteristics, uint16_t magic, uint16_t subsystem) {
    const size_t pe = 0x40, optionalSize = magic == 0x20B ? 0xF0 : 0xE0;
    // All other fields stay 0, the section and directory counts included. For PE32 this makes 64 +
    // 24 + 224 = 312 bytes, just the least that PeImage::Load accepts.
    std::string bytes(pe + 4 + 20 + optionalSize, '\0');
    auto put16 = [&](size_t at, uint16_t value) { bytes[at] = char(value & 0xFF), bytes[at + 1] = char(value >> 8); };
    bytes[0] = 'M', bytes[1] = 'Z';
    put16(0x3C, uint16_t(pe));
    bytes[pe] = 'P', bytes[pe + 1] = 'E';
    put16(pe + 4, magic == 0x20B ? 0x8664 : 0x14C);
    put16(pe + 4 + 16, uint16_t(optionalSize));
    put16(pe + 4 + 18, characteristics);
    put16(pe + 24, magic);
    put16(pe + 24 + 68, subsystem);
    return bytes;
}

}  // namespace support
