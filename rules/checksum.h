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

// The checksum list (package_format.h): entry i is the CRC-32C of the payload of the list's
// file i. The list is whole when it holds an entry for every listed file and no more.
bool ChecksumListHolds(unsigned listSize, unsigned fileCount);
// False when the list has no entry index, or the entry is not the payload's CRC-32C.
bool PayloadMatchesChecksum(const void* list, unsigned listSize, unsigned index, const void* payload,
                            unsigned payloadSize);
// Writes entry index; the list must have room for it.
void StoreChecksum(void* list, unsigned index, unsigned checksum);

#endif
