// Packed payloads: their header, and an LZMA2 decoder into a static circular dictionary; pure, so host tests and fuzzers run it under sanitizers.
#include "unpack.h"

namespace {

const unsigned kDictionarySize = SETUP_PACKED_DICTIONARY_SIZE;
// A mask wraps positions; a multiple of 16 keeps the position bits (lp, pb) right across a wrap.
static_assert((kDictionarySize & (kDictionarySize - 1)) == 0 && kDictionarySize >= 16,
              "the dictionary's size is a power of two");
const unsigned kDictionaryMask = kDictionarySize - 1;

// The probabilities' places in one array, each a group of the format's fixed size.
enum : unsigned {
    kIsMatch = 0,
    kIsRep = kIsMatch + 12 * 16,
    kIsRepG0 = kIsRep + 12,
    kIsRepG1 = kIsRepG0 + 12,
    kIsRepG2 = kIsRepG1 + 12,
    kIsRep0Long = kIsRepG2 + 12,
    kDistanceSlot = kIsRep0Long + 12 * 16,
    kDistanceSpecial = kDistanceSlot + 4 * 64,
    kAlign = kDistanceSpecial + 114,
    kMatchLength = kAlign + 16,
    kRepLength = kMatchLength + 514,
    kLiteral = kRepLength + 514,
};
static_assert(kLiteral == 1846, "the probabilities before the literal coders");
const unsigned kLiteralSize = 0x300;

unsigned char g_dictionary[kDictionarySize];
unsigned short g_probabilities[kLiteral + (kLiteralSize << SETUP_PACKED_MAX_LC_LP)];

struct Decoder {
    unsigned range, code;
    const unsigned char* in;
    const unsigned char* end;
    bool overrun;
    unsigned state, rep0, rep1, rep2, rep3;
    unsigned lc, lp, lpMask, pbMask;
    // pos is also the position since the dictionary's reset (it restarts at 0 then), which
    // the position bits need; held is how many bytes before pos a match may reach.
    unsigned pos, flushed, held;
    bool needDictionaryReset, needProperties;
    UnpackSink sink;
    void* context;
};
Decoder g;

// Byte by byte, so the value is the same on any host.
unsigned LoadLittle32(const unsigned char* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

// Past the chunk's end the code takes zeros and the chunk is damaged; nothing is read there.
inline void Normalize() {
    if (g.range < (1u << 24)) {
        g.range <<= 8;
        g.code <<= 8;
        if (g.in == g.end)
            g.overrun = true;
        else
            g.code |= *g.in++;
    }
}

// Inlined into the loops that decode most bits (trees, literals), where -Os would call it for
// each: measured under Wine, i686, 1.3 times the speed for 328 bytes more. Rarer bits call Bit.
__attribute__((always_inline)) inline unsigned InlineBit(unsigned short* probability) {
    const unsigned p = *probability;
    const unsigned bound = (g.range >> 11) * p;
    unsigned bit;
    if (g.code < bound) {
        g.range = bound;
        *probability = (unsigned short)(p + ((2048 - p) >> 5));
        bit = 0;
    } else {
        g.range -= bound;
        g.code -= bound;
        *probability = (unsigned short)(p - (p >> 5));
        bit = 1;
    }
    Normalize();
    return bit;
}

unsigned Bit(unsigned short* probability) { return InlineBit(probability); }

unsigned Tree(unsigned short* probabilities, unsigned bits) {
    unsigned m = 1;
    for (unsigned i = 0; i < bits; ++i) m = m << 1 | InlineBit(probabilities + m);
    return m - (1u << bits);
}

unsigned ReverseTree(unsigned short* probabilities, unsigned bits) {
    unsigned m = 1, symbol = 0;
    for (unsigned i = 0; i < bits; ++i) {
        const unsigned bit = InlineBit(probabilities + m);
        m = m << 1 | bit;
        symbol |= bit << i;
    }
    return symbol;
}

// Two less than the match's length.
unsigned Length(unsigned coder, unsigned posState) {
    unsigned short* p = g_probabilities + coder;
    if (!Bit(p)) return Tree(p + 2 + posState * 8, 3);
    if (!Bit(p + 1)) return 8 + Tree(p + 2 + 128 + posState * 8, 3);
    return 16 + Tree(p + 2 + 256, 8);
}

// One less than the match's distance; the end marker's all ones fail the caller's check
// against the dictionary's contents like any distance too far.
unsigned Distance(unsigned length) {
    const unsigned slot = Tree(g_probabilities + kDistanceSlot + (length < 3 ? length : 3) * 64, 6);
    if (slot < 4) return slot;
    const unsigned bits = (slot >> 1) - 1;
    unsigned distance = (2 | (slot & 1)) << bits;
    // Slot 4's tree starts one before the group; in this order no term goes below zero.
    if (slot < 14) return distance + ReverseTree(g_probabilities + (kDistanceSpecial - 1 + distance - slot), bits);
    for (unsigned i = bits - 4; i > 0; --i) {
        g.range >>= 1;
        const unsigned bit = g.code >= g.range;
        if (bit) g.code -= g.range;
        distance += bit << (i + 3);
        Normalize();
    }
    return distance + ReverseTree(g_probabilities + kAlign, 4);
}

// The whole dictionary to the sink, then from its start again: a sink never gets more.
bool Wrap() {
    const bool ok = g.sink(g.context, g_dictionary + g.flushed, kDictionarySize - g.flushed);
    g.pos = 0;
    g.flushed = 0;
    return ok;
}

bool Flush() {
    const unsigned count = g.pos - g.flushed;
    g.flushed = g.pos;
    return count == 0 || g.sink(g.context, g_dictionary + g.pos - count, count);
}

bool Put(unsigned byte) {
    g_dictionary[g.pos] = (unsigned char)byte;
    if (g.held < kDictionarySize) ++g.held;
    return ++g.pos != kDictionarySize || Wrap();
}

void ResetState() {
    g.state = g.rep0 = g.rep1 = g.rep2 = g.rep3 = 0;
    // 1024 is an even chance; not zero, so the loop stays a loop and no memset is called.
    const unsigned count = kLiteral + (kLiteralSize << (g.lc + g.lp));
    for (unsigned i = 0; i < count; ++i) g_probabilities[i] = 1024;
}

UnpackResult DecodeLzma(const unsigned char* in, unsigned packed, unsigned left) {
    // The range coder's first byte is always zero; its next four start the code.
    if (packed < 5 || in[0] != 0) return kUnpackDamaged;
    g.code = unsigned(in[1]) << 24 | unsigned(in[2]) << 16 | unsigned(in[3]) << 8 | in[4];
    g.range = 0xFFFFFFFFu;
    g.in = in + 5;
    g.end = in + packed;
    g.overrun = false;
    while (left > 0) {
        if (g.overrun) return kUnpackDamaged;
        const unsigned posState = g.pos & g.pbMask;
        const unsigned state = g.state;
        if (!Bit(g_probabilities + kIsMatch + state * 16 + posState)) {
            // At the dictionary's reset the byte before its start was set to zero, as the
            // first literal's context must be.
            const unsigned previous = g_dictionary[(g.pos - 1) & kDictionaryMask];
            unsigned short* probabilities =
                g_probabilities + kLiteral +
                kLiteralSize * (((g.pos & g.lpMask) << g.lc) + (previous >> (8 - g.lc)));
            // After a match the byte at rep0 steers the coder until the first bit that differs.
            bool matching = state >= 7;
            unsigned matchByte = g_dictionary[(g.pos - g.rep0 - 1) & kDictionaryMask];
            unsigned symbol = 1;
            do {
                const unsigned matchBit = matchByte >> 7 & 1;
                matchByte <<= 1;
                const unsigned bit = InlineBit(probabilities + (matching ? 0x100 + (matchBit << 8) + symbol : symbol));
                symbol = symbol << 1 | bit;
                if (bit != matchBit) matching = false;
            } while (symbol < 0x100);
            g.state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            --left;
            if (!Put(symbol)) return kUnpackSinkFailed;
            continue;
        }
        unsigned count;
        if (!Bit(g_probabilities + kIsRep + state)) {
            count = Length(kMatchLength, posState);
            g.state = state < 7 ? 7 : 10;
            g.rep3 = g.rep2;
            g.rep2 = g.rep1;
            g.rep1 = g.rep0;
            g.rep0 = Distance(count);
            count += 2;
        } else {
            if (!Bit(g_probabilities + kIsRepG0 + state)) {
                if (!Bit(g_probabilities + kIsRep0Long + state * 16 + posState)) {
                    g.state = state < 7 ? 9 : 11;
                    count = 1;
                    goto copy;
                }
            } else {
                unsigned distance;
                if (!Bit(g_probabilities + kIsRepG1 + state)) {
                    distance = g.rep1;
                } else {
                    if (!Bit(g_probabilities + kIsRepG2 + state)) {
                        distance = g.rep2;
                    } else {
                        distance = g.rep3;
                        g.rep3 = g.rep2;
                    }
                    g.rep2 = g.rep1;
                }
                g.rep1 = g.rep0;
                g.rep0 = distance;
            }
            count = Length(kRepLength, posState) + 2;
            g.state = state < 7 ? 8 : 11;
        }
    copy:
        if (g.rep0 >= g.held || count > left) return kUnpackDamaged;
        left -= count;
        g.held = g.held + count < kDictionarySize ? g.held + count : kDictionarySize;
        unsigned from = g.pos - g.rep0 - 1;
        do {
            g_dictionary[g.pos] = g_dictionary[from++ & kDictionaryMask];
            if (++g.pos == kDictionarySize && !Wrap()) return kUnpackSinkFailed;
        } while (--count > 0);
    }
    return g.overrun || g.in != g.end || g.code != 0 ? kUnpackDamaged : kUnpacked;
}

UnpackResult DecodeChunks(const unsigned char* body, unsigned bodySize, unsigned left) {
    unsigned at = 0;
    while (at < bodySize) {
        const unsigned control = body[at++];
        // The end marker is never inside a file: the builder's stream has none.
        if (control == 0) return kUnpackDamaged;
        if (control == 1 || control >= 0xE0) {
            if (!Flush()) return kUnpackSinkFailed;
            g.pos = g.flushed = g.held = 0;
            g_dictionary[kDictionarySize - 1] = 0;
            g.needDictionaryReset = false;
            g.needProperties = true;
        } else if (g.needDictionaryReset) {
            return kUnpackDamaged;
        }
        if (control < 0x80) {
            if (control > 2 || bodySize - at < 2) return kUnpackDamaged;
            const unsigned size = (unsigned(body[at]) << 8 | body[at + 1]) + 1;
            at += 2;
            if (size > bodySize - at || size > left) return kUnpackDamaged;
            left -= size;
            for (unsigned i = 0; i < size; ++i)
                if (!Put(body[at++])) return kUnpackSinkFailed;
            continue;
        }
        if (bodySize - at < 4) return kUnpackDamaged;
        const unsigned unpacked = ((control & 0x1F) << 16 | unsigned(body[at]) << 8 | body[at + 1]) + 1;
        const unsigned packed = (unsigned(body[at + 2]) << 8 | body[at + 3]) + 1;
        at += 4;
        if (control >= 0xC0) {
            if (at == bodySize) return kUnpackDamaged;
            unsigned properties = body[at++];
            if (properties >= 9 * 5 * 5) return kUnpackDamaged;
            const unsigned lc = properties % 9;
            properties /= 9;
            const unsigned lp = properties % 5;
            if (lc + lp > SETUP_PACKED_MAX_LC_LP) return kUnpackDamaged;
            g.lc = lc;
            g.lp = lp;
            g.lpMask = (1u << lp) - 1;
            g.pbMask = (1u << properties / 5) - 1;
            g.needProperties = false;
            ResetState();
        } else if (g.needProperties) {
            // Only a dictionary reset (or the stream's start) demands new properties: a chunk
            // after an uncompressed one may keep the LZMA state, as liblzma's and 7-Zip's
            // decoders accept.
            return kUnpackDamaged;
        } else if (control >= 0xA0) {
            ResetState();
        }
        if (packed > bodySize - at || unpacked > left) return kUnpackDamaged;
        left -= unpacked;
        const UnpackResult result = DecodeLzma(body + at, packed, unpacked);
        if (result != kUnpacked) return result;
        at += packed;
    }
    return left == 0 ? kUnpacked : kUnpackDamaged;
}

}  // namespace

bool ReadPackedPayload(const void* payload, unsigned size, PackedPayload* packed) {
    const unsigned char* p = static_cast<const unsigned char*>(payload);
    if (size < SETUP_PACKED_HEADER_SIZE) return false;
    if (p[0] != SETUP_PACKED_STORED && p[0] != SETUP_PACKED_LZMA2) return false;
    if ((p[1] | p[2] | p[3]) != 0) return false;
    const unsigned fileSize = LoadLittle32(p + SETUP_PACKED_SIZE_AT);
    const unsigned bodySize = size - SETUP_PACKED_HEADER_SIZE;
    if (p[0] == SETUP_PACKED_STORED && bodySize != fileSize) return false;
    packed->kind = p[0];
    packed->fileSize = fileSize;
    packed->body = p + SETUP_PACKED_HEADER_SIZE;
    packed->bodySize = bodySize;
    return true;
}

void UnpackStart() {
    g.pos = g.flushed = g.held = 0;
    g.needDictionaryReset = true;
    g.needProperties = true;
}

UnpackResult UnpackFile(const unsigned char* body, unsigned bodySize, unsigned fileSize, UnpackSink sink,
                        void* context) {
    g.sink = sink;
    g.context = context;
    // What a failed call left undelivered is not this file's.
    g.flushed = g.pos;
    const UnpackResult result = DecodeChunks(body, bodySize, fileSize);
    if (result != kUnpacked) return result;
    return Flush() ? kUnpacked : kUnpackSinkFailed;
}
