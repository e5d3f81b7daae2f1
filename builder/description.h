// Reading a package description: its INI lines into keys and lists, the quoting rule, entries as stored, the --set overrides, and where each problem is reported.
#ifndef MKINSTALLER_DESCRIPTION_H
#define MKINSTALLER_DESCRIPTION_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "codepage.h"
#include "package.h"

// The override in the argument; empty on success, else what is wrong with it.
std::string ParseOverride(const std::string& argument, Override* override);

// A key's value and where it was given: a line of the description, or a --set option.
struct KeyLine {
    std::string value;
    int line = 0;
    std::string origin;  // the --set option, "" for the description
};

// The section of a language's texts: [Texts.en].
inline const char kTextsSection[] = "Texts";

// A description as written: its keys by section, its list lines, and where [Package] and each
// other section begin.
struct Description {
    std::map<std::string, std::map<std::string, KeyLine>> keys;
    std::vector<std::pair<std::string, int>> folderLines, fileLines;
    bool haveFolders = false;
    int headerLine = 0;
    std::map<std::string, int> sectionLines;  // by lower-case name, the first header of each
};

// The package being read and the problems found in it, each at a line of the description
// (path) unless another file is named.
struct Reader {
    Package* package;
    std::vector<Diagnostic>* out;
    std::string path;  // the description

    void Error(const std::string& file, int line, const std::string& text) {
        out->push_back({file, line, true, text});
    }
    // name is the warning's (warnings.h).
    void Warning(const char* name, const std::string& file, int line, const std::string& text) {
        out->push_back({file, line, false, text, 0, name});
    }
    void Error(int line, const std::string& text) { Error(path, line, text); }
    void Warning(const char* name, int line, const std::string& text) { Warning(name, path, line, text); }
};

// A problem of a key, where the key was given.
void Error(Reader& r, const KeyLine& key, const std::string& text);
void Warning(Reader& r, const char* name, const KeyLine& key, const std::string& text);

// Read: the lines of the description, sorted into keys and lists; then the --set options.
// Section and key names are stored in lower case, values unquoted.
void ParseDescription(Reader& r, const std::string& text, const std::vector<Override>& overrides, Description* d);

// A file or folder entry as stored: backslashes, no "." folders ("./Readme.txt" is Readme.txt).
std::string NormaliseEntry(std::string value);

// A path the description gives, relative to folder unless it is absolute.
std::string Join(const std::string& folder, const std::string& relative);

// Text in quotes, as messages show a value.
std::string Quote(const std::string& text);

// Whether the installer holds the text (PackageTextForm), in at most capacity of its units; the
// problem is reported at the line, or where the key was given, a character the code page lacks
// with the remedy. False when the text was refused.
bool CheckText(Reader& r, int line, const std::string& what, const std::string& text, size_t capacity);
bool CheckText(Reader& r, const KeyLine& key, const std::string& what, const std::string& text, size_t capacity,
               const char* remedy = kSetCodePage);

#endif
