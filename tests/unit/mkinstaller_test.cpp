// mkinstaller run as packagers run it: bad packages refused with exact messages, good ones built alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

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

TEST(Mkinstaller, RefusesBadPackagesWithExactMessagesAndWritesNothing) {
    const std::string name48(48, 'n'), entry128(124, 'e');
    const BadCase cases[] = {
        {"no names", "[Package]\n[Files]\nMain.exe\n", {},
         "{ini}:1: error: ProductName is missing\n{ini}:1: error: MainProgram is missing\n"},
        {"name too long", "[Package]\nProductName = " + name48 + "\nMainProgram = Main.exe\n[Files]\nMain.exe\n", {},
         "{ini}:2: error: ProductName is 48 characters long in code page 1251; at most 47 fit\n"},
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
         {{"n.txt", std::string(3333, 'w')}},
         "{dir}/n.txt:0: error: the notice is 3333 characters long in code page 1251; at most 3332 fit\n"},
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
        EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
        EXPECT_FALSE(Exists(w.dir + "/Setup.exe.partial"));
    }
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
          ini + " --check --sign-password-env PW"}) {
        Result r = w.Run(arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_NE(r.err.find("usage: mkinstaller"), std::string::npos) << arguments;
    }
    EXPECT_EQ(w.Run("--help").exitCode, 0);
    EXPECT_EQ(w.Run(ini + " --check").exitCode, 0);
    EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
}

TEST(Mkinstaller, AMissingCrossToolchainNamesTheDebianPackage) {
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", "MZ");
    Result r = w.Run("'" + w.dir + "/package.ini' -o '" + w.dir + "/Setup.exe'", "PATH=/nonexistent");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("apt-get install mingw-w64"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(w.dir + "/Setup.exe"));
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
    EXPECT_EQ(Utf8(StringResource(image, 502)), "first\n \nafter the gap\n");
    EXPECT_EQ(Utf8(StringResource(image, 9000)), "Данные");
    EXPECT_EQ(Utf8(StringResource(image, 10001)), "Данные\\Файл-1.txt");
    // Upper-cased in full: the lookup upper-cases Cyrillic letters too.
    const ResourceEntry* payload = image.Find(10, Utf16("ДАННЫЕ_ФАЙЛ_1_TXT"));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(std::string(payload->bytes.begin(), payload->bytes.end()), "данные");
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
