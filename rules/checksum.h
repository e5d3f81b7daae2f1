// Payload checksums shared by the stub and the builder: CRC-32C, and the checksum list of a package.
#ifndef SETUP_CHECKSUM_H
#define SETUP_CHECKSUM_H

// CRC-32C (Castagnoli; reflected, initial and final value 0xFFFFFFFF), the one the SSE4.2
// crc32 instruction computes. Continues crc, the value of the bytes before these (0 for none),
// so a payload can be checked in any chunks: Crc32c(Crc32c(0, a), b) is the value of a and b.
// Uses the instruction where the processor has it, the table otherwise.
unsigned Crc32c(unsigned crc, const void* bytes, unsigned size);

// The two ways, each giving the same values; Crc32c picks one.
bool Crc32cInstructionAvailable();
// Any processor; the first call builds the table in static storage.
unsigned Crc32cByTable(unsigned crc, const void* bytes, unsigned size);
// Only where Crc32cInstructionAvailable() is true.
unsigned Crc32cByInstruction(unsigned crc, const void* bytes, unsigned size);

// The manifest's checksum: the CRC-32C of every string-table entry of the manifest the stub
// reads, in the order it reads them: IDS_PRODUCT_NAME, IDS_MAIN_EXE, IDS_NOTICE,
// IDS_UNATTENDED, then IDS_EXIT_CODES, IDS_LAUNCH, IDS_REGISTER_UNINSTALL,
// IDS_REGISTER_QUIET_ARGUMENTS and IDS_COMPRESSION where present (each its id, two bytes, little-endian, before the
// entry), then IDS_REGISTER_PRODUCT_CODE to IDS_REGISTER_USER_FALLBACK
// when the first of them is present (and nothing of them when it is absent), then the
// subfolders and then the files, each list up to and including its first absent entry. Each
// entry counts as its length in UTF-16 units (two bytes, little-endian) followed by its units
// as stored. read gives an entry's units where they
// lie and their count (0: absent). fileCount gets the number of listed files.
typedef const void* (*ManifestEntryReader)(void* context, unsigned id, unsigned* count);
unsigned ManifestChecksum(ManifestEntryReader read, void* context, unsigned* fileCount);

// The checksum list (package_format.h): entry i is the CRC-32C of the payload of the list's
// file i, and the entry after the last file's is the manifest's. The list is whole when it
// holds exactly these.
bool ChecksumListHolds(unsigned listSize, unsigned fileCount);
// False when the list is not whole or its manifest entry is not crc.
bool ManifestMatchesChecksum(const void* list, unsigned listSize, unsigned fileCount, unsigned crc);
// False when the list has no entry index, or the entry is not the payload's CRC-32C.
bool PayloadMatchesChecksum(const void* list, unsigned listSize, unsigned index, const void* payload,
                            unsigned payloadSize);
// Writes entry index; the list must have room for it.
void StoreChecksum(void* list, unsigned index, unsigned checksum);

#endif
