// Reading a package description and refusing what the installer would get wrong at install time.
#include "package.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "codepage.h"
#include "package_format.h"
#include "rules.h"

namespace {

// What the installer's buffers hold, terminator excluded.
const size_t kNameChars = SETUP_NAME_CAPACITY - 1, kEntryChars = SETUP_ENTRY_CAPACITY - 1,
             kNoticeChars = SETUP_NOTICE_CAPACITY - 1;

struct Reader {
    Package* package;
    std::vector<Diagnostic>* out;
    std::string path;  // the description

    void Error(const std::string& file, int line, const std::string& text) {
        out->push_back({file, line, true, text});
    }
    void Warning(const std::string& file, int line, const std::string& text) {
        out->push_back({file, line, false, text});
    }
    void Error(int line, const std::string& text) { Error(path, line, text); }
    void Warning(int line, const std::string& text) { Warning(path, line, text); }
};

std::string Trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return relative;
    return folder + "/" + relative;
}

// The problem of one name in a path (no separators in it) as Windows sees it, or "".
std::string NameProblem(const std::string& part) {
    for (unsigned char c : part)
        if (c < 32 || std::string("<>:\"/\\|?*").find((char)c) != std::string::npos)
            return std::string("holds a character Windows forbids in names");
    if (part.back() == '.' || part.back() == ' ') return "ends a name in a dot or a space";
    std::string base = Lower(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const std::set<std::string> devices = {
        "con", "prn", "aux", "nul", "com1", "com2", "com3", "com4", "com5", "com6", "com7",
        "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    if (devices.count(base)) return "names a device (" + part + ")";
    return "";
}

// The problem of one path entry (file or folder) in the names Windows accepts, or "".
std::string EntryProblem(const std::string& entry) {
    if (entry.empty()) return "is empty";
    if (entry[0] == '\\') return "is absolute";
    if (entry.find(':') != std::string::npos) return "has a drive or a colon";
    size_t start = 0;
    for (;;) {
        size_t end = entry.find('\\', start);
        std::string part = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) return "has an empty folder name";
        if (part == "..") return "contains \"..\"";
        std::string problem = NameProblem(part);
        if (!problem.empty()) return problem;
        // The installer's name for a file while it writes it beside its target.
        const std::string partial = kPartialSuffix;
        if (part.size() >= partial.size() &&
            Lower(part).compare(part.size() - partial.size(), partial.size(), partial) == 0)
            return "ends a name in \"" + partial + "\", which the installer keeps for a file it is writing";
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

// The product name becomes the last folder of the proposed install folder.
std::string FolderNameProblem(const std::string& name) {
    if (name == "." || name == "..") return "is \"" + name + "\"";
    return NameProblem(name);
}

std::u32string CodePoints(const std::string& utf8) {
    std::u32string out;
    for (char16_t unit : Utf16(utf8)) {
        if (unit >= 0xDC00 && unit < 0xE000) continue;
        out.push_back(unit);
    }
    return out;
}

// Whether a static text control of the welcome dialog shows text whole. A dialog unit is a
// quarter of the dialog font's average character width and an eighth of its height, so a
// control holds width / 4 average characters a line and height / 8 lines; the text wraps at
// spaces, and a word longer than a line does not fit at all. Text of mostly wide letters may
// still be cut: the rule knows the average width, not each letter's.
bool FitsStatic(const std::string& text, unsigned width, unsigned height) {
    const size_t perLine = width / SETUP_DIALOG_UNITS_PER_CHAR, lines = height / SETUP_DIALOG_UNITS_PER_LINE;
    std::u32string all = CodePoints(text);
    size_t used = 0, line = 0;
    for (size_t at = 0; at <= all.size();) {
        size_t space = all.find(U' ', at);
        if (space == std::u32string::npos) space = all.size();
        size_t word = space - at;
        if (word > perLine) return false;
        if (line == 0 || used + 1 + word > perLine) {
            if (++line > lines) return false;
            used = word;
        } else {
            used += 1 + word;
        }
        at = space + 1;
    }
    return true;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

void CheckText(Reader& r, const std::string& file, int line, const std::string& what,
               const std::string& text, size_t capacity) {
    std::string converted;
    if (!ToCodePage(text, r.package->codePage, &converted)) {
        r.Error(file, line, what + " \"" + text + "\" holds a character code page " +
                                std::to_string(r.package->codePage) + " cannot represent");
        return;
    }
    if (converted.size() > capacity)
        r.Error(file, line, what + " is " + std::to_string(converted.size()) +
                                " characters long in code page " +
                                std::to_string(r.package->codePage) + "; at most " +
                                std::to_string(capacity) + " fit");
}

// The welcome dialog's centred line. Given, it must show whole; derived from the product
// name, a cut one only warns, as the greeting does.
void CheckIntro(Reader& r, int line, bool given) {
    const std::string& intro = r.package->intro;
    std::string converted;
    if (given && !ToCodePage(intro, r.package->codePage, &converted)) {
        r.Error(line, "Intro " + Quote(intro) + " holds a character code page " +
                                std::to_string(r.package->codePage) + " cannot represent");
        return;
    }
    if (FitsStatic(intro, SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT)) return;
    const std::string text = std::string(given ? "Intro" : "the default Intro " + Quote(intro)) +
                             " is longer than its " + std::to_string(SETUP_INTRO_HEIGHT / SETUP_DIALOG_UNITS_PER_LINE) +
                             " lines of " + std::to_string(SETUP_INTRO_WIDTH / SETUP_DIALOG_UNITS_PER_CHAR) +
                             " average characters in the welcome dialog";
    if (given) r.Error(line, text + "; shorten it");
    else r.Warning(line, text + " and is shown cut; set Intro");
}

void CheckText(Reader& r, int line, const std::string& what, const std::string& text, size_t capacity) {
    CheckText(r, r.path, line, what, text, capacity);
}

struct KeyLine {
    std::string value;
    int line = 0;
};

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
        r.Error(key.line, "Version \"" + key.value + "\" is not of the form 6.0 or 6.0.0.0");
        return;
    }
    std::copy(parts, parts + 4, r.package->versionParts);
    r.package->version = key.value;
}

// The notice as the installer's welcome list needs it: LF line ends, no empty line inside.
void NormaliseNotice(Reader& r, const std::string& path, std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (!ValidUtf8(text)) {
        r.Error(path, 0, "the notice is not UTF-8 text");
        return;
    }
    if (text.find("\r\n") != std::string::npos) {
        r.Warning(path, 1, "CRLF line ends are stored as LF");
        std::string lf;
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
        text = lf;
    }
    std::string result;
    int line = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        bool last = end == std::string::npos;
        std::string row = text.substr(start, last ? std::string::npos : end - start);
        if (row.empty()) {
            r.Warning(path, line, "an empty line would end the notice here; it is stored as a single space");
            row = " ";
        }
        result += row;
        if (!last) result += '\n';
        if (last) break;
        start = end + 1;
        ++line;
    }
    r.package->notice = result;
    CheckText(r, path, 0, "the notice", result, kNoticeChars);
}

// A description as written: its keys by section, its list lines, and where [Package] begins.
struct Description {
    std::map<std::string, std::map<std::string, KeyLine>> keys;
    std::vector<std::pair<std::string, int>> folderLines, fileLines;
    bool haveFolders = false;
    int headerLine = 0;
};

// Read: the lines of the description, sorted into keys and lists.
void ParseDescription(Reader& r, const std::string& text, Description* d) {
    static const std::map<std::string, std::set<std::string>> known = {
        {"package", {"productname", "mainprogram", "notice", "intro", "source", "codepage", "executionlevel",
                     "visualstyles", "unattended"}},
        {"version", {"version", "description", "copyright"}},
    };
    std::string section;
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!ValidUtf8(raw)) {
            r.Error(number, "the line is not UTF-8 text");
            continue;
        }
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']') {
                r.Error(number, "a section header must end with ]");
                continue;
            }
            section = Lower(Trim(line.substr(1, line.size() - 2)));
            if (section == "package") d->headerLine = number;
            if (section == "folders") d->haveFolders = true;
            if (!known.count(section) && section != "folders" && section != "files")
                r.Error(number, "unknown section [" + Trim(line.substr(1, line.size() - 2)) + "]");
            continue;
        }
        if (section == "folders" || section == "files") {
            (section == "folders" ? d->folderLines : d->fileLines).push_back({line, number});
            continue;
        }
        auto names = known.find(section);
        if (names == known.end()) {
            if (section.empty()) r.Error(number, "a line outside any section");
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            r.Error(number, "expected KEY = VALUE");
            continue;
        }
        std::string key = Lower(Trim(line.substr(0, equals)));
        std::string value = Trim(line.substr(equals + 1));
        if (!names->second.count(key)) {
            r.Error(number, "unknown key \"" + Trim(line.substr(0, equals)) + "\" in [" + section + "]");
            continue;
        }
        if (d->keys[section].count(key)) {
            r.Error(number, "\"" + key + "\" is given twice (first on line " +
                                      std::to_string(d->keys[section][key].line) + ")");
            continue;
        }
        d->keys[section][key] = {value, number};
    }

    if (d->headerLine == 0) d->headerLine = 1;
}

void CheckCodePage(Reader& r, Description& d) {
    auto& pkg = d.keys["package"];
    if (pkg.count("codepage")) {
        const KeyLine& cp = pkg["codepage"];
        bool digits = !cp.value.empty() && cp.value.size() <= 5 &&
                      std::all_of(cp.value.begin(), cp.value.end(), ::isdigit);
        if (!digits || !CodePageKnown((unsigned)std::stoul(cp.value)))
            r.Error(cp.line, "CodePage \"" + cp.value + "\" is not a code page this machine can convert to");
        else
            r.package->codePage = (unsigned)std::stoul(cp.value);
    }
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
        r.Error(given.line, std::string(name) + " " + Quote(given.value) + " is not " + list);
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
    else r.Error(key.line, "Unattended " + Quote(key.value) + " must be yes or no");
}

// The product name (it names the install folder too), the main program and the welcome
// dialog's intro line.
void CheckNames(Reader& r, Description& d, const std::string& greetingFormat, std::string* mainProgram,
                int* mainLine) {
    auto& pkg = d.keys["package"];
    *mainLine = d.headerLine;
    if (!pkg.count("productname") || pkg["productname"].value.empty()) {
        r.Error(d.headerLine, "ProductName is missing");
    } else {
        r.package->productName = pkg["productname"].value;
        const int line = pkg["productname"].line;
        const std::string problem = FolderNameProblem(r.package->productName);
        if (!problem.empty())
            r.Error(line, "ProductName " + Quote(r.package->productName) + " cannot be a folder name: it " + problem);
        CheckText(r, line, "ProductName", r.package->productName, kNameChars);
        std::string greeting = greetingFormat;
        size_t slot = greeting.find("%s");
        if (slot != std::string::npos) greeting.replace(slot, 2, r.package->productName);
        if (!greetingFormat.empty() && !FitsStatic(greeting, SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT))
            r.Warning(line, "the greeting " + Quote(greeting) + " is longer than its line in the welcome dialog (" +
                                      std::to_string(SETUP_GREETING_WIDTH / SETUP_DIALOG_UNITS_PER_CHAR) +
                                      " average characters) and is shown cut");
    }
        if (!pkg.count("mainprogram") || pkg["mainprogram"].value.empty()) {
        r.Error(d.headerLine, "MainProgram is missing");
    } else {
        *mainProgram = pkg["mainprogram"].value;
        std::replace(mainProgram->begin(), mainProgram->end(), '/', '\\');
        *mainLine = pkg["mainprogram"].line;
        // The App Paths entry and the launch name the main program by its file name alone.
        if (mainProgram->find('\\') != std::string::npos)
            r.Error(*mainLine, "MainProgram " + Quote(pkg["mainprogram"].value) +
                                        " is in a subfolder; the main program must be a file at the top of the package");
        CheckText(r, *mainLine, "MainProgram", *mainProgram, kNameChars);
    }
    if (pkg.count("intro")) {
        r.package->intro = pkg["intro"].value;
        CheckIntro(r, pkg["intro"].line, true);
    } else {
        r.package->intro = "Перед установкой программы " + r.package->productName + " согласитесь c:";
        if (!r.package->productName.empty()) CheckIntro(r, pkg["productname"].line, false);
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
    if (pkg.count("notice") && !pkg["notice"].value.empty()) {
        std::string noticePath = Join(base, pkg["notice"].value);
        r.package->noticePath = noticePath;
        r.package->noticeLine = pkg["notice"].line;
        std::string noticeText;
        struct stat info;
        if (stat(noticePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !ReadWhole(noticePath, &noticeText))
            r.Error(pkg["notice"].line, "the notice file " + noticePath + " cannot be read");
        else
            NormaliseNotice(r, noticePath, noticeText);
    }

}

// An entry of [Files] or [Folders] as stored, with backslashes; false when it was refused.
bool CheckEntry(Reader& r, const std::string& kind, const std::string& value, int line, std::string* entry) {
    *entry = value;
    std::replace(entry->begin(), entry->end(), '/', '\\');
    const std::string problem = EntryProblem(*entry);
    if (!problem.empty()) {
        r.Error(line, kind + " \"" + value + "\" " + problem);
        return false;
    }
    CheckText(r, line, kind + " \"" + value + "\"", *entry, kEntryChars);
    return true;
}

// Returns every accepted entry by its upper-cased name.
std::map<std::string, std::string> CheckFiles(Reader& r, const Description& d, const std::string& source) {
    std::map<std::string, std::string> byCase;
    // Files: names Windows accepts, one payload each, readable sources.
    std::map<std::string, std::string> byPayload;
    for (const auto& [value, line] : d.fileLines) {
        std::string entry;
        if (!CheckEntry(r, "file", value, line, &entry)) continue;
        if (entry[0] == '#') {
            r.Error(line, "file " + Quote(value) + " begins with \"#\", which the resource lookup reads as a number");
            continue;
        }
        char mapped[SETUP_MESSAGE_CAPACITY];
        if (!MapResourceName(entry.c_str(), mapped, sizeof mapped)) {
            r.Error(line, "file \"" + value + "\" is too long for a payload name");
            continue;
        }
        PackageFile file;
        file.entry = entry;
        file.payloadName = UpperCase(mapped);
        file.line = line;
        std::string folded = UpperCase(entry);
        if (byCase.count(folded)) {
            r.Error(line, "file \"" + value + "\" differs from \"" + byCase[folded] + "\" only in letter case");
            continue;
        }
        if (byPayload.count(file.payloadName)) {
            r.Error(line, "files \"" + byPayload[file.payloadName] + "\" and \"" + value +
                                    "\" map to the same payload name " + file.payloadName);
            continue;
        }
        byCase[folded] = value;
        byPayload[file.payloadName] = value;
        std::string relative = entry;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        file.source = Join(source, relative);
        struct stat info;
        if (stat(file.source.c_str(), &info) != 0) {
            r.Error(line, "file \"" + value + "\" is missing: " + file.source);
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            r.Error(line, "file \"" + value + "\" is not a regular file: " + file.source);
            continue;
        }
        if (access(file.source.c_str(), R_OK) != 0) {
            r.Error(line, "file \"" + value + "\" cannot be read: " + file.source);
            continue;
        }
        file.size = (uint64_t)info.st_size;
        r.package->payloadBytes += file.size;
        r.package->files.push_back(file);
    }

    return byCase;
}

// Returns the line of each folder in creation order.
std::vector<int> CheckFolders(Reader& r, const Description& d) {
    // Folders: listed parents first, or derived from the files in their order.
    std::set<std::string> folderSet;
    std::vector<int> folderLine;
    auto addFolder = [&](const std::string& folder, int line) {
        folderSet.insert(UpperCase(folder));
        r.package->folders.push_back(folder);
        folderLine.push_back(line);
    };
    for (const auto& [value, line] : d.folderLines) {
        std::string folder;
        if (!CheckEntry(r, "folder", value, line, &folder)) continue;
        size_t slash = folder.find_last_of('\\');
        if (slash != std::string::npos && !folderSet.count(UpperCase(folder.substr(0, slash))))
            r.Error(line, "folder \"" + value + "\" comes before its parent \"" + folder.substr(0, slash) + "\"");
        if (folderSet.count(UpperCase(folder))) {
            r.Error(line, "folder \"" + value + "\" is listed twice");
            continue;
        }
        addFolder(folder, line);
    }
    for (const PackageFile& file : r.package->files) {
        size_t slash = file.entry.find_last_of('\\');
        if (slash == std::string::npos) continue;
        std::string folder = file.entry.substr(0, slash);
        if (d.haveFolders) {
            if (!folderSet.count(UpperCase(folder)))
                r.Error(file.line, "the folder \"" + folder + "\" of file \"" + file.entry +
                                             "\" is not listed in [Folders]");
            continue;
        }
        for (size_t at = 0; (at = file.entry.find('\\', at)) != std::string::npos && at <= slash; ++at) {
            std::string parent = file.entry.substr(0, at);
            if (!folderSet.count(UpperCase(parent))) addFolder(parent, file.line);
        }
    }
    return folderLine;
}

void CheckLimits(Reader& r, const Description& d, const std::vector<int>& folderLine) {
    // The id after each list's last entry must stay absent: a thousandth subfolder would make
    // the first file entry read as a folder.
    if (r.package->folders.size() > SETUP_MAX_SUBFOLDERS)
        r.Error(folderLine[SETUP_MAX_SUBFOLDERS], "this is folder " + std::to_string(SETUP_MAX_SUBFOLDERS + 1) +
                                                            "; a package holds at most " +
                                                            std::to_string(SETUP_MAX_SUBFOLDERS));
    if (d.fileLines.size() > SETUP_MAX_FILES)
        r.Error(d.fileLines[SETUP_MAX_FILES].second, "this is file " + std::to_string(SETUP_MAX_FILES + 1) +
                                                             "; a package holds at most " +
                                                             std::to_string(SETUP_MAX_FILES));

}

// The main program is written first, so it is there even if a later file fails.
void PlaceMainProgram(Reader& r, const std::string& mainProgram, int mainLine,
                      const std::map<std::string, std::string>& byCase) {
    if (!mainProgram.empty()) {
        auto main = std::find_if(r.package->files.begin(), r.package->files.end(), [&](const PackageFile& f) {
            return UpperCase(f.entry) == UpperCase(mainProgram);
        });
        if (main == r.package->files.end()) {
            if (byCase.count(UpperCase(mainProgram)) == 0)
                r.Error(mainLine, "MainProgram \"" + mainProgram + "\" is not among the files");
        } else {
            // The main program is written first, so it is there even if a later file fails;
            // it is named as the file list spells it, which is how it lands on disk.
            r.package->mainProgram = main->entry;
            std::rotate(r.package->files.begin(), main, main + 1);
        }
    }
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
                 std::vector<Diagnostic>* diagnostics) {
    Reader r{package, diagnostics, path};
    package->descriptionPath = path;
    std::string text;
    if (!ReadWhole(path, &text)) {
        r.Error(0, "cannot read the package description");
        return;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    const std::string base = FolderOf(path);
    Description d;
    ParseDescription(r, text, &d);
    CheckCodePage(r, d);
    CheckManifestKeys(r, d);
    CheckUnattended(r, d);
    std::string mainProgram;
    int mainLine = 0;
    CheckNames(r, d, greetingFormat, &mainProgram, &mainLine);
    CheckVersion(r, d);
    auto& pkg = d.keys["package"];
    CheckNotice(r, d, base);
    const std::string source = pkg.count("source") ? Join(base, pkg["source"].value) : base;
    const std::map<std::string, std::string> byCase = CheckFiles(r, d, source);
    const std::vector<int> folderLine = CheckFolders(r, d);
    CheckLimits(r, d, folderLine);
    PlaceMainProgram(r, mainProgram, mainLine, byCase);
    if (d.fileLines.empty()) r.Error(d.headerLine, "the package lists no files");
    if (r.package->payloadBytes > kMaxPayloadBytes)
        r.Error(d.headerLine, "the files hold " + std::to_string(r.package->payloadBytes) +
                                      " bytes; a 32-bit installer can carry at most " +
                                      std::to_string(kMaxPayloadBytes));
}
