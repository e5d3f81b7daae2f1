// Package rules: payload names, path cutting, the trailing backslash, notice rows, list reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit_text.h"
#include "package_format.h"
#include "rules.h"

namespace {

// A kit's text in a buffer of its own that a rule may change in place.
template <unsigned capacity>
struct Buffer {
    // Text that does not fit is reported as a test failure and cut to one character below the
    // capacity. ADD_FAILURE does not stop the test, so the cut is what keeps the copy inside the
    // array.
    explicit Buffer(const std::string& utf8) {
        const KitString text = Kit(utf8);
        if (text.size() >= capacity) ADD_FAILURE() << "the case does not fit its buffer: " << utf8;
        const size_t length = std::min<size_t>(text.size(), capacity - 1);
        std::copy(text.begin(), text.begin() + length, units);
        units[length] = 0;
    }
    SetupChar units[capacity];
};

// The nine are the apostrophe, plus, comma, hyphen, full stop, colon, semicolon, backslash and
// space. Each becomes one underscore, so the length does not change, and other characters, the
// slash and brackets among them, keep their form and case.
TEST(MapResourceName, ReplacesExactlyTheNineCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"Uninst.bat", "Uninst_bat"},
        {"Data\\My File-1.txt", "Data_My_File_1_txt"},
        {"a'b+c,d-e.f:g;h\\i j", "a_b_c_d_e_f_g_h_i_j"},
        {"keep/slash(1)[2]~!@#$%^&=_", "keep/slash(1)[2]~!@#$%^&=_"},
        {"MiXeD.Case", "MiXeD_Case"},
        {"Файл.txt", "Файл_txt"},
        // Letters whose UTF-16 unit has one of the nine in its low byte: Р 0x0420 (' '),
        // Ь 0x042C (','), Ю 0x042E ('.'), к 0x043A (':'), ќ 0x045C ('\'). They are kept.
        {"Рабочий Юг,к;ќ.txt", "Рабочий_Юг_к_ќ_txt"},
        {"\U0001F600 1.txt", "\U0001F600_1_txt"},
    };
    for (const auto& c : cases) {
        SetupChar out[256];
        EXPECT_TRUE(MapResourceName(Kit(c.first).c_str(), out, CountOf(out)));
        EXPECT_EQ(Shown(out), c.second) << c.first;
    }
}

// Both names become "a_b_txt". The mapping cannot be undone, so two such entries cannot have
// payloads of their own.
TEST(MapResourceName, EntriesDifferingInAReplacedCharacterShareAPayload) {
    SetupChar a[256], b[256];
    MapResourceName(SETUP_T("a-b.txt"), a, CountOf(a));
    MapResourceName(SETUP_T("a_b.txt"), b, CountOf(b));
    EXPECT_EQ(Shown(a), Shown(b));
}

// Of 300 characters the first 255 are kept with a terminator in the 256 places, and the result is
// false so that the caller can tell a cut name from a whole one.
TEST(MapResourceName, ReportsANameThatDoesNotFit) {
    const KitString name(300, 'n');
    SetupChar out[256];
    EXPECT_FALSE(MapResourceName(name.c_str(), out, CountOf(out)));
    EXPECT_EQ(KitLength(out), 255u);
}

TEST(FormatPartialName, EveryAttemptOfARunGetsANameOfItsOwnBesideTheTarget) {
    for (const std::string target : {"C:\\App\\Readme.txt", "C:\\Программы\\Прочти.txt"}) {
        // Measured in the kit's own characters, not in the UTF-8 bytes of the literal, which are
        // more for the Cyrillic path.
        const size_t targetLength = Kit(target).size();
        for (unsigned run : {0u, 1u, 0x1234u, 0xFFFFFFFFu}) {
            std::set<std::string> names;
            for (unsigned attempt = 0; attempt < kPartialTries; ++attempt) {
                SetupChar out[64];
                ASSERT_TRUE(FormatPartialName(out, CountOf(out), Kit(target).c_str(), run, attempt));
                ASSERT_EQ(KitLength(out), targetLength + kPartialSuffixLength) << Shown(out);
                const std::string name = Shown(out);
                // Searching backwards from position 0 can match only at the start, so this checks
                // that the name begins with the whole target and a tilde. The partial file thus
                // lies in the target's own folder.
                EXPECT_EQ(name.rfind(target + "~", 0), 0u) << name;
                // The last three characters must be lower-case hexadecimal digits; with the tilde
                // they make up the four of the suffix.
                EXPECT_EQ(name.find_first_not_of("0123456789abcdef", name.size() - 3), std::string::npos) << name;
                names.insert(name);
            }
            // The set drops repeated names, so its size equals the number of tries only when no
            // two attempts of the run gave the same name.
            EXPECT_EQ(names.size(), size_t(kPartialTries)) << "run " << run;
        }
    }
    // Runs of other processes start elsewhere.
    SetupChar a[64], b[64];
    FormatPartialName(a, CountOf(a), SETUP_T("x"), 1, 0);
    FormatPartialName(b, CountOf(b), SETUP_T("x"), 2, 0);
    EXPECT_NE(Shown(a), Shown(b));
}

TEST(FormatPartialName, ATargetOf255StaysWithinMaxPathAndOneMoreCannotBeHeld) {
    // 255 characters in either kit: bytes, or UTF-16 units of Cyrillic letters.
#ifdef SETUP_UNICODE
    const KitString target(255, u'т');
#else
    const KitString target(255, 't');
#endif
    // 255 for the target, four for the suffix and one for the terminator make 260, which is
    // MAX_PATH.
    SetupChar out[256 + kPartialSuffixLength];
    EXPECT_TRUE(FormatPartialName(out, CountOf(out), target.c_str(), 7, 3));
    EXPECT_EQ(KitLength(out), 259u) << "MAX_PATH less its terminator";
    // One place fewer leaves no room for the terminator behind the 259 characters, so the name is
    // refused.
    EXPECT_FALSE(FormatPartialName(out, CountOf(out) - 1, target.c_str(), 7, 3));
}

void CollectLevel(void* context, SetupChar* folder) { static_cast<std::vector<std::string>*>(context)->push_back(Shown(folder)); }

// The root, a drive or a server with its share, is never named, as it is not a folder that can be
// created. A trailing backslash makes no difference: "C:\Tools\Orvanta" gives the same two levels
// with it and without it.
TEST(ForEachFolderLevel, NamesEveryFolderBelowTheRootShortestFirst) {
    const struct {
        const char* path;
        std::vector<std::string> levels;
    } cases[] = {
        {"C:\\Tools\\Orvanta\\", {"C:\\Tools", "C:\\Tools\\Orvanta"}},
        {"C:\\Tools\\Orvanta", {"C:\\Tools", "C:\\Tools\\Orvanta"}},
        {"d:\\a\\b\\c\\", {"d:\\a", "d:\\a\\b", "d:\\a\\b\\c"}},
        {"C:\\", {}},
        {"\\\\server\\share\\", {}},
        {"\\\\server\\share", {}},
        {"\\\\server\\share\\App\\Sub\\", {"\\\\server\\share\\App", "\\\\server\\share\\App\\Sub"}},
        // Doubled backslashes name no folder of their own.
        {"C:\\a\\\\b\\", {"C:\\a", "C:\\a\\\\b"}},
        {"", {}},
        // ќ is 0x045C, a backslash in its low byte: no separator.
        {"C:\\Программы\\ќ\U0001F600\\", {"C:\\Программы", "C:\\Программы\\ќ\U0001F600"}},
    };
    for (const auto& c : cases) {
        // The levels are handed out from the path's own buffer, so it must be writable and is
        // checked to be unchanged at the end.
        Buffer<64> path(c.path);
        std::vector<std::string> levels;
        ForEachFolderLevel(path.units, CollectLevel, &levels);
        EXPECT_EQ(levels, c.levels) << c.path;
        EXPECT_EQ(Shown(path.units), c.path) << "the path is put back";
    }
}

// The cut comes behind the last backslash or colon, whichever is later, and keeps that character:
// "D:Tool.exe" leaves "D:". Without either, nothing remains. Quotes count as ordinary text, so an
// opening one stays and the closing one goes with the file name.
TEST(CutAfterLastSeparator, KeepsTheFolderPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Apps\\Tool\\Tool.exe", "C:\\Apps\\Tool\\"},
        {"D:Tool.exe", "D:"},
        {"Tool.exe", ""},
        {"", ""},
        {"C:\\Apps\\", "C:\\Apps\\"},
        {"\"C:\\Quoted Dir\\Tool.exe\"", "\"C:\\Quoted Dir\\"},
        {"C:\\a:b", "C:\\a:"},
        // к is 0x043A and ќ 0x045C, a colon and a backslash in their low bytes: no separators.
        {"C:\\Папка\\Утилитаќ.exe", "C:\\Папка\\"},
    };
    for (const auto& c : cases) {
        Buffer<64> path(c.first);
        CutAfterLastSeparator(path.units);
        EXPECT_EQ(Shown(path.units), c.second) << c.first;
    }
}

// An empty path becomes a lone backslash, and "D:" becomes the drive's root. A path that already
// ends in one is left alone and still counts as success.
TEST(EnsureTrailingBackslash, AppendsOneBackslashWhereMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "\\"},
        {"D:", "D:\\"},
        {"C:\\Apps", "C:\\Apps\\"},
        {"C:\\Apps\\", "C:\\Apps\\"},
        {"C:\\ќ", "C:\\ќ\\"},
    };
    for (const auto& c : cases) {
        Buffer<16> path(c.first);
        EXPECT_TRUE(EnsureTrailingBackslash(path.units, CountOf(path.units)));
        EXPECT_EQ(Shown(path.units), c.second) << c.first;
    }
}

TEST(EnsureTrailingBackslash, RefusesWhenTheBufferIsFull) {
    SetupChar path[512];
    // 511 letters and the terminator fill all 512 places, so one more character cannot be added
    // and the path must stay as it is.
    std::fill(path, path + 511, SetupChar('a'));
    path[511] = 0;
    EXPECT_FALSE(EnsureTrailingBackslash(path, CountOf(path)));
    EXPECT_EQ(KitLength(path), 511u);
    // Now the last character is itself a backslash. Nothing has to be added, so the same full
    // buffer succeeds.
    path[510] = '\\';
    EXPECT_TRUE(EnsureTrailingBackslash(path, CountOf(path)));
    EXPECT_EQ(KitLength(path), 511u);
}

// Calls TakeRow until it returns null; each call moves the cursor on to the next row. The text is
// copied to a writable buffer, and its terminator is added by hand because begin() to end() leaves
// it out.
std::vector<std::string> Rows(const std::string& text) {
    const KitString units = Kit(text);
    std::vector<SetupChar> buffer(units.begin(), units.end());
    buffer.push_back(0);
    std::vector<std::string> rows;
    SetupChar* cursor = buffer.data();
    while (SetupChar* row = TakeRow(&cursor)) rows.push_back(Shown(row));
    return rows;
}

TEST(TakeRow, RowsEndAtTheFirstEmptyLineOrTheEnd) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Rows("one\ntwo\nthree"), (V{"one", "two", "three"}));
    // A line feed at the very end closes the last row and does not begin an empty one.
    EXPECT_EQ(Rows("one\ntwo\n"), (V{"one", "two"}));
    // The empty line ends the reading for good: what follows it is never returned, and a text that
    // begins with one has no rows.
    EXPECT_EQ(Rows("one\n\nhidden"), (V{"one"}));
    EXPECT_EQ(Rows("\nhidden"), V{});
    EXPECT_EQ(Rows(""), V{});
    // A line holding only a space is not empty, so the reading goes on past it.
    EXPECT_EQ(Rows("a\n \nb"), (V{"a", " ", "b"}));
    // Only the line feed ends a row; a carriage return before it stays in the row's text.
    EXPECT_EQ(Rows("cr\r\nkept\r"), (V{"cr\r", "kept\r"}));
    // Њ is 0x040A, a line feed in its low byte: no row ends there.
    EXPECT_EQ(Rows("Њет\nПривет \U0001F600\n\nскрыто"), (V{"Њет", "Привет \U0001F600"}));
}

TEST(TakeRow, NeverReadsPastTheTerminator) {
    // Exactly sized heap buffer: ASan flags any read beyond the NUL.
    const SetupChar text[] = SETUP_T("last\n");
    // Six units: the four letters, the line feed and the terminator.
    SetupChar* buffer = new SetupChar[CountOf(text)];
    std::copy(text, text + CountOf(text), buffer);
    SetupChar* cursor = buffer;
    EXPECT_EQ(Shown(TakeRow(&cursor)), "last");
    // After "last" the cursor stands on the terminator. The call is made twice because the end
    // must be stable: returning null may not move the cursor off the buffer.
    EXPECT_EQ(TakeRow(&cursor), nullptr);
    EXPECT_EQ(TakeRow(&cursor), nullptr);
    delete[] buffer;
}

TEST(ForEachListEntry, ReadsUntilTheFirstAbsentIdentifier) {
    // The third identifier is missing, so the reading stops after two entries and never asks its
    // way to the fourth.
    g_table = {{IDS_FIRST_FILE, "Orvanta.exe"}, {IDS_FIRST_FILE + 1, "Прочти.txt"}, {IDS_FIRST_FILE + 3, "Hidden.txt"}};
    std::vector<std::string> seen;
    SetupChar buffer[SETUP_ENTRY_CAPACITY];
    ForEachListEntry(IDS_FIRST_FILE, buffer, CountOf(buffer), LoadFromTable, Collect, &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"Orvanta.exe", "Прочти.txt"}));

    g_table = {{IDS_FIRST_SUBFOLDER + 1, "NotFirst"}};
    // Collect appends to the list, so the entries of the first reading have to go before the
    // second.
    seen.clear();
    ForEachListEntry(IDS_FIRST_SUBFOLDER, buffer, CountOf(buffer), LoadFromTable, Collect, &seen);
    EXPECT_TRUE(seen.empty());
}

// An entry longer than the buffer is cut to one character below the capacity and still handed on;
// it neither ends the list nor is left out.
TEST(ForEachListEntry, EntriesAreCutToTheBuffer) {
    g_table = {{IDS_FIRST_FILE, std::string(200, 'f')}};
    std::vector<std::string> seen;
    SetupChar buffer[SETUP_ENTRY_CAPACITY];
    ForEachListEntry(IDS_FIRST_FILE, buffer, CountOf(buffer), LoadFromTable, Collect, &seen);
    // Stops the test when the list is empty, as the next line reads its first element.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::string(SETUP_ENTRY_CAPACITY - 1, 'f'));
}

}  // namespace
