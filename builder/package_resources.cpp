// Writing a package's string table, welcome dialog and version block byte for byte as the loader and the dialog manager read them.
#include "package_resources.h"

#include <algorithm>
#include <map>

#include "codepage.h"
#include "ids.h"
#include "languages.h"
#include "package_format.h"
#include "text.h"

namespace {

// The Windows values of the names the dialogs are written in (windows.h spells them so); ids.h
// composes the dialog and button styles from them.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_CAPTION = 0x00C00000,
                   WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000, WS_TABSTOP = 0x00010000;
constexpr uint32_t DS_SYSMODAL = 0x0002, DS_3DLOOK = 0x0004, DS_SETFONT = 0x0040, DS_MODALFRAME = 0x0080,
                   DS_CENTER = 0x0800, DS_CONTEXTHELP = 0x2000;
constexpr uint32_t WS_EX_DLGMODALFRAME = 0x0001;
constexpr uint32_t BS_PUSHBUTTON = 0x0000, BS_CENTER = 0x0300;
constexpr uint32_t SS_LEFT = 0x0000, SS_CENTER = 0x0001;
constexpr uint32_t LBS_NOTIFY = 0x0001, LBS_USETABSTOPS = 0x0080, LBS_NOINTEGRALHEIGHT = 0x0100,
                   LBS_EXTENDEDSEL = 0x0800;
constexpr uint32_t IDOK = 1, IDCANCEL = 2;
constexpr uint32_t kNoId = 0xFFFFFFFF;  // -1, a control the program never asks for
constexpr uint32_t VOS__WINDOWS32 = 0x00000004, VFT_APP = 0x00000001;

// The version block's texts are in US English, Windows Latin 1, as the version API's callers
// look them up first; a Unicode installer's say code page 1200, UTF-16.
const char kVersionStringTable[] = "040904e4", kUnicodeVersionStringTable[] = "040904b0";
constexpr uint16_t kVersionLanguage = 0x0409, kVersionCodePage = 0x04E4, kUnicodeVersionCodePage = 0x04B0;

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD, kFixedInfoVersion = 0x00010000;
constexpr uint16_t kBinaryValue = 0, kTextValue = 1;
constexpr unsigned kStringsPerBlock = 16;
// The dialog font's character set: DEFAULT_CHARSET, the resource compiler's default for FONT.
constexpr uint8_t kDefaultCharset = 1;

class Bytes {
public:
    void Put16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void Put32(uint32_t v) {
        Put16(uint16_t(v));
        Put16(uint16_t(v >> 16));
    }
    void PutUnits(const std::u16string& units) {
        for (char16_t u : units) Put16(u);
    }
    // A zero-terminated UTF-16 string, as dialog templates and version blocks hold them.
    void PutTerminated(const std::u16string& units) {
        PutUnits(units);
        Put16(0);
    }
    // The structures of both formats start on 32-bit boundaries, counted from the resource's start.
    void Align4() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    void Set16(size_t at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
    std::vector<uint8_t> bytes;
};

ResourceItem Item(uint16_t type, uint16_t id, std::vector<uint8_t> bytes, uint16_t language = SETUP_LANGUAGE) {
    ResourceItem item;
    item.type.number = type;
    item.name.number = id;
    item.language = language;
    item.bytes = std::move(bytes);
    return item;
}

// A node of a version block: its length, its value's length, its type, its key, then its value
// and its children, each on a 32-bit boundary. A length leaves out the padding after the node.
struct VersionNode {
    std::u16string key;
    uint16_t type = kBinaryValue;
    uint16_t valueLength = 0;  // bytes for binary values, UTF-16 units with the terminator for text
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;
};

void PutNode(Bytes* b, const VersionNode& node) {
    const size_t start = b->bytes.size();
    b->Put16(0);
    b->Put16(node.valueLength);
    b->Put16(node.type);
    b->PutTerminated(node.key);
    b->Align4();
    b->bytes.insert(b->bytes.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        b->Align4();
        PutNode(b, child);
    }
    b->Set16(start, uint16_t(b->bytes.size() - start));
}

VersionNode TextValue(const std::string& key, const std::string& text) {
    VersionNode node;
    node.key = ResourceText(key);
    node.type = kTextValue;
    Bytes value;
    const std::u16string units = ResourceText(text);
    value.PutTerminated(units);
    node.valueLength = uint16_t(units.size() + 1);
    node.value = value.bytes;
    return node;
}

VersionNode Container(const std::string& key, uint16_t type) {
    VersionNode node;
    node.key = ResourceText(key);
    node.type = type;
    return node;
}

// Text as a label shows it as typed: each "&" doubled (CopyForLabel).
std::string ForLabel(const std::string& text) {
    std::string shown(2 * text.size() + 1, '\0');
    CopyForLabel(&shown[0], unsigned(shown.size()), text.c_str());
    shown.resize(TextLength(shown.c_str()));
    return shown;
}

// The welcome dialog in a language: the greeting, which the stub fills in with the product
// name, the package's intro line (a label), the notice list and the two answers.
DialogTemplate WelcomeDialog(const Language& language, const std::string& intro) {
    DialogTemplate d;
    d.style = SETUP_DIALOG_STYLE;
    d.exStyle = WS_EX_DLGMODALFRAME;
    d.x = 0, d.y = 1, d.cx = 192, d.cy = 144;
    d.pointSize = 8;
    d.font = "MS Sans Serif";
    auto add = [&](const std::string& text, uint32_t id, const char* className, uint32_t style, int x, int y, int cx,
                   int cy) {
        d.controls.push_back({text, className, id, style, int16_t(x), int16_t(y), int16_t(cx), int16_t(cy)});
    };
    add(language.yes, IDOK, "BUTTON", SETUP_BUTTON, 32, 124, 50, 14);
    add(language.no, IDCANCEL, "BUTTON", SETUP_BUTTON, 107, 124, 50, 14);
    add(language.greetingPlaceholder, IDC_WELCOME_TEXT, "STATIC", SS_LEFT, 8, 5, SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT);
    add(ForLabel(intro), kNoId, "STATIC", SS_CENTER, 8, 20, SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT);
    add("", IDC_NOTICE_LIST, "LISTBOX",
        WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL, 8,
        42, SETUP_NOTICE_WIDTH, SETUP_NOTICE_HEIGHT);
    return d;
}

}  // namespace

std::u16string ResourceText(const std::string& utf8) {
    std::u16string units = Utf16(utf8);
    units.erase(std::remove(units.begin(), units.end(), u'\0'), units.end());
    return units;
}

std::vector<ResourceItem> StringTableBlocks(const std::vector<std::pair<uint16_t, std::string>>& strings,
                                            uint16_t language) {
    std::map<uint16_t, std::vector<std::u16string>> blocks;
    for (const auto& [id, text] : strings) {
        std::vector<std::u16string>& block = blocks[uint16_t(id / kStringsPerBlock + 1)];
        block.resize(kStringsPerBlock);
        block[id % kStringsPerBlock] = ResourceText(text);
    }
    std::vector<ResourceItem> items;
    for (const auto& [number, texts] : blocks) {
        Bytes b;
        for (const std::u16string& text : texts) {
            b.Put16(uint16_t(text.size()));
            b.PutUnits(text);
        }
        items.push_back(Item(SETUP_STRING_TYPE, number, std::move(b.bytes), language));
    }
    return items;
}

const uint8_t* FindStringEntry(const std::vector<ResourceItem>& items, unsigned id, size_t* units, uint16_t language) {
    *units = 0;
    // The block's copy the loader takes for a user of that language; a package's own blocks are
    // each either under every language it speaks or once, language-neutral, so the order among
    // these matters only for the kit's.
    const ResourceItem* block = nullptr;
    auto rank = [&](const ResourceItem& item) {
        return item.language == kNeutralLanguage ? 0 : item.language == language ? 1 : item.language == 0x0409 ? 2 : 3;
    };
    for (const ResourceItem& item : items) {
        if (item.type.isName || item.type.number != SETUP_STRING_TYPE || item.name.isName ||
            item.name.number != id / 16 + 1)
            continue;
        if (!block || rank(item) < rank(*block) || (rank(item) == rank(*block) && item.language < block->language))
            block = &item;
    }
    if (!block) return nullptr;
    size_t at = 0;
    for (unsigned index = 0; at + 2 <= block->bytes.size(); ++index) {
        const size_t length = block->bytes[at] | block->bytes[at + 1] << 8;
        at += 2;
        if (at + 2 * length > block->bytes.size()) return nullptr;
        if (index == id % 16) {
            *units = length;
            return length ? block->bytes.data() + at : nullptr;
        }
        at += 2 * length;
    }
    return nullptr;
}

std::vector<uint8_t> DialogBytes(const DialogTemplate& d) {
    Bytes b;
    const uint16_t kExtendedVersion = 1, kExtendedSignature = 0xFFFF;
    b.Put16(kExtendedVersion);
    b.Put16(kExtendedSignature);
    b.Put32(0);  // help context
    b.Put32(d.exStyle);
    b.Put32(d.style | DS_SETFONT);  // the font below is read only with DS_SETFONT
    b.Put16(uint16_t(d.controls.size()));
    for (int16_t v : {d.x, d.y, d.cx, d.cy}) b.Put16(uint16_t(v));
    b.Put16(0);  // no menu
    b.Put16(0);  // the dialog manager's own class
    b.Put16(0);  // no title
    b.Put16(d.pointSize);
    b.Put16(0);  // the font's weight: normal
    b.bytes.push_back(0);  // not italic
    b.bytes.push_back(kDefaultCharset);
    b.PutTerminated(ResourceText(d.font));
    for (const DialogControl& c : d.controls) {
        b.Align4();
        b.Put32(0);  // help context
        b.Put32(0);  // extended style
        b.Put32(WS_CHILD | WS_VISIBLE | c.style);
        for (int16_t v : {c.x, c.y, c.cx, c.cy}) b.Put16(uint16_t(v));
        b.Put32(c.id);
        b.PutTerminated(ResourceText(c.className));
        b.PutTerminated(ResourceText(c.text));
        b.Put16(0);  // no creation data
    }
    return b.bytes;
}

std::vector<uint8_t> VersionBytes(const VersionBlock& v) {
    Bytes fixed;
    fixed.Put32(kFixedInfoSignature);
    fixed.Put32(kFixedInfoVersion);
    for (const uint16_t* numbers : {v.fileVersion, v.productVersion}) {
        fixed.Put32(uint32_t(numbers[0]) << 16 | numbers[1]);
        fixed.Put32(uint32_t(numbers[2]) << 16 | numbers[3]);
    }
    fixed.Put32(0);  // flags mask
    fixed.Put32(0);  // flags
    fixed.Put32(v.fileOs);
    fixed.Put32(v.fileType);
    fixed.Put32(0);  // subtype
    fixed.Put32(0);  // date, high and low
    fixed.Put32(0);

    VersionNode root = Container("VS_VERSION_INFO", kBinaryValue);
    root.value = fixed.bytes;
    root.valueLength = uint16_t(fixed.bytes.size());
    VersionNode table = Container(v.stringTable, kTextValue);
    for (const auto& [key, value] : v.strings) table.children.push_back(TextValue(key, value));
    VersionNode strings = Container("StringFileInfo", kTextValue);
    strings.children.push_back(table);
    VersionNode translation = Container("Translation", kBinaryValue);
    Bytes pair;
    pair.Put16(v.translation[0]);
    pair.Put16(v.translation[1]);
    translation.value = pair.bytes;
    translation.valueLength = uint16_t(pair.bytes.size());
    VersionNode variables = Container("VarFileInfo", kTextValue);
    variables.children.push_back(translation);
    root.children = {strings, variables};
    Bytes b;
    PutNode(&b, root);
    return b.bytes;
}

// The lists' blocks hold nothing of a language: no named entry shares a block with a list.
// The registered entry's version is at most "65535.65535.65535.65535", its size at most a
// DWORD's ten digits (the payload's limit in KiB is far below).
static_assert(SETUP_VERSION_CAPACITY - 1 >= 4 * 5 + 3 && SETUP_SIZE_CAPACITY - 1 >= 10 &&
                  uint64_t(SETUP_MAX_PAYLOAD_MIB) * 1024 <= 0xFFFFFFFFu,
              "the registered entry's version and size fit their buffers");
static_assert(IDS_UNATTENDED / 16 < IDS_FIRST_SUBFOLDER / 16 && IDS_LAUNCH / 16 < IDS_FIRST_SUBFOLDER / 16 &&
                  IDS_COMPRESSION / 16 < IDS_FIRST_SUBFOLDER / 16,
              "the manifest's named entries and its lists lie in blocks of their own");

namespace {

// A package of one language tags its lists with it, as every resource of its own; one of
// several writes them once, language-neutral, where every language's user finds them.
uint16_t ListLanguage(const Package& p) {
    const std::vector<LanguageTexts> languages = PackageLanguages(p);
    return languages.size() == 1 ? FindLanguage(languages[0].language)->id : kNeutralLanguage;
}

}  // namespace

std::vector<std::pair<uint16_t, std::string>> ManifestEntries(const Package& p, const LanguageTexts& texts) {
    std::vector<std::pair<uint16_t, std::string>> named;
    if (!texts.productName.empty()) named.push_back({IDS_PRODUCT_NAME, texts.productName});
    if (!p.mainProgram.empty()) named.push_back({IDS_MAIN_EXE, p.mainProgram});
    if (!texts.notice.empty()) named.push_back({IDS_NOTICE, texts.notice});
    if (p.unattended) named.push_back({IDS_UNATTENDED, "1"});
    if (p.msiExitCodes) named.push_back({IDS_EXIT_CODES, "msi"});
    if (p.launch != "installer") named.push_back({IDS_LAUNCH, p.launch});
    if (p.compression != "none") named.push_back({IDS_COMPRESSION, p.compression});
    if (p.registers) {
        named.push_back({IDS_REGISTER_PRODUCT_CODE, p.productCode});
        if (!p.publisher.empty()) named.push_back({IDS_REGISTER_PUBLISHER, p.publisher});
        named.push_back({IDS_REGISTER_VERSION, p.version});
        named.push_back({IDS_REGISTER_SIZE_KIB, std::to_string(PayloadKib(p))});
        if (p.executionLevel != "requireAdministrator") named.push_back({IDS_REGISTER_USER_FALLBACK, "1"});
        if (!p.uninstall.empty()) named.push_back({IDS_REGISTER_UNINSTALL, p.uninstall});
        if (!p.quietUninstallArguments.empty())
            named.push_back({IDS_REGISTER_QUIET_ARGUMENTS, p.quietUninstallArguments});
    }
    return named;
}

std::vector<ResourceItem> PackageResources(const Package& p) {
    std::vector<ResourceItem> items;
    for (const LanguageTexts& texts : PackageLanguages(p)) {
        const Language& language = *FindLanguage(texts.language);
        const std::vector<std::pair<uint16_t, std::string>> named = ManifestEntries(p, texts);
        for (ResourceItem& item : StringTableBlocks(named, language.id)) items.push_back(std::move(item));
        items.push_back(Item(SETUP_DIALOG_TYPE, IDD_WELCOME, DialogBytes(WelcomeDialog(language, texts.intro)), language.id));
    }
    std::vector<std::pair<uint16_t, std::string>> lists;
    for (size_t i = 0; i < p.folders.size(); ++i) lists.push_back({uint16_t(IDS_FIRST_SUBFOLDER + i), p.folders[i]});
    for (size_t i = 0; i < p.files.size(); ++i) lists.push_back({uint16_t(IDS_FIRST_FILE + i), p.files[i].entry});
    for (ResourceItem& item : StringTableBlocks(lists, ListLanguage(p))) items.push_back(std::move(item));

    VersionBlock version;
    for (int i = 0; i < 4; ++i) version.fileVersion[i] = version.productVersion[i] = uint16_t(p.versionParts[i]);
    version.fileOs = VOS__WINDOWS32;
    version.fileType = VFT_APP;
    version.stringTable = p.unicode ? kUnicodeVersionStringTable : kVersionStringTable;
    version.strings = {{"FileDescription", p.description},
                       {"FileVersion", p.version},
                       {"LegalCopyright", p.copyright},
                       {"ProductVersion", p.version}};
    version.translation[0] = kVersionLanguage;
    version.translation[1] = p.unicode ? kUnicodeVersionCodePage : kVersionCodePage;
    items.push_back(Item(SETUP_VERSION_TYPE, SETUP_VERSION_ID, VersionBytes(version)));
    return items;
}
