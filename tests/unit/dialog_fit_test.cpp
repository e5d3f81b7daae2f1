// The welcome dialog's fitting rule in process: each bound at and one over it, in average characters and lines.
#include <gtest/gtest.h>

#include <string>

#include "dialog_fit.h"
#include "package_format.h"

namespace {

struct FitCase {
    const char* name;
    std::string text;
    unsigned width, height;  // dialog units
    bool fits;
};

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A control 40 by 16 units holds two lines of ten average characters.
TEST(FitsStatic, EachBoundAtAndOneOver) {
    const FitCase cases[] = {
        {"nothing", "", 40, 16, true},
        {"a word of a line", Repeat("a", 10), 40, 8, true},
        {"a word one longer than a line", Repeat("a", 11), 40, 8, false},
        {"a word longer than a line, however many lines", Repeat("a", 11), 40, 800, false},
        {"two words filling a line", "aaaa bbbbb", 40, 8, true},
        {"two words one over a line, on one line", "aaaa bbbbbb", 40, 8, false},
        {"two words one over a line wrap to a second", "aaaa bbbbbb", 40, 16, true},
        {"two full lines", Repeat("a", 10) + " " + Repeat("b", 10), 40, 16, true},
        {"a third line", Repeat("a", 10) + " " + Repeat("b", 10) + " c", 40, 16, false},
        {"a wrapped word starts the next line", "aaaaaa bbbbbb cccccc", 40, 16, false},
        {"every space counts", "aaaa  bbbb", 40, 8, true},
        {"every space counts, one over", "aaaa  bbbbb", 40, 8, false},
        // Characters, not bytes: Ж is two bytes of UTF-8.
        {"letters beyond ASCII count once", Repeat("Ж", 10), 40, 8, true},
        {"letters beyond ASCII, one over", Repeat("Ж", 11), 40, 8, false},
        // Units short of a whole character or line hold none of it.
        {"width rounded down", Repeat("a", 10), 43, 8, true},
        {"width rounded down, one over", Repeat("a", 11), 43, 8, false},
        {"height rounded down", "aaaa bbbbbb", 40, 15, false},
        {"a control too small for a character", "a", 3, 8, false},
        {"a control too small for a line", "a", 40, 7, false},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(FitsStatic(c.text, c.width, c.height), c.fits) << c.name << ": \"" << c.text << "\"";
}

// The two texts the builder checks: the greeting (one line) and the intro (two lines).
TEST(FitsStatic, TheGreetingAndTheIntroAtTheirBounds) {
    const size_t greeting = SETUP_GREETING_WIDTH / SETUP_DIALOG_UNITS_PER_CHAR;
    const size_t intro = SETUP_INTRO_WIDTH / SETUP_DIALOG_UNITS_PER_CHAR;
    ASSERT_EQ(SETUP_GREETING_HEIGHT / SETUP_DIALOG_UNITS_PER_LINE, 1);
    ASSERT_EQ(SETUP_INTRO_HEIGHT / SETUP_DIALOG_UNITS_PER_LINE, 2);
    EXPECT_TRUE(FitsStatic(Repeat("Д", greeting), SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT));
    EXPECT_FALSE(FitsStatic(Repeat("Д", greeting + 1), SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT));
    EXPECT_TRUE(FitsStatic(Repeat("Д", greeting - 2) + " Д", SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT));
    EXPECT_FALSE(FitsStatic(Repeat("Д", greeting - 1) + " Д", SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT));
    const std::string line = Repeat("П", intro);
    EXPECT_TRUE(FitsStatic(line + " " + line, SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT));
    EXPECT_FALSE(FitsStatic(line + " " + line + " x", SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT));
    EXPECT_FALSE(FitsStatic(Repeat("П", intro + 1), SETUP_INTRO_WIDTH, SETUP_INTRO_HEIGHT));
}

}  // namespace
