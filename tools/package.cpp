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

#include "rules.h"

namespace {

// Capacities of the installer's buffers, terminator excluded.
const size_t kNameChars = 47, kEntryChars = 127, kNoticeChars = 3332;

struct Reader {
    Package* package;
    std::vector<Diagnostic>* out;

    void Error(const std::string& file, int line, const std::string& text) {
        out->push_back({file, line, true, text});
    }
    void Warning(const std::string& file, int line, const std::string& text) {
        out->push_back({file, line, false, text});
    }
};

// Strips spaces and tabs only. A carriage return is not touched, which is why ReadPackage removes
// it from the raw line first. Text made only of blanks comes back as "".
std::string Trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// UTF-8 bytes give where char is signed.
std::string Lower(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// A path without a slash gives ".", so the result can always be joined. For a file directly under
// the root the result is "", and Join then puts the slash back: "" and "x" give "/x".
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// An absolute second path stands on its own, so Notice and Source may point outside the folder of
// the description.
std::string Join(const std::string& folder, const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return relative;
    return folder + "/" + relative;
}

bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    // An empty file counts as read: inserting an empty buffer sets the fail bit on the string
    // stream, not on the file stream tested here.
    return !in.bad();
}

// The problem of one path entry (file or folder) in the names Windows accepts, or "".
std::string EntryProblem(const std::string& entry) {
    // Callers turn '/' into '\\' before calling, so only the backslash is treated as a separator
    // here. The texts returned are sentence endings that the caller puts after the quoted entry.
    if (entry.empty()) return "is empty";
    if (entry[0] == '\\') return "is absolute";
    if (entry.find(':') != std::string::npos) return "has a drive or a colon";
    // Each name between backslashes is tested by itself, and the first problem ends the search.
    // For "data\\..\\x.txt" the part "data" passes and ".." is refused. A trailing backslash
    // leaves an empty last part, which is refused too; this also guarantees that part.back() below
    // has a character to read.
    size_t start = 0;
    for (;;) {
        size_t end = entry.find('\\', start);
        std::string part = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) return "has an empty folder name";
        if (part == "..") return "contains \"..\"";
        for (unsigned char c : part)
            if (c < 32 || std::string("<>\"|?*").find((char)c) != std::string::npos)
                return std::string("holds a character Windows forbids in names");
        if (part.back() == '.' || part.back() == ' ') return "ends a name in a dot or a space";
        // The installer's name for a file while it writes it beside its target.
        const std::string partial = kPartialSuffix;
        // The size test comes first because the subtraction would wrap around for a part shorter
        // than the suffix.
        if (part.size() >= partial.size() &&
            Lower(part).compare(part.size() - partial.size(), partial.size(), partial) == 0)
            return "ends a name in \"" + partial + "\", which the installer keeps for a file it is writing";
        // Windows reserves device names even with an extension, so only the text before the first
        // dot counts, without its trailing spaces: "Con .txt" becomes "con " and then "con", which
        // is in the set.
        std::string base = Lower(part.substr(0, part.find('.')));
        while (!base.empty() && base.back() == ' ') base.pop_back();
        static const std::set<std::string> devices = {
            "con", "prn", "aux", "nul", "com1", "com2", "com3", "com4", "com5", "com6", "com7",
            "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
        if (devices.count(base)) return "names a device (" + part + ")";
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

// The capacity is compared with the length after conversion, not with the UTF-8 length: a Cyrillic
// letter takes two bytes in UTF-8 but one in code page 1251. The function reads package->codePage,
// so that must be settled before the first call. It only reports; the caller goes on with the text
// either way.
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

// A value together with the line it came from, so that checks made after the whole description is
// parsed can still point at the right place.
struct KeyLine {
    std::string value;
    int line = 0;
};

void ParseVersion(Reader& r, const std::string& file, const KeyLine& key) {
    unsigned parts[4] = {0, 0, 0, 0};
    std::istringstream in(key.value);
    std::string part;
    int count = 0;
    bool ok = !key.value.empty();
    while (ok && std::getline(in, part, '.')) {
        // The order of the tests matters: count < 4 keeps the store below inside the array, and at
        // most five digits means std::stoul cannot overflow or throw. "6.0.70000" passes the digit
        // tests but fails the 65535 limit.
        ok = count < 4 && !part.empty() && part.size() <= 5 &&
             std::all_of(part.begin(), part.end(), ::isdigit) && std::stoul(part) <= 65535;
        if (ok) parts[count++] = (unsigned)std::stoul(part);
    }
    // At least two parts are required, so "6" is refused while "6.1" gives 6, 1, 0, 0, the missing
    // parts staying zero.
    if (!ok || count < 2) {
        r.Error(file, key.line, "Version \"" + key.value + "\" is not of the form 6.0 or 6.0.0.0");
        return;
    }
    // The package is changed only once the whole value has passed, so a bad version leaves both
    // fields as they were.
    std::copy(parts, parts + 4, r.package->versionParts);
    r.package->version = key.value;
}

// The notice as the installer's welcome list needs it: LF line ends, no empty line inside.
void NormaliseNotice(Reader& r, const std::string& path, std::string text) {
    // The text is a by-value copy, so cutting the byte order mark does not affect the caller. Left
    // in place, the mark would become part of the first row.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (!ValidUtf8(text)) {
        r.Error(path, 0, "the notice is not UTF-8 text");
        return;
    }
    if (text.find("\r\n") != std::string::npos) {
        r.Warning(path, 1, "CRLF line ends are stored as LF");
        std::string lf;
        // Drops a carriage return only when a line feed follows, so "a\r\nb" becomes "a\nb" and a
        // lone carriage return is kept.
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

}  // namespace

// Parses the description into keys and lists first, then checks them, since the checks depend on
// values that may stand anywhere in the file. Only an unreadable description ends the work early;
// other problems are added to the diagnostics and reading goes on, so one run can show many of
// them. The package may therefore be partly filled when errors were reported.
void ReadPackage(const std::string& path, Package* package, std::vector<Diagnostic>* diagnostics) {
    Reader r{package, diagnostics};
    package->descriptionPath = path;
    std::string text;
    if (!ReadWhole(path, &text)) {
        r.Error(path, 0, "cannot read the package description");
        return;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    const std::string base = FolderOf(path);

    std::map<std::string, std::map<std::string, KeyLine>> keys;
    // Entries are kept with their line numbers in the order written, because that order decides
    // the order of the files and folders in the package.
    std::vector<std::pair<std::string, int>> folderLines, fileLines;
    bool haveFolders = false;
    int packageLine = 0;
    // Names are in lower case because sections and keys are folded before the lookup. [Folders]
    // and [Files] are absent since their lines are plain entries, not KEY = VALUE pairs.
    static const std::map<std::string, std::set<std::string>> known = {
        {"package", {"productname", "mainprogram", "notice", "intro", "source", "codepage"}},
        {"version", {"version", "description", "copyright"}},
    };
    std::string section;
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!ValidUtf8(raw)) {
            r.Error(path, number, "the line is not UTF-8 text");
            continue;
        }
        std::string line = Trim(raw);
        // A semicolon starts a comment only as the first character after trimming; later in a line
        // it belongs to the value.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // A lone "[" fails here as well, so the substr below always has at least two
            // characters to cut. After this error the previous section stays in force.
            if (line.back() != ']') {
                r.Error(path, number, "a section header must end with ]");
                continue;
            }
            section = Lower(Trim(line.substr(1, line.size() - 2)));
            if (section == "package") packageLine = number;
            if (section == "folders") haveFolders = true;
            // The unknown name still becomes the current section, so the lines under it are
            // skipped below without an error for each one.
            if (!known.count(section) && section != "folders" && section != "files")
                r.Error(path, number, "unknown section [" + Trim(line.substr(1, line.size() - 2)) + "]");
            continue;
        }
        if (section == "folders" || section == "files") {
            (section == "folders" ? folderLines : fileLines).push_back({line, number});
            continue;
        }
        auto names = known.find(section);
        if (names == known.end()) {
            if (section.empty()) r.Error(path, number, "a line outside any section");
            continue;
        }
        // Only the first '=' separates, so a value may itself contain that sign.
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            r.Error(path, number, "expected KEY = VALUE");
            continue;
        }
        std::string key = Lower(Trim(line.substr(0, equals)));
        std::string value = Trim(line.substr(equals + 1));
        if (!names->second.count(key)) {
            r.Error(path, number, "unknown key \"" + Trim(line.substr(0, equals)) + "\" in [" + section + "]");
            continue;
        }
        // The first value wins; a repeated key is reported and dropped.
        if (keys[section].count(key)) {
            r.Error(path, number, "\"" + key + "\" is given twice (first on line " +
                                      std::to_string(keys[section][key].line) + ")");
            continue;
        }
        keys[section][key] = {value, number};
    }

    auto& pkg = keys["package"];
    auto& ver = keys["version"];
    // The code page comes before the other keys because every CheckText call below converts with
    // it. If the value is refused, the checks go on with the code page the package already had.
    if (pkg.count("codepage")) {
        const KeyLine& cp = pkg["codepage"];
        bool digits = !cp.value.empty() && cp.value.size() <= 5 &&
                      std::all_of(cp.value.begin(), cp.value.end(), ::isdigit);
        // The digit test must come first: it keeps std::stoul from throwing on empty or
        // non-numeric text.
        if (!digits || !CodePageKnown((unsigned)std::stoul(cp.value)))
            r.Error(path, cp.line, "CodePage \"" + cp.value + "\" is not a code page this machine can convert to");
        else
            package->codePage = (unsigned)std::stoul(cp.value);
    }
    const int headerLine = packageLine ? packageLine : 1;
    if (!pkg.count("productname") || pkg["productname"].value.empty()) {
        r.Error(path, headerLine, "ProductName is missing");
    } else {
        package->productName = pkg["productname"].value;
        CheckText(r, path, pkg["productname"].line, "ProductName", package->productName, kNameChars);
    }
    std::string mainProgram;
    int mainLine = headerLine;
    if (!pkg.count("mainprogram") || pkg["mainprogram"].value.empty()) {
        r.Error(path, headerLine, "MainProgram is missing");
    } else {
        mainProgram = pkg["mainprogram"].value;
        // Brought to the same separator as the file entries, so that the search after the file
        // loop can match "bin/app.exe" with "bin\\app.exe".
        std::replace(mainProgram.begin(), mainProgram.end(), '/', '\\');
        mainLine = pkg["mainprogram"].line;
        CheckText(r, path, mainLine, "MainProgram", mainProgram, kNameChars);
    }
    package->intro = pkg.count("intro") ? pkg["intro"].value
                                         : "Перед установкой программы " + package->productName + " согласитесь c:";
    package->description = ver.count("description") ? ver["description"].value
                                                      : "Установка " + package->productName;
    package->copyright = ver.count("copyright") ? ver["copyright"].value : "";
    if (ver.count("version")) ParseVersion(r, path, ver["version"]);
    std::string source = pkg.count("source") ? Join(base, pkg["source"].value) : base;
    if (pkg.count("notice") && !pkg["notice"].value.empty()) {
        std::string noticePath = Join(base, pkg["notice"].value);
        std::string noticeText;
        struct stat info;
        // The file type is tested before reading because on some systems a directory can be opened
        // as a stream.
        if (stat(noticePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !ReadWhole(noticePath, &noticeText))
            r.Error(path, pkg["notice"].line, "the notice file " + noticePath + " cannot be read");
        else
            NormaliseNotice(r, noticePath, noticeText);
    }

    // Files: names Windows accepts, one payload each, readable sources.
    std::map<std::string, std::string> byPayload, byCase;
    for (const auto& [value, line] : fileLines) {
        std::string entry = value;
        std::replace(entry.begin(), entry.end(), '/', '\\');
        std::string problem = EntryProblem(entry);
        if (!problem.empty()) {
            r.Error(path, line, "file \"" + value + "\" " + problem);
            continue;
        }
        // A failed text check does not skip the file, so a missing source or a name clash is still
        // reported in the same run.
        CheckText(r, path, line, "file \"" + value + "\"", entry, kEntryChars);
        char mapped[256];
        if (!MapResourceName(entry.c_str(), mapped, sizeof mapped)) {
            r.Error(path, line, "file \"" + value + "\" is too long for a payload name");
            continue;
        }
        PackageFile file;
        file.entry = entry;
        file.payloadName = UpperCase(mapped);
        file.line = line;
        std::string folded = UpperCase(entry);
        // The letter case test runs before the payload test so that "A.txt" and "a.txt", which are
        // one file to Windows, get the more exact message.
        if (byCase.count(folded)) {
            r.Error(path, line, "file \"" + value + "\" differs from \"" + byCase[folded] + "\" only in letter case");
            continue;
        }
        if (byPayload.count(file.payloadName)) {
            r.Error(path, line, "files \"" + byPayload[file.payloadName] + "\" and \"" + value +
                                    "\" map to the same payload name " + file.payloadName);
            continue;
        }
        // Both names are recorded before the source is examined, so a file whose source is missing
        // still takes part in the clash checks and is still known to the main program check below.
        byCase[folded] = value;
        byPayload[file.payloadName] = value;
        // The entry uses Windows separators, while the source is opened on the building machine,
        // which needs '/'.
        std::string relative = entry;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        file.source = Join(source, relative);
        struct stat info;
        if (stat(file.source.c_str(), &info) != 0) {
            r.Error(path, line, "file \"" + value + "\" is missing: " + file.source);
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            r.Error(path, line, "file \"" + value + "\" is not a regular file: " + file.source);
            continue;
        }
        if (access(file.source.c_str(), R_OK) != 0) {
            r.Error(path, line, "file \"" + value + "\" cannot be read: " + file.source);
            continue;
        }
        // Only a file that passed the tests above reaches this point, so the total and the list
        // leave out the refused ones.
        file.size = (uint64_t)info.st_size;
        package->payloadBytes += file.size;
        package->files.push_back(file);
    }

    // Folders: listed parents first, or derived from the files in their order.
    std::set<std::string> folderSet;
    // The set holds upper case names for comparing, while the package keeps the first spelling
    // met: "Bin\\a.txt" followed by "bin\\b.txt" yields one folder, "Bin".
    auto addFolder = [&](const std::string& folder) {
        folderSet.insert(UpperCase(folder));
        package->folders.push_back(folder);
    };
    for (const auto& [value, line] : folderLines) {
        std::string folder = value;
        std::replace(folder.begin(), folder.end(), '/', '\\');
        std::string problem = EntryProblem(folder);
        if (!problem.empty()) {
            r.Error(path, line, "folder \"" + value + "\" " + problem);
            continue;
        }
        CheckText(r, path, line, "folder \"" + value + "\"", folder, kEntryChars);
        size_t slash = folder.find_last_of('\\');
        // Parents must already be in the set, so "a\\b" needs "a" on an earlier line. The folder
        // is added even after this error, so its own subfolders do not cause further complaints.
        if (slash != std::string::npos && !folderSet.count(UpperCase(folder.substr(0, slash))))
            r.Error(path, line, "folder \"" + value + "\" comes before its parent \"" + folder.substr(0, slash) + "\"");
        if (folderSet.count(UpperCase(folder))) {
            r.Error(path, line, "folder \"" + value + "\" is listed twice");
            continue;
        }
        addFolder(folder);
    }
    for (const PackageFile& file : package->files) {
        size_t slash = file.entry.find_last_of('\\');
        if (slash == std::string::npos) continue;
        std::string folder = file.entry.substr(0, slash);
        // Once a [Folders] section exists, even an empty one, nothing is derived and every folder
        // that holds a file must be listed there.
        if (haveFolders) {
            if (!folderSet.count(UpperCase(folder)))
                r.Error(path, file.line, "the folder \"" + folder + "\" of file \"" + file.entry +
                                             "\" is not listed in [Folders]");
            continue;
        }
        // Walks the separators from left to right, so parents are added before children:
        // "a\\b\\c.txt" gives "a" and then "a\\b". The increment steps past the separator just
        // found; without it the search would find the same one forever.
        for (size_t at = 0; (at = file.entry.find('\\', at)) != std::string::npos && at <= slash; ++at) {
            std::string parent = file.entry.substr(0, at);
            if (!folderSet.count(UpperCase(parent))) addFolder(parent);
        }
    }

    if (!mainProgram.empty()) {
        auto main = std::find_if(package->files.begin(), package->files.end(), [&](const PackageFile& f) {
            return UpperCase(f.entry) == UpperCase(mainProgram);
        });
        if (main == package->files.end()) {
            // A main program that was listed but dropped for its source is still in byCase and
            // already has its error, so only a name absent from there is reported.
            if (byCase.count(UpperCase(mainProgram)) == 0)
                r.Error(path, mainLine, "MainProgram \"" + mainProgram + "\" is not among the files");
        } else {
            // The main program is written first, so it is there even if a later file fails;
            // it is named as the file list spells it, which is how it lands on disk.
            package->mainProgram = main->entry;
            // Moves the one element to the front and keeps the order of the rest: a, b, main, c
            // becomes main, a, b, c. The entry has to be copied before this, since afterwards the
            // iterator refers to another file.
            std::rotate(package->files.begin(), main, main + 1);
        }
    }
    // Tests the lines as written, not the accepted files, so a list whose files were all refused
    // does not get this message too.
    if (fileLines.empty()) r.Error(path, headerLine, "the package lists no files");
    if (package->payloadBytes > kMaxPayloadBytes)
        r.Error(path, headerLine, "the files hold " + std::to_string(package->payloadBytes) +
                                      " bytes; a 32-bit installer can carry at most " +
                                      std::to_string(kMaxPayloadBytes));
}
