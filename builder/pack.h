// Packing a package's payloads for Compression = lzma: one LZMA2 stream across its files, each file's part a payload of its own.
#ifndef MKINSTALLER_PACK_H
#define MKINSTALLER_PACK_H

#include <cstdint>
#include <string>

#include "package.h"

// Writes each file of p, in list order, as a packed payload (package_format.h) into folder,
// and points packed's files at them (source, and size: the payload's, header included);
// packed->payloadBytes stays what the files hold. A file that a sample shows will not
// compress is stored, outside the stream. Empty on success.
std::string PackPayloads(const Package& p, const std::string& folder, Package* packed);

// The bytes the packed payloads of a package PackPayloads wrote hold together.
uint64_t PackedBytes(const Package& packed);

#endif
