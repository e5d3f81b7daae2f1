// Reading a package description and refusing what the installer would get wrong at install time.
#include "package.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "codepage.h"
#include "file_patterns.h"
#include "package_format.h"
#include "rules.h"
#include "text_files.h"

namespace {

// What the installer's buffers hold, terminator excluded.
const size_t kNameChars = SETUP_NAME_CAPACITY - 1, kEntryChars = SETUP_ENTRY_CAPACITY - 1;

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

// A key's value and where it was given: a line of the description, or a --set option.
struct KeyLine {
    std::string value;
    int line = 0;
    std::string origin;  // the --set option, "" for the description
};

void Error(Reader& r, const KeyLine& key, const std::string& text) {
    r.Error(key.origin.empty() ? r.path : key.origin, key.line, text);
}
void Warning(Reader& r, const KeyLine& key, const std::string& text) {
    r.Warning(key.origin.empty() ? r.path : key.origin, key.line, text);
}

// The keys of each section, spelled as messages name them.
const std::vector<std::pair<std::string, std::vector<std::string>>> kKeys = {
    {"Package", {"ProductName", "MainProgram", "Notice", "Intro", "Source", "CodePage", "ExecutionLevel", "VisualStyles",
                 "Unattended"}},
    {"Version", {"Version", "Description", "Copyright"}},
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

// A value in one pair of matching quotes means the text between them: a quote would
// otherwise silently become part of a name. Doubled quotes keep one pair.
std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// A path of this machine as the description may write it, with either separator.
std::string LocalPath(std::string value) {
    std::replace(value.begin(), value.end(), '\\', '/');
    return value;
}

// A file or folder entry as stored: backslashes, no "." folders ("./Readme.txt" is Readme.txt).
std::string NormaliseEntry(std::string value) {
    std::replace(value.begin(), value.end(), '/', '\\');
    std::string entry;
    bool first = true;
    for (size_t start = 0;;) {
        const size_t end = value.find('\\', start);
        const std::string part = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part != "." || value == ".") {
            if (!first) entry += '\\';
            entry += part;
            first = false;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entry;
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

// Why the code page cannot hold the text, as the end of a sentence naming it, or "".
std::string CodePageProblem(const std::string& text, unsigned codePage) {
    const std::u32string all = CodePoints(text);
    const size_t bad = FirstUnrepresentable(all, codePage);
    if (bad == std::u32string::npos) return "";
    return "holds " + DescribeCharacter(all[bad]) + ", which code page " + std::to_string(codePage) +
           " cannot represent; replace it or set CodePage";
}

// what is how messages name the text ("ProductName", "file \"a.txt\""); a key's value is
// quoted where a character is the problem. False when the text was refused.
bool CheckText(Reader& r, const std::string& file, int line, const std::string& what, const std::string& text,
               size_t capacity) {
    const std::string problem = CodePageProblem(text, r.package->codePage);
    if (!problem.empty()) {
        r.Error(file, line, what + (what.find('"') == std::string::npos ? " " + Quote(text) : "") + " " + problem);
        return false;
    }
    std::string converted;
    ToCodePage(text, r.package->codePage, &converted);
    if (converted.size() <= capacity) return true;
    r.Error(file, line, what + " is " + std::to_string(converted.size()) + " characters long in code page " +
                            std::to_string(r.package->codePage) + "; at most " + std::to_string(capacity) + " fit");
    return false;
}

bool CheckText(Reader& r, int line, const std::string& what, const std::string& text, size_t capacity) {
    return CheckText(r, r.path, line, what, text, capacity);
}

bool CheckText(Reader& r, const KeyLine& key, const std::string& what, const std::string& text, size_t capacity) {
    return CheckText(r, key.origin.empty() ? r.path : key.origin, key.line, what, text, capacity);
}

// The welcome dialog's centred line. Given, it must show whole; derived from the product
// name, a cut one only warns, as the greeting does.
void CheckIntro(Reader& r, const KeyLine& at, bool given) {
    const std::string& intro = r.package->intro;
    if (given) {
        const std::string problem = CodePageProblem(intro, r.package->codePage);
        if (!problem.empty()) {
            Error(r, at, "Intro " + Quote(intro) + " " + problem);
            return;
        }
    }
    if (FitsStatic(intro, SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT)) return;
    const std::string text = std::string(given ? "Intro" : "the default Intro " + Quote(intro)) +
                             " is longer than its " + std::to_string(SETUP_INTRO_HEIGHT / SETUP_DIALOG_UNITS_PER_LINE) +
                             " lines of " + std::to_string(SETUP_INTRO_WIDTH / SETUP_DIALOG_UNITS_PER_CHAR) +
                             " average characters in the welcome dialog";
    if (given) Error(r, at, text + "; shorten it");
    else Warning(r, at, text + " and is shown cut; set Intro");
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

// A description as written: its keys by section, its list lines, and where [Package] begins.
struct Description {
    std::map<std::string, std::map<std::string, KeyLine>> keys;
    std::vector<std::pair<std::string, int>> folderLines, fileLines;
    bool haveFolders = false;
    int headerLine = 0;
};

const std::vector<std::string>* KeysOf(const std::string& section) {
    for (const auto& [name, keys] : kKeys)
        if (Lower(name) == section) return &keys;
    return nullptr;
}

bool KnownKey(const std::string& section, const std::string& key) {
    const std::vector<std::string>* keys = KeysOf(section);
    return keys && std::any_of(keys->begin(), keys->end(), [&](const std::string& k) { return Lower(k) == key; });
}

// Read: the lines of the description, sorted into keys and lists; then the --set options.
void ParseDescription(Reader& r, const std::string& text, const std::vector<Override>& overrides, Description* d) {
    std::string section;
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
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
            if (!KeysOf(section) && section != "folders" && section != "files")
                r.Error(number, "unknown section [" + Trim(line.substr(1, line.size() - 2)) + "]");
            continue;
        }
        if (section == "folders" || section == "files") {
            (section == "folders" ? d->folderLines : d->fileLines).push_back({Unquote(line), number});
            continue;
        }
        if (!KeysOf(section)) {
            if (section.empty()) r.Error(number, "a line outside any section");
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            r.Error(number, "expected KEY = VALUE");
            continue;
        }
        std::string key = Lower(Trim(line.substr(0, equals)));
        std::string value = Unquote(Trim(line.substr(equals + 1)));
        if (!KnownKey(section, key)) {
            r.Error(number, "unknown key \"" + Trim(line.substr(0, equals)) + "\" in [" + section + "]");
            continue;
        }
        if (d->keys[section].count(key)) {
            r.Error(number, "\"" + key + "\" is given twice (first on line " +
                                      std::to_string(d->keys[section][key].line) + ")");
            continue;
        }
        d->keys[section][key] = {value, number, ""};
    }

    if (d->headerLine == 0) d->headerLine = 1;
    for (const Override& o : overrides) d->keys[o.section][o.key] = {o.value, 0, o.option};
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
    else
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
    if (!pkg.count("productname") || pkg["productname"].value.empty()) {
        r.Error(d.headerLine, "ProductName is missing");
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
        if (!greetingFormat.empty() && !FitsStatic(greeting, SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT))
            Warning(r, at, "the greeting " + Quote(greeting) + " is longer than its line in the welcome dialog (" +
                               std::to_string(SETUP_GREETING_WIDTH / SETUP_DIALOG_UNITS_PER_CHAR) +
                               " average characters) and is shown cut");
    }
    if (!pkg.count("mainprogram") || pkg["mainprogram"].value.empty()) {
        r.Error(d.headerLine, "MainProgram is missing");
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
    for (const NoticeNote& n : notes) r.out->push_back({noticePath, n.at.line, n.error, n.text, n.at.column});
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

// One file the [Files] lines bring: a line of its own, or one match of a pattern line.
struct Candidate {
    std::string written;  // as the line wrote it, or as the pattern found it ('/')
    std::string entry;    // as stored
    int line = 0;
    std::string pattern;  // the pattern line, "" for a line of its own
};

std::string Label(const Candidate& c) {
    return "file " + Quote(c.written) + (c.pattern.empty() ? "" : " (matched by " + Quote(c.pattern) + ")");
}

struct FileList {
    std::vector<Candidate> candidates;
    std::map<std::string, std::string> byCase;  // every accepted entry by its upper-cased name
};

// The files in install order: each line's file, or a pattern's matches in their fixed order.
// A file that a line of its own lists stays where that line puts it, and one that several
// patterns match where the first does.
std::vector<Candidate> ListCandidates(Reader& r, const Description& d, const std::string& source, bool sourceOk) {
    std::map<std::string, int> listed;  // the entries of lines of their own, by first line
    std::set<std::string> placed;
    for (const auto& [value, line] : d.fileLines) {
        const std::string entry = NormaliseEntry(value);
        if (!IsPattern(entry)) listed.insert({entry, line});
    }
    std::vector<Candidate> candidates;
    for (const auto& [value, line] : d.fileLines) {
        const std::string entry = NormaliseEntry(value);
        if (!IsPattern(entry)) {
            if (listed.at(entry) != line) {
                r.Error(line, "file " + Quote(value) + " is listed twice (first on line " +
                                  std::to_string(listed.at(entry)) + "); remove one of the lines");
                continue;
            }
            placed.insert(entry);
            candidates.push_back({value, entry, line, ""});
            continue;
        }
        // The pattern's own shape: with its wildcards as letters, it must be a valid entry.
        std::string shape = entry;
        std::replace_if(shape.begin(), shape.end(), [](char c) { return c == '*' || c == '?'; }, 'x');
        const std::string problem = EntryProblem(shape);
        if (!problem.empty()) {
            r.Error(line, "the pattern " + Quote(value) + " " + problem);
            continue;
        }
        if (!sourceOk) continue;
        std::string relative = entry;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::vector<std::string> matches;
        const std::string walk = ExpandPattern(source, relative, &matches);
        if (!walk.empty()) r.Error(line, "the pattern " + Quote(value) + ": " + walk);
        if (matches.empty()) {
            if (walk.empty())
                r.Error(line, "the pattern " + Quote(value) + " matches no file in " + source +
                                  "; fix the pattern or remove the line");
            continue;
        }
        for (const std::string& match : matches) {
            std::string matched = match;
            std::replace(matched.begin(), matched.end(), '/', '\\');
            if (listed.count(matched) || !placed.insert(matched).second) continue;
            candidates.push_back({match, matched, line, value});
        }
    }
    return candidates;
}

FileList CheckFiles(Reader& r, const Description& d, const std::string& source, bool sourceOk) {
    FileList list;
    list.candidates = ListCandidates(r, d, source, sourceOk);
    // Names Windows accepts, one payload each, readable sources.
    std::map<std::string, std::string> byPayload;
    for (const Candidate& c : list.candidates) {
        const std::string& entry = c.entry;
        const std::string folded = UpperCase(entry);
        // A refused name is still among the files for MainProgram: one error is enough.
        auto refuse = [&](const std::string& text) {
            if (!text.empty()) r.Error(c.line, text);
            list.byCase.emplace(folded, c.written);
        };
        std::string problem = EntryProblem(entry);
        if (!problem.empty()) {
            refuse(Label(c) + " " + problem);
            continue;
        }
        if (!CheckText(r, c.line, Label(c), entry, kEntryChars)) {
            refuse("");
            continue;
        }
        if (entry[0] == '#') {
            refuse(Label(c) + " begins with \"#\", which the resource lookup reads as a number");
            continue;
        }
        char mapped[SETUP_MESSAGE_CAPACITY];
        if (!MapResourceName(entry.c_str(), mapped, sizeof mapped)) {
            refuse(Label(c) + " is too long for a payload name");
            continue;
        }
        PackageFile file;
        file.entry = entry;
        file.payloadName = UpperCase(mapped);
        file.line = c.line;
        file.pattern = c.pattern;
        if (list.byCase.count(folded)) {
            r.Error(c.line, Label(c) + " differs from \"" + list.byCase[folded] + "\" only in letter case");
            continue;
        }
        if (byPayload.count(file.payloadName)) {
            r.Error(c.line, "files \"" + byPayload[file.payloadName] + "\" and \"" + c.written +
                                "\" map to the same payload name " + file.payloadName);
            continue;
        }
        list.byCase[folded] = c.written;
        byPayload[file.payloadName] = c.written;
        if (!sourceOk) continue;
        std::string relative = entry;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        file.source = Join(source, relative);
        struct stat info;
        if (stat(file.source.c_str(), &info) != 0) {
            r.Error(c.line, Label(c) + " is missing: " + file.source);
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            r.Error(c.line, Label(c) + " is not a regular file: " + file.source);
            continue;
        }
        if (access(file.source.c_str(), R_OK) != 0) {
            r.Error(c.line, Label(c) + " cannot be read: " + file.source);
            continue;
        }
        file.size = (uint64_t)info.st_size;
        r.package->payloadBytes += file.size;
        r.package->files.push_back(file);
    }
    return list;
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
        std::string folder = NormaliseEntry(value);
        std::string problem = EntryProblem(folder);
        if (!problem.empty()) {
            r.Error(line, "folder \"" + value + "\" " + problem);
            continue;
        }
        CheckText(r, line, "folder \"" + value + "\"", folder, kEntryChars);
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

void CheckLimits(Reader& r, const FileList& files, const std::vector<int>& folderLine) {
    // The id after each list's last entry must stay absent: a thousandth subfolder would make
    // the first file entry read as a folder.
    if (r.package->folders.size() > SETUP_MAX_SUBFOLDERS)
        r.Error(folderLine[SETUP_MAX_SUBFOLDERS], "this is folder " + std::to_string(SETUP_MAX_SUBFOLDERS + 1) +
                                                            "; a package holds at most " +
                                                            std::to_string(SETUP_MAX_SUBFOLDERS));
    if (files.candidates.size() > SETUP_MAX_FILES) {
        const Candidate& c = files.candidates[SETUP_MAX_FILES];
        r.Error(c.line, (c.pattern.empty() ? "this is file " : Label(c) + " is file ") +
                            std::to_string(SETUP_MAX_FILES + 1) + "; a package holds at most " +
                            std::to_string(SETUP_MAX_FILES));
    }
}

// The main program is written first, so it is there even if a later file fails.
void PlaceMainProgram(Reader& r, const std::string& mainProgram, const KeyLine& mainLine, const FileList& files) {
    if (mainProgram.empty()) return;
    auto main = std::find_if(r.package->files.begin(), r.package->files.end(), [&](const PackageFile& f) {
        return UpperCase(f.entry) == UpperCase(mainProgram);
    });
    if (main == r.package->files.end()) {
        if (files.byCase.count(UpperCase(mainProgram)) == 0)
            Error(r, mainLine, "MainProgram \"" + mainProgram + "\" is not among the files");
    } else if (!main->pattern.empty()) {
        // A pattern that stops matching it would leave a package without its program.
        Error(r, mainLine, "MainProgram \"" + mainProgram + "\" is only matched by the pattern " +
                               Quote(main->pattern) + " on line " + std::to_string(main->line) +
                               "; list it on a line of its own");
    } else {
        // It is named as the file list spells it, which is how it lands on disk.
        r.package->mainProgram = main->entry;
        std::rotate(r.package->files.begin(), main, main + 1);
    }
}

// The installer reads every name through the system's ANSI code page: a name outside ASCII
// is found only where that code page is the package's. Once per package, at the first.
void WarnOfNamesOutsideAscii(Reader& r, const std::vector<int>& folderLine, const Description& d) {
    auto ascii = [](const std::string& name) {
        return std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; });
    };
    std::string first;
    int firstLine = 0;
    auto consider = [&](const std::string& what, const std::string& name, int line) {
        if (!ascii(name) && (firstLine == 0 || line < firstLine)) first = what + " " + Quote(name), firstLine = line;
    };
    for (const PackageFile& f : r.package->files) consider("file", f.entry, f.line);
    if (d.haveFolders)
        for (size_t i = 0; i < r.package->folders.size(); ++i) consider("folder", r.package->folders[i], folderLine[i]);
    if (firstLine == 0) return;
    r.Warning(firstLine, first + " is the package's first name outside ASCII: the installer finds such names only "
                         "on systems whose ANSI code page is " + std::to_string(r.package->codePage) +
                         "; use ASCII names for a package that installs anywhere");
}

}  // namespace

std::string ParseOverride(const std::string& argument, Override* o) {
    const size_t equals = argument.find('=');
    const size_t dot = argument.find('.');
    if (equals == std::string::npos || dot == std::string::npos || dot > equals)
        return "--set " + argument + ": write SECTION.KEY=VALUE, for example --set Version.Version=6.1";
    const std::string section = Trim(argument.substr(0, dot)), key = Trim(argument.substr(dot + 1, equals - dot - 1));
    o->option = "--set " + argument.substr(0, equals);
    const std::vector<std::string>* keys = KeysOf(Lower(section));
    if (!keys) {
        std::string sections;
        for (const auto& [name, ignored] : kKeys) sections += (sections.empty() ? "[" : ", [") + name + "]";
        return o->option + ": there is no section [" + section + "] to set; the sections with keys are " + sections;
    }
    if (!KnownKey(Lower(section), Lower(key))) {
        std::string names;
        for (const std::string& k : *keys) names += (names.empty() ? "" : ", ") + k;
        return o->option + ": [" + section + "] has no key " + Quote(key) + "; its keys are " + names;
    }
    o->section = Lower(section);
    o->key = Lower(key);
    o->value = Unquote(Trim(argument.substr(equals + 1)));
    return "";
}

bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return !in.bad();
}

void ReadPackage(const std::string& path, const std::string& greetingFormat, Package* package,
                 std::vector<Diagnostic>* diagnostics, const std::vector<Override>& overrides) {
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
    const FileList files = CheckFiles(r, d, source, sourceOk);
    const std::vector<int> folderLine = CheckFolders(r, d);
    CheckLimits(r, files, folderLine);
    PlaceMainProgram(r, mainProgram, mainLine, files);
    WarnOfNamesOutsideAscii(r, folderLine, d);
    if (d.fileLines.empty()) r.Error(d.headerLine, "the package lists no files");
    if (r.package->payloadBytes > kMaxPayloadBytes)
        r.Error(d.headerLine, "the files hold " + std::to_string(r.package->payloadBytes) +
                                      " bytes; a 32-bit installer can carry at most " +
                                      std::to_string(kMaxPayloadBytes));
}
