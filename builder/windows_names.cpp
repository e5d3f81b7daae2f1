// The rules of Windows' file names, one name or one entry at a time.
#include "windows_names.h"

#include <set>

#include "codepage.h"
#include "rules.h"

namespace {

// The problem of one name in a path (no separators in it) as Windows sees it, or "".
std::string NameProblem(const std::string& part) {
    for (unsigned char c : part)
        if (c < 32 || std::string("<>:\"/\\|?*").find((char)c) != std::string::npos)
            return std::string("holds a character Windows forbids in names");
    if (part.back() == '.' || part.back() == ' ') return "ends a name in a dot or a space";
    std::string base = Lower(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // Windows counts the superscript digits ¹, ² and ³ as digits: COM¹ is a port as COM1 is,
    // whatever the code page the name came through.
    static const std::set<std::string> devices = {
        "con", "prn", "aux", "nul", "com1", "com2", "com3", "com4", "com5", "com6", "com7",
        "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
        "com\u00B9", "com\u00B2", "com\u00B3", "lpt\u00B9", "lpt\u00B2", "lpt\u00B3"};
    if (devices.count(base)) return "names a device (" + part + ")";
    return "";
}

}  // namespace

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
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

std::string FolderNameProblem(const std::string& name) {
    if (name == "." || name == "..") return "is \"" + name + "\"";
    return NameProblem(name);
}
