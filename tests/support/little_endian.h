// Little-endian fields of the binary formats the tests read; the bounded forms throw, so a short buffer fails a test instead of reading past it.
#ifndef TESTS_SUPPORT_LITTLE_ENDIAN_H
#define TESTS_SUPPORT_LITTLE_ENDIAN_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace support {

// At p, which the caller has bounded.
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t(Get16(p + 2)) << 16; }

// At offset at of bytes; std::out_of_range when the field does not lie inside them.
inline const uint8_t* FieldAt(const std::vector<uint8_t>& bytes, size_t at, size_t size) {
    if (at > bytes.size() || bytes.size() - at < size)
        throw std::out_of_range("a " + std::to_string(size) + "-byte field at " + std::to_string(at) + " of " +
                                std::to_string(bytes.size()) + " bytes");
    return bytes.data() + at;
}
inline uint16_t Get16(const std::vector<uint8_t>& bytes, size_t at) { return Get16(FieldAt(bytes, at, 2)); }
inline uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) { return Get32(FieldAt(bytes, at, 4)); }

}  // namespace support

#endif
