// Packing a package's payloads for Compression = lzma: one LZMA2 stream across its files, each file's part a payload of its own.
#ifndef MKINSTALLER_PACK_H
#define MKINSTALLER_PACK_H

#include <cstdint>
#include <string>
#include <vector>

#include "package.h"

// How one file went into the package.
struct PackedFile {
    bool stored = false;    // written as it is: a sample of it did not compress
    uint64_t size = 0;      // the payload's bytes, header included
};

// Writes each file of p, in list order, as a packed payload (package_format.h) into folder,
// and points packed's files at them (source and size); packed->payloadBytes stays what the
// files hold. A file that a sample shows will not compress is stored, outside the stream.
// Empty on success.
std::string PackPayloads(const Package& p, const std::string& folder, Package* packed, std::vector<PackedFile>* files);

// The bytes the packed payloads hold together.
uint64_t PackedBytes(const std::vector<PackedFile>& files);

#endif
