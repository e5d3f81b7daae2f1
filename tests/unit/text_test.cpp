// Bounded text helpers: nothing is ever written past a buffer, and a cut is always reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "messages.h"
#include "text.h"

namespace {

// A buffer with guard bytes on both sides; any write outside [0, capacity) shows up.
struct Guarded {
    explicit Guarded(unsigned capacity) : capacity(capacity), bytes(capacity + 16, '#') {}
    char* data() { return bytes.data() + 8; }
    bool GuardsIntact() const {
        for (unsigned i = 0; i < 8; ++i)
            if (bytes[i] != '#' || bytes[8 + capacity + i] != '#') return false;
        return true;
    }
    unsigned capacity;
    std::vector<char> bytes;
};

struct CopyCase {
    const char* source;
    unsigned capacity;
    const char* expected;
    bool whole;
};

TEST(CopyText, CutsToCapacityAndReportsIt) {
    const CopyCase cases[] = {
        {"abc", 4, "abc", true}, {"abcd", 4, "abc", false}, {"", 1, "", true},
        {"a", 1, "", false},     {"", 5, "", true},
    };
    for (const CopyCase& c : cases) {
        Guarded buffer(c.capacity);
        EXPECT_EQ(CopyText(buffer.data(), c.capacity, c.source), c.whole) << c.source;
        EXPECT_STREQ(buffer.data(), c.expected) << c.source;
        EXPECT_TRUE(buffer.GuardsIntact()) << c.source;
    }
}

TEST(CopyText, ZeroCapacityWritesNothing) {
    Guarded buffer(0);
    EXPECT_FALSE(CopyText(buffer.data(), 0, "x"));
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
        // "A&" needs four bytes with its terminator: with three, the pair stays out whole.
        {"A&", 3, "A", false},
        {"A&", 4, "A&&", true},
        {"&B", 2, "", false},
        {"", 1, "", true},
        {"x", 1, "", false},
    };
    for (const CopyCase& c : cases) {
        Guarded buffer(c.capacity);
        EXPECT_EQ(CopyForLabel(buffer.data(), c.capacity, c.source), c.whole) << c.source;
        EXPECT_STREQ(buffer.data(), c.expected) << c.source;
        EXPECT_TRUE(buffer.GuardsIntact()) << c.source;
    }
    Guarded none(0);
    EXPECT_FALSE(CopyForLabel(none.data(), 0, "&"));
    EXPECT_TRUE(none.GuardsIntact());
}

TEST(AppendText, AppendsBehindExistingTextAndReportsCuts) {
    Guarded buffer(8);
    std::strcpy(buffer.data(), "abc");
    EXPECT_TRUE(AppendText(buffer.data(), 8, "def"));
    EXPECT_STREQ(buffer.data(), "abcdef");
    EXPECT_FALSE(AppendText(buffer.data(), 8, "ghi"));
    EXPECT_STREQ(buffer.data(), "abcdefg");
    EXPECT_FALSE(AppendText(buffer.data(), 8, "x"));
    EXPECT_STREQ(buffer.data(), "abcdefg");
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(AppendText, UnterminatedDestinationIsNotWrittenPast) {
    Guarded buffer(4);
    std::memset(buffer.data(), 'x', 4);
    EXPECT_FALSE(AppendText(buffer.data(), 4, "y"));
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
    };
    for (const FormatCase& c : cases) {
        Guarded buffer(c.capacity);
        EXPECT_EQ(FormatText(buffer.data(), c.capacity, c.format, c.first, c.second), c.whole)
            << c.format;
        EXPECT_EQ(std::string(buffer.data()), c.expected) << c.format;
        EXPECT_TRUE(buffer.GuardsIntact()) << c.format;
    }
}

TEST(FormatText, LongArgumentsNeverOverrunTheBuffer) {
    std::string huge(5000, 'z');
    Guarded buffer(256);
    EXPECT_FALSE(FormatText(buffer.data(), 256, kFileMissing, huge.c_str()));
    EXPECT_EQ(std::strlen(buffer.data()), 255u);
    EXPECT_TRUE(buffer.GuardsIntact());
}

struct ReadCase {
    std::string bytes;  // what the registry left in the buffer
    unsigned size;      // the size it reported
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
    };
    for (const ReadCase& c : cases) {
        Guarded buffer(c.capacity);
        std::memset(buffer.data(), '?', c.capacity);
        std::memcpy(buffer.data(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(TerminateReadText(buffer.data(), c.capacity, c.size), c.holdsString) << c.size;
        EXPECT_STREQ(buffer.data(), c.expected) << c.size;
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

}  // namespace
