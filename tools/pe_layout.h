// The last touch to a linked installer: its resource section starts on a page of the file.
#ifndef MKINSTALLER_PE_LAYOUT_H
#define MKINSTALLER_PE_LAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

// Moves the .rsrc section's bytes to the next 4 KiB boundary of the file (padding before them
// and shifting the sections behind), so the loader can map the payload instead of reading it.
// The rest of the file keeps its 512-byte alignment. Empty on success, else what is wrong.
std::string AlignResourceSection(std::vector<uint8_t>* image);

#endif
