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
#include "package_format.h"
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

// The welcome dialog's centred line. Given, it must fit its lines in average characters;
// derived from the product name, it only warns where the dialog font's widths cut it, as the
// greeting does.
void CheckIntro(Reader& r, const KeyLine& at, bool given) {
    const std::string& intro = r.package->intro;
    const std::string lines = std::to_string(SETUP_INTRO_HEIGHT / SETUP_DIALOG_UNITS_PER_LINE) + " lines";
    if (!given) {
        if (!ShownWhole(intro, SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT))
            Warning(r, kIntroCut, at, "the default Intro " + Quote(intro) + " is wider than its " + lines +
                                          " in the welcome dialog's font and is shown cut; set Intro");
        return;
    }
    const std::string problem = CodePageProblem(intro, r.package->codePage);
    if (!problem.empty()) {
        Error(r, at, "Intro " + Quote(intro) + " " + problem);
        return;
    }
    if (!FitsStatic(intro, SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT))
        Error(r, at, "Intro is longer than its " + lines + " of " +
                         std::to_string(SETUP_INTRO_WIDTH / SETUP_DIALOG_UNITS_PER_CHAR) +
                         " average characters in the welcome dialog; shorten it");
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
                     "\"; such a code page needs the Unicode kit, which this mkinstaller does not have; use a "
                     "single-byte code page");
    return true;
}

void CheckCodePage(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (!pkg.count("codepage")) return;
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

// Unattended installs are the packager's choice; anything but a plain yes or no may be a typo
// of either, and guessing would turn the switches on or off behind the packager's back.
void CheckUnattended(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (!pkg.count("unattended")) return;
    const KeyLine& key = pkg["unattended"];
    const std::string value = Lower(key.value);
    if (value == "yes" || value == "no") r.package->unattended = value == "yes";
    else Error(r, key, "Unattended " + Quote(key.value) + " must be yes or no");
}

// The product name (it names the install folder too), the main program and the welcome
// dialog's intro line.
void CheckNames(Reader& r, Description& d, const std::string& greetingFormat, std::string* mainProgram,
                KeyLine* mainLine) {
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
        std::string greeting = greetingFormat;
        size_t slot = greeting.find("%s");
        if (slot != std::string::npos) greeting.replace(slot, 2, r.package->productName);
        if (!greetingFormat.empty() && !ShownWhole(greeting, SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT))
            Warning(r, kGreetingCut, at, "the greeting " + Quote(greeting) +
                                             " is wider than its line in the welcome dialog's font and is shown cut");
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
        CheckIntro(r, pkg["intro"], true);
    } else {
        r.package->intro = "Перед установкой программы " + r.package->productName + " согласитесь c:";
        if (!r.package->productName.empty()) CheckIntro(r, pkg["productname"], false);
    }
}

// The version block.
void CheckVersion(Reader& r, Description& d) {
    auto& ver = d.keys["version"];
    r.package->description = ver.count("description") ? ver["description"].value
                                                      : "Установка " + r.package->productName;
    r.package->copyright = ver.count("copyright") ? ver["copyright"].value : "";
    if (ver.count("version")) ParseVersion(r, ver["version"]);
}

void CheckNotice(Reader& r, Description& d, const std::string& base) {
    auto& pkg = d.keys["package"];
    if (!pkg.count("notice") || pkg["notice"].value.empty()) return;
    const KeyLine& at = pkg["notice"];
    const std::string noticePath = Join(base, LocalPath(at.value));
    r.package->noticePath = noticePath;
    r.package->noticeLine = at.line;
    std::string text;
    struct stat info;
    if (stat(noticePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !ReadWhole(noticePath, &text)) {
        Error(r, at, "the notice file " + noticePath + " cannot be read");
        return;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    TextPlace place;
    const std::string encoding = EncodingProblem(text, &place);
    if (!encoding.empty()) {
        r.out->push_back({noticePath, place.line, true, "the notice " + encoding + "; save it as UTF-8", place.column});
        return;
    }
    std::vector<NoticeNote> notes;
    r.package->notice = StoreNotice(text, r.package->codePage, &notes);
    for (const NoticeNote& n : notes) r.out->push_back({noticePath, n.at.line, true, n.text, n.at.column});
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

void ReadPackage(const std::string& path, const std::string& greetingFormat, Package* package,
                 std::vector<Diagnostic>* diagnostics, const std::vector<Override>& overrides,
                 const std::vector<std::string>& written) {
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
    CheckCodePage(r, d);
    CheckManifestKeys(r, d);
    CheckUnattended(r, d);
    std::string mainProgram;
    KeyLine mainLine;
    CheckNames(r, d, greetingFormat, &mainProgram, &mainLine);
    CheckVersion(r, d);
    auto& pkg = d.keys["package"];
    CheckNotice(r, d, base);
    const std::string source = pkg.count("source") ? Join(base, LocalPath(pkg["source"].value)) : base;
    const bool sourceOk = CheckSource(r, d, source);
    std::vector<std::string> never = written;
    never.push_back(path);
    ReadFileList(r, d, source, sourceOk, mainProgram, mainLine, never);
}
