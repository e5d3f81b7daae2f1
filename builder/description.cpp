// The INI lines of a package description into keys and lists, and the --set options on top of them.
#include "description.h"

#include <algorithm>
#include <sstream>

#include "codepage.h"
#include "languages.h"

namespace {

// The keys of each section, spelled as messages name them: a [Texts.LL] section for each
// language mkinstaller knows.
const std::vector<std::pair<std::string, std::vector<std::string>>>& Sections() {
    // Built once, on the first call, and never changed afterwards, so the pointers KeysOf hands
    // out into it stay valid.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> sections = [] {
        std::vector<std::pair<std::string, std::vector<std::string>>> all = {
            {"Package", {"ProductName", "MainProgram", "Notice", "Intro", "Source", "CodePage", "ExecutionLevel",
                         "VisualStyles", "Unattended", "Unicode", "Languages", "ExitCodes", "Launch", "Register",
                         "Publisher", "ProductCode", "Uninstall", "QuietUninstallArguments", "Uninstaller", "Compression",
                         "PackageId", "License", "InstallerUrl"}},
            {"Version", {"Version", "Description", "Copyright"}},
        };
        // A language added to KnownLanguages gets its section here without further change.
        for (const Language& language : KnownLanguages())
            all.push_back({std::string(kTextsSection) + "." + language.code, {"ProductName", "Notice", "Intro"}});
        return all;
    }();
    return sections;
}

// Strips spaces and tabs only; a text of nothing else becomes empty.
std::string Trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// A value that is one quoted string as a whole ("..." or '...', each quote of its kind
// inside it doubled) means the text between its quotes, a doubled quote standing for one: a
// quote would otherwise silently become part of a name. Any other value, quotes and all, is
// what it says: "Zenith" by "Acme" is those 17 characters.
std::string Unquote(const std::string& value) {
    const char quote = value.empty() ? 0 : value[0];
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() < 2 || (quote != '"' && quote != '\'') || value.back() != quote) return value;
    std::string text;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] != quote) {
            // The bounds leave out the closing quote, and it may not be the second half of a pair
            // either. In "a""b" (6 characters) the quote at 2 has its twin at 3, and 2 + 2 < 6, so
            // the result is a"b. In "a"" (4 characters) the twin of the quote at 2 would be the
            // closing one, 2 + 2 < 4 fails, and the value is returned as written.
            text += value[i];
        } else if (i + 2 < value.size() && value[i + 1] == quote) {
            text += quote;
            ++i;
        } else {
            return value;
        }
    }
    return text;
}

// The section must already be in lower case. Null means no section with keys: that covers unknown
// names and also folders and files, which hold plain lines, so callers tell those two apart
// themselves.
const std::vector<std::string>* KeysOf(const std::string& section) {
    for (const auto& [name, keys] : Sections())
        if (Lower(name) == section) return &keys;
    return nullptr;
}

// Both names must be in lower case already; only the table's spelling is lowered for the
// comparison.
bool KnownKey(const std::string& section, const std::string& key) {
    const std::vector<std::string>* keys = KeysOf(section);
    return keys && std::any_of(keys->begin(), keys->end(), [&](const std::string& k) { return Lower(k) == key; });
}

// what is how messages name the text ("ProductName", "file \"a.txt\""); a key's value is
// quoted where a character is the problem. False when the text was refused.
bool CheckText(Reader& r, const std::string& file, int line, const std::string& what, const std::string& text,
               size_t capacity, const char* remedy) {
    const TextForm form = PackageTextForm(*r.package);
    // This has to come before StoredLength, which is only for texts the form can hold.
    const std::string problem = FormProblem(text, form, remedy);
    if (!problem.empty()) {
        r.Error(file, line, what + (what.find('"') == std::string::npos ? " " + Quote(text) : "") + " " + problem);
        return false;
    }
    const size_t length = StoredLength(text, form);
    if (length <= capacity) return true;
    r.Error(file, line, what + " is " + std::to_string(length) + " characters long in " + FormName(form) +
                            "; at most " + std::to_string(capacity) + " fit");
    return false;
}

}  // namespace

void Error(Reader& r, const KeyLine& key, const std::string& text) {
    r.Error(key.origin.empty() ? r.path : key.origin, key.line, text);
}
void Warning(Reader& r, const char* name, const KeyLine& key, const std::string& text) {
    r.Warning(name, key.origin.empty() ? r.path : key.origin, key.line, text);
}

std::string NormaliseEntry(std::string value) {
    std::replace(value.begin(), value.end(), '/', '\\');
    std::string entry;
    bool first = true;
    for (size_t start = 0;;) {
        const size_t end = value.find('\\', start);
        const std::string part = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An entry that is just "." stays, as dropping its only part would leave nothing.
        if (part != "." || value == ".") {
            // first, not entry.empty(), decides on the separator: after a leading empty part entry
            // is still empty, yet its backslash must be written.
            if (!first) entry += '\\';
            entry += part;
            first = false;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entry;
}

// Only a leading slash makes a path absolute. An empty relative path gives the folder with a slash
// after it.
std::string Join(const std::string& folder, const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return relative;
    return folder + "/" + relative;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

bool CheckText(Reader& r, int line, const std::string& what, const std::string& text, size_t capacity) {
    return CheckText(r, r.path, line, what, text, capacity, kSetCodePage);
}

bool CheckText(Reader& r, const KeyLine& key, const std::string& what, const std::string& text, size_t capacity,
               const char* remedy) {
    return CheckText(r, key.origin.empty() ? r.path : key.origin, key.line, what, text, capacity, remedy);
}

// A problem is reported and its line skipped, and reading goes on, so one run shows as many
// problems as it can. section carries the last accepted header from line to line and decides how
// the lines below it are read.
void ParseDescription(Reader& r, const std::string& text, const std::vector<Override>& overrides, Description* d) {
    std::string section;
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        // getline cuts at the line feed only, so a file with CRLF line ends leaves a carriage
        // return here that would end up in values.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = Trim(raw);
        // A semicolon starts a comment only as the first character of a line; later in a line it
        // belongs to the value.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // A line of only "[" is refused here too, so the substr below has at least two
            // characters to work with.
            if (line.back() != ']') {
                r.Error(number, "a section header must end with ]");
                continue;
            }
            const std::string written = Trim(line.substr(1, line.size() - 2));
            // Set even when the name turns out to be unknown: the lines below then match no
            // section and are skipped, giving one error for the header rather than one for each
            // line.
            section = Lower(written);
            if (section == "package") d->headerLine = number;
            if (section == "folders") d->haveFolders = true;
            // emplace leaves an existing entry alone, which keeps the first header's line when a
            // section is opened again.
            d->sectionLines.emplace(section, number);
            const std::string texts = Lower(kTextsSection) + ".";
            if (!KeysOf(section) && section.compare(0, texts.size(), texts) == 0)
                r.Error(number, "[" + written + "] gives the texts of \"" + written.substr(texts.size()) +
                                    "\", a language mkinstaller does not know; it knows " + KnownLanguageCodes());
            else if (!KeysOf(section) && section != "folders" && section != "files")
                r.Error(number, "unknown section [" + written + "]");
            continue;
        }
        // List lines are kept in order, duplicates included, and are not split at "=". The tests
        // for ";" and "[" ran on the line as written, so a name that begins with either can be
        // given in quotes.
        if (section == "folders" || section == "files") {
            (section == "folders" ? d->folderLines : d->fileLines).push_back({Unquote(line), number});
            continue;
        }
        if (!KeysOf(section)) {
            if (section.empty()) r.Error(number, "a line outside any section");
            continue;
        }
        // The first "=" separates, so a value may contain more of them.
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            r.Error(number, "expected KEY = VALUE");
            continue;
        }
        std::string key = Lower(Trim(line.substr(0, equals)));
        // Trimming comes before unquoting, so blanks inside the quotes survive: Intro = " a "
        // keeps both spaces.
        std::string value = Unquote(Trim(line.substr(equals + 1)));
        if (!KnownKey(section, key)) {
            r.Error(number, "unknown key \"" + Trim(line.substr(0, equals)) + "\" in [" + section + "]");
            continue;
        }
        // The first value stands. Keys gather by section name, so a key repeated under a second
        // header of the same section is caught as well.
        if (d->keys[section].count(key)) {
            r.Error(number, "\"" + key + "\" is given twice (first on line " +
                                      std::to_string(d->keys[section][key].line) + ")");
            continue;
        }
        d->keys[section][key] = {value, number, ""};
    }

    // Without a [Package] header, problems that concern the whole section still need a line to
    // point at.
    if (d->headerLine == 0) d->headerLine = 1;
    // Applied after the duplicate check, so an option replaces the description's value without
    // complaint or adds a key it lacks. When two options set the same key, the later one wins.
    for (const Override& o : overrides) d->keys[o.section][o.key] = {o.value, 0, o.option};
}

// The option's name is stored before the section and key are checked, for use in their messages;
// section, key and value are filled in only on success.
std::string ParseOverride(const std::string& argument, Override* o) {
    // The section's name ends at the first dot, but for [Texts.en], which has one of its own.
    const size_t equals = argument.find('=');
    size_t dot = argument.find('.');
    const size_t second = dot == std::string::npos ? dot : argument.find('.', dot + 1);
    // In Texts.en.Intro=Hi the dots are at 5 and 8 and "=" at 14, so the section is Texts.en and
    // the key Intro. In Texts.Intro=a.b the second dot lies after the "=" and belongs to the
    // value, so the first still separates. A missing second dot is npos, which is never below
    // equals.
    if (dot != std::string::npos && Lower(Trim(argument.substr(0, dot))) == Lower(kTextsSection) && second < equals)
        dot = second;
    // A dot after the "=" is part of the value, as in Version=6.1, and means no section was given.
    if (equals == std::string::npos || dot == std::string::npos || dot > equals)
        return "--set " + argument + ": write SECTION.KEY=VALUE, for example --set Version.Version=6.1";
    const std::string section = Trim(argument.substr(0, dot)), key = Trim(argument.substr(dot + 1, equals - dot - 1));
    o->option = "--set " + argument.substr(0, equals);
    const std::vector<std::string>* keys = KeysOf(Lower(section));
    if (!keys) {
        std::string sections;
        for (const auto& [name, ignored] : Sections()) sections += (sections.empty() ? "[" : ", [") + name + "]";
        return o->option + ": there is no section [" + section + "] to set; the sections with keys are " + sections;
    }
    if (!KnownKey(Lower(section), Lower(key))) {
        std::string names;
        for (const std::string& k : *keys) names += (names.empty() ? "" : ", ") + k;
        return o->option + ": [" + section + "] has no key " + Quote(key) + "; its keys are " + names;
    }
    o->section = Lower(section);
    o->key = Lower(key);
    // The same trimming and unquoting as for a line of the description, so a value means the same
    // in both places.
    o->value = Unquote(Trim(argument.substr(equals + 1)));
    return "";
}
