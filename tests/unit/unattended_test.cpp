// The unattended switches as the installer reads them from its command line, and the lines of its log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages.h"
#include "package_format.h"
#include "unattended.h"

namespace {

TEST(SkipProgramName, LeavesExactlyTheArguments) {
    const std::pair<const char*, const char*> cases[] = {
        {"Setup.exe /S", " /S"},
        {"\"C:\\Program Files\\Setup.exe\" /S /D=C:\\x", " /S /D=C:\\x"},
        // A quoted name ends at its quote, even with no blank behind it.
        {"\"C:\\a b\\Setup.exe\"/S", "/S"},
        {"  Setup.exe\t/P", "\t/P"},
        {"Setup.exe", ""},
        {"\"C:\\never closed /S", ""},
        {"", ""},
    };
    for (const auto& [line, arguments] : cases) EXPECT_STREQ(SkipProgramName(line), arguments) << line;
}

struct OptionsCase {
    const char* arguments;
    SetupMode mode;
    const char* folder;  // nullptr: no /D=
    bool folderCut;
    const char* log;
    bool unclosed = false;  // a quote is never closed
};

std::string FolderOf(const SetupOptions& o) { return o.folderGiven ? o.folder : "(none)"; }

TEST(ReadSetupOptions, ReadsEachSwitchInAnyCaseAndPassesOverTheRest) {
    const OptionsCase cases[] = {
        {"", kSetupAsks, nullptr, false, ""},
        {"   ", kSetupAsks, nullptr, false, ""},
        {"/S", kSetupSilent, nullptr, false, ""},
        {"/s", kSetupSilent, nullptr, false, ""},
        {"\t/P\t", kSetupSilentWithProgress, nullptr, false, ""},
        {"/p", kSetupSilentWithProgress, nullptr, false, ""},
        // /S and /P are one setting: the last one given wins.
        {"/S /P", kSetupSilentWithProgress, nullptr, false, ""},
        {"/P /S", kSetupSilent, nullptr, false, ""},
        // Near misses are other switches, and unknown ones are passed over.
        {"/SILENT /S1 -S S /S/P //S /Q", kSetupAsks, nullptr, false, ""},
        {"/VERYSILENT /x /S /NORESTART", kSetupSilent, nullptr, false, ""},
        // A quoted part is one argument, blanks and all.
        {"/X=\"a /S b\"", kSetupAsks, nullptr, false, ""},
        // A switch quoted as a whole, as deployment tools pass them, is the switch.
        {"\"/S\"", kSetupSilent, nullptr, false, ""},
        {"\"/p\" /x", kSetupSilentWithProgress, nullptr, false, ""},
        {"\"/S /P\"", kSetupAsks, nullptr, false, ""},
        {"\"/LOG=C:\\My Logs\\a.log\" \"/S\"", kSetupSilent, nullptr, false, "C:\\My Logs\\a.log"},
        {"\"/S\" \"/D=C:\\Some Place\\App\"", kSetupSilent, "C:\\Some Place\\App", false, ""},
        {"\"\"", kSetupAsks, nullptr, false, ""},
        {"/D=C:\\App", kSetupAsks, "C:\\App", false, ""},
        {"/S /D=C:\\Some Place\\App", kSetupSilent, "C:\\Some Place\\App", false, ""},
        {"/S /D=\"C:\\Some Place\\App\"", kSetupSilent, "C:\\Some Place\\App", false, ""},
        {"/d=\"C:\\App\\\"  \t", kSetupAsks, "C:\\App\\", false, ""},
        // /D= takes the rest of the line: what follows it is part of the folder.
        {"/D=C:\\x /S /LOG=l.txt", kSetupAsks, "C:\\x /S /LOG=l.txt", false, ""},
        {"/D=\"\"\"C:\\x\"\"\"", kSetupAsks, "\"\"C:\\x\"\"", false, ""},
        {"/D=", kSetupAsks, "", false, ""},
        {"/D= C:\\x", kSetupAsks, " C:\\x", false, ""},
        {"/S x/D=C:\\x", kSetupSilent, nullptr, false, ""},
        {"/LOG=C:\\setup.log /S", kSetupSilent, nullptr, false, "C:\\setup.log"},
        {"/log=\"C:\\My Logs\\setup.log\" /P", kSetupSilentWithProgress, nullptr, false, "C:\\My Logs\\setup.log"},
        {"/LOG=first.log /LOG=second.log", kSetupAsks, nullptr, false, "second.log"},
        {"/LOG=first.log /LOG=", kSetupAsks, nullptr, false, ""},
        {"/LOG=a.log /D=C:\\x", kSetupAsks, "C:\\x", false, "a.log"},
        {"/LOG", kSetupAsks, nullptr, false, ""},
        // A quote never closed swallows what follows it: reported, whatever it swallowed.
        {"/S /LOG=\"C:\\a b.txt /D=C:\\App", kSetupSilent, nullptr, false, "", true},
        {"/D=\"", kSetupAsks, "\"", false, "", true},
        {"/D=\"C:\\App", kSetupAsks, "\"C:\\App", false, "", true},
        {"/D=C:\\A\"pp", kSetupAsks, "C:\\A\"pp", false, "", true},
        {"\"/S", kSetupAsks, nullptr, false, "", true},
        {"/X=\"a /S", kSetupAsks, nullptr, false, "", true},
        {"\"/D=C:\\App", kSetupAsks, nullptr, false, "", true},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        SetupOptions o;
        std::memset(&o, 0x55, sizeof o);  // every field must be set, whatever was there
        ReadSetupOptions(c.arguments, &o);
        EXPECT_EQ(o.mode, c.mode);
        EXPECT_EQ(FolderOf(o), c.folder ? c.folder : "(none)");
        EXPECT_EQ(o.folderCut, c.folderCut);
        EXPECT_FALSE(o.logCut);
        EXPECT_STREQ(o.logPath, c.log);
        EXPECT_EQ(o.unclosedQuote, c.unclosed);
    }
}

TEST(ReadSetupOptions, AValueThatDoesNotFitIsReportedAndNeverCut) {
    const std::string fits(SETUP_FOLDER_CAPACITY - 1, 'f'), over = fits + "f";
    const std::string logFits(SETUP_LOG_PATH_CAPACITY - 1, 'l'), logOver = logFits + "l";
    const struct {
        std::string arguments, folder, log;
        bool folderCut, logCut;
    } cases[] = {
        {"/D=" + fits, fits, "", false, false},
        {"/D=\"" + fits + "\"", fits, "", false, false},
        {"/D=" + over, "", "", true, false},
        {"/D=\"" + over + "\"", "", "", true, false},
        {"/D=" + std::string(40000, 'x'), "", "", true, false},
        {"/LOG=" + logFits, "", logFits, false, false},
        {"/LOG=\"" + logFits + "\"", "", logFits, false, false},
        {"/LOG=" + logOver, "", "", false, true},
        // The last one given wins, a cut one too: no log rather than another file's.
        {"/LOG=" + logOver + " /LOG=ok.log", "", "ok.log", false, false},
        {"/LOG=ok.log /LOG=" + logOver, "", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.substr(0, 12) + "... (" + std::to_string(c.arguments.size()) + ")");
        SetupOptions o;
        ReadSetupOptions(c.arguments.c_str(), &o);
        EXPECT_EQ(o.folder, c.folder);
        EXPECT_EQ(o.folderCut, c.folderCut);
        EXPECT_EQ(o.logPath, c.log);
        EXPECT_EQ(o.logCut, c.logCut);
    }
}

TEST(IsAbsoluteFolder, OnlyADriveWithItsBackslashOrAServerShare) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\", true},          {"c:\\Program Files\\App", true}, {"Z:\\x", true},
        {"\\\\server\\share", true}, {"\\\\server\\share\\App", true},
        {"", false},             {"App", false},                   {"Some Place\\App", false},
        {"..\\App", false},      {"\\App", false},                 {"C:", false},
        {"C:App", false},        {"C:/App", false},                {"1:\\App", false},
        {"\xC4:\\App", false},   {"\\\\", false},                  {"\\\\server", false},
        {"\\\\server\\", false}, {"\\\\\\share", false},           {"\\\\server\\\\x", false},
        {"\"C:\\App\"", false},
    };
    for (const auto& [path, absolute] : cases) EXPECT_EQ(IsAbsoluteFolder(path), absolute) << path;
}

TEST(FormatLogLine, OneMessageIsOneLineEndingInCrLf) {
    const std::pair<const char*, std::string> cases[] = {
        {kSetupFailed, kSetupFailed + std::string("\r\n")},
        {"first\nsecond", "first second\r\n"},
        {"first\r\nsecond\rthird\n", "first second third \r\n"},
        {"\n\n", "  \r\n"},
        {"", "\r\n"},
    };
    for (const auto& [text, line] : cases) {
        char out[64];
        EXPECT_EQ(FormatLogLine(out, sizeof out, text), line.size()) << text;
        EXPECT_EQ(std::string(out), line) << text;
    }
}

TEST(FormatLogLine, ALongTextIsCutButItsLineStillEnds) {
    const std::string text(SETUP_LOG_LINE_CAPACITY + 10, 'm');
    char out[SETUP_LOG_LINE_CAPACITY];
    ASSERT_EQ(FormatLogLine(out, sizeof out, text.c_str()), unsigned(SETUP_LOG_LINE_CAPACITY - 1));
    EXPECT_EQ(std::string(out), std::string(SETUP_LOG_LINE_CAPACITY - 3, 'm') + "\r\n");

    // A folder-sized message fits whole.
    const std::string folderText(SETUP_FOLDER_CAPACITY - 1, 'f');
    EXPECT_EQ(FormatLogLine(out, sizeof out, folderText.c_str()), unsigned(SETUP_FOLDER_CAPACITY + 1));

    char tiny[3] = {'x', 'x', 'x'};
    EXPECT_EQ(FormatLogLine(tiny, 3, "abc"), 2u);
    EXPECT_STREQ(tiny, "\r\n");
    EXPECT_EQ(FormatLogLine(tiny, 2, "abc"), 0u);
    EXPECT_STREQ(tiny, "");
}

TEST(FormatExitLine, NamesTheCodeOrWritesNothing) {
    const std::pair<unsigned, const char*> cases[] = {
        {0, "Exit code: 0\r\n"}, {1, "Exit code: 1\r\n"}, {10, "Exit code: 10\r\n"},
        {4294967295u, "Exit code: 4294967295\r\n"},
    };
    for (const auto& [code, line] : cases) {
        char out[32];
        EXPECT_EQ(FormatExitLine(out, sizeof out, code), std::strlen(line));
        EXPECT_STREQ(out, line);
    }
    char small[14];
    EXPECT_EQ(FormatExitLine(small, sizeof small, 0), 0u);
    EXPECT_STREQ(small, "");
}

}  // namespace
