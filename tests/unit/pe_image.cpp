// A small reader of PE32 files for the tests; bounds-checked, so a damaged file fails a test, never crashes it.
#include "pe_image.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Reads byte by byte, so neither the alignment of p nor the host's byte order matters. The caller
// must have made sure that two bytes are there.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or more
// would run into the sign bit.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

}  // namespace

// A file that cannot be opened gives an empty vector, which Load then reports as a missing MZ
// header.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Expects well-formed UTF-8. The lead byte gives the top bits and the number of continuation
// bytes, each of which adds six bits. F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600,
// which splits into the units D83D and DE00.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) cp = c, extra = 0;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
        else cp = c & 0x07, extra = 3;
        ++i;
        // The size check ends a sequence that is cut short at the end of the string instead of
        // reading past it.
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = cp << 6 | (uint8_t(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // A high surrogate takes the next unit with it, and the ++i inside the expression consumes
        // that unit: D83D DE00 becomes 0x1F600 again. A high surrogate in last place has no
        // partner and is encoded by itself in three bytes.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        // The size of the code point picks one to four bytes; U+0414 takes two, D0 94.
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) out += char(0xC0 | cp >> 6), out += char(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            out += char(0xE0 | cp >> 12), out += char(0x80 | (cp >> 6 & 0x3F)),
                out += char(0x80 | (cp & 0x3F));
        else
            out += char(0xF0 | cp >> 18), out += char(0x80 | (cp >> 12 & 0x3F)),
                out += char(0x80 | (cp >> 6 & 0x3F)), out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

// Translates an address in the loaded image to a pointer into file, or nullptr unless the whole
// range lies in one section's raw data. With a section at 0x1000, raw offset 0x400 and raw size
// 0x200, address 0x1010 maps to offset 0x410, while 8 bytes at 0x11FC do not fit. The pointer
// lasts only as long as file is left unchanged.
const uint8_t* PeImage::AtRva(uint32_t rva, uint32_t size) const {
    for (const PeSection& s : sections) {
        // The first comparison keeps the unsigned subtraction from wrapping, and the 64-bit sum
        // keeps a huge size from wrapping back into range.
        if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize &&
            uint64_t(rva - s.virtualAddress) + size <= s.rawSize) {
            uint64_t offset = uint64_t(s.rawOffset) + (rva - s.virtualAddress);
            // A section header may claim more raw data than the file holds, so the range is
            // checked against the real size as well.
            if (offset + size <= file.size()) return file.data() + offset;
        }
    }
    return nullptr;
}

namespace {

// Walks the resource tree and appends one entry per resource to out. A failure is left in error,
// which stops the directory loops at every level; the caller reads it after Walk.
struct ResourceWalker {
    const PeImage& image;
    uint32_t base;
    std::vector<ResourceEntry>* out;
    std::string error;
    // Holds the first misplaced entry only. It is kept apart from error because wrong order does
    // not stop the walk.
    std::string* order;

    // Offsets inside the tree count from the start of the resource section's root directory, hence
    // the added base.
    const uint8_t* At(uint32_t offset, uint32_t size) { return image.AtRva(base + offset, size); }

    ResourceId IdOf(uint32_t raw) {
        ResourceId id;
        // With the high bit set, the other 31 bits are the offset of a name: a 16-bit length, then
        // that many UTF-16 units with no terminator. Otherwise the low 16 bits are the id.
        if (raw & 0x80000000u) {
            id.isName = true;
            const uint8_t* p = At(raw & 0x7FFFFFFF, 2);
            if (!p) return error = "resource name outside the image", id;
            uint16_t length = U16(p);
            const uint8_t* chars = At((raw & 0x7FFFFFFF) + 2, length * 2u);
            if (!chars) return error = "resource name outside the image", id;
            for (uint16_t i = 0; i < length; ++i) id.name.push_back(char16_t(U16(chars + 2 * i)));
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
        // The 16-byte header ends with two counts, named entries and then numbered ones. Entries
        // of 8 bytes follow, so entry 2 starts 32 bytes after the directory.
        unsigned named = U16(d + 12), count = named + U16(d + 14);
        // Local to the call, so entries are compared only with others of the same directory. Names
        // must precede numbers, and within each kind the ids must strictly rise; a repeated id
        // counts as out of order.
        ResourceId previous;
        for (unsigned i = 0; i < count && error.empty(); ++i) {
            const uint8_t* e = At(offset + 16 + 8 * i, 8);
            if (!e) return void(error = "resource entry outside the image");
            ResourceId id = IdOf(U32(e));
            // The loader's binary search finds only what is in this order.
            if (order->empty() && (id.isName != (i < named) || (i > 0 && previous.isName == id.isName && !(previous < id))))
                *order = "entry " + std::to_string(i) + " of the directory at " + std::to_string(offset) +
                         " is out of order";
            previous = id;
            // The second word goes on undecoded, because its high bit separates a subdirectory
            // from a data entry and the visitor knows which one its level needs.
            visit(id, U32(e + 4));
        }
    }

    // The levels are nested as type, then id, then language, and the lambdas carry the outer ids
    // down to the entry that is finally stored.
    void Walk() {
        Directory(0, [&](ResourceId type, uint32_t typeOffset) {
            if (!(typeOffset & 0x80000000u)) return void(error = "type entry is no directory");
            Directory(typeOffset & 0x7FFFFFFF, [&](ResourceId id, uint32_t idOffset) {
                if (!(idOffset & 0x80000000u)) return void(error = "name entry is no directory");
                Directory(idOffset & 0x7FFFFFFF, [&](ResourceId language, uint32_t dataOffset) {
                    const uint8_t* data = At(dataOffset, 16);
                    if (!data) return void(error = "resource data entry outside the image");
                    // The data entry holds an image address, not an offset from the resource root,
                    // so this goes to AtRva directly and not through At.
                    const uint8_t* bytes = image.AtRva(U32(data), U32(data + 4));
                    // A resource of length zero is accepted wherever it points and is stored with
                    // no bytes.
                    if (!bytes && U32(data + 4) != 0)
                        return void(error = "resource bytes outside the image");
                    ResourceEntry entry;
                    // A type given by name is recorded as 0xFFFF, and the name itself is not kept.
                    entry.type = type.isName ? 0xFFFF : type.number;
                    entry.id = id;
                    entry.language = language.number;
                    if (bytes) entry.bytes.assign(bytes, bytes + U32(data + 4));
                    out->push_back(std::move(entry));
                });
            });
        });
    }
};

}  // namespace

// Returns an empty string on success, otherwise the first problem met, with the fields read up to
// then left filled in. Sections, imports and resources are appended to what is already there, so
// use a fresh PeImage for each file.
std::string PeImage::Load(const std::string& path) {
    file = ReadFileBytes(path);
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return "no MZ header: " + path;
    uint32_t pe = U32(&file[0x3C]);
    // 24 bytes cover the signature and file header, 96 the fixed part of the PE32 optional header,
    // and 128 its sixteen directories of 8 bytes. This one check covers the reads at fixed offsets
    // below; the sum is 64-bit so that a large pe cannot wrap.
    if (uint64_t(pe) + 24 + 96 + 128 > file.size() || U32(&file[pe]) != 0x00004550)
        return "no PE signature";
    const uint8_t* fh = &file[pe + 4];
    machine = U16(fh);
    unsigned sectionCount = U16(fh + 2);
    timeDateStamp = U32(fh + 4);
    unsigned optionalSize = U16(fh + 16);
    characteristics = U16(fh + 18);
    const uint8_t* oh = fh + 20;
    magic = U16(oh);
    // PE32+ lays out the optional header differently, so the offsets used from here on fit only
    // 0x10B.
    if (magic != 0x10B) return "not PE32";
    entryPoint = U32(oh + 16);
    fileAlignment = U32(oh + 36);
    majorOs = U16(oh + 40);
    minorOs = U16(oh + 42);
    majorSubsystem = U16(oh + 48);
    minorSubsystem = U16(oh + 50);
    sizeOfHeaders = U32(oh + 60);
    checkSum = U32(oh + 64);
    subsystem = U16(oh + 68);
    dllCharacteristics = U16(oh + 70);
    unsigned directories = U32(oh + 92);
    // The count comes from the file; the limit of 16 matches the 128 bytes checked above.
    for (unsigned i = 0; i < directories && i < 16; ++i) {
        dataDirectory[i][0] = U32(oh + 96 + 8 * i);
        dataDirectory[i][1] = U32(oh + 100 + 8 * i);
    }
    // The section table starts where the optional header ends by its stated size, not after a
    // fixed number of bytes.
    uint64_t sectionTable = uint64_t(pe) + 24 + optionalSize;
    if (sectionTable + 40ull * sectionCount > file.size()) return "section table outside the file";
    for (unsigned i = 0; i < sectionCount; ++i) {
        const uint8_t* s = &file[sectionTable + 40 * i];
        PeSection section;
        // A section name of the full eight bytes has no terminator, so the length is bounded.
        section.name.assign(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 8));
        section.virtualSize = U32(s + 8);
        section.virtualAddress = U32(s + 12);
        section.rawSize = U32(s + 16);
        section.rawOffset = U32(s + 20);
        section.characteristics = U32(s + 36);
        sections.push_back(section);
    }

    if (dataDirectory[1][0] != 0) {
        // The list ends at a descriptor whose name address is zero. Without one the loop runs
        // until AtRva fails and reports an error.
        for (uint32_t d = dataDirectory[1][0];; d += 20) {
            const uint8_t* desc = AtRva(d, 20);
            if (!desc) return "import descriptor outside the image";
            if (U32(desc + 12) == 0) break;
            std::string dll;
            for (uint32_t rva = U32(desc + 12);; ++rva) {
                const uint8_t* c = AtRva(rva, 1);
                if (!c) return "import name outside the image";
                if (*c == 0) break;
                // DLL names are not case-sensitive on Windows, so folding to upper case lets
                // differently spelled descriptors share one key in imports.
                dll += char(toupper(*c));
            }
            std::vector<std::string>& functions = imports[dll];
            // The lookup table is preferred, with the address table as the fallback when the first
            // field is zero.
            uint32_t thunks = U32(desc) ? U32(desc) : U32(desc + 16);
            for (uint32_t t = thunks;; t += 4) {
                const uint8_t* thunk = AtRva(t, 4);
                if (!thunk) return "import thunk outside the image";
                uint32_t value = U32(thunk);
                if (value == 0) break;
                // The high bit marks an import by ordinal, recorded with a number sign: 0x80000011
                // becomes "#17".
                if (value & 0x80000000u) {
                    functions.push_back("#" + std::to_string(value & 0xFFFF));
                    continue;
                }
                std::string name;
                // Two bytes of hint come before the function's name and are skipped.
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
    const size_t field = U32(file.data() + 0x3C) + 24 + 64;
    uint64_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        // The stored checksum counts as zero, so its two words are left out. They are recognised
        // by exact position, which takes a field at an even offset.
        if (i == field || i == field + 2) continue;
        sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
        // Folds the carry back into the low 16 bits: 0xFFFF + 2 = 0x10001 becomes 2. The file's
        // length is added only after the last fold.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return uint32_t(sum + file.size());
}

// Returns the first match whatever its language, or nullptr. The pointer goes into resources and
// lasts until that vector changes.
const ResourceEntry* PeImage::Find(uint16_t type, uint16_t number) const {
    for (const ResourceEntry& e : resources)
        if (e.type == type && !e.id.isName && e.id.number == number) return &e;
    return nullptr;
}

const ResourceEntry* PeImage::Find(uint16_t type, const std::u16string& name) const {
    for (const ResourceEntry& e : resources)
        if (e.type == type && e.id.isName && e.id.name == name) return &e;
    return nullptr;
}

// Strings are stored sixteen to a block: id 17 is index 1 of block 2, reached by stepping over the
// counted strings before it. A missing block, a truncated one and an empty string all give the
// same empty result.
std::u16string StringResource(const PeImage& image, uint16_t id) {
    const ResourceEntry* block = image.Find(6, uint16_t(id / 16 + 1));
    if (!block) return u"";
    size_t offset = 0;
    for (unsigned i = 0; i < 16; ++i) {
        if (offset + 2 > block->bytes.size()) return u"";
        uint16_t length = U16(&block->bytes[offset]);
        offset += 2;
        if (offset + 2ull * length > block->bytes.size()) return u"";
        if (i == id % 16) {
            std::u16string text;
            for (uint16_t k = 0; k < length; ++k)
                text.push_back(char16_t(U16(&block->bytes[offset + 2 * k])));
            return text;
        }
        offset += 2ull * length;
    }
    return u"";
}

namespace {

struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    uint16_t Word() {
        // Once a read fails, ok stays false and the value is 0, so the parser can read on and
        // check once at the end.
        if (at + 2 > bytes.size()) return ok = false, 0;
        uint16_t v = U16(&bytes[at]);
        at += 2;
        return v;
    }
    uint32_t Dword() {
        // The low word is read in its own statement because the order of two calls within one
        // expression is not fixed.
        uint32_t low = Word();
        return low | uint32_t(Word()) << 16;
    }
    std::u16string Text() {
        std::u16string s;
        for (uint16_t c; ok && (c = Word()) != 0;) s.push_back(char16_t(c));
        return s;
    }
    // Rounds up from the start of the vector, 5 to 8 and 8 to 8, so the template has to begin at
    // index 0.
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
    // The word just read was the string's first character, so the cursor goes back before reading
    // the text.
    c.at = start;
    *text = c.Text();
}

// Gives the predefined window classes their names, so that callers can compare text either way;
// another atom, say 0x90, becomes "#144".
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
    // An extended template opens with the words 1 and 0xFFFF. It also puts the extended style
    // before the style, the reverse of the plain form, and the controls below differ in the same
    // way.
    if (bytes.size() >= 4 && U16(&bytes[0]) == 1 && U16(&bytes[2]) == 0xFFFF) {
        d->extended = true;
        c.at = 4;
        c.Dword();  // help id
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
    // NameOrOrdinal leaves the text untouched for an absent field, so a menu name left in place
    // would pass for a window class.
    name.clear();
    NameOrOrdinal(c, &ordinal, &number, &name);
    d->hasClass = ordinal || !name.empty();
    d->title = c.Text();
    // The font fields are present only when this bit is set; reading them without it would shift
    // everything that follows.
    if (d->style & 0x40) {  // DS_SETFONT
        d->pointSize = c.Word();
        if (d->extended) {
            c.Word();  // weight
            c.Word();  // italic and charset
        }
        d->fontName = c.Text();
    }
    // The count comes from the template, so ok ends the loop early when the data runs out. The
    // control being read at that point is still added.
    for (unsigned i = 0; i < count && c.ok; ++i) {
        c.Align4();
        DialogItem item;
        if (d->extended) {
            c.Dword();  // help id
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
        item.id = c.Word();
        if (d->extended) c.Word();  // the id is a DWORD in extended templates
        bool classOrdinal;
        uint16_t classAtom = 0;
        NameOrOrdinal(c, &classOrdinal, &classAtom, &item.className);
        if (classOrdinal) item.className = PredefinedClass(classAtom);
        NameOrOrdinal(c, &item.textIsOrdinal, &item.textOrdinal, &item.text);
        // The length of the creation data, which is stepped over without being kept.
        uint16_t extra = c.Word();
        c.at += extra;
        d->items.push_back(item);
    }
    if (!c.ok) return "dialog template ends early";
    return "";
}
