// Bounded text helpers: nothing is ever written past a buffer, and a cut is always reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_text.h"
#include "messages.h"
#include "text.h"

namespace {

// A buffer with guard characters on both sides; any write outside [0, capacity) shows up.
struct Guarded {
    explicit Guarded(unsigned capacity) : capacity(capacity), units(capacity + 16, '#') {}
    SetupChar* data() { return units.data() + 8; }
    bool GuardsIntact() const {
        for (unsigned i = 0; i < 8; ++i)
            if (units[i] != '#' || units[8 + capacity + i] != '#') return false;
        return true;
    }
    unsigned capacity;
    std::vector<SetupChar> units;
};

struct CopyCase {
    const char* source;  // UTF-8, made the kit's text by Kit
    unsigned capacity;   // in the kit's characters: bytes, or UTF-16 units
    const char* expected;
    bool whole;
};

TEST(CopyText, CutsToCapacityAndReportsIt) {
    const CopyCase cases[] = {
        {"abc", 4, "abc", true}, {"abcd", 4, "abc", false}, {"", 1, "", true},
        {"a", 1, "", false},     {"", 5, "", true},
#ifdef SETUP_UNICODE
        // A capacity counts UTF-16 units: one a Cyrillic letter, two a character beyond 16 bits.
        {"Привет", 7, "Привет", true},
        {"Привет", 6, "Приве", false},
        {"a\U0001F600b", 5, "a\U0001F600b", true},
        {"a\U0001F600b", 4, "a\U0001F600", false},
        // The cut is by units: it can end between the two halves of a pair.
        {"a\U0001F600b", 3, "a<D83D>", false},
#else
        // Code-page bytes, one a character, whatever their value.
        {"\xCF\xF0\xE8\xE2\xE5\xF2", 7, "\xCF\xF0\xE8\xE2\xE5\xF2", true},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", 4, "\xCF\xF0\xE8", false},
        {"\xFF\xFF", 2, "\xFF", false},
#endif
    };
    for (const CopyCase& c : cases) {
        Guarded buffer(c.capacity);
        EXPECT_EQ(CopyText(buffer.data(), c.capacity, Kit(c.source).c_str()), c.whole) << c.source;
        EXPECT_EQ(Shown(buffer.data()), c.expected) << c.source;
        EXPECT_TRUE(buffer.GuardsIntact()) << c.source;
    }
}

TEST(CopyText, ZeroCapacityWritesNothing) {
    Guarded buffer(0);
    EXPECT_FALSE(CopyText(buffer.data(), 0, SETUP_T("x")));
    EXPECT_TRUE(buffer.GuardsIntact());
}

// Each "&" doubled, so a label shows it as typed; a cut never splits a pair.
TEST(CopyForLabel, DoublesEachAmpersandAndCutsBeforeAPairThatDoesNotFit) {
    const CopyCase cases[] = {
        {"Orvanta", 8, "Orvanta", true},
        {"A&B", 5, "A&&B", true},
        {"&", 3, "&&", true},
        {"&&", 5, "&&&&", true},
        {"R&D & Co", 12, "R&&D && Co", true},
        {"no ampersand", 8, "no ampe", false},
        // "A&" needs four characters with its terminator: with three, the pair stays out whole.
        {"A&", 3, "A", false},
        {"A&", 4, "A&&", true},
        {"&B", 2, "", false},
        {"", 1, "", true},
        {"x", 1, "", false},
#ifdef SETUP_UNICODE
        // Ц is 0x0426, an "&" in its low byte: a letter, never doubled.
        {"Цех & Ц", 9, "Цех && Ц", true},
        {"Рога & Копыта", 15, "Рога && Копыта", true},
        {"Рога & Копыта", 7, "Рога ", false},
        {"\U0001F600&", 5, "\U0001F600&&", true},
        {"\U0001F600&", 4, "\U0001F600", false},
        // The ampersands' pairs are kept whole, a surrogate pair is not.
        {"\U0001F600&", 2, "<D83D>", false},
#else
        {"\xD0\xEE\xE3\xE0 & \xCA\xEE", 11, "\xD0\xEE\xE3\xE0 && \xCA\xEE", true},
        {"\xD0\xEE\xE3\xE0 & \xCA\xEE", 7, "\xD0\xEE\xE3\xE0 ", false},
#endif
    };
    for (const CopyCase& c : cases) {
        Guarded buffer(c.capacity);
        EXPECT_EQ(CopyForLabel(buffer.data(), c.capacity, Kit(c.source).c_str()), c.whole) << c.source;
        EXPECT_EQ(Shown(buffer.data()), c.expected) << c.source;
        EXPECT_TRUE(buffer.GuardsIntact()) << c.source;
    }
    Guarded none(0);
    EXPECT_FALSE(CopyForLabel(none.data(), 0, SETUP_T("&")));
    EXPECT_TRUE(none.GuardsIntact());
}

TEST(AppendText, AppendsBehindExistingTextAndReportsCuts) {
    Guarded buffer(8);
    CopyText(buffer.data(), 8, SETUP_T("abc"));
    EXPECT_TRUE(AppendText(buffer.data(), 8, SETUP_T("def")));
    EXPECT_EQ(Shown(buffer.data()), "abcdef");
    EXPECT_FALSE(AppendText(buffer.data(), 8, SETUP_T("ghi")));
    EXPECT_EQ(Shown(buffer.data()), "abcdefg");
    EXPECT_FALSE(AppendText(buffer.data(), 8, SETUP_T("x")));
    EXPECT_EQ(Shown(buffer.data()), "abcdefg");
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(AppendText, UnterminatedDestinationIsNotWrittenPast) {
    Guarded buffer(4);
    std::fill(buffer.data(), buffer.data() + 4, SetupChar('x'));
    EXPECT_FALSE(AppendText(buffer.data(), 4, SETUP_T("y")));
    EXPECT_TRUE(buffer.GuardsIntact());
}

struct FormatCase {
    const char* format;
    const char* first;
    const char* second;
    unsigned capacity;
    std::string expected;
    bool whole;
};

TEST(FormatText, ExpandsPlaceholdersInOrderWithinCapacity) {
    const FormatCase cases[] = {
        {kWriting, "Uninst.bat", nullptr, 256, Filled(kWriting, "Uninst.bat"), true},
        {"\"%s%s\"", "c:\\Program Files\\Orvanta\\", "Orvanta.exe", 512,
         "\"c:\\Program Files\\Orvanta\\Orvanta.exe\"", true},
        {"%s%s", "abc", "def", 6, "abcde", false},
        {"%s-tail", "abcdef", nullptr, 5, "abcd", false},
        {"%s%s", "ab", "cd", 5, "abcd", true},
        {"100%% %s", "done", nullptr, 32, "100% done", true},
        {"%s and %s", "one", nullptr, 32, "one and ", true},
        {"50%", nullptr, nullptr, 8, "50%", true},
#ifdef SETUP_UNICODE
        {kWriting, "Файл.txt", nullptr, 21, Filled(kWriting, "Файл.txt"), true},
        {kWriting, "Файл.txt", nullptr, 20, "Запись: Файл.txt ..", false},
        {kWriting, "Файл.txt", nullptr, 15, "Запись: Файл.t", false},
        {"%s%s", "Пап", "ка", 5, "Папк", false},
        {"%s\\%s", "C:\\\U0001F600", "\U0001F600", 9, "C:\\\U0001F600\\\U0001F600", true},
        {"%s\\%s", "C:\\\U0001F600", "\U0001F600", 8, "C:\\\U0001F600\\<D83D>", false},
#else
        {"%s%s", "\xCF\xE0\xEF", "\xEA\xE0", 5, "\xCF\xE0\xEF\xEA", false},
#endif
    };
    for (const FormatCase& c : cases) {
        Guarded buffer(c.capacity);
        EXPECT_EQ(FormatText(buffer.data(), c.capacity, Kit(c.format).c_str(), c.first ? Kit(c.first).c_str() : nullptr,
                             c.second ? Kit(c.second).c_str() : nullptr),
                  c.whole)
            << c.format;
        EXPECT_EQ(Shown(buffer.data()), c.expected) << c.format;
        EXPECT_TRUE(buffer.GuardsIntact()) << c.format;
    }
}

TEST(FormatText, LongArgumentsNeverOverrunTheBuffer) {
    const KitString huge(5000, 'z');
    Guarded buffer(256);
    EXPECT_FALSE(FormatText(buffer.data(), 256, Kit(kFileMissing).c_str(), huge.c_str()));
    EXPECT_EQ(KitLength(buffer.data()), 255u);
    EXPECT_TRUE(buffer.GuardsIntact());
}

struct ReadCase {
    std::string text;   // what the registry left in the buffer, UTF-8, made the kit's text by Kit
    unsigned size;      // the size it reported, in the kit's characters
    unsigned capacity;
    bool holdsString;
    const char* expected;
};

TEST(TerminateReadText, AlwaysLeavesATerminatedStringInside) {
    const ReadCase cases[] = {
        {std::string("C:\\A\\b.exe\0", 11), 11, 16, true, "C:\\A\\b.exe"},
        {"C:\\A\\b.exe", 10, 16, true, "C:\\A\\b.exe"},      // stored without terminator
        {std::string(16, 'x'), 16, 16, false, ""},           // fills the buffer, no room
        {std::string("\0", 1), 1, 16, true, ""},             // empty string
        {"", 0, 16, false, ""},                              // nothing read
        {std::string("ab\0cd", 5), 5, 16, true, "ab"},
#ifdef SETUP_UNICODE
        // Sizes in units, as the registry's bytes are converted where they are read.
        {"C:\\Программы", 12, 16, true, "C:\\Программы"},
        {"C:\\Программы\\Орв", 16, 16, false, ""},  // 16 units, no room
        {"C:\\\U0001F600", 5, 16, true, "C:\\\U0001F600"},
#endif
    };
    for (const ReadCase& c : cases) {
        Guarded buffer(c.capacity);
        std::fill(buffer.data(), buffer.data() + c.capacity, SetupChar('?'));
        const KitString text = Kit(c.text);
        std::copy(text.begin(), text.end(), buffer.data());
        EXPECT_EQ(TerminateReadText(buffer.data(), c.capacity, c.size), c.holdsString) << c.size;
        EXPECT_EQ(Shown(buffer.data()), c.expected) << c.size;
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

}  // namespace
