// CRC-32C bit by bit, straight from its definition: the tests' own value to hold the fast code to.
#ifndef TESTS_BITWISE_CRC32C_H
#define TESTS_BITWISE_CRC32C_H

#include <cstddef>
#include <cstdint>

inline uint32_t BitwiseCrc32c(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
    }
    return ~crc;
}

#endif
