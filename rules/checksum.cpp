// CRC-32C and the checksum list; pure, so host tests and fuzzers run them under sanitizers.
#include "checksum.h"

#include "package_format.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define SETUP_CRC_INSTRUCTION 1
#endif

static_assert(sizeof(unsigned) == 4, "a CRC-32C is held in an unsigned");
static_assert(SETUP_CHECKSUM_SIZE == 4, "an entry of the checksum list is one CRC-32C");

namespace {

// Reflected bit order, as the instruction has it: bit 31 is the coefficient of x^0.
const unsigned kPolynomial = 0x82F63B78u;

// Byte by byte, so the value is the same on any host; the compiler makes it one load on x86,
// but only once inlined, which -Os would not do on its own.
__attribute__((always_inline)) inline unsigned LoadLittle32(const unsigned char* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

// One entry per byte value, built at run time into static storage so it costs the stub no
// bytes of its file. Byte by byte rather than sliced by 8, which is 3.6 times faster here
// (137 ms for 200 MiB instead of 494 ms) but 217 bytes more code in every installer, for the
// processors without the instruction alone (those before Intel's Nehalem and AMD's Bulldozer).
unsigned g_table[256];

bool BuildTable() {
    for (unsigned n = 0; n < 256; ++n) {
        unsigned c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        g_table[n] = c;
    }
    return true;
}

unsigned UpdateByTable(unsigned c, const unsigned char* p, unsigned size) {
    static const bool built = BuildTable();
    (void)built;
    for (; size > 0; ++p, --size) c = (c >> 8) ^ g_table[(c ^ *p) & 0xFF];
    return c;
}

#ifdef SETUP_CRC_INSTRUCTION
// The product of two polynomials modulo the CRC's, in its bit order.
constexpr unsigned MultiplyModPolynomial(unsigned a, unsigned b) {
    unsigned product = 0;
    for (unsigned bit = 0x80000000u; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^n modulo the CRC's polynomial.
constexpr unsigned XToThe(unsigned n) {
    unsigned result = 0x80000000u, square = 0x40000000u;
    for (; n != 0; n >>= 1) {
        if (n & 1) result = MultiplyModPolynomial(result, square);
        square = MultiplyModPolynomial(square, square);
    }
    return result;
}

// The instruction takes 3 cycles for 4 bytes but can start every cycle: three lanes of
// independent CRCs keep it busy (measured: 29 ms instead of 85 ms for 200 MiB). A lane's CRC
// moves over the bytes behind it when multiplied by x^(8 * their count); computed here at
// compile time, so the stub holds two numbers, no table.
const unsigned kLane = 8192;
constexpr unsigned kOverOneLane = XToThe(8 * kLane);
constexpr unsigned kOverTwoLanes = XToThe(16 * kLane);

__attribute__((target("sse4.2"))) unsigned UpdateByInstruction(unsigned c, const unsigned char* p,
                                                                unsigned size) {
    for (; size >= 3 * kLane; p += 3 * kLane, size -= 3 * kLane) {
        unsigned second = 0, third = 0;
        for (unsigned i = 0; i < kLane; i += 4) {
            c = __builtin_ia32_crc32si(c, LoadLittle32(p + i));
            second = __builtin_ia32_crc32si(second, LoadLittle32(p + kLane + i));
            third = __builtin_ia32_crc32si(third, LoadLittle32(p + 2 * kLane + i));
        }
        c = MultiplyModPolynomial(c, kOverTwoLanes) ^ MultiplyModPolynomial(second, kOverOneLane) ^ third;
    }
    for (; size >= 4; p += 4, size -= 4) c = __builtin_ia32_crc32si(c, LoadLittle32(p));
    for (; size > 0; ++p, --size) c = __builtin_ia32_crc32qi(c, *p);
    return c;
}

bool DetectInstruction() {
    const unsigned kSse42 = 1u << 20;  // leaf 1, ECX
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & kSse42) != 0;
}
#endif

}  // namespace

bool Crc32cInstructionAvailable() {
#ifdef SETUP_CRC_INSTRUCTION
    static const bool available = DetectInstruction();
    return available;
#else
    return false;
#endif
}

unsigned Crc32cByTable(unsigned crc, const void* bytes, unsigned size) {
    return ~UpdateByTable(~crc, static_cast<const unsigned char*>(bytes), size);
}

unsigned Crc32cByInstruction(unsigned crc, const void* bytes, unsigned size) {
#ifdef SETUP_CRC_INSTRUCTION
    return ~UpdateByInstruction(~crc, static_cast<const unsigned char*>(bytes), size);
#else
    return Crc32cByTable(crc, bytes, size);
#endif
}

unsigned Crc32c(unsigned crc, const void* bytes, unsigned size) {
    return Crc32cInstructionAvailable() ? Crc32cByInstruction(crc, bytes, size) : Crc32cByTable(crc, bytes, size);
}

static unsigned AddManifestEntry(unsigned crc, const void* units, unsigned count) {
    const unsigned char length[2] = {(unsigned char)count, (unsigned char)(count >> 8)};
    crc = Crc32c(crc, length, sizeof length);
    return count == 0 ? crc : Crc32c(crc, units, 2 * count);
}

// Adds the entries of the list from firstId to its first absent one; returns how many it had.
// String ids end at SETUP_LAST_STRING_ID, and so does every list.
static unsigned AddManifestList(unsigned* crc, ManifestEntryReader read, void* context, unsigned firstId) {
    unsigned id = firstId;
    for (; id <= SETUP_LAST_STRING_ID; ++id) {
        unsigned count = 0;
        const void* units = read(context, id, &count);
        *crc = AddManifestEntry(*crc, units, count);
        if (count == 0) break;
    }
    return id - firstId;
}

unsigned ManifestChecksum(ManifestEntryReader read, void* context, unsigned* fileCount) {
    static const unsigned kNamed[] = {IDS_PRODUCT_NAME, IDS_MAIN_EXE, IDS_NOTICE, IDS_UNATTENDED};
    unsigned crc = 0;
    for (unsigned id : kNamed) {
        unsigned count = 0;
        const void* units = read(context, id, &count);
        crc = AddManifestEntry(crc, units, count);
    }
    // Counted only when present, so a package without them keeps its checksum; their id goes
    // first, so the same text under the other id is another manifest.
    static const unsigned kOptional[] = {IDS_EXIT_CODES, IDS_LAUNCH, IDS_REGISTER_UNINSTALL,
                                         IDS_REGISTER_QUIET_ARGUMENTS, IDS_COMPRESSION};
    for (unsigned id : kOptional) {
        unsigned count = 0;
        const void* units = read(context, id, &count);
        if (count == 0) continue;
        const unsigned char tag[2] = {(unsigned char)id, (unsigned char)(id >> 8)};
        crc = AddManifestEntry(Crc32c(crc, tag, sizeof tag), units, count);
    }
    // Only a package that registers itself has these entries; one that does not keeps the
    // checksum it had before they existed.
    unsigned count = 0;
    read(context, IDS_REGISTER_PRODUCT_CODE, &count);
    for (unsigned id = IDS_REGISTER_PRODUCT_CODE; count != 0 && id <= IDS_REGISTER_USER_FALLBACK; ++id) {
        unsigned length = 0;
        const void* units = read(context, id, &length);
        crc = AddManifestEntry(crc, units, length);
    }
    AddManifestList(&crc, read, context, IDS_FIRST_SUBFOLDER);
    *fileCount = AddManifestList(&crc, read, context, IDS_FIRST_FILE);
    return crc;
}

bool ChecksumListHolds(unsigned listSize, unsigned fileCount) {
    return listSize % SETUP_CHECKSUM_SIZE == 0 && listSize / SETUP_CHECKSUM_SIZE == fileCount + 1;
}

bool ManifestMatchesChecksum(const void* list, unsigned listSize, unsigned fileCount, unsigned crc) {
    if (!ChecksumListHolds(listSize, fileCount)) return false;
    const unsigned char* entry = static_cast<const unsigned char*>(list) + SETUP_CHECKSUM_SIZE * fileCount;
    return LoadLittle32(entry) == crc;
}

bool PayloadMatchesChecksum(const void* list, unsigned listSize, unsigned index, const void* payload,
                            unsigned payloadSize) {
    if (index >= listSize / SETUP_CHECKSUM_SIZE) return false;
    const unsigned char* entry = static_cast<const unsigned char*>(list) + SETUP_CHECKSUM_SIZE * index;
    return LoadLittle32(entry) == Crc32c(0, payload, payloadSize);
}

void StoreChecksum(void* list, unsigned index, unsigned checksum) {
    unsigned char* entry = static_cast<unsigned char*>(list) + SETUP_CHECKSUM_SIZE * index;
    for (unsigned k = 0; k < SETUP_CHECKSUM_SIZE; ++k) entry[k] = (unsigned char)(checksum >> (8 * k));
}
