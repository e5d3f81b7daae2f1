// The unattended switches as the installer reads them from its command line, and the lines of its log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit_text.h"
#include "messages.h"
#include "package_format.h"
#include "unattended.h"

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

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
    for (const auto& [line, arguments] : cases) {
        const KitString text = Kit(line);
        EXPECT_EQ(Shown(SkipProgramName(text.c_str())), arguments) << line;
    }
}

struct OptionsCase {
    const char* arguments;
    SetupMode mode;
    const char* folder;  // nullptr: no /D=
    bool folderCut;
    const char* log;
    bool unclosed = false;  // a quote is never closed
};

std::string FolderOf(const SetupOptions& o) { return o.folderGiven ? Shown(o.folder) : "(none)"; }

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
        // Texts beyond ASCII. Some letters' UTF-16 units hold a character the switches are
        // made of in their low byte: Р 0x0420 (' '), Т 0x0422 ('"'), Я 0x042F ('/'),
        // ѓ 0x0453 ('S'), ѳ 0x0473 ('s'), and a pair's low half 0xDE00 a terminator. They
        // are letters, never blanks, quotes or switches.
        {"/LOG=C:\\Тест\\Р.log /S", kSetupSilent, nullptr, false, "C:\\Тест\\Р.log"},
        {"/S /D=C:\\Программы\\Орванта Т", kSetupSilent, "C:\\Программы\\Орванта Т", false, ""},
        {"\"/D=C:\\Программы\\Т\"", kSetupAsks, "C:\\Программы\\Т", false, ""},
        {"ЯS /ѳ /ѓ", kSetupAsks, nullptr, false, ""},
        {"/P /D=C:\\\U0001F600\\x", kSetupSilentWithProgress, "C:\\\U0001F600\\x", false, ""},
        {"/LOG=\"C:\\Тест.log /S", kSetupAsks, nullptr, false, "", true},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        SetupOptions o;
        std::memset(&o, 0x55, sizeof o);  // every field must be set, whatever was there
        ReadSetupOptions(Kit(c.arguments).c_str(), &o);
        EXPECT_EQ(o.mode, c.mode);
        EXPECT_EQ(FolderOf(o), c.folder ? c.folder : "(none)");
        EXPECT_EQ(o.folderCut, c.folderCut);
        EXPECT_FALSE(o.logCut);
        EXPECT_EQ(Shown(o.logPath), c.log);
        EXPECT_EQ(o.unclosedQuote, c.unclosed);
    }
}

TEST(ReadSetupOptions, AValueThatDoesNotFitIsReportedAndNeverCut) {
    const std::string fits(SETUP_FOLDER_CAPACITY - 1, 'f'), over = fits + "f";
    const std::string logFits(SETUP_LOG_PATH_CAPACITY - 1, 'l'), logOver = logFits + "l";
#ifdef SETUP_UNICODE
    // A capacity counts UTF-16 units: a Cyrillic letter is one, a character beyond 16 bits two.
    const std::string wideFits = Repeat("я", SETUP_FOLDER_CAPACITY - 1), wideOver = wideFits + "я";
    const std::string pairsFits = Repeat("\U0001F600", (SETUP_FOLDER_CAPACITY - 2) / 2) + "x";
    const std::string pairsOver = Repeat("\U0001F600", SETUP_FOLDER_CAPACITY / 2);
    const std::string logWideFits = Repeat("ж", SETUP_LOG_PATH_CAPACITY - 1), logWideOver = logWideFits + "ж";
#else
    // A byte is a character, whatever its value.
    const std::string byteFits = Repeat("\xFF", SETUP_FOLDER_CAPACITY - 1), byteOver = byteFits + "\xFF";
#endif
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
#ifdef SETUP_UNICODE
        {"/D=" + wideFits, wideFits, "", false, false},
        {"/D=" + wideOver, "", "", true, false},
        {"/D=\"" + pairsFits + "\"", pairsFits, "", false, false},
        // 512 units: cut reported, never half a pair kept.
        {"/D=" + pairsOver, "", "", true, false},
        {"/LOG=" + logWideFits + " /S", "", logWideFits, false, false},
        {"/LOG=" + logWideOver, "", "", false, true},
#else
        {"/D=" + byteFits, byteFits, "", false, false},
        {"/D=" + byteOver, "", "", true, false},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.substr(0, 12) + "... (" + std::to_string(c.arguments.size()) + ")");
        SetupOptions o;
        ReadSetupOptions(Kit(c.arguments).c_str(), &o);
        EXPECT_EQ(Shown(o.folder), c.folder);
        EXPECT_EQ(o.folderCut, c.folderCut);
        EXPECT_EQ(Shown(o.logPath), c.log);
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
        {"Д:\\App", false},   {"\\\\", false},                  {"\\\\server", false},
        {"\\\\server\\", false}, {"\\\\\\share", false},           {"\\\\server\\\\x", false},
        {"\"C:\\App\"", false},
        {"C:\\Программы", true},   {"\\\\сервер\\общий", true},
        // Ń 0x0143 has a 'C' in its low byte, ќ 0x045C a backslash.
        {"Ń:\\App", false},        {"\\\\сервер\\ќ", true},
#ifndef SETUP_UNICODE
        // A code-page letter's byte is no drive letter either.
        {"\xC4:\\App", false},
#endif
    };
    for (const auto& [path, absolute] : cases) EXPECT_EQ(IsAbsoluteFolder(Kit(path).c_str()), absolute) << path;
}

TEST(FormatLogLine, OneMessageIsOneLineEndingInCrLf) {
    const std::pair<const char*, std::string> cases[] = {
        {kSetupFailed, kSetupFailed + std::string("\r\n")},
        {"first\nsecond", "first second\r\n"},
        {"first\r\nsecond\rthird\n", "first second third \r\n"},
        {"\n\n", "  \r\n"},
        {"", "\r\n"},
        // Њ 0x040A and Ѝ 0x040D hold a line feed and a carriage return in their low bytes.
        {"Њ Ѝ\n\U0001F600", "Њ Ѝ \U0001F600\r\n"},
    };
    for (const auto& [text, line] : cases) {
        SetupChar out[64];
        EXPECT_EQ(FormatLogLine(out, CountOf(out), Kit(text).c_str()), Kit(line).size()) << text;
        EXPECT_EQ(Shown(out), line) << text;
    }
}

TEST(FormatLogLine, ALongTextIsCutButItsLineStillEnds) {
    const KitString text(SETUP_LOG_LINE_CAPACITY + 10, 'm');
    SetupChar out[SETUP_LOG_LINE_CAPACITY];
    ASSERT_EQ(FormatLogLine(out, CountOf(out), text.c_str()), unsigned(SETUP_LOG_LINE_CAPACITY - 1));
    EXPECT_EQ(Shown(out), std::string(SETUP_LOG_LINE_CAPACITY - 3, 'm') + "\r\n");

    // A folder-sized message fits whole.
    const KitString folderText(SETUP_FOLDER_CAPACITY - 1, 'f');
    EXPECT_EQ(FormatLogLine(out, CountOf(out), folderText.c_str()), unsigned(SETUP_FOLDER_CAPACITY + 1));

    SetupChar tiny[3] = {'x', 'x', 'x'};
    EXPECT_EQ(FormatLogLine(tiny, 3, SETUP_T("abc")), 2u);
    EXPECT_EQ(Shown(tiny), "\r\n");
    EXPECT_EQ(FormatLogLine(tiny, 2, SETUP_T("abc")), 0u);
    EXPECT_EQ(Shown(tiny), "");
}

// The cut counts the kit's characters; in the Unicode kit it can keep the first half of a
// pair alone (the log's conversion to UTF-8 then meets a lone surrogate).
TEST(FormatLogLine, ACutCountsTheKitsCharacters) {
    SetupChar out[SETUP_LOG_LINE_CAPACITY];
    const unsigned room = SETUP_LOG_LINE_CAPACITY - 3;
#ifdef SETUP_UNICODE
    EXPECT_EQ(FormatLogLine(out, CountOf(out), Kit(Repeat("ш", room + 1)).c_str()), room + 2);
    EXPECT_EQ(Shown(out), Repeat("ш", room) + "\r\n");
    static_assert(room % 2 == 1, "an odd room ends a text of pairs between two halves");
    EXPECT_EQ(FormatLogLine(out, CountOf(out), Kit(Repeat("\U0001F600", room)).c_str()), room + 2);
    EXPECT_EQ(Shown(out), Repeat("\U0001F600", room / 2) + "<D83D>\r\n");
#else
    EXPECT_EQ(FormatLogLine(out, CountOf(out), Repeat("\xFF", room + 1).c_str()), room + 2);
    EXPECT_EQ(Shown(out), Repeat("\xFF", room) + "\r\n");
#endif
}

TEST(FormatExitLine, NamesTheCodeOrWritesNothing) {
    const std::pair<unsigned, const char*> cases[] = {
        {0, "Exit code: 0\r\n"}, {1, "Exit code: 1\r\n"}, {10, "Exit code: 10\r\n"},
        {4294967295u, "Exit code: 4294967295\r\n"},
    };
    for (const auto& [code, line] : cases) {
        SetupChar out[32];
        EXPECT_EQ(FormatExitLine(out, CountOf(out), code), std::strlen(line));
        EXPECT_EQ(Shown(out), line);
    }
    SetupChar small[14];
    EXPECT_EQ(FormatExitLine(small, CountOf(small), 0), 0u);
    EXPECT_EQ(Shown(small), "");
}

}  // namespace
