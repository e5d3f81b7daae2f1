// Payload checksums: CRC-32C by table and by instruction against known values and the bitwise definition, and the checksum list.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bitwise_crc32c.h"
#include "checksum.h"
#include "package_format.h"

namespace {

// Holds three CRC-32C functions to fixed values and to BitwiseCrc32c, then tests what builds on
// them: the list of payload checksums and the checksum over the manifest's string entries. Noise
// makes the same bytes on each run, so a failure repeats. Each of the three functions takes the
// value so far, 0 at the start, and returns the value to pass on with the next chunk. The manifest
// tests keep a string table in a map, which ManifestChecksum reads through the ReadTable callback;
// its result belongs in the list behind the files' own entries.
std::vector<uint8_t> Noise(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (uint8_t& b : bytes) state = state * 1103515245u + 12345u, b = uint8_t(state >> 16);
    return bytes;
}

// The lanes of the instruction path are 8,192 bytes, three at a time; these lengths cross
// every boundary of that and of the table's 8-byte steps.
const size_t kLengths[] = {0,     1,     3,     4,     5,     7,     8,     9,     31,    64,
                           8191,  8192,  8193,  24575, 24576, 24577, 24580, 24583, 49151, 49152,
                           49153, 73728, 73735, 100000};

struct Way {
    const char* name;
    unsigned (*crc)(unsigned, const void*, unsigned);
};
const Way kWays[] = {{"Crc32c", Crc32c}, {"Crc32cByTable", Crc32cByTable}, {"Crc32cByInstruction", Crc32cByInstruction}};

// Every way that runs on this processor.
std::vector<Way> Ways() {
    std::vector<Way> ways;
    // Crc32cByInstruction must not run on a processor without the instruction, so it is left out
    // there; the other two stay in.
    for (const Way& w : kWays)
        if (w.crc != Crc32cByInstruction || Crc32cInstructionAvailable()) ways.push_back(w);
    return ways;
}

// The bitwise reference is held to the fixed values as well: the later tests take its result as
// right, and without this an error in it would pass for the truth. For no bytes it starts at
// 0xFFFFFFFF, goes through no round and returns the complement, 0.
TEST(Crc32c, GivesTheKnownValues) {
    std::vector<uint8_t> up(32), down(32);
    for (int i = 0; i < 32; ++i) up[i] = uint8_t(i), down[i] = uint8_t(31 - i);
    const std::string digits = "123456789";
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t crc;
    } cases[] = {
        {"nothing", {}, 0},
        {"the digits 1 to 9", std::vector<uint8_t>(digits.begin(), digits.end()), 0xE3069283u},
        {"32 zero bytes", std::vector<uint8_t>(32, 0x00), 0x8A9136AAu},
        {"32 bytes 0xFF", std::vector<uint8_t>(32, 0xFF), 0x62A8AB43u},
        {"bytes 0 to 31", up, 0x46DD794Eu},
        {"bytes 31 down to 0", down, 0x113FDB5Cu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitwiseCrc32c(c.bytes.data(), c.bytes.size()), c.crc) << c.what;
        for (const Way& w : Ways())
            EXPECT_EQ(w.crc(0, c.bytes.data(), unsigned(c.bytes.size())), c.crc) << w.name << ": " << c.what;
    }
}

TEST(Crc32c, EveryLengthAndStartGivesTheBitwiseValue) {
    // The 8 spare bytes leave room for the shifted starts: 100000 bytes from start 3 end at
    // 100003, within the 100008.
    const std::vector<uint8_t> noise = Noise(100000 + 8);
    for (size_t length : kLengths)
        for (size_t start : {0, 1, 3}) {
            const uint8_t* bytes = noise.data() + start;
            const uint32_t want = BitwiseCrc32c(bytes, length);
            for (const Way& w : Ways())
                EXPECT_EQ(w.crc(0, bytes, unsigned(length)), want) << w.name << " length " << length << " start " << start;
        }
}

TEST(Crc32c, ChunksInAnyCutsGiveTheValueOfTheWhole) {
    const std::vector<uint8_t> noise = Noise(100000);
    const uint32_t whole = BitwiseCrc32c(noise.data(), noise.size());
    // Each list holds the offsets where chunks end, not their lengths, and must rise, since to -
    // from is unsigned. {3, 5, 99990} gives chunks of 3, 2, 99985 and, up to the end, 10 bytes.
    const std::vector<std::vector<size_t>> cuts = {
        {1}, {7}, {8191, 8192}, {24575}, {24576, 49152}, {3, 5, 99990}, {50000}, {99999},
        {100, 200, 300, 24676, 24677, 73000},
    };
    for (const std::vector<size_t>& at : cuts)
        for (const Way& w : Ways()) {
            unsigned crc = 0;
            size_t from = 0;
            for (size_t to : at) crc = w.crc(crc, noise.data() + from, unsigned(to - from)), from = to;
            crc = w.crc(crc, noise.data() + from, unsigned(noise.size() - from));
            EXPECT_EQ(crc, whole) << w.name << " cut at " << at.front() << " and on";
        }
    // One byte at a time, the smallest chunks there are.
    unsigned crc = 0;
    for (size_t i = 0; i < 30000; ++i) crc = Crc32c(crc, &noise[i], 1);
    EXPECT_EQ(crc, BitwiseCrc32c(noise.data(), 30000));
}

TEST(Crc32c, TheInstructionAndTheTableAgree) {
    if (!Crc32cInstructionAvailable()) GTEST_SKIP() << "this processor has no SSE4.2 crc32 instruction";
    const std::vector<uint8_t> noise = Noise(3 * 24576 + 64);
    // Lengths up to 64 rise one by one, then in steps of 997: 64, 1061, 2058. As 997 is odd, the
    // bytes left over after whole 8-byte steps vary: 0, 5, 2.
    for (size_t length = 0; length < noise.size(); length += length < 64 ? 1 : 997)
        ASSERT_EQ(Crc32cByInstruction(0, noise.data(), unsigned(length)), Crc32cByTable(0, noise.data(), unsigned(length)))
            << "length " << length;
}

// A whole list has files + 1 entries of SETUP_CHECKSUM_SIZE bytes, the extra one for the manifest:
// 5 files need 6 entries, and with no files one is still needed, so 0 bytes fail. A byte more or
// less than whole entries fails too.
TEST(ChecksumList, HoldsExactlyOneEntryPerListedFileAndTheManifests) {
    const struct {
        unsigned listSize, files;
        bool whole;
    } cases[] = {
        {SETUP_CHECKSUM_SIZE, 0, true}, {2 * SETUP_CHECKSUM_SIZE, 1, true}, {6 * SETUP_CHECKSUM_SIZE, 5, true},
        {0, 0, false}, {SETUP_CHECKSUM_SIZE, 1, false}, {3 * SETUP_CHECKSUM_SIZE, 1, false},
        {5 * SETUP_CHECKSUM_SIZE, 5, false}, {2 * SETUP_CHECKSUM_SIZE + 1, 1, false},
        {3 * SETUP_CHECKSUM_SIZE - 1, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChecksumListHolds(c.listSize, c.files), c.whole) << c.listSize << " bytes, " << c.files << " files";
}

// A string table as the reader sees it: id to UTF-16 units.
using Table = std::map<unsigned, std::u16string>;

// The context is the Table itself. An absent id gives null and a count of 0; otherwise the pointer
// leads into the map's own string, so the table must stay unchanged while it is in use. The count
// is in UTF-16 units, not bytes.
const void* ReadTable(void* context, unsigned id, unsigned* count) {
    const Table& table = *static_cast<const Table*>(context);
    auto found = table.find(id);
    *count = found == table.end() ? 0 : unsigned(found->second.size());
    return found == table.end() ? nullptr : found->second.data();
}

unsigned ChecksumOf(const Table& table, unsigned* files) {
    return ManifestChecksum(ReadTable, const_cast<Table*>(&table), files);
}

TEST(ManifestChecksum, CoversEveryEntryTheInstallerReadsAndNothingElse) {
    const Table package = {
        {IDS_PRODUCT_NAME, u"Orvanta"}, {IDS_MAIN_EXE, u"Orvanta.exe"}, {IDS_NOTICE, u"Accept\n"},
        {IDS_FIRST_SUBFOLDER, u"Data"}, {IDS_FIRST_FILE, u"Orvanta.exe"}, {IDS_FIRST_FILE + 1, u"Data\\data.bin"},
    };
    // Starts at a wrong value, so that the 2 below can only come from the call.
    unsigned files = 99;
    const unsigned crc = ChecksumOf(package, &files);
    EXPECT_EQ(files, 2u);

    // Each change the installer would act on changes the checksum.
    const struct {
        const char* what;
        unsigned id;
        std::u16string text;  // empty: the entry removed
    } changes[] = {
        {"one letter of a file name", IDS_FIRST_FILE + 1, u"Data\\data,bin"},
        {"the product name", IDS_PRODUCT_NAME, u"Orvantb"},
        {"the main program", IDS_MAIN_EXE, u"Orvanta.exf"},
        {"the notice", IDS_NOTICE, u"Accept!\n"},
        {"a folder", IDS_FIRST_SUBFOLDER, u"Dat"},
        {"a file added behind the list", IDS_FIRST_FILE + 2, u"more.txt"},
        {"a folder added behind the list", IDS_FIRST_SUBFOLDER + 1, u"More"},
        {"the unattended entry", IDS_UNATTENDED, u"1"},
        {"the exit codes entry", IDS_EXIT_CODES, u"msi"},
        {"the launch entry", IDS_LAUNCH, u"no"},
        {"the uninstall command", IDS_REGISTER_UNINSTALL, u"Uninst.bat"},
        {"the quiet uninstall's arguments", IDS_REGISTER_QUIET_ARGUMENTS, u"/S"},
        {"the compression entry", IDS_COMPRESSION, u"lzma"},
        {"the notice removed", IDS_NOTICE, u""},
        {"a file removed", IDS_FIRST_FILE + 1, u""},
    };
    for (const auto& c : changes) {
        Table changed = package;
        if (c.text.empty()) changed.erase(c.id);
        else changed[c.id] = c.text;
        unsigned ignored = 0;
        EXPECT_NE(ChecksumOf(changed, &ignored), crc) << c.what;
    }
    // Where one entry ends and the next begins counts, not only the units.
    Table moved = package;
    moved[IDS_PRODUCT_NAME] = u"Orvanta.";
    moved[IDS_MAIN_EXE] = u"exe";
    unsigned ignored = 0;
    EXPECT_NE(ChecksumOf(moved, &ignored), crc);

    // The same text as the exit codes entry or as the launch entry is another manifest.
    Table asExitCodes = package, asLaunch = package;
    asExitCodes[IDS_EXIT_CODES] = u"no";
    asLaunch[IDS_LAUNCH] = u"no";
    EXPECT_NE(ChecksumOf(asExitCodes, &ignored), ChecksumOf(asLaunch, &ignored));
    Table asUninstall = package, asArguments = package;
    asUninstall[IDS_REGISTER_UNINSTALL] = u"/S";
    asArguments[IDS_REGISTER_QUIET_ARGUMENTS] = u"/S";
    EXPECT_NE(ChecksumOf(asUninstall, &ignored), ChecksumOf(asArguments, &ignored));

    // What the installer never reads does not count: behind a gap, and outside the manifest.
    Table unread = package;
    // The two files stand at IDS_FIRST_FILE and the id after it. The next id, + 2, is absent and
    // ends the list, so + 3 is not reached; the folder list ends at + 1 in the same way. The cases
    // above that add an entry right behind a list leave no gap, and so they count.
    unread[IDS_FIRST_FILE + 3] = u"behind the gap";
    unread[IDS_FIRST_SUBFOLDER + 2] = u"behind the gap";
    unread[200] = u"a message";
    EXPECT_EQ(ChecksumOf(unread, &files), crc);
    EXPECT_EQ(files, 2u);
}

// A registered package's entries count once its product code is there; without it they are
// never read, and a package without them keeps the checksum it always had.
TEST(ManifestChecksum, CoversTheRegisteredEntryOnlyWhereItsProductCodeIs) {
    const Table plain = {{IDS_PRODUCT_NAME, u"P"}, {IDS_MAIN_EXE, u"P.exe"}, {IDS_FIRST_FILE, u"P.exe"}};
    // The product code is the entry that makes the other three count. IDS_REGISTER_UNINSTALL and
    // IDS_REGISTER_QUIET_ARGUMENTS follow another rule: the test above expects them to change the
    // checksum of a package with no product code.
    Table registered = plain;
    registered[IDS_REGISTER_PRODUCT_CODE] = u"{C}";
    registered[IDS_REGISTER_PUBLISHER] = u"Acme";
    registered[IDS_REGISTER_VERSION] = u"1.0";
    registered[IDS_REGISTER_SIZE_KIB] = u"12";
    unsigned files = 0;
    const unsigned plainCrc = ChecksumOf(plain, &files), crc = ChecksumOf(registered, &files);
    EXPECT_NE(crc, plainCrc);
    const struct {
        unsigned id;
        std::u16string text;  // empty: the entry removed
    } changes[] = {
        {IDS_REGISTER_PRODUCT_CODE, u"{D}"}, {IDS_REGISTER_PUBLISHER, u"Acmf"}, {IDS_REGISTER_PUBLISHER, u""},
        {IDS_REGISTER_VERSION, u"1.1"},      {IDS_REGISTER_SIZE_KIB, u"13"},    {IDS_REGISTER_USER_FALLBACK, u"1"},
    };
    for (const auto& c : changes) {
        Table changed = registered;
        if (c.text.empty()) changed.erase(c.id);
        else changed[c.id] = c.text;
        EXPECT_NE(ChecksumOf(changed, &files), crc) << c.id;
    }
    // Publisher, version and size are still in the table here, yet the checksum must equal that of
    // the package that never had them.
    Table withoutCode = registered;
    withoutCode.erase(IDS_REGISTER_PRODUCT_CODE);
    EXPECT_EQ(ChecksumOf(withoutCode, &files), plainCrc);
}

// Has a string for every id, so a list read through it meets no absent entry to end it. The string
// is static because the pointer is used after the return.
const void* ReadEndless(void*, unsigned, unsigned* count) {
    static const char16_t kName[] = u"x";
    *count = 1;
    return kName;
}

TEST(ManifestChecksum, AListEndsWithTheLastStringIdEvenWithoutAnAbsentEntry) {
    unsigned files = 0;
    ManifestChecksum(ReadEndless, nullptr, &files);
    EXPECT_EQ(files, unsigned(SETUP_LAST_STRING_ID - IDS_FIRST_FILE + 1));
}

// With 2 files, entries 0 and 1 belong to them and entry 2 to the manifest. The file count also
// fixes the size the list must have: 1 file would need 2 entries, 3 files would need 4.
TEST(ManifestChecksum, IsTheEntryAfterTheLastFilesInAWholeList) {
    uint8_t list[3 * SETUP_CHECKSUM_SIZE] = {};
    StoreChecksum(list, 2, 0xCAFEF00Du);
    EXPECT_TRUE(ManifestMatchesChecksum(list, sizeof list, 2, 0xCAFEF00Du));
    EXPECT_FALSE(ManifestMatchesChecksum(list, sizeof list, 2, 0xCAFEF00Eu));
    EXPECT_FALSE(ManifestMatchesChecksum(list, sizeof list, 1, 0xCAFEF00Du)) << "a list too long";
    EXPECT_FALSE(ManifestMatchesChecksum(list, sizeof list, 3, 0xCAFEF00Du)) << "a list too short";
    // The array's first bytes are zero and so is the checksum asked for, so only the given size of
    // 0 can make the answer false.
    EXPECT_FALSE(ManifestMatchesChecksum(list, 0, 0, 0)) << "an empty list";
}

TEST(ChecksumList, EachEntryMatchesItsOwnPayloadOnly) {
    const std::vector<std::string> payloads = {"first", "", "third payload"};
    // Exactly sized on the heap, a partial fourth entry after three: ASan flags any read past it.
    const unsigned listSize = 3 * SETUP_CHECKSUM_SIZE + 2;
    // The () zeroes the array, so the two bytes of the partial entry are zero, like the checksum
    // of the empty payload. Entry 3 must still not match it, and entry 4 starts past the end.
    uint8_t* list = new uint8_t[listSize]();
    for (unsigned i = 0; i < 3; ++i) StoreChecksum(list, i, Crc32c(0, payloads[i].data(), unsigned(payloads[i].size())));
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned entry = 0; entry < 5; ++entry) {
            const std::string& p = payloads[i];
            EXPECT_EQ(PayloadMatchesChecksum(list, listSize, entry, p.data(), unsigned(p.size())), entry == i)
                << "payload " << i << " entry " << entry;
        }
    std::string damaged = payloads[2];
    // Turns the d of "third" into D. The length stays the same, so the checksum alone has to tell.
    damaged[4] ^= 0x20;
    EXPECT_FALSE(PayloadMatchesChecksum(list, listSize, 2, damaged.data(), unsigned(damaged.size())));
    delete[] list;
}

TEST(ChecksumList, EntriesAreLittleEndianAtTheirIndex) {
    uint8_t list[3 * SETUP_CHECKSUM_SIZE] = {};
    StoreChecksum(list, 1, 0x11223344u);
    // Entry 1 starts at byte 4 and holds its lowest byte, 0x44, first. Comparing bytes and not a
    // uint32_t keeps the machine's own byte order out of the test.
    const uint8_t want[] = {0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(list, want, sizeof want), 0);
}

}  // namespace
