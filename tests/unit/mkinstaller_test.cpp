// mkinstaller run as packagers run it: bad packages refused with exact messages, good ones built alike.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "app_manifest.h"
#include "bitwise_crc32c.h"
#include "checksum.h"
#include "ids.h"
#include "little_endian.h"
#include "messages.h"
#include "package_format.h"
#include "pe_image.h"
#include "unpack.h"
#include "utf.h"
#include "workspace.h"

namespace {

using support::AppManifest;
using support::Dialog;
using support::DialogItem;
using support::PeImage;
using support::ReadFile;
using support::ResourceEntry;
using support::StringResource;
using support::Utf16;
using support::Utf8;

// What one run of mkinstaller left behind. exitCode keeps -1 when the shell that ran the command
// did not end normally, which cannot be confused with the exits the tests expect: 0 for success, 1
// for a failed build, 2 for a refused package or command line.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

// stat follows symbolic links, so a link that leads nowhere counts as absent, while a folder
// counts as existing just as a file does.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The names in a folder, sorted, hidden ones included.
std::string Listing(const std::string& folder) {
    // Every name is followed by a line end, so an empty folder gives "" and a folder with a and b
    // gives "a\nb\n". Tests compare the whole text at once, which makes a stray temporary file
    // fail as surely as a missing output.
    std::string all;
    for (const std::string& n : support::FolderNames(folder)) all += n + "\n";
    return all;
}

// A scratch folder with a package description and its files, where mkinstaller runs.
class Workspace : public support::Workspace {
public:
    // The command goes through a shell: environment is put before the program as written, and
    // arguments are pasted in without quoting, so callers put single quotes around paths
    // themselves. The two redirections create out.txt and err.txt inside the workspace before
    // mkinstaller starts, and tests that list the folder, or package it with a pattern, have to
    // count those two files.
    Result Run(const std::string& arguments, const std::string& environment = "") const {
        Result r;
        // What stands before the program may be assignments, such as "PATH=/nonexistent", or a
        // wrapper command, such as "env -u PW" to remove a variable. Because the shell expands
        // this part, a caller can also write "$PATH" in it to put a folder in front of the usual
        // ones.
        std::string command = environment + " '" + MKINSTALLER + "' " + arguments + " >'" + dir +
                              "/out.txt' 2>'" + dir + "/err.txt'";
        int status = std::system(command.c_str());
        // system returns a wait status and not an exit code. It has to be taken apart with the
        // macros, or exit 2 would be read as some other number.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Both streams are copied into the result at once, because the next run in the same
        // workspace truncates the two files. An earlier Result therefore stays usable after later
        // runs.
        r.out = ReadFile(dir + "/out.txt");
        r.err = ReadFile(dir + "/err.txt");
        return r;
    }
};

const char kGoodFiles[] = "Main.exe\n";

// A main program as mkinstaller checks one: the headers of a Windows GUI program.
const std::string kProgram = support::PeHeaders();
// "P: 1 files, 312 payload bytes": the summary of a package of kProgram alone.
const std::string kOneProgram = "P: 1 files, " + std::to_string(kProgram.size()) + " payload bytes, ";

// Windows' resource types of a dialog and of a version block.
const uint16_t kDialogType = 5, kVersionType = 16;

// One row of the tables that ExpectBuild runs. The rows are filled by position, so the order of
// the fields matters and a new field belongs at the end with a default, as links and options have;
// rows that do not need it then stay as they are. exitCode also decides whether an installer has
// to exist afterwards: 0 demands one, 2 forbids it.
struct BadCase {
    const char* name;
    std::string ini;                            // {dir} stands for the workspace
    std::map<std::string, std::string> files;   // besides Main.exe
    std::string errors;                         // exactly what goes to standard error
    int exitCode = 2;                           // 0: only warnings, and the installer is built
    std::map<std::string, std::string> links{};  // symbolic links: where, and what they hold
    std::string options{};                       // of mkinstaller, besides -o
};

// Both marks are five characters long, hence the 5 in each replace. With the workspace /tmp/w,
// "{ini}:3: error" becomes "/tmp/w/package.ini:3: error". Each search starts again from the front
// of the text, which ends because the path put in holds neither mark.
std::string Expand(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("{ini}")) != std::string::npos;) text.replace(at, 5, dir + "/package.ini");
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

// A [Folders] section with count folders, on lines 5 and on.
std::string ManyFolders(int count) {
    std::string ini = "[Package]\nProductName = P\nMainProgram = Main.exe\n[Folders]\n";
    for (int i = 0; i < count; ++i) ini += "d" + std::to_string(i) + "\n";
    return ini + "[Files]\nMain.exe\n";
}

// The case's package built: exactly its messages, and an installer only when it is valid.
void ExpectBuild(const BadCase& c) {
    // The steps keep an order: all files and links exist before the run, and the workspace is
    // looked at only after it. Failures of the EXPECT kind let the rest of the case go on, so one
    // wrong message still shows whether an installer was left; the trace tells which row of the
    // table it was.
    SCOPED_TRACE(c.name);
    Workspace w;
    w.Write("package.ini", c.ini);
    // Main.exe is written for every case before the case's own files, so a row lists only what it
    // adds. The row's files come later and could replace this program by giving the same path.
    w.Write("Main.exe", kProgram);
    for (const auto& [path, bytes] : c.files) w.Write(path, bytes);
    for (const auto& [link, target] : c.links) {
        // The folder part is cut after the last slash, so "docs/gone.txt" asks for "docs/". It
        // must exist before symlink is called, since symlink makes no folders. The target goes
        // through Expand: "{dir}/nowhere.txt" becomes absolute, while "../notes.txt" stays as
        // written and is resolved from the link's own folder.
        w.MakeFolder(link.substr(0, link.find_last_of('/') + 1));
        ASSERT_EQ(symlink(Expand(target, w.dir).c_str(), (w.dir + "/" + link).c_str()), 0) << link;
    }
    // The row's options come last on the command line, after the output, which lets a row add
    // -Werror or --set without repeating the rest.
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' " + c.options);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // The whole of standard error is compared, not searched. A row therefore also states that
    // nothing further was said, and the order of several messages is part of the expectation; an
    // empty text demands silence.
    EXPECT_EQ(r.err, Expand(c.errors, w.dir));
    // The output is first written under a temporary name that begins with ".Setup.exe" in the same
    // folder. This holds for refused and for built packages alike, so the check does not depend on
    // the exit code.
    EXPECT_EQ(Listing(w.dir).find(".Setup.exe"), std::string::npos) << Listing(w.dir);
    EXPECT_EQ(Exists(w.dir + "/Setup.exe"), c.exitCode == 0);
}

// Each problem said once, where it is, with what to do; a refused package leaves nothing.
TEST(Mkinstaller, RefusesBadPackagesWithExactMessagesAndWritesNothing) {
    // Both texts are sized from the installer's capacities, which count one more than the
    // characters that fit: 48 n's where 47 fit. The long entry is 124 e's; "d\" before and ".txt"
    // after make 2 + 124 + 4 = 130 characters, and "bad/" before it makes 132, the two lengths the
    // expected messages give.
    const std::string name48(SETUP_NAME_CAPACITY, 'n'), entry128(SETUP_ENTRY_CAPACITY - 4, 'e');
    const std::string package = "[Package]\nProductName = P\nMainProgram = Main.exe\n";
    const std::string snowman = "holds \"☃\" (U+2603), which code page 1251 cannot represent; replace it or set CodePage";
    // Written as raw bytes so that the text is not UTF-8: 0xCF opens a two-byte sequence and 0xF0
    // cannot continue it. The reported column is the byte where that happens. "ProductName = " is
    // 14 characters long, so the column is 15, and after "line " in the notice it is 6.
    const std::string cyrillic = "\xcf\xf0\xee\xe1\xe0";  // "Проба" in code page 1251
    const std::string outsideAscii = " is the package's first name outside ASCII: the installer finds such names only on "
                                     "systems whose ANSI code page is 1251; use ASCII names, or set Unicode = yes, for a package that installs "
                                     "anywhere\n";
    // The notice rows can be worked out. 3333 w's are wrapped to 40 a row, giving 84 rows and 83
    // line ends: 3333 + 83 = 3416 characters. 3300 w's give 83 rows and 82 line ends, 3382 in all,
    // which is over 3332 although the text as written is not. Column 3252 is where the limit is
    // passed: 81 line ends come before it, and 3252 + 81 = 3333.
    const BadCase cases[] = {
        {"no names", "[Package]\n[Files]\nMain.exe\n", {},
         "{ini}:1: error: ProductName is missing\n{ini}:1: error: MainProgram is missing\n"},
        {"name too long", "[Package]\nProductName = " + name48 + "\nMainProgram = Main.exe\n[Files]\nMain.exe\n", {},
         "{ini}:2: error: ProductName is 48 characters long in code page 1251; at most 47 fit\n"
         "{ini}:2: warning: the greeting \"" + Filled(kWelcome, name48) + "\" is wider than its line in the "
         "welcome dialog's font and is shown cut\n"
         "{ini}:2: warning: the default Intro \"Перед установкой программы " + name48 + " согласитесь c:\" is wider "
         "than its 2 lines in the welcome dialog's font and is shown cut; set Intro\n"},
        {"main program in a subfolder",
         "[Package]\nProductName = P\nMainProgram = bin/App.exe\n[Files]\nbin/App.exe\n", {{"bin/App.exe", kProgram}},
         "{ini}:3: error: MainProgram \"bin/App.exe\" is in a subfolder; the main program must be a file at the top "
         "of the package\n"},
        {"payload name read as a number", package + "[Files]\nMain.exe\n#1.txt\n", {{"#1.txt", "1"}},
         "{ini}:6: error: file \"#1.txt\" begins with \"#\", which the resource lookup reads as a number\n"},
        // Names the lookup, one UTF-16 unit at a time, upper-cases otherwise than the builder:
        // seen under Wine as a missing payload at install time.
        {"final sigma", package + "Unicode = yes\n[Files]\nMain.exe\nλόγος.txt\n", {{"λόγος.txt", "1"}},
         "{ini}:7: error: file \"λόγος.txt\" has \"ς\" (U+03C2), whose upper case the installer's resource lookup does not agree on: the installer would not find its payload; rename the file\n"},
        {"dotless i", package + "Unicode = yes\n[Files]\nMain.exe\nkı.txt\n", {{"kı.txt", "1"}},
         "{ini}:7: error: file \"kı.txt\" has \"ı\" (U+0131), whose upper case the installer's resource lookup does not agree on: the installer would not find its payload; rename the file\n"},
        {"beyond U+FFFF", package + "Unicode = yes\n[Files]\nMain.exe\n𐐨.txt\n", {{"𐐨.txt", "1"}},
         "{ini}:7: error: file \"𐐨.txt\" has \"𐐨\" (U+10428), whose upper case the installer's resource lookup does not agree on: the installer would not find its payload; rename the file\n"},
        {"a thousandth folder would take the first file's id", ManyFolders(SETUP_MAX_SUBFOLDERS + 1), {},
         "{ini}:1004: error: this is folder 1000; a package holds at most 999\n"},
        {"intro outside the code page", package + "Intro = Снеговик ☃\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Intro \"Снеговик ☃\" " + snowman + "\n"},
        {"intro of three lines",
         package + "Intro = Перед установкой программы просмотра изображений Orvanta согласитесь c: и прочтите всё это\n"
         "[Files]\nMain.exe\n", {},
         "{ini}:4: error: Intro is longer than its 2 lines of 44 average characters in the welcome dialog; shorten it\n"},
        {"not in the code page", "[Package]\nProductName = Orvanta ☃\nMainProgram = Main.exe\n[Files]\nMain.exe\n", {},
         "{ini}:2: error: ProductName \"Orvanta ☃\" " + snowman + "\n"},
        {"main program not listed", "[Package]\nProductName = P\nMainProgram = Other.exe\n[Files]\nMain.exe\n", {},
         "{ini}:3: error: MainProgram \"Other.exe\" is not among the files\n"},
        {"same payload", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\na-b.txt\na_b.txt\n",
         {{"a-b.txt", "1"}, {"a_b.txt", "2"}},
         "{ini}:7: error: files \"a-b.txt\" and \"a_b.txt\" map to the same payload name A_B_TXT\n"},
        {"letter case", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\nДанные.txt\nданные.TXT\n",
         {{"Данные.txt", "1"}, {"данные.TXT", "2"}},
         "{ini}:6: warning: file \"Данные.txt\"" + outsideAscii +
         "{ini}:7: error: file \"данные.TXT\" differs from \"Данные.txt\" only in letter case\n"},
        {"names Windows refuses",
         "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n/etc/passwd\nC:\\x.txt\n..\\x.txt\n"
         "CON.txt\nx.\na \\b.txt\na<b.txt\nok~new.txt\n",
         {{"ok~new.txt", "a tilde is fine"}},
         "{ini}:6: error: file \"/etc/passwd\" is absolute\n"
         "{ini}:7: error: file \"C:\\x.txt\" has a drive or a colon\n"
         "{ini}:8: error: file \"..\\x.txt\" contains \"..\"\n"
         "{ini}:9: error: file \"CON.txt\" names a device (CON.txt)\n"
         "{ini}:10: error: file \"x.\" ends a name in a dot or a space\n"
         "{ini}:11: error: file \"a \\b.txt\" ends a name in a dot or a space\n"
         "{ini}:12: error: file \"a<b.txt\" holds a character Windows forbids in names\n"},
        {"entry too long", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\nd\\" + entry128 + ".txt\n",
         {{"d/" + entry128 + ".txt", "x"}},
         "{ini}:6: error: file \"d\\" + entry128 + ".txt\" is 130 characters long in code page 1251; at most 127 fit\n"},
        {"folders", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Folders]\nData\\Images\nData\n[Files]\nMain.exe\nOther\\x.txt\n",
         {{"Other/x.txt", "x"}},
         "{ini}:5: error: folder \"Data\\Images\" comes before its parent \"Data\"\n"
         "{ini}:9: error: the folder \"Other\" of file \"Other\\x.txt\" is not listed in [Folders]\n"},
        {"missing and directory", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\nGone.txt\nDir\n",
         {{"Dir/inside.txt", "x"}},
         "{ini}:6: error: file \"Gone.txt\" is missing: {dir}/Gone.txt\n"
         "{ini}:7: error: file \"Dir\" is not a regular file: {dir}/Dir\n"},
        {"notice too long", "[Package]\nProductName = P\nMainProgram = Main.exe\nNotice = n.txt\n[Files]\nMain.exe\n",
         {{"n.txt", std::string(SETUP_NOTICE_CAPACITY, 'w')}},
         "{dir}/n.txt:1:3252: error: the notice as stored is 3416 characters long in code page 1251 (its rows wrapped "
         "to the list's 40 characters, line ends counted); at most 3332 fit and it passes them here; shorten it\n"},
        // Under the capacity as written, over it once its one long word is cut into rows.
        {"notice too long once wrapped", package + "Notice = n.txt\n[Files]\nMain.exe\n",
         {{"n.txt", std::string(SETUP_NOTICE_CAPACITY - 33, 'w')}},
         "{dir}/n.txt:1:3252: error: the notice as stored is 3382 characters long in code page 1251 (its rows wrapped "
         "to the list's 40 characters, line ends counted); at most 3332 fit and it passes them here; shorten it\n"},
        {"notice outside the code page", package + "Notice = n.txt\n[Files]\nMain.exe\n",
         {{"n.txt", "Первая строка\nВторая ☃ строка\n"}},
         "{dir}/n.txt:2:8: error: the notice " + snowman + "\n"},
        {"notice not UTF-8", package + "Notice = n.txt\n[Files]\nMain.exe\n", {{"n.txt", "line one\nline " + cyrillic + "\n"}},
         "{dir}/n.txt:2:6: error: the notice is not UTF-8 text (the first byte outside UTF-8 is here); save it as UTF-8\n"},
        {"description in code page 1251",
         "[Package]\nProductName = " + cyrillic + "\nMainProgram = Main.exe\nIntro = " + cyrillic + "\n[Files]\nMain.exe\n" +
             cyrillic + ".txt\n",
         {},
         "{ini}:2:15: error: the description is not UTF-8 text (the first byte outside UTF-8 is here); save it as UTF-8\n"},
        {"description in UTF-16", std::string("\xFF\xFE[\0P\0]\0\n\0", 10), {},
         "{ini}: error: the description is UTF-16 text; save it as UTF-8\n"},
        {"description in UTF-16 without a byte order mark", std::string("[\0P\0]\0\n\0", 8), {},
         "{ini}:1:2: error: the description holds NUL bytes (UTF-16 text without a byte order mark?); save it as UTF-8\n"},
        {"missing Source folder", package + "Source = gone\n[Files]\nMain.exe\na.txt\ndocs/**\n", {},
         "{ini}:4: error: the Source folder {dir}/gone cannot be found (No such file or directory); Source is relative "
         "to the description's folder\n"},
        {"Source not a folder", package + "Source = Main.exe\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Source {dir}/Main.exe is not a folder; name the folder that holds the files\n"},
        {"a line twice", package + "[Files]\nMain.exe\ndata.bin\n./data.bin\nMain.exe\n", {{"data.bin", "1"}},
         "{ini}:7: error: file \"./data.bin\" is listed twice (first on line 6); remove one of the lines\n"
         "{ini}:8: error: file \"Main.exe\" is listed twice (first on line 5); remove one of the lines\n"},
        {"file name outside the code page", package + "[Files]\nMain.exe\nx☃.txt\n", {{"x☃.txt", "1"}},
         "{ini}:6: error: file \"x☃.txt\" " + snowman + "\n"},
        {"code page by name", package + "CodePage = windows-1251\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: CodePage \"windows-1251\" must be the code page's number, such as 1251\n"},
        {"unknown code page", package + "CodePage = 99999\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: CodePage 99999 is not a code page this machine can convert to\n"},
        {"pattern matching nothing", package + "[Files]\nMain.exe\nimages/*.png\ndocs/**\n",
         {{"images/a.PNG", "1"}, {"docs/.hidden", "1"}},
         "{ini}:6: error: the pattern \"images/*.png\" matches no file in {dir}; fix the pattern or remove the line\n"
         "{ini}:7: error: the pattern \"docs/**\" matches no file in {dir}; fix the pattern or remove the line\n"},
        {"patterns outside the package", package + "[Files]\nMain.exe\n../*.ini\n/etc/*\nC:*\n", {},
         "{ini}:6: error: the pattern \"../*.ini\" contains \"..\"\n"
         "{ini}:7: error: the pattern \"/etc/*\" is absolute\n"
         "{ini}:8: error: the pattern \"C:*\" has a drive or a colon\n"},
        {"main program from a pattern", package + "[Files]\n*.exe\n", {},
         "{ini}:3: error: MainProgram \"Main.exe\" is only matched by the pattern \"*.exe\" on line 5; list it on a "
         "line of its own\n"},
        // What a pattern brings is checked as a listed file is; its files sorted by byte.
        {"names a pattern brings", package + "[Files]\nMain.exe\nbad/*\n",
         {{"bad/a-b.txt", "1"}, {"bad/a:b.txt", "2"}, {"bad/a_b.txt", "3"}, {"bad/" + entry128 + ".txt", "4"},
          {"bad/☃.txt", "5"}},
         "{ini}:6: error: file \"bad/a:b.txt\" (matched by \"bad/*\") has a drive or a colon\n"
         "{ini}:6: error: files \"bad/a-b.txt\" and \"bad/a_b.txt\" map to the same payload name BAD_A_B_TXT\n"
         "{ini}:6: error: file \"bad/" + entry128 + ".txt\" (matched by \"bad/*\") is 132 characters long in code "
         "page 1251; at most 127 fit\n"
         "{ini}:6: error: file \"bad/☃.txt\" (matched by \"bad/*\") " + snowman + "\n"},
        {"names outside ASCII warn once, at the first", package + "[Folders]\nТексты\n[Files]\nMain.exe\nТексты/а.txt\nб.txt\n",
         {{"Тексты/а.txt", "1"}, {"б.txt", "2"}},
         "{ini}:5: warning: folder \"Тексты\"" + outsideAscii, 0},
        // Refused with the other problems of the description, each naming what it may be.
        {"execution level and visual styles outside their values",
         "[Package]\nMainProgram = Main.exe\nExecutionLevel = admin\nVisualStyles = true\n[Files]\nMain.exe\n", {},
         "{ini}:1: error: ProductName is missing\n"
         "{ini}:3: error: ExecutionLevel \"admin\" is not requireAdministrator, highestAvailable or asInvoker\n"
         "{ini}:4: error: VisualStyles \"true\" is not yes or no\n"},
        {"execution level and visual styles left empty", package + "ExecutionLevel =\nVisualStyles =\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: ExecutionLevel \"\" is not requireAdministrator, highestAvailable or asInvoker\n"
         "{ini}:5: error: VisualStyles \"\" is not yes or no\n"},
        {"unattended neither yes nor no", package + "Unattended = true\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Unattended \"true\" must be yes or no\n"},
        {"unattended left empty", package + "Unattended =\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Unattended \"\" must be yes or no\n"},
        {"exit codes and launch outside their values",
         package + "ExitCodes = nsis\nLaunch = admin\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: ExitCodes \"nsis\" must be msi\n"
         "{ini}:5: error: Launch \"admin\" must be installer, no or user\n"},
        {"exit codes and launch left empty", package + "ExitCodes =\nLaunch =\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: ExitCodes \"\" must be msi\n"
         "{ini}:5: error: Launch \"\" must be installer, no or user\n"},
        // A format the stub cannot decode is never guessed at, nor the default put in its place.
        {"compression of another format", package + "Compression = zip\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Compression \"zip\" must be none or lzma\n"},
        {"compression left empty", package + "Compression =\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Compression \"\" must be none or lzma\n"},
        // The Apps & Features entry's keys: a key name the registry takes whole, a publisher
        // the installer holds, and neither without Register = yes.
        {"register neither yes nor no", package + "Register = true\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Register \"true\" must be yes or no\n"},
        {"publisher and product code without register",
         package + "Register = no\nPublisher = Acme\nProductCode = {X}\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: Publisher means nothing without Register = yes: only a registered install has an Apps & "
         "Features entry; set Register = yes or remove the key\n"
         "{ini}:6: error: ProductCode means nothing without Register = yes: only a registered install has an Apps & "
         "Features entry; set Register = yes or remove the key\n"},
        {"product code empty", package + "Register = yes\nProductCode =\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: ProductCode is empty; give a key name such as {8A1F...}, or leave the key out for the one "
         "derived from the product name\n"},
        {"product code with a backslash", package + "Register = yes\nProductCode = Acme\\P\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: ProductCode \"Acme\\P\" must be printable ASCII characters without a backslash: it names a "
         "registry key below ...\\CurrentVersion\\Uninstall\n"},
        {"product code outside ASCII", package + "Register = yes\nProductCode = {Код}\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: ProductCode \"{Код}\" must be printable ASCII characters without a backslash: it names a "
         "registry key below ...\\CurrentVersion\\Uninstall\n"},
        {"product code with a tab", package + "Register = yes\nProductCode = \"a\tb\"\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: ProductCode \"a\tb\" must be printable ASCII characters without a backslash: it names a "
         "registry key below ...\\CurrentVersion\\Uninstall\n"},
        {"product code with a space at its end", package + "Register = yes\nProductCode = \"{X} \"\n[Files]\nMain.exe\n",
         {}, "{ini}:5: error: ProductCode \"{X} \" begins or ends with a space; remove it\n"},
        {"product code too long",
         package + "Register = yes\nProductCode = " + std::string(SETUP_PRODUCT_CODE_CAPACITY, 'C') + "\n[Files]\nMain.exe\n",
         {},
         "{ini}:5: error: ProductCode is " + std::to_string(SETUP_PRODUCT_CODE_CAPACITY) +
             " characters long; the installer holds " + std::to_string(SETUP_PRODUCT_CODE_CAPACITY - 1) + "\n"},
        {"publisher too long",
         package + "Register = yes\nPublisher = " + std::string(SETUP_PUBLISHER_CAPACITY, 'p') + "\n[Files]\nMain.exe\n",
         {}, "{ini}:5: error: Publisher is " + std::to_string(SETUP_PUBLISHER_CAPACITY) + " characters long in code page 1251; at most " +
                 std::to_string(SETUP_PUBLISHER_CAPACITY - 1) + " fit\n"},
        {"publisher outside the code page", package + "Register = yes\nPublisher = ☃\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: Publisher \"☃\" " + snowman + "\n"},
        // The uninstall command names a file the install leaves in place, its arguments a line.
        {"uninstall keys without register",
         package + "Uninstall = Main.exe\nQuietUninstallArguments = /S\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Uninstall means nothing without Register = yes: only a registered install has an Apps & "
         "Features entry; set Register = yes or remove the key\n"
         "{ini}:5: error: QuietUninstallArguments means nothing without Register = yes: only a registered install has "
         "an Apps & Features entry; set Register = yes or remove the key\n"},
        // Uninstaller = yes is the uninstall command itself, installed as Uninstall.exe.
        {"uninstaller neither yes nor no", package + "Register = yes\nUninstaller = 1\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: Uninstaller \"1\" must be yes or no\n"},
        {"uninstaller without register", package + "Uninstaller = yes\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Uninstaller means nothing without Register = yes: only a registered install has an Apps & "
         "Features entry; set Register = yes or remove the key\n"},
        {"uninstaller beside the uninstall keys",
         package + "Register = yes\nUninstaller = yes\nUninstall = Main.exe\nQuietUninstallArguments = /Q\n[Files]\nMain.exe\n",
         {},
         "{ini}:6: error: Uninstall names the uninstall command, and Uninstaller = yes is that command; keep one of "
         "the two\n"
         "{ini}:7: error: QuietUninstallArguments with Uninstaller = yes: the uninstaller's silent switch is /S; "
         "remove the key\n"},
        {"uninstaller and a package file of its name",
         package + "Register = yes\nUninstaller = yes\n[Files]\nMain.exe\nuninstall.EXE\n", {{"uninstall.EXE", "1"}},
         "{ini}:8: error: the package file Uninstall.exe would be overwritten by the uninstaller Uninstaller = yes "
         "installs; rename it\n"},
        {"uninstall names no file of the package", package + "Register = yes\nUninstall = gone.bat\n[Files]\nMain.exe\n",
         {}, "{ini}:5: error: Uninstall \"gone.bat\" is no file of the package; the Apps & Features entry would name a "
             "command that is not installed: list it in [Files]\n"},
        {"uninstall empty", package + "Register = yes\nUninstall =\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: Uninstall is empty; name the package file that uninstalls it, or remove the key\n"},
        {"quiet arguments without uninstall", package + "Register = yes\nQuietUninstallArguments = /S\n[Files]\nMain.exe\n",
         {}, "{ini}:5: error: QuietUninstallArguments means nothing without Uninstall: they follow the uninstall command; "
             "name its file with Uninstall = FILE\n"},
        {"quiet arguments empty",
         package + "Register = yes\nUninstall = Main.exe\nQuietUninstallArguments =\n[Files]\nMain.exe\n", {},
         "{ini}:6: error: QuietUninstallArguments is empty; give the switches of a silent uninstall, such as /S, or "
         "remove the key\n"},
        {"quiet arguments with a tab",
         package + "Register = yes\nUninstall = Main.exe\nQuietUninstallArguments = \"/S\t/Q\"\n[Files]\nMain.exe\n", {},
         "{ini}:6: error: QuietUninstallArguments holds a control character; give the switches on one line\n"},
        {"quiet arguments too long",
         package + "Register = yes\nUninstall = Main.exe\nQuietUninstallArguments = " +
             std::string(SETUP_QUIET_ARGUMENTS_CAPACITY, 'q') + "\n[Files]\nMain.exe\n",
         {}, "{ini}:6: error: QuietUninstallArguments is " + std::to_string(SETUP_QUIET_ARGUMENTS_CAPACITY) +
                 " characters long in code page 1251; at most " + std::to_string(SETUP_QUIET_ARGUMENTS_CAPACITY - 1) +
                 " fit\n"},
        {"unknown key and section", "[Package]\nProductName = P\nMainProgram = Main.exe\nColour = red\n[Extras]\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: unknown key \"Colour\" in [package]\n{ini}:5: error: unknown section [Extras]\n"},
    };
    // Each row gets a workspace of its own inside ExpectBuild, so the files and links of one row
    // cannot satisfy or spoil another, and a failing row does not keep the later ones from
    // running.
    for (const BadCase& c : cases) ExpectBuild(c);
}

// What Windows would break, or the installer would: names Windows takes for one, code pages
// the ANSI kit walks wrongly, devices beyond ASCII, a main program that is no program, links
// a pattern follows; and what only warns where the result is cut or lost.
TEST(Mkinstaller, RefusesWhatWindowsWouldBreakAndWarnsOnlyWhereTheResultIsWrong) {
    const std::string package = "[Package]\nProductName = P\nMainProgram = Main.exe\n";
    // This is the common end of the messages about double-byte code pages. In the rows the second
    // byte of the named letter equals an ASCII character, 0x5C for a backslash or 0x41 for "A",
    // and a walk that goes byte by byte would take it for that character.
    const std::string unicodeKit = "; such a code page needs the Unicode kit: set Unicode = yes, or use a single-byte "
                                   "code page\n";
    // Rows with exit 0 and an empty text are as important as the refusals: they keep the checks
    // from growing too strict. The two rows about a link out of Source use the same package, so
    // they show what -Werror changes: "warning" becomes "error", " [-Werror]" is added, and the
    // exit goes from 0 to 2 with no installer left. The link within Source passes because
    // "../notes.txt", seen from docs, still lies in the package folder.
    const BadCase cases[] = {
        {"a file and a folder that differ in letter case", package + "[Files]\nMain.exe\nDocs\ndocs/a.txt\n",
         {{"Docs", "file"}, {"docs/a.txt", "a"}},
         "{ini}:7: error: the folder \"docs\" of file \"docs\\a.txt\" is file \"Docs\" on line 6 to Windows, which "
         "ignores letter case in names; rename one\n"},
        {"a [Folders] entry that is a file", package + "[Folders]\nData\n[Files]\nMain.exe\nData\n", {{"Data", "file"}},
         "{ini}:8: error: file \"Data\" has the name of folder \"Data\" on line 5: a file and a folder cannot share "
         "one; rename one\n"},
        {"an 8.3 short name beside its long name", package + "[Files]\nMain.exe\ndocs/usermanual.txt\ndocs/userma~1.txt\n",
         {{"docs/usermanual.txt", "long"}, {"docs/userma~1.txt", "short"}},
         "{ini}:7: error: file \"docs\\userma~1.txt\" could be the 8.3 short name Windows gives file "
         "\"docs\\usermanual.txt\" on line 6: where a disk keeps short names the two are one, and one is written over "
         "the other; rename it\n"},
        {"code page 932", package + "CodePage = 932\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: CodePage 932 is a double-byte code page: it stores \"Ы\" (U+042B) as 0x84 0x5C, and the "
         "installer, which reads names byte by byte, would take 0x5C for \"\\\"" + unicodeKit},
        {"code page 949", package + "CodePage = 949\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: CodePage 949 is a double-byte code page: it stores \"갂\" (U+AC02) as 0x81 0x41, and the "
         "installer, which reads names byte by byte, would take 0x41 for \"A\"" + unicodeKit},
        // No byte of a UTF-8 sequence is an ASCII one: the byte-by-byte walk stays right.
        {"UTF-8 is no double-byte code page", package + "CodePage = 65001\n[Files]\nMain.exe\n", {}, "", 0},
        {"devices with superscript digits", package + "CodePage = 1252\n[Files]\nMain.exe\nCOM¹.txt\nlog/lpt³\n",
         {{"COM¹.txt", "1"}, {"log/lpt³", "3"}},
         "{ini}:7: error: file \"COM¹.txt\" names a device (COM¹.txt)\n"
         "{ini}:8: error: file \"log/lpt³\" names a device (lpt³)\n"},
        {"a text file as the main program", "[Package]\nProductName = P\nMainProgram = README.txt\n[Files]\nREADME.txt\n",
         {{"README.txt", "Read me first.\n"}},
         "{ini}:3: error: MainProgram \"README.txt\" is no Windows program: it does not begin with \"MZ\"; name the "
         "program the install starts\n"},
        {"a DLL as the main program", "[Package]\nProductName = P\nMainProgram = App.dll\n[Files]\nApp.dll\n",
         {{"App.dll", support::PeHeaders(0x2102)}},
         "{ini}:3: error: MainProgram \"App.dll\" is a DLL, not a program: Windows starts no DLL; name the program the "
         "install starts\n"},
        {"a link a pattern matches that leads to nothing", package + "[Files]\nMain.exe\ndocs/**\n", {{"docs/a.txt", "a"}},
         "{ini}:6: error: the pattern \"docs/**\" matches docs/gone.txt, a symbolic link that leads to nothing; remove "
         "or mend it\n",
         2, {{"docs/gone.txt", "{dir}/nowhere.txt"}}},
        {"a link a pattern follows out of Source",
         package + "Source = files\n[Files]\nMain.exe\ndocs/**\n", {{"files/Main.exe", kProgram}, {"secret.txt", "s"}},
         "{ini}:7: warning: the pattern \"docs/**\" follows docs/secret.txt, a symbolic link out of Source, to "
         "{dir}/secret.txt, and packages what it leads to; list such a file on a line of its own, or remove the link\n",
         0, {{"files/docs/secret.txt", "{dir}/secret.txt"}}},
        {"a link a pattern follows out of Source, -Werror",
         package + "Source = files\n[Files]\nMain.exe\ndocs/**\n", {{"files/Main.exe", kProgram}, {"secret.txt", "s"}},
         "{ini}:7: error: the pattern \"docs/**\" follows docs/secret.txt, a symbolic link out of Source, to "
         "{dir}/secret.txt, and packages what it leads to; list such a file on a line of its own, or remove the link "
         "[-Werror]\n",
         2, {{"files/docs/secret.txt", "{dir}/secret.txt"}}, "-Werror"},
        {"a link within Source", package + "[Files]\nMain.exe\ndocs/**\n", {{"notes.txt", "n"}}, "", 0,
         {{"docs/notes.txt", "../notes.txt"}}},
        // The greeting measured with the dialog font: sixteen narrow letters show whole.
        {"a greeting the dialog font shows whole", "[Package]\nProductName = Microsoft Office\nMainProgram = Main.exe\n"
         "[Files]\nMain.exe\n", {}, "", 0},
        {"names outside ASCII where CodePage was given",
         package + "CodePage = 1251\n[Files]\nMain.exe\nОтчёт.txt\n", {{"Отчёт.txt", "1"}}, "", 0},
        {"a notice with CRLF and empty lines", package + "Notice = n.txt\n[Files]\nMain.exe\n",
         {{"n.txt", "one\r\n\r\ntwo\n\n"}}, "", 0},
    };
    // Same procedure as for the table of refusals. The rows that build are checked for the
    // presence of Setup.exe by the very line that checks its absence for the others.
    for (const BadCase& c : cases) ExpectBuild(c);
}

// The product name becomes the last folder of the proposal "ProgramFilesDir\NAME": ".." would
// install into the program-files folder itself, a separator into other folders, and a
// forbidden character, a device or a trailing dot into a folder that cannot be made.
TEST(Mkinstaller, RefusesAProductNameThatCannotBeTheInstallFolder) {
    const char kForbidden[] = "holds a character Windows forbids in names";
    // Each name is paired with the end of its message, the part after "it". The device row with an
    // extension shows that lpt1.app counts as the device as well, and the dots "." and ".." have
    // wordings of their own in place of the one about a trailing dot.
    const std::pair<std::string, std::string> names[] = {
        {".", "is \".\""},   {"..", "is \"..\""},  {"Tools\\App", kForbidden}, {"Tools/App", kForbidden},
        {"A\"B", kForbidden}, {"C:App", kForbidden}, {"App?", kForbidden},       {"App*", kForbidden},
        {"A|B", kForbidden},  {"A\tB", kForbidden},  {"CON", "names a device (CON)"},
        {"lpt1.app", "names a device (lpt1.app)"},    {"Orvanta.", "ends a name in a dot or a space"},
    };
    for (const auto& [name, problem] : names) {
        SCOPED_TRACE(name);
        Workspace w;
        w.Write("package.ini", "[Package]\nProductName = " + name + "\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
        w.Write("Main.exe", kProgram);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
        EXPECT_EQ(r.exitCode, 2);
        // The expected line is put together from the name and its problem. For ".." it ends in:
        // ProductName ".." cannot be a folder name: it is "..". As the whole of standard error is
        // compared, a name that breaks two rules may be reported only once.
        EXPECT_EQ(r.err, Expand("{ini}:2: error: ProductName \"" + name + "\" cannot be a folder name: it " + problem + "\n",
                                w.dir));
        EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
    }
}

// The output path is tried on the description, the notice and a packaged file in turn. Each
// refusal names the line that brought the file in, and afterwards the three files must still hold
// what they held. One workspace serves all the tries, since a correct run changes nothing but
// out.txt and err.txt.
TEST(Mkinstaller, RefusesAnOutputThatIsOneOfThePackagesInputs) {
    Workspace w;
    const std::string ini = "[Package]\nProductName = P\nMainProgram = Main.exe\nNotice = n.txt\n[Files]\nMain.exe\ndata.bin\n";
    w.Write("package.ini", ini);
    w.Write("Main.exe", kProgram);
    w.Write("data.bin", "data");
    w.Write("n.txt", "notice");
    const std::pair<std::string, std::string> outputs[] = {
        {"package.ini", "{ini}:1: error: -o {dir}/package.ini would overwrite the package description\n"},
        {"n.txt", "{ini}:4: error: -o {dir}/n.txt would overwrite the notice\n"},
        {"data.bin", "{ini}:7: error: -o {dir}/data.bin would overwrite file \"data.bin\"\n"},
        // Another name for the same file is the same file.
        {"./sub/../data.bin", "{ini}:7: error: -o {dir}/./sub/../data.bin would overwrite file \"data.bin\"\n"},
    };
    // The folder sub has to exist for "./sub/../data.bin" to lead anywhere, because the system
    // resolves each part of a path in turn. Without it the last case would name no file, and
    // nothing would be the same as data.bin.
    w.Write("sub/keep", "");
    for (const auto& [output, error] : outputs) {
        SCOPED_TRACE(output);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/" + output + "'");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, Expand(error, w.dir));
    }
    // Compared only after all the tries, so damage done by an earlier one is still seen here even
    // if its message was right.
    EXPECT_EQ(ReadFile(w.dir + "/package.ini"), ini);
    EXPECT_EQ(ReadFile(w.dir + "/data.bin"), "data");
    EXPECT_EQ(ReadFile(w.dir + "/n.txt"), "notice");
}

// The switches are the packager's choice: the summary says which it is, and only an opted-in
// package carries the entry the installer looks for before it reads its command line.
TEST(Mkinstaller, UnattendedInstallsOnlyWhenThePackageSaysYes) {
    // line is pasted among the keys of [Package], and entry says whether the installer must carry
    // the text the stub looks for. The last row writes the key in lower case and the value with a
    // capital, so names and values are both read without regard to letter case.
    const struct {
        const char* line;
        std::string summary;
        bool entry;
    } cases[] = {
        {"", kOneProgram + "interactive only, the ANSI kit, languages ru: the package is valid\n", false},
        {"Unattended = no\n", kOneProgram + "interactive only, the ANSI kit, languages ru: the package is valid\n", false},
        {"Unattended = yes\n", kOneProgram + "unattended installs (/S, /P, /D=, /LOG=), the ANSI kit, languages ru: the package is valid\n", true},
        {"unattended = Yes\n", kOneProgram + "unattended installs (/S, /P, /D=, /LOG=), the ANSI kit, languages ru: the package is valid\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Workspace w;
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n" + std::string(c.line) +
                                   "[Files]\nMain.exe\n");
        w.Write("Main.exe", kProgram);
        const std::string ini = "'" + w.dir + "/package.ini'";
        // With --check mkinstaller goes through the description and prints the summary, but writes
        // no installer. The summary is compared whole, so its list of switches has to appear for
        // the opted-in package and be replaced by "interactive only" for the others.
        Result check = w.Run(ini + " --check");
        EXPECT_EQ(check.exitCode, 0) << check.err;
        EXPECT_EQ(check.out, c.summary);
        Result built = w.Run(ini + " -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(built.exitCode, 0) << built.err;
        PeImage image;
        // Load gives back the text of a problem and "" when the image could be read. Comparing
        // with "" rather than asking for a yes or no puts the reason into the failure message; the
        // other readers used in these tests follow the same habit.
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        // An entry that is not in the string table reads as empty, so the comparison says both
        // things at once: present for yes, absent for no or for no key.
        EXPECT_EQ(StringResource(image, IDS_UNATTENDED).empty(), !c.entry);
    }
}

// The Apps & Features entry's texts lie in the manifest only for a package that says Register
// = yes; one that does not, or says no, is the same installer byte for byte.
TEST(Mkinstaller, RegisterWritesItsManifestEntriesOnlyWhenThePackageSaysYes) {
    // The default product code as sha256sum gives it, apart from the builder's own hashing.
    Workspace hash;
    // printf with %s writes the P without a line end, which would otherwise be hashed too and give
    // another code.
    ASSERT_EQ(std::system(("printf %s P | sha256sum >'" + hash.dir + "/sum'").c_str()), 0);
    // Of the 64 hex digits the first 32 are kept, the 16 bytes a braced identifier holds, and put
    // in upper case below.
    std::string hex = ReadFile(hash.dir + "/sum").substr(0, 32);
    for (char& c : hex) c = (char)std::toupper((unsigned char)c);
    // The digits are cut into groups of 8, 4, 4, 4 and 12. The last substr has no length: from
    // position 20 it takes the remaining 12 of the 32.
    const std::string derived = "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                                hex.substr(16, 4) + "-" + hex.substr(20) + "}";
    // The size entry is in KiB, rounded up: adding 1023 before dividing lifts a started KiB to a
    // whole one. The 5 is the length of "rem\r\n", the content of tools/Uninst.bat. A program of
    // 312 bytes gives (312 + 5 + 1023) / 1024 = 1, where plain division would give 0.
    const std::string kib = std::to_string((kProgram.size() + 5 + 1023) / 1024);
    // One character less than the capacity is the longest code that fits. The table of refusals
    // tries the capacity itself, so the two tests together fix the limit from both sides.
    const std::string longest(SETUP_PRODUCT_CODE_CAPACITY - 1, 'K');
    // The seven entries of a row are, in order, the code, the publisher, the version, the size in
    // KiB, a "1" where the execution level is not the default requireAdministrator, the uninstall
    // file and its quiet arguments. Without a [Version] section the version is 6.0. The uninstall
    // file is stored as [Files] spells it, with backslashes: "./tools/UNINST.bat" becomes
    // "tools\Uninst.bat".
    const struct {
        const char* what;
        std::string lines;
        std::string registered;  // the summary's words about it
        // The entries IDS_REGISTER_PRODUCT_CODE to IDS_REGISTER_QUIET_ARGUMENTS; "" is absent.
        std::vector<std::string> entries;
    } cases[] = {
        {"no key", "", "", {"", "", "", "", "", "", ""}},
        {"no", "Register = no\n", "", {"", "", "", "", "", "", ""}},
        {"every key given",
         "Register = yes\nPublisher = Acme\nProductCode = {ABC-1}\nUninstall = ./tools/UNINST.bat\n"
         "QuietUninstallArguments = /S /Q\n[Version]\nVersion = 2.5.1\n",
         ", registered in Apps & Features as {ABC-1}", {"{ABC-1}", "Acme", "2.5.1", kib, "", "tools\\Uninst.bat", "/S /Q"}},
        {"the derived code, unelevated", "register = Yes\nExecutionLevel = asInvoker\nUninstall = Main.exe\n",
         ", registered in Apps & Features as " + derived, {derived, "", "6.0", kib, "1", "Main.exe", ""}},
        {"the longest code, highestAvailable, the Unicode kit",
         "Register = yes\nUnicode = yes\nExecutionLevel = highestAvailable\nPublisher = Пётр & Co\nProductCode = " +
             longest + "\n",
         ", registered in Apps & Features as " + longest, {longest, "Пётр & Co", "6.0", kib, "1", "", ""}},
    };
    // Holds the bytes of the first installer built without registration, so that the next such
    // case can be compared with it.
    std::string unregistered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace w;
        // Finds where a row leaves the keys of [Package] and begins a section of its own. A row
        // without one gives npos, so that substr takes the whole text and the second part stays
        // empty.
        const size_t version = c.lines.find("[Version]");
        const std::string keys = c.lines.substr(0, version), after = version == std::string::npos ? "" : c.lines.substr(version);
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n" + keys + after +
                                   "[Files]\nMain.exe\ntools/Uninst.bat\n");
        w.Write("Main.exe", kProgram);
        w.MakeFolder("tools");
        w.Write("tools/Uninst.bat", "rem\r\n");
        const std::string ini = "'" + w.dir + "/package.ini'";
        Result check = w.Run(ini + " --check");
        ASSERT_EQ(check.exitCode, 0) << check.err;
        // The words about the registration must stand directly before the closing phrase. For a
        // package that is not registered they are empty and this asks for the closing phrase
        // alone, which is why the next line also looks for the word "registered" anywhere in the
        // output.
        EXPECT_NE(check.out.find(c.registered + ": the package is valid\n"), std::string::npos) << check.out;
        EXPECT_EQ(c.registered.empty(), check.out.find("registered") == std::string::npos) << check.out;
        Result built = w.Run(ini + " -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(built.exitCode, 0) << built.err;
        PeImage image;
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        // The ids of the entries follow one another, so the position in the row is the distance
        // from the first id. Reordering the ids or the columns of the table would break this
        // pairing.
        for (unsigned i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(Utf8(StringResource(image, uint16_t(IDS_REGISTER_PRODUCT_CODE + i))), c.entries[i]) << i;
        // An empty first entry, the product code, marks the cases that do not register. Their
        // installers must be equal to the byte: writing "no" is the same as writing nothing.
        if (c.entries[0].empty()) {
            const std::string bytes = ReadFile(w.dir + "/Setup.exe");
            // The first such case only sets the standard. The bytes are compared with == inside
            // EXPECT_TRUE because EXPECT_EQ would print both binaries on failure.
            if (unregistered.empty()) unregistered = bytes;
            else EXPECT_TRUE(bytes == unregistered) << "Register = no wrote another installer than no key";
        }
    }
}

// A kit of an older build has the ANSI stub and the Russian resources alone: a package that
// needs more (or the basic stub, as one without options does) is a failed build that names
// what is missing, by a build and by --check.
TEST(Mkinstaller, AKitWithoutTheUnicodeStubOrALanguageFailsThePackagesThatNeedThem) {
    Workspace w;
    w.Write("Main.exe", kProgram);
    w.MakeFolder("kit");
    // Two files are copied from the real kit, the ANSI stub and the Russian resources, and the
    // rest is left out. Whatever a package needs beyond these two must be reported by its file
    // name.
    for (const char* file : {"stub.exe", "common-resources.res"})
        w.Write(std::string("kit/") + file, ReadFile(std::string(KIT_DIR "/") + file));
    const std::string head = "[Package]\nProductName = P\nMainProgram = Main.exe\n";
    // In these texts {dir} stands for the kit's folder and not for the workspace, since Expand is
    // called below with the path of the kit. The last row has no key at all: a package without
    // options is written from stub-basic.exe and fails on this kit too.
    const std::pair<std::string, std::string> cases[] = {
        {"Unicode = yes\n", "has no Unicode stub (stub-unicode.exe), which Unicode = yes needs"},
        {"Languages = ru, en\n", "has no English texts (common-resources-en.res), which Languages = en needs"},
        {"Compression = lzma\n", "has no stub that decodes packed payloads ({dir}/stub-lzma.exe), which Compression = lzma "
                                  "needs"},
        {"", "has no stub-basic.exe, which a package without options is written from"},
    };
    for (const auto& [keys, lacks] : cases) {
        SCOPED_TRACE(keys);
        w.Write("package.ini", head + keys + "[Files]\nMain.exe\n");
        // The build and --check are given the same kit and have to answer alike. A check that
        // passed here would promise a package that cannot then be built.
        for (const std::string& action : {"-o '" + w.dir + "/Setup.exe'", std::string("--check")}) {
            Result r = w.Run("'" + w.dir + "/package.ini' " + action + " --kit '" + w.dir + "/kit'");
            // Exit 1 and the prefix "mkinstaller:" show that the description is not at fault; a
            // problem in the description gives exit 2 and a line number.
            EXPECT_EQ(r.exitCode, 1) << action;
            EXPECT_EQ(r.err, "mkinstaller: error: the kit in " + w.dir + "/kit " +
                                 Expand(lacks, w.dir + "/kit") + "\n")
                << action;
            EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
        }
    }
    // The counterpart to the failures: a package with Unattended = yes is written from stub.exe,
    // which this kit has. It shows that the kit was refused above for what it lacks and not for
    // being incomplete as such.
    w.Write("package.ini", head + "Unattended = yes\n[Files]\nMain.exe\n");
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --kit '" + w.dir + "/kit'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Two folders are tried, one that does not exist and one that exists without a stub.exe, and both
// have to give the same message. That no Setup.exe appears is what shows that the builder did not
// quietly go on with its usual kit.
TEST(Mkinstaller, AKitFolderWithoutAKitIsAFailureNotTheDefaultKit) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    for (const std::string& kit : {std::string("/nonexistent"), w.dir}) {
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --kit '" + kit + "'");
        EXPECT_EQ(r.exitCode, 1) << kit;
        EXPECT_EQ(r.err, "mkinstaller: error: --kit " + kit + " holds no kit (no stub.exe there)\n");
        EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
    }
}

// Two builds into one output at once: each writes its own file, and what stays is whole and is
// the installer of the summary printed last.
TEST(Mkinstaller, ConcurrentBuildsIntoOneOutputLeaveTheLastReportedInstallerWhole) {
    // Two packages are built into the same path at the same time, round after round. What is left
    // is then traced back to one of the two by its digest, its product name and its large payload,
    // and all three must point to the same build.
    Workspace w;
    // The packages differ in the name and in the byte that fills big.bin, 4 MiB of "A" or of "B".
    // A file mixed from both builds would show the wrong letter somewhere in that payload, and its
    // size gives the writers time to overlap.
    for (const char* name : {"Alpha", "Beta"}) {
        w.Write(std::string(name) + "/package.ini", "[Package]\nProductName = " + std::string(name) +
                                                        "\nMainProgram = Main.exe\n[Files]\nMain.exe\nbig.bin\n");
        w.Write(std::string(name) + "/Main.exe", kProgram);
        w.Write(std::string(name) + "/big.bin", std::string(4 << 20, name[0]));
    }
    const std::string out = w.dir + "/Setup.exe";
    // How the two runs overlap is up to the scheduler, so the race is repeated; the output of one
    // round is the old output of the next.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::string log = w.dir + "/summaries.txt";
        std::string both;
        // The trailing "&" starts each build in the background, and ">>" lets both append to one
        // log, so the order of the lines is the order in which the summaries were printed.
        for (const char* name : {"Alpha", "Beta"})
            both += "'" MKINSTALLER "' '" + w.dir + "/" + name + "/package.ini' -o '" + out + "' >>'" + log + "' & ";
        // The log is emptied first, then both builds are started and waited for. A plain wait
        // returns 0 whatever the builds did, so this line says nothing about their success;
        // counting the summaries below does.
        ASSERT_EQ(std::system((": >'" + log + "'; " + both + "wait").c_str()), 0);
        std::istringstream summaries(ReadFile(log));
        std::string line, last;
        int count = 0;
        while (std::getline(summaries, line)) last = line, ++count;
        // Two lines mean that both builds came to their summary. With one missing, "last" would
        // not tell which installer ought to be in place.
        ASSERT_EQ(count, 2) << ReadFile(log);
        ASSERT_EQ(std::system(("sha256sum '" + out + "' >'" + w.dir + "/sum.txt'").c_str()), 0);
        // sha256sum prints the digest as the first 64 characters of its line. It is taken from the
        // file on disk and looked for in the last summary, which ties the surviving file to the
        // build that reported last.
        EXPECT_NE(last.find("sha256 " + ReadFile(w.dir + "/sum.txt").substr(0, 64)), std::string::npos) << last;
        PeImage image;
        ASSERT_EQ(image.Load(out), "");
        EXPECT_EQ(image.checkSum, image.ComputedChecksum());
        // A summary begins with the product name and a colon, as in "Alpha: 2 files", so the text
        // before the first colon tells whose summary it is.
        const std::string product = last.substr(0, last.find(':'));
        EXPECT_EQ(Utf8(StringResource(image, IDS_PRODUCT_NAME)), product);
        const ResourceEntry* big = image.Find(SETUP_PAYLOAD_TYPE, Utf16("BIG_BIN"));
        ASSERT_NE(big, nullptr);
        // product[0] is the letter big.bin was filled with, so the whole payload can be rebuilt
        // from the name and compared: for Alpha, 4 MiB of "A".
        EXPECT_TRUE(std::string(big->bytes.begin(), big->bytes.end()) == std::string(4 << 20, product[0]));
    }
    // Nothing of either build is left beside the output.
    EXPECT_EQ(Listing(w.dir), "Alpha\nBeta\nSetup.exe\nsum.txt\nsummaries.txt\n");
}

TEST(Mkinstaller, RefusesAPayloadTooLargeForA32BitImage) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\nhuge.bin\n");
    w.Write("Main.exe", kProgram);
    // Sparse: the builder looks at sizes before it reads a byte.
    std::ofstream(w.dir + "/huge.bin").close();
    // The length is the limit less the main program plus one, so that both files together hold one
    // byte too many: 1992294401 where 1992294400 fit. The ll makes the multiplication run in 64
    // bits, and truncate extends the empty file without writing its bytes.
    ASSERT_EQ(truncate((w.dir + "/huge.bin").c_str(), SETUP_MAX_PAYLOAD_MIB * 1024ll * 1024 - off_t(kProgram.size()) + 1), 0);
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, Expand("{ini}:1: error: the files hold 1992294401 bytes; a 32-bit installer "
                            "can carry at most 1992294400\n",
                            w.dir));
    EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
}

// Exit 2 together with the usage text marks a command line that cannot be understood or does not
// fit together. The package used here is valid, so nothing but the arguments can be the cause.
TEST(Mkinstaller, UsageErrorsExitWithTwo) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    const std::string ini = "'" + w.dir + "/package.ini'";
    // The list goes from no arguments over missing values, such as -o or --depfile at the end, to
    // options that need another one: a PKCS#12 file without its password variable, the variable or
    // a timestamp without a way to sign, a dependency file with --check.
    for (const std::string& arguments :
         {std::string(""), ini, ini + " -o", ini + " --bogus", ini + " -o x.exe --sign-pkcs12 k.p12",
          ini + " --check --sign-password-env PW", ini + " --check --depfile d.d", ini + " -o x.exe --depfile",
          ini + " -o x.exe --sign-timestamp http://timestamp.example/"}) {
        Result r = w.Run(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        // The usage is looked for anywhere in the text, since the line that names the actual
        // mistake comes before it.
        EXPECT_NE(r.err.find("usage: mkinstaller"), std::string::npos) << arguments;
    }
    // Asking for help is not an error, so it exits with 0; the valid check after it shows that the
    // description itself was fine for the runs above.
    EXPECT_EQ(w.Run("--help").exitCode, 0);
    EXPECT_EQ(w.Run(ini + " --check").exitCode, 0);
    EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
}

// mkinstaller writes every resource itself: with no program on PATH (no cross tools) it builds
// the same bytes. Only signing runs a program, and its absence names the Debian package.
TEST(Mkinstaller, BuildsWithNoCrossToolOnPathAndNamesTheSignerWhenItIsMissing) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    const std::string ini = "'" + w.dir + "/package.ini'";
    // This build runs with the PATH of the test and sets the standard for the one without.
    Result usual = w.Run(ini + " -o '" + w.dir + "/usual.exe'");
    ASSERT_EQ(usual.exitCode, 0) << usual.err;
    // The assignment holds for mkinstaller alone. The shell still finds it, because the test names
    // it by its path; the programs mkinstaller might look for on PATH are gone.
    Result bare = w.Run(ini + " -o '" + w.dir + "/Setup.exe'", "PATH=/nonexistent");
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    EXPECT_EQ(bare.err, "");
    EXPECT_TRUE(ReadFile(w.dir + "/Setup.exe") == ReadFile(w.dir + "/usual.exe")) << "the PATH changed the bytes";
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    EXPECT_EQ(Utf8(StringResource(image, IDS_PRODUCT_NAME)), "P");

    // A PKCS#12 file the password opens, so the signing checks before the build pass and
    // the missing signer is what stops it.
    ASSERT_EQ(std::system(("cd '" + w.dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=t "
                           "-keyout k.pem -out c.pem 2>/dev/null && openssl pkcs12 -export -inkey k.pem -in c.pem "
                           "-out k.p12 -passout pass:x").c_str()),
              0);
    Result sign = w.Run(ini + " -o '" + w.dir + "/signed.exe' --sign-pkcs12 '" + w.dir + "/k.p12' --sign-password-env PW",
                        "PW=x PATH=/nonexistent");
    // A missing program is exit 1, a failure of the machine rather than of the package. The
    // message is compared whole, and signed.exe must not exist: an unsigned installer under that
    // name would pass for a signed one.
    EXPECT_EQ(sign.exitCode, 1);
    EXPECT_EQ(sign.err, "mkinstaller: error: osslsigncode is missing; install Debian's osslsigncode\n");
    EXPECT_FALSE(Exists(w.dir + "/signed.exe"));
}

TEST(Mkinstaller, BuildsTheSameBytesTwiceAndStoresTheNoticeAsTheListNeedsIt) {
    Workspace w;
    w.Write("package.ini",
            "; a comment; with a semicolon\n[package]\nproductname = Пакет\nMAINPROGRAM = Main.exe\n"
            "Notice = notice.txt\n[Version]\nVersion = 2.5\n[Files]\nMain.exe\nДанные/Файл-1.txt\n");
    w.Write("Main.exe", kProgram);
    w.Write("Данные/Файл-1.txt", "данные");
    w.Write("notice.txt", "first\r\n\r\nafter the gap\r\n");
    const std::string ini = "'" + w.dir + "/package.ini'";
    Result first = w.Run(ini + " -o '" + w.dir + "/one.exe'");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // CRLF and the empty line are stored so that the list shows the notice as written: no warning.
    EXPECT_EQ(first.err, Expand("{ini}:10: warning: file \"Данные\\Файл-1.txt\" is the package's first name outside "
                                "ASCII: the installer finds such names only on systems whose ANSI code page is 1251; "
                                "use ASCII names, or set Unicode = yes, for a package that installs anywhere\n",
                                w.dir));
    // The payload is the program plus 12 bytes: the content of the second file is six Cyrillic
    // letters of two UTF-8 bytes each. The count is of the bytes in the files, not of characters.
    EXPECT_NE(first.out.find("Пакет: 2 files, " + std::to_string(kProgram.size() + 12) + " payload bytes"),
              std::string::npos)
        << first.out;
    Result second = w.Run(ini + " -o '" + w.dir + "/two.exe'");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The two builds go to different names, so this also shows that the name of the output does
    // not get into the file.
    EXPECT_TRUE(ReadFile(w.dir + "/one.exe") == ReadFile(w.dir + "/two.exe")) << "builds differ";
    // The summary's digest is taken while the file is written: it must be the file's own.
    ASSERT_EQ(std::system(("sha256sum '" + w.dir + "/one.exe' >'" + w.dir + "/sum.txt'").c_str()), 0);
    // The line of sha256sum goes on with the name of the file, so only its 64 hex digits are kept.
    const std::string digest = ReadFile(w.dir + "/sum.txt").substr(0, 64);
    EXPECT_NE(first.out.find("sha256 " + digest + "\n"), std::string::npos) << first.out << digest;

    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/one.exe"), "");
    // Latin and Cyrillic names side by side: the lookup's binary search needs code-unit order.
    EXPECT_EQ(image.resourceOrder, "");
    EXPECT_EQ(image.checkSum, image.ComputedChecksum());
    // The notice was written with CRLF and an empty second line. It is stored with LF, and the
    // empty line becomes a single space, since the list would not show a row with nothing in it as
    // one.
    EXPECT_EQ(Utf8(StringResource(image, IDS_NOTICE)), "first\n \nafter the gap\n");
    EXPECT_EQ(Utf8(StringResource(image, IDS_FIRST_SUBFOLDER)), "Данные");
    // The second file of [Files] has the id after the first one's. The slash of the description
    // has become a backslash, the form in which the installer uses the path.
    EXPECT_EQ(Utf8(StringResource(image, IDS_FIRST_FILE + 1)), "Данные\\Файл-1.txt");
    // Upper-cased in full: the lookup upper-cases Cyrillic letters too.
    const ResourceEntry* payload = image.Find(SETUP_PAYLOAD_TYPE, Utf16("ДАННЫЕ_ФАЙЛ_1_TXT"));
    // The name looked for is made from the path: letters in upper case, and the backslash, the
    // hyphen and the dot each turned into an underscore. "Данные\Файл-1.txt" gives
    // ДАННЫЕ_ФАЙЛ_1_TXT.
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(std::string(payload->bytes.begin(), payload->bytes.end()), "данные");
}

// The manifest asks Windows for what the description says; the values are read in any letter
// case and written as Windows documents them.
TEST(Mkinstaller, TheApplicationManifestSaysWhatThePackageAsks) {
    // keys is pasted into [Package]; level and visualStyles are what the manifest must then say.
    // The first row leaves both keys out and so fixes the defaults, requireAdministrator and
    // visual styles on.
    struct Case {
        const char* keys;
        const char* level;
        bool visualStyles;
    };
    const Case cases[] = {
        {"", "requireAdministrator", true},
        {"ExecutionLevel = asInvoker\nVisualStyles = no\n", "asInvoker", false},
        {"executionlevel = HIGHESTAVAILABLE\nvisualstyles = Yes\n", "highestAvailable", true},
        {"ExecutionLevel = RequireAdministrator\nVisualStyles = NO\n", "requireAdministrator", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Workspace w;
        // The version has three numbers here, so that the manifest's identity shows how the
        // missing fourth is filled in: 2.5.7 becomes 2.5.7.0.
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n" + std::string(c.keys) +
                                   "[Version]\nVersion = 2.5.7\n[Files]\nMain.exe\n");
        w.Write("Main.exe", kProgram);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        PeImage image;
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        const ResourceEntry* entry = image.Find(SETUP_APP_MANIFEST_TYPE, SETUP_APP_MANIFEST_ID);
        // Checked with ASSERT because entry is followed on the next line. An EXPECT would report
        // the missing manifest and then crash the whole test program.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->language, SETUP_LANGUAGE);
        AppManifest manifest;
        ASSERT_EQ(ReadAppManifest(entry->bytes, &manifest), "");
        EXPECT_EQ(manifest.executionLevel, c.level);
        EXPECT_EQ(manifest.uiAccess, "false");
        // Windows takes an identity's version as four numbers only.
        EXPECT_EQ(manifest.identity["version"], "2.5.7.0");
        // The rest does not depend on the keys.
        EXPECT_EQ(manifest.supportedOs.size(), 5u);
        EXPECT_EQ(manifest.dpiAware, "true");
        // The dependency on the common controls is what gives the dialogs visual styles, so it has
        // to be there exactly when the package wants them. The count afterwards shows that it is
        // the sole dependency, and that none is left when they are turned off.
        bool commonControls = false;
        for (auto& identity : manifest.dependencies)
            commonControls |= identity["name"] == "Microsoft.Windows.Common-Controls";
        EXPECT_EQ(commonControls, c.visualStyles);
        EXPECT_EQ(manifest.dependencies.size(), c.visualStyles ? 1u : 0u);
    }
}

// The names in a dependency file as make reads them: a backslash before a blank keeps it in
// the name, "$$" is "$", a backslash at a line's end continues the line.
std::vector<std::string> DepfileNames(const std::string& text) {
    std::vector<std::string> names(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A zero stands in for the character after the last one. It equals none of the characters
        // tested for, so the end of the text needs no further care.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // The backslash and the character after it are read together, hence the extra step of i.
        // Before a blank the blank joins the name; before a line end both vanish, and the blanks
        // around them separate the names. A backslash before another character falls through to
        // the last branch and stays in the name.
        if (c == '\\' && (next == ' ' || next == '\n')) {
            if (next == ' ') names.back() += ' ';
            ++i;
        } else if (c == '$' && next == '$') {
            names.back() += '$', ++i;
        } else if (c == ' ' || c == '\n' || (c == ':' && names.size() == 1 && (next == ' ' || next == '\n'))) {
            // A new name is begun only when the current one has characters, so several blanks in a
            // row, or the blank after the colon, leave no empty names. The colon ends a name only
            // while the first one, the target, is being read and a blank or a line end follows; a
            // colon inside a path stays.
            if (!names.back().empty()) names.emplace_back();
        } else {
            names.back() += c;
        }
    }
    // The last line end opens a name that nothing fills, and it is dropped here. An empty text
    // therefore gives an empty list.
    if (names.back().empty()) names.pop_back();
    return names;
}

// Build systems rerun mkinstaller when a file it read changes: the dependency file names the
// installer and every one of them, the main program first as it is written, and every folder
// a pattern looked in, whose time changes when an entry is added or removed.
TEST(Mkinstaller, TheDepfileNamesEveryFileTheBuildReadAndEveryFolderAPatternWalked) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\nNotice = n.txt\n"
                           "[Files]\nRead Me.txt\nДанные/Файл $1.txt\nMain.exe\ndocs/*/*.txt\n");
    w.Write("Main.exe", kProgram);
    w.Write("Read Me.txt", "readme");
    w.Write("Данные/Файл $1.txt", "data");
    w.Write("n.txt", "notice");
    w.Write("docs/a b/x.txt", "x");
    w.Write("docs/c/y.md", "y");
    // The kit is given explicitly, so that the paths of its files in the dependency file begin
    // with KIT_DIR, as the comparison expects.
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --kit '" KIT_DIR "' --depfile '" + w.dir +
                     "/Setup.d'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The order is part of the expectation: the installer as the target, the description, the
    // notice, the main program, the other files in the order of [Files], the folders a pattern
    // looked in, and last the kit's files. The stub is the basic one because this package sets no
    // option.
    EXPECT_EQ(DepfileNames(ReadFile(w.dir + "/Setup.d")),
              (std::vector<std::string>{w.dir + "/Setup.exe", w.dir + "/package.ini", w.dir + "/n.txt", w.dir + "/Main.exe",
                                        w.dir + "/Read Me.txt", w.dir + "/Данные/Файл $1.txt", w.dir + "/docs/a b/x.txt",
                                        w.dir, w.dir + "/docs", w.dir + "/docs/a b", w.dir + "/docs/c",
                                        KIT_DIR "/stub-basic.exe", KIT_DIR "/common-resources.res"}));
    EXPECT_EQ(Listing(w.dir).find(".partial"), std::string::npos) << Listing(w.dir);
}

// The entries of a built installer's file list, in install order.
std::vector<std::string> FileEntries(const PeImage& image) {
    // The files have consecutive ids, and an id without a text reads as empty, so the first empty
    // one ends the list. A gap in the numbering would cut the list short, and the comparisons with
    // the full list would show it.
    std::vector<std::string> entries;
    for (uint16_t id = IDS_FIRST_FILE; !StringResource(image, id).empty(); ++id)
        entries.push_back(Utf8(StringResource(image, id)));
    return entries;
}

std::vector<std::string> FolderEntries(const PeImage& image) {
    // The same walk over the folders, from their own first id to the first that has no text. The
    // order is the one in which the installer makes them, parents first.
    std::vector<std::string> entries;
    for (uint16_t id = IDS_FIRST_SUBFOLDER; !StringResource(image, id).empty(); ++id)
        entries.push_back(Utf8(StringResource(image, id)));
    return entries;
}

// With Source the description's own folder, "**" would see the description, the output and
// the dependency file: none of them is packaged, so a build that writes both there is the
// same as the one before it, and the output stays newer than the folder it changed.
TEST(Mkinstaller, APatternNeverPackagesTheDescriptionTheOutputOrTheDepfile) {
    Workspace w;
    // Main.exe has a line of its own because the main program may not come from a pattern alone.
    // The "**" after it matches Main.exe again, which is not counted as listed twice.
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n**\n");
    w.Write("Main.exe", kProgram);
    w.Write("docs/a.txt", "a");
    const std::string build = "'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --depfile '" + w.dir + "/Setup.d'";
    // The first build finds neither an installer nor a dependency file in the folder; the second
    // and third find both. If either were packaged, the second installer would differ from the
    // first, and each later one would hold the one before it.
    std::string installers[3];
    for (std::string& installer : installers) {
        Result r = w.Run(build);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        installer = ReadFile(w.dir + "/Setup.exe");
        PeImage image;
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        // out.txt and err.txt are this test's own.
        EXPECT_EQ(FileEntries(image), (std::vector<std::string>{"Main.exe", "docs\\a.txt", "err.txt", "out.txt"}));
        // Times are compared as pairs of seconds and nanoseconds, the seconds deciding first.
        // Putting the output and the dependency file in place changes the folder's time, and the
        // folder is itself listed as a dependency: if it ended up newer than the installer, make
        // would build again on each call.
        struct stat output, folder;
        ASSERT_EQ(stat((w.dir + "/Setup.exe").c_str(), &output), 0);
        ASSERT_EQ(stat(w.dir.c_str(), &folder), 0);
        EXPECT_GE(std::make_pair(output.st_mtim.tv_sec, output.st_mtim.tv_nsec),
                  std::make_pair(folder.st_mtim.tv_sec, folder.st_mtim.tv_nsec));
    }
    EXPECT_TRUE(installers[0] == installers[1] && installers[1] == installers[2]) << "a build packaged its own files";
}

// A pattern's files come in the bytes' order of their paths, whatever order the folders
// list them in, so two trees made in opposite orders give the same installer.
TEST(Mkinstaller, PatternsBringTheirFilesInByteOrderOfThePathAndBuildsStayReproducible) {
    // The names are chosen for the ways they can be sorted or matched: capitals and small letters,
    // a hyphen against a dot, a file a.txt beside a folder a, names beginning with a dot, letters
    // of two bytes, and an extension in capitals.
    const std::vector<std::string> tree = {
        "Main.exe",      "docs/B.txt",     "docs/a.txt",     "docs/a-b.txt",   "docs/a/x.txt",
        "docs/.hidden",  "docs/.git/config", "docs/sub/Я.txt", "docs/sub/Ж.txt", "docs/sub/z.txt",
        "images/1.png",  "images/2.PNG",   "images/a.png",   "images/notes.txt", "x1.dat",
        "xЖ.dat",        "x12.dat",        "readme.txt"};
    const std::string ini =
        "[Package]\nProductName = P\nMainProgram = Main.exe\nSource = files\n[Files]\nMain.exe\nreadme.txt\n"
        "docs/**\nimages/*.png\nx?.dat\ndocs/.*\n*.txt\n";
    std::string built[2];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Workspace w;
        w.Write("package.ini", ini);
        for (size_t i = 0; i < tree.size(); ++i) {
            // The second round goes through the list from its end, so the files are created in the
            // opposite order, which can change the order in which the file system lists them.
            const std::string& name = round == 0 ? tree[i] : tree[tree.size() - 1 - i];
            // Except for the program, each file holds its own path. Reading a payload back
            // therefore tells which file it was made from, not just that something was stored.
            w.Write("files/" + name, name == "Main.exe" ? kProgram : name);
        }
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // One warning for the package, at its first name outside ASCII.
        EXPECT_EQ(r.err, Expand("{ini}:8: warning: file \"docs\\sub\\Ж.txt\" is the package's first name outside "
                                "ASCII: the installer finds such names only on systems whose ANSI code page is 1251; "
                                "use ASCII names, or set Unicode = yes, for a package that installs anywhere\n",
                                w.dir));
        PeImage image;
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        // readme.txt keeps the place of its own line; "*.txt" brings nothing new. '?' is one
        // character (Ж is two bytes), a wildcard skips dot names unless its part starts with
        // a dot, and "**" enters no dot folder.
        EXPECT_EQ(FileEntries(image),
                  (std::vector<std::string>{"Main.exe", "readme.txt", "docs\\B.txt", "docs\\a-b.txt", "docs\\a.txt",
                                            "docs\\a\\x.txt", "docs\\sub\\z.txt", "docs\\sub\\Ж.txt",
                                            "docs\\sub\\Я.txt", "images\\1.png", "images\\a.png", "x1.dat",
                                            "xЖ.dat", "docs\\.hidden"}));
        // The package has no [Folders] section: the folders come from the files the patterns
        // bring, each after its parent. images is last because its files come after those of docs.
        EXPECT_EQ(FolderEntries(image), (std::vector<std::string>{"docs", "docs\\a", "docs\\sub", "images"}));
        const ResourceEntry* payload = image.Find(SETUP_PAYLOAD_TYPE, Utf16("DOCS_SUB_Ж_TXT"));
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(std::string(payload->bytes.begin(), payload->bytes.end()), "docs/sub/Ж.txt");
        // Kept beyond the life of this round's workspace, so that both installers can be compared
        // after the loop.
        built[round] = ReadFile(w.dir + "/Setup.exe");
    }
    EXPECT_TRUE(built[0] == built[1]) << "the same tree made in another order gives other bytes";
}

// The text of the version block's string of that key, "" when there is none.
std::string VersionString(const PeImage& image, const std::u16string& key) {
    // Searches the tree of the version block with a list of nodes still to visit, so it does not
    // matter at which depth the key stands. "" is also the answer when the block is absent or
    // cannot be read, and a test that expects a text then fails instead of crashing.
    const ResourceEntry* block = image.Find(kVersionType, 1);
    support::VersionNode root;
    size_t end = 0;
    if (!block || support::ReadVersionNode(block->bytes, 0, &root, &end) != "") return "";
    std::vector<const support::VersionNode*> nodes = {&root};
    while (!nodes.empty()) {
        const support::VersionNode* node = nodes.back();
        nodes.pop_back();
        // Type 1 marks a node whose value is text; nodes with binary values are passed over even
        // when the key fits.
        if (node->key == key && node->type == 1) return Utf8(node->text);
        // The pointers lead into root, which stays unchanged until the function returns. The last
        // child is visited first, so of two nodes with the same key the later one would be found.
        for (const support::VersionNode& child : node->children) nodes.push_back(&child);
    }
    return "";
}

// What packagers write by habit means what they meant: quotes around a value, "./" before a
// file, backslashes in the description's own paths.
TEST(Mkinstaller, AcceptsQuotedValuesDotSlashEntriesAndBackslashPaths) {
    Workspace w;
    // Each line tries one habit. Quotes around the whole value go, and inside them a doubled quote
    // is one: the Intro is read as "В кавычках" & co, with the inner quotes kept. The Description
    // begins and ends with a quote but is not one quoted string, so it stays as typed. Source and
    // Notice use backslashes although the build runs where the separator is a slash.
    w.Write("package.ini",
            "[Package]\nProductName = \"Пакет\"\nMainProgram = './Main.exe'\nSource = stage\\files\n"
            "Notice = texts\\notice.txt\nIntro = \"\"\"В кавычках\"\" & co\"\n[Version]\n"
            "Description = \"Zenith\" by \"Acme\"\nCopyright = 'it''s ours'\n[Files]\n\"./Main.exe\"\n'docs/./a.txt'\n");
    w.Write("stage/files/Main.exe", kProgram);
    w.Write("stage/files/docs/a.txt", "a");
    w.Write("texts/notice.txt", "notice\n");
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    EXPECT_EQ(Utf8(StringResource(image, IDS_PRODUCT_NAME)), "Пакет");
    EXPECT_EQ(Utf8(StringResource(image, IDS_MAIN_EXE)), "Main.exe");
    EXPECT_EQ(Utf8(StringResource(image, IDS_NOTICE)), "notice\n");
    // Both the leading "./" and the "/./" in the middle are gone from the stored paths, since the
    // installer would otherwise carry them into the names on disk.
    EXPECT_EQ(FileEntries(image), (std::vector<std::string>{"Main.exe", "docs\\a.txt"}));
    // A doubled quote in a quoted value is one. The intro is a label, where "&" would mark the
    // next letter as a mnemonic: it is written doubled, so the dialog shows it as typed.
    const ResourceEntry* welcome = image.Find(kDialogType, IDD_WELCOME);
    ASSERT_NE(welcome, nullptr);
    Dialog dialog;
    ASSERT_EQ(ParseDialog(welcome->bytes, &dialog), "");
    bool found = false;
    // The label is looked for among all the items of the dialog, so the test does not depend on
    // its position there.
    for (const DialogItem& item : dialog.items) found |= Utf8(item.text) == "\"В кавычках\" && co";
    EXPECT_TRUE(found);
    // Only a value that is one quoted string loses its quotes.
    EXPECT_EQ(VersionString(image, u"FileDescription"), "\"Zenith\" by \"Acme\"");
    EXPECT_EQ(VersionString(image, u"LegalCopyright"), "it's ours");
}

// Rows wider than the list are wrapped when the notice is stored: at spaces, a word longer
// than a row in pieces, tabs to the list's tab stops; an empty line is still one space.
TEST(Mkinstaller, StoresTheNoticeInRowsTheWelcomeListShowsWhole) {
    // The row and the tab stop are worked out from the dialog's measures, in characters. The test
    // then follows a change of the list's width, at least for the rows made from the exact length;
    // the wrapped sentences are written out for the present width.
    const size_t row = (SETUP_NOTICE_WIDTH - SETUP_NOTICE_MARGIN) / SETUP_DIALOG_UNITS_PER_CHAR,
                 tab = SETUP_NOTICE_TAB_STOP / SETUP_DIALOG_UNITS_PER_CHAR;
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\nNotice = n.txt\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    // A word exactly as wide as a row, for the edge of the rule: alone it stays whole, and with
    // one more letter behind it the word is cut and the "y" goes to a row of its own.
    const std::string exact(row, 'x');
    w.Write("n.txt", "Лицензионное соглашение этой программы: прочтите его целиком\n" + exact + "\n" + exact +
                         "y\n\n\tКолонка\tи ещё колонка, и третья колонка\n");
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    const std::string stored = Utf8(StringResource(image, IDS_NOTICE));
    // The long sentence breaks at a space, and that space is not stored. Each tab stays a tab in
    // the stored text, but it was counted up to the next stop when the width was measured, which
    // is why the last word of the final line moves down.
    EXPECT_EQ(stored,
              "Лицензионное соглашение этой программы:\nпрочтите его целиком\n" + exact + "\n" + exact +
                  "\ny\n \n\tКолонка\tи ещё колонка, и третья\nколонка\n");
    // Whatever the text, no stored row is wider than the list's row.
    std::istringstream rows(stored);
    for (std::string line; std::getline(rows, line);) {
        size_t width = 0;
        // A tab moves to the next multiple of the tab stop, by at least one character. If the stop
        // were 8, a width of 3 would become 8 and a width of 8 would become 16. Every other UTF-16
        // unit counts one.
        for (char16_t c : Utf16(line)) width = c == u'\t' ? (width / tab + 1) * tab : width + 1;
        EXPECT_LE(width, row) << line;
    }
}

// A row for mistakes on the command line itself. Unlike BadCase it gives the whole of the
// arguments, description included, because the description is what some rows get wrong.
struct CommandCase {
    const char* name;
    std::string arguments;  // {ini}, {dir} as in the table above
    int exitCode;
    std::string errors;
};

// Problems of the command line rather than of the description: each said once, nothing built.
TEST(Mkinstaller, CommandLineProblemsSayWhatIsWrongAndWhatToDo) {
    // The start of each message shows where the value came from: a path for the description,
    // "mkinstaller:" for an option that cannot be used, and "--set SECTION.KEY:" for a value that
    // was set and then failed the usual check, where a file and line would otherwise stand.
    const CommandCase cases[] = {
        {"a folder as the description", "'{dir}' --check", 2,
         "{dir}: error: is a folder, not a package description; give the description's file (such as "
         "{dir}/package.ini)\n"},
        {"no description", "'{dir}/none.ini' --check", 2,
         "{dir}/none.ini: error: cannot read the package description: No such file or directory\n"},
        {"-o onto a folder", "'{ini}' -o '{dir}/out'", 2,
         "mkinstaller: error: -o {dir}/out is a folder; name the installer's file, such as {dir}/out/Setup.exe\n"},
        {"--set of an unknown key", "'{ini}' --check --set Package.Colour=red", 2,
         "mkinstaller: error: --set Package.Colour: [Package] has no key \"Colour\"; its keys are ProductName, "
         "MainProgram, Notice, Intro, Source, CodePage, ExecutionLevel, VisualStyles, Unattended, Unicode, Languages, ExitCodes, Launch, Register, Publisher, ProductCode, "
         "Uninstall, QuietUninstallArguments, Uninstaller, Compression, PackageId, License, InstallerUrl\n"},
        {"--set of an unknown section", "'{ini}' --check --set Files.Main=x", 2,
         "mkinstaller: error: --set Files.Main: there is no section [Files] to set; the sections with keys are "
         "[Package], [Version], [Texts.ru], [Texts.en]\n"},
        {"--set without a key", "'{ini}' --check --set Version=6.1", 2,
         "mkinstaller: error: --set Version=6.1: write SECTION.KEY=VALUE, for example --set Version.Version=6.1\n"},
        {"a bad value given by --set", "'{ini}' --check --set Version.Version=six", 2,
         "--set Version.Version: error: Version \"six\" is not of the form 6.0 or 6.0.0.0\n"},
        {"an empty product name given by --set", "'{ini}' --check --set Package.ProductName= --set Package.MainProgram=",
         2,
         "--set Package.ProductName: error: ProductName is empty; name the product\n"
         "--set Package.MainProgram: error: MainProgram is empty; name the program the install starts\n"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
        w.Write("Main.exe", kProgram);
        // Creates the folder out with one file in it, for the row that gives a folder as the
        // output. The listing after the run shows that nothing was put into it.
        w.Write("out/keep", "");
        // The arguments are expanded before the run and already contain the quotes the shell needs
        // around each path.
        Result r = w.Run(Expand(c.arguments, w.dir));
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, Expand(c.errors, w.dir));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Listing(w.dir + "/out"), "keep\n");
    }
}

// The fixed-file version of the version block: major, minor, build, revision.
std::vector<unsigned> FileVersion(const PeImage& image) {
    const ResourceEntry* block = image.Find(kVersionType, 1);
    // A missing block gives an empty list, which equals no list of four numbers, so the comparison
    // fails where the version is wanted. A block that cannot be read is also reported here with
    // its reason.
    if (!block) return {};
    support::VersionNode root;
    size_t end = 0;
    const std::string problem = support::ReadVersionNode(block->bytes, 0, &root, &end);
    EXPECT_EQ(problem, "");
    // 0xFEEF04BD is the signature that opens the fixed part of a Windows version block. At least
    // 16 bytes are demanded first, because the two words read below end at byte 16.
    if (!problem.empty() || root.value.size() < 16 || support::Get32(root.value, 0) != 0xFEEF04BD) return {};
    const uint32_t high = support::Get32(root.value, 8), low = support::Get32(root.value, 12);
    return {high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF};
}

// Three values are given with --set: one replaces a key, one replaces another with its name in
// lower case and its value in quotes, and one adds a key. The built installer is read back, so the
// test covers the way from the command line to the resources.
TEST(Mkinstaller, SetOverridesTheDescriptionAsIfItSaidSo) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Version]\nVersion = 6.0\n"
                           "[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    w.Write("n.txt", "from the command line\n");
    // A key the description lacks is added; a path is relative to the description's folder.
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --set Version.Version=6.1.2 "
                     "--set package.productname='\"Другой\"' --set Package.Notice=n.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    // The shell takes away the outer single quotes and mkinstaller the double ones, just as it
    // does for a quoted value in the description.
    EXPECT_EQ(Utf8(StringResource(image, IDS_PRODUCT_NAME)), "Другой");
    EXPECT_EQ(Utf8(StringResource(image, IDS_NOTICE)), "from the command line\n");
    EXPECT_EQ(FileVersion(image), (std::vector<unsigned>{6, 1, 2, 0}));
}

// A package of that product with the notice n.txt and the file Отчёт.txt on line 7, a name
// outside ASCII without CodePage.
void WriteNoticeAndNameOutsideAscii(const Workspace& w, const std::string& product, const std::string& notice) {
    w.Write("package.ini", "[Package]\nProductName = " + product + "\nMainProgram = Main.exe\nNotice = n.txt\n"
                           "[Files]\nMain.exe\nОтчёт.txt\n");
    w.Write("Main.exe", kProgram);
    w.Write("Отчёт.txt", "x");
    w.Write("n.txt", notice);
}

// -Wno-NAME turns one warning off, -Werror makes those left errors, -q leaves errors alone on
// the terminal.
TEST(Mkinstaller, WarningsByNameWerrorAndQuiet) {
    // built and summary are separate because -q parts them: it leaves the summary out but builds
    // the installer. errors is written with the marks of Expand.
    struct Case {
        const char* name;
        std::string options, notice;
        int exitCode;
        bool built, summary;
        std::string errors;
    };
    // The "%s" takes the kind of the message, so that one text serves as a warning and as an
    // error; the function below fills it in.
    const std::string greeting = "{ini}:2: %s: the greeting \"Добро пожаловать в Программа просмотра!\" is wider than "
                                 "its line in the welcome dialog's font and is shown cut";
    const std::string ascii = "{ini}:7: %s: file \"Отчёт.txt\" is the package's first name outside ASCII: the "
                              "installer finds such names only on systems whose ANSI code page is 1251; use ASCII "
                              "names, or set Unicode = yes, for a package that installs anywhere";
    // Puts the kind in place of the "%s" and ends the line. An error made from a warning also gets
    // " [-Werror]" at its end, so the same text becomes ":7: warning: ..." or ":7: error: ...
    // [-Werror]". The text must contain the mark, or replace would throw.
    auto as = [](std::string text, const char* kind) {
        const bool error = std::string(kind) == "error";
        text.replace(text.find("%s"), 2, kind);
        return text + (error ? " [-Werror]" : "") + "\n";
    };
    // The order of the options is varied on purpose: a warning that -Wno- turns off after -Werror
    // stays off too. An error proper is not marked with [-Werror], and it is shown under -q as
    // well. In that row the two warnings are missing, because -q hides them.
    const Case cases[] = {
        {"two warnings", "", "a\n\nb\r\n", 0, true, true, as(greeting, "warning") + as(ascii, "warning")},
        {"-Werror", "-Werror", "a\n", 2, false, false, as(greeting, "error") + as(ascii, "error")},
        {"one turned off", "-Wno-greeting-cut", "a\n", 0, true, true, as(ascii, "warning")},
        {"one turned off, -Werror", "-Wno-greeting-cut -Werror", "a\n", 2, false, false, as(ascii, "error")},
        {"both turned off, -Werror", "-Wno-names-outside-ascii -Werror -Wno-greeting-cut", "a\n", 0, true, true, ""},
        {"-q", "-q", "a\n", 0, true, false, ""},
        {"-q -Werror", "-q -Werror", "a\n", 2, false, false, as(greeting, "error") + as(ascii, "error")},
        {"an error, -q", "-q", "a\nb ☃\n", 2, false, false,
         "{dir}/n.txt:2:3: error: the notice holds \"☃\" (U+2603), which code page 1251 cannot represent; replace it "
         "or set CodePage\n"},
        {"no such warning", "-Wno-greeting", "a\n", 2, false, false,
         "mkinstaller: error: -Wno-greeting: there is no warning \"greeting\"; the warnings are greeting-cut, "
         "intro-cut, names-outside-ascii, link-outside-source, winget-interactive\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        WriteNoticeAndNameOutsideAscii(w, "Программа просмотра", c.notice);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' " + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const std::string errors = Expand(c.errors, w.dir);
        // A usage error is followed by the usage text.
        EXPECT_EQ(r.err.substr(0, errors.size()), errors);
        // True demands that standard error ends with the expected text. That holds for each row
        // but the one with exit 2 whose message begins with "mkinstaller:", the unknown warning,
        // where the usage has to follow and the text must be longer.
        EXPECT_EQ(r.err.size() == errors.size(), c.exitCode != 2 || c.errors.find("mkinstaller:") != 0) << r.err;
        EXPECT_EQ(Exists(w.dir + "/Setup.exe"), c.built);
        // A find that gives 0 means that the output begins with the summary. Under -q and after a
        // failure it must not.
        EXPECT_EQ(r.out.find("Программа просмотра: 2 files, ") == 0, c.summary) << r.out;
    }
}

// Just enough JSON to read the summary: objects, arrays, strings, numbers (a fraction kept as
// its literal in text), booleans, null.
struct Json {
    // One type stands for every kind of value, and kind says which of the members below counts;
    // the others keep their defaults. Asking fields for a name that is not there adds a Null entry
    // and returns it, so a missing field and a null look the same unless count is asked first.
    enum Kind { Null, Number, String, Array, Object, Boolean } kind = Null;
    long long number = 0;
    bool boolean = false;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
};

// A reader by recursive descent: Value looks at the next character, and for a list or an object
// calls itself for each part. Every function gives false at the first thing that does not fit and
// leaves the position there. A reader is good for one Read, as the position is not set back.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}
    // False unless the text is one value and nothing else but white space.
    bool Read(Json* value) {
        bool ok = Value(value);
        Space();
        // Whatever is left after the value makes the text invalid. A second object on the line, or
        // a message printed after the summary, is found here.
        return ok && at_ == s_.size();
    }

private:
    void Space() {
        while (at_ < s_.size() && std::isspace((unsigned char)s_[at_])) ++at_;
    }
    // Skips blanks, then takes the wanted character if it is next. When it is not, only the blanks
    // have been passed, so the caller can try another character or go on to read a value.
    bool Take(char c) {
        Space();
        if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
        return false;
    }
    // Reads from the opening to the closing quote and appends to out what the text means, with the
    // escapes resolved. Bytes of 0x80 and above are taken as they are, so UTF-8 passes through.
    bool StringValue(std::string* out) {
        if (!Take('"')) return false;
        while (at_ < s_.size() && s_[at_] != '"') {
            unsigned char c = s_[at_++];
            // JSON forbids bare control characters inside a string. Refusing them makes the test
            // of the escaped output name meaningful: a tab written as it is would not be read at
            // all.
            if (c < 0x20) return false;
            if (c != '\\') {
                *out += char(c);
                continue;
            }
            if (at_ >= s_.size()) return false;
            char e = s_[at_++];
            // The two texts go in step: the letter after the backslash is looked up in the first,
            // and the character at the same position in the second is what it stands for. "n" is
            // at position 5, and so is the line end.
            const std::string simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string::npos) {
                *out += meaning[simple.find(e)];
            } else if (e == 'u' && at_ + 4 <= s_.size()) {
                char16_t unit = char16_t(std::stoul(s_.substr(at_, 4), nullptr, 16));
                at_ += 4;
                *out += Utf8(std::u16string(1, unit));
            } else {
                return false;
            }
        }
        // The loop stops at a quote or at the end of the text. In the second case there is nothing
        // to take, so a string that is never closed gives false.
        return Take('"');
    }
    // The kind is decided by the first character alone, and the words null, true and false are
    // compared as a whole. Whatever matches none of the branches, a negative number included, ends
    // in the false at the bottom.
    bool Value(Json* v) {
        Space();
        if (at_ >= s_.size()) return false;
        if (s_[at_] == '"') return v->kind = Json::String, StringValue(&v->text);
        if (s_.compare(at_, 4, "null") == 0) return at_ += 4, v->kind = Json::Null, true;
        for (const bool b : {true, false}) {
            const std::string word = b ? "true" : "false";
            if (s_.compare(at_, word.size(), word) == 0) return at_ += word.size(), v->kind = Json::Boolean, v->boolean = b, true;
        }
        // The whole part goes into number and the literal with its fraction into text. For 0.123
        // stoll reads the 0 and stops at the dot; number is then 0 and text is "0.123", which lets
        // a test compare the decimals as they were printed.
        if (std::isdigit((unsigned char)s_[at_])) {
            v->kind = Json::Number;
            size_t used = 0;
            const size_t start = at_;
            v->number = std::stoll(s_.substr(at_), &used);
            at_ += used;
            // A dot counts only with a digit behind it. The loop first steps over the dot, then
            // over the digits, and stops at the first character that is neither.
            if (at_ + 1 < s_.size() && s_[at_] == '.' && std::isdigit((unsigned char)s_[at_ + 1]))
                while (++at_ < s_.size() && std::isdigit((unsigned char)s_[at_])) {
                }
            v->text = s_.substr(start, at_ - start);
            return true;
        }
        if (Take('[')) {
            v->kind = Json::Array;
            // The empty list is handled first, because the loop below demands a value before it
            // looks for a comma or the end. For the same reason a comma before the closing bracket
            // is an error.
            if (Take(']')) return true;
            do {
                // The value is read straight into the new element. The pointer stays good, because
                // reading that element adds nothing to this list itself.
                v->items.emplace_back();
                if (!Value(&v->items.back())) return false;
            } while (Take(','));
            return Take(']');
        }
        if (Take('{')) {
            v->kind = Json::Object;
            if (Take('}')) return true;
            do {
                std::string key;
                Space();
                // The parts are tried from left to right and the first failure ends the rest, so a
                // field is added only after its name and the colon have been read.
                if (!StringValue(&key) || !Take(':') || !Value(&v->fields[key])) return false;
            } while (Take(','));
            return Take('}');
        }
        return false;
    }
    // A reference and not a copy: the text must live as long as the reader. The tests make a
    // reader from r.out and use it within the same expression.
    const std::string& s_;
    size_t at_ = 0;
};

TEST(Mkinstaller, JsonSummaryIsOneObjectWithEveryFieldEscaped) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = Пакет\nMainProgram = Main.exe\nNotice = n.txt\n[Files]\nMain.exe\n"
                           "данные.bin\n");
    w.Write("Main.exe", kProgram);
    w.Write("данные.bin", "12345");
    w.Write("n.txt", "a\n\nb\n");
    // Quotes, a backslash, a tab and a control character in the output's name.
    const std::string output = w.dir + "/out \"q\" \\ \t\x01.exe";
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + output + "' --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    // The first line end is also the last character, which makes the output exactly one line,
    // ready for programs that read it line by line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    Json summary;
    ASSERT_TRUE(JsonReader(r.out).Read(&summary)) << r.out;
    ASSERT_EQ(summary.kind, Json::Object);
    EXPECT_EQ(summary.fields["product"].text, "Пакет");
    EXPECT_EQ(summary.fields["files"].number, 2);
    // The 5 is the length of "12345", the content of the second file.
    EXPECT_EQ(summary.fields["payload_bytes"].number, (long long)kProgram.size() + 5);
    EXPECT_EQ(summary.fields["output"].text, output);
    EXPECT_EQ(summary.fields["size"].number, (long long)ReadFile(output).size());
    const std::string sum = w.dir + "/sum.txt";
    // The file is given to sha256sum on its standard input, not by name: for a name with a
    // backslash in it the program puts a backslash before the digest, and the first 64 characters
    // would then be wrong.
    ASSERT_EQ(std::system(("sha256sum <'" + output + "' >'" + sum + "'").c_str()), 0);
    EXPECT_EQ(summary.fields["sha256"].text, ReadFile(sum).substr(0, 64));
    const Json& warnings = summary.fields["warnings"];
    ASSERT_EQ(warnings.kind, Json::Array);
    ASSERT_EQ(warnings.items.size(), 1u);
    // A copy, because looking a field up with brackets may add it, which the constant list above
    // does not allow.
    Json warning = warnings.items[0];
    EXPECT_EQ(warning.fields["file"].text, w.dir + "/package.ini");
    EXPECT_EQ(warning.fields["line"].number, 7);
    // Column 0 means that the warning concerns the line as a whole. The notice's errors, which
    // have a place within the line, give a column.
    EXPECT_EQ(warning.fields["column"].number, 0);
    EXPECT_EQ(warning.fields["name"].text, "names-outside-ascii");
    EXPECT_EQ(warning.fields["text"].text.find("file \"данные.bin\" is the package's first name outside ASCII"), 0u);
    EXPECT_EQ(summary.fields["errors"].kind, Json::Array);
    EXPECT_TRUE(summary.fields["errors"].items.empty());
    EXPECT_EQ(summary.fields["kit"].text, "ansi");
    ASSERT_EQ(summary.fields["languages"].items.size(), 1u);
    EXPECT_EQ(summary.fields["languages"].items[0].text, "ru");

    // --check has no output to describe, and the package no entry Intune could detect.
    Result check = w.Run("'" + w.dir + "/package.ini' --check --json -q");
    ASSERT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.err, "");
    Json checked;
    ASSERT_TRUE(JsonReader(check.out).Read(&checked)) << check.out;
    EXPECT_EQ(checked.fields["files"].number, 2);
    for (const char* field : {"output", "size", "sha256", "winget", "intune"}) {
        // The presence of the field is checked first. Brackets would add a missing field as null,
        // and the next line would then pass for a field that was never printed.
        ASSERT_TRUE(checked.fields.count(field)) << field;
        EXPECT_EQ(checked.fields[field].kind, Json::Null) << field;
    }
}

// A run that fails prints its one object too, with every error and warning: the package's at
// their places, the command line's and the build's with no file, -Werror's under their names.
TEST(Mkinstaller, JsonSummaryOfAFailedRunHoldsItsErrorsAndWarnings) {
    // errors and warnings are written as one line for each entry, in the form the function below
    // makes of the JSON. The field described is false where the run ended before the description
    // was read, so the kit and the languages must be null.
    struct Case {
        const char* name;
        std::string arguments;  // after the description
        int exitCode;
        std::string errors, warnings;  // "file:line:column:name:text" each, a line each; {dir}
        bool described = true;  // the description was read: its kit and languages are known
    };
    const std::string ascii = "file \"Отчёт.txt\" is the package's first name outside ASCII: the installer finds such "
                              "names only on systems whose ANSI code page is 1251; use ASCII names, or set Unicode = yes, "
                              "for a package that installs anywhere";
    // An entry without a place starts with ":0:0::", an empty file, two zeros and no name. In the
    // row with -Werror the former warning keeps its name and moves into the list of errors, in
    // front of the error in the notice, while the list of warnings is empty.
    const Case cases[] = {
        {"an invalid package", "--check --set Version.Version=x", 2,
         "--set Version.Version:0:0::Version \"x\" is not of the form 6.0 or 6.0.0.0\n"
         "{dir}/n.txt:1:3::the notice holds \"☃\" (U+2603), which code page 1251 cannot represent; replace it or set "
         "CodePage\n",
         "{ini}:7:0:names-outside-ascii:" + ascii + "\n"},
        {"a warning made an error", "--check -Werror", 2,
         "{ini}:7:0:names-outside-ascii:" + ascii + "\n{dir}/n.txt:1:3::the notice holds \"☃\" (U+2603), which code "
         "page 1251 cannot represent; replace it or set CodePage\n", ""},
        {"a warning turned off", "--check -Wno-names-outside-ascii", 2,
         "{dir}/n.txt:1:3::the notice holds \"☃\" (U+2603), which code page 1251 cannot represent; replace it or set "
         "CodePage\n", ""},
        {"a usage error before --json", "--bogus --json", 2, ":0:0::unknown option --bogus\n", "", false},
        {"no kit", "-o '{dir}/Setup.exe' --kit /nonexistent", 1,
         ":0:0::--kit /nonexistent holds no kit (no stub.exe there)\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        // The notice has a character outside the code page in the rows that expect exit 2. In the
        // row without a kit it is clean text, so the missing kit is the only thing that can stop
        // the build.
        WriteNoticeAndNameOutsideAscii(w, "P", c.exitCode == 1 ? "a\n" : "a ☃\n");
        // --json is added at the end unless the row has placed it itself. The row that does so
        // puts it after the wrong option, to show that the failure is still reported as JSON.
        Result r = w.Run("'" + w.dir + "/package.ini' " + Expand(c.arguments, w.dir) +
                         (c.arguments.find("--json") == std::string::npos ? " --json" : ""));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        Json summary;
        ASSERT_TRUE(JsonReader(r.out).Read(&summary)) << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        for (const char* field : {"output", "size", "sha256"}) EXPECT_EQ(summary.fields[field].kind, Json::Null) << field;
        EXPECT_EQ(summary.fields["kit"].kind, c.described ? Json::String : Json::Null);
        EXPECT_EQ(summary.fields["languages"].kind, c.described ? Json::Array : Json::Null);
        // Turns a list of messages into text, one line for each, so that the order and the number
        // are compared along with the contents. Each entry is copied first because the lookups
        // with brackets need an object that can be changed.
        auto lines = [](const Json& list) {
            std::string out;
            for (const Json& d : list.items) {
                Json entry = d;
                out += entry.fields["file"].text + ":" + std::to_string(entry.fields["line"].number) + ":" +
                       std::to_string(entry.fields["column"].number) + ":" + entry.fields["name"].text + ":" +
                       entry.fields["text"].text + "\n";
            }
            return out;
        };
        EXPECT_EQ(lines(summary.fields["errors"]), Expand(c.errors, w.dir));
        EXPECT_EQ(lines(summary.fields["warnings"]), Expand(c.warnings, w.dir));
    }
}


// The Windows language ids of the two languages mkinstaller knows, and no language at all.
const uint16_t kRussian = SETUP_LANGUAGE, kEnglish = 0x0409, kNeutral = 0;

// A block's copy as a loader takes it for a user of the language: that language's, else the
// language-neutral one, else the first. The installer's own blocks are either under each of its
// languages or once, neutral, so no loader chooses otherwise.
const ResourceEntry* BlockFor(const PeImage& image, uint16_t block, uint16_t language) {
    // Type 6 is Windows' resource type for string tables. The three steps go from the exact
    // language to the neutral copy and then to whatever copy is there, and a null comes back when
    // the block does not exist at all.
    if (const ResourceEntry* mine = image.Find(6, block, language)) return mine;
    if (const ResourceEntry* neutral = image.Find(6, block, kNeutral)) return neutral;
    return image.Find(6, block);
}

// Windows keeps strings in blocks of sixteen, numbered from 1. Entry 35 is in block 35 / 16 + 1 =
// 3, at position 35 % 16 = 3. A block that is missing or cannot be read gives an empty text, the
// same as an absent entry.
std::u16string EntryFor(const PeImage& image, uint16_t id, uint16_t language) {
    const ResourceEntry* block = BlockFor(image, uint16_t(id / 16 + 1), language);
    std::vector<std::u16string> texts;
    if (!block || support::ReadStringBlock(block->bytes, &texts) != "") return u"";
    return texts[id % 16];
}

// The manifest's entries for ManifestChecksum, as that language's user's installer reads them.
struct UserOf {
    // Passed through the checksum's untyped context pointer. Besides the image and the language it
    // keeps the texts already handed out.
    const PeImage* image;
    uint16_t language;
    // The callback returns a pointer into these strings, so they have to outlive the call. A map
    // does not move its entries when others are added, and so the earlier pointers remain good.
    std::map<unsigned, std::u16string> read;
};
const void* EntryForUser(void* context, unsigned id, unsigned* count) {
    UserOf& user = *static_cast<UserOf*>(context);
    // Reads the entry, stores it and refers to the stored copy in one step. The pointer returned
    // below would be useless if it led into a temporary string.
    const std::u16string& entry = user.read[id] = EntryFor(*user.image, uint16_t(id), user.language);
    *count = unsigned(entry.size());
    return entry.data();
}

// What the installer of a language's user verifies: the checksum list the loader gives it holds
// each payload's CRC-32C, then the manifest's as that user's string table holds it.
void ExpectVerifiesFor(const PeImage& image, uint16_t language, const std::vector<std::u16string>& payloads) {
    // payloads must be in the order of the installer's file list, since the checksums have no
    // names and are found by position alone.
    SCOPED_TRACE("language " + std::to_string(language));
    const ResourceEntry* list = image.Find(SETUP_CHECKSUMS_TYPE, SETUP_CHECKSUMS_ID, language);
    ASSERT_NE(list, nullptr);
    // One checksum for each payload and one more for the manifest. The size is settled before
    // anything is read, which keeps the reads below within the list.
    ASSERT_EQ(list->bytes.size(), SETUP_CHECKSUM_SIZE * (payloads.size() + 1));
    for (size_t i = 0; i < payloads.size(); ++i) {
        const ResourceEntry* payload = image.Find(SETUP_PAYLOAD_TYPE, payloads[i]);
        ASSERT_NE(payload, nullptr) << Utf8(payloads[i]);
        // The checksum of payload i starts at i times the size of one. It is compared with the
        // CRC-32C of the bytes that are actually in the image, so it covers the stored payload and
        // not the source file.
        EXPECT_EQ(support::Get32(list->bytes, SETUP_CHECKSUM_SIZE * i),
                  BitwiseCrc32c(payload->bytes.data(), payload->bytes.size()))
            << Utf8(payloads[i]);
    }
    UserOf user{&image, language, {}};
    unsigned files = 0;
    // ManifestChecksum asks for the texts one by one through EntryForUser, as a user of that
    // language would be given them, and counts the files it meets. The result must be in the last
    // place of the list, behind the payloads.
    const unsigned names = ManifestChecksum(EntryForUser, &user, &files);
    EXPECT_EQ(files, payloads.size());
    EXPECT_EQ(support::Get32(list->bytes, SETUP_CHECKSUM_SIZE * payloads.size()), names);
}

// When there is no dialog or it cannot be read, the list holds the words "no dialog". No expected
// list has them, so the comparison fails and shows the cause.
std::vector<std::string> ItemTexts(const ResourceEntry* dialog) {
    Dialog parsed;
    std::vector<std::string> texts;
    if (!dialog || ParseDialog(dialog->bytes, &parsed) != "") return {"no dialog"};
    for (const DialogItem& item : parsed.items) texts.push_back(Utf8(item.text));
    return texts;
}

// The exit codes and the launch: each value gives its entry, or none where the installer
// behaves as without the key; --check and --json name what the package asked for.
TEST(Mkinstaller, ExitCodesAndLaunchWriteTheirEntriesOnlyWhenAskedFor) {
    const std::string head = "[Package]\nProductName = P\nMainProgram = Main.exe\n";
    const std::string valid = ", the ANSI kit, languages ru: the package is valid\n";
    // The texts of a row follow one choice through all its results: the entry in the string table,
    // the words of --check, and the two fields of --json. An installer without the entry and one
    // with the default written out must look alike, hence the empty text for "Launch = installer".
    const struct {
        const char* lines;
        const char16_t* exitCodes;  // the entry, empty when absent
        const char16_t* launch;
        const char* summary;   // what --check adds after "interactive only"
        const char* jsonExitCodes;
        const char* jsonLaunch;
    } cases[] = {
        {"", u"", u"", "", "default", "installer"},
        {"ExitCodes = msi\n", u"msi", u"", ", exit codes msi (0, 1602, 1603, 1618)", "msi", "installer"},
        {"exitcodes = MSI\n", u"msi", u"", ", exit codes msi (0, 1602, 1603, 1618)", "msi", "installer"},
        {"Launch = installer\n", u"", u"", "", "default", "installer"},
        {"Launch = no\n", u"", u"no", ", no launch", "default", "no"},
        {"Launch = User\n", u"", u"user", ", launch as the desktop's user", "default", "user"},
        {"ExitCodes = msi\nLaunch = user\n", u"msi", u"user",
         ", exit codes msi (0, 1602, 1603, 1618), launch as the desktop's user", "msi", "user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Workspace w;
        w.Write("package.ini", head + c.lines + "[Files]\nMain.exe\n");
        w.Write("Main.exe", kProgram);
        const std::string ini = "'" + w.dir + "/package.ini'";
        Result check = w.Run(ini + " --check");
        EXPECT_EQ(check.exitCode, 0) << check.err;
        // The words about exit codes and launch stand between "interactive only" and the name of
        // the kit. For a package without either key nothing may stand there.
        EXPECT_EQ(check.out, kOneProgram + "interactive only" + c.summary + valid);
        Result json = w.Run(ini + " --check --json");
        Json summary;
        ASSERT_TRUE(JsonReader(json.out).Read(&summary)) << json.out;
        EXPECT_EQ(summary.fields["exit_codes"].text, c.jsonExitCodes);
        EXPECT_EQ(summary.fields["launch"].text, c.jsonLaunch);
        Result built = w.Run(ini + " -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(built.exitCode, 0) << built.err;
        PeImage image;
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        // The value is stored in the spelling the installer compares with, whatever the
        // description used: "MSI" becomes "msi" and "User" becomes "user".
        EXPECT_EQ(StringResource(image, IDS_EXIT_CODES), c.exitCodes);
        EXPECT_EQ(StringResource(image, IDS_LAUNCH), c.launch);
    }
}

// Each language gets its names, notice, welcome dialog and the kit's messages and dialogs under
// its own id; the lists are written once, language-neutral, the payloads once as always; and
// each language's user's installer finds a checksum list that matches what it reads.
TEST(Mkinstaller, EachLanguageHasItsTextsAndDialogsUnderItsIdAndEveryUserVerifies) {
    Workspace w;
    // The first language listed takes its texts from [Package], the second from [Texts.en]. Each
    // text is different for the two, so a copy under the wrong language would be noticed at once.
    w.Write("package.ini", "[Package]\nProductName = Проба\nMainProgram = Main.exe\nNotice = notice.txt\nCodePage = 1251\n"
                           "Languages = ru, en\n[Texts.en]\nProductName = Probe & Co\nNotice = notice-en.txt\n"
                           "Intro = Before you install Probe & Co, read this:\n[Files]\nMain.exe\nДанные/Отчёт.txt\n");
    w.Write("Main.exe", kProgram);
    w.Write("Данные/Отчёт.txt", "отчёт");
    w.Write("notice.txt", "Лицензия\n");
    w.Write("notice-en.txt", "Licence\n");
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    EXPECT_EQ(image.resourceOrder, "");

    // The number of the string block that holds the product name, from the sixteen entries of a
    // block. All sixteen are stored together under a language.
    const uint16_t named = IDS_PRODUCT_NAME / 16 + 1;
    EXPECT_EQ(image.Languages(6, named), (std::vector<uint16_t>{kEnglish, kRussian}));
    // In the string table "Probe & Co" keeps its single "&". In the dialog further down the same
    // name has two, because a label would take one as the mark of a shortcut key.
    EXPECT_EQ(Utf8(StringResource(image, IDS_PRODUCT_NAME, kRussian)), "Проба");
    EXPECT_EQ(Utf8(StringResource(image, IDS_PRODUCT_NAME, kEnglish)), "Probe & Co");
    EXPECT_EQ(Utf8(StringResource(image, IDS_NOTICE, kRussian)), "Лицензия\n");
    EXPECT_EQ(Utf8(StringResource(image, IDS_NOTICE, kEnglish)), "Licence\n");
    for (uint16_t language : {kRussian, kEnglish})
        EXPECT_EQ(Utf8(StringResource(image, IDS_MAIN_EXE, language)), "Main.exe") << language;
    // The lists of folders and files are the same for every user, so they are stored once, under
    // no language, and the checks after this read them there.
    for (uint16_t first : {uint16_t(IDS_FIRST_SUBFOLDER), uint16_t(IDS_FIRST_FILE)})
        EXPECT_EQ(image.Languages(6, uint16_t(first / 16 + 1)), std::vector<uint16_t>{kNeutral}) << first;
    EXPECT_EQ(Utf8(StringResource(image, IDS_FIRST_SUBFOLDER, kNeutral)), "Данные");
    EXPECT_EQ(Utf8(StringResource(image, IDS_FIRST_FILE + 1, kNeutral)), "Данные\\Отчёт.txt");

    EXPECT_EQ(ItemTexts(image.Find(kDialogType, IDD_WELCOME, kRussian)),
              (std::vector<std::string>{"Да", "Нет", "Привет!", "Перед установкой программы Проба согласитесь c:", ""}));
    EXPECT_EQ(ItemTexts(image.Find(kDialogType, IDD_WELCOME, kEnglish)),
              (std::vector<std::string>{"Yes", "No", "Hello!", "Before you install Probe && Co, read this:", ""}));

    // The kit's shared resources of each language, as its file holds them, under its id.
    for (const auto& [file, language] : {std::pair<std::string, uint16_t>{"common-resources.res", kRussian},
                                         {"common-resources-en.res", kEnglish}}) {
        support::ResFile shared;
        ASSERT_EQ(shared.Load(KIT_DIR "/" + file), "");
        // Counts the string blocks and dialogs met. Without this number a resource file that was
        // empty would let the loop pass without having compared anything.
        size_t texts = 0;
        for (const ResourceEntry& e : shared.resources) {
            SCOPED_TRACE(file + ": type " + std::to_string(e.type) + " " + std::to_string(e.id.number));
            const ResourceEntry* copy = image.Find(e.type, e.id.number, language);
            ASSERT_NE(copy, nullptr);
            EXPECT_TRUE(copy->bytes == e.bytes);
            texts += e.type == 6 || e.type == kDialogType;
        }
        EXPECT_GE(texts, 5u) << file << ": the messages and the replace, folder and progress dialogs";
    }
    EXPECT_EQ(Utf8(StringResource(image, IDS_WELCOME, kEnglish)), "Welcome to %s!");
    EXPECT_EQ(Utf8(StringResource(image, IDS_WELCOME, kRussian)), kWelcome);

    // One copy, under the language every package's have.
    for (const auto& [type, id] : {std::pair<uint16_t, uint16_t>{kVersionType, 1}, {SETUP_APP_MANIFEST_TYPE, 1}, {14, 2}})
        EXPECT_EQ(image.Languages(type, id), std::vector<uint16_t>{kRussian}) << type;
    const std::vector<std::u16string> payloads = {u"MAIN_EXE", u"ДАННЫЕ_ОТЧЁТ_TXT"};
    for (const std::u16string& name : payloads) {
        // Find would stop at the first match and hide a second copy, so all the resources are gone
        // through and counted. A payload stored once for each language would double the size of
        // the installer.
        size_t copies = 0;
        for (const ResourceEntry& e : image.resources)
            if (e.type == SETUP_PAYLOAD_TYPE && e.id.isName && e.id.name == name) {
                ++copies;
                EXPECT_EQ(e.language, kRussian);
            }
        EXPECT_EQ(copies, 1u) << Utf8(name);
    }
    // There is one checksum list for each language, because the last checksum is of the manifest,
    // and that contains texts of the language. The payload checksums in front of it are the same
    // in both.
    EXPECT_EQ(image.Languages(SETUP_CHECKSUMS_TYPE, SETUP_CHECKSUMS_ID), (std::vector<uint16_t>{kEnglish, kRussian}));
    ExpectVerifiesFor(image, kRussian, payloads);
    ExpectVerifiesFor(image, kEnglish, payloads);
    EXPECT_TRUE(image.Find(SETUP_CHECKSUMS_TYPE, SETUP_CHECKSUMS_ID, kRussian)->bytes !=
                image.Find(SETUP_CHECKSUMS_TYPE, SETUP_CHECKSUMS_ID, kEnglish)->bytes)
        << "the two manifests differ in their product names and notices";

    // --check and --json name the kit and the languages.
    Result check = w.Run("'" + w.dir + "/package.ini' --check");
    ASSERT_EQ(check.exitCode, 0) << check.err;
    // The 10 bytes are the five Cyrillic letters in the second file, two bytes each.
    EXPECT_EQ(check.out, "Проба: 2 files, " + std::to_string(kProgram.size() + 10) +
                             " payload bytes, interactive only, the ANSI kit, languages ru, en: the package is valid\n");
}

// A package of English alone speaks English only, and still carries the installer's icon.
TEST(Mkinstaller, APackageOfOneOtherLanguageTagsEverythingOfItsOwnWithIt) {
    // With a single language there is nothing to share between languages, and the file list is
    // stored under that language too, not as neutral. The icon comes from the Russian resource
    // file and keeps that file's language.
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = Probe\nMainProgram = Main.exe\nLanguages = en\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --depfile '" + w.dir + "/Setup.d'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    // Three blocks are looked at: the package's names, its file list and the kit's messages. Each
    // must have an English copy and no other, so that no Russian text is left for a loader to
    // choose.
    for (uint16_t block : {uint16_t(IDS_PRODUCT_NAME / 16 + 1), uint16_t(IDS_FIRST_FILE / 16 + 1), uint16_t(IDS_WELCOME / 16 + 1)})
        EXPECT_EQ(image.Languages(6, block), std::vector<uint16_t>{kEnglish}) << block;
    for (uint16_t dialog : {IDD_WELCOME, IDD_REPLACE, IDD_FOLDER, IDD_PROGRESS})
        EXPECT_EQ(image.Languages(kDialogType, dialog), std::vector<uint16_t>{kEnglish}) << dialog;
    EXPECT_EQ(ItemTexts(image.Find(kDialogType, IDD_WELCOME, kEnglish)),
              (std::vector<std::string>{"Yes", "No", "Hello!", "Before you install Probe, please agree to the following:", ""}));
    EXPECT_EQ(VersionString(image, u"FileDescription"), "Probe Setup");
    EXPECT_EQ(image.Languages(14, IDI_SETUP), std::vector<uint16_t>{kRussian});
    ExpectVerifiesFor(image, kEnglish, {u"MAIN_EXE"});
    const std::vector<std::string> read = DepfileNames(ReadFile(w.dir + "/Setup.d"));
    // The last three names are the kit's files. The Russian resources are among them although the
    // package has no Russian text, as the icon is taken from there and a change to that file must
    // cause a new build.
    EXPECT_EQ(std::vector<std::string>(read.end() - 3, read.end()),
              (std::vector<std::string>{KIT_DIR "/stub-basic.exe", KIT_DIR "/common-resources-en.res",
                                        KIT_DIR "/common-resources.res"}));
}

// The image's bytes after its headers: the stub's code and data as the builder copied them.
std::string AfterHeaders(const std::string& file, size_t headers, size_t size) {
    // Both files are cut to the length of the stub and lose their headers, which the builder has
    // to change. A file shorter than the stub gives "", which cannot equal the rest of a real
    // stub.
    return file.size() < size ? "" : file.substr(headers, size - headers);
}

// Unicode = yes: the Unicode stub, every text as UTF-16 whatever code page would hold it, no
// code page checked, names outside ASCII not warned of; the version block says code page 1200.
TEST(Mkinstaller, AUnicodePackageIsWrittenFromTheUnicodeStubWithItsTextsAsUtf16) {
    Workspace w;
    // The texts hold characters that no single-byte code page has together: Cyrillic, Greek, a
    // Chinese character, a snowman, and a musical sign beyond U+FFFF, which takes two UTF-16
    // units.
    w.Write("package.ini", "[Package]\nProductName = Проба Ω\nMainProgram = Main.exe\nNotice = notice.txt\n"
                           "Unicode = yes\nLanguages = ru, en\n[Texts.en]\nProductName = Omega 表\nNotice = same\n"
                           "[Files]\nMain.exe\nДанные/表 ☃.txt\n");
    w.Write("Main.exe", kProgram);
    w.Write("Данные/表 ☃.txt", "snow");
    w.Write("notice.txt", "Снеговик ☃ 𝄞\n");
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --json --depfile '" + w.dir + "/Setup.d'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    const std::string file = ReadFile(w.dir + "/Setup.exe");
    const std::string unicodeStub = ReadFile(KIT_DIR "/stub-unicode.exe"), ansiStub = ReadFile(KIT_DIR "/stub.exe");
    // An empty stub would make both sides of the comparison below empty and equal, so a missing
    // kit file has to stop the test here.
    ASSERT_FALSE(unicodeStub.empty());
    EXPECT_TRUE(AfterHeaders(file, image.sizeOfHeaders, unicodeStub.size()) ==
                AfterHeaders(unicodeStub, image.sizeOfHeaders, unicodeStub.size()));
    // The comparison with the ANSI stub has to fail. It shows that the two stubs differ and that
    // the match above is not one that any stub would give.
    EXPECT_FALSE(AfterHeaders(file, image.sizeOfHeaders, ansiStub.size()) ==
                 AfterHeaders(ansiStub, image.sizeOfHeaders, ansiStub.size()));

    EXPECT_EQ(StringResource(image, IDS_PRODUCT_NAME, kRussian), u"Проба Ω");
    EXPECT_EQ(StringResource(image, IDS_PRODUCT_NAME, kEnglish), u"Omega 表");
    // Notice = same: the first language's notice in the English installer too.
    for (uint16_t language : {kRussian, kEnglish})
        EXPECT_EQ(StringResource(image, IDS_NOTICE, language), u"Снеговик ☃ 𝄞\n") << language;
    EXPECT_EQ(StringResource(image, IDS_FIRST_FILE + 1, kNeutral), u"Данные\\表 ☃.txt");
    // In the payload's name the backslash, the blank and the dot have each become an underscore.
    // The snowman and the Chinese character stay, as they have no upper case.
    const std::vector<std::u16string> payloads = {u"MAIN_EXE", u"ДАННЫЕ_表_☃_TXT"};
    ExpectVerifiesFor(image, kRussian, payloads);
    ExpectVerifiesFor(image, kEnglish, payloads);
    EXPECT_EQ(VersionString(image, u"FileDescription"), "Установка Проба Ω");
    const ResourceEntry* version = image.Find(kVersionType, 1);
    ASSERT_NE(version, nullptr);
    support::VersionNode root;
    size_t end = 0;
    ASSERT_EQ(support::ReadVersionNode(version->bytes, 0, &root, &end), "");
    ASSERT_EQ(root.children.size(), 2u);
    ASSERT_EQ(root.children[0].children.size(), 1u);
    // The key names the language and the code page of the strings in hex digits: 0409 and 04b0,
    // which is 1200, the number of UTF-16. The second branch of the block says the same as two
    // little-endian numbers, 09 04 and B0 04, and the two must agree.
    EXPECT_EQ(root.children[0].children[0].key, u"040904b0");
    ASSERT_EQ(root.children[1].children.size(), 1u);
    EXPECT_EQ(root.children[1].children[0].value, (std::vector<uint8_t>{0x09, 0x04, 0xB0, 0x04}));

    Json summary;
    ASSERT_TRUE(JsonReader(r.out).Read(&summary)) << r.out;
    EXPECT_EQ(summary.fields["kit"].text, "unicode");
    ASSERT_EQ(summary.fields["languages"].items.size(), 2u);
    EXPECT_EQ(summary.fields["languages"].items[0].text, "ru");
    EXPECT_EQ(summary.fields["languages"].items[1].text, "en");
    const std::vector<std::string> read = DepfileNames(ReadFile(w.dir + "/Setup.d"));
    EXPECT_NE(std::find(read.begin(), read.end(), KIT_DIR "/stub-unicode.exe"), read.end());
    EXPECT_EQ(std::find(read.begin(), read.end(), KIT_DIR "/stub.exe"), read.end());
    // Notice = same makes both languages read one file, and it has to be listed once.
    EXPECT_EQ(std::count(read.begin(), read.end(), w.dir + "/notice.txt"), 1);
    Result check = w.Run("'" + w.dir + "/package.ini' --check");
    ASSERT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find(", interactive only, the Unicode kit, languages ru, en: the package is valid\n"),
              std::string::npos)
        << check.out;
}

// A package that says neither key, or says what they default to, is the installer it always was.
// stub-basic.exe leaves out the steps of Unattended, ExitCodes, Launch and Register: a package
// that sets any of them given that stub would silently lose it, so each must take another.
TEST(Mkinstaller, OnlyAPackageWithoutOptionsIsWrittenFromTheBasicStub) {
    Workspace w;
    w.Write("Main.exe", kProgram);
    // The first three rows have no option, or say the defaults, or add a language; these may use
    // the basic stub. Each later row sets one thing that the basic stub lacks and names the stub
    // that has it.
    const struct {
        const char* keys;
        const char* stub;
    } cases[] = {
        {"", "stub-basic.exe"},
        {"Launch = installer\nRegister = no\nUnattended = no\n", "stub-basic.exe"},
        {"Languages = ru, en\n[Texts.en]\nProductName = P\n", "stub-basic.exe"},
        {"Unattended = yes\n", "stub.exe"},
        {"ExitCodes = msi\n", "stub.exe"},
        {"Launch = no\n", "stub.exe"},
        {"Launch = user\n", "stub.exe"},
        {"Register = yes\n", "stub.exe"},
        {"Register = yes\nUninstaller = yes\n", "stub.exe"},
        {"Unicode = yes\n", "stub-unicode.exe"},
        {"Compression = lzma\n", "stub-lzma.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // A row may bring a [Texts.en] section. It is cut off and put at the end of the
        // description, behind [Files], so that the keys before it stay in [Package].
        std::string keys = c.keys, texts;
        if (const size_t at = keys.find("[Texts"); at != std::string::npos) {
            texts = keys.substr(at);
            keys.erase(at);
        }
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n" + keys + "[Files]\nMain.exe\n" + texts);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        PeImage image;
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        const std::string stub = ReadFile(std::string(KIT_DIR "/") + c.stub);
        ASSERT_FALSE(stub.empty());
        // The first section holds the code. The builder leaves it at the offset it has in the
        // stub, so the same range of both files can be compared.
        const support::PeSection& code = image.sections.front();
        EXPECT_TRUE(std::string(image.file.begin() + code.rawOffset, image.file.begin() + code.rawOffset + code.rawSize) ==
                    stub.substr(code.rawOffset, code.rawSize))
            << "the installer's code is not " << c.stub << "'s";
    }
    // Not the same code twice under two names.
    EXPECT_NE(ReadFile(KIT_DIR "/stub-basic.exe"), ReadFile(KIT_DIR "/stub.exe"));
}

TEST(Mkinstaller, SayingTheDefaultLanguageAndKitWritesTheSameInstaller) {
    Workspace w;
    w.Write("Main.exe", kProgram);
    w.Write("Данные/a.txt", "a");
    w.Write("n.txt", "Лицензия\n");
    // CodePage is given so that the names outside ASCII cause no warning; the keys tried below are
    // added after this text.
    const std::string head = "[Package]\nProductName = Проба\nMainProgram = Main.exe\nNotice = n.txt\nCodePage = 1251\n";
    const std::string files = "[Files]\nMain.exe\nДанные/a.txt\n";
    std::string first;
    // Each text says a default in words, one of them in unusual letter case. The first, with no
    // key at all, sets the standard.
    for (const std::string& keys : {std::string(), std::string("Languages = ru\n"), std::string("Unicode = no\n"),
                                    std::string("unicode = NO\nlanguages = RU\n"), std::string("Compression = none\n")}) {
        SCOPED_TRACE(keys);
        w.Write("package.ini", head + keys + files);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string built = ReadFile(w.dir + "/Setup.exe");
        // Filled once, in the first round. The comparison after it is then trivial for that round
        // and real for the others.
        if (first.empty()) first = built;
        EXPECT_TRUE(built == first) << "differs from the installer of the package that says neither key";
    }
}

// What the installer could not show as written is refused, with what to do.
TEST(Mkinstaller, RefusesLanguagesAndTextsTheInstallerCannotShow) {
    const std::string package = "[Package]\nProductName = P\nMainProgram = Main.exe\n";
    const std::string noticed = package + "Notice = n.txt\n";
    const std::map<std::string, std::string> notice = {{"n.txt", "Лицензия\n"}};
    const std::string knows = "; it knows ru and en\n";
    // For the limit in UTF-16 units: "d/" is 2, the e's are 124, and the musical sign, beyond
    // U+FFFF, is 2, which makes 128, one too many. The last row takes one e away and fits with
    // 127.
    const std::string entry124(SETUP_ENTRY_CAPACITY - 4, 'e');
    // The rows with exit 0 stand beside the refusal they belong to: "Notice = same" beside a
    // missing notice, Unicode beside the code page that lacks a letter. They show that the remedy
    // named in the message does work.
    const BadCase cases[] = {
        {"no notice for English", noticed + "Languages = ru, en\n[Texts.en]\nProductName = Probe\n[Files]\nMain.exe\n", notice,
         "{ini}:6: error: [Texts.en] has no Notice: the English installer would show the ru notice; give en's own "
         "(Notice = FILE in [Texts.en]), or Notice = same to show the ru one\n"},
        {"no notice for English, nor its section", noticed + "Languages = ru, en\n[Files]\nMain.exe\n", notice,
         "{ini}:5: error: [Texts.en] has no Notice: the English installer would show the ru notice; give en's own "
         "(Notice = FILE in [Texts.en]), or Notice = same to show the ru one\n"},
        {"an empty notice for English", noticed + "Languages = ru, en\n[Texts.en]\nNotice =\n[Files]\nMain.exe\n", notice,
         "{ini}:7: error: [Texts.en] Notice is empty: the English installer would show no notice where the ru one shows one; "
         "give en's own (Notice = FILE), or Notice = same to show the ru one\n"},
        {"the first language's notice on purpose", noticed + "Languages = ru, en\n[Texts.en]\nNotice = same\n[Files]\nMain.exe\n",
         notice, "", 0},
        {"a package without a notice needs none in English", package + "Languages = ru, en\n[Files]\nMain.exe\n", {}, "", 0},
        {"a Cyrillic English name in code page 1252",
         package + "CodePage = 1252\nLanguages = ru, en\n[Texts.en]\nProductName = Проба\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: Languages lists ru, whose messages the ANSI installer cannot show: \"Установка\" holds \"У\" "
         "(U+0423), which code page 1252 cannot represent; set Unicode = yes\n"
         "{ini}:7: error: [Texts.en] ProductName \"Проба\" holds \"П\" (U+041F), which code page 1252 cannot "
         "represent; replace it or set Unicode = yes\n"},
        {"the same in Unicode", package + "Unicode = yes\nLanguages = ru, en\n[Texts.en]\nProductName = Проба\n[Files]\nMain.exe\n",
         {}, "", 0},
        {"an English notice outside the code page",
         noticed + "Languages = ru, en\n[Texts.en]\nNotice = en.txt\n[Files]\nMain.exe\n",
         {{"n.txt", "Лицензия\n"}, {"en.txt", "Licence ☃\n"}},
         "{dir}/en.txt:1:9: error: the notice holds \"☃\" (U+2603), which code page 1251 cannot represent; replace it "
         "or set Unicode = yes\n"},
        {"an English intro of three lines",
         package + "Languages = ru, en\n[Texts.en]\nIntro = Before you install this program, which views images of "
         "every kind, please agree to all of it:\n[Files]\nMain.exe\n", {},
         "{ini}:6: error: [Texts.en] Intro is longer than its 2 lines of 44 average characters in the welcome dialog; "
         "shorten it\n"},
        {"an English product name that is no folder name",
         package + "Languages = ru, en\n[Texts.en]\nProductName = Tools/Probe\n[Files]\nMain.exe\n", {},
         "{ini}:6: error: [Texts.en] ProductName \"Tools/Probe\" cannot be a folder name: it holds a character Windows "
         "forbids in names\n"},
        {"an English greeting the dialog font cuts",
         package + "Languages = ru, en\n[Texts.en]\nProductName = WWWWWWWWWWWWWWWWWWWW\n[Files]\nMain.exe\n", {},
         "{ini}:6: warning: the greeting \"Welcome to WWWWWWWWWWWWWWWWWWWW!\" is wider than its line in the welcome "
         "dialog's font and is shown cut\n"
         "{ini}:6: warning: the default [Texts.en] Intro \"Before you install WWWWWWWWWWWWWWWWWWWW, please agree to the "
         "following:\" is wider than its 2 lines in the welcome dialog's font and is shown cut; set [Texts.en] Intro\n",
         0},
        {"an unknown language", package + "Languages = ru, de\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Languages lists \"de\", a language mkinstaller does not know" + knows},
        {"a language twice", package + "Languages = ru, en, RU\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Languages lists \"ru\" twice; list each language once\n"},
        {"an empty item", package + "Languages = ru,,en\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Languages \"ru,,en\" must be language codes separated by commas, such as ru, en\n"},
        {"no language", package + "Languages =\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Languages \"\" must be language codes separated by commas, such as ru, en\n"},
        {"texts of a language not listed", package + "[Texts.en]\nProductName = Probe\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: [Texts.en] gives texts for en, which Languages does not list; add en to Languages or remove "
         "the section\n"},
        {"texts of the first language", package + "Languages = en, ru\n[Texts.en]\nProductName = Probe\n[Files]\nMain.exe\n", {},
         "{ini}:5: error: [Texts.en] gives texts for en, the first language, whose texts are [Package]'s ProductName, "
         "Notice and Intro; move them there\n"},
        {"texts of an unknown language", package + "[Texts.de]\nProductName = Probe\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: [Texts.de] gives the texts of \"de\", a language mkinstaller does not know" + knows},
        {"CodePage with Unicode", package + "CodePage = 1251\nUnicode = yes\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: CodePage means nothing with Unicode = yes: the Unicode installer reads every text as UTF-16, "
         "whatever the system's code page; remove CodePage\n"},
        {"Unicode neither yes nor no", package + "Unicode = true\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Unicode \"true\" must be yes or no\n"},
        // In UTF-16 units: a character beyond U+FFFF counts two, and no code page is asked.
        {"an entry too long in UTF-16", package + "Unicode = yes\n[Files]\nMain.exe\nd/" + entry124 + "𝄞\n",
         {{"d/" + entry124 + "𝄞", "x"}},
         "{ini}:7: error: file \"d/" + entry124 + "𝄞\" is 128 characters long in UTF-16; at most 127 fit\n"},
        {"texts given by --set alone for a language not listed", package + "[Files]\nMain.exe\n", {},
         "--set Texts.en.ProductName: error: [Texts.en] gives texts for en, which Languages does not list; add en to "
         "Languages or remove the section\n",
         2, {}, "--set Texts.en.ProductName=Probe"},
        {"the English notice by --set", noticed + "Languages = ru, en\n[Files]\nMain.exe\n", notice, "", 0, {},
         "--set texts.EN.notice=same"},
        {"an entry that fits in UTF-16", package + "Unicode = yes\n[Files]\nMain.exe\nd/" + entry124.substr(1) + "𝄞\n",
         {{"d/" + entry124.substr(1) + "𝄞", "x"}}, "", 0},
    };
    for (const BadCase& c : cases) ExpectBuild(c);
}

// A build stopped by a signal removes its temporary files (the partial output beside the
// output, the scratch folder) and ends by that signal.
TEST(Mkinstaller, ABuildStoppedBySignalLeavesNoTemporaryFile) {
    // Both signals are tried, the one a build system sends and the one of Ctrl+C. Each gets a
    // fresh workspace, so that files left by the first cannot be taken for the second's.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Workspace w;
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\nhuge.bin\n");
        w.Write("Main.exe", kProgram);
        w.MakeFolder("tmp");
        // Sparse: large enough to be caught while it is written, quick to read.
        std::ofstream(w.dir + "/huge.bin").close();
        ASSERT_EQ(truncate((w.dir + "/huge.bin").c_str(), 1ll << 30), 0);
        // The program is started with fork and exec and not through Run, whose shell would stand
        // between: the pid must be mkinstaller's own for the signal to reach it and for its way of
        // ending to be seen.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Sends the scratch folder into the workspace, where the test can look at it
            // afterwards without meeting other programs' files.
            setenv("TMPDIR", (w.dir + "/tmp").c_str(), 1);
            freopen("/dev/null", "w", stdout);
            freopen((w.dir + "/tmp.err").c_str(), "w", stderr);
            execl(MKINSTALLER, MKINSTALLER, (w.dir + "/package.ini").c_str(), "-o", (w.dir + "/Setup.exe").c_str(),
                  (char*)nullptr);
            // Reached only when the program could not be started. _exit leaves at once and runs no
            // destructors or exit handlers of the test program, of which this process is a copy.
            _exit(127);
        }
        // Wait until the partial output has its first bytes, then stop the build.
        bool writing = false;
        int status = 0;
        // At most 6000 rounds with a pause of 10 milliseconds, about a minute, so that a build
        // which writes nothing ends the test and does not hang it.
        for (int i = 0; i < 6000 && !writing; ++i) {
            // With WNOHANG waitpid gives 0 as long as the build is running. Another answer means
            // that it ended too early, and a signal sent afterwards would prove nothing.
            ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the build ended before it was stopped";
            if (DIR* d = opendir(w.dir.c_str())) {
                while (dirent* e = readdir(d)) {
                    struct stat info;
                    // rfind with position 0 asks whether the name begins with the text. The size
                    // matters as well: the temporary file exists before it is written to, and the
                    // signal is meant to arrive during the writing.
                    if (std::string(e->d_name).rfind(".Setup.exe.", 0) == 0 &&
                        stat((w.dir + "/" + e->d_name).c_str(), &info) == 0 && info.st_size > 0)
                        writing = true;
                }
                closedir(d);
            }
            if (!writing) usleep(10000);
        }
        ASSERT_TRUE(writing) << "no partial output appeared";
        ASSERT_EQ(kill(pid, signal), 0);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The build must have been ended by the signal itself. An exit code would hide from a
        // shell or a make above it that the user had stopped the run.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // The listing has the test's own files and no others. out.txt and err.txt are absent
        // because Run was not used, and tmp.err is where the child's messages went.
        EXPECT_EQ(Listing(w.dir), "Main.exe\nhuge.bin\npackage.ini\ntmp\ntmp.err\n");
        EXPECT_EQ(Listing(w.dir + "/tmp"), "") << "the scratch folder is left";
    }
}

// The seam (flush_seam.c) sees every fsync and rename mkinstaller makes: the depfile and the
// output each reach the disk before the rename, and their folder after it. A flush that fails
// fails the build; what it leaves is the old output, or the new one with a warning.
// What this cannot show is a power cut itself: that the disk keeps what fsync said it keeps.
TEST(Mkinstaller, TheOutputAndTheDepfileAreFlushedBeforeAndAfterTheirRename) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    char resolved[PATH_MAX];
    // The seam records paths as the system resolves them. If the temporary folder is reached
    // through a symbolic link, the path in w.dir would differ from them, so the expected lines use
    // the resolved one.
    ASSERT_TRUE(realpath(w.dir.c_str(), resolved));
    const std::string real = resolved, ini = "'" + w.dir + "/package.ini'";
    // The assignments stand before mkinstaller in the command, so the library is loaded into it
    // and the log goes to a file in the workspace.
    const std::string seam = "LD_PRELOAD='" FLUSH_SEAM "' FLUSH_SEAM_LOG='" + w.dir + "/seam.log'";
    // The temporary names end in six random characters.
    auto calls = [&]() {
        std::string log = ReadFile(w.dir + "/seam.log");
        for (const std::string stem : {"/.Setup.d.", "/.Setup.exe."})
            for (size_t at = 0; (at = log.find(stem, at)) != std::string::npos; at += stem.size())
                log.replace(at + stem.size(), 6, "XXXXXX");
        return log;
    };
    Result r = w.Run(ini + " -o '" + w.dir + "/Setup.exe' --depfile '" + w.dir + "/Setup.d'", seam);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The same three steps are seen twice, first for the dependency file and then for the
    // installer. Flushing the bytes before the rename keeps the final name from leading to an
    // incomplete file, and flushing the folder afterwards makes the rename itself last.
    EXPECT_EQ(calls(), "fsync file " + real + "/.Setup.d.XXXXXX\n"
                       "rename " + real + "/.Setup.d.XXXXXX " + real + "/Setup.d\n"
                       "fsync folder " + real + "\n"
                       "fsync file " + real + "/.Setup.exe.XXXXXX\n"
                       "rename " + real + "/.Setup.exe.XXXXXX " + real + "/Setup.exe\n"
                       "fsync folder " + real + "\n");

    const std::string unflushed = " its bytes could not be flushed to disk (Input/output error)\n";
    // fail names what the seam refuses to flush. newOutput follows from the order of the steps: a
    // file's flush comes before the rename, so the old installer stays, while the folder's flush
    // comes after it, so the new one is already in place.
    const struct {
        const char* name;
        std::string fail, options, error;
        bool newOutput;
    } cases[] = {
        {"the output's bytes", "file", "", "cannot write {dir}/Setup.exe:" + unflushed, false},
        {"the depfile's bytes", "file", "--depfile '{dir}/Setup.d'", "cannot write {dir}/Setup.d:" + unflushed, false},
        {"the output's folder", "folder", "",
         "cannot write {dir}/Setup.exe: it is in place, but its folder {dir} could not be flushed to disk "
         "(Input/output error), so a power cut may still undo it; build again\n",
         true},
    };
    // The good installer of the first run, kept for comparison before the cases put an old one in
    // its place.
    const std::string built = ReadFile(w.dir + "/Setup.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.Write("Setup.exe", "the old installer");
        // Removes what the run before left, so that the listing at the end shows only this run's
        // files. A dependency file found there would have been put in place in spite of the failed
        // flush.
        std::remove((w.dir + "/Setup.d").c_str());
        std::remove((w.dir + "/seam.log").c_str());
        r = w.Run(ini + " -o '" + w.dir + "/Setup.exe' " + Expand(c.options, w.dir), seam + " FLUSH_SEAM_FAIL=" + c.fail);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "mkinstaller: error: " + Expand(c.error, w.dir));
        EXPECT_EQ(r.out, "");
        // Whichever way it fails, the output is one whole file, the old or the new.
        EXPECT_EQ(ReadFile(w.dir + "/Setup.exe"), c.newOutput ? built : "the old installer");
        EXPECT_EQ(Listing(w.dir), "Main.exe\nSetup.exe\nerr.txt\nout.txt\npackage.ini\nseam.log\n");
    }
}

}  // namespace

namespace {

// The build signs a test package with a throwaway certificate (make_built_packages.sh).
TEST(Mkinstaller, ASignedInstallerVerifiesAndThePasswordIsNeverShown) {
    const std::string built = BUILT_PACKAGES;
    // Runs the real verification against the throwaway certificate as the one to trust and tells
    // whether it succeeded. Each call writes verify.log anew, so its text has to be read before
    // the next call.
    auto verify = [&](const std::string& exe) {
        std::string command = "osslsigncode verify -CAfile '" + built + "/cert.pem' -in '" + exe +
                              "' >'" + built + "/verify.log' 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_TRUE(verify(built + "/signed/Setup.exe")) << ReadFile(built + "/verify.log");
    EXPECT_NE(ReadFile(built + "/verify.log").find("Signature verification: ok"), std::string::npos);
    // The counter-check: without it a verification that accepts everything would pass the lines
    // above.
    EXPECT_FALSE(verify(built + "/cyrillic/Setup.exe")) << "an unsigned file must not verify";
    std::string log = ReadFile(built + "/signing.log");
    EXPECT_NE(log.find("sha256"), std::string::npos) << log;
    // The log of the signing run is searched for the start of the password, which would appear if
    // it had been printed or shown as part of a command.
    EXPECT_EQ(log.find("throwaway-"), std::string::npos) << "the password was printed";
}

// A throwaway key and certificate in the workspace, as make_built_packages.sh makes them, in a
// PKCS#12 file under that password ("" for none), handed to openssl in its environment.
void MakePkcs12(Workspace& w, const std::string& name, const std::string& password) {
    // Leaves key.pem, cert.pem and the PKCS#12 file in the workspace, and the listings in the
    // tests count them. The certificate signs itself, so cert.pem can also serve as the authority
    // when a signature is verified.
    const std::string dir = w.dir;
    const std::string make =
        "cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=mkinstaller test' "
        "-keyout key.pem -out cert.pem 2>/dev/null && P12_TEST_PASSWORD='" + password +
        "' openssl pkcs12 -export -inkey key.pem -in cert.pem -out '" + name + "' -passout env:P12_TEST_PASSWORD";
    // An ASSERT ends this function only, not the test that called it; the caller would go on
    // without the file and fail at its own checks.
    ASSERT_EQ(std::system(make.c_str()), 0);
}

// What signing needs is checked before anything is built, by a build and by --check alike.
TEST(Mkinstaller, SigningProblemsAreFoundBeforeTheBuild) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    MakePkcs12(w, "test.p12", "right-password");
    // environment is put before the command, so a row can set the password variable, set it to
    // nothing, or use env -u to take it away. Not set and empty are different cases: an empty one
    // is a password to try.
    const struct {
        const char* name;
        std::string pkcs12, environment, error;
    } cases[] = {
        {"no such file", "{dir}/none.p12", "PW=right-password",
         "--sign-pkcs12 {dir}/none.p12 cannot be read: No such file or directory"},
        {"a folder", "{dir}", "PW=right-password", "--sign-pkcs12 {dir} is a folder; name the PKCS#12 file"},
        {"no PKCS#12 file", "{ini}", "PW=right-password",
         "--sign-pkcs12 {ini} is no PKCS#12 file (openssl pkcs12 -export makes one)"},
        {"variable not set", "{dir}/test.p12", "env -u PW",
         "--sign-password-env PW: the variable is not set; set it to the PKCS#12 file's password (empty for a file "
         "without one)"},
        {"wrong password", "{dir}/test.p12", "PW=wrong-password",
         "the password in PW does not open {dir}/test.p12; set the variable to that file's password"},
        {"empty password for a file that has one", "{dir}/test.p12", "PW=",
         "the password in PW does not open {dir}/test.p12; set the variable to that file's password"},
    };
    for (const auto& c : cases) {
        // Each mistake is tried with a build and with --check, and both must give the same exit,
        // the same single message and nothing on standard output.
        for (const std::string& mode : {"-o '" + w.dir + "/Setup.exe'", std::string("--check")}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            Result r = w.Run("'" + w.dir + "/package.ini' " + mode + " --sign-pkcs12 '" + Expand(c.pkcs12, w.dir) +
                                 "' --sign-password-env PW",
                             c.environment);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err, "mkinstaller: error: " + Expand(c.error, w.dir) + "\n");
            EXPECT_EQ(r.out, "");
            // The folder holds what it held before, together with out.txt and err.txt of the run.
            // No installer and no temporary file means that the mistake was found before any
            // writing began.
            EXPECT_EQ(Listing(w.dir), "Main.exe\ncert.pem\nerr.txt\nkey.pem\nout.txt\npackage.ini\ntest.p12\n");
        }
    }
    // The same file with the right password passes, which shows that the refusals above came from
    // the mistakes and not from the file.
    Result check = w.Run("'" + w.dir + "/package.ini' --check --sign-pkcs12 '" + w.dir +
                             "/test.p12' --sign-password-env PW",
                         "PW=right-password");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, kOneProgram + "interactive only, the ANSI kit, languages ru: the package is valid\n");
}

// A PKCS#12 file without a password signs with the variable set to "", and the real
// osslsigncode's own words stay off standard output, whose one line is the summary.
TEST(Mkinstaller, AnEmptyPasswordSignsAndVerifies) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    MakePkcs12(w, "open.p12", "");
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --sign-pkcs12 '" + w.dir +
                         "/open.p12' --sign-password-env PW",
                     "PW=");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(std::system(("sha256sum <'" + w.dir + "/Setup.exe' >'" + w.dir + "/sum.txt'").c_str()), 0);
    // The whole output is one line put together from the program's size, the path, the size of the
    // file and its digest. The size and the digest are those of the signed file, so they must have
    // been taken after the signing.
    EXPECT_EQ(r.out, kOneProgram + w.dir + "/Setup.exe " +
                         std::to_string(ReadFile(w.dir + "/Setup.exe").size()) + " bytes, sha256 " +
                         ReadFile(w.dir + "/sum.txt").substr(0, 64) + "\n");
    // The signer's own word of success is expected on standard error, where it does not disturb a
    // program that reads the summary.
    EXPECT_NE(r.err.find("Succeeded"), std::string::npos) << r.err;
    const std::string verify = "osslsigncode verify -CAfile '" + w.dir + "/cert.pem' -in '" + w.dir +
                               "/Setup.exe' >'" + w.dir + "/verify.log' 2>&1";
    EXPECT_EQ(std::system(verify.c_str()), 0) << ReadFile(w.dir + "/verify.log");
    EXPECT_NE(ReadFile(w.dir + "/verify.log").find("Signature verification: ok"), std::string::npos);
}

// A program of the workspace's: the file at relative, holding script, executable.
void WriteScript(const Workspace& w, const std::string& relative, const std::string& script) {
    // The file needs the right to be executed, or the search through PATH would pass it over and
    // the real signer, if installed, would run in its place.
    w.Write(relative, script);
    ASSERT_EQ(chmod((w.dir + "/" + relative).c_str(), 0755), 0);
}

// A stand-in osslsigncode in the workspace's bin/: records its arguments, environment and
// standard input, talks on standard output and copies its input to its output.
void StandInOsslsigncode(const Workspace& w) {
    // The arguments are written one to a line, before the loop uses them up with shift. Reading
    // the standard input with cat lasts until the pipe is closed, so the password arrives whole.
    // The copy at the end gives mkinstaller a file at the place where it expects the signed one.
    WriteScript(w, "bin/osslsigncode",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >'" + w.dir + "/args.txt'\nenv >'" + w.dir + "/env.txt'\n"
            "cat >'" + w.dir + "/stdin.txt'\necho 'stand-in signer talking'\n"
            "while [ $# -gt 0 ]; do case $1 in -in) in=$2; shift;; -out) out=$2; shift;; esac; shift; done\n"
            "cp \"$in\" \"$out\"\n");
}

// The signer as mkinstaller runs it, seen from inside the stand-in first on PATH: the password
// on the pipe alone, each timestamp server asked twice over, the summary alone on standard output.
TEST(Mkinstaller, TheSignerGetsThePasswordOnlyThroughAPipeAndTheTimestampServer) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    MakePkcs12(w, "test.p12", "pipe-only-secret");
    StandInOsslsigncode(w);
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --sign-pkcs12 '" + w.dir +
                         "/test.p12' --sign-password-env PW --sign-timestamp http://timestamp.example/tsa",
                     "PATH='" + w.dir + "/bin':\"$PATH\" PW=pipe-only-secret");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find(kOneProgram + w.dir + "/Setup.exe "), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.err, "stand-in signer talking\n");
    EXPECT_EQ(ReadFile(w.dir + "/stdin.txt"), "pipe-only-secret");
    const std::string args = ReadFile(w.dir + "/args.txt");
    // Compared up to -in, because the paths after it lie in a scratch folder with a random name.
    // One server given means the option appears twice, so that the signer asks it a second time if
    // the first try fails.
    EXPECT_EQ(args.find("sign\n-pkcs12\n" + w.dir + "/test.p12\n-readpass\n/dev/stdin\n-ts\nhttp://timestamp.example/tsa\n"
                        "-ts\nhttp://timestamp.example/tsa\n-in\n"),
              0u) << args;
    // The arguments and the environment of a process can be seen by others on the machine, so the
    // password must be in neither; the check of stdin.txt above shows the one way it did take.
    EXPECT_EQ(args.find("pipe-only-secret"), std::string::npos) << args;
    EXPECT_EQ(ReadFile(w.dir + "/env.txt").find("pipe-only-secret"), std::string::npos) << "the password was in its environment";
    EXPECT_TRUE(Exists(w.dir + "/Setup.exe"));
}

// A workspace for the PKCS#11 route without a token: the stand-in module (a library with
// C_GetFunctionList) and an engines folder holding a pkcs11.so for the check to find.
const char kPkcs11Environment[] = "OPENSSL_ENGINES='{dir}/engines' PIN=4321";
void Pkcs11StandIns(Workspace& w) {
    w.Write("engines/pkcs11.so", "");
    MakePkcs12(w, "test.p12", "right-password");
}

// The PKCS#11 route as osslsigncode gets it: module, certificate (a URI on the token or a
// file), key, the PIN on the pipe alone, every timestamp server twice over, in order.
TEST(Mkinstaller, APkcs11KeySignsThroughTheModuleWithThePinOnThePipe) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    Pkcs11StandIns(w);
    StandInOsslsigncode(w);
    const std::string key = "pkcs11:token=Signing;object=key;type=private";
    // The part shared by both runs: module and key. The certificate and the PIN are left to the
    // runs, because those are what differs between them.
    const std::string base = "'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --sign-pkcs11-module '" +
                             PKCS11_STAND_IN + "' --sign-pkcs11-key '" + key + "' ";
    const std::string environment = Expand(kPkcs11Environment, w.dir) + " PATH='" + w.dir + "/bin':\"$PATH\"";
    Result r = w.Run(base + "--sign-pkcs11-cert 'pkcs11:token=Signing;object=cert;type=cert' --sign-password-env PIN "
                            "--sign-timestamp http://tsa.example.com/a --sign-timestamp https://[::1]:8443/b",
                     environment);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Everything before -in, since scratch paths follow it. With two servers the pair is repeated
    // as a whole, first, second, first, second, so that the second is tried before the first is
    // asked again.
    EXPECT_EQ(ReadFile(w.dir + "/args.txt").substr(0, ReadFile(w.dir + "/args.txt").find("-in\n")),
              "sign\n-pkcs11module\n" PKCS11_STAND_IN "\n-pkcs11cert\npkcs11:token=Signing;object=cert;type=cert\n"
              "-key\n" + key + "\n-readpass\n/dev/stdin\n-ts\nhttp://tsa.example.com/a\n-ts\nhttps://[::1]:8443/b\n"
              "-ts\nhttp://tsa.example.com/a\n-ts\nhttps://[::1]:8443/b\n");
    EXPECT_EQ(ReadFile(w.dir + "/stdin.txt"), "4321");
    EXPECT_EQ(ReadFile(w.dir + "/env.txt").find("4321"), std::string::npos) << "the PIN was in its environment";
    EXPECT_EQ(r.out.find(kOneProgram + w.dir + "/Setup.exe "), 0u) << r.out;

    // A certificate's file, and a token that asks for no PIN: an empty pipe, no -readpass.
    r = w.Run(base + "--sign-pkcs11-cert '" + w.dir + "/cert.pem'", environment);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string args = ReadFile(w.dir + "/args.txt");
    EXPECT_EQ(args.substr(0, args.find("-in\n")),
              "sign\n-pkcs11module\n" PKCS11_STAND_IN "\n-certs\n" + w.dir + "/cert.pem\n-key\n" + key + "\n");
    EXPECT_EQ(ReadFile(w.dir + "/stdin.txt"), "");
}

// Every way to get signing wrong, found before anything is built, by a build and by --check
// alike: the options that do not go together (the usage), the values that are wrong (exit 2)
// and the programs that are missing (exit 1), each said once, with what to do.
TEST(Mkinstaller, EverySigningRouteIsCheckedBeforeTheBuild) {
    const std::string p12 = "--sign-pkcs12 '{dir}/test.p12' --sign-password-env PW ";
    const std::string module = "--sign-pkcs11-module '" PKCS11_STAND_IN "' ";
    const std::string pkcs11 = module + "--sign-pkcs11-cert '{dir}/cert.pem' --sign-pkcs11-key 'pkcs11:object=k' ";
    const std::string noUrl = " is no http:// or https:// URL; give the timestamp server's URL, such as "
                              "http://timestamp.example.com/";
    const std::string keyUri = "pkcs11:token=NAME;object=LABEL;type=private (p11tool --list-all lists them)";
    // A row with several mistakes expects all of them in one run, each on its own line with the
    // prefix. The loop below adds the first prefix, and the later ones are part of the text. The
    // usage follows where options do not go together, not where a value is wrong. A wrong value
    // outweighs a missing program, so both together give exit 2.
    const struct {
        const char* name;
        std::string options, environment;
        int exitCode;
        std::string errors;
        bool usage;
    } cases[] = {
        {"two ways to sign", p12 + "--sign-command sign", "", 2,
         "--sign-pkcs12, --sign-pkcs11-module and --sign-command are three ways to sign; give one", true},
        {"a certificate without a module", "--sign-pkcs11-cert '{dir}/cert.pem'", "", 2,
         "--sign-pkcs11-cert goes with --sign-pkcs11-module", true},
        {"a module without its key", module + "--sign-pkcs11-cert '{dir}/cert.pem'", "", 2,
         "--sign-pkcs11-module needs --sign-pkcs11-cert (the certificate's pkcs11: URI or file) and --sign-pkcs11-key "
         "(the private key's pkcs11: URI)", true},
        {"a password for a command", "--sign-command sign --sign-password-env PW", "", 2,
         "--sign-password-env goes with --sign-pkcs12 or --sign-pkcs11-module; a --sign-command finds its own secrets",
         true},
        {"a timestamp for a command", "--sign-command sign --sign-timestamp http://tsa.example.com/", "", 2,
         "--sign-timestamp goes with --sign-pkcs12 or --sign-pkcs11-module; a --sign-command asks its own timestamp "
         "server", true},
        {"an unclosed quote", "--sign-command \"sign 'x\"", "", 2, "--sign-command: an unclosed ' in \"sign 'x\"", true},
        {"a pipeline", "--sign-command 'sign | tee log'", "", 2,
         "--sign-command: \"|\" in \"sign | tee log\" needs a shell, and mkinstaller runs the command without one; "
         "quote it, or put the commands in a script and name that", true},
        {"a timestamp that is no URL", p12 + "--sign-timestamp 'not a url'", "", 2,
         "--sign-timestamp \"not a url\"" + noUrl, false},
        {"timestamps of the wrong scheme and port", pkcs11 + "--sign-timestamp ftp://tsa.example.com/ "
         "--sign-timestamp http://tsa.example.com:70000/ --sign-timestamp http:///path", "", 2,
         "--sign-timestamp \"ftp://tsa.example.com/\"" + noUrl + "\nmkinstaller: error: --sign-timestamp "
         "\"http://tsa.example.com:70000/\"" + noUrl + "\nmkinstaller: error: --sign-timestamp \"http:///path\"" + noUrl,
         false},
        {"osslsigncode missing for a PKCS#12 file", p12, "PATH=/nonexistent", 1,
         "osslsigncode is missing; install Debian's osslsigncode", false},
        {"osslsigncode missing for a token", pkcs11, "PATH=/nonexistent", 1,
         "osslsigncode is missing; install Debian's osslsigncode", false},
        {"a wrong value and a missing program", p12 + "--sign-timestamp tsa.example.com", "PATH=/nonexistent", 2,
         "--sign-timestamp \"tsa.example.com\"" + noUrl +
             "\nmkinstaller: error: osslsigncode is missing; install Debian's osslsigncode", false},
        {"no module there", "--sign-pkcs11-module '{dir}/none.so' --sign-pkcs11-cert '{dir}/cert.pem' "
         "--sign-pkcs11-key pkcs11:object=k", "", 2,
         "--sign-pkcs11-module {dir}/none.so cannot be read: No such file or directory", false},
        {"a module that is no library", "--sign-pkcs11-module '{ini}' --sign-pkcs11-cert '{dir}/cert.pem' "
         "--sign-pkcs11-key pkcs11:object=k", "", 2,
         "--sign-pkcs11-module {ini} cannot be loaded: {ini}: invalid ELF header", false},
        {"a library that is no PKCS#11 module", "--sign-pkcs11-module '" FLUSH_SEAM "' --sign-pkcs11-cert "
         "'{dir}/cert.pem' --sign-pkcs11-key pkcs11:object=k", "", 2,
         "--sign-pkcs11-module " FLUSH_SEAM " is no PKCS#11 module (it has no C_GetFunctionList); name the token's "
         "module, such as /usr/lib/softhsm/libsofthsm2.so", false},
        {"a certificate file that is none", module + "--sign-pkcs11-cert '{ini}' --sign-pkcs11-key pkcs11:object=k", "",
         2, "--sign-pkcs11-cert {ini} is no certificate (PEM or DER); give the certificate's file or its pkcs11: URI on "
         "the token", false},
        {"a PIN in the certificate's URI, a key that is no URI",
         module + "--sign-pkcs11-cert 'pkcs11:object=c;type=cert?pin-value=4321' --sign-pkcs11-key 01", "", 2,
         "--sign-pkcs11-cert pkcs11:object=c;type=cert?pin-value=4321 holds the PIN (pin-value), which would put it on "
         "a command line; take it out and give the PIN through --sign-password-env\nmkinstaller: error: "
         "--sign-pkcs11-key 01 is no pkcs11: URI; give it as the token names it, such as " + keyUri, false},
        {"the PIN's variable not set", pkcs11 + "--sign-password-env TOKEN_PIN", "", 2,
         "--sign-password-env TOKEN_PIN: the variable is not set; set it to the token's PIN", false},
        {"the PIN empty", pkcs11 + "--sign-password-env PIN", "PIN=", 2,
         "--sign-password-env PIN is empty; set it to the token's PIN, or leave the option out for a token that asks "
         "for none", false},
        {"no pkcs11 engine", pkcs11, "OPENSSL_ENGINES='{dir}/none'", 1,
         "osslsigncode reaches a PKCS#11 module through OpenSSL's pkcs11 engine, and {dir}/none/pkcs11.so is missing; "
         "install Debian's libengine-pkcs11-openssl", false},
        {"a command not on PATH", "--sign-command 'no-such-signer --profile release'", "", 1,
         "the signer \"no-such-signer\" of --sign-command is not on PATH", false},
        {"a command that cannot be run", "--sign-command '{dir}/cert.pem'", "", 1,
         "the signer \"{dir}/cert.pem\" of --sign-command cannot be run: Permission denied", false},
    };
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    Pkcs11StandIns(w);
    // A run for its side effect: it creates out.txt and err.txt, so that they are already in the
    // listing taken on the next line and that listing holds for every later run.
    ASSERT_EQ(w.Run("--version").exitCode, 0);
    const std::string listing = Listing(w.dir);
    for (const auto& c : cases) {
        for (const std::string& mode : {"-o '" + w.dir + "/Setup.exe'", std::string("--check")}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            // The row's own assignments come last. When a variable is set twice before a command
            // the later one counts, so a row can replace the PIN or the engines folder that the
            // others share.
            Result r = w.Run("'" + w.dir + "/package.ini' " + mode + " " + Expand(c.options, w.dir),
                             "PW=right-password " + Expand(kPkcs11Environment, w.dir) + " " + Expand(c.environment, w.dir));
            EXPECT_EQ(r.exitCode, c.exitCode);
            const std::string errors = "mkinstaller: error: " + Expand(c.errors, w.dir) + "\n";
            // The 18 is the length of "usage: mkinstaller". The comparison takes the message and
            // the first words of the usage, and the rest of that text may change freely. Without
            // the usage the whole output is compared.
            if (c.usage) EXPECT_EQ(r.err.substr(0, errors.size() + 18), errors + "usage: mkinstaller");
            else EXPECT_EQ(r.err, errors);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(Listing(w.dir), listing);
        }
    }
}

// The scratch folder's six random letters, made plain for comparing.
std::string Plain(std::string text) {
    // The stem ends in the dot before the random letters, so the six characters after it are the
    // ones replaced. "/tmp/mkinstaller.aB3xYz/Setup.exe" becomes
    // "/tmp/mkinstaller.XXXXXX/Setup.exe".
    const std::string stem = "/mkinstaller.";
    for (size_t at = 0; (at = text.find(stem, at)) != std::string::npos; at += stem.size())
        text.replace(at + stem.size(), 6, "XXXXXX");
    return text;
}

// A stand-in signer for --sign-command: records its arguments and does what SIGNER_DOES says.
void StandInSigner(const Workspace& w) {
    // The eval picks the last two arguments, whatever their number: with five arguments it sets in
    // to the fourth and out to the fifth. A value of SIGNER_DOES with no branch, such as
    // "nothing", writes no file and ends with 0, which is a case of its own in the test of
    // failures.
    WriteScript(w, "bin/signer",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >'" + w.dir + "/args.txt'\neval \"in=\\${$(($# - 1))} out=\\${$#}\"\n"
            "echo 'signer talking'\n"
            "case $SIGNER_DOES in\n"
            "sign) cat \"$in\" >\"$out\"; printf SIGNED >>\"$out\" ;;\n"
            "fail) echo 'no key' >&2; exit 3 ;;\n"
            "same) cp \"$in\" \"$out\" ;;\n"
            "empty) : >\"$out\" ;;\n"
            "signal) kill -KILL $$ ;;\n"
            "esac\n");
}

// Any signer: its words split as sh splits them, the unsigned and the signed installer's
// paths last, its own name kept; what it writes is the output and the summary's digest.
TEST(Mkinstaller, ASignerCommandGetsTheUnsignedAndTheSignedPathLast) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    w.MakeFolder("tmp");
    StandInSigner(w);
    const std::string ini = "'" + w.dir + "/package.ini'";
    ASSERT_EQ(w.Run(ini + " -o '" + w.dir + "/plain.exe'").exitCode, 0);
    const std::string environment = "TMPDIR='" + w.dir + "/tmp' SIGNER_DOES=sign PATH='" + w.dir + "/bin':\"$PATH\"";
    // The outer single quotes are for the shell of the test, and mkinstaller splits what is inside
    // them itself. The double quotes keep "Установка P" together, and the backslash does the same
    // for "back slash", so three arguments come before the two paths.
    Result r = w.Run(ini + " -o '" + w.dir + "/Setup.exe' --sign-command 'signer --desc \"Установка P\" back\\ slash'",
                     environment);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "signer talking\n");
    EXPECT_EQ(Plain(ReadFile(w.dir + "/args.txt")), "--desc\nУстановка P\nback slash\n" + w.dir +
                                                        "/tmp/mkinstaller.XXXXXX/Setup.exe\n" + w.dir +
                                                        "/tmp/mkinstaller.XXXXXX/signed/Setup.exe\n");
    EXPECT_EQ(ReadFile(w.dir + "/Setup.exe"), ReadFile(w.dir + "/plain.exe") + "SIGNED");
    ASSERT_EQ(std::system(("sha256sum <'" + w.dir + "/Setup.exe' >'" + w.dir + "/sum.txt'").c_str()), 0);
    // The digest in the summary is that of the file as the signer left it. One taken when the
    // unsigned installer was written would not match.
    EXPECT_NE(r.out.find(" bytes, sha256 " + ReadFile(w.dir + "/sum.txt").substr(0, 64) + "\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(Listing(w.dir + "/tmp"), "");
    // Named by its path, quiet: what it says on standard output is not shown.
    r = w.Run(ini + " -o '" + w.dir + "/Setup.exe' -q --sign-command '" + w.dir + "/bin/signer'", environment);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

// A signer that fails, dies, writes nothing or writes the installer unchanged fails the build,
// which leaves the old output and no temporary file.
TEST(Mkinstaller, ASignerCommandThatSignsNothingFailsTheBuild) {
    const std::string signedPath = "{dir}/tmp/mkinstaller.XXXXXX/signed/Setup.exe";
    const std::string wroteNothing = "the signer \"signer\" exited 0 but wrote no signed installer to " + signedPath +
                                     ", its last argument; it must write the signed installer there";
    const struct {
        const char* does;
        std::string errors;
    } cases[] = {
        {"fail", "no key\nmkinstaller: error: the signer \"signer\" failed (exit 3); the installer is not signed\n"},
        {"signal", "mkinstaller: error: the signer \"signer\" was ended by a signal; the installer is not signed\n"},
        {"nothing", "mkinstaller: error: " + wroteNothing + "\n"},
        {"empty", "mkinstaller: error: " + wroteNothing + "\n"},
        {"same", "mkinstaller: error: the signer \"signer\" wrote " + signedPath + " the same as the unsigned installer "
                 "{dir}/tmp/mkinstaller.XXXXXX/Setup.exe; it must write the signed installer to its last argument\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.does);
        Workspace w;
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
        w.Write("Main.exe", kProgram);
        // An output from an earlier build, to be found unchanged after each failure.
        w.Write("Setup.exe", "the old installer");
        w.MakeFolder("tmp");
        StandInSigner(w);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' -q --sign-command signer",
                         "TMPDIR='" + w.dir + "/tmp' SIGNER_DOES=" + c.does + " PATH='" + w.dir + "/bin':\"$PATH\"");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(Plain(r.err), Expand(c.errors, w.dir));
        EXPECT_EQ(ReadFile(w.dir + "/Setup.exe"), "the old installer");
        // args.txt in the listing proves that the signer did run, so the failure is of its result
        // and not of starting it.
        EXPECT_EQ(Listing(w.dir), "Main.exe\nSetup.exe\nargs.txt\nbin\nerr.txt\nout.txt\npackage.ini\ntmp\n");
        EXPECT_EQ(Listing(w.dir + "/tmp"), "");
    }
}

// A port on the loopback address where nothing listens (bound, then let go).
int ClosedLoopbackPort() {
    // The address is bound without a port number, so the system picks a free one and getsockname
    // tells which. Nothing ever listened on it, and it is closed before use, so a connection is
    // refused at once and the test need not wait for a timeout. Each step is tried only if the one
    // before succeeded; a failure gives -1.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (s >= 0 && bind(s, (sockaddr*)&address, sizeof address) == 0 && getsockname(s, (sockaddr*)&address, &size) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0) close(s);
    return port;
}

// The real osslsigncode with timestamp servers that do not answer: each asked twice, then
// mkinstaller's own words of what to do, and not osslsigncode's hint about -t.
TEST(Mkinstaller, TimestampServersThatDoNotAnswerAreAskedAgainThenReportedInOurWords) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    MakePkcs12(w, "test.p12", "right-password");
    const int first = ClosedLoopbackPort(), second = ClosedLoopbackPort();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // The two addresses differ in port and path, so that the counts further down can tell one
    // server from the other.
    const std::string a = "http://127.0.0.1:" + std::to_string(first) + "/",
                      b = "http://127.0.0.1:" + std::to_string(second) + "/tsa";
    const std::string said = "mkinstaller: error: no timestamp server answered (" + a + ", " + b + ", each asked 2 "
                             "times), so the installer is not signed; check the URL and that this machine reaches it "
                             "(a proxy goes in https_proxy or http_proxy), add another server with one more "
                             "--sign-timestamp, or leave --sign-timestamp out to sign without a timestamp\n";
    // Run once as usual and once with -q, since the message has to come either way while the
    // signer's own lines appear only in the first run.
    for (const std::string quiet : {"", "-q"}) {
        SCOPED_TRACE(quiet);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' " + quiet + " --sign-pkcs12 '" +
                             w.dir + "/test.p12' --sign-password-env PW --sign-timestamp " + a + " --sign-timestamp " + b,
                         "PW=right-password");
        EXPECT_EQ(r.exitCode, 1);
        // The size is checked first because the subtraction on the next line is unsigned: with a
        // shorter text it would wrap to a huge position, and substr would throw.
        ASSERT_GE(r.err.size(), said.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - said.size()), said);
        EXPECT_EQ(r.err.find("option to add"), std::string::npos) << r.err;
        // Counts how often a text occurs, going on behind each place found. It is used for the
        // signer's lines about connecting, two for each server: the first try and the one repeat.
        auto count = [&](const std::string& text) {
            size_t n = 0;
            for (size_t at = 0; (at = r.err.find(text, at)) != std::string::npos; at += text.size()) ++n;
            return n;
        };
        // osslsigncode says whom it asks on its standard output, which -q leaves out.
        EXPECT_EQ(count("Connecting to " + a + "\n"), quiet.empty() ? 2u : 0u) << r.err;
        EXPECT_EQ(count("Connecting to " + b + "\n"), quiet.empty() ? 2u : 0u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
    }
}

// A real PKCS#11 round trip: a SoftHSM token holding a key and its certificate, osslsigncode
// through OpenSSL's pkcs11 engine, the signature verified against the certificate.
TEST(Mkinstaller, SignsWithAKeyOnASoftHsmToken) {
    const std::string module = "/usr/lib/softhsm/libsofthsm2.so";
    // The token software is not on every machine. Without it the test is skipped with the names of
    // the packages to install, which keeps it apart from a failure.
    for (const std::string& needed : {module, std::string("/usr/bin/softhsm2-util"), std::string("/usr/bin/p11tool")})
        if (!Exists(needed))
            GTEST_SKIP() << needed << " is missing: apt-get install softhsm2 gnutls-bin libengine-pkcs11-openssl";
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    MakePkcs12(w, "test.p12", "unused");
    // The token is kept in the workspace and found through its own settings file, so the test
    // neither sees nor changes tokens that the user of the machine may have.
    w.Write("softhsm2.conf", "directories.tokendir = " + w.dir + "/tokens\nobjectstore.backend = file\nlog.level = ERROR\n");
    w.MakeFolder("tokens");
    const std::string token = "SOFTHSM2_CONF='" + w.dir + "/softhsm2.conf'";
    // The steps depend on one another and are joined with &&, so the first failure ends them: make
    // the token, convert the key to PKCS#8, which the import takes, import it, then write the
    // certificate. Key and certificate get the same label and id, and the label is what the URIs
    // below look for.
    const std::string make =
        "cd '" + w.dir + "' && export " + token + " && "
        "softhsm2-util --init-token --free --label mkinstaller --pin 2468 --so-pin 13579 >/dev/null && "
        "openssl pkcs8 -topk8 -nocrypt -in key.pem -out key8.pem && "
        "softhsm2-util --import key8.pem --token mkinstaller --label signing --id 01 --pin 2468 >/dev/null && "
        "GNUTLS_PIN=2468 p11tool --provider " + module + " --login --write --load-certificate cert.pem --label signing "
        "--id 01 'pkcs11:token=mkinstaller' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "the token could not be made";
    const std::string key = "pkcs11:token=mkinstaller;object=signing;type=private";
    // The certificate is taken once from the token and once from a file; the private key stays on
    // the token in both rounds.
    for (const std::string& cert : {std::string("pkcs11:token=mkinstaller;object=signing;type=cert"), w.dir + "/cert.pem"}) {
        SCOPED_TRACE(cert);
        // Removes the output of the round before. Otherwise a build that wrote nothing could be
        // verified with the older file.
        std::remove((w.dir + "/Setup.exe").c_str());
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --sign-pkcs11-module " + module +
                             " --sign-pkcs11-cert '" + cert + "' --sign-pkcs11-key '" + key + "' --sign-password-env PIN",
                         token + " PIN=2468");
        // OpenSSL's engine is a package of its own, which the list of files above does not cover.
        // Its absence shows in mkinstaller's message, and the test is then skipped too.
        if (r.exitCode != 0 && r.err.find("libengine-pkcs11-openssl") != std::string::npos)
            GTEST_SKIP() << r.err;
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string verify = "osslsigncode verify -CAfile '" + w.dir + "/cert.pem' -in '" + w.dir +
                                   "/Setup.exe' >'" + w.dir + "/verify.log' 2>&1";
        EXPECT_EQ(std::system(verify.c_str()), 0) << ReadFile(w.dir + "/verify.log");
        EXPECT_NE(ReadFile(w.dir + "/verify.log").find("Signature verification: ok"), std::string::npos);
    }
    // A wrong PIN: the token refuses it when signing, and nothing is left.
    std::remove((w.dir + "/Setup.exe").c_str());
    // The certificate is a file here, so nothing but the key needs the PIN. Checks before the
    // build cannot find this mistake, as the token is asked only when signing; hence exit 1, and
    // the token's reason is passed on.
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' -q --sign-pkcs11-module " + module +
                         " --sign-pkcs11-cert '" + w.dir + "/cert.pem' --sign-pkcs11-key '" + key +
                         "' --sign-password-env PIN",
                     token + " PIN=1111");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("mkinstaller: error: signing with the key " + key + " through " + module + " failed\n"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("PIN incorrect"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
}

}  // namespace

// --json names the entry a registered package's installer writes, and null for any other.
TEST(Mkinstaller, JsonNamesTheRegisteredEntry) {
    for (const bool registers : {false, true}) {
        SCOPED_TRACE(registers);
        Workspace w;
        // Inside the quotes each doubled quote is one, so the publisher is A "q". Read back from
        // the JSON it has passed through two ways of quoting, the description's and JSON's.
        w.Write("package.ini", std::string("[Package]\nProductName = P\nMainProgram = Main.exe\n") +
                                   (registers ? "Register = yes\nPublisher = \"A \"\"q\"\"\"\nProductCode = {J}\n" : "") +
                                   "[Files]\nMain.exe\n");
        w.Write("Main.exe", kProgram);
        Result r = w.Run("'" + w.dir + "/package.ini' --check --json");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Json summary;
        ASSERT_TRUE(JsonReader(r.out).Read(&summary)) << r.out;
        // A field that is missing would be added here as null, so the unregistered case accepts a
        // field left out as well as one written as null.
        Json& entry = summary.fields["register"];
        if (!registers) {
            EXPECT_EQ(entry.kind, Json::Null) << r.out;
            continue;
        }
        ASSERT_EQ(entry.kind, Json::Object) << r.out;
        EXPECT_EQ(entry.fields["product_code"].text, "{J}");
        EXPECT_EQ(entry.fields["publisher"].text, "A \"q\"");
        EXPECT_EQ(entry.fields["display_version"].text, "6.0");
        // KiB rounded up, for the main program alone: 312 bytes give (312 + 1023) / 1024 = 1.
        EXPECT_EQ(entry.fields["estimated_size_kib"].number, (long long)((kProgram.size() + 1023) / 1024));
    }
}

// --json's intune object: for a registered package what an Intune Win32 app is given (the
// commands, a detection rule on the entry's DisplayVersion, the return codes), null for any
// other; the install command names the output as built.
TEST(Mkinstaller, JsonGivesIntuneWhatItNeedsOfARegisteredPackage) {
    // The fields that hold "" for null are checked twice below, by kind and by text, because an
    // empty string and a null are different things in JSON. Two fields depend on keys of their
    // own: the install command on Unattended and the return codes on ExitCodes = msi. The command
    // puts quotes around an output name with a blank in it.
    const struct {
        const char* what;
        std::string keys;
        std::string output;  // "" for --check
        bool intune;
        std::string install;  // "" for null
        bool returnCodes;
        std::string uninstall = "";  // "" for null
    } cases[] = {
        {"not registered", "Unattended = yes\nExitCodes = msi\n", "Setup.exe", false, "", false},
        {"interactive only", "Register = yes\nProductCode = {J}\n", "Setup.exe", true, "", false},
        {"unattended, checked", "Register = yes\nProductCode = {J}\nUnattended = yes\n", "", true, "Setup.exe /S", false},
        {"unattended, msi codes, an output with a blank",
         "Register = yes\nProductCode = {J}\nUnattended = yes\nExitCodes = msi\nExecutionLevel = asInvoker\n",
         "My Setup.exe", true, "\"My Setup.exe\" /S", true},
        {"an uninstall command in a subfolder, quiet",
         "Register = yes\nProductCode = {J}\nUninstall = tools/un.bat\nQuietUninstallArguments = /S /Q\n", "", true, "",
         false, "\"%ProgramFiles%\\P\\tools\\un.bat\" /S /Q"},
        {"an uninstall command without arguments", "Register = yes\nProductCode = {J}\nUninstall = TOOLS/UN.BAT\n", "",
         true, "", false, "\"%ProgramFiles%\\P\\tools\\un.bat\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace w;
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n" + c.keys +
                                   "[Version]\nVersion = 2.5.1\n[Files]\nMain.exe\ntools/un.bat\n");
        w.Write("Main.exe", kProgram);
        w.MakeFolder("tools");
        w.Write("tools/un.bat", "rem\r\n");
        // An empty output means --check. There is no file to name then, and the install command
        // falls back to Setup.exe, as the row of the checked package expects.
        Result r = w.Run("'" + w.dir + "/package.ini' --json " +
                         (c.output.empty() ? "--check" : "-o '" + w.dir + "/" + c.output + "'"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Json summary;
        ASSERT_TRUE(JsonReader(r.out).Read(&summary)) << r.out;
        Json& intune = summary.fields["intune"];
        if (!c.intune) {
            EXPECT_EQ(intune.kind, Json::Null) << r.out;
            continue;
        }
        ASSERT_EQ(intune.kind, Json::Object) << r.out;
        EXPECT_EQ(intune.fields["install_command"].kind, c.install.empty() ? Json::Null : Json::String);
        EXPECT_EQ(intune.fields["install_command"].text, c.install);
        // The file as the package lists it, whatever case the key spells it in.
        EXPECT_EQ(intune.fields["uninstall_command"].kind, c.uninstall.empty() ? Json::Null : Json::String) << r.out;
        EXPECT_EQ(intune.fields["uninstall_command"].text, c.uninstall);
        Json& rule = intune.fields["detection"];
        ASSERT_EQ(rule.kind, Json::Object) << r.out;
        const std::map<std::string, std::string> texts = {
            {"@odata.type", "#microsoft.graph.win32LobAppRegistryRule"},
            {"ruleType", "detection"},
            {"keyPath", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{J}"},
            {"valueName", "DisplayVersion"},
            {"operationType", "string"},
            {"operator", "equal"},
            {"comparisonValue", "2.5.1"}};
        for (const auto& [field, text] : texts) {
            EXPECT_EQ(rule.fields[field].kind, Json::String) << field;
            EXPECT_EQ(rule.fields[field].text, text) << field;
        }
        // The one more is check32BitOn64System, which is a boolean and so not in the list of
        // texts. Counting the fields shows that the rule has no others.
        EXPECT_EQ(rule.fields.size(), texts.size() + 1) << r.out;
        EXPECT_EQ(rule.fields["check32BitOn64System"].kind, Json::Boolean);
        EXPECT_TRUE(rule.fields["check32BitOn64System"].boolean);
        Json& codes = intune.fields["return_codes"];
        if (!c.returnCodes) {
            EXPECT_EQ(codes.kind, Json::Null) << r.out;
            continue;
        }
        ASSERT_EQ(codes.kind, Json::Array) << r.out;
        std::vector<std::pair<long long, std::string>> read;
        // Each entry is reduced to its code and type, and the whole list is compared, order
        // included.
        for (Json& code : codes.items) read.push_back({code.fields["code"].number, code.fields["type"].text});
        EXPECT_EQ(read, (std::vector<std::pair<long long, std::string>>{
                            {0, "success"}, {1602, "failed"}, {1603, "failed"}, {1618, "retry"}}));
    }
}

// The decoder's output of one packed file, gathered.
bool Gather(void* context, const unsigned char* bytes, unsigned count) {
    // Appends, because the decoder may deliver a file in several pieces. Returning true each time
    // means that this receiver never refuses one; context is the string the test passed in.
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
    return true;
}

// Compression = lzma: every payload is a packed one whose checksum is the packed bytes', the
// files that compress are one stream the decoder reads back in list order, byte for byte (the
// uninstaller among them), a file that does not compress is stored as it is, and the summary,
// --json and --check say what was packed into how much.
TEST(Mkinstaller, CompressionPacksThePayloadsIntoOneStreamTheDecoderReadsBack) {
    Workspace w;
    w.Write("Main.exe", kProgram);
    // Texts that share most of their lines, so the later ones are packed from the earlier ones'
    // bytes; an empty file between them; one of random bytes large enough to be sampled; and
    // one as large that compresses.
    std::string shared;
    // 400 lines that both texts have in common, each different from the others, so that the second
    // text can be packed by pointing back to the first.
    for (int i = 0; i < 400; ++i) shared += "#define SETUP_VALUE_" + std::to_string(i) + " " + std::to_string(i * 7) + "\n";
    w.Write("a.h", shared + "a\n");
    w.Write("empty.txt", "");
    w.Write("b.h", "b\n" + shared);
    std::string noise(3 << 20, '\0');
    uint32_t state = 12345;
    // A simple generator with a fixed start gives the same bytes in every run, and its 32-bit
    // state wraps round by itself. The shift leaves nine bits, of which the char keeps the lower
    // eight; the low bits of such a generator repeat too soon to be used as noise.
    for (char& c : noise) c = char((state = state * 1103515245u + 12345u) >> 23);
    w.Write("noise.bin", noise);
    std::string table;
    // Lines are added until the table reaches 3 MiB, as large as the noise. The numbers repeat, so
    // this file compresses well although it has the same size.
    for (int i = 0; table.size() < (3u << 20); ++i) table += std::to_string(i % 977) + ";" + std::to_string(i % 13) + "\n";
    w.Write("table.csv", table);
    w.Write("package.ini",
            "[Package]\nProductName = P\nMainProgram = Main.exe\nRegister = yes\nUninstaller = yes\nCompression = LZMA\n"
            "[Files]\nMain.exe\na.h\nempty.txt\nb.h\nnoise.bin\ntable.csv\n");
    const std::string ini = "'" + w.dir + "/package.ini'";
    Result r = w.Run(ini + " -o '" + w.dir + "/Setup.exe' --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    // The value was written in capitals in the description and is stored in lower case.
    EXPECT_EQ(StringResource(image, IDS_COMPRESSION), u"lzma");
    // The installer is the packing stub's: its code is that stub's, byte for byte.
    const std::string stub = ReadFile(KIT_DIR "/stub-lzma.exe");
    ASSERT_FALSE(stub.empty());
    const support::PeSection& code = image.sections.front();
    EXPECT_EQ(std::string(image.file.begin() + code.rawOffset, image.file.begin() + code.rawOffset + code.rawSize),
              stub.substr(code.rawOffset, code.rawSize));

    const ResourceEntry* list = image.Find(SETUP_CHECKSUMS_TYPE, SETUP_CHECKSUMS_ID);
    ASSERT_NE(list, nullptr);
    // The order is that of the installer's list, which the decoder and the checksums both follow;
    // the uninstaller, which the build adds, comes last. The noise is the one file expected to be
    // stored and not packed, and the empty file is treated as packed.
    const struct {
        const char* entry;
        const char* resource;
        unsigned kind;
    } files[] = {
        {"Main.exe", "MAIN_EXE", SETUP_PACKED_LZMA2},   {"a.h", "A_H", SETUP_PACKED_LZMA2},
        {"empty.txt", "EMPTY_TXT", SETUP_PACKED_LZMA2}, {"b.h", "B_H", SETUP_PACKED_LZMA2},
        {"noise.bin", "NOISE_BIN", SETUP_PACKED_STORED}, {"table.csv", "TABLE_CSV", SETUP_PACKED_LZMA2},
        {"Uninstall.exe", "UNINSTALL_EXE", SETUP_PACKED_LZMA2},
    };
    // Called once before all the files and not before each: the packed files form one stream, and
    // a later one refers to bytes of those before it. Decoding them in another order, or starting
    // anew in between, would give wrong bytes.
    UnpackStart();
    uint64_t packedBytes = 0, fileBytes = 0, uninstallerBytes = 0;
    unsigned index = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.entry);
        const ResourceEntry* payload = image.Find(SETUP_PAYLOAD_TYPE, Utf16(f.resource));
        ASSERT_NE(payload, nullptr);
        packedBytes += payload->bytes.size();
        // The checksum is of the payload as stored, with its header and still packed, so a damaged
        // payload is recognised without unpacking it. index goes up with each file, the stored one
        // included.
        EXPECT_TRUE(PayloadMatchesChecksum(list->bytes.data(), unsigned(list->bytes.size()), index++,
                                           payload->bytes.data(), unsigned(payload->bytes.size())));
        PackedPayload packed;
        ASSERT_TRUE(ReadPackedPayload(payload->bytes.data(), unsigned(payload->bytes.size()), &packed));
        EXPECT_EQ(packed.kind, f.kind);
        std::string decoded;
        // A stored body is taken as it is and does not pass through the decoder; the packed file
        // after it must still decode, so the stream runs on across it.
        if (packed.kind == SETUP_PACKED_STORED)
            decoded.assign(reinterpret_cast<const char*>(packed.body), packed.bodySize);
        else
            ASSERT_EQ(UnpackFile(packed.body, packed.bodySize, packed.fileSize, Gather, &decoded), kUnpacked);
        // The uninstaller is written by the build; the decoder must give what its header says.
        const std::string source = std::string(f.entry) == "Uninstall.exe" ? decoded : ReadFile(w.dir + "/" + f.entry);
        EXPECT_EQ(decoded.size(), packed.fileSize);
        EXPECT_TRUE(decoded == source) << "decodes to other bytes";
        fileBytes += decoded.size();
        // Kept apart from the total, because the printed summary gives the uninstaller's bytes
        // separately.
        if (std::string(f.entry) == "Uninstall.exe") uninstallerBytes = decoded.size();
    }
    // The second text is packed mostly as matches into the first.
    const ResourceEntry* a = image.Find(SETUP_PAYLOAD_TYPE, Utf16("A_H"));
    const ResourceEntry* b = image.Find(SETUP_PAYLOAD_TYPE, Utf16("B_H"));
    // The second text must need less than a quarter of the first one's bytes. Packed on its own it
    // would come out about as large, since both have the same lines.
    EXPECT_LT(b->bytes.size() * 4, a->bytes.size());

    Json summary;
    ASSERT_TRUE(JsonReader(r.out).Read(&summary)) << r.out;
    EXPECT_EQ(summary.fields["compression"].text, "lzma");
    EXPECT_EQ(summary.fields["packed_bytes"].number, (long long)packedBytes);
    // Both sums were made from the image itself while going through the payloads, so the reported
    // numbers are checked against what is really stored.
    EXPECT_EQ(summary.fields["packed_from_bytes"].number, (long long)fileBytes);
    char ratio[16];
    // The ratio is packed through unpacked with three decimals. It is compared as text, since the
    // reader keeps a number with a fraction in its written form.
    std::snprintf(ratio, sizeof ratio, "%.3f", double(packedBytes) / double(fileBytes));
    EXPECT_EQ(summary.fields["packed_ratio"].text, ratio);

    // The same package again without --json, for the sentence in the ordinary summary.
    Result plain = w.Run(ini + " -o '" + w.dir + "/Setup.exe'");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    char share[16];
    std::snprintf(share, sizeof share, "%.1f%%", 100.0 * double(packedBytes) / double(fileBytes));
    // The package's payload bytes are its files'; the uninstaller the build wrote is named
    // apart, and the share is of both.
    EXPECT_EQ(plain.out.find("P: 7 files, " + std::to_string(fileBytes - uninstallerBytes) +
                             " payload bytes and the uninstaller's " + std::to_string(uninstallerBytes) +
                             " packed with lzma into " + std::to_string(packedBytes) + " (" + share + "), "),
              0u)
        << plain.out;

    // A check names the method but gives no sizes in this phrase, since it writes no installer
    // whose payloads could be measured.
    Result check = w.Run(ini + " --check");
    EXPECT_NE(check.out.find(", payloads packed with lzma, "), std::string::npos) << check.out;
}
