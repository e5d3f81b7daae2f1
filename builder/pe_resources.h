// The installer's resource section, written by the builder itself onto the linked stub.
#ifndef MKINSTALLER_PE_RESOURCES_H
#define MKINSTALLER_PE_RESOURCES_H

#include <cstdint>
#include <string>
#include <vector>

// A resource type or name: a number, or a name in UTF-16 as the lookup compares it.
struct ResourceId {
    bool isName = false;
    uint16_t number = 0;
    std::u16string name;
};

// One resource: its bytes held here, or (for a payload) read from a file when written.
struct ResourceItem {
    ResourceId type, name;
    uint16_t language = 0;
    std::vector<uint8_t> bytes;
    std::string sourcePath;  // when set, the data is this file's first sourceSize bytes
    uint64_t sourceSize = 0;
    int checksumSlot = -1;      // a payload: the entry of the checksum list that gets its checksum
    bool checksumList = false;  // a checksum list, its bytes room for the entries
};

// Appends the resources of a compiled resource file (windres -O res). Empty on success.
std::string ReadResFile(const std::vector<uint8_t>& res, std::vector<ResourceItem>* items);

// A file-backed resource's data and where it goes, counted from the section's start.
struct ResourceData {
    uint32_t offset = 0;
    std::string sourcePath;
    uint64_t size = 0;
    int checksumSlot = -1;
};

struct ResourceSection {
    std::vector<uint8_t> head;        // the directory tree and all data held in memory
    std::vector<ResourceData> files;  // then these, in rising offsets, each 8-byte aligned
    uint32_t size = 0;                // the whole section
    // Where each checksum list's bytes lie in head (8-byte aligned), and how many: one list a
    // language of the package, each with an entry for every payload.
    struct ChecksumList {
        uint32_t at = 0, size = 0;
    };
    std::vector<ChecksumList> checksumLists;
};

// Lays out the section as it will be loaded at sectionRva: sorted as the loader's binary
// search expects. Sorts the items. Empty on success, else what is wrong.
std::string LayOutResources(std::vector<ResourceItem>* items, uint32_t sectionRva, ResourceSection* section);

// Where a new last section of a linked image goes: the next free address, and a 4 KiB file
// offset so the loader can map the section instead of reading it into memory.
struct SectionPlace {
    uint32_t rva = 0, fileOffset = 0, fileAlignment = 0;
    size_t checksumAt = 0;  // the offset of the header's checksum field
};
std::string PlanLastSection(const std::vector<uint8_t>& image, SectionPlace* place);

// Adds the resource section's header of that size at that place, zeroes the checksum field and
// pads the image up to the section's file offset. The caller writes the section's bytes after
// the image, padded to place.fileAlignment, and fills in the checksum of the whole file.
std::string AddResourceSection(std::vector<uint8_t>* image, const SectionPlace& place, uint32_t size);

// The image checksum, fed with the file's bytes in order (the checksum field itself as zero).
class PeChecksum {
public:
    void Add(const uint8_t* bytes, size_t size);
    // Counts bytes that Add took as zeros, at an even offset of the file and an even count:
    // the sum of 16-bit words does not depend on when a word is added.
    void Amend(const uint8_t* bytes, size_t size);
    uint32_t Finish() const;

private:
    uint64_t sum_ = 0, length_ = 0;
    int pendingByte_ = -1;
};

#endif
