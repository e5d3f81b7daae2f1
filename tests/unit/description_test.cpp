// The description reader in process: INI lines into keys and lists, each problem at its line, and the --set options on top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "description.h"

namespace {

// Runs ParseDescription and ParseOverride on texts in memory and compares what they give back.
// Parse sets up the Reader, reads the text with its overrides and returns the Description along
// with the diagnostics as text; Dump turns the Description into lines, so that one comparison
// covers keys, lists and line numbers. Overrides come from ParseOverride, which returns an empty
// string or a problem, and reach ParseDescription through Set and Parse. The last test covers
// NormaliseEntry, which rewrites a file entry into its stored form.
struct Parsed {
    Description d;
    std::string problems;  // "LINE: error: TEXT\n" for each, in the order found
};

Parsed Parse(const std::string& text, const std::vector<Override>& overrides = {}) {
    Parsed out;
    Package package;
    std::vector<Diagnostic> diagnostics;
    // The Reader gets the addresses of locals, so it is good only inside this call; what the tests
    // need is put into out, and the package is dropped on return.
    Reader r{&package, &diagnostics, "package.ini"};
    ParseDescription(r, text, overrides, &out.d);
    for (const Diagnostic& d : diagnostics) {
        EXPECT_EQ(d.file, "package.ini");
        out.problems += std::to_string(d.line) + (d.error ? ": error: " : ": warning: ") + d.text + "\n";
    }
    return out;
}

// The description as read, one line each: "section.key = value @line" (and the --set option
// that gave it), the list lines, where [Package] begins and whether [Folders] was given.
std::string Dump(const Description& d) {
    std::string out;
    for (const auto& [section, keys] : d.keys)
        for (const auto& [key, at] : keys)
            out += section + "." + key + " = " + at.value + " @" + std::to_string(at.line) +
                   (at.origin.empty() ? "" : " " + at.origin) + "\n";
    for (const auto& [value, line] : d.folderLines) out += "folder " + value + " @" + std::to_string(line) + "\n";
    for (const auto& [value, line] : d.fileLines) out += "file " + value + " @" + std::to_string(line) + "\n";
    out += "[Package] @" + std::to_string(d.headerLine) + (d.haveFolders ? ", [Folders] given" : "") + "\n";
    return out;
}

// Both results are compared whole in each case, also where the text has errors, so a key too many
// fails just as a missing one does.
struct DescriptionCase {
    const char* name;
    std::string text;
    std::string read;      // Dump of what was read
    std::string problems;  // as Parsed::problems
};

TEST(ParseDescription, SectionsKeysListsQuotesCommentsAndLineEnds) {
    const DescriptionCase cases[] = {
        {"sections, keys and lists",
         "[Package]\nProductName = P\nMainProgram = Main.exe\n[Version]\nVersion = 6.1\n[Folders]\nData\n[Files]\n"
         "Main.exe\nData/a.txt\n",
         "package.mainprogram = Main.exe @3\npackage.productname = P @2\nversion.version = 6.1 @5\nfolder Data @7\n"
         "file Main.exe @9\nfile Data/a.txt @10\n[Package] @1, [Folders] given\n",
         ""},
        {"names in any case, blanks around names and values", "[ pACKAGE ]\n  productNAME\t=\tP  Q \t\n[ FILES ]\n  Main.exe \n",
         "package.productname = P  Q @2\nfile Main.exe @4\n[Package] @1\n", ""},
        {"[Package] where it begins", "; a comment\n\n[Version]\nVersion = 6.1\n[Package]\n",
         "version.version = 6.1 @4\n[Package] @5\n", ""},
        {"no [Package]: line 1 stands for it", "[Files]\nMain.exe\n", "file Main.exe @2\n[Package] @1\n", ""},
        {"an empty [Folders] is given", "[Folders]\n[Files]\nMain.exe\n", "file Main.exe @3\n[Package] @1, [Folders] given\n",
         ""},
        {"comments begin a line, anywhere else they are text",
         "; first\n[Package]\n  ; indented\nProductName = P ; not a comment\n[Files]\n;not a file\nMain.exe\n",
         "package.productname = P ; not a comment @4\nfile Main.exe @7\n[Package] @2\n", ""},
        {"CRLF line ends, blank lines counted",
         "[Package]\r\nProductName = P\r\n[Files]\r\nMain.exe\r\n\r\n \t\r\nData.txt\r\n",
         "package.productname = P @2\nfile Main.exe @4\nfile Data.txt @7\n[Package] @1\n", ""},
        {"a value in one pair of quotes is the text between them, lists and keys alike",
         "[Package]\nProductName = \"A  B\"\nMainProgram = 'Main.exe'\nIntro = \"\"\"quoted\"\"\"\nNotice = \"n.txt'\n"
         "Source = \"\nCodePage = \"\"\n[Files]\n\"./Main.exe\"\n'a b.txt'\n\"x\n",
         "package.codepage =  @7\npackage.intro = \"quoted\" @4\npackage.mainprogram = Main.exe @3\n"
         "package.notice = \"n.txt' @5\npackage.productname = A  B @2\npackage.source = \" @6\n"
         "file ./Main.exe @9\nfile a b.txt @10\nfile \"x @11\n[Package] @1\n",
         ""},
        {"an empty value", "[Package]\nIntro =\n", "package.intro =  @2\n[Package] @1\n", ""},
        {"a list line is a name, '=' and all", "[Files]\na=b.txt\n", "file a=b.txt @2\n[Package] @1\n", ""},
        {"an unknown section: one error, its lines skipped",
         "[Extras]\nColour = red\nanything\n[Package]\nProductName = P\n", "package.productname = P @5\n[Package] @4\n",
         "1: error: unknown section [Extras]\n"},
        {"an unknown key, named as written", "[Package]\nColour = red\n[Version]\nproductName = P\n", "[Package] @1\n",
         "2: error: unknown key \"Colour\" in [package]\n4: error: unknown key \"productName\" in [version]\n"},
        {"a key given twice keeps the first", "[Package]\nProductName = A\nPRODUCTNAME = B\n",
         "package.productname = A @2\n[Package] @1\n", "3: error: \"productname\" is given twice (first on line 2)\n"},
        {"a line outside any section", "ProductName = P\n[Package]\n", "[Package] @2\n",
         "1: error: a line outside any section\n"},
        {"a header without ] leaves the section as it was", "[Package]\n[Version\nProductName = P\n",
         "package.productname = P @3\n[Package] @1\n", "2: error: a section header must end with ]\n"},
        {"a header without ] at the top", "[Package\nProductName = P\n", "[Package] @1\n",
         "1: error: a section header must end with ]\n2: error: a line outside any section\n"},
        {"a key line without =", "[Package]\nProductName\n", "[Package] @1\n", "2: error: expected KEY = VALUE\n"},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = Parse(c.text);
        EXPECT_EQ(Dump(parsed.d), c.read);
        EXPECT_EQ(parsed.problems, c.problems);
    }
}

// One rule for every value, list line and --set value: only a value that is one quoted
// string as a whole loses its pair of quotes, and in it a doubled quote of that kind is one.
TEST(ParseDescription, TheQuotingRule) {
    // Take the outer pair off and look at what is left: a quote of the same kind may stand there
    // only doubled. """" leaves "", which is one quote; "x"" leaves x", a single one, so the value
    // is not one quoted string and stays as written. Quotes of the other kind are plain text, so
    // ''b'' within double quotes keeps all four. A lone " has no partner and stays.
    const std::pair<std::string, std::string> cases[] = {
        {"\"Zenith\" by \"Acme\"", "\"Zenith\" by \"Acme\""},
        {"\"A  B\"", "A  B"},
        {"'Main.exe'", "Main.exe"},
        {"\"a \"\"b\"\" c\"", "a \"b\" c"},
        {"'it''s'", "it's"},
        {"\"it's\"", "it's"},
        {"\"a ''b'' c\"", "a ''b'' c"},
        {"\"\"\"quoted\"\"\"", "\"quoted\""},
        {"\"\"quoted\"\"", "\"\"quoted\"\""},
        {"\"Установка \"Orvanta\"\"", "\"Установка \"Orvanta\"\""},
        {"Установка \"Orvanta\"", "Установка \"Orvanta\""},
        {"\"\"", ""},
        {"\"\"\"\"", "\""},
        {"\"", "\""},
        {"\"x\"\"", "\"x\"\""},
        {"\"n.txt'", "\"n.txt'"},
        {"x \"y\"", "x \"y\""},
    };
    for (const auto& [written, stored] : cases) {
        SCOPED_TRACE(written);
        // The same text goes three ways, as a key's value, as a list line and below as the value
        // of a --set option, and must come out alike.
        const Parsed parsed = Parse("[Version]\nDescription = " + written + "\n[Files]\n" + written + "\n");
        EXPECT_EQ(parsed.problems, "");
        EXPECT_EQ(parsed.d.keys.at("version").at("description").value, stored);
        ASSERT_EQ(parsed.d.fileLines.size(), 1u);
        EXPECT_EQ(parsed.d.fileLines[0].first, stored);
        Override o;
        ASSERT_EQ(ParseOverride("Version.Description=" + written, &o), "");
        EXPECT_EQ(o.value, stored);
    }
}

Override Set(const std::string& argument) {
    Override o;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(ParseOverride(argument, &o), "") << argument;
    return o;
}

// A --set option stands for the key wherever the description gives it, or adds it; the
// later of two options for one key wins. Its place is the option, at line 0.
TEST(ParseDescription, SetOptionsReplaceOrAddKeysAfterTheLinesAreRead) {
    const Parsed parsed = Parse("[Package]\nProductName = A\nProductName = B\n[Files]\nMain.exe\n",
                                {Set("Package.ProductName=C"), Set("Version.Version=6.2"), Set("version.VERSION=6.3")});
    EXPECT_EQ(Dump(parsed.d),
              "package.productname = C @0 --set Package.ProductName\nversion.version = 6.3 @0 --set version.VERSION\n"
              "file Main.exe @5\n[Package] @1\n");
    // The description's own fault is still said where it is.
    EXPECT_EQ(parsed.problems, "3: error: \"productname\" is given twice (first on line 2)\n");
}

// Section and key come out trimmed and in small letters, while option keeps the argument's
// spelling up to the first =, blanks included. Later = signs belong to the value:
// Package.Source=a=b.c gives a=b.c. Nothing behind the = is an empty value and no error.
TEST(ParseOverride, SectionKeyAndValue) {
    const struct {
        std::string argument, section, key, value, option;
    } cases[] = {
        {"Version.Version=6.1", "version", "version", "6.1", "--set Version.Version"},
        {"package.PRODUCTNAME=P", "package", "productname", "P", "--set package.PRODUCTNAME"},
        {" Package . ProductName =  \"A  B\" ", "package", "productname", "A  B", "--set  Package . ProductName "},
        {"Package.Source=", "package", "source", "", "--set Package.Source"},
        {"Package.Source=a=b.c", "package", "source", "a=b.c", "--set Package.Source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        Override o;
        ASSERT_EQ(ParseOverride(c.argument, &o), "");
        EXPECT_EQ(o.section, c.section);
        EXPECT_EQ(o.key, c.key);
        EXPECT_EQ(o.value, c.value);
        EXPECT_EQ(o.option, c.option);
    }
}

TEST(ParseOverride, WhatIsWrongWithTheArgument) {
    // A wrong form is reported with the whole argument, a wrong section or key with just the part
    // before the =. In Package=a.b the dot comes after the =, so it belongs to the value and no
    // key is named.
    const std::string form = ": write SECTION.KEY=VALUE, for example --set Version.Version=6.1";
    // The problem texts are compared whole, so the names here must match the reader's in spelling
    // and order; a new section or key has to be added here as well.
    const std::string sections = "; the sections with keys are [Package], [Version], [Texts.ru], [Texts.en]";
    const std::string packageKeys =
        "; its keys are ProductName, MainProgram, Notice, Intro, Source, CodePage, ExecutionLevel, VisualStyles, "
        "Unattended, Unicode, Languages, ExitCodes, Launch, Register, Publisher, ProductCode, Uninstall, "
        "QuietUninstallArguments, Uninstaller, Compression, PackageId, License, InstallerUrl";
    const std::pair<std::string, std::string> cases[] = {
        {"Version=6.1", "--set Version=6.1" + form},
        {"Version.Version", "--set Version.Version" + form},
        {"Package=a.b", "--set Package=a.b" + form},
        {".Version=6.1", "--set .Version: there is no section [] to set" + sections},
        {"Folders.x=1", "--set Folders.x: there is no section [Folders] to set" + sections},
        {"Files.Main.exe=1", "--set Files.Main.exe: there is no section [Files] to set" + sections},
        {"Version.ProductName=x",
         "--set Version.ProductName: [Version] has no key \"ProductName\"; its keys are Version, Description, Copyright"},
        {"Package.=x", "--set Package.: [Package] has no key \"\"" + packageKeys},
        {"Package.Product Name=x", "--set Package.Product Name: [Package] has no key \"Product Name\"" + packageKeys},
    };
    for (const auto& [argument, problem] : cases) {
        Override o;
        EXPECT_EQ(ParseOverride(argument, &o), problem) << argument;
    }
}

// Entries as stored: backslashes, no "." folders; ".." stays for the name rules to refuse.
TEST(NormaliseEntry, BackslashesAndNoDotFolders) {
    // Only a part that is exactly one dot is dropped, so .hidden/.x keeps its names and a/.
    // becomes a. A lone dot stays, as nothing would be left of it. Doubled and leading slashes are
    // turned into backslashes but not removed: a//b keeps two, and /etc/passwd keeps its first.
    const std::pair<std::string, std::string> cases[] = {
        {"Main.exe", "Main.exe"},         {"./Main.exe", "Main.exe"},         {"docs/./a.txt", "docs\\a.txt"},
        {".\\docs\\.\\a.txt", "docs\\a.txt"}, {"a/b\\c", "a\\b\\c"},             {".", "."},
        {"../x", "..\\x"},               {"/etc/passwd", "\\etc\\passwd"},   {"a//b", "a\\\\b"},
        {"a/.", "a"},                     {".hidden/.x", ".hidden\\.x"},
    };
    for (const auto& [written, stored] : cases) EXPECT_EQ(NormaliseEntry(written), stored) << written;
}

}  // namespace
