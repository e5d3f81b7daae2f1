// The package's resources written in process, read back as the loader and the dialog manager read them: string blocks, dialog templates, version blocks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "codepage.h"
#include "ids.h"
#include "package_format.h"
#include "package_resources.h"

namespace {

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return Get16(b, at) | uint32_t(Get16(b, at + 2)) << 16; }

// A zero-terminated UTF-16 string at *at, which moves past the terminator.
std::u16string Terminated(const std::vector<uint8_t>& b, size_t* at) {
    std::u16string text;
    for (uint16_t c; (c = Get16(b, *at)) != 0; *at += 2) text.push_back(char16_t(c));
    *at += 2;
    return text;
}

size_t Aligned(size_t at) { return (at + 3) / 4 * 4; }

// The strings of one block as the loader finds string id: skip id % 16 counted strings.
std::vector<std::u16string> ReadBlock(const std::vector<uint8_t>& b) {
    std::vector<std::u16string> texts;
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        const size_t length = Get16(b, at);
        std::u16string text;
        for (size_t k = 0; k < length; ++k) text.push_back(char16_t(Get16(b, at + 2 + 2 * k)));
        texts.push_back(text);
        at += 2 + 2 * length;
    }
    EXPECT_EQ(at, b.size()) << "bytes after the 16th string";
    return texts;
}

TEST(StringTableBlocks, EachIdLandsInBlockIdOver16PlusOneAtIdModulo16) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, std::string>> strings;
        std::map<uint16_t, std::map<int, std::u16string>> blocks;  // block -> index -> text; others empty
    };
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
        ASSERT_EQ(items.size(), c.blocks.size());
        auto want = c.blocks.begin();
        for (const ResourceItem& item : items) {
            EXPECT_EQ(item.type.number, SETUP_STRING_TYPE);
            EXPECT_FALSE(item.type.isName || item.name.isName);
            EXPECT_EQ(item.language, SETUP_LANGUAGE);
            EXPECT_EQ(item.name.number, want->first) << "blocks in rising order";
            const std::vector<std::u16string> texts = ReadBlock(item.bytes);
            for (int i = 0; i < 16; ++i) {
                auto text = want->second.find(i);
                EXPECT_EQ(texts[i], text == want->second.end() ? u"" : text->second) << "block " << want->first << " index " << i;
            }
            ++want;
        }
    }
}

// One node of a version block as a reader walks it, checked on the way: every length covers
// exactly its node, every child starts on a 32-bit boundary inside its parent.
struct Node {
    uint16_t type = 0, valueLength = 0;
    std::u16string key;
    std::vector<uint8_t> value;
    std::vector<Node> children;
};

Node ReadNode(const std::vector<uint8_t>& b, size_t at, size_t* end) {
    EXPECT_EQ(at % 4, 0u) << "a node off its 32-bit boundary at " << at;
    Node node;
    const size_t length = Get16(b, at);
    node.valueLength = Get16(b, at + 2);
    node.type = Get16(b, at + 4);
    size_t field = at + 6;
    node.key = Terminated(b, &field);
    field = Aligned(field);
    // Text values count UTF-16 units, terminator included; binary ones bytes.
    const size_t valueBytes = node.type == 1 ? 2u * node.valueLength : node.valueLength;
    node.value.assign(b.begin() + long(field), b.begin() + long(field + valueBytes));
    field += valueBytes;
    while (Aligned(field) < at + length) {
        size_t childEnd = 0;
        node.children.push_back(ReadNode(b, Aligned(field), &childEnd));
        field = childEnd;
    }
    EXPECT_EQ(field, at + length) << "node " << Utf8(node.key) << ": its length is not where its last part ends";
    *end = at + length;
    return node;
}

std::vector<uint8_t> Units(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) bytes.push_back(uint8_t(c)), bytes.push_back(uint8_t(c >> 8));
    bytes.push_back(0), bytes.push_back(0);
    return bytes;
}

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
        const uint16_t numbers[4] = {6, 10, 65535, 1};
        std::copy(numbers, numbers + 4, v.fileVersion);
        std::copy(numbers, numbers + 4, v.productVersion);
        v.fileOs = 4;
        v.fileType = 1;
        v.stringTable = "040904e4";
        v.strings = c.strings;
        v.translation[0] = 0x0409;
        v.translation[1] = 0x04E4;
        const std::vector<uint8_t> bytes = VersionBytes(v);
        size_t end = 0;
        const Node root = ReadNode(bytes, 0, &end);
        EXPECT_EQ(end, bytes.size()) << "the block is its root node";
        EXPECT_EQ(root.key, u"VS_VERSION_INFO");
        EXPECT_EQ(root.type, 0);
        ASSERT_EQ(root.value.size(), 52u);
        EXPECT_EQ(Get32(root.value, 0), 0xFEEF04BDu);
        EXPECT_EQ(Get32(root.value, 8), 6u << 16 | 10u);
        EXPECT_EQ(Get32(root.value, 12), 65535u << 16 | 1u);
        EXPECT_EQ(Get32(root.value, 16), 6u << 16 | 10u);
        EXPECT_EQ(Get32(root.value, 20), 65535u << 16 | 1u);
        EXPECT_EQ(Get32(root.value, 32), 4u);
        EXPECT_EQ(Get32(root.value, 36), 1u);
        ASSERT_EQ(root.children.size(), 2u);
        const Node& strings = root.children[0];
        EXPECT_EQ(strings.key, u"StringFileInfo");
        ASSERT_EQ(strings.children.size(), 1u);
        EXPECT_EQ(strings.children[0].key, u"040904e4");
        const std::vector<Node>& values = strings.children[0].children;
        ASSERT_EQ(values.size(), c.strings.size());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i].type, 1);
            EXPECT_EQ(Utf8(values[i].key), c.strings[i].first);
            EXPECT_EQ(values[i].value, Units(Utf16(c.strings[i].second))) << c.strings[i].first;
        }
        const Node& variables = root.children[1];
        EXPECT_EQ(variables.key, u"VarFileInfo");
        ASSERT_EQ(variables.children.size(), 1u);
        EXPECT_EQ(variables.children[0].key, u"Translation");
        EXPECT_EQ(variables.children[0].type, 0);
        EXPECT_EQ(variables.children[0].value, (std::vector<uint8_t>{0x09, 0x04, 0xE4, 0x04}));
    }
}

// The template as the dialog manager reads it (DLGTEMPLATEEX, then a DLGITEMTEMPLATEEX per
// control on a 32-bit boundary).
struct ReadDialog {
    uint32_t style = 0, exStyle = 0;
    int16_t box[4] = {};
    uint16_t pointSize = 0, weight = 0;
    uint8_t italic = 0, charset = 0;
    std::u16string menu, windowClass, title, font;
    std::vector<DialogControl> controls;
};

ReadDialog Read(const std::vector<uint8_t>& b) {
    ReadDialog d;
    EXPECT_EQ(Get16(b, 0), 1) << "dlgVer";
    EXPECT_EQ(Get16(b, 2), 0xFFFF) << "signature";
    d.exStyle = Get32(b, 8);
    d.style = Get32(b, 12);
    const size_t count = Get16(b, 16);
    for (int i = 0; i < 4; ++i) d.box[i] = int16_t(Get16(b, 18 + 2 * i));
    size_t at = 26;
    d.menu = Terminated(b, &at);
    d.windowClass = Terminated(b, &at);
    d.title = Terminated(b, &at);
    d.pointSize = Get16(b, at);
    d.weight = Get16(b, at + 2);
    d.italic = b.at(at + 4);
    d.charset = b.at(at + 5);
    at += 6;
    d.font = Terminated(b, &at);
    for (size_t i = 0; i < count; ++i) {
        at = Aligned(at);
        DialogControl c;
        EXPECT_EQ(Get32(b, at), 0u) << "help id";
        EXPECT_EQ(Get32(b, at + 4), 0u) << "extended style";
        c.style = Get32(b, at + 8);
        c.x = int16_t(Get16(b, at + 12)), c.y = int16_t(Get16(b, at + 14));
        c.cx = int16_t(Get16(b, at + 16)), c.cy = int16_t(Get16(b, at + 18));
        c.id = Get32(b, at + 20);
        at += 24;
        c.className = Utf8(Terminated(b, &at));
        c.text = Utf8(Terminated(b, &at));
        EXPECT_EQ(Get16(b, at), 0) << "creation data";
        at += 2;
        d.controls.push_back(c);
    }
    EXPECT_EQ(at, b.size()) << "bytes after the last control";
    return d;
}

TEST(DialogBytes, EveryFieldReadsBackAndEveryControlStartsOnItsBoundary) {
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
    for (const std::vector<DialogControl>& controls : controlSets) {
        SCOPED_TRACE(controls.size());
        DialogTemplate t;
        t.style = 0x90C02886;  // without DS_SETFONT: the writer adds it for the font it writes
        t.exStyle = 1;
        t.x = 0, t.y = 1, t.cx = 192, t.cy = 144;
        t.pointSize = 8;
        t.font = "MS Sans Serif";
        t.controls = controls;
        const ReadDialog d = Read(DialogBytes(t));
        EXPECT_EQ(d.style, t.style | kSetFont);
        EXPECT_EQ(d.exStyle, t.exStyle);
        EXPECT_EQ(std::vector<int16_t>(d.box, d.box + 4), (std::vector<int16_t>{t.x, t.y, t.cx, t.cy}));
        EXPECT_EQ(d.menu, u"");
        EXPECT_EQ(d.windowClass, u"");
        EXPECT_EQ(d.title, u"");
        EXPECT_EQ(d.pointSize, 8);
        EXPECT_EQ(d.weight, 0);
        EXPECT_EQ(d.italic, 0);
        EXPECT_EQ(d.charset, 1) << "DEFAULT_CHARSET";
        EXPECT_EQ(d.font, u"MS Sans Serif");
        ASSERT_EQ(d.controls.size(), controls.size());
        for (size_t i = 0; i < controls.size(); ++i) {
            EXPECT_EQ(d.controls[i].style, controls[i].style | kChildVisible) << i;
            EXPECT_EQ(d.controls[i].id, controls[i].id) << i;
            EXPECT_EQ(d.controls[i].className, controls[i].className) << i;
            EXPECT_EQ(d.controls[i].text, controls[i].text) << i;
            EXPECT_EQ(std::vector<int16_t>({d.controls[i].x, d.controls[i].y, d.controls[i].cx, d.controls[i].cy}),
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
    for (int i = 0; i < 40; ++i) {
        PackageFile f;
        f.entry = "Данные\\f" + std::to_string(i) + ".txt";
        p.files.push_back(f);
    }
    std::map<uint16_t, std::u16string> strings;
    const ResourceItem *dialog = nullptr, *version = nullptr;
    const std::vector<ResourceItem> items = PackageResources(p);
    for (const ResourceItem& item : items) {
        EXPECT_EQ(item.language, SETUP_LANGUAGE);
        EXPECT_FALSE(item.type.isName || item.name.isName);
        if (item.type.number == SETUP_STRING_TYPE) {
            const std::vector<std::u16string> texts = ReadBlock(item.bytes);
            for (int i = 0; i < 16; ++i)
                if (!texts[i].empty()) strings[uint16_t((item.name.number - 1) * 16 + i)] = texts[i];
        } else if (item.type.number == SETUP_DIALOG_TYPE && item.name.number == IDD_WELCOME) {
            dialog = &item;
        } else if (item.type.number == SETUP_VERSION_TYPE && item.name.number == SETUP_VERSION_ID) {
            version = &item;
        } else {
            ADD_FAILURE() << "an unexpected resource of type " << item.type.number;
        }
    }
    std::map<uint16_t, std::u16string> want = {
        {IDS_PRODUCT_NAME, u"Проба"}, {IDS_MAIN_EXE, u"Проба.exe"}, {IDS_NOTICE, u"first\n \nlast"},
        {IDS_FIRST_SUBFOLDER, u"Данные"}, {IDS_FIRST_SUBFOLDER + 1, u"Данные\\Вложенная"}};
    for (int i = 0; i < 40; ++i) want[uint16_t(IDS_FIRST_FILE + i)] = Utf16(p.files[size_t(i)].entry);
    EXPECT_EQ(strings, want);

    ASSERT_NE(dialog, nullptr);
    const ReadDialog d = Read(dialog->bytes);
    std::map<uint32_t, std::string> texts;
    for (const DialogControl& c : d.controls) texts[c.id] = c.text;
    EXPECT_EQ(texts[0xFFFFFFFF], p.intro);
    EXPECT_EQ(texts.count(IDC_WELCOME_TEXT), 1u);
    EXPECT_EQ(texts.count(IDC_NOTICE_LIST), 1u);

    ASSERT_NE(version, nullptr);
    size_t end = 0;
    const Node root = ReadNode(version->bytes, 0, &end);
    EXPECT_EQ(Get32(root.value, 8), 1u << 16 | 2u);
    EXPECT_EQ(Get32(root.value, 12), 3u << 16 | 4u);
    std::map<std::u16string, std::vector<uint8_t>> values;
    for (const Node& n : root.children.at(0).children.at(0).children) values[n.key] = n.value;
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
            EXPECT_EQ(texts[i], id == IDS_FIRST_FILE ? u"data.bin" : u"") << id;
        }
        EXPECT_NE(item.name.number, IDS_PRODUCT_NAME / 16 + 1) << "a block for nothing but absent strings";
    }
}

}  // namespace
