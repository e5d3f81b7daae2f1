// mkinstaller run as packagers run it: bad packages refused with exact messages, good ones built alike.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "app_manifest.h"
#include "package_format.h"
#include "pe_image.h"

namespace {

struct Result {
    int exitCode = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The names in a folder, sorted, hidden ones included.
std::string Listing(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& n : names) all += n + "\n";
    return all;
}

// A scratch folder with a package description and its files.
class Workspace {
public:
    Workspace() {
        char pattern[] = "/tmp/mkinstaller-test.XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~Workspace() { std::system(("rm -rf '" + dir + "'").c_str()); }
    void Write(const std::string& relative, const std::string& bytes) {
        std::string path = dir + "/" + relative;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    Result Run(const std::string& arguments, const std::string& environment = "") {
        Result r;
        std::string command = environment + " '" + MKINSTALLER + "' " + arguments + " >'" + dir +
                              "/out.txt' 2>'" + dir + "/err.txt'";
        int status = std::system(command.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(dir + "/out.txt");
        r.err = Slurp(dir + "/err.txt");
        return r;
    }
    std::string dir;
};

const char kGoodFiles[] = "Main.exe\n";

struct BadCase {
    const char* name;
    std::string ini;                            // {dir} stands for the workspace
    std::map<std::string, std::string> files;   // besides Main.exe
    std::string errors;                         // exactly what goes to standard error
};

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

TEST(Mkinstaller, RefusesBadPackagesWithExactMessagesAndWritesNothing) {
    const std::string name48(SETUP_NAME_CAPACITY, 'n'), entry128(SETUP_ENTRY_CAPACITY - 4, 'e');
    const std::string package = "[Package]\nProductName = P\nMainProgram = Main.exe\n";
    const BadCase cases[] = {
        {"no names", "[Package]\n[Files]\nMain.exe\n", {},
         "{ini}:1: error: ProductName is missing\n{ini}:1: error: MainProgram is missing\n"},
        {"name too long", "[Package]\nProductName = " + name48 + "\nMainProgram = Main.exe\n[Files]\nMain.exe\n", {},
         "{ini}:2: error: ProductName is 48 characters long in code page 1251; at most 47 fit\n"
         "{ini}:2: warning: the greeting \"Добро пожаловать в " + name48 + "!\" is longer than its line in the "
         "welcome dialog (31 average characters) and is shown cut\n"
         "{ini}:2: warning: the default Intro \"Перед установкой программы " + name48 + " согласитесь c:\" is longer "
         "than its 2 lines of 44 average characters in the welcome dialog and is shown cut; set Intro\n"},
        {"main program in a subfolder",
         "[Package]\nProductName = P\nMainProgram = bin/App.exe\n[Files]\nbin/App.exe\n", {{"bin/App.exe", "MZ"}},
         "{ini}:3: error: MainProgram \"bin/App.exe\" is in a subfolder; the main program must be a file at the top "
         "of the package\n"},
        {"payload name read as a number", package + "[Files]\nMain.exe\n#1.txt\n", {{"#1.txt", "1"}},
         "{ini}:6: error: file \"#1.txt\" begins with \"#\", which the resource lookup reads as a number\n"},
        {"a thousandth folder would take the first file's id", ManyFolders(SETUP_MAX_SUBFOLDERS + 1), {},
         "{ini}:1004: error: this is folder 1000; a package holds at most 999\n"},
        {"intro outside the code page", package + "Intro = Снеговик ☃\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Intro \"Снеговик ☃\" holds a character code page 1251 cannot represent\n"},
        {"intro of three lines",
         package + "Intro = Перед установкой программы просмотра изображений Orvanta согласитесь c: и прочтите всё это\n"
         "[Files]\nMain.exe\n", {},
         "{ini}:4: error: Intro is longer than its 2 lines of 44 average characters in the welcome dialog; shorten it\n"},
        {"not in the code page", "[Package]\nProductName = Orvanta ☃\nMainProgram = Main.exe\n[Files]\nMain.exe\n", {},
         "{ini}:2: error: ProductName \"Orvanta ☃\" holds a character code page 1251 cannot represent\n"},
        {"main program not listed", "[Package]\nProductName = P\nMainProgram = Other.exe\n[Files]\nMain.exe\n", {},
         "{ini}:3: error: MainProgram \"Other.exe\" is not among the files\n"},
        {"same payload", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\na-b.txt\na_b.txt\n",
         {{"a-b.txt", "1"}, {"a_b.txt", "2"}},
         "{ini}:7: error: files \"a-b.txt\" and \"a_b.txt\" map to the same payload name A_B_TXT\n"},
        {"letter case", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\nДанные.txt\nданные.TXT\n",
         {{"Данные.txt", "1"}, {"данные.TXT", "2"}},
         "{ini}:7: error: file \"данные.TXT\" differs from \"Данные.txt\" only in letter case\n"},
        {"names Windows refuses",
         "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n/etc/passwd\nC:\\x.txt\n..\\x.txt\n"
         "CON.txt\nx.\na \\b.txt\na<b.txt\nMain.exe~NEW\nData~new\\x.txt\nok~new.txt\n",
         {{"ok~new.txt", "a name with the suffix inside is fine"}},
         "{ini}:6: error: file \"/etc/passwd\" is absolute\n"
         "{ini}:7: error: file \"C:\\x.txt\" has a drive or a colon\n"
         "{ini}:8: error: file \"..\\x.txt\" contains \"..\"\n"
         "{ini}:9: error: file \"CON.txt\" names a device (CON.txt)\n"
         "{ini}:10: error: file \"x.\" ends a name in a dot or a space\n"
         "{ini}:11: error: file \"a \\b.txt\" ends a name in a dot or a space\n"
         "{ini}:12: error: file \"a<b.txt\" holds a character Windows forbids in names\n"
         "{ini}:13: error: file \"Main.exe~NEW\" ends a name in \"~new\", which the installer keeps for a file it is writing\n"
         "{ini}:14: error: file \"Data~new\\x.txt\" ends a name in \"~new\", which the installer keeps for a file it is writing\n"},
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
         "{dir}/n.txt:0: error: the notice is 3333 characters long in code page 1251; at most 3332 fit\n"},
        // Refused with the other problems of the description, each naming what it may be.
        {"execution level and visual styles outside their values",
         "[Package]\nMainProgram = Main.exe\nExecutionLevel = admin\nVisualStyles = true\n[Files]\nMain.exe\n", {},
         "{ini}:3: error: ExecutionLevel \"admin\" is not requireAdministrator, highestAvailable or asInvoker\n"
         "{ini}:4: error: VisualStyles \"true\" is not yes or no\n"
         "{ini}:1: error: ProductName is missing\n"},
        {"execution level and visual styles left empty", package + "ExecutionLevel =\nVisualStyles =\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: ExecutionLevel \"\" is not requireAdministrator, highestAvailable or asInvoker\n"
         "{ini}:5: error: VisualStyles \"\" is not yes or no\n"},
        {"unattended neither yes nor no", package + "Unattended = true\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Unattended \"true\" must be yes or no\n"},
        {"unattended left empty", package + "Unattended =\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: Unattended \"\" must be yes or no\n"},
        {"unknown key and section", "[Package]\nProductName = P\nMainProgram = Main.exe\nColour = red\n[Extras]\n[Files]\nMain.exe\n", {},
         "{ini}:4: error: unknown key \"Colour\" in [package]\n{ini}:5: error: unknown section [Extras]\n"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        w.Write("package.ini", c.ini);
        w.Write("Main.exe", "MZ");
        for (const auto& [path, bytes] : c.files) w.Write(path, bytes);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, Expand(c.errors, w.dir));
        EXPECT_EQ(Listing(w.dir).find(".Setup.exe"), std::string::npos) << Listing(w.dir);
        EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
    }
}

// The product name becomes the last folder of the proposal "ProgramFilesDir\NAME": ".." would
// install into the program-files folder itself, a separator into other folders, and a
// forbidden character, a device or a trailing dot into a folder that cannot be made.
TEST(Mkinstaller, RefusesAProductNameThatCannotBeTheInstallFolder) {
    const char kForbidden[] = "holds a character Windows forbids in names";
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
        w.Write("Main.exe", "MZ");
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, Expand("{ini}:2: error: ProductName \"" + name + "\" cannot be a folder name: it " + problem + "\n",
                                w.dir));
        EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
    }
}

TEST(Mkinstaller, RefusesAnOutputThatIsOneOfThePackagesInputs) {
    Workspace w;
    const std::string ini = "[Package]\nProductName = P\nMainProgram = Main.exe\nNotice = n.txt\n[Files]\nMain.exe\ndata.bin\n";
    w.Write("package.ini", ini);
    w.Write("Main.exe", "MZ");
    w.Write("data.bin", "data");
    w.Write("n.txt", "notice");
    const std::pair<std::string, std::string> outputs[] = {
        {"package.ini", "{ini}:1: error: -o {dir}/package.ini would overwrite the package description\n"},
        {"n.txt", "{ini}:4: error: -o {dir}/n.txt would overwrite the notice\n"},
        {"data.bin", "{ini}:7: error: -o {dir}/data.bin would overwrite file \"data.bin\"\n"},
        // Another name for the same file is the same file.
        {"./sub/../data.bin", "{ini}:7: error: -o {dir}/./sub/../data.bin would overwrite file \"data.bin\"\n"},
    };
    w.Write("sub/keep", "");
    for (const auto& [output, error] : outputs) {
        SCOPED_TRACE(output);
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/" + output + "'");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, Expand(error, w.dir));
    }
    EXPECT_EQ(Slurp(w.dir + "/package.ini"), ini);
    EXPECT_EQ(Slurp(w.dir + "/data.bin"), "data");
    EXPECT_EQ(Slurp(w.dir + "/n.txt"), "notice");
}

// The switches are the packager's choice: the summary says which it is, and only an opted-in
// package carries the entry the installer looks for before it reads its command line.
TEST(Mkinstaller, UnattendedInstallsOnlyWhenThePackageSaysYes) {
    const struct {
        const char* line;
        const char* summary;
        bool entry;
    } cases[] = {
        {"", "P: 1 files, 2 payload bytes, interactive only: the package is valid\n", false},
        {"Unattended = no\n", "P: 1 files, 2 payload bytes, interactive only: the package is valid\n", false},
        {"Unattended = yes\n",
         "P: 1 files, 2 payload bytes, unattended installs (/S, /P, /D=, /LOG=): the package is valid\n", true},
        {"unattended = Yes\n",
         "P: 1 files, 2 payload bytes, unattended installs (/S, /P, /D=, /LOG=): the package is valid\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Workspace w;
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n" + std::string(c.line) +
                                   "[Files]\nMain.exe\n");
        w.Write("Main.exe", "MZ");
        const std::string ini = "'" + w.dir + "/package.ini'";
        Result check = w.Run(ini + " --check");
        EXPECT_EQ(check.exitCode, 0) << check.err;
        EXPECT_EQ(check.out, c.summary);
        Result built = w.Run(ini + " -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(built.exitCode, 0) << built.err;
        PeImage image;
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        EXPECT_EQ(StringResource(image, IDS_UNATTENDED).empty(), !c.entry);
    }
}

TEST(Mkinstaller, AKitFolderWithoutAKitIsAFailureNotTheDefaultKit) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", "MZ");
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
    Workspace w;
    for (const char* name : {"Alpha", "Beta"}) {
        w.Write(std::string(name) + "/package.ini", "[Package]\nProductName = " + std::string(name) +
                                                        "\nMainProgram = Main.exe\n[Files]\nMain.exe\nbig.bin\n");
        w.Write(std::string(name) + "/Main.exe", "MZ");
        w.Write(std::string(name) + "/big.bin", std::string(4 << 20, name[0]));
    }
    const std::string out = w.dir + "/Setup.exe";
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::string log = w.dir + "/summaries.txt";
        std::string both;
        for (const char* name : {"Alpha", "Beta"})
            both += "'" MKINSTALLER "' '" + w.dir + "/" + name + "/package.ini' -o '" + out + "' >>'" + log + "' & ";
        ASSERT_EQ(std::system((": >'" + log + "'; " + both + "wait").c_str()), 0);
        std::istringstream summaries(Slurp(log));
        std::string line, last;
        int count = 0;
        while (std::getline(summaries, line)) last = line, ++count;
        ASSERT_EQ(count, 2) << Slurp(log);
        ASSERT_EQ(std::system(("sha256sum '" + out + "' >'" + w.dir + "/sum.txt'").c_str()), 0);
        EXPECT_NE(last.find("sha256 " + Slurp(w.dir + "/sum.txt").substr(0, 64)), std::string::npos) << last;
        PeImage image;
        ASSERT_EQ(image.Load(out), "");
        EXPECT_EQ(image.checkSum, image.ComputedChecksum());
        const std::string product = last.substr(0, last.find(':'));
        EXPECT_EQ(Utf8(StringResource(image, IDS_PRODUCT_NAME)), product);
        const ResourceEntry* big = image.Find(SETUP_PAYLOAD_TYPE, Utf16("BIG_BIN"));
        ASSERT_NE(big, nullptr);
        EXPECT_TRUE(std::string(big->bytes.begin(), big->bytes.end()) == std::string(4 << 20, product[0]));
    }
    // Nothing of either build is left beside the output.
    EXPECT_EQ(Listing(w.dir), "Alpha\nBeta\nSetup.exe\nsum.txt\nsummaries.txt\n");
}

TEST(Mkinstaller, RefusesAPayloadTooLargeForA32BitImage) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\nhuge.bin\n");
    w.Write("Main.exe", "MZ");
    // Sparse: the builder looks at sizes before it reads a byte.
    std::ofstream(w.dir + "/huge.bin").close();
    ASSERT_EQ(truncate((w.dir + "/huge.bin").c_str(), 1900ll * 1024 * 1024 - 1), 0);
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, Expand("{ini}:1: error: the files hold 1992294401 bytes; a 32-bit installer "
                            "can carry at most 1992294400\n",
                            w.dir));
    EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
}

TEST(Mkinstaller, UsageErrorsExitWithTwo) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", "MZ");
    const std::string ini = "'" + w.dir + "/package.ini'";
    for (const std::string& arguments :
         {std::string(""), ini, ini + " -o", ini + " --bogus", ini + " -o x.exe --sign-pkcs12 k.p12",
          ini + " --check --sign-password-env PW", ini + " --check --depfile d.d", ini + " -o x.exe --depfile"}) {
        Result r = w.Run(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_NE(r.err.find("usage: mkinstaller"), std::string::npos) << arguments;
    }
    EXPECT_EQ(w.Run("--help").exitCode, 0);
    EXPECT_EQ(w.Run(ini + " --check").exitCode, 0);
    EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
}

// mkinstaller writes every resource itself: with no program on PATH (no cross tools) it builds
// the same bytes. Only signing runs a program, and its absence names the Debian package.
TEST(Mkinstaller, BuildsWithNoCrossToolOnPathAndNamesTheSignerWhenItIsMissing) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", "MZ");
    const std::string ini = "'" + w.dir + "/package.ini'";
    Result usual = w.Run(ini + " -o '" + w.dir + "/usual.exe'");
    ASSERT_EQ(usual.exitCode, 0) << usual.err;
    Result bare = w.Run(ini + " -o '" + w.dir + "/Setup.exe'", "PATH=/nonexistent");
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    EXPECT_EQ(bare.err, "");
    EXPECT_TRUE(Slurp(w.dir + "/Setup.exe") == Slurp(w.dir + "/usual.exe")) << "the PATH changed the bytes";
    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
    EXPECT_EQ(Utf8(StringResource(image, IDS_PRODUCT_NAME)), "P");

    Result sign = w.Run(ini + " -o '" + w.dir + "/signed.exe' --sign-pkcs12 '" + w.dir + "/k.p12' --sign-password-env PW",
                        "PW=x PATH=/nonexistent");
    EXPECT_EQ(sign.exitCode, 1);
    EXPECT_EQ(sign.err, "mkinstaller: error: osslsigncode is missing; install Debian's osslsigncode\n");
    EXPECT_FALSE(Exists(w.dir + "/signed.exe"));
}

TEST(Mkinstaller, BuildsTheSameBytesTwiceAndStoresTheNoticeAsTheListNeedsIt) {
    Workspace w;
    w.Write("package.ini",
            "; a comment; with a semicolon\n[package]\nproductname = Пакет\nMAINPROGRAM = Main.exe\n"
            "Notice = notice.txt\n[Version]\nVersion = 2.5\n[Files]\nMain.exe\nДанные/Файл-1.txt\n");
    w.Write("Main.exe", "MZ-main");
    w.Write("Данные/Файл-1.txt", "данные");
    w.Write("notice.txt", "first\r\n\r\nafter the gap\r\n");
    const std::string ini = "'" + w.dir + "/package.ini'";
    Result first = w.Run(ini + " -o '" + w.dir + "/one.exe'");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, Expand("{dir}/notice.txt:1: warning: CRLF line ends are stored as LF\n"
                                "{dir}/notice.txt:2: warning: an empty line would end the notice here; "
                                "it is stored as a single space\n",
                                w.dir));
    EXPECT_NE(first.out.find("Пакет: 2 files, 19 payload bytes"), std::string::npos) << first.out;
    Result second = w.Run(ini + " -o '" + w.dir + "/two.exe'");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(Slurp(w.dir + "/one.exe") == Slurp(w.dir + "/two.exe")) << "builds differ";
    // The summary's digest is taken while the file is written: it must be the file's own.
    ASSERT_EQ(std::system(("sha256sum '" + w.dir + "/one.exe' >'" + w.dir + "/sum.txt'").c_str()), 0);
    const std::string digest = Slurp(w.dir + "/sum.txt").substr(0, 64);
    EXPECT_NE(first.out.find("sha256 " + digest + "\n"), std::string::npos) << first.out << digest;

    PeImage image;
    ASSERT_EQ(image.Load(w.dir + "/one.exe"), "");
    // Latin and Cyrillic names side by side: the lookup's binary search needs code-unit order.
    EXPECT_EQ(image.resourceOrder, "");
    EXPECT_EQ(image.checkSum, image.ComputedChecksum());
    EXPECT_EQ(Utf8(StringResource(image, IDS_NOTICE)), "first\n \nafter the gap\n");
    EXPECT_EQ(Utf8(StringResource(image, IDS_FIRST_SUBFOLDER)), "Данные");
    EXPECT_EQ(Utf8(StringResource(image, IDS_FIRST_FILE + 1)), "Данные\\Файл-1.txt");
    // Upper-cased in full: the lookup upper-cases Cyrillic letters too.
    const ResourceEntry* payload = image.Find(SETUP_PAYLOAD_TYPE, Utf16("ДАННЫЕ_ФАЙЛ_1_TXT"));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(std::string(payload->bytes.begin(), payload->bytes.end()), "данные");
}

// The manifest asks Windows for what the description says; the values are read in any letter
// case and written as Windows documents them.
TEST(Mkinstaller, TheApplicationManifestSaysWhatThePackageAsks) {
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
        w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n" + std::string(c.keys) +
                                   "[Version]\nVersion = 2.5.7\n[Files]\nMain.exe\n");
        w.Write("Main.exe", "MZ");
        Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        PeImage image;
        ASSERT_EQ(image.Load(w.dir + "/Setup.exe"), "");
        const ResourceEntry* entry = image.Find(SETUP_APP_MANIFEST_TYPE, SETUP_APP_MANIFEST_ID);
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
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\\' && (next == ' ' || next == '\n')) {
            if (next == ' ') names.back() += ' ';
            ++i;
        } else if (c == '$' && next == '$') {
            names.back() += '$', ++i;
        } else if (c == ' ' || c == '\n' || (c == ':' && names.size() == 1 && (next == ' ' || next == '\n'))) {
            if (!names.back().empty()) names.emplace_back();
        } else {
            names.back() += c;
        }
    }
    if (names.back().empty()) names.pop_back();
    return names;
}

// Build systems rerun mkinstaller when a file it read changes: the dependency file names the
// installer and every one of them, the main program first as it is written.
TEST(Mkinstaller, TheDepfileNamesEveryFileTheBuildRead) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\nNotice = n.txt\n"
                           "[Files]\nRead Me.txt\nДанные/Файл $1.txt\nMain.exe\n");
    w.Write("Main.exe", "MZ");
    w.Write("Read Me.txt", "readme");
    w.Write("Данные/Файл $1.txt", "data");
    w.Write("n.txt", "notice");
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe' --kit '" KIT_DIR "' --depfile '" + w.dir +
                     "/Setup.d'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(DepfileNames(Slurp(w.dir + "/Setup.d")),
              (std::vector<std::string>{w.dir + "/Setup.exe", w.dir + "/package.ini", w.dir + "/n.txt", w.dir + "/Main.exe",
                                        w.dir + "/Read Me.txt", w.dir + "/Данные/Файл $1.txt", KIT_DIR "/stub.exe",
                                        KIT_DIR "/common-resources.res"}));
    EXPECT_EQ(Listing(w.dir).find(".partial"), std::string::npos) << Listing(w.dir);
}

}  // namespace

namespace {

// The build signs a test package with a throwaway certificate (make_built_packages.sh).
TEST(Mkinstaller, ASignedInstallerVerifiesAndThePasswordIsNeverShown) {
    const std::string built = BUILT_PACKAGES;
    auto verify = [&](const std::string& exe) {
        std::string command = "osslsigncode verify -CAfile '" + built + "/cert.pem' -in '" + exe +
                              "' >'" + built + "/verify.log' 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_TRUE(verify(built + "/signed/Setup.exe")) << Slurp(built + "/verify.log");
    EXPECT_NE(Slurp(built + "/verify.log").find("Signature verification: ok"), std::string::npos);
    EXPECT_FALSE(verify(built + "/cyrillic/Setup.exe")) << "an unsigned file must not verify";
    std::string log = Slurp(built + "/signing.log");
    EXPECT_NE(log.find("sha256"), std::string::npos) << log;
    EXPECT_EQ(log.find("throwaway-"), std::string::npos) << "the password was printed";
}

}  // namespace
