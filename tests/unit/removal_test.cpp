// What an uninstall removes: entry paths composed whole, the folders on the way, subfolders backwards, the second phase's command line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit_text.h"
#include "package_format.h"
#include "removal.h"
#include "unattended.h"

namespace {

TEST(ComposeEntryPath, JoinsTheFolderAndTheEntryOnlyWhenBothFit) {
    const struct {
        const char* folder;
        const char* entry;
        // Counted in characters with the terminator: "C:\A\" takes five and "abc" three, which
        // with the terminator makes nine. "abcd" would need ten, and a capacity of three does not
        // even hold the folder.
        unsigned capacity;
        bool whole;
        // Null where the join is refused: what the buffer then holds is left open, except that it
        // must be terminated.
        const char* path;
    } cases[] = {
        {"C:\\Apps\\Tool\\", "Tool.exe", 64, true, "C:\\Apps\\Tool\\Tool.exe"},
        {"C:\\Apps\\Tool\\", "Data\\Прочти.txt", 64, true, "C:\\Apps\\Tool\\Data\\Прочти.txt"},
        // Exactly the capacity with the terminator, and one character short of it.
        {"C:\\A\\", "abc", 9, true, "C:\\A\\abc"},
        {"C:\\A\\", "abcd", 9, false, nullptr},
        {"C:\\A\\", "b", 3, false, nullptr},
    };
    for (const auto& c : cases) {
        // Filled with a character other than zero, so the length check at the end passes only if
        // the function wrote a terminator itself, on refusal as well.
        std::vector<SetupChar> out(c.capacity, SetupChar('#'));
        EXPECT_EQ(ComposeEntryPath(out.data(), c.capacity, Kit(c.folder).c_str(), Kit(c.entry).c_str()), c.whole)
            << c.folder << c.entry;
        if (c.path) EXPECT_EQ(Shown(out.data()), c.path);
        EXPECT_LT(KitLength(out.data()), c.capacity) << "terminated inside the buffer";
    }
}

// Returning true lets the walk go on to the next folder. The context must be a vector of strings,
// as the cast does not check it.
bool Record(void* context, const SetupChar* folder) {
    static_cast<std::vector<std::string>*>(context)->push_back(Shown(folder));
    return true;
}

// Refuses the folder whose name ends in "Link".
bool RecordUntilLink(void* context, const SetupChar* folder) {
    // Recorded before the decision, so the refused folder is itself the last one in the list.
    Record(context, folder);
    const std::string shown = Shown(folder);
    // The length is tested first because size() - 4 would wrap round for a shorter name and make
    // compare throw. The result is false, a refusal, only when the last four characters are
    // "Link".
    return shown.size() < 4 || shown.compare(shown.size() - 4, 4, "Link") != 0;
}

TEST(EveryFolderOnTheWay, NamesTheFoldersBelowTheInstallFolderShallowestFirst) {
    const struct {
        const char* path;
        // The length of the install folder with its trailing backslash: 5 for "C:\P\" and 13 for
        // "C:\Deep\Down\". Only separators behind that point end a folder to be named, so a file
        // directly in the install folder names none.
        unsigned folderLength;
        std::vector<std::string> folders;
    } cases[] = {
        {"C:\\P\\Tool.exe", 5, {}},
        {"C:\\P\\A\\B\\f.txt", 5, {"C:\\P\\A", "C:\\P\\A\\B"}},
        // The install folder's own levels are not looked at: it is where the uninstaller runs.
        {"C:\\Deep\\Down\\A\\f.txt", 13, {"C:\\Deep\\Down\\A"}},
        // A doubled backslash names no folder of its own.
        {"C:\\P\\A\\\\f.txt", 5, {"C:\\P\\A"}},
        // ќ is 0x045C, a backslash in its low byte: no separator.
        {"C:\\P\\ќ\\f.txt", 5, {"C:\\P\\ќ"}},
    };
    for (const auto& c : cases) {
        // The walk takes a writable path, so each case gets a copy, which is compared with the
        // original afterwards.
        KitString path = Kit(c.path);
        std::vector<std::string> seen;
        EXPECT_TRUE(EveryFolderOnTheWay(&path[0], c.folderLength, Record, &seen)) << c.path;
        EXPECT_EQ(seen, c.folders) << c.path;
        EXPECT_EQ(Shown(path), c.path) << "the path is put back";
    }
}

// A refusal ends the walk at once and becomes its result: "B" below the link is never named. The
// path must be whole again after this early end too, since the caller still holds it.
TEST(EveryFolderOnTheWay, StopsAtTheFirstRefusedFolder) {
    KitString path = Kit("C:\\P\\A\\Link\\B\\f.txt");
    std::vector<std::string> seen;
    EXPECT_FALSE(EveryFolderOnTheWay(&path[0], 5, RecordUntilLink, &seen));
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\P\\A", "C:\\P\\A\\Link"}));
    EXPECT_EQ(Shown(path), "C:\\P\\A\\Link\\B\\f.txt");
}

// The list is numbered upwards from its first identifier and ends at the first one missing.
// Reading it backwards names "Data\Нижняя" before "Data", and a folder can be removed only once
// the folders inside it are gone.
TEST(ForEachListEntryBackward, ReadsTheListLastEntryFirstUpToItsFirstGap) {
    const struct {
        // Identifier to text. With the first and third identifiers present and the second absent,
        // only the first is an entry; with the first absent the list is empty, whatever follows.
        std::map<unsigned, std::string> table;
        std::vector<std::string> seen;
    } cases[] = {
        {{{IDS_FIRST_SUBFOLDER, "Data"}, {IDS_FIRST_SUBFOLDER + 1, "Data\\Нижняя"}, {IDS_FIRST_SUBFOLDER + 2, "Docs"}},
         {"Docs", "Data\\Нижняя", "Data"}},
        // An entry behind the first gap is no entry of the list.
        {{{IDS_FIRST_SUBFOLDER, "Data"}, {IDS_FIRST_SUBFOLDER + 2, "Hidden"}}, {"Data"}},
        {{{IDS_FIRST_SUBFOLDER + 1, "NotFirst"}}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // LoadFromTable gets no table of its own through the call, so the global one has to be set
        // before each walk.
        g_table = c.table;
        std::vector<std::string> seen;
        SetupChar buffer[SETUP_ENTRY_CAPACITY];
        ForEachListEntryBackward(IDS_FIRST_SUBFOLDER, buffer, CountOf(buffer), LoadFromTable, Collect, &seen);
        EXPECT_EQ(seen, c.seen);
    }
}

// The copy's path and the log are quoted, while the folder stands unquoted although it has a
// space, which works only because /D= comes last and takes the rest of the line. An empty log
// leaves out the /LOG switch altogether.
TEST(FormatSecondPhaseCommand, NamesTheCopyTheHandleTheLogAndTheFolderLast) {
    const struct {
        const char* log;
        const char* command;
    } cases[] = {
        {"", "\"C:\\Temp\\uni1.tmp\" /WAIT=1234 /S /D=C:\\Program Files\\Tool\\"},
        {"C:\\My Logs\\u.log", "\"C:\\Temp\\uni1.tmp\" /WAIT=1234 /S /LOG=\"C:\\My Logs\\u.log\" /D=C:\\Program Files\\Tool\\"},
    };
    for (const auto& c : cases) {
        SetupChar out[128];
        EXPECT_TRUE(FormatSecondPhaseCommand(out, CountOf(out), SETUP_T("C:\\Temp\\uni1.tmp"), 1234, Kit(c.log).c_str(),
                                             SETUP_T("C:\\Program Files\\Tool\\")));
        EXPECT_EQ(Shown(out), c.command);
    }
}

TEST(FormatSecondPhaseCommand, RefusesACommandThatDoesNotFitAtEveryLength) {
    // 4294967295 is the largest 32-bit number and has ten digits, so the handle is at its longest
    // here.
    const KitString whole = Kit("\"C:\\T\\u.tmp\" /WAIT=4294967295 /S /LOG=\"C:\\l.log\" /D=C:\\Tool\\");
    // The command needs its own length and one more for the terminator, so only the last capacity
    // of the loop may succeed. The loop begins at 1, the smallest buffer that can hold a
    // terminator.
    for (unsigned capacity = 1; capacity <= whole.size() + 1; ++capacity) {
        std::vector<SetupChar> out(capacity);
        const bool fits = FormatSecondPhaseCommand(out.data(), capacity, SETUP_T("C:\\T\\u.tmp"), 4294967295u,
                                                   SETUP_T("C:\\l.log"), SETUP_T("C:\\Tool\\"));
        EXPECT_EQ(fits, capacity == whole.size() + 1) << capacity;
        // A refused command must still leave a terminated string, wherever in the command the room
        // ran out.
        EXPECT_LT(KitLength(out.data()), capacity);
        if (fits) EXPECT_EQ(Shown(out.data()), Shown(whole));
    }
}

// Blanks or tabs before the switch and either letter case are accepted, but a /WAIT behind another
// switch or inside quotes is not. The number must be all digits and fit 32 bits: 4294967296 is
// refused, not wrapped round to 0.
TEST(ReadWaitSwitch, TakesOnlyAWholeHandleAsTheFirstArgument) {
    const struct {
        const char* arguments;
        bool found;
        unsigned handle;
    } cases[] = {
        {" /WAIT=1234 /S /D=C:\\P\\", true, 1234},
        {"/wait=0", true, 0},
        {"\t/Wait=4294967295\t/S", true, 4294967295u},
        {"/WAIT=4294967296", false, 0},
        {"/WAIT=99999999999999999999", false, 0},
        {"/WAIT=", false, 0},
        {"/WAIT=12x", false, 0},
        {"/WAIT=-1", false, 0},
        {"/WAIT 12", false, 0},
        {"/S /WAIT=12", false, 0},
        {"/LOG=\"a /WAIT=12\"", false, 0},
        {"\"/WAIT=12\"", false, 0},
        {"", false, 0},
        {"/WAI", false, 0},
    };
    for (const auto& c : cases) {
        // A value no case expects, so that a refused switch can be seen to leave the caller's
        // variable untouched.
        unsigned handle = 77;
        EXPECT_EQ(ReadWaitSwitch(Kit(c.arguments).c_str(), &handle), c.found) << c.arguments;
        EXPECT_EQ(handle, c.found ? c.handle : 77u) << c.arguments;
    }
}

// The second phase reads its command line with the installer's own switch reader: the
// folder, the log and /S come back whole, spaces and all.
TEST(ReadWaitSwitch, ReadsBackWhatTheFirstPhaseFormats) {
    const struct {
        unsigned handle;
        const char* log;
        // The last case has " /S" within the folder's name: it must come back as part of the
        // folder, as /D= takes everything to the end of the line.
        const char* folder;
    } cases[] = {
        {0, "", "C:\\P\\"},
        {65536, "C:\\My Logs\\u.log", "C:\\Program Files\\Мой Tool\\"},
        {4294967295u, "\\\\srv\\share\\u.log", "\\\\srv\\share\\Tool /S\\"},
    };
    for (const auto& c : cases) {
        SetupChar out[256];
        // The copy's name has a space in it, so skipping the program name has to go by its quotes.
        // A failure ends the test here, because the steps below read this buffer.
        ASSERT_TRUE(FormatSecondPhaseCommand(out, CountOf(out), SETUP_T("C:\\T\\u 1.tmp"), c.handle, Kit(c.log).c_str(),
                                             Kit(c.folder).c_str()));
        const SetupChar* arguments = SkipProgramName(out);
        // Starts at a value that is no case's handle, so an unwritten result cannot pass for a
        // right one.
        unsigned read = 1;
        EXPECT_TRUE(ReadWaitSwitch(arguments, &read));
        EXPECT_EQ(read, c.handle);
        SetupOptions options;
        ReadSetupOptions(arguments, &options);
        // Silent in each case, since the formatter always adds /S. The reader is given the /WAIT
        // switch as well and must not be put off by it.
        EXPECT_EQ(options.mode, kSetupSilent);
        EXPECT_FALSE(options.unclosedQuote);
        EXPECT_TRUE(options.folderGiven);
        EXPECT_EQ(Shown(options.folder), c.folder);
        EXPECT_EQ(Shown(options.logPath), c.log);
    }
}

}  // namespace
