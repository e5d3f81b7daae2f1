// The [Files] and [Folders] lines into the install list: patterns, duplicates, payload names, sources, folders, limits, the main program first.
#include "file_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "codepage.h"
#include "file_patterns.h"
#include "package_format.h"
#include "program_image.h"
#include "rules.h"
#include "warnings.h"
#include "windows_names.h"

namespace {

// What the installer's buffers hold for an entry, terminator excluded.
const size_t kEntryChars = SETUP_ENTRY_CAPACITY - 1;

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
std::vector<Candidate> ListCandidates(Reader& r, const Description& d, const std::string& source, bool sourceOk,
                                      const std::vector<std::string>& never) {
    std::vector<std::string>& walked = r.package->walkedFolders;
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
        PatternWalk walk;
        ExpandPattern(source, relative, never, &walk);
        for (const std::string& folder : walk.folders)
            if (std::find(walked.begin(), walked.end(), folder) == walked.end()) walked.push_back(folder);
        const std::string pattern = "the pattern " + Quote(value);
        if (!walk.problem.empty()) r.Error(line, pattern + ": " + walk.problem);
        for (const std::string& link : walk.dangling)
            r.Error(line, pattern + " matches " + link + ", a symbolic link that leads to nothing; remove or mend it");
        for (const auto& [link, target] : walk.outside)
            r.Warning(kLinkOutsideSource, line,
                      pattern + " follows " + link + ", a symbolic link out of Source, to " + target +
                          ", and packages what it leads to; list such a file on a line of its own, or remove the link");
        if (walk.matches.empty()) {
            if (walk.problem.empty() && walk.dangling.empty())
                r.Error(line, pattern + " matches no file in " + source + "; fix the pattern or remove the line");
            continue;
        }
        for (const std::string& match : walk.matches) {
            std::string matched = match;
            std::replace(matched.begin(), matched.end(), '/', '\\');
            if (listed.count(matched) || !placed.insert(matched).second) continue;
            candidates.push_back({match, matched, line, value});
        }
    }
    return candidates;
}

FileList CheckFiles(Reader& r, const Description& d, const std::string& source, bool sourceOk,
                    const std::vector<std::string>& never) {
    FileList list;
    list.candidates = ListCandidates(r, d, source, sourceOk, never);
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
        const size_t unsure = FirstUnsureCase(entry);
        if (unsure != std::string::npos) {
            refuse(Label(c) + " has " + DescribeCharacter(CodePoints(entry)[unsure]) +
                   ", whose upper case the installer's resource lookup does not agree on: the installer "
                   "would not find its payload; rename the file");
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

// Where a folder of the package comes from: its [Folders] line, or the first file in it.
struct FolderOrigin {
    int line = 0;
    std::string file;  // the file's entry for a derived folder, "" for a listed one
};

// Returns where each folder comes from, in creation order.
std::vector<FolderOrigin> CheckFolders(Reader& r, const Description& d) {
    // Folders: listed parents first, or derived from the files in their order.
    std::set<std::string> folderSet;
    std::vector<FolderOrigin> folderLine;
    auto addFolder = [&](const std::string& folder, int line, const std::string& file = "") {
        folderSet.insert(UpperCase(folder));
        r.package->folders.push_back(folder);
        folderLine.push_back({line, file});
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
            if (!folderSet.count(UpperCase(parent))) addFolder(parent, file.line, file.entry);
        }
    }
    return folderLine;
}

// Names the installer makes that Windows takes for one: a file and a folder that differ only
// in letter case, or not at all (the folder is made first, and the file cannot be written),
// and a name that could be the 8.3 short name of another in its folder (on a disk that makes
// short names, the reinstall writes one over the other). Said at the later line, or at the
// short-looking name's, and the other name named.
void CheckNamesWindowsTakesForOne(Reader& r, const std::vector<FolderOrigin>& folders) {
    struct Made {
        std::string entry, label;
        int line;
    };
    std::vector<Made> made;
    for (size_t i = 0; i < r.package->folders.size(); ++i) {
        const std::string& folder = r.package->folders[i];
        made.push_back({folder, folders[i].file.empty() ? "folder " + Quote(folder)
                                                        : "the folder " + Quote(folder) + " of file " + Quote(folders[i].file),
                        folders[i].line});
    }
    const size_t fileCount = r.package->files.size();
    for (const PackageFile& f : r.package->files)
        made.push_back({f.entry, "file " + Quote(f.entry) + (f.pattern.empty() ? "" : " (matched by " + Quote(f.pattern) + ")"),
                        f.line});
    std::map<std::string, size_t> folderByCase;
    for (size_t i = 0; i < made.size() - fileCount; ++i) folderByCase.emplace(UpperCase(made[i].entry), i);
    // "LABEL VERB OTHER on line N, WHY".
    auto say = [&](const Made& at, const char* verb, const Made& other, const std::string& why) {
        r.Error(at.line, at.label + " " + verb + " " + other.label + " on line " + std::to_string(other.line) + why);
    };
    for (size_t i = made.size() - fileCount; i < made.size(); ++i) {
        const auto folder = folderByCase.find(UpperCase(made[i].entry));
        if (folder == folderByCase.end()) continue;
        const Made& a = made[folder->second].line > made[i].line ? made[folder->second] : made[i];
        const Made& b = &a == &made[i] ? made[folder->second] : made[i];
        if (a.entry == b.entry) say(a, "has the name of", b, ": a file and a folder cannot share one; rename one");
        else say(a, "is", b, " to Windows, which ignores letter case in names; rename one");
    }
    // The short names each long name could get, by its folder's name in any case; then each
    // name shaped like a short name looked up among them.
    auto folderOf = [](const std::string& entry) {
        const size_t slash = entry.find_last_of('\\');
        return slash == std::string::npos ? std::string() : UpperCase(entry.substr(0, slash));
    };
    auto nameOf = [](const std::string& entry) { return entry.substr(entry.find_last_of('\\') + 1); };
    std::map<std::pair<std::string, ShortName>, size_t> shortNames;
    for (size_t i = 0; i < made.size(); ++i)
        for (const ShortName& possible : ShortNamesOf(nameOf(made[i].entry)))
            shortNames.emplace(std::make_pair(folderOf(made[i].entry), possible), i);
    for (const Made& m : made) {
        ShortName shape;
        if (!ShortNameShape(nameOf(m.entry), &shape)) continue;
        const auto longOne = shortNames.find({folderOf(m.entry), shape});
        if (longOne != shortNames.end())
            say(m, "could be the 8.3 short name Windows gives", made[longOne->second],
                ": where a disk keeps short names the two are one, and one is written over the other; rename it");
    }
}

void CheckLimits(Reader& r, const FileList& files, const std::vector<FolderOrigin>& folderLine) {
    // The id after each list's last entry must stay absent: a thousandth subfolder would make
    // the first file entry read as a folder.
    if (r.package->folders.size() > SETUP_MAX_SUBFOLDERS)
        r.Error(folderLine[SETUP_MAX_SUBFOLDERS].line, "this is folder " + std::to_string(SETUP_MAX_SUBFOLDERS + 1) +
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
        // Every install ends by starting it: a file Windows cannot start fails each one. Still
        // placed, so the package stays what it was for a tool that skips the checks.
        const std::string problem = ProgramImageProblem(main->source);
        if (!problem.empty())
            Error(r, mainLine, "MainProgram " + Quote(mainProgram) + " " + problem + "; name the program the install starts");
        // It is named as the file list spells it, which is how it lands on disk.
        r.package->mainProgram = main->entry;
        std::rotate(r.package->files.begin(), main, main + 1);
    }
}

// The ANSI installer reads every name through the system's ANSI code page: a name outside
// ASCII is found only where that code page is the package's. A package that gives CodePage has
// chosen its systems; one that leaves it to the default is warned, once, at the first. The
// Unicode installer reads names as UTF-16 and finds them on every system.
void WarnOfNamesOutsideAscii(Reader& r, const std::vector<FolderOrigin>& folderLine, const Description& d) {
    if (r.package->unicode || (d.keys.count("package") && d.keys.at("package").count("codepage"))) return;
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
        for (size_t i = 0; i < r.package->folders.size(); ++i)
            consider("folder", r.package->folders[i], folderLine[i].line);
    if (firstLine == 0) return;
    r.Warning(kNamesOutsideAscii, firstLine, first + " is the package's first name outside ASCII: the installer finds such names only "
                         "on systems whose ANSI code page is " + std::to_string(r.package->codePage) +
                         "; use ASCII names, or set Unicode = yes, for a package that installs anywhere");
}

}  // namespace

void ReadFileList(Reader& r, const Description& d, const std::string& source, bool sourceOk,
                  const std::string& mainProgram, const KeyLine& mainLine, const std::vector<std::string>& never) {
    const FileList files = CheckFiles(r, d, source, sourceOk, never);
    const std::vector<FolderOrigin> folderLine = CheckFolders(r, d);
    CheckNamesWindowsTakesForOne(r, folderLine);
    CheckLimits(r, files, folderLine);
    PlaceMainProgram(r, mainProgram, mainLine, files);
    WarnOfNamesOutsideAscii(r, folderLine, d);
    if (d.fileLines.empty()) r.Error(d.headerLine, "the package lists no files");
    if (r.package->payloadBytes > kMaxPayloadBytes)
        r.Error(d.headerLine, "the files hold " + std::to_string(r.package->payloadBytes) +
                                      " bytes; a 32-bit installer can carry at most " +
                                      std::to_string(kMaxPayloadBytes));
}
