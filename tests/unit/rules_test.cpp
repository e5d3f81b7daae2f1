// Package rules: payload names, path cutting, the trailing backslash, notice rows, list reading.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "package_format.h"
#include "rules.h"

namespace {

TEST(MapResourceName, ReplacesExactlyTheNineCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"Uninst.bat", "Uninst_bat"},
        {"Data\\My File-1.txt", "Data_My_File_1_txt"},
        {"a'b+c,d-e.f:g;h\\i j", "a_b_c_d_e_f_g_h_i_j"},
        {"keep/slash(1)[2]~!@#$%^&=_", "keep/slash(1)[2]~!@#$%^&=_"},
        {"MiXeD.Case", "MiXeD_Case"},
        {"Файл.txt", "Файл_txt"},
    };
    for (const auto& c : cases) {
        char out[256];
        EXPECT_TRUE(MapResourceName(c.first, out, sizeof out));
        EXPECT_STREQ(out, c.second) << c.first;
    }
}

TEST(MapResourceName, EntriesDifferingInAReplacedCharacterShareAPayload) {
    char a[256], b[256];
    MapResourceName("a-b.txt", a, sizeof a);
    MapResourceName("a_b.txt", b, sizeof b);
    EXPECT_STREQ(a, b);
}

TEST(MapResourceName, ReportsANameThatDoesNotFit) {
    std::string name(300, 'n');
    char out[256];
    EXPECT_FALSE(MapResourceName(name.c_str(), out, sizeof out));
    EXPECT_EQ(std::strlen(out), 255u);
}

TEST(FormatPartialName, EveryAttemptOfARunGetsANameOfItsOwnBesideTheTarget) {
    for (unsigned seed : {0u, 1u, 0x1234u, 0xFFFFFFFFu}) {
        std::set<std::string> names;
        for (unsigned attempt = 0; attempt < kPartialTries; ++attempt) {
            char out[64];
            ASSERT_TRUE(FormatPartialName(out, sizeof out, "C:\\App\\Readme.txt", seed, attempt));
            const std::string name = out;
            ASSERT_EQ(name.size(), std::strlen("C:\\App\\Readme.txt") + kPartialSuffixLength) << name;
            EXPECT_EQ(name.rfind("C:\\App\\Readme.txt~", 0), 0u) << name;
            EXPECT_EQ(name.find_first_not_of("0123456789abcdef", name.size() - 3), std::string::npos) << name;
            names.insert(name);
        }
        EXPECT_EQ(names.size(), size_t(kPartialTries)) << "seed " << seed;
    }
    // Runs of other processes start elsewhere.
    char a[64], b[64];
    FormatPartialName(a, sizeof a, "x", 1, 0);
    FormatPartialName(b, sizeof b, "x", 2, 0);
    EXPECT_STRNE(a, b);
}

TEST(FormatPartialName, ATargetOf255StaysWithinMaxPathAndOneMoreCannotBeHeld) {
    const std::string target(255, 't');
    char out[256 + kPartialSuffixLength];
    EXPECT_TRUE(FormatPartialName(out, sizeof out, target.c_str(), 7, 3));
    EXPECT_EQ(std::strlen(out), 259u) << "MAX_PATH less its terminator";
    EXPECT_FALSE(FormatPartialName(out, sizeof out - 1, target.c_str(), 7, 3));
}

void CollectLevel(void* context, char* folder) { static_cast<std::vector<std::string>*>(context)->push_back(folder); }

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
    };
    for (const auto& c : cases) {
        char path[64];
        std::strcpy(path, c.path);
        std::vector<std::string> levels;
        ForEachFolderLevel(path, CollectLevel, &levels);
        EXPECT_EQ(levels, c.levels) << c.path;
        EXPECT_STREQ(path, c.path) << "the path is put back";
    }
}

TEST(CutAfterLastSeparator, KeepsTheFolderPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Apps\\Tool\\Tool.exe", "C:\\Apps\\Tool\\"},
        {"D:Tool.exe", "D:"},
        {"Tool.exe", ""},
        {"", ""},
        {"C:\\Apps\\", "C:\\Apps\\"},
        {"\"C:\\Quoted Dir\\Tool.exe\"", "\"C:\\Quoted Dir\\"},
        {"C:\\a:b", "C:\\a:"},
    };
    for (const auto& c : cases) {
        char path[64];
        std::strcpy(path, c.first);
        CutAfterLastSeparator(path);
        EXPECT_STREQ(path, c.second) << c.first;
    }
}

TEST(EnsureTrailingBackslash, AppendsOneBackslashWhereMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "\\"},
        {"D:", "D:\\"},
        {"C:\\Apps", "C:\\Apps\\"},
        {"C:\\Apps\\", "C:\\Apps\\"},
    };
    for (const auto& c : cases) {
        char path[16];
        std::strcpy(path, c.first);
        EXPECT_TRUE(EnsureTrailingBackslash(path, sizeof path));
        EXPECT_STREQ(path, c.second) << c.first;
    }
}

TEST(EnsureTrailingBackslash, RefusesWhenTheBufferIsFull) {
    char path[512];
    std::memset(path, 'a', 511);
    path[511] = 0;
    EXPECT_FALSE(EnsureTrailingBackslash(path, sizeof path));
    EXPECT_EQ(std::strlen(path), 511u);
    path[510] = '\\';
    EXPECT_TRUE(EnsureTrailingBackslash(path, sizeof path));
    EXPECT_EQ(std::strlen(path), 511u);
}

std::vector<std::string> Rows(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    std::vector<std::string> rows;
    char* cursor = buffer.data();
    while (char* row = TakeRow(&cursor)) rows.push_back(row);
    return rows;
}

TEST(TakeRow, RowsEndAtTheFirstEmptyLineOrTheEnd) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Rows("one\ntwo\nthree"), (V{"one", "two", "three"}));
    EXPECT_EQ(Rows("one\ntwo\n"), (V{"one", "two"}));
    EXPECT_EQ(Rows("one\n\nhidden"), (V{"one"}));
    EXPECT_EQ(Rows("\nhidden"), V{});
    EXPECT_EQ(Rows(""), V{});
    EXPECT_EQ(Rows("a\n \nb"), (V{"a", " ", "b"}));
    EXPECT_EQ(Rows("cr\r\nkept\r"), (V{"cr\r", "kept\r"}));
}

TEST(TakeRow, NeverReadsPastTheTerminator) {
    // Exactly sized heap buffer: ASan flags any read beyond the NUL.
    const char text[] = "last\n";
    char* buffer = new char[sizeof text];
    std::memcpy(buffer, text, sizeof text);
    char* cursor = buffer;
    EXPECT_STREQ(TakeRow(&cursor), "last");
    EXPECT_EQ(TakeRow(&cursor), nullptr);
    EXPECT_EQ(TakeRow(&cursor), nullptr);
    delete[] buffer;
}

std::map<unsigned, std::string> g_table;

unsigned LoadFromTable(unsigned id, char* buffer, unsigned capacity) {
    auto found = g_table.find(id);
    std::string text = found == g_table.end() ? "" : found->second;
    if (text.size() >= capacity) text.resize(capacity - 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return (unsigned)text.size();
}

void Collect(void* context, char* entry) {
    static_cast<std::vector<std::string>*>(context)->push_back(entry);
}

TEST(ForEachListEntry, ReadsUntilTheFirstAbsentIdentifier) {
    g_table = {{IDS_FIRST_FILE, "Orvanta.exe"}, {IDS_FIRST_FILE + 1, "Uninst.bat"}, {IDS_FIRST_FILE + 3, "Hidden.txt"}};
    std::vector<std::string> seen;
    char buffer[SETUP_ENTRY_CAPACITY];
    ForEachListEntry(IDS_FIRST_FILE, buffer, sizeof buffer, LoadFromTable, Collect, &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"Orvanta.exe", "Uninst.bat"}));

    g_table = {{IDS_FIRST_SUBFOLDER + 1, "NotFirst"}};
    seen.clear();
    ForEachListEntry(IDS_FIRST_SUBFOLDER, buffer, sizeof buffer, LoadFromTable, Collect, &seen);
    EXPECT_TRUE(seen.empty());
}

TEST(ForEachListEntry, EntriesAreCutToTheBuffer) {
    g_table = {{IDS_FIRST_FILE, std::string(200, 'f')}};
    std::vector<std::string> seen;
    char buffer[SETUP_ENTRY_CAPACITY];
    ForEachListEntry(IDS_FIRST_FILE, buffer, sizeof buffer, LoadFromTable, Collect, &seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::string(SETUP_ENTRY_CAPACITY - 1, 'f'));
}

}  // namespace
