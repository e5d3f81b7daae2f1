// The names Windows accepts, in process: each case is refused by exactly one rule, named in the table, or by none.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "windows_names.h"

namespace {

const std::string kForbidden = "holds a character Windows forbids in names";
const std::string kTrailing = "ends a name in a dot or a space";
const std::string kEmptyFolder = "has an empty folder name";
const std::string kDotDot = "contains \"..\"";
const std::string kColon = "has a drive or a colon";
const std::string kAbsolute = "is absolute";

struct NameCase {
    std::string name;
    std::string problem;  // "" for a name Windows takes
};

void ExpectEntries(const std::vector<NameCase>& cases) {
    for (const NameCase& c : cases) EXPECT_EQ(EntryProblem(c.name), c.problem) << "entry \"" << c.name << "\"";
}

TEST(EntryProblem, EveryForbiddenCharacterInAFileOrAFolderName) {
    std::vector<NameCase> cases;
    // ':' is refused before the names are looked at, as a drive; '\\' separates names.
    for (char c : std::string("<>\"/|?*")) {
        cases.push_back({std::string("a") + c + "b.txt", kForbidden});
        cases.push_back({std::string("dir") + c + "\\b.txt", kForbidden});
    }
    for (char c : {'\x01', '\t', '\n', '\x1F'}) cases.push_back({std::string("a") + c + "b", kForbidden});
    // Inside a name these are fine: a space, DEL, a dot, bytes beyond ASCII.
    cases.push_back({"a b.txt", ""});
    cases.push_back({"a\x7F" "b", ""});
    cases.push_back({"a.b.c", ""});
    cases.push_back({"Тексты\\Данные.txt", ""});
    cases.push_back({"a=b;c,d+e'f[g]h.txt", ""});
    ExpectEntries(cases);
}

TEST(EntryProblem, EveryDeviceWithAndWithoutAnExtensionInAnyCase) {
    std::vector<NameCase> cases;
    std::vector<std::string> devices = {"CON", "PRN", "AUX", "NUL"};
    for (int n = 1; n <= 9; ++n) {
        devices.push_back("COM" + std::to_string(n));
        devices.push_back("LPT" + std::to_string(n));
    }
    for (const std::string& d : devices) {
        std::string lower = d;
        for (char& c : lower) c = char(std::tolower((unsigned char)c));
        cases.push_back({d, "names a device (" + d + ")"});
        cases.push_back({lower + ".txt", "names a device (" + lower + ".txt)"});
        // Windows drops the spaces before the extension: "CON .txt" is CON too.
        cases.push_back({d + "  .tar.gz", "names a device (" + d + "  .tar.gz)"});
        cases.push_back({"dir\\" + d + "\\x.txt", "names a device (" + d + ")"});
        // Trailing spaces end the name: that rule speaks first.
        cases.push_back({d + " ", kTrailing});
    }
    for (const char* name : {"COM0", "LPT0", "COM10", "LPT", "CONSOLE", "NULL", "xCON", "CON1.txt", "AUX_",
                                    "a.CON", ".nul"})
        cases.push_back({name, ""});
    ExpectEntries(cases);
}

// Windows takes the superscript digits for digits: COM¹ to COM³ and LPT¹ to LPT³ are ports.
TEST(EntryProblem, DevicesWithSuperscriptDigits) {
    std::vector<NameCase> cases;
    for (const char* port : {"COM", "LPT", "com", "Lpt"})
        for (const char* digit : {"¹", "²", "³"}) {
            const std::string device = std::string(port) + digit;
            cases.push_back({device, "names a device (" + device + ")"});
            cases.push_back({device + ".txt", "names a device (" + device + ".txt)"});
            cases.push_back({device + " .log", "names a device (" + device + " .log)"});
            cases.push_back({"dir\\" + device + ".log", "names a device (" + device + ".log)"});
        }
    // No other superscript is a digit to Windows, and a superscript elsewhere names nothing.
    for (const char* name : {"COM⁴", "LPT⁰", "COM¹¹", "CON¹", "xCOM¹", "COM¹x.txt", "AUX²"}) cases.push_back({name, ""});
    ExpectEntries(cases);
}

TEST(EntryProblem, PathShapesWindowsOrTheInstallerWouldTakeElsewhere) {
    ExpectEntries({
        {"", "is empty"},
        {"\\etc\\passwd", kAbsolute},
        {"\\\\server\\share\\x", kAbsolute},
        {"\\C:x", kAbsolute},
        {"C:\\x.txt", kColon},
        {"C:x.txt", kColon},
        {"a:b", kColon},
        {"dir\\C:", kColon},
        {"..", kDotDot},
        {"..\\x.txt", kDotDot},
        {"a\\..\\b", kDotDot},
        {"a\\..", kDotDot},
        {"..x", ""},
        {"x..y", ""},
        {"...", kTrailing},
        {".", kTrailing},
        {"a\\\\b", kEmptyFolder},
        {"a\\", kEmptyFolder},
        {"a\\b\\", kEmptyFolder},
    });
}

TEST(EntryProblem, ATrailingDotOrSpaceInAnyName) {
    ExpectEntries({
        {"x.", kTrailing},
        {"x ", kTrailing},
        {"x.txt.", kTrailing},
        {"dir.\\x.txt", kTrailing},
        {"dir \\x.txt", kTrailing},
        {"a\\b\\c .txt", ""},
        {" x", ""},
        {".hidden", ""},
    });
}

// NTFS gives a long name that is no valid 8.3 name a short one: up to six characters of its
// name, "~", a number, up to three of its extension, upper-cased.
TEST(CouldBeShortNameOf, TheShortNamesNtfsMakes) {
    const struct {
        const char* name;
        const char* longName;
        bool could;
    } cases[] = {
        {"userma~1.txt", "usermanual.txt", true},
        {"USERMA~1.TXT", "UserManual.txt", true},
        {"userma~2.txt", "usermanual.txt", true},
        {"userm~10.txt", "usermanual.txt", true},
        {"README~1.HTM", "readme.html", true},
        {"LONGFI~1", "LongFileName", true},
        {"HTACCE~1", ".htaccess", true},
        {"AB~1.TXT", "a b.txt", true},
        {"AB~1.TXT", "a.b.txt", true},
        {"A_B~1.TXT", "a+b.txt", true},
        {"ARCHIV~1.GZ", "archive.tar.gz", true},
        {"ОТЧЁТЗ~1.TXT", "Отчёт за год.txt", true},
        // Not the short name: a stem other than the long name's first six, another extension.
        {"user~1.txt", "usermanual.txt", false},
        {"usermb~1.txt", "usermanual.txt", false},
        {"userma~1.doc", "usermanual.txt", false},
        {"userma~1", "usermanual.txt", false},
        {"userma~1.txt", "usermanual", false},
        // Not the shape: no number, no stem, letters after the number, too long for 8.3.
        {"userma~.txt", "usermanual.txt", false},
        {"~1.txt", "usermanual.txt", false},
        {"userma~1a.txt", "usermanual.txt", false},
        {"usermanu~1.txt", "usermanual.txt", false},
        {"userma~1.text", "usermanual.text", false},
        // A valid 8.3 name gets no short name of its own, in whatever letter case.
        {"README~1.TXT", "readme.txt", false},
        {"README~1", "Readme", false},
        {"usermanual.txt", "usermanual.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CouldBeShortNameOf(c.name, c.longName), c.could) << c.name << " of " << c.longName;
}

// The product name is the last folder of "ProgramFilesDir\NAME": one name, no separators;
// a colon is a forbidden character there, not a drive.
TEST(FolderNameProblem, TheProductNameAsTheInstallFoldersLastName) {
    const NameCase cases[] = {
        {".", "is \".\""},
        {"..", "is \"..\""},
        {"Tools\\App", kForbidden},
        {"Tools/App", kForbidden},
        {"App: Pro", kForbidden},
        {"A|B", kForbidden},
        {"App.", kTrailing},
        {"App ", kTrailing},
        {"...", kTrailing},
        {"CON", "names a device (CON)"},
        {"lpt1.app", "names a device (lpt1.app)"},
        {"Orvanta", ""},
        {"Просмотр изображений 2.0", ""},
        {"...x", ""},
        {"App~new", ""},
    };
    for (const NameCase& c : cases) EXPECT_EQ(FolderNameProblem(c.name), c.problem) << "product name \"" << c.name << "\"";
}

}  // namespace
