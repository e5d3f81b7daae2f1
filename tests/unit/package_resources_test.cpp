// The package's resources written in process, read back as the loader and the dialog manager read them: string blocks, dialog templates, version blocks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ids.h"
#include "little_endian.h"
#include "package_format.h"
#include "package_resources.h"
#include "pe_image.h"
#include "utf.h"

namespace {

using support::Get32;
using support::Utf16;
using support::Utf8;
using support::VersionNode;

// The strings of one block as the loader finds string id: skip id % 16 counted strings.
std::vector<std::u16string> ReadBlock(const std::vector<uint8_t>& b) {
    // ReadStringBlock hands back an error text, empty on success, so comparing with "" prints the
    // reason when the block is malformed.
    std::vector<std::u16string> texts;
    EXPECT_EQ(support::ReadStringBlock(b, &texts), "");
    // EXPECT lets the run go on after a bad block, so the list is brought to sixteen here; callers
    // index 0 to 15 without checking the size.
    texts.resize(16);
    return texts;
}

// Each case pairs ids with the blocks they must produce. Id 15 is expected in block 15 / 16 + 1 =
// 1 at index 15, and id 16 in block 2 at index 0.
TEST(StringTableBlocks, EachIdLandsInBlockIdOver16PlusOneAtIdModulo16) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, std::string>> strings;
        std::map<uint16_t, std::map<int, std::u16string>> blocks;  // block -> index -> text; others empty
    };
    // The manifest case lists both ids under one block, so it holds only while they share the same
    // id / 16; the last-id case likewise needs SETUP_LAST_STRING_ID % 16 to be 15. The NUL is
    // added as a separate one-character string because building from a literal would stop at it.
    // The expected text is split before "d" because \x01d would be read as a single escape. The
    // empty string with id 64 must still yield block 5, with sixteen empty slots.
    const Case cases[] = {
        {"the manifest", {{IDS_PRODUCT_NAME, "Orvanta"}, {IDS_MAIN_EXE, "Orvanta.exe"}},
         {{IDS_PRODUCT_NAME / 16 + 1, {{IDS_PRODUCT_NAME % 16, u"Orvanta"}, {IDS_MAIN_EXE % 16, u"Orvanta.exe"}}}}},
        {"either side of a block boundary", {{15, "a"}, {16, "b"}}, {{1, {{15, u"a"}}}, {2, {{0, u"b"}}}}},
        {"the first and the last id", {{0, "first"}, {SETUP_LAST_STRING_ID, "last"}},
         {{1, {{0, u"first"}}}, {SETUP_LAST_STRING_ID / 16 + 1, {{15, u"last"}}}}},
        {"Cyrillic, and a character beyond 16 bits as two units", {{32, "Данные\\Файл"}, {33, "a😀"}},
         {{3, {{0, u"Данные\\Файл"}, {1, u"a\U0001F600"}}}}},
        {"control characters kept, NUL dropped", {{48, std::string("a\tb\nc\x01") + std::string(1, '\0') + "d"}},
         {{4, {{0, u"a\tb\nc\x01" u"d"}}}}},
        {"an empty string still makes its block", {{64, ""}}, {{5, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ResourceItem> items = StringTableBlocks(c.strings);
        // This has to be an ASSERT: the loop below advances want once per item, and a surplus item
        // would step past the end of the map.
        ASSERT_EQ(items.size(), c.blocks.size());
        // A std::map iterates by rising key, so walking it beside the items also checks the order
        // in which the blocks were written.
        auto want = c.blocks.begin();
        for (const ResourceItem& item : items) {
            EXPECT_EQ(item.type.number, SETUP_STRING_TYPE);
            EXPECT_FALSE(item.type.isName || item.name.isName);
            EXPECT_EQ(item.language, SETUP_LANGUAGE);
            EXPECT_EQ(item.name.number, want->first) << "blocks in rising order";
            const std::vector<std::u16string> texts = ReadBlock(item.bytes);
            // Every slot is compared, not just the filled ones, so a string that strays into a
            // neighbouring index fails too.
            for (int i = 0; i < 16; ++i) {
                auto text = want->second.find(i);
                EXPECT_EQ(texts[i], text == want->second.end() ? u"" : text->second) << "block " << want->first << " index " << i;
            }
            ++want;
        }
    }
}

// The version block as a reader walks it, checked on the way: every length covers exactly its
// node, every child starts on a 32-bit boundary inside its parent.
VersionNode ReadRoot(const std::vector<uint8_t>& b) {
    VersionNode root;
    size_t end = 0;
    // A malformed block is reported but still gives back whatever root was read, so callers have
    // to check the child counts before they index into it.
    EXPECT_EQ(support::ReadVersionNode(b, 0, &root, &end), "");
    EXPECT_EQ(end, b.size()) << "the block is its root node";
    return root;
}

// Gives the bytes a version string value should have: each unit low byte first, then a terminating
// zero unit. "x" becomes 78 00 00 00, and an empty text becomes 00 00 rather than no bytes.
std::vector<uint8_t> Units(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) bytes.push_back(uint8_t(c)), bytes.push_back(uint8_t(c >> 8));
    bytes.push_back(0), bytes.push_back(0);
    return bytes;
}

// The block is built from plain fields, then walked from the root down: fixed numbers first, then
// the string table, then the translation.
TEST(VersionBytes, TheTreeReadsBackWithEveryLengthAndBoundaryInPlace) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> strings;
    };
    // Values of odd and even lengths: each pads differently before the next node.
    const Case cases[] = {
        {"the sample's", {{"FileDescription", "Установка Orvanta"}, {"FileVersion", "6.0"},
                          {"LegalCopyright", "© Orvanta Labs"}, {"ProductVersion", "6.0"}}},
        {"empty values", {{"FileDescription", ""}, {"FileVersion", "6.10"}, {"LegalCopyright", ""},
                          {"ProductVersion", "6.10"}}},
        {"one string", {{"Comments", "x"}}},
        {"a character beyond 16 bits", {{"FileDescription", "😀"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionBlock v;
        // 65535 fills its 16-bit half completely, so a carry or a sign extension into the
        // neighbouring half would show.
        const uint16_t numbers[4] = {6, 10, 65535, 1};
        std::copy(numbers, numbers + 4, v.fileVersion);
        std::copy(numbers, numbers + 4, v.productVersion);
        v.fileOs = 4;
        v.fileType = 1;
        v.stringTable = "040904e4";
        v.strings = c.strings;
        v.translation[0] = 0x0409;
        v.translation[1] = 0x04E4;
        const VersionNode root = ReadRoot(VersionBytes(v));
        EXPECT_EQ(root.key, u"VS_VERSION_INFO");
        EXPECT_EQ(root.type, 0);
        // 52 bytes is the size of VS_FIXEDFILEINFO, thirteen 32-bit fields. The ASSERT protects
        // the reads at fixed offsets that follow.
        ASSERT_EQ(root.value.size(), 52u);
        EXPECT_EQ(Get32(root.value, 0), 0xFEEF04BDu);
        // A version takes two 32-bit fields, two parts in each with the earlier part in the high
        // half: 6 and 10 give 0x0006000A, 65535 and 1 give 0xFFFF0001. File version sits at
        // offsets 8 and 12, product version at 16 and 20.
        EXPECT_EQ(Get32(root.value, 8), 6u << 16 | 10u);
        EXPECT_EQ(Get32(root.value, 12), 65535u << 16 | 1u);
        EXPECT_EQ(Get32(root.value, 16), 6u << 16 | 10u);
        EXPECT_EQ(Get32(root.value, 20), 65535u << 16 | 1u);
        EXPECT_EQ(Get32(root.value, 32), 4u);
        EXPECT_EQ(Get32(root.value, 36), 1u);
        ASSERT_EQ(root.children.size(), 2u);
        const VersionNode& strings = root.children[0];
        EXPECT_EQ(strings.key, u"StringFileInfo");
        ASSERT_EQ(strings.children.size(), 1u);
        EXPECT_EQ(strings.children[0].key, u"040904e4");
        const std::vector<VersionNode>& values = strings.children[0].children;
        // The counts must agree before the loop uses one index for both lists; it also demands
        // that the strings keep the order they were given in.
        ASSERT_EQ(values.size(), c.strings.size());
        for (size_t i = 0; i < values.size(); ++i) {
            // Type 1 marks a text value, while the root and the translation carry type 0 for
            // binary.
            EXPECT_EQ(values[i].type, 1);
            EXPECT_EQ(Utf8(values[i].key), c.strings[i].first);
            // Comparing raw bytes takes in the terminator, so an empty value has to be written as
            // a single zero unit.
            EXPECT_EQ(values[i].value, Units(Utf16(c.strings[i].second))) << c.strings[i].first;
        }
        const VersionNode& variables = root.children[1];
        EXPECT_EQ(variables.key, u"VarFileInfo");
        ASSERT_EQ(variables.children.size(), 1u);
        EXPECT_EQ(variables.children[0].key, u"Translation");
        EXPECT_EQ(variables.children[0].type, 0);
        // Two 16-bit words, language then code page, low byte first: 0x0409 gives 09 04 and 0x04E4
        // gives E4 04. The same pair spells the string table's key, 040904e4.
        EXPECT_EQ(variables.children[0].value, (std::vector<uint8_t>{0x09, 0x04, 0xE4, 0x04}));
    }
}

// The template as the dialog manager reads it (DLGTEMPLATEEX, then a DLGITEMTEMPLATEEX per
// control on a 32-bit boundary), with what the writer leaves out checked on the way.
support::Dialog Read(const std::vector<uint8_t>& b) {
    support::Dialog d;
    EXPECT_EQ(support::ParseDialog(b, &d), "");
    EXPECT_TRUE(d.extended) << "dlgVer 1 and its signature";
    EXPECT_EQ(d.helpId, 0u) << "help id";
    // These fields are the same for each control the tests write, so they are checked here and the
    // tests compare only what varies.
    for (const support::DialogItem& item : d.items) {
        EXPECT_EQ(item.helpId, 0u) << "help id";
        EXPECT_EQ(item.exStyle, 0u) << "extended style";
        EXPECT_FALSE(item.classIsOrdinal) << "the class by its name";
        EXPECT_FALSE(item.textIsOrdinal);
        EXPECT_EQ(item.creationDataSize, 0) << "creation data";
    }
    // The parse has to stop exactly at the last byte, so padding or leftovers after the final
    // control fail.
    EXPECT_EQ(d.end, b.size()) << "bytes after the last control";
    return d;
}

TEST(DialogBytes, EveryFieldReadsBackAndEveryControlStartsOnItsBoundary) {
    // 0x50000000 is WS_CHILD with WS_VISIBLE. None of the control styles below contains those
    // bits, so finding them on reading back shows that the writer added them.
    const uint32_t kChildVisible = 0x50000000, kSetFont = 0x40;
    // Text lengths odd and even, so controls end on either half of a 32-bit word.
    const std::vector<std::vector<DialogControl>> controlSets = {
        {},
        {{"", "LISTBOX", 100, 0x00A10981, 8, 42, 176, 75}},
        {{"Да", "BUTTON", 1, 0x00010300, 32, 124, 50, 14},
         {"Нет", "BUTTON", 2, 0x00010300, 107, 124, 50, 14},
         {"Перед установкой программы \"Проба\" согласитесь c:", "STATIC", 0xFFFFFFFF, 1, 8, 20, 176, 18},
         {"😀", "STATIC", 105, 0, -1, -2, 3, 4}},
    };
    // The sets run from no controls at all to four with mixed text lengths, where a wrong boundary
    // after one control would garble the fields of the next.
    for (const std::vector<DialogControl>& controls : controlSets) {
        SCOPED_TRACE(controls.size());
        DialogTemplate t;
        t.style = 0x90C02886;  // without DS_SETFONT: the writer adds it for the font it writes
        t.exStyle = 1;
        t.x = 0, t.y = 1, t.cx = 192, t.cy = 144;
        t.pointSize = 8;
        t.font = "MS Sans Serif";
        t.controls = controls;
        const support::Dialog d = Read(DialogBytes(t));
        EXPECT_EQ(d.style, t.style | kSetFont);
        EXPECT_EQ(d.exStyle, t.exStyle);
        EXPECT_EQ((std::vector<int16_t>{d.x, d.y, d.cx, d.cy}), (std::vector<int16_t>{t.x, t.y, t.cx, t.cy}));
        EXPECT_FALSE(d.hasMenu);
        EXPECT_FALSE(d.hasClass);
        EXPECT_EQ(d.title, u"");
        EXPECT_EQ(d.pointSize, 8);
        EXPECT_EQ(d.weight, 0);
        EXPECT_EQ(d.italic, 0);
        EXPECT_EQ(d.charset, 1) << "DEFAULT_CHARSET";
        EXPECT_EQ(d.fontName, u"MS Sans Serif");
        ASSERT_EQ(d.items.size(), controls.size());
        for (size_t i = 0; i < controls.size(); ++i) {
            EXPECT_EQ(d.items[i].style, controls[i].style | kChildVisible) << i;
            // One control has id 0xFFFFFFFF, which comes back intact only if the full 32 bits are
            // written; a 16-bit id would read as 65535.
            EXPECT_EQ(d.items[i].id, controls[i].id) << i;
            EXPECT_EQ(Utf8(d.items[i].className), controls[i].className) << i;
            EXPECT_EQ(Utf8(d.items[i].text), controls[i].text) << i;
            // The last control sits at -1, -2, so the coordinates must survive as signed values.
            EXPECT_EQ(std::vector<int16_t>({d.items[i].x, d.items[i].y, d.items[i].cx, d.items[i].cy}),
                      std::vector<int16_t>({controls[i].x, controls[i].y, controls[i].cx, controls[i].cy}))
                << i;
        }
    }
}

// What the stub asks of its package: the manifest strings at their ids, the lists from their
// first ids without a gap, the intro in the welcome dialog, the version in the version block.
TEST(PackageResources, TheStubFindsTheManifestTheIntroAndTheVersion) {
    Package p;
    p.productName = "Проба";
    p.mainProgram = "Проба.exe";
    p.notice = "first\n \nlast";
    p.intro = "Перед установкой программы Проба согласитесь c:";
    p.version = "1.2.3.4";
    const unsigned numbers[4] = {1, 2, 3, 4};
    std::copy(numbers, numbers + 4, p.versionParts);
    p.description = "Установка Проба";
    p.copyright = "© Orvanta Labs";
    p.folders = {"Данные", "Данные\\Вложенная"};
    // Forty consecutive ids cannot fit in two blocks of sixteen, so the file list is certain to
    // cross block boundaries.
    for (int i = 0; i < 40; ++i) {
        PackageFile f;
        f.entry = "Данные\\f" + std::to_string(i) + ".txt";
        p.files.push_back(f);
    }
    std::map<uint16_t, std::u16string> strings;
    // Both pointers refer into items, which therefore has to stay alive and unchanged until the
    // end of the test.
    const ResourceItem *dialog = nullptr, *version = nullptr;
    const std::vector<ResourceItem> items = PackageResources(p);
    for (const ResourceItem& item : items) {
        EXPECT_EQ(item.language, SETUP_LANGUAGE);
        EXPECT_FALSE(item.type.isName || item.name.isName);
        if (item.type.number == SETUP_STRING_TYPE) {
            const std::vector<std::u16string> texts = ReadBlock(item.bytes);
            // Turns block and index back into an id: block 2, index 0 gives (2 - 1) * 16 + 0 = 16.
            // Empty slots are skipped, since an unused slot reads the same as an empty string.
            for (int i = 0; i < 16; ++i)
                if (!texts[i].empty()) strings[uint16_t((item.name.number - 1) * 16 + i)] = texts[i];
        } else if (item.type.number == SETUP_DIALOG_TYPE && item.name.number == IDD_WELCOME) {
            dialog = &item;
        } else if (item.type.number == SETUP_VERSION_TYPE && item.name.number == SETUP_VERSION_ID) {
            version = &item;
        } else {
            // Anything besides string blocks, the welcome dialog and the version block counts as a
            // failure, so a new kind of resource needs a branch of its own here.
            ADD_FAILURE() << "an unexpected resource of type " << item.type.number;
        }
    }
    std::map<uint16_t, std::u16string> want = {
        {IDS_PRODUCT_NAME, u"Проба"}, {IDS_MAIN_EXE, u"Проба.exe"}, {IDS_NOTICE, u"first\n \nlast"},
        {IDS_FIRST_SUBFOLDER, u"Данные"}, {IDS_FIRST_SUBFOLDER + 1, u"Данные\\Вложенная"}};
    for (int i = 0; i < 40; ++i) want[uint16_t(IDS_FIRST_FILE + i)] = Utf16(p.files[size_t(i)].entry);
    // Comparing whole maps catches a string at an unexpected id as well as a missing one.
    EXPECT_EQ(strings, want);

    ASSERT_NE(dialog, nullptr);
    const support::Dialog d = Read(dialog->bytes);
    std::map<uint32_t, std::string> texts;
    for (const support::DialogItem& item : d.items) texts[item.id] = Utf8(item.text);
    EXPECT_EQ(texts[0xFFFFFFFF], p.intro);
    // count() is used because operator[] would insert the missing id and hide its absence.
    EXPECT_EQ(texts.count(IDC_WELCOME_TEXT), 1u);
    EXPECT_EQ(texts.count(IDC_NOTICE_LIST), 1u);

    ASSERT_NE(version, nullptr);
    const VersionNode root = ReadRoot(version->bytes);
    EXPECT_EQ(Get32(root.value, 8), 1u << 16 | 2u);
    EXPECT_EQ(Get32(root.value, 12), 3u << 16 | 4u);
    std::map<std::u16string, std::vector<uint8_t>> values;
    // at() throws when a level of the tree is missing, where operator[] would read out of bounds.
    for (const VersionNode& n : root.children.at(0).children.at(0).children) values[n.key] = n.value;
    EXPECT_EQ(values[u"FileDescription"], Units(u"Установка Проба"));
    EXPECT_EQ(values[u"FileVersion"], Units(u"1.2.3.4"));
    EXPECT_EQ(values[u"ProductVersion"], Units(u"1.2.3.4"));
    EXPECT_EQ(values[u"LegalCopyright"], Units(u"© Orvanta Labs"));
}

TEST(PackageResources, AnEmptyProductNameMainProgramOrNoticeIsLeftOut) {
    Package p;  // as mkbroken makes them: nothing but one file
    PackageFile f;
    f.entry = "data.bin";
    p.files.push_back(f);
    for (const ResourceItem& item : PackageResources(p)) {
        if (item.type.number != SETUP_STRING_TYPE) continue;
        const std::vector<std::u16string> texts = ReadBlock(item.bytes);
        for (int i = 0; i < 16; ++i) {
            const unsigned id = (item.name.number - 1) * 16u + unsigned(i);
            // The one file's name is the only text allowed; any other id must read as empty.
            EXPECT_EQ(texts[i], id == IDS_FIRST_FILE ? u"data.bin" : u"") << id;
        }
        // Holds only while IDS_FIRST_FILE lies in a different block from IDS_PRODUCT_NAME, as the
        // file's own block is expected to exist.
        EXPECT_NE(item.name.number, IDS_PRODUCT_NAME / 16 + 1) << "a block for nothing but absent strings";
    }
}

}  // namespace
