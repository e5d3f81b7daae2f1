// UTF-8 and UTF-16 for the host tests, written apart from the builder's own conversion so that a fault there is not repeated here.
#ifndef TESTS_SUPPORT_UTF_H
#define TESTS_SUPPORT_UTF_H

#include <string>

namespace support {

// A character beyond 16 bits becomes a surrogate pair; a malformed sequence becomes U+FFFD.
std::u16string Utf16(const std::string& utf8);
// A surrogate pair becomes one character; a lone surrogate is kept as its own three bytes, so
// that it differs from every well-formed text a test expects.
std::string Utf8(const std::u16string& utf16);

}  // namespace support

#endif
