// Reading a package: the order of its checks, and the checks of the [Package] and [Version] keys.
#include "package.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "codepage.h"
#include "description.h"
#include "dialog_fit.h"
#include "file_list.h"
#include "languages.h"
#include "package_format.h"
#include "rules.h"
#include "sha256.h"
#include "text_files.h"
#include "warnings.h"
#include "windows_names.h"

namespace {

// What the installer's buffers hold for a name, terminator excluded.
const size_t kNameChars = SETUP_NAME_CAPACITY - 1;

// A path of this machine as the description may write it, with either separator.
std::string LocalPath(std::string value) {
    std::replace(value.begin(), value.end(), '\\', '/');
    return value;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// What the packager can do about a text of a language other than the first that the code page
// lacks, and about the kit's own texts in a language.
const char kSetUnicode[] = "replace it or set Unicode = yes";

// The welcome dialog's centred line. Given, it must fit its lines in average characters;
// derived from the product name, it only warns where the dialog font's widths cut it, as the
// greeting does. what names it in messages.
void CheckIntro(Reader& r, const KeyLine& at, const std::string& what, const std::string& intro, bool given,
                const char* remedy) {
    const std::string lines = std::to_string(SETUP_INTRO_HEIGHT / SETUP_DIALOG_UNITS_PER_LINE) + " lines";
    if (!given) {
        if (!ShownWhole(intro, SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT))
            Warning(r, kIntroCut, at, "the default " + what + " " + Quote(intro) + " is wider than its " + lines +
                                          " in the welcome dialog's font and is shown cut; set " + what);
        return;
    }
    const std::string problem = FormProblem(intro, PackageTextForm(*r.package), remedy);
    if (!problem.empty()) {
        Error(r, at, what + " " + Quote(intro) + " " + problem);
        return;
    }
    if (!FitsStatic(intro, SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT))
        Error(r, at, what + " is longer than its " + lines + " of " +
                         std::to_string(SETUP_INTRO_WIDTH / SETUP_DIALOG_UNITS_PER_CHAR) +
                         " average characters in the welcome dialog; shorten it");
}

// The greeting in the language whose kit greeting this is, with the product name, measured
// with the dialog font's widths.
void CheckGreeting(Reader& r, const KeyLine& at, const std::string& greetingFormat, const std::string& productName) {
    const std::string greeting = FillName(greetingFormat, productName);
    if (!greetingFormat.empty() && !ShownWhole(greeting, SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT))
        Warning(r, kGreetingCut, at, "the greeting " + Quote(greeting) +
                                         " is wider than its line in the welcome dialog's font and is shown cut");
}

std::string GreetingOf(const KitTexts& kit, const std::string& language) {
    const auto found = kit.find(language);
    return found == kit.end() ? "" : found->second.greeting;
}

void ParseVersion(Reader& r, const KeyLine& key) {
    unsigned parts[4] = {0, 0, 0, 0};
    std::istringstream in(key.value);
    std::string part;
    int count = 0;
    bool ok = !key.value.empty();
    while (ok && std::getline(in, part, '.')) {
        ok = count < 4 && !part.empty() && part.size() <= 5 &&
             std::all_of(part.begin(), part.end(), ::isdigit) && std::stoul(part) <= 65535;
        if (ok) parts[count++] = (unsigned)std::stoul(part);
    }
    if (!ok || count < 2) {
        Error(r, key, "Version \"" + key.value + "\" is not of the form 6.0 or 6.0.0.0");
        return;
    }
    std::copy(parts, parts + 4, r.package->versionParts);
    r.package->version = key.value;
}

// The ANSI kit's installer walks names byte by byte: in a double-byte code page a
// character's second byte can be "\\" (the last byte of 表 in code page 932), which would
// put files outside the product's folder and make other payload names than the builder's.
// True when the code page was refused.
bool RefuseDoubleByte(Reader& r, const KeyLine& cp) {
    char32_t character = 0;
    std::string bytes;
    if (!SplitsIntoAscii((unsigned)std::stoul(cp.value), &character, &bytes)) return false;
    std::string hex;
    for (unsigned char b : bytes) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%s0x%02X", hex.empty() ? "" : " ", b);
        hex += byte;
    }
    const char ascii = bytes.back();
    Error(r, cp, "CodePage " + cp.value + " is a double-byte code page: it stores " + DescribeCharacter(character) +
                     " as " + hex + ", and the installer, which reads names byte by byte, would take " +
                     hex.substr(hex.size() - 4) + " for \"" + std::string(1, ascii) +
                     "\"; such a code page needs the Unicode kit: set Unicode = yes, or use a single-byte code page");
    return true;
}

// A yes-or-no key of [Package]: absent leaves *value as it is. Anything but a plain yes or no
// may be a typo of either, and a guess would turn the option on or off behind the packager's
// back: refused. False when the key is absent or refused.
bool ReadYesNo(Reader& r, Description& d, const char* lower, const char* name, bool* value) {
    auto& pkg = d.keys["package"];
    if (!pkg.count(lower)) return false;
    const KeyLine& key = pkg[lower];
    const std::string given = Lower(key.value);
    if (given != "yes" && given != "no") {
        Error(r, key, std::string(name) + " " + Quote(key.value) + " must be yes or no");
        return false;
    }
    *value = given == "yes";
    return true;
}

// The kit: the Unicode one reads every text as UTF-16, so a code page means nothing to it, and a
// CodePage given with it would say the package was checked against one. Refused rather than
// ignored.
void CheckUnicode(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (!ReadYesNo(r, d, "unicode", "Unicode", &r.package->unicode)) return;
    if (r.package->unicode && pkg.count("codepage"))
        Error(r, pkg["codepage"], "CodePage means nothing with Unicode = yes: the Unicode installer reads every "
                                  "text as UTF-16, whatever the system's code page; remove CodePage");
}

void CheckCodePage(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (!pkg.count("codepage") || r.package->unicode) return;
    const KeyLine& cp = pkg["codepage"];
    const bool digits = !cp.value.empty() && cp.value.size() <= 5 &&
                        std::all_of(cp.value.begin(), cp.value.end(), ::isdigit);
    if (!digits)
        Error(r, cp, "CodePage \"" + cp.value + "\" must be the code page's number, such as 1251");
    else if (!CodePageKnown((unsigned)std::stoul(cp.value)))
        Error(r, cp, "CodePage " + cp.value + " is not a code page this machine can convert to");
    else if (!RefuseDoubleByte(r, cp))
        r.package->codePage = (unsigned)std::stoul(cp.value);
}

// What the application manifest asks for. Values are case-insensitive, as Windows reads the
// manifest's; the manifest gets the spelling Windows documents.
void CheckManifestKeys(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    auto choose = [&](const char* key, const char* name, const std::vector<std::string>& allowed,
                      const std::string& fallback) {
        if (!pkg.count(key)) return fallback;
        const KeyLine& given = pkg[key];
        for (const std::string& value : allowed)
            if (Lower(value) == Lower(given.value)) return value;
        std::string list;
        for (size_t i = 0; i < allowed.size(); ++i)
            list += (i == 0 ? "" : i + 1 == allowed.size() ? " or " : ", ") + allowed[i];
        Error(r, given, std::string(name) + " " + Quote(given.value) + " is not " + list);
        return fallback;
    };
    r.package->executionLevel = choose("executionlevel", "ExecutionLevel",
                                       {"requireAdministrator", "highestAvailable", "asInvoker"},
                                       r.package->executionLevel);
    r.package->visualStyles = choose("visualstyles", "VisualStyles", {"yes", "no"},
                                     r.package->visualStyles ? "yes" : "no") == "yes";
}

// Unattended installs are the packager's choice, never guessed from a value that is neither.
void CheckUnattended(Reader& r, Description& d) {
    ReadYesNo(r, d, "unattended", "Unattended", &r.package->unattended);
}

// The exit codes and the launch change what a deployment tool or the user sees after the run;
// a value that is none of the words may be a typo of any of them, and is never guessed.
void CheckDeployment(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (pkg.count("exitcodes")) {
        const KeyLine& key = pkg["exitcodes"];
        if (Lower(key.value) == "msi") r.package->msiExitCodes = true;
        else Error(r, key, "ExitCodes " + Quote(key.value) + " must be msi");
    }
    if (pkg.count("launch")) {
        const KeyLine& key = pkg["launch"];
        const std::string value = Lower(key.value);
        if (value == "installer" || value == "no" || value == "user") r.package->launch = value;
        else Error(r, key, "Launch " + Quote(key.value) + " must be installer, no or user");
    }
    if (pkg.count("compression")) {
        const KeyLine& key = pkg["compression"];
        const std::string value = Lower(key.value);
        if (value == "none" || value == "lzma") r.package->compression = value;
        else Error(r, key, "Compression " + Quote(key.value) + " must be none or lzma");
    }
}

// The Apps & Features entry. Publisher and ProductCode mean nothing without Register = yes, and
// a packager who gives them expects an entry: refused rather than ignored. A product code is a
// registry key's name below the Uninstall key: printable ASCII without the backslash, which
// would make it a path of keys, and without spaces at its ends, which the entry would keep
// unseen.
void CheckRegister(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    ReadYesNo(r, d, "register", "Register", &r.package->registers);
    const std::pair<const char*, const char*> entryKeys[] = {{"publisher", "Publisher"},
                                                             {"productcode", "ProductCode"},
                                                             {"uninstall", "Uninstall"},
                                                             {"quietuninstallarguments", "QuietUninstallArguments"},
                                                             {"uninstaller", "Uninstaller"}};
    for (const auto& [lower, name] : entryKeys) {
        if (!pkg.count(lower) || r.package->registers) continue;
        Error(r, pkg[lower], std::string(name) + " means nothing without Register = yes: only a registered install has an Apps & Features "
                          "entry; set Register = yes or remove the key");
    }
    if (!r.package->registers) return;
    if (pkg.count("publisher") && !pkg["publisher"].value.empty()) {
        r.package->publisher = pkg["publisher"].value;
        CheckText(r, pkg["publisher"], "Publisher", r.package->publisher, SETUP_PUBLISHER_CAPACITY - 1);
    }
    if (!pkg.count("productcode")) {
        r.package->productCode = DefaultProductCode(r.package->productName);
        return;
    }
    const KeyLine& key = pkg["productcode"];
    const std::string& code = key.value;
    const size_t most = SETUP_PRODUCT_CODE_CAPACITY - 1;
    const bool printable = std::all_of(code.begin(), code.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (code.empty())
        Error(r, key, "ProductCode is empty; give a key name such as {8A1F...}, or leave the key out for the one "
                      "derived from the product name");
    else if (!printable || code.find('\\') != std::string::npos)
        Error(r, key, "ProductCode " + Quote(code) + " must be printable ASCII characters without a backslash: it "
                      "names a registry key below ...\\CurrentVersion\\Uninstall");
    else if (code.front() == ' ' || code.back() == ' ')
        Error(r, key, "ProductCode " + Quote(code) + " begins or ends with a space; remove it");
    else if (code.size() > most)
        Error(r, key, "ProductCode is " + std::to_string(code.size()) + " characters long; the installer holds " +
                          std::to_string(most));
    else
        r.package->productCode = code;
}

// The uninstall command of the Apps & Features entry: a file the package installs, so that the
// command names something that is there after the install; its quiet form only beside it.
// Read once the file list is, which it is checked against.
void CheckUninstall(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (!r.package->registers) return;
    if (pkg.count("quietuninstallarguments") && !pkg.count("uninstall"))
        Error(r, pkg["quietuninstallarguments"], "QuietUninstallArguments means nothing without Uninstall: they follow "
                                                 "the uninstall command; name its file with Uninstall = FILE");
    if (!pkg.count("uninstall")) return;
    const KeyLine& key = pkg["uninstall"];
    if (key.value.empty()) {
        Error(r, key, "Uninstall is empty; name the package file that uninstalls it, or remove the key");
        return;
    }
    const std::string wanted = UpperCase(NormaliseEntry(key.value));
    const auto listed = std::find_if(r.package->files.begin(), r.package->files.end(),
                                     [&](const PackageFile& f) { return UpperCase(f.entry) == wanted; });
    if (listed == r.package->files.end()) {
        Error(r, key, "Uninstall " + Quote(key.value) + " is no file of the package; the Apps & Features entry would "
                      "name a command that is not installed: list it in [Files]");
        return;
    }
    r.package->uninstall = listed->entry;
    if (!pkg.count("quietuninstallarguments")) return;
    const KeyLine& arguments = pkg["quietuninstallarguments"];
    const bool printable = std::none_of(arguments.value.begin(), arguments.value.end(),
                                        [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; });
    if (arguments.value.empty())
        Error(r, arguments, "QuietUninstallArguments is empty; give the switches of a silent uninstall, such as /S, "
                            "or remove the key");
    else if (!printable)
        Error(r, arguments, "QuietUninstallArguments holds a control character; give the switches on one line");
    else if (CheckText(r, arguments, "QuietUninstallArguments", arguments.value, SETUP_QUIET_ARGUMENTS_CAPACITY - 1))
        r.package->quietUninstallArguments = arguments.value;
}

// A blank as winget's patterns mean one: ECMAScript's \s, which takes Unicode's spaces too.
bool EcmaSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The keys only --winget writes. Each is checked whenever given: a value winget's manifest
// schema refuses would otherwise be found only by whoever submits the manifests, long after
// the build. Lengths count code points, as the schema's do.
void CheckWingetKeys(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (pkg.count("packageid")) {
        const KeyLine& key = pkg["packageid"];
        const std::u32string id = CodePoints(key.value);
        const auto bad = std::find_if(id.begin(), id.end(), [](char32_t c) {
            return c < 0x20 || EcmaSpace(c) || std::u32string(U"\\/:*?\"<>|").find(c) != std::u32string::npos;
        });
        std::vector<size_t> lengths = {0};
        for (char32_t c : id) {
            if (c == '.') lengths.push_back(0);
            else ++lengths.back();
        }
        const bool shaped = lengths.size() >= 2 && lengths.size() <= 8 &&
                            std::all_of(lengths.begin(), lengths.end(), [](size_t n) { return n >= 1 && n <= 32; });
        if (bad != id.end())
            Error(r, key, "PackageId " + Quote(key.value) + " holds " + DescribeCharacter(*bad) +
                              ", which winget's PackageIdentifier forbids (blanks, control characters and \\ / : * ? \" < > |)");
        else if (!shaped)
            Error(r, key, "PackageId " + Quote(key.value) + " must be 2 to 8 names of 1 to 32 characters separated by "
                          "dots, such as Publisher.Product, as winget's PackageIdentifier is");
        else if (id.size() > 128)
            Error(r, key, "PackageId is " + std::to_string(id.size()) +
                              " characters long; winget's PackageIdentifier takes at most 128");
        else
            r.package->packageId = key.value;
    }
    if (pkg.count("license")) {
        const KeyLine& key = pkg["license"];
        const size_t length = CodePoints(key.value).size();
        if (length < 3 || length > 512)
            Error(r, key, "License is " + std::to_string(length) + " characters long; winget's License takes 3 to 512, "
                          "such as MIT or Proprietary");
        else
            r.package->license = key.value;
    }
    if (pkg.count("installerurl")) {
        const KeyLine& key = pkg["installerurl"];
        const std::u32string url = CodePoints(key.value);
        const size_t scheme = key.value.find("://");
        const std::string before = scheme == std::string::npos ? "" : Lower(key.value.substr(0, scheme));
        // ECMAScript's "." of the schema's pattern takes any character but a line's end.
        const bool oneLine = std::none_of(url.begin(), url.end(), [](char32_t c) {
            return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
        });
        if ((before != "http" && before != "https") || key.value.size() == scheme + 3 || !oneLine)
            Error(r, key, "InstallerUrl " + Quote(key.value) + " must be an http:// or https:// address on one line: "
                          "where winget downloads the installer");
        else if (url.size() > 2048)
            Error(r, key, "InstallerUrl is " + std::to_string(url.size()) +
                              " characters long; winget's InstallerUrl takes at most 2048");
        else
            r.package->installerUrl = key.value;
    }
}

// Uninstaller = yes: the kit's uninstaller becomes the package file Uninstall.exe and the
// entry's uninstall command. It is that command, so Uninstall = FILE beside it is refused, as
// is QuietUninstallArguments (its silent switch is /S), and a package file of its name, which
// one of the two would overwrite. Read once the file list is.
void CheckUninstaller(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    bool wanted = false;
    if (!ReadYesNo(r, d, "uninstaller", "Uninstaller", &wanted) || !wanted || !r.package->registers) return;
    const KeyLine& key = pkg["uninstaller"];
    bool refused = false;
    if (pkg.count("uninstall")) {
        Error(r, pkg["uninstall"], "Uninstall names the uninstall command, and Uninstaller = yes is that command; keep "
                                   "one of the two");
        refused = true;
    }
    if (pkg.count("quietuninstallarguments")) {
        Error(r, pkg["quietuninstallarguments"], "QuietUninstallArguments with Uninstaller = yes: the uninstaller's "
                                                 "silent switch is /S; remove the key");
        refused = true;
    }
    const std::string own = UpperCase(kUninstallerEntry);
    for (const PackageFile& f : r.package->files)
        if (UpperCase(f.entry) == own) {
            r.Error(f.line, std::string("the package file ") + kUninstallerEntry +
                                 " would be overwritten by the uninstaller Uninstaller = yes installs; rename it");
            refused = true;
        }
    if (r.package->files.size() >= SETUP_MAX_FILES) {
        Error(r, key, "Uninstaller = yes adds a file to a package that already holds the most the installer can "
                      "list (" + std::to_string(SETUP_MAX_FILES) + ")");
        refused = true;
    }
    if (refused) return;
    r.package->uninstaller = true;
    r.package->uninstall = kUninstallerEntry;
    r.package->quietUninstallArguments = kUninstallerQuietArguments;
    PackageFile file;
    file.entry = kUninstallerEntry;
    file.line = key.line;
    char mapped[SETUP_ENTRY_CAPACITY];
    MapResourceName(kUninstallerEntry, mapped, sizeof mapped);
    file.payloadName = UpperCase(mapped);
    r.package->files.push_back(file);
}

// The product name (it names the install folder too), the main program and the welcome
// dialog's intro line, in the first language.
void CheckNames(Reader& r, Description& d, const KitTexts& kit, std::string* mainProgram, KeyLine* mainLine) {
    auto& pkg = d.keys["package"];
    *mainLine = {"", d.headerLine, ""};
    if (!pkg.count("productname")) {
        r.Error(d.headerLine, "ProductName is missing");
    } else if (pkg["productname"].value.empty()) {
        Error(r, pkg["productname"], "ProductName is empty; name the product");
    } else {
        const KeyLine& at = pkg["productname"];
        r.package->productName = at.value;
        const std::string problem = FolderNameProblem(r.package->productName);
        if (!problem.empty())
            Error(r, at, "ProductName " + Quote(r.package->productName) + " cannot be a folder name: it " + problem);
        CheckText(r, at, "ProductName", r.package->productName, kNameChars);
        CheckGreeting(r, at, GreetingOf(kit, r.package->language), r.package->productName);
    }
    if (!pkg.count("mainprogram")) {
        r.Error(d.headerLine, "MainProgram is missing");
    } else if (pkg["mainprogram"].value.empty()) {
        Error(r, pkg["mainprogram"], "MainProgram is empty; name the program the install starts");
    } else {
        *mainLine = pkg["mainprogram"];
        *mainProgram = NormaliseEntry(mainLine->value);
        // The App Paths entry and the launch name the main program by its file name alone.
        if (mainProgram->find('\\') != std::string::npos)
            Error(r, *mainLine, "MainProgram " + Quote(mainLine->value) +
                                    " is in a subfolder; the main program must be a file at the top of the package");
        CheckText(r, *mainLine, "MainProgram", *mainProgram, kNameChars);
    }
    if (pkg.count("intro")) {
        r.package->intro = pkg["intro"].value;
        CheckIntro(r, pkg["intro"], "Intro", r.package->intro, true, kSetCodePage);
    } else {
        r.package->intro = FillName(FindLanguage(r.package->language)->introFormat, r.package->productName);
        if (!r.package->productName.empty()) CheckIntro(r, pkg["productname"], "Intro", r.package->intro, false, "");
    }
}

// The version block.
void CheckVersion(Reader& r, Description& d) {
    auto& ver = d.keys["version"];
    r.package->description = ver.count("description")
                                 ? ver["description"].value
                                 : FillName(FindLanguage(r.package->language)->descriptionFormat, r.package->productName);
    r.package->copyright = ver.count("copyright") ? ver["copyright"].value : "";
    if (ver.count("version")) ParseVersion(r, ver["version"]);
}

// The notice file the key names, read, checked and stored as the list shows it; false, with
// its problems reported, when there is none to use.
bool ReadNotice(Reader& r, const KeyLine& at, const std::string& base, const char* remedy, std::string* notice,
                std::string* path) {
    *path = Join(base, LocalPath(at.value));
    std::string text;
    struct stat info;
    if (stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !ReadWhole(*path, &text)) {
        Error(r, at, "the notice file " + *path + " cannot be read");
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    TextPlace place;
    const std::string encoding = EncodingProblem(text, &place);
    if (!encoding.empty()) {
        r.out->push_back({*path, place.line, true, "the notice " + encoding + "; save it as UTF-8", place.column});
        return false;
    }
    std::vector<NoticeNote> notes;
    *notice = StoreNotice(text, PackageTextForm(*r.package), &notes, remedy);
    for (const NoticeNote& n : notes) r.out->push_back({*path, n.at.line, true, n.text, n.at.column});
    return true;
}

void CheckNotice(Reader& r, Description& d, const std::string& base) {
    auto& pkg = d.keys["package"];
    if (!pkg.count("notice") || pkg["notice"].value.empty()) return;
    const KeyLine& at = pkg["notice"];
    std::string path;
    ReadNotice(r, at, base, kSetCodePage, &r.package->notice, &path);
    r.package->noticePath = path;
    r.package->noticeLine = at.line;
}

// The languages the installer speaks, the first one the package's own texts. True when the
// description lists them; a package that does not is Russian alone, checked as it always was.
bool CheckLanguages(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (!pkg.count("languages")) return false;
    const KeyLine& key = pkg["languages"];
    std::vector<std::string> listed;
    std::istringstream items(key.value);
    std::string item;
    bool empty = key.value.empty();
    while (std::getline(items, item, ',')) {
        const size_t begin = item.find_first_not_of(" \t"), end = item.find_last_not_of(" \t");
        item = begin == std::string::npos ? "" : item.substr(begin, end - begin + 1);
        if (item.empty()) {
            empty = true;
            continue;
        }
        const Language* language = FindLanguage(item);
        if (!language) {
            Error(r, key, "Languages lists " + Quote(item) + ", a language mkinstaller does not know; it knows " +
                              KnownLanguageCodes());
            continue;
        }
        if (std::find(listed.begin(), listed.end(), language->code) != listed.end()) {
            Error(r, key, "Languages lists " + Quote(language->code) + " twice; list each language once");
            continue;
        }
        listed.push_back(language->code);
    }
    if (empty || (!key.value.empty() && key.value.back() == ','))
        Error(r, key, "Languages " + Quote(key.value) + " must be language codes separated by commas, such as ru, en");
    if (listed.empty()) return true;
    r.package->language = listed[0];
    for (size_t i = 1; i < listed.size(); ++i) r.package->moreLanguages.push_back({listed[i], "", "", "", ""});
    return true;
}

// The texts of each language after the first, from its [Texts.LL] section: a product name and
// intro it leaves out are the first language's product name and its own default intro; a
// notice it must give, or say "same", wherever the first language has one, so that no
// language shows another's notice by an oversight.
void CheckMoreLanguages(Reader& r, Description& d, const KitTexts& kit, const std::string& base) {
    Package& p = *r.package;
    const std::string first = FindLanguage(p.language)->code;
    const std::string texts = Lower(kTextsSection) + ".";
    const KeyLine listedAt = d.keys["package"].count("languages") ? d.keys["package"]["languages"]
                                                                  : KeyLine{"", d.headerLine, ""};
    // A section of texts no language takes, written in the description or given by --set
    // alone, said where it begins.
    std::map<std::string, KeyLine> given;
    for (const auto& [section, line] : d.sectionLines) given.emplace(section, KeyLine{"", line, ""});
    for (const auto& [section, keys] : d.keys)
        if (!keys.empty()) given.emplace(section, keys.begin()->second);
    for (const auto& [section, at] : given) {
        if (section.compare(0, texts.size(), texts) != 0 || !FindLanguage(section.substr(texts.size()))) continue;
        const std::string code = section.substr(texts.size());
        const std::string name = std::string(kTextsSection) + "." + code;
        if (code == first)
            Error(r, at, "[" + name + "] gives texts for " + code + ", the first language, whose texts are "
                         "[Package]'s ProductName, Notice and Intro; move them there");
        else if (std::none_of(p.moreLanguages.begin(), p.moreLanguages.end(),
                              [&](const LanguageTexts& l) { return l.language == code; }))
            Error(r, at, "[" + name + "] gives texts for " + code + ", which Languages does not list; add " + code +
                         " to Languages or remove the section");
    }
    for (LanguageTexts& language : p.moreLanguages) {
        const Language& known = *FindLanguage(language.language);
        const std::string name = std::string(kTextsSection) + "." + known.code;
        auto& keys = d.keys[Lower(name)];
        const auto header = d.sectionLines.find(Lower(name));
        const KeyLine sectionAt = header != d.sectionLines.end() ? KeyLine{"", header->second, ""} : listedAt;
        const std::string what = "[" + name + "] ";
        const KeyLine& nameAt = keys.count("productname") ? keys["productname"] : sectionAt;
        if (!keys.count("productname")) {
            language.productName = p.productName;
        } else if (keys["productname"].value.empty()) {
            Error(r, nameAt, what + "ProductName is empty; name the product, or leave the key out for " + first + "'s");
        } else {
            language.productName = nameAt.value;
            const std::string problem = FolderNameProblem(language.productName);
            if (!problem.empty())
                Error(r, nameAt, what + "ProductName " + Quote(language.productName) + " cannot be a folder name: it " +
                                     problem);
            CheckText(r, nameAt, what + "ProductName", language.productName, kNameChars, kSetUnicode);
        }
        if (!language.productName.empty()) CheckGreeting(r, nameAt, GreetingOf(kit, known.code), language.productName);
        if (keys.count("intro")) {
            language.intro = keys["intro"].value;
            CheckIntro(r, keys["intro"], what + "Intro", language.intro, true, kSetUnicode);
        } else {
            language.intro = FillName(known.introFormat, language.productName);
            if (!language.productName.empty()) CheckIntro(r, nameAt, what + "Intro", language.intro, false, "");
        }
        if (keys.count("notice") && Lower(keys["notice"].value) == "same") {
            language.notice = p.notice;
        } else if (keys.count("notice")) {
            if (!keys["notice"].value.empty())
                ReadNotice(r, keys["notice"], base, kSetUnicode, &language.notice, &language.noticePath);
            else if (!p.noticePath.empty())
                // No notice at all is no more a choice for these users than the first one's by
                // an oversight: it says so with a file or with same.
                Error(r, keys["notice"], what + "Notice is empty: the " + known.name + " installer would show no notice where the " +
                                             first + " one shows one; give " + known.code + "'s own (Notice = FILE), or Notice = same to show the " +
                                             first + " one");
        } else if (!p.noticePath.empty()) {
            Error(r, sectionAt, what + "has no Notice: the " + known.name + " installer would show the " + first +
                                    " notice; give " + known.code + "'s own (Notice = FILE in [" + name +
                                    "]), or Notice = same to show the " + first + " one");
        }
    }
}

// The ANSI installer loads the kit's messages through the code page: a listed language whose
// messages the code page lacks would show question marks in their place.
void CheckKitTexts(Reader& r, Description& d, const KitTexts& kit) {
    if (r.package->unicode) return;
    const KeyLine& at = d.keys["package"]["languages"];
    for (const LanguageTexts& language : PackageLanguages(*r.package)) {
        const auto found = kit.find(language.language);
        if (found == kit.end()) continue;
        for (const std::string& message : found->second.messages) {
            const std::string problem = CodePageProblem(message, r.package->codePage, "set Unicode = yes");
            if (problem.empty()) continue;
            Error(r, at, "Languages lists " + language.language + ", whose messages the ANSI installer cannot show: " +
                             Quote(message) + " " + problem);
            break;
        }
    }
}

// Where the files are; false, with one error, when that is no folder.
bool CheckSource(Reader& r, Description& d, const std::string& source) {
    auto& pkg = d.keys["package"];
    if (!pkg.count("source")) return true;
    struct stat info;
    if (stat(source.c_str(), &info) != 0) {
        Error(r, pkg["source"], "the Source folder " + source + " cannot be found (" + std::strerror(errno) +
                                    "); Source is relative to the description's folder");
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        Error(r, pkg["source"], "Source " + source + " is not a folder; name the folder that holds the files");
        return false;
    }
    return true;
}

}  // namespace

bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return !in.bad();
}

std::vector<LanguageTexts> PackageLanguages(const Package& p) {
    std::vector<LanguageTexts> all = {{p.language, p.productName, p.intro, p.notice, p.noticePath}};
    all.insert(all.end(), p.moreLanguages.begin(), p.moreLanguages.end());
    return all;
}

TextForm PackageTextForm(const Package& p) { return {p.unicode, p.codePage}; }

std::string DefaultProductCode(const std::string& productName) {
    Sha256 sha;
    sha.Add(reinterpret_cast<const uint8_t*>(productName.data()), productName.size());
    std::string hex = sha.Hex().substr(0, 32);
    for (char& c : hex) c = (char)std::toupper((unsigned char)c);
    return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20) + "}";
}

uint64_t PayloadKib(const Package& p) { return (p.payloadBytes + 1023) / 1024; }

void ReadPackage(const std::string& path, const std::string& greetingFormat, Package* package,
                 std::vector<Diagnostic>* diagnostics, const std::vector<Override>& overrides,
                 const std::vector<std::string>& written) {
    ReadPackage(path, KitTexts{{"ru", {greetingFormat, {}}}}, package, diagnostics, overrides, written);
}

void ReadPackage(const std::string& path, const KitTexts& kit, Package* package, std::vector<Diagnostic>* diagnostics,
                 const std::vector<Override>& overrides, const std::vector<std::string>& written) {
    Reader r{package, diagnostics, path};
    package->descriptionPath = path;
    std::string text;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        r.Error(0, std::string("cannot read the package description: ") + std::strerror(errno));
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        r.Error(0, "is a folder, not a package description; give the description's file (such as " + path +
                       "/package.ini)");
        return;
    }
    if (!ReadWhole(path, &text)) {
        r.Error(0, std::string("cannot read the package description: ") + std::strerror(errno));
        return;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    TextPlace place;
    const std::string encoding = EncodingProblem(text, &place);
    if (!encoding.empty()) {
        diagnostics->push_back({path, place.line, true, "the description " + encoding + "; save it as UTF-8",
                                place.column});
        return;
    }
    const std::string base = FolderOf(path);
    Description d;
    ParseDescription(r, text, overrides, &d);
    CheckUnicode(r, d);
    CheckCodePage(r, d);
    CheckManifestKeys(r, d);
    CheckUnattended(r, d);
    CheckDeployment(r, d);
    const bool languagesListed = CheckLanguages(r, d);
    std::string mainProgram;
    KeyLine mainLine;
    CheckNames(r, d, kit, &mainProgram, &mainLine);
    CheckRegister(r, d);
    CheckWingetKeys(r, d);
    CheckVersion(r, d);
    auto& pkg = d.keys["package"];
    CheckNotice(r, d, base);
    CheckMoreLanguages(r, d, kit, base);
    if (languagesListed) CheckKitTexts(r, d, kit);
    const std::string source = pkg.count("source") ? Join(base, LocalPath(pkg["source"].value)) : base;
    const bool sourceOk = CheckSource(r, d, source);
    std::vector<std::string> never = written;
    never.push_back(path);
    ReadFileList(r, d, source, sourceOk, mainProgram, mainLine, never);
    CheckUninstaller(r, d);
    if (!r.package->uninstaller) CheckUninstall(r, d);
}
