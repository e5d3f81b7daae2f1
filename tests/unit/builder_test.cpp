// The image writer's parts in process, under the sanitizers: the checksum, the resource tree, reading compiled resources.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image_writer.h"
#include "little_endian.h"
#include "package_format.h"
#include "pe_resources.h"

namespace {

using support::Get16;
using support::Get32;

// The image checksum as its definition reads: 16-bit little-endian words added with the carry
// folded back in after every word, a last odd byte as a word of its own, plus the length.
uint32_t ReferenceChecksum(const std::vector<uint8_t>& bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t word = bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + uint32_t(bytes.size());
}

TEST(PeChecksum, AnyChunkingGivesTheChecksumOfTheWhole) {
    std::mt19937 random(7);
    for (size_t size : {0u, 1u, 2u, 7u, 8u, 9u, 4095u, 65537u}) {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) b = uint8_t(random());
        if (size > 3) bytes[1] = bytes[2] = 0xFF;  // carries early on
        const uint32_t want = ReferenceChecksum(bytes);
        for (size_t chunk : {1u, 2u, 3u, 8u, 13u, 4096u, 1u << 20}) {
            PeChecksum checksum;
            for (size_t at = 0; at < size; at += chunk)
                checksum.Add(bytes.data() + at, std::min(chunk, size - at));
            EXPECT_EQ(checksum.Finish(), want) << "size " << size << " chunk " << chunk;
        }
    }
}

// The ids of one directory table of the laid-out section, in stored order: a name as its
// UTF-16 units, a number as "#N".
std::vector<std::u16string> DirectoryIds(const std::vector<uint8_t>& head, uint32_t table, size_t* named) {
    *named = Get16(head, table + 12);
    const size_t count = *named + Get16(head, table + 14);
    std::vector<std::u16string> ids;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t id = Get32(head, table + 16 + 8 * i);
        if (id & 0x80000000u) {
            const uint32_t at = id & 0x7FFFFFFFu;
            std::u16string name;
            for (size_t k = 0; k < Get16(head, at); ++k) name.push_back(char16_t(Get16(head, at + 2 + 2 * k)));
            ids.push_back(name);
        } else {
            std::u16string number = u"#";
            for (char c : std::to_string(id)) number.push_back(char16_t(c));
            ids.push_back(number);
        }
    }
    return ids;
}

ResourceItem Item(uint16_t type, const std::u16string& name, uint16_t number, std::vector<uint8_t> bytes) {
    ResourceItem item;
    item.type.number = type;
    item.name.isName = !name.empty();
    item.name.name = name;
    item.name.number = number;
    item.language = SETUP_LANGUAGE;
    item.bytes = std::move(bytes);
    return item;
}

// The loader finds a name by binary search over the stored order: names first, ordered by
// their UTF-16 code units (so Latin before Cyrillic, capitals before small letters), then
// numbers in rising order; and every entry's data must be the item's own.
TEST(LayOutResources, DirectoriesAreInTheLookupsOrderAndPointAtTheirData) {
    std::vector<ResourceItem> items = {
        Item(10, u"ДАННЫЕ", 0, {1}), Item(10, u"B", 0, {2, 2}), Item(10, u"", 7, {3}),
        Item(10, u"A_TXT", 0, {4}),  Item(10, u"", 2, {5}),     Item(10, u"a", 0, {6}),
        Item(6, u"", 32, {7, 7, 7}),
    };
    const uint32_t rva = 0x5000;
    ResourceSection section;
    ASSERT_EQ(LayOutResources(&items, rva, &section), "");
    size_t named = 0;
    EXPECT_EQ(DirectoryIds(section.head, 0, &named), (std::vector<std::u16string>{u"#6", u"#10"}));
    EXPECT_EQ(named, 0u);
    // The second type entry (10, after 6) and its table of names.
    const uint32_t payloads = Get32(section.head, 16 + 8 + 4) & 0x7FFFFFFFu;
    EXPECT_EQ(DirectoryIds(section.head, payloads, &named),
              (std::vector<std::u16string>{u"A_TXT", u"B", u"a", u"ДАННЫЕ", u"#2", u"#7"}));
    EXPECT_EQ(named, 4u);
    const std::vector<std::vector<uint8_t>> data = {{4}, {2, 2}, {6}, {1}, {5}, {3}};
    for (size_t i = 0; i < data.size(); ++i) {
        const uint32_t languages = Get32(section.head, payloads + 16 + 8 * i + 4) & 0x7FFFFFFFu;
        EXPECT_EQ(Get32(section.head, languages + 16), uint32_t(SETUP_LANGUAGE));
        const uint32_t leaf = Get32(section.head, languages + 16 + 4);
        const uint32_t at = Get32(section.head, leaf) - rva, size = Get32(section.head, leaf + 4);
        ASSERT_LE(at + size, section.head.size());
        EXPECT_EQ(std::vector<uint8_t>(section.head.begin() + at, section.head.begin() + at + size), data[i]) << i;
    }
}

TEST(LayOutResources, RefusesTwoResourcesWithTheSameTypeNameAndLanguage) {
    std::vector<ResourceItem> items = {Item(10, u"A", 0, {1}), Item(10, u"A", 0, {2})};
    ResourceSection section;
    EXPECT_EQ(LayOutResources(&items, 0x5000, &section), "two resources with the same type, name and language: resource A");
}

TEST(ReadResFile, ACutOrDamagedFileIsAnErrorNotAnOverread) {
    // One RCDATA entry named 1 with 3 bytes, as windres writes it, then cut at every length.
    std::vector<uint8_t> res = {3, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0xFF, 0xFF, 1, 0,
                                0, 0, 0, 0, 0x30, 0x10, 0x19, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0};
    std::vector<ResourceItem> items;
    ASSERT_EQ(ReadResFile(res, &items), "");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(items[0].language, SETUP_LANGUAGE);
    for (size_t length = 1; length < 35; ++length) {
        std::vector<ResourceItem> cut;
        EXPECT_NE(ReadResFile(std::vector<uint8_t>(res.begin(), res.begin() + long(length)), &cut), "") << length;
    }
}

}  // namespace
