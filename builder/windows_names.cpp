// The rules of Windows' file names, one name or one entry at a time.
#include "windows_names.h"

#include <algorithm>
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

// An 8.3 name: one to eight characters, at most one dot and three after it, none of the
// characters an 8.3 name cannot hold. Beyond ASCII the system's OEM code page decides, which
// the builder does not know: such a name can be a short name (ОТЧЁТЗ~1.TXT under code page
// 866), but does not count as one that needs none.
bool IsShortName(const std::u32string& name, bool beyondAscii) {
    const size_t dot = name.find(U'.');
    const size_t base = dot == std::u32string::npos ? name.size() : dot;
    const size_t extension = dot == std::u32string::npos ? 0 : name.size() - dot - 1;
    if (base == 0 || base > 8 || extension > 3 || name.find(U'.', base + 1) != std::u32string::npos) return false;
    return std::none_of(name.begin(), name.end(), [beyondAscii](char32_t c) {
        return (c >= 0x80 && !beyondAscii) || c == U' ' || std::u32string(U"+,;=[]").find(c) != std::u32string::npos;
    });
}

}  // namespace

bool ShortName::operator<(const ShortName& o) const {
    return stem != o.stem ? stem < o.stem : digits != o.digits ? digits < o.digits : extension < o.extension;
}

bool ShortNameShape(const std::string& name, ShortName* shape) {
    const std::u32string all = CodePoints(UpperCase(name));
    if (!IsShortName(all, true)) return false;
    // STEM~DIGITS[.EXT]
    const size_t dot = all.find(U'.');
    const std::u32string base = all.substr(0, dot);
    const size_t tilde = base.rfind(U'~');
    if (tilde == std::u32string::npos || tilde == 0 || tilde + 1 == base.size() ||
        !std::all_of(base.begin() + long(tilde) + 1, base.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; }))
        return false;
    shape->stem = Utf8(base.substr(0, tilde));
    shape->digits = base.size() - tilde - 1;
    shape->extension = dot == std::u32string::npos ? "" : Utf8(all.substr(dot + 1));
    return true;
}

std::vector<ShortName> ShortNamesOf(const std::string& longName) {
    const std::u32string full = CodePoints(UpperCase(longName));
    std::vector<ShortName> names;
    if (IsShortName(full, false)) return names;
    // No blanks, no leading dots; the base is the part before the last dot, its other dots
    // left out.
    std::u32string cleaned;
    for (char32_t c : full)
        if (c != U' ' && !(c == U'.' && cleaned.empty()))
            cleaned += std::u32string(U"+,;=[]").find(c) != std::u32string::npos ? U'_' : c;
    const size_t last = cleaned.rfind(U'.');
    std::u32string base = cleaned.substr(0, last), extension;
    if (last != std::u32string::npos) extension = cleaned.substr(last + 1, 3);
    base.erase(std::remove(base.begin(), base.end(), U'.'), base.end());
    if (base.empty()) return names;
    for (size_t digits = 1; digits <= 6; ++digits)
        names.push_back({Utf8(base.substr(0, std::min<size_t>(base.size(), std::min<size_t>(6, 7 - digits)))), digits,
                         Utf8(extension)});
    return names;
}

bool CouldBeShortNameOf(const std::string& name, const std::string& longName) {
    ShortName shape;
    if (!ShortNameShape(name, &shape)) return false;
    for (const ShortName& possible : ShortNamesOf(longName))
        if (!(possible < shape) && !(shape < possible)) return true;
    return false;
}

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
