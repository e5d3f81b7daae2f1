// A small reader of PE32 files for the tests: headers, sections, imports and the resource tree.
#ifndef TESTS_PE_IMAGE_H
#define TESTS_PE_IMAGE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
    uint16_t type = 0;  // only numbered types are used by the installer
    ResourceId id;
    uint16_t language = 0;
    std::vector<uint8_t> bytes;
};

struct PeImage {
    std::vector<uint8_t> file;
    uint16_t machine = 0, characteristics = 0, magic = 0, subsystem = 0, dllCharacteristics = 0;
    uint16_t majorOs = 0, minorOs = 0, majorSubsystem = 0, minorSubsystem = 0;
    uint32_t timeDateStamp = 0, entryPoint = 0, fileAlignment = 0, sizeOfHeaders = 0;
    uint32_t dataDirectory[16][2] = {};
    std::vector<PeSection> sections;
    std::map<std::string, std::vector<std::string>> imports;  // DLL name (upper-case) -> functions
    std::vector<ResourceEntry> resources;
    std::string resourceOrder;  // empty when every directory is sorted as the lookup expects
    uint32_t checkSum = 0;

    // The image checksum of the file as it is, the header's field left out.
    uint32_t ComputedChecksum() const;

    // Empty on success, else what is wrong with the file.
    std::string Load(const std::string& path);
    const uint8_t* AtRva(uint32_t rva, uint32_t size) const;
    const ResourceEntry* Find(uint16_t type, uint16_t number) const;
    const ResourceEntry* Find(uint16_t type, const std::u16string& name) const;
};

std::u16string Utf16(const std::string& utf8);
std::string Utf8(const std::u16string& utf16);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// The string-table entry id as the resource compiler stored it; empty when absent.
std::u16string StringResource(const PeImage& image, uint16_t id);

struct DialogItem {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    std::u16string className;  // a predefined class is given by its name
    std::u16string text;
    bool textIsOrdinal = false;
    uint16_t textOrdinal = 0;
};

struct Dialog {
    bool extended = false;
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    bool hasMenu = false, hasClass = false;
    std::u16string title, fontName;
    uint16_t pointSize = 0;
    std::vector<DialogItem> items;
};

// Empty on success.
std::string ParseDialog(const std::vector<uint8_t>& bytes, Dialog* dialog);

#endif
