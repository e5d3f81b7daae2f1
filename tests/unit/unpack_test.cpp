// The LZMA2 decoder against liblzma's encoder: packages packed as the builder packs them, decoded byte for byte, damaged streams refused, the sink's pieces, and the payload header.
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "package_format.h"
#include "unpack.h"
#include "workspace.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Properties {
    uint32_t lc = 3, lp = 0, pb = 2;
};

// One LZMA2 stream across a package's files, as the builder writes it: each file's bytes, then
// a sync flush, so each file's part is whole chunks; the stream is never finished.
class Packer {
public:
    explicit Packer(Properties properties = {}) {
        if (lzma_lzma_preset(&options_, 6)) throw std::runtime_error("no preset 6");
        options_.dict_size = SETUP_PACKED_DICTIONARY_SIZE;
        options_.lc = properties.lc;
        options_.lp = properties.lp;
        options_.pb = properties.pb;
        lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options_}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_encoder(&stream_, filters) != LZMA_OK) throw std::runtime_error("liblzma refused the options");
    }
    ~Packer() { lzma_end(&stream_); }
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    Bytes Pack(const Bytes& file) {
        Bytes body;
        stream_.next_in = file.data();
        stream_.avail_in = file.size();
        while (stream_.avail_in > 0) Run(LZMA_RUN, &body);
        while (Run(LZMA_SYNC_FLUSH, &body) != LZMA_STREAM_END) {
        }
        return body;
    }

private:
    lzma_ret Run(lzma_action action, Bytes* body) {
        uint8_t out[65536];
        stream_.next_out = out;
        stream_.avail_out = sizeof out;
        const lzma_ret ret = lzma_code(&stream_, action);
        if (ret != LZMA_OK && ret != LZMA_STREAM_END) throw std::runtime_error("liblzma failed: " + std::to_string(ret));
        body->insert(body->end(), out, out + (sizeof out - stream_.avail_out));
        return ret;
    }

    lzma_options_lzma options_{};
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

struct Package {
    std::vector<Bytes> files;
    std::vector<Bytes> bodies;
    std::vector<unsigned> sizes;  // what each file's payload header says
};

Package Pack(const std::vector<Bytes>& files, Properties properties = {}) {
    Package package;
    package.files = files;
    Packer packer(properties);
    for (const Bytes& file : files) {
        package.bodies.push_back(packer.Pack(file));
        package.sizes.push_back(unsigned(file.size()));
    }
    return package;
}

// Uncompressed chunks, as liblzma writes for what does not compress: control byte 0x01 resets
// the dictionary, 0x02 continues it; each holds up to 64 KiB.
Bytes Stored(const Bytes& data, bool reset) {
    Bytes body;
    for (size_t at = 0; at < data.size(); at += 65536) {
        const size_t size = std::min<size_t>(65536, data.size() - at);
        body.push_back(reset && at == 0 ? 0x01 : 0x02);
        body.push_back(uint8_t((size - 1) >> 8));
        body.push_back(uint8_t(size - 1));
        body.insert(body.end(), data.begin() + at, data.begin() + at + size);
    }
    return body;
}

Package StoredPackage(const std::vector<Bytes>& files, const std::vector<Bytes>& bodies) {
    Package package{files, bodies, {}};
    for (const Bytes& file : files) package.sizes.push_back(unsigned(file.size()));
    return package;
}

// What the sink saw; it says false on call failOnCall (counting from 1), never with 0.
struct Received {
    Bytes bytes;
    size_t calls = 0;
    size_t largest = 0;
    size_t failOnCall = 0;
};

bool Collect(void* context, const unsigned char* bytes, unsigned count) {
    Received* received = static_cast<Received*>(context);
    ++received->calls;
    received->largest = std::max<size_t>(received->largest, count);
    received->bytes.insert(received->bytes.end(), bytes, bytes + count);
    return received->calls != received->failOnCall;
}

struct Outcome {
    UnpackResult result = kUnpacked;  // the first that is not kUnpacked, else kUnpacked
    size_t filesUnpacked = 0;
    // Each file's bytes were all with the sink when its call returned.
    bool deliveredPerFile = true;
};

Outcome Unpack(const Package& package, Received* received, size_t first = 0) {
    Outcome outcome;
    UnpackStart();
    size_t expected = 0;
    for (size_t i = first; i < package.bodies.size(); ++i) {
        outcome.result = UnpackFile(package.bodies[i].data(), unsigned(package.bodies[i].size()), package.sizes[i],
                                    Collect, received);
        if (outcome.result != kUnpacked) break;
        ++outcome.filesUnpacked;
        expected += package.sizes[i];
        if (received->bytes.size() != expected) outcome.deliveredPerFile = false;
    }
    return outcome;
}

Bytes Concatenated(const std::vector<Bytes>& files) {
    Bytes all;
    for (const Bytes& f : files) all.insert(all.end(), f.begin(), f.end());
    return all;
}

Bytes Noise(size_t size, uint32_t start) {
    Bytes bytes(size);
    uint32_t state = start;
    for (uint8_t& b : bytes) state = state * 1103515245u + 12345u, b = uint8_t(state >> 16);
    return bytes;
}

Bytes Joined(Bytes a, const Bytes& b);

// The first count files of a folder with bytes in them, in name order.
std::vector<Bytes> FilesOf(const std::string& folder, size_t count, const std::string& suffix) {
    std::vector<Bytes> files;
    for (const std::string& name : support::FolderNames(folder)) {
        if (files.size() == count) break;
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        Bytes bytes = support::ReadFileBytes(folder + "/" + name);
        if (!bytes.empty()) files.push_back(std::move(bytes));
    }
    if (files.size() != count) throw std::runtime_error("too few files in " + folder);
    return files;
}

std::vector<Bytes> LinuxHeaders() { return FilesOf("/usr/include/linux", 48, ".h"); }

// Windows programs: the 32-bit mingw-w64 DLLs Debian installs, about 550 KB.
std::vector<Bytes> WindowsExecutables() {
    std::vector<Bytes> files = FilesOf("/usr/i686-w64-mingw32/lib", 2, ".dll");
    for (const std::string& version : support::FolderNames("/usr/lib/gcc/i686-w64-mingw32")) {
        Bytes ssp = support::ReadFileBytes("/usr/lib/gcc/i686-w64-mingw32/" + version + "/libssp-0.dll");
        if (!ssp.empty()) {
            files.push_back(std::move(ssp));
            return files;
        }
    }
    throw std::runtime_error("no libssp-0.dll of mingw-w64");
}

// 20 MiB, more than twice the dictionary: a 3 MiB block of noise, then copies of it with every
// 997th byte changed, so matches reach megabytes back, across the dictionary's wrap, and
// literals follow matches (the matched literal coder) all the way.
Bytes BeyondTheDictionary() {
    const Bytes block = Noise(3 << 20, 7);
    Bytes bytes;
    for (uint8_t round = 0; bytes.size() < (20u << 20); ++round) {
        Bytes copy = block;
        for (size_t i = round; i < copy.size(); i += 997) copy[i] = uint8_t(copy[i] + round);
        bytes.insert(bytes.end(), copy.begin(), copy.end());
    }
    bytes.resize(20u << 20);
    return bytes;
}

void ExpectRoundTrip(const std::string& what, const std::vector<Bytes>& files, Properties properties = {}) {
    const Package package = Pack(files, properties);
    Received received;
    const Outcome outcome = Unpack(package, &received);
    EXPECT_EQ(outcome.result, kUnpacked) << what;
    EXPECT_EQ(outcome.filesUnpacked, files.size()) << what;
    EXPECT_TRUE(outcome.deliveredPerFile) << what;
    EXPECT_TRUE(received.bytes == Concatenated(files)) << what;
    EXPECT_LE(received.largest, size_t(SETUP_PACKED_DICTIONARY_SIZE)) << what;
}

TEST(Unpack, GivesBackWhatLiblzmaPacked) {
    const std::vector<Bytes> headers = LinuxHeaders();
    const std::vector<Bytes> executables = WindowsExecutables();
    std::vector<Bytes> mixed = {headers[0], {}, headers[1], Bytes(1, 'x'), {}, Noise(70000, 3), headers[2]};
    std::vector<Bytes> mixedHeadersAndProgram(headers.begin(), headers.begin() + 8);
    mixedHeadersAndProgram.push_back(executables[0]);
    const struct {
        const char* what;
        std::vector<Bytes> files;
        Properties properties;
    } cases[] = {
        {"a few dozen headers, matches reaching into earlier files", headers, {}},
        {"Windows DLLs", executables, {}},
        {"3 MiB of noise, in uncompressed chunks", {Noise(3 << 20, 1)}, {}},
        {"a file of 20 MiB, more than the dictionary", {BeyondTheDictionary()}, {}},
        // Matches back exactly the dictionary's size, where a match's source is the byte it
        // overwrites, and one less.
        {"noise of the dictionary's size twice", {Joined(Noise(SETUP_PACKED_DICTIONARY_SIZE, 5),
                                                         Noise(SETUP_PACKED_DICTIONARY_SIZE, 5))}, {}},
        {"noise of one byte less than the dictionary twice", {Joined(Noise(SETUP_PACKED_DICTIONARY_SIZE - 1, 6),
                                                                     Noise(SETUP_PACKED_DICTIONARY_SIZE - 1, 6))}, {}},
        {"empty files, a file of one byte and noise between text", mixed, {}},
        {"a file of one byte alone", {Bytes(1, 0)}, {}},
        {"lc=0 lp=2 pb=0", mixedHeadersAndProgram, {0, 2, 0}},
        {"lc=4 lp=0", mixedHeadersAndProgram, {4, 0, 2}},
        {"lc=0 lp=4 pb=4", mixedHeadersAndProgram, {0, 4, 4}},
    };
    for (const auto& c : cases) ExpectRoundTrip(c.what, c.files, c.properties);
}

TEST(Unpack, AnEmptyFileHasAnEmptyBody) {
    const Package package = Pack({{}});
    ASSERT_TRUE(package.bodies[0].empty());
    Received received;
    EXPECT_EQ(Unpack(package, &received).result, kUnpacked);
    EXPECT_EQ(received.calls, 0u);
}

// liblzma resets the dictionary only at the stream's start; the format allows it anywhere.
TEST(Unpack, HandsOverWhatCameBeforeADictionaryReset) {
    const Bytes first = Noise(1000, 1), second = Noise(70000, 2);
    Bytes body = Stored(first, true);
    const Bytes after = Stored(second, true);
    body.insert(body.end(), after.begin(), after.end());
    const Package package = StoredPackage({Concatenated({first, second})}, {body});
    Received received;
    EXPECT_EQ(Unpack(package, &received).result, kUnpacked);
    EXPECT_TRUE(received.bytes == package.files[0]);
}

// Where each chunk of a body starts, from the chunk headers.
std::vector<size_t> ChunkStarts(const Bytes& body) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < body.size();) {
        starts.push_back(at);
        const unsigned control = body[at];
        if (control < 0x80)
            at += 3 + (body[at + 1] << 8 | body[at + 2]) + 1;
        else
            at += 5 + (control >= 0xC0 ? 1 : 0) + (body[at + 3] << 8 | body[at + 4]) + 1;
    }
    return starts;
}

// A small package of text, noise and text again, so its stream holds LZMA chunks that reset
// the dictionary, that reset the state after uncompressed chunks and that only continue.
Package SmallPackage() {
    const std::vector<Bytes> headers = LinuxHeaders();
    return Pack({headers[3], headers[4], Noise(100000, 9), headers[5], headers[6]});
}

// A package whose second file repeats its first, noise that goes in uncompressed chunks: the
// second file's first chunk is LZMA, sets the properties and matches the first file at once.
Package RepeatedNoise() { return Pack({Noise(65536, 5), Noise(65536, 5)}); }

// The sizes of a body's first chunk, an LZMA one: unpacked in the control byte's low 5 bits and
// bytes 1 and 2, packed in bytes 3 and 4, both one less than what they say.
void AddToUnpackedSize(Bytes* body, int add) {
    const unsigned size = ((*body)[0] & 0x1F) << 16 | (*body)[1] << 8 | (*body)[2];
    const unsigned changed = size + unsigned(add);
    (*body)[0] = uint8_t(((*body)[0] & 0xE0) | (changed >> 16 & 0x1F));
    (*body)[1] = uint8_t(changed >> 8);
    (*body)[2] = uint8_t(changed);
}
void AddToPackedSize(Bytes* body, int add) {
    const unsigned changed = ((*body)[3] << 8 | (*body)[4]) + unsigned(add);
    (*body)[3] = uint8_t(changed >> 8);
    (*body)[4] = uint8_t(changed);
}

void Erase(Bytes* body, size_t at, size_t count) { body->erase(body->begin() + at, body->begin() + at + count); }

TEST(Unpack, RefusesDamagedStreams) {
    const Package small = SmallPackage();
    ASSERT_GE(small.bodies[0][0], 0xE0) << "the stream opens with a dictionary reset";
    ASSERT_EQ(small.bodies[2][0], 0x02) << "noise goes into uncompressed chunks";
    ASSERT_EQ(small.bodies[3][0] & 0xE0, 0xA0) << "the text after it resets the state";
    const Package repeated = RepeatedNoise();
    ASSERT_EQ(repeated.bodies[0][0], 0x01);
    ASSERT_EQ(repeated.bodies[1][0] & 0xE0, 0xC0);

    const size_t firstRangeByte = 6;  // after control, unpacked and packed sizes and properties
    const size_t last = small.bodies.size() - 1;
    const struct {
        const char* what;
        const Package& base;
        std::function<void(Package&)> edit;
        size_t first = 0;  // the file decoding starts with after UnpackStart
    } cases[] = {
        {"a control byte of no chunk", small, [](Package& p) { p.bodies[0][0] = 0x03; }},
        {"a first LZMA chunk that does not reset the dictionary", small,
         [](Package& p) { p.bodies[0][0] = uint8_t(0xC0 | (p.bodies[0][0] & 0x1F)); }},
        {"a first uncompressed chunk that does not reset the dictionary", repeated,
         [](Package& p) { p.bodies[0][0] = 0x02; }},
        {"a later file decoded alone, its first chunk not resetting the dictionary", small, [](Package&) {}, 1},
        {"the end marker before the first chunk", small,
         [](Package& p) { p.bodies[0].insert(p.bodies[0].begin(), 0x00); }},
        {"the end marker between two files' chunks", small,
         [](Package& p) { p.bodies[1].insert(p.bodies[1].begin(), 0x00); }},
        {"the end marker where an uncompressed chunk's control byte was", small,
         [](Package& p) { p.bodies[2][0] = 0x00; }},
        {"the end marker after the last chunk", small, [last](Package& p) { p.bodies[last].push_back(0x00); }},
        {"an extra byte 0x01 after the last chunk", small, [last](Package& p) { p.bodies[last].push_back(0x01); }},
        {"an extra byte 0x02 after the last chunk", small, [last](Package& p) { p.bodies[last].push_back(0x02); }},
        {"an extra byte 0x80 after the last chunk", small, [last](Package& p) { p.bodies[last].push_back(0x80); }},
        {"an extra byte 0xE0 after the last chunk", small, [last](Package& p) { p.bodies[last].push_back(0xE0); }},
        {"the range coder's first byte not zero", small, [=](Package& p) { p.bodies[0][firstRangeByte] = 0x01; }},
        {"properties byte 225", small, [](Package& p) { p.bodies[0][5] = 225; }},
        {"properties lc=4 lp=1", small, [](Package& p) { p.bodies[0][5] = (2 * 5 + 1) * 9 + 4; }},
        {"properties lc=5 lp=0", small, [](Package& p) { p.bodies[0][5] = (2 * 5 + 0) * 9 + 5; }},
        {"properties lc=8 lp=4 pb=4", small, [](Package& p) { p.bodies[0][5] = 224; }},
        {"a packed size past the body's end", small,
         [](Package& p) { p.bodies[0][3] = 0xFF, p.bodies[0][4] = 0xFF; }},
        {"an uncompressed chunk's size past the body's end", repeated,
         [](Package& p) { p.bodies[0][1] = 0xFF, p.bodies[0][2] = 0xFF; }},
        {"an LZMA chunk's unpacked size one more", small, [](Package& p) { AddToUnpackedSize(&p.bodies[0], 1); }},
        {"an LZMA chunk's packed size one less", small, [](Package& p) { AddToPackedSize(&p.bodies[0], -1); }},
        {"an LZMA chunk's packed size one more, a byte more after its data", small,
         [](Package& p) {
             const std::vector<size_t> starts = ChunkStarts(p.bodies[0]);
             const size_t end = starts.size() > 1 ? starts[1] : p.bodies[0].size();
             AddToPackedSize(&p.bodies[0], 1);
             p.bodies[0].insert(p.bodies[0].begin() + end, 0x00);
         }},
        {"cut to its control byte", small, [](Package& p) { p.bodies[0].resize(1); }},
        {"cut inside the chunk header", small, [](Package& p) { p.bodies[0].resize(4); }},
        {"cut after the chunk header", small, [](Package& p) { p.bodies[0].resize(6); }},
        {"cut inside the range coder's first bytes", small, [](Package& p) { p.bodies[0].resize(9); }},
        {"cut in half", small, [](Package& p) { p.bodies[0].resize(p.bodies[0].size() / 2); }},
        {"its last byte cut", small, [](Package& p) { p.bodies[0].pop_back(); }},
        {"the last file's last byte cut", small, [last](Package& p) { p.bodies[last].pop_back(); }},
        {"an uncompressed chunk cut short", small, [](Package& p) { p.bodies[2].erase(p.bodies[2].end() - 10, p.bodies[2].end()); }},
        {"a file's size one less", small, [](Package& p) { --p.sizes[0]; }},
        {"a file's size one more", small, [](Package& p) { ++p.sizes[0]; }},
        {"the last file's size one less", small, [last](Package& p) { --p.sizes[last]; }},
        {"the last file's size one more", small, [last](Package& p) { ++p.sizes[last]; }},
        {"an empty body for a file of some bytes", small, [](Package& p) { p.bodies[1].clear(); }},
        {"a body for a file of no bytes", small, [](Package& p) { p.sizes[1] = 0; }},
        {"an LZMA chunk that keeps the state before any properties", repeated,
         [](Package& p) { p.bodies[1][0] = uint8_t(0x80 | (p.bodies[1][0] & 0x1F)), Erase(&p.bodies[1], 5, 1); }},
        {"an LZMA chunk that resets the state before any properties", repeated,
         [](Package& p) { p.bodies[1][0] = uint8_t(0xA0 | (p.bodies[1][0] & 0x1F)), Erase(&p.bodies[1], 5, 1); }},
        {"a match into the file before after the dictionary was reset", repeated,
         [](Package& p) { p.bodies[1][0] |= 0xE0; }},
    };
    for (const auto& c : cases) {
        Package package = c.base;
        c.edit(package);
        Received received;
        EXPECT_EQ(Unpack(package, &received, c.first).result, kUnpackDamaged) << c.what;
    }
}

// A byte of LZMA data flipped may still decode, but never silently to the same file.
TEST(Unpack, NeverGivesTheFileFromFlippedData) {
    const Package small = SmallPackage();
    const Bytes& body = small.bodies[0];
    const size_t places[] = {7, 8, 10, 40, body.size() / 3, body.size() / 2, body.size() - 5, body.size() - 1};
    for (const size_t at : places) {
        for (const uint8_t mask : {0x01, 0x80, 0xFF}) {
            Package package = small;
            package.bodies[0][at] ^= mask;
            Received received;
            const Outcome outcome = Unpack(package, &received);
            EXPECT_TRUE(outcome.result == kUnpackDamaged || received.bytes != Concatenated(small.files))
                << "byte " << at << " of " << body.size() << " flipped by " << int(mask);
            EXPECT_NE(outcome.result, kUnpackSinkFailed);
        }
    }
    // The format lets a chunk after an uncompressed one keep the LZMA state; this one was
    // packed from a reset state, so it must not decode to its file with the state kept.
    Package kept = small;
    ASSERT_EQ(kept.bodies[3][0] & 0xE0, 0xA0);
    kept.bodies[3][0] &= 0x9F;
    Received received;
    const Outcome outcome = Unpack(kept, &received);
    EXPECT_TRUE(outcome.result == kUnpackDamaged || received.bytes != Concatenated(small.files));
}

// A short file, then the big one: the dictionary's first wrap hands only part of it.
const Package& BigPackage() {
    static const Package big = Pack({Bytes(12345, 'a'), BeyondTheDictionary()});
    return big;
}

TEST(Unpack, StopsWhenTheSinkFails) {
    const Package small = SmallPackage();
    const Package& big = BigPackage();
    const Bytes noise = Noise(SETUP_PACKED_DICTIONARY_SIZE + 100, 4);
    const Package stored = StoredPackage({noise}, {Stored(noise, true)});
    const struct {
        const char* what;
        const Package& package;
        size_t failOnCall;
    } cases[] = {
        {"the first file's bytes at its end", small, 1},
        {"a later file's bytes at its end", small, 3},
        {"at the dictionary's first wrap", big, 2},
        {"at its second wrap", big, 3},
        {"at the end after wraps", big, 4},
        {"at the wrap inside an uncompressed chunk", stored, 1},
    };
    for (const auto& c : cases) {
        Received received;
        received.failOnCall = c.failOnCall;
        EXPECT_EQ(Unpack(c.package, &received).result, kUnpackSinkFailed) << c.what;
        EXPECT_EQ(received.calls, c.failOnCall) << c.what << ": the sink was called after it failed";
    }
}

// The big file's bytes reach the sink in dictionary-sized pieces at most, in order.
// A stream cut after the dictionary's first wrap is found damaged only once bytes of it went
// to the sink: the caller must throw away what it wrote of the file.
TEST(Unpack, ACutStreamIsDamagedAfterTheSinkGotPartOfTheFile) {
    Package cut = BigPackage();
    cut.bodies.back().pop_back();
    Received received;
    const Outcome outcome = Unpack(cut, &received);
    EXPECT_EQ(outcome.result, kUnpackDamaged);
    EXPECT_EQ(outcome.filesUnpacked, 1u);
    EXPECT_GE(received.bytes.size(), cut.files[0].size() + size_t(SETUP_PACKED_DICTIONARY_SIZE) / 2)
        << "the sink got none of the big file before the damage was found";
}

TEST(Unpack, HandsTheSinkAtMostTheDictionary) {
    const Package& package = BigPackage();
    Received received;
    ASSERT_EQ(Unpack(package, &received).result, kUnpacked);
    EXPECT_EQ(received.largest, size_t(SETUP_PACKED_DICTIONARY_SIZE));
    EXPECT_TRUE(received.bytes == Concatenated(package.files));
}

Bytes Header(uint8_t kind, uint8_t reserved, uint32_t size) {
    return {kind, reserved, 0, 0, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
}

Bytes Joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ReadPackedPayload, ReadsOnlyWholeHeaders) {
    const Bytes body = {'a', 'b', 'c'};
    const struct {
        const char* what;
        Bytes payload;
        bool read;
        unsigned kind, fileSize;
    } cases[] = {
        {"nothing", {}, false, 0, 0},
        {"one byte short of a header", Bytes(SETUP_PACKED_HEADER_SIZE - 1, 0), false, 0, 0},
        {"an unknown kind", Joined(Header(2, 0, 3), body), false, 0, 0},
        {"kind 0xFF", Joined(Header(0xFF, 0, 3), body), false, 0, 0},
        {"a reserved byte set", Joined(Header(SETUP_PACKED_LZMA2, 1, 3), body), false, 0, 0},
        {"the last reserved byte set", Joined({1, 0, 0, 0x80, 3, 0, 0, 0}, body), false, 0, 0},
        {"stored with its body one short", Joined(Header(SETUP_PACKED_STORED, 0, 4), body), false, 0, 0},
        {"stored with its body one long", Joined(Header(SETUP_PACKED_STORED, 0, 2), body), false, 0, 0},
        {"stored", Joined(Header(SETUP_PACKED_STORED, 0, 3), body), true, SETUP_PACKED_STORED, 3},
        {"stored and empty", Header(SETUP_PACKED_STORED, 0, 0), true, SETUP_PACKED_STORED, 0},
        {"packed, its size all four bytes", Joined(Header(SETUP_PACKED_LZMA2, 0, 0x89ABCDEFu), body), true,
         SETUP_PACKED_LZMA2, 0x89ABCDEFu},
        {"packed and empty", Header(SETUP_PACKED_LZMA2, 0, 0), true, SETUP_PACKED_LZMA2, 0},
    };
    for (const auto& c : cases) {
        // Exactly sized, so a read past the payload is caught.
        Bytes payload = c.payload;
        PackedPayload packed{};
        ASSERT_EQ(ReadPackedPayload(payload.data(), unsigned(payload.size()), &packed), c.read) << c.what;
        if (!c.read) continue;
        EXPECT_EQ(packed.kind, c.kind) << c.what;
        EXPECT_EQ(packed.fileSize, c.fileSize) << c.what;
        EXPECT_EQ(packed.body, payload.data() + SETUP_PACKED_HEADER_SIZE) << c.what;
        EXPECT_EQ(packed.bodySize, payload.size() - SETUP_PACKED_HEADER_SIZE) << c.what;
    }
}

}  // namespace
