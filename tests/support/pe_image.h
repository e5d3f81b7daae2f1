// A reader of PE32 files and compiled resources for the tests: headers, sections, imports, the resource tree, string blocks, dialog templates and version blocks.
#ifndef TESTS_SUPPORT_PE_IMAGE_H
#define TESTS_SUPPORT_PE_IMAGE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace support {

struct PeSection {
    std::string name;
    uint32_t virtualAddress = 0, virtualSize = 0, rawOffset = 0, rawSize = 0, characteristics = 0;
};

// A resource identifier: a number, or a name (stored upper-case by the resource compiler).
struct ResourceId {
    bool isName = false;
    uint16_t number = 0;
    std::u16string name;
    bool operator<(const ResourceId& o) const {
        return isName != o.isName ? isName < o.isName : isName ? name < o.name : number < o.number;
    }
};

struct ResourceEntry {
    uint16_t type = 0;  // only numbered types are used by the installer; 0xFFFF stands for a named one
    ResourceId id;
    uint16_t language = 0;
    std::vector<uint8_t> bytes;
    uint32_t dataEntryRva = 0;  // in an image: where its data entry (place and size) lies
};

// Resources as a file holds them, in the file's order.
struct ResourceSet {
    std::vector<ResourceEntry> resources;
    const ResourceEntry* Find(uint16_t type, uint16_t number) const;
    const ResourceEntry* Find(uint16_t type, const std::u16string& name) const;
    // The copy under that language alone; nullptr when there is none.
    const ResourceEntry* Find(uint16_t type, uint16_t number, uint16_t language) const;
    // The languages a resource is stored under, in the directory's order.
    std::vector<uint16_t> Languages(uint16_t type, uint16_t number) const;
};

struct PeImage : ResourceSet {
    std::vector<uint8_t> file;
    uint16_t machine = 0, characteristics = 0, magic = 0, subsystem = 0, dllCharacteristics = 0;
    uint16_t majorOs = 0, minorOs = 0, majorSubsystem = 0, minorSubsystem = 0;
    uint32_t timeDateStamp = 0, entryPoint = 0, fileAlignment = 0, sizeOfHeaders = 0;
    uint32_t dataDirectory[16][2] = {};
    std::vector<PeSection> sections;
    std::map<std::string, std::vector<std::string>> imports;  // DLL name (upper-case) -> functions
    std::string resourceOrder;  // empty when every directory is sorted as the lookup expects
    uint32_t checkSum = 0;

    // The image checksum of the file as it is, the header's field left out.
    uint32_t ComputedChecksum() const;

    // Empty on success, else what is wrong with the file.
    std::string Load(const std::string& path);
    const uint8_t* AtRva(uint32_t rva, uint32_t size) const;
};

// A compiled resource file (.res, as windres -O res writes it). Load and Read are empty on
// success, else what is wrong.
struct ResFile : ResourceSet {
    std::string Load(const std::string& path);
    std::string Read(const std::vector<uint8_t>& bytes);
};

// One string block: 16 counted strings. Empty on success, else what is wrong, bytes after the
// 16th string included.
std::string ReadStringBlock(const std::vector<uint8_t>& bytes, std::vector<std::u16string>* texts);

// The string-table entry id as the resource compiler stored it; empty when absent.
std::u16string StringResource(const ResourceSet& resources, uint16_t id);
// The same from the block's copy under that language alone.
std::u16string StringResource(const ResourceSet& resources, uint16_t id, uint16_t language);

struct DialogItem {
    uint32_t helpId = 0, style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;  // 16 bits in a classic template, 32 in an extended one
    bool classIsOrdinal = false;
    std::u16string className;  // a predefined class by ordinal is given by its name
    std::u16string text;
    bool textIsOrdinal = false;
    uint16_t textOrdinal = 0;
    uint16_t creationDataSize = 0;
};

struct Dialog {
    bool extended = false;
    uint32_t helpId = 0, style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    bool hasMenu = false, hasClass = false;
    std::u16string title, fontName;
    uint16_t pointSize = 0, weight = 0;
    uint8_t italic = 0, charset = 0;
    std::vector<DialogItem> items;
    size_t end = 0;  // where the last item ends
};

// A dialog template, classic (DLGTEMPLATE) or extended (DLGTEMPLATEEX), as the dialog manager
// reads it: each item on a 32-bit boundary. Empty on success.
std::string ParseDialog(const std::vector<uint8_t>& bytes, Dialog* dialog);

// One node of a version block (VS_VERSIONINFO and its children).
struct VersionNode {
    uint16_t type = 0;  // 1: the value is text
    std::u16string key;
    std::vector<uint8_t> value;
    std::u16string text;  // a text value without its terminator
    std::vector<VersionNode> children;
};

// The node at offset at, checked on the way: every node on a 32-bit boundary, its length
// exactly where its value or its last child ends. *end is where the node ends. Empty on
// success, else what is wrong.
std::string ReadVersionNode(const std::vector<uint8_t>& bytes, size_t at, VersionNode* node, size_t* end);

// The headers of a PE image and nothing else, what a check of a program's header reads: "MZ",
// e_lfanew 0x40, "PE\0\0", a file header with these characteristics (an executable 32-bit
// image by default), an optional header of this magic (PE32) and subsystem (Windows GUI).
std::string PeHeaders(uint16_t characteristics = 0x0102, uint16_t magic = 0x10B, uint16_t subsystem = 2);

}  // namespace support

#endif
