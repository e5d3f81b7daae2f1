// The built sample Setup.exe: PE headers, the import list, and every resource as the installer expects it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "app_manifest.h"
#include "bitwise_crc32c.h"
#include "checksum.h"
#include "ids.h"
#include "little_endian.h"
#include "messages.h"
#include "pe_image.h"
#include "utf.h"
#include "workspace.h"

namespace {

using namespace support;

const uint32_t kChild = 0x40000000, kVisible = 0x10000000, kTabStop = 0x00010000;
const uint32_t kBorder = 0x00800000, kVScroll = 0x00200000;
const uint32_t kButton = kChild | kVisible | kTabStop | 0x300;  // push button, text centred
const uint32_t kDialogStyle = 0x90C028C6;

class SetupImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadError = image.Load(SETUP_EXE); }
    void SetUp() override { ASSERT_EQ(loadError, "") << SETUP_EXE; }
    static PeImage image;
    static std::string loadError;
};
PeImage SetupImage::image;
std::string SetupImage::loadError;

TEST_F(SetupImage, HeadersAreThoseOfAPe32GuiProgramForWindows4) {
    EXPECT_EQ(image.machine, 0x14C);
    EXPECT_EQ(image.magic, 0x10B);
    EXPECT_EQ(image.subsystem, 2);  // Windows GUI
    EXPECT_EQ(image.majorSubsystem, 4);
    EXPECT_EQ(image.minorSubsystem, 0);
    EXPECT_EQ(image.majorOs, 4);
    EXPECT_EQ(image.minorOs, 0);
    EXPECT_TRUE(image.characteristics & 0x0002) << "not executable";
    EXPECT_FALSE(image.characteristics & 0x2000) << "a DLL";
    EXPECT_FALSE(image.characteristics & 0x0001) << "relocations stripped: no ASLR";
    EXPECT_TRUE(image.dllCharacteristics & 0x0040) << "no ASLR (dynamic base)";
    EXPECT_TRUE(image.dllCharacteristics & 0x0100) << "no DEP (NX compatible)";
    EXPECT_NE(image.dataDirectory[5][1], 0u) << "no base relocations for ASLR";
    EXPECT_EQ(image.dataDirectory[9][1], 0u) << "TLS directory present";
    EXPECT_EQ(image.timeDateStamp, 0u) << "a link timestamp makes builds differ";
    EXPECT_EQ(image.checkSum, image.ComputedChecksum()) << "signing tools and scanners check it";
    bool entryInCode = false;
    for (const PeSection& s : image.sections) {
        bool executable = s.characteristics & 0x20000000, writable = s.characteristics & 0x80000000;
        EXPECT_FALSE(executable && writable) << s.name << " is writable and executable";
        if (executable && image.entryPoint >= s.virtualAddress &&
            image.entryPoint < s.virtualAddress + s.virtualSize)
            entryInCode = true;
    }
    EXPECT_TRUE(entryInCode);
}

TEST_F(SetupImage, SectionsAreSmallButThePayloadStartsOnAPageSoTheLoaderMapsIt) {
    EXPECT_EQ(image.fileAlignment, 512u);
    const PeSection* rsrc = nullptr;
    uint32_t end = 0;
    for (const PeSection& s : image.sections) {
        if (s.name == ".rsrc") rsrc = &s;
        if (s.rawSize) end = std::max(end, s.rawOffset + s.rawSize);
    }
    ASSERT_NE(rsrc, nullptr);
    EXPECT_EQ(rsrc->rawOffset % 4096, 0u);
    EXPECT_EQ(end, image.file.size()) << "bytes after the last section";
    for (const PeSection& s : image.sections) {
        if (&s != rsrc && s.rawSize && s.rawOffset < rsrc->rawOffset) {
            EXPECT_LE(s.rawOffset + s.rawSize, rsrc->rawOffset) << s.name << " overlaps .rsrc";
        }
    }
}

using Imports = std::map<std::string, std::set<std::string>>;

Imports ImportsOf(const PeImage& image) {
    Imports imported;
    for (const auto& [dll, functions] : image.imports) imported[dll].insert(functions.begin(), functions.end());
    return imported;
}

// Exactly these, so a regression the hardening relies on shows: a static SHELL32 (its
// dependencies would load from the installer's folder before SetupMain), the unbounded string
// functions, wsprintfA (up to 1,024 bytes whatever the buffer), or any heap function. The
// sample opts into nothing, so its installer is the basic stub's; stub.exe adds the option
// steps' imports and nothing else.
TEST_F(SetupImage, ImportsExactlyTheSystemServicesItUsesAndNoRuntimeOrHeap) {
    const Imports basic = {
        {"KERNEL32.DLL",
         {"GetModuleHandleA", "FindResourceA", "SizeofResource", "LoadResource", "LockResource",
          "CreateFileA", "WriteFile", "CloseHandle", "GetFileAttributesA", "CreateDirectoryA",
          // A file in the way is replaced by one written beside it under a name no other run
          // takes, flushed, then renamed over it.
          "MoveFileExA", "DeleteFileA", "GetCurrentProcessId", "FlushFileBuffers",
          "WinExec", "Sleep", "ExitProcess",
          // DLLs from the system folder only, and the shell loaded from there on demand.
          "GetProcAddress", "GetSystemDirectoryA", "LoadLibraryA"}},
        {"USER32.DLL",
         // LoadStringW: the manifest's entries checked as the string table stores them.
         {"LoadStringA", "LoadStringW", "DialogBoxParamA", "EndDialog", "PostMessageA", "SetWindowTextA",
          "SendDlgItemMessageA", "MessageBoxA", "LoadCursorA", "SetCursor"}},
        {"ADVAPI32.DLL", {"RegQueryValueA", "RegCreateKeyA", "RegQueryValueExA", "RegCloseKey"}},
    };
    EXPECT_EQ(ImportsOf(image), basic);

    Imports options = basic;
    // The unattended switches, read only when the package accepts them.
    options["KERNEL32.DLL"].insert("GetCommandLineA");
    // ExitCodes = msi: one run of a product at a time; Launch = user: the path for the shell.
    options["KERNEL32.DLL"].insert({"CreateMutexA", "GetLastError", "MultiByteToWideChar"});
    // Launch = user: the desktop must have a shell before it is asked to start the program.
    options["USER32.DLL"].insert("GetShellWindow");
    // The entries of a package that registers itself, and the uninstall commands an earlier
    // version wrote that this one no longer names.
    options["ADVAPI32.DLL"].insert({"RegCreateKeyExA", "RegSetValueExA", "RegDeleteValueA"});
    PeImage full;
    ASSERT_EQ(full.Load(KIT_DIR "/stub.exe"), "");
    EXPECT_EQ(ImportsOf(full), options);
}

TEST_F(SetupImage, EveryResourceIsTaggedRussianAndSortedForTheLookup) {
    ASSERT_FALSE(image.resources.empty());
    EXPECT_EQ(image.resourceOrder, "");
    for (const ResourceEntry& e : image.resources)
        EXPECT_EQ(e.language, SETUP_LANGUAGE) << "type " << e.type << " id " << e.id.number;
}

TEST_F(SetupImage, StringTableHoldsTheMessagesAndTheManifest) {
    for (const StubMessage& message : kStubMessages)
        EXPECT_EQ(Utf8(StringResource(image, uint16_t(message.id))), message.text) << message.id;
    const std::pair<uint16_t, const char*> strings[] = {
        {IDS_PRODUCT_NAME, "Orvanta"},
        {IDS_MAIN_EXE, "Orvanta.exe"},
        {IDS_FIRST_FILE, "Orvanta.exe"},
        {IDS_FIRST_FILE + 1, "Orvanta.htm"},
        {IDS_FIRST_FILE + 2, "Orvanta.jpg"},
        {IDS_FIRST_FILE + 3, "Uninst.bat"},
        {IDS_FIRST_FILE + 4, "Readme.txt"},
    };
    for (const auto& [id, text] : strings) EXPECT_EQ(Utf8(StringResource(image, id)), text) << id;
    // The sample does not opt in to unattended installs: its command line stays unread.
    // Nor does it register itself: no entry of the Apps & Features record.
    for (int absent : {IDS_SETUP + 1, IDS_SETUP_CANCELLED + 1, IDS_CANNOT_REGISTER + 1, IDS_UNATTENDED,
                       IDS_REGISTER_PRODUCT_CODE, IDS_REGISTER_PUBLISHER, IDS_REGISTER_VERSION, IDS_REGISTER_SIZE_KIB,
                       IDS_REGISTER_USER_FALLBACK, IDS_REGISTER_UNINSTALL, IDS_REGISTER_QUIET_ARGUMENTS,
                       IDS_FIRST_SUBFOLDER, IDS_FIRST_FILE + 5})
        EXPECT_EQ(StringResource(image, uint16_t(absent)), u"") << absent;

    std::vector<uint8_t> notice = ReadFileBytes(SAMPLE_DIR "/notice.txt");
    ASSERT_FALSE(notice.empty());
    std::u16string stored = StringResource(image, IDS_NOTICE);
    EXPECT_EQ(Utf8(stored), std::string(notice.begin(), notice.end()));
    EXPECT_LT(stored.size(), size_t(SETUP_NOTICE_CAPACITY));
    EXPECT_EQ(std::count(stored.begin(), stored.end(), u'\n'), 40);
}

// The tests name the stub's and the uninstaller's messages from one table a language and program
// (messages.h). Each must be its kit's string table entry for entry, so a text changed in
// resources/setup.rc (setup-en.rc, uninstall.rc, uninstall-en.rc) or in the table fails here,
// by name, rather than passing unseen or failing as a mystery in an end-to-end group.
TEST(KitMessages, EachLanguagesMessageTableIsTheKitsStringTableEntryForEntry) {
    const struct {
        const char* res;
        uint16_t language;
        const StubMessage* messages;
        size_t count;
    } languages[] = {
        {"common-resources.res", SETUP_LANGUAGE, kStubMessages, std::size(kStubMessages)},
        {"common-resources-en.res", 0x0409, english::kStubMessages, std::size(english::kStubMessages)},
        {"uninstall-resources.res", SETUP_LANGUAGE, uninstaller::kMessages, std::size(uninstaller::kMessages)},
        {"uninstall-resources-en.res", 0x0409, uninstaller::english::kMessages,
         std::size(uninstaller::english::kMessages)},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.res);
        ResFile kit;
        ASSERT_EQ(kit.Load(std::string(KIT_DIR "/") + l.res), "");
        std::map<unsigned, std::string> compiled, table;
        for (const ResourceEntry& e : kit.resources) {
            if (e.type != SETUP_STRING_TYPE) continue;
            EXPECT_FALSE(e.id.isName);
            EXPECT_EQ(e.language, l.language) << "block " << e.id.number;
            std::vector<std::u16string> texts;
            ASSERT_EQ(ReadStringBlock(e.bytes, &texts), "") << "block " << e.id.number;
            for (unsigned i = 0; i < 16; ++i)
                if (!texts[i].empty()) compiled[(e.id.number - 1u) * 16 + i] = Utf8(texts[i]);
        }
        ASSERT_FALSE(compiled.empty()) << "no string table in the kit";
        for (size_t i = 0; i < l.count; ++i)
            EXPECT_TRUE(table.emplace(l.messages[i].id, l.messages[i].text).second)
                << "id " << l.messages[i].id << " is in the table twice";
        for (const auto& [id, text] : table)
            EXPECT_EQ(compiled.count(id) ? compiled[id] : "(no such entry)", text) << "id " << id;
        for (const auto& [id, text] : compiled)
            EXPECT_EQ(table.count(id), 1u) << "id " << id << " \"" << text << "\" is missing from the table";
    }
}

// The one message written in the stub's code rather than its string table, found whole (a
// string of its own, terminated) in the kit's ANSI stubs.
TEST(KitMessages, TheMessageInTheStubsCodeIsTheTables) {
    for (const std::string name : {"stub.exe", "stub-basic.exe"}) {
        const std::string stub = ReadFile(KIT_DIR "/" + name);
        ASSERT_FALSE(stub.empty()) << name;
        EXPECT_NE(stub.find(std::string(1, '\0') + kDialogBoxFailed + std::string(1, '\0')), std::string::npos) << name;
    }
}

struct ExpectedItem {
    uint32_t id;
    const char* className;
    const char* text;  // nullptr: the text is the icon ordinal IDI_SETUP
    int16_t x, y, cx, cy;
    uint32_t style, exStyle;
};

struct ExpectedDialog {
    uint16_t id;
    bool extended;
    uint32_t exStyle;
    int16_t x, y, cx, cy;
    std::vector<ExpectedItem> items;
};

TEST_F(SetupImage, DialogTemplatesMatchTheirLayout) {
    const uint32_t text = kChild | kVisible;
    const ExpectedDialog dialogs[] = {
        {10, true, 0x1, 0, 1, 192, 144,
         {{1, "BUTTON", "Да", 32, 124, 50, 14, kButton, 0},
          {2, "BUTTON", "Нет", 107, 124, 50, 14, kButton, 0},
          {105, "STATIC", "Привет!", 8, 5, 124, 8, text, 0},
          {0xFFFFFFFF, "STATIC",
           "Перед установкой программы просмотра изображений Orvanta согласитесь c:", 8, 20, 176,
           18, text | 0x1, 0},
          {100, "LISTBOX", "", 8, 42, 176, 75,
           text | kBorder | kVScroll | kTabStop | 0x1 | 0x80 | 0x100 | 0x800, 0}}},
        {11, false, 0, 0, 0, 168, 62,
         {{6, "BUTTON", "Да", 24, 38, 50, 14, kButton, 0},
          {7, "BUTTON", "Нет", 91, 38, 50, 14, kButton, 0},
          {0xFFFF, "STATIC",
           "На этом компьютере уже есть версия данной программы. Хотите заменить старые файлы на "
           "новые?",
           8, 5, 151, 27, text, 0}}},
        {12, true, 0, 0, 39, 199, 66,
         {{1, "BUTTON", "Да", 34, 42, 50, 14, kButton, 0},
          {2, "BUTTON", "Нет", 111, 42, 50, 14, kButton, 0},
          {101, "EDIT", "", 8, 20, 168, 12, text | kBorder | kTabStop, 0},
          {0xFFFFFFFF, "STATIC", "Выберите папку для установки туда программы:", 8, 5, 180, 8, text, 0},
          {104, "BUTTON", "...", 176, 20, 16, 12, kButton | 0xC00, 0x200}}},
        {13, false, 0, 0, 39, 180, 23,
         {{102, "STATIC", "...", 29, 6, 143, 8, text, 0},
          {0xFFFF, "STATIC", nullptr, 0, 0, 20, 20, text | 0x3 | 0x800, 0}}},
    };
    for (const ExpectedDialog& want : dialogs) {
        SCOPED_TRACE("dialog " + std::to_string(want.id));
        const ResourceEntry* entry = image.Find(5, want.id);
        ASSERT_NE(entry, nullptr);
        Dialog got;
        ASSERT_EQ(ParseDialog(entry->bytes, &got), "");
        EXPECT_EQ(got.extended, want.extended);
        EXPECT_EQ(got.style, kDialogStyle);
        EXPECT_EQ(got.exStyle, want.exStyle);
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}),
                  (std::vector<int>{want.x, want.y, want.cx, want.cy}));
        EXPECT_FALSE(got.hasMenu);
        EXPECT_FALSE(got.hasClass);
        EXPECT_EQ(got.title, u"");
        EXPECT_EQ(got.pointSize, 8);
        EXPECT_EQ(got.fontName, u"MS Sans Serif");
        ASSERT_EQ(got.items.size(), want.items.size());
        for (size_t i = 0; i < want.items.size(); ++i) {
            const ExpectedItem& w = want.items[i];
            const DialogItem& g = got.items[i];
            SCOPED_TRACE("control " + std::to_string(i));
            EXPECT_EQ(g.id, w.id);
            std::u16string className = g.className;
            for (char16_t& c : className) c = char16_t(c >= u'a' && c <= u'z' ? c - 32 : c);
            EXPECT_EQ(Utf8(className), w.className);
            if (w.text) {
                EXPECT_FALSE(g.textIsOrdinal);
                EXPECT_EQ(Utf8(g.text), w.text);
            } else {
                EXPECT_TRUE(g.textIsOrdinal);
                EXPECT_EQ(g.textOrdinal, 2);
            }
            EXPECT_EQ((std::vector<int>{g.x, g.y, g.cx, g.cy}),
                      (std::vector<int>{w.x, w.y, w.cx, w.cy}));
            EXPECT_EQ(g.style, w.style) << std::hex << g.style << " vs " << w.style;
            EXPECT_EQ(g.exStyle, w.exStyle);
        }
    }
}

TEST_F(SetupImage, IconIsOne32x32ImageOf16Colours) {
    const ResourceEntry* group = image.Find(14, 2);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->bytes.size(), 6u + 14u);
    const std::vector<uint8_t>& g = group->bytes;
    EXPECT_EQ(Get16(g, 2), 1);  // icon
    EXPECT_EQ(Get16(g, 4), 1);  // one image
    EXPECT_EQ(g[6], 32);
    EXPECT_EQ(g[7], 32);
    EXPECT_EQ(g[8], 16);
    EXPECT_EQ(Get16(g, 12), 4);  // bits per pixel
    const ResourceEntry* icon = image.Find(3, Get16(g, 18));
    ASSERT_NE(icon, nullptr);
    ASSERT_GE(icon->bytes.size(), 40u);
    EXPECT_EQ(icon->bytes[4], 32);
    EXPECT_EQ(icon->bytes[14], 4);
}

TEST_F(SetupImage, VersionBlockNamesVersion6AndTheMaker) {
    const ResourceEntry* entry = image.Find(16, 1);
    ASSERT_NE(entry, nullptr);
    VersionNode root;
    size_t end = 0;
    ASSERT_EQ(ReadVersionNode(entry->bytes, 0, &root, &end), "");
    EXPECT_EQ(end, entry->bytes.size()) << "the block is its root node";
    EXPECT_EQ(root.key, u"VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), 52u);
    auto dword = [&](int i) { return Get32(root.value, 4 * size_t(i)); };
    EXPECT_EQ(dword(0), 0xFEEF04BDu);
    EXPECT_EQ(dword(2), 0x00060000u);  // file version 6.0
    EXPECT_EQ(dword(3), 0u);           // .0.0
    EXPECT_EQ(dword(4), 0x00060000u);  // product version 6.0
    EXPECT_EQ(dword(5), 0u);
    EXPECT_EQ(dword(6), 0u);  // flags mask
    EXPECT_EQ(dword(7), 0u);  // flags
    EXPECT_EQ(dword(8), 4u);  // 32-bit Windows
    EXPECT_EQ(dword(9), 1u);  // application
    EXPECT_EQ(dword(10), 0u);
    EXPECT_EQ(dword(11), 0u);
    EXPECT_EQ(dword(12), 0u);

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& stringInfo = root.children[0];
    EXPECT_EQ(stringInfo.key, u"StringFileInfo");
    ASSERT_EQ(stringInfo.children.size(), 1u);
    const VersionNode& table = stringInfo.children[0];
    EXPECT_EQ(table.key, u"040904e4");
    const std::pair<const char*, const char*> values[] = {
        {"FileDescription", "Установка Orvanta (Orvanta Labs)"},
        {"FileVersion", "6.0"},
        {"LegalCopyright", "© Orvanta Labs"},
        {"ProductVersion", "6.0"},
    };
    ASSERT_EQ(table.children.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Utf8(table.children[i].key), values[i].first);
        EXPECT_EQ(Utf8(table.children[i].text), values[i].second);
    }
    const VersionNode& varInfo = root.children[1];
    EXPECT_EQ(varInfo.key, u"VarFileInfo");
    ASSERT_EQ(varInfo.children.size(), 1u);
    EXPECT_EQ(varInfo.children[0].key, u"Translation");
    EXPECT_EQ(varInfo.children[0].value, (std::vector<uint8_t>{0x09, 0x04, 0xE4, 0x04}));
}

// What Windows reads before the installer runs. The values are Microsoft's: the Ids of
// Windows Vista, 7, 8, 8.1 and 10 (11 reads 10's), and the common controls 6 as every
// program with visual styles names them.
TEST_F(SetupImage, TheApplicationManifestAsksForAdministratorsTheWindowsVersionsDpiAndVisualStyles) {
    size_t manifests = 0;
    for (const ResourceEntry& e : image.resources) manifests += e.type == SETUP_APP_MANIFEST_TYPE;
    EXPECT_EQ(manifests, 1u);
    const ResourceEntry* entry = image.Find(SETUP_APP_MANIFEST_TYPE, SETUP_APP_MANIFEST_ID);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->language, SETUP_LANGUAGE);
    AppManifest manifest;
    ASSERT_EQ(ReadAppManifest(entry->bytes, &manifest), "");
    EXPECT_EQ(manifest.encoding, "UTF-8");
    EXPECT_EQ(manifest.identity["type"], "win32");
    EXPECT_EQ(manifest.identity["version"], "6.0.0.0");
    EXPECT_EQ(manifest.executionLevel, "requireAdministrator");
    EXPECT_EQ(manifest.uiAccess, "false");
    std::set<std::string> ids(manifest.supportedOs.begin(), manifest.supportedOs.end());
    EXPECT_EQ(ids.size(), manifest.supportedOs.size()) << "an Id given twice";
    EXPECT_EQ(ids, (std::set<std::string>{"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                                          "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                                          "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}));
    EXPECT_EQ(manifest.dpiAware, "true");
    ASSERT_EQ(manifest.dependencies.size(), 1u);
    std::map<std::string, std::string> controls = manifest.dependencies[0];
    const std::string architecture = controls["processorArchitecture"];
    EXPECT_TRUE(architecture == "x86" || architecture == "*") << architecture;
    controls.erase("processorArchitecture");
    EXPECT_EQ(controls, (std::map<std::string, std::string>{{"type", "win32"},
                                                            {"name", "Microsoft.Windows.Common-Controls"},
                                                            {"version", "6.0.0.0"},
                                                            {"publicKeyToken", "6595b64144ccf1df"},
                                                            {"language", "*"}}));
}

// The sample's files in list order: payload name and source.
const std::pair<const char16_t*, std::string> kPayloads[] = {
    {u"ORVANTA_EXE", ORVANTA_EXE},
    {u"ORVANTA_HTM", SAMPLE_DIR "/files/Orvanta.htm"},
    {u"ORVANTA_JPG", SAMPLE_DIR "/files/Orvanta.jpg"},
    {u"UNINST_BAT", SAMPLE_DIR "/files/Uninst.bat"},
    {u"README_TXT", SAMPLE_DIR "/files/Readme.txt"},
};

TEST_F(SetupImage, EveryListedFileHasItsExactBytesUnderItsMappedName) {
    size_t named = 0, numbered = 0;
    for (const ResourceEntry& e : image.resources)
        if (e.type == SETUP_PAYLOAD_TYPE) ++(e.id.isName ? named : numbered);
    EXPECT_EQ(named, 5u);
    EXPECT_EQ(numbered, 1u) << "raw data under a number: only the checksum list";
    for (const auto& [name, path] : kPayloads) {
        const ResourceEntry* entry = image.Find(SETUP_PAYLOAD_TYPE, name);
        ASSERT_NE(entry, nullptr) << path;
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        EXPECT_TRUE(entry->bytes == bytes) << path;
    }
}

// The manifest's entries as the image's string table holds them, for ManifestChecksum.
const void* SampleEntry(void* context, unsigned id, unsigned* count) {
    static std::map<unsigned, std::u16string> read;
    auto& entry = read[id] = StringResource(*static_cast<const PeImage*>(context), uint16_t(id));
    *count = unsigned(entry.size());
    return entry.data();
}

TEST_F(SetupImage, TheChecksumListHoldsEachFilesCrc32cInListOrderThenTheManifests) {
    const ResourceEntry* list = image.Find(SETUP_CHECKSUMS_TYPE, SETUP_CHECKSUMS_ID);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->language, SETUP_LANGUAGE);
    ASSERT_EQ(list->bytes.size(), (std::size(kPayloads) + 1) * SETUP_CHECKSUM_SIZE);
    for (size_t i = 0; i < std::size(kPayloads); ++i) {
        std::vector<uint8_t> bytes = ReadFileBytes(kPayloads[i].second);
        ASSERT_FALSE(bytes.empty()) << kPayloads[i].second;
        EXPECT_EQ(Get32(list->bytes, SETUP_CHECKSUM_SIZE * i), BitwiseCrc32c(bytes.data(), bytes.size())) << kPayloads[i].second;
    }
    // The names, read back from the image: every entry the installer reads, as it reads them.
    unsigned files = 0;
    const unsigned names = ManifestChecksum(SampleEntry, const_cast<PeImage*>(&image), &files);
    EXPECT_EQ(files, std::size(kPayloads));
    EXPECT_EQ(Get32(list->bytes, SETUP_CHECKSUM_SIZE * std::size(kPayloads)), names);
}

}  // namespace
