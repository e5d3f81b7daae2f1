// The file list in process: [Files] and [Folders] lines over small fixture folders, into the install list and the problems at their lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "description.h"
#include "file_list.h"
#include "package_format.h"
#include "pe_image.h"

namespace {

// A scratch folder for the package's files, removed with them. A file holds the headers of a
// Windows program unless the test says otherwise, so any of them can be the main program.
class Fixture {
public:
    Fixture() {
        std::error_code ignored;
        std::string pattern = (std::filesystem::temp_directory_path(ignored) / "file-list-test.XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    ~Fixture() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    void Write(const std::string& relative, const std::string& bytes = support::PeHeaders()) const {
        const std::filesystem::path path = std::filesystem::path(dir) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string dir;
};

struct Listed {
    Package package;
    std::string problems;  // "LINE: error: TEXT\n" for each, in the order found
};

// The lists of the description read as ReadPackage reads them, the files below dir (or none
// looked for when the Source folder was not found), MainProgram as its key says.
Listed List(const std::string& dir, const std::string& ini, bool sourceOk = true) {
    Listed out;
    std::vector<Diagnostic> diagnostics;
    Reader r{&out.package, &diagnostics, dir + "/package.ini"};
    Description d;
    ParseDescription(r, ini, {}, &d);
    EXPECT_TRUE(diagnostics.empty()) << "the description itself: " << diagnostics[0].text;
    auto& keys = d.keys["package"];
    const KeyLine mainLine = keys.count("mainprogram") ? keys["mainprogram"] : KeyLine{"", d.headerLine, ""};
    ReadFileList(r, d, dir, sourceOk, NormaliseEntry(mainLine.value), mainLine);
    for (const Diagnostic& p : diagnostics) {
        EXPECT_EQ(p.file, dir + "/package.ini") << p.text;
        out.problems += std::to_string(p.line) + (p.error ? ": error: " : ": warning: ") + p.text + "\n";
    }
    return out;
}

// "files: A, B\nfolders: X\nmain: M\n", entries as stored.
std::string Dump(const Package& p) {
    std::string files, folders;
    for (const PackageFile& f : p.files) files += (files.empty() ? "" : ", ") + f.entry;
    for (const std::string& f : p.folders) folders += (folders.empty() ? "" : ", ") + f;
    return "files: " + files + "\nfolders: " + folders + "\nmain: " + p.mainProgram + "\n";
}

struct ListCase {
    const char* name;
    std::string ini;
    std::vector<std::string> files;  // made in the fixture folder
    std::string list;                // Dump of the package
    std::string problems;            // {dir} stands for the fixture folder
};

const std::string kHead = "[Package]\nMainProgram = Main.exe\n";  // a list's header on line 3

void Expect(const ListCase& c) {
    SCOPED_TRACE(c.name);
    Fixture f;
    for (const std::string& file : c.files) f.Write(file);
    const Listed listed = List(f.dir, c.ini);
    EXPECT_EQ(Dump(listed.package), c.list);
    std::string problems = c.problems;
    for (size_t at; (at = problems.find("{dir}")) != std::string::npos;) problems.replace(at, 5, f.dir);
    EXPECT_EQ(listed.problems, problems);
}

TEST(ReadFileList, DuplicatesByLineByCaseAndByPayloadName) {
    const ListCase cases[] = {
        {"a line twice, whatever its separators", kHead + "[Files]\nMain.exe\ndir/a.txt\ndir\\a.txt\n./dir/./a.txt\n",
         {"Main.exe", "dir/a.txt"}, "files: Main.exe, dir\\a.txt\nfolders: dir\nmain: Main.exe\n",
         "6: error: file \"dir\\a.txt\" is listed twice (first on line 5); remove one of the lines\n"
         "7: error: file \"./dir/./a.txt\" is listed twice (first on line 5); remove one of the lines\n"},
        {"names that differ only in letter case", kHead + "[Files]\nMain.exe\nData.txt\nDATA.TXT\nmain.EXE\n",
         {"Main.exe", "Data.txt", "DATA.TXT", "main.EXE"}, "files: Main.exe, Data.txt\nfolders: \nmain: Main.exe\n",
         "6: error: file \"DATA.TXT\" differs from \"Data.txt\" only in letter case\n"
         "7: error: file \"main.EXE\" differs from \"Main.exe\" only in letter case\n"},
        // The installer's file system ignores case: the second folder is the first.
        {"folders that differ only in letter case are made once", kHead + "[Files]\nMain.exe\nDir/a.txt\ndir/b.txt\n",
         {"Main.exe", "Dir/a.txt", "dir/b.txt"}, "files: Main.exe, Dir\\a.txt, dir\\b.txt\nfolders: Dir\nmain: Main.exe\n",
         ""},
        // A folder's backslash and a space map to '_' as '_' itself does.
        {"one payload name from two entries", kHead + "[Files]\nMain.exe\ndir/a.txt\ndir_a.txt\nx y.txt\nx+y.txt\n",
         {"Main.exe", "dir/a.txt", "dir_a.txt", "x y.txt", "x+y.txt"},
         "files: Main.exe, dir\\a.txt, x y.txt\nfolders: dir\nmain: Main.exe\n",
         "6: error: files \"dir/a.txt\" and \"dir_a.txt\" map to the same payload name DIR_A_TXT\n"
         "8: error: files \"x y.txt\" and \"x+y.txt\" map to the same payload name X_Y_TXT\n"},
    };
    for (const ListCase& c : cases) Expect(c);
}

// A file and a folder are one name to Windows in any letter case; a name shaped like an 8.3
// short name is one with the long name whose short name it could be, in the same folder.
TEST(ReadFileList, NamesWindowsTakesForOne) {
    const ListCase cases[] = {
        {"a file and a derived folder in another case", kHead + "[Files]\nMain.exe\nDocs\ndocs/a.txt\n",
         {"Main.exe", "Docs", "docs/a.txt"}, "files: Main.exe, Docs, docs\\a.txt\nfolders: docs\nmain: Main.exe\n",
         "6: error: the folder \"docs\" of file \"docs\\a.txt\" is file \"Docs\" on line 5 to Windows, which ignores "
         "letter case in names; rename one\n"},
        {"the folder first, then the file", kHead + "[Files]\nMain.exe\ndocs/a.txt\nDOCS\n",
         {"Main.exe", "docs/a.txt", "DOCS"}, "files: Main.exe, docs\\a.txt, DOCS\nfolders: docs\nmain: Main.exe\n",
         "6: error: file \"DOCS\" is the folder \"docs\" of file \"docs\\a.txt\" on line 5 to Windows, which ignores "
         "letter case in names; rename one\n"},
        {"a deeper folder and a file of its name", kHead + "[Files]\nMain.exe\na/b/c.txt\na/B\n",
         {"Main.exe", "a/b/c.txt", "a/B"}, "files: Main.exe, a\\b\\c.txt, a\\B\nfolders: a, a\\b\nmain: Main.exe\n",
         "6: error: file \"a\\B\" is the folder \"a\\b\" of file \"a\\b\\c.txt\" on line 5 to Windows, which ignores "
         "letter case in names; rename one\n"},
        {"a listed folder and a file of the same name", kHead + "[Folders]\nData\n[Files]\nMain.exe\nData\n",
         {"Main.exe", "Data"}, "files: Main.exe, Data\nfolders: Data\nmain: Main.exe\n",
         "7: error: file \"Data\" has the name of folder \"Data\" on line 4: a file and a folder cannot share one; "
         "rename one\n"},
        {"a listed folder after the file", kHead + "[Files]\nMain.exe\nDATA\n[Folders]\nData\n", {"Main.exe", "DATA"},
         "files: Main.exe, DATA\nfolders: Data\nmain: Main.exe\n",
         "7: error: folder \"Data\" is file \"DATA\" on line 5 to Windows, which ignores letter case in names; rename "
         "one\n"},
        {"a pattern that brings both", kHead + "[Files]\nMain.exe\nx/**\n", {"Main.exe", "x/Sub", "x/sub/a.txt"},
         "files: Main.exe, x\\Sub, x\\sub\\a.txt\nfolders: x, x\\sub\nmain: Main.exe\n",
         "5: error: file \"x\\Sub\" (matched by \"x/**\") is the folder \"x\\sub\" of file \"x\\sub\\a.txt\" on line 5 to "
         "Windows, which ignores letter case in names; rename one\n"},
        {"a short name beside its long name", kHead + "[Files]\nMain.exe\ndocs/userma~1.txt\ndocs/usermanual.txt\n",
         {"Main.exe", "docs/userma~1.txt", "docs/usermanual.txt"},
         "files: Main.exe, docs\\userma~1.txt, docs\\usermanual.txt\nfolders: docs\nmain: Main.exe\n",
         "5: error: file \"docs\\userma~1.txt\" could be the 8.3 short name Windows gives file \"docs\\usermanual.txt\" on "
         "line 6: where a disk keeps short names the two are one, and one is written over the other; rename it\n"},
        {"a short-named folder beside a long-named one, folders in any case",
         kHead + "[Files]\nMain.exe\nPROGRA~1/a.txt\nProgram Files/b.txt\n",
         {"Main.exe", "PROGRA~1/a.txt", "Program Files/b.txt"},
         "files: Main.exe, PROGRA~1\\a.txt, Program Files\\b.txt\nfolders: PROGRA~1, Program Files\nmain: Main.exe\n",
         "5: error: the folder \"PROGRA~1\" of file \"PROGRA~1\\a.txt\" could be the 8.3 short name Windows gives the "
         "folder \"Program Files\" of file \"Program Files\\b.txt\" on line 6: where a disk keeps short names the two "
         "are one, and one is written over the other; rename it\n"},
        // Other folders, other names: each folder makes its short names alone.
        {"a short name in another folder", kHead + "[Files]\nMain.exe\nuserma~1.txt\ndocs/usermanual.txt\n",
         {"Main.exe", "userma~1.txt", "docs/usermanual.txt"},
         "files: Main.exe, userma~1.txt, docs\\usermanual.txt\nfolders: docs\nmain: Main.exe\n", ""},
        {"a tilde name no long name could have", kHead + "[Files]\nMain.exe\nnotes~1.txt\nreadme.txt\n",
         {"Main.exe", "notes~1.txt", "readme.txt"}, "files: Main.exe, notes~1.txt, readme.txt\nfolders: \nmain: Main.exe\n",
         ""},
    };
    for (const ListCase& c : cases) Expect(c);
}

TEST(ReadFileList, PatternsAndLinesOfTheirOwnInInstallOrder) {
    const ListCase cases[] = {
        {"a file on a line of its own stays there though an earlier pattern matches it",
         kHead + "[Files]\nMain.exe\n*.txt\nreadme.txt\n", {"Main.exe", "a.txt", "readme.txt", "z.txt"},
         "files: Main.exe, a.txt, z.txt, readme.txt\nfolders: \nmain: Main.exe\n", ""},
        // Byte order of the paths: "B" before "a", "a.md" before "a.txt".
        {"patterns in line order, a file two match where the first puts it",
         kHead + "[Files]\nMain.exe\ndocs/*.txt\ndocs/**\n",
         {"Main.exe", "docs/a.txt", "docs/B.txt", "docs/a.md", "docs/sub/c.txt"},
         "files: Main.exe, docs\\B.txt, docs\\a.txt, docs\\a.md, docs\\sub\\c.txt\nfolders: docs, docs\\sub\nmain: Main.exe\n",
         ""},
        {"a pattern a line lists again is a duplicate of neither", kHead + "[Files]\nMain.exe\ndocs/*\ndocs/*\n",
         {"Main.exe", "docs/a.txt"}, "files: Main.exe, docs\\a.txt\nfolders: docs\nmain: Main.exe\n", ""},
    };
    for (const ListCase& c : cases) Expect(c);
}

TEST(ReadFileList, FoldersDerivedOrListedParentsFirst) {
    const ListCase cases[] = {
        {"derived from the files, each parent first, in the files' order",
         kHead + "[Files]\nMain.exe\nb/x/y.txt\na/z.txt\nb/w.txt\n", {"Main.exe", "b/x/y.txt", "a/z.txt", "b/w.txt"},
         "files: Main.exe, b\\x\\y.txt, a\\z.txt, b\\w.txt\nfolders: b, b\\x, a\nmain: Main.exe\n", ""},
        {"listed, in their order, an empty one kept",
         kHead + "[Folders]\nData\nEmpty\nData/Images\n[Files]\nMain.exe\nData/Images/p.png\n",
         {"Main.exe", "Data/Images/p.png"},
         "files: Main.exe, Data\\Images\\p.png\nfolders: Data, Empty, Data\\Images\nmain: Main.exe\n", ""},
        {"with [Folders], each file's own folder must be listed",
         kHead + "[Folders]\nData\n[Files]\nMain.exe\nData/a.txt\nData/Sub/b.txt\nOther/c.txt\n",
         {"Main.exe", "Data/a.txt", "Data/Sub/b.txt", "Other/c.txt"},
         "files: Main.exe, Data\\a.txt, Data\\Sub\\b.txt, Other\\c.txt\nfolders: Data\nmain: Main.exe\n",
         "8: error: the folder \"Data\\Sub\" of file \"Data\\Sub\\b.txt\" is not listed in [Folders]\n"
         "9: error: the folder \"Other\" of file \"Other\\c.txt\" is not listed in [Folders]\n"},
        {"an empty [Folders] lists none", kHead + "[Folders]\n[Files]\nMain.exe\nd/a.txt\n", {"Main.exe", "d/a.txt"},
         "files: Main.exe, d\\a.txt\nfolders: \nmain: Main.exe\n",
         "6: error: the folder \"d\" of file \"d\\a.txt\" is not listed in [Folders]\n"},
        {"a folder before its parent, one listed twice, one Windows refuses",
         kHead + "[Folders]\nData/Images\nData\nDATA\n./Data/Images\nC:/x\n[Files]\nMain.exe\n", {"Main.exe"},
         "files: Main.exe\nfolders: Data\\Images, Data\nmain: Main.exe\n",
         "4: error: folder \"Data/Images\" comes before its parent \"Data\"\n"
         "6: error: folder \"DATA\" is listed twice\n"
         "7: error: folder \"./Data/Images\" is listed twice\n"
         "8: error: folder \"C:/x\" has a drive or a colon\n"},
    };
    for (const ListCase& c : cases) Expect(c);
}

TEST(ReadFileList, TheMainProgramFirstOrWhyNot) {
    const ListCase cases[] = {
        {"placed first, named as the list spells it", "[Package]\nMainProgram = MAIN.exe\n[Files]\na.txt\nMain.exe\n",
         {"a.txt", "Main.exe"}, "files: Main.exe, a.txt\nfolders: \nmain: Main.exe\n", ""},
        {"only matched by a pattern, so not placed", kHead + "[Files]\n*.exe\n", {"A.exe", "Main.exe"},
         "files: A.exe, Main.exe\nfolders: \nmain: \n",
         "2: error: MainProgram \"Main.exe\" is only matched by the pattern \"*.exe\" on line 4; list it on a line of "
         "its own\n"},
        {"matched by a pattern and listed on a line of its own", kHead + "[Files]\n*.exe\nMain.exe\n",
         {"A.exe", "Main.exe"}, "files: Main.exe, A.exe\nfolders: \nmain: Main.exe\n", ""},
        // The key's own check says it is in a subfolder; the list places it like any other.
        {"in a subfolder", "[Package]\nMainProgram = bin/App.exe\n[Files]\nx.txt\nbin/App.exe\n", {"x.txt", "bin/App.exe"},
         "files: bin\\App.exe, x.txt\nfolders: bin\nmain: bin\\App.exe\n", ""},
        {"not among the files", "[Package]\nMainProgram = Other.exe\n[Files]\nMain.exe\n", {"Main.exe", "Other.exe"},
         "files: Main.exe\nfolders: \nmain: \n", "2: error: MainProgram \"Other.exe\" is not among the files\n"},
        // One error is enough for a main program whose line is refused.
        {"refused for its name", "[Package]\nMainProgram = CON.exe\n[Files]\nCON.exe\n", {"CON.exe"},
         "files: \nfolders: \nmain: \n", "4: error: file \"CON.exe\" names a device (CON.exe)\n"},
        {"missing from its folder", kHead + "[Files]\nMain.exe\na.txt\n", {"a.txt"}, "files: a.txt\nfolders: \nmain: \n",
         "4: error: file \"Main.exe\" is missing: {dir}/Main.exe\n"},
        {"no MainProgram key: nothing placed", "[Package]\n[Files]\na.txt\nMain.exe\n", {"a.txt", "Main.exe"},
         "files: a.txt, Main.exe\nfolders: \nmain: \n", ""},
        {"no files at all", kHead + "[Files]\n", {"Main.exe"}, "files: \nfolders: \nmain: \n",
         "2: error: MainProgram \"Main.exe\" is not among the files\n1: error: the package lists no files\n"},
    };
    for (const ListCase& c : cases) Expect(c);
}

TEST(ReadFileList, EachFileHasItsSourceSizeAndUpperCasedPayloadName) {
    Fixture f;
    f.Write("Main.exe");
    f.Write("docs/Ёлка.txt", "12345");
    const Listed listed = List(f.dir, kHead + "[Files]\ndocs/Ёлка.txt\nMain.exe\n");
    EXPECT_EQ(listed.problems, "4: warning: file \"docs\\Ёлка.txt\" is the package's first name outside ASCII: the "
                               "installer finds such names only on systems whose ANSI code page is 1251; use ASCII "
                               "names, or set Unicode = yes, for a package that installs anywhere\n");
    ASSERT_EQ(listed.package.files.size(), 2u);
    const PackageFile& main = listed.package.files[0];
    const PackageFile& doc = listed.package.files[1];
    EXPECT_EQ(main.source, f.dir + "/Main.exe");
    EXPECT_EQ(main.size, support::PeHeaders().size());
    EXPECT_EQ(main.payloadName, "MAIN_EXE");
    EXPECT_EQ(main.line, 5);
    EXPECT_EQ(doc.source, f.dir + "/docs/Ёлка.txt");
    EXPECT_EQ(doc.size, 5u);
    EXPECT_EQ(doc.payloadName, "DOCS_ЁЛКА_TXT");
    EXPECT_EQ(doc.line, 4);
    EXPECT_EQ(listed.package.payloadBytes, support::PeHeaders().size() + 5);
}

// When the Source folder is not there (reported once already) no file is looked for and no
// pattern expanded, but the lines are still checked against each other.
TEST(ReadFileList, WithoutTheSourceFolderOnlyTheLinesAreChecked) {
    Fixture f;
    const Listed listed = List(f.dir + "/gone", kHead + "[Files]\nMain.exe\n*.txt\nmain.EXE\nbad|name\n", false);
    EXPECT_EQ(Dump(listed.package), "files: \nfolders: \nmain: \n");
    EXPECT_EQ(listed.problems, "6: error: file \"main.EXE\" differs from \"Main.exe\" only in letter case\n"
                               "7: error: file \"bad|name\" holds a character Windows forbids in names\n");
}

// Numbered names sort as they count: the last one numbered is the last a pattern matches.
std::string Numbered(size_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "f/%05zu", i);
    return name;
}

// The installer reads its lists by string id: a file past the last id, or a folder on the
// first file's id, would be lost or misread. The line of the first one too many is named.
TEST(ReadFileList, TheLimitsAtAndOneOver) {
    const std::string files = std::to_string(SETUP_MAX_FILES), over = std::to_string(SETUP_MAX_FILES + 1);
    // Lines of their own are counted whether or not their files are there: without the Source
    // folder none is looked for. After Main.exe on line 4 the numbered lines begin on line 5.
    std::string lines;
    for (size_t i = 0; i < SETUP_MAX_FILES; ++i) lines += Numbered(i) + "\n";
    const std::string none = "/nonexistent";
    EXPECT_EQ(List(none, "[Package]\n[Files]\n" + lines, false).problems, "");
    EXPECT_EQ(List(none, kHead + "[Files]\nMain.exe\n" + lines, false).problems,
              std::to_string(5 + SETUP_MAX_FILES - 1) + ": error: this is file " + over + "; a package holds at most " +
                  files + "\n");
    // A pattern's: the match one over is named, at the pattern's line.
    Fixture f;
    f.Write("Main.exe");
    for (size_t i = 0; i < SETUP_MAX_FILES; ++i) f.Write(Numbered(i), "x");
    EXPECT_EQ(List(f.dir, kHead + "[Files]\nMain.exe\nf/*\n").problems,
              "5: error: file \"" + Numbered(SETUP_MAX_FILES - 1) + "\" (matched by \"f/*\") is file " + over +
                  "; a package holds at most " + files + "\n");

    const std::string folders = std::to_string(SETUP_MAX_SUBFOLDERS);
    Fixture g;
    g.Write("Main.exe");
    std::string listedFolders, derived;
    for (int i = 0; i <= SETUP_MAX_SUBFOLDERS; ++i) {
        g.Write("d" + std::to_string(i) + "/x", "x");
        listedFolders += "d" + std::to_string(i) + "\n";
        derived += "d" + std::to_string(i) + "/x\n";
    }
    const std::string allButLast = derived.substr(0, derived.rfind("d"));
    EXPECT_EQ(List(g.dir, kHead + "[Files]\nMain.exe\n" + allButLast).problems, "");
    // The thousandth folder comes from the file on line 4 + 1000.
    EXPECT_EQ(List(g.dir, kHead + "[Files]\nMain.exe\n" + derived).problems,
              std::to_string(4 + SETUP_MAX_SUBFOLDERS + 1) + ": error: this is folder " +
                  std::to_string(SETUP_MAX_SUBFOLDERS + 1) + "; a package holds at most " + folders + "\n");
    const std::string allButLastFolder = listedFolders.substr(0, listedFolders.rfind("d"));
    EXPECT_EQ(List(g.dir, kHead + "[Folders]\n" + allButLastFolder + "[Files]\nMain.exe\n").problems, "");
}

// Sparse files: the list looks at sizes, not bytes.
TEST(ReadFileList, ThePayloadAtItsLimitAndOneByteOver) {
    const std::string limit = std::to_string(kMaxPayloadBytes);
    for (uint64_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        Fixture f;
        f.Write("Main.exe");
        f.Write("huge.bin", "");
        ASSERT_EQ(truncate((f.dir + "/huge.bin").c_str(), off_t(kMaxPayloadBytes - support::PeHeaders().size() + extra)), 0);
        const Listed listed = List(f.dir, kHead + "[Files]\nMain.exe\nhuge.bin\n");
        EXPECT_EQ(listed.package.payloadBytes, kMaxPayloadBytes + extra);
        EXPECT_EQ(listed.problems, extra == 0 ? "" : "1: error: the files hold " + std::to_string(kMaxPayloadBytes + 1) +
                                                         " bytes; a 32-bit installer can carry at most " + limit + "\n");
    }
}

}  // namespace
