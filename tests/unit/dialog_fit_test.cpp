// The welcome dialog's fitting rules in process: each bound at and one over it, in average characters and in the dialog font's pixels, and that font's widths read again from its files.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "dialog_fit.h"
#include "little_endian.h"
#include "package_format.h"
#include "workspace.h"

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

// In pixels of MS Sans Serif 8 at 96 dots per inch a dialog unit is 1.5 pixels wide (an
// average width of 6) and the greeting's line 186; at 120 it is 2 (an average of 8) and 248.
// "Добро пожаловать в !" takes 112 and 140 of them, leaving 74 and 108 for the name.
TEST(ShownWhole, MeasuredWithTheDialogFontsWidthsAtBothSizes) {
    const std::string greeting = "Добро пожаловать в %s!";
    auto shown = [&](const std::string& name) {
        std::string text = greeting;
        text.replace(text.find("%s"), 2, name);
        return ShownWhole(text, SETUP_GREETING_WIDTH, SETUP_GREETING_HEIGHT);
    };
    const FitCase cases[] = {
        // 74 and 91 pixels: more than the 11 average characters the average rule leaves.
        {"sixteen narrow letters", "Microsoft Office", 0, 0, true},
        {"one letter more, 77 pixels at 96", "Microsoft Officer", 0, 0, false},
        {"thirty-six i, 72 and 108 pixels", Repeat("i", 36), 0, 0, true},
        {"thirty-seven i, 74 pixels at 96 but 111 at 120", Repeat("i", 37), 0, 0, false},
        {"six W, 66 and 78", Repeat("W", 6), 0, 0, true},
        {"seven W, 77 at 96", Repeat("W", 7), 0, 0, false},
        {"Cyrillic, 72 and 89 pixels", "Просмотрщик", 0, 0, true},
        // A character the font lacks counts as its widest: "☃" as 13 and 16 pixels.
        {"five characters the font lacks", Repeat("☃", 5), 0, 0, true},
        {"six characters the font lacks", Repeat("☃", 6), 0, 0, false},
    };
    for (const FitCase& c : cases) EXPECT_EQ(shown(c.text), c.fits) << c.name << ": \"" << c.text << "\"";
    // Lines break at spaces, the space at the break taking no room; a word wider than a line
    // is cut however many lines there are.
    EXPECT_TRUE(ShownWhole(Repeat("a", 31) + " " + Repeat("a", 31), 124, 16));
    EXPECT_FALSE(ShownWhole(Repeat("a", 31) + " " + Repeat("a", 31) + " a", 124, 16));
    EXPECT_FALSE(ShownWhole(Repeat("W", 17), 124, 800));
    EXPECT_TRUE(ShownWhole("", 124, 8));
}

// The 8-point face among the fonts of a .fon file (a 16-bit executable of RT_FONT resources):
// the width of each character, from the first one on. Empty when there is none.
std::vector<unsigned> EightPointWidths(const std::vector<uint8_t>& file, unsigned* first) {
    using support::Get16;
    using support::Get32;
    std::vector<unsigned> widths;
    if (file.size() < 0x40) return widths;
    const size_t ne = Get32(file, 0x3C);
    if (ne + 0x40 > file.size() || file[ne] != 'N' || file[ne + 1] != 'E') return widths;
    size_t at = ne + Get16(file, ne + 0x24);
    const unsigned shift = Get16(file, at);
    for (at += 2; at + 8 <= file.size() && Get16(file, at) != 0;) {
        const unsigned type = Get16(file, at), count = Get16(file, at + 2);
        at += 8;
        for (unsigned i = 0; i < count && at + 12 <= file.size(); ++i, at += 12) {
            const size_t font = size_t(Get16(file, at)) << shift;
            // A FNT 3.0 header: the points at 68, the first and last character at 95 and 96,
            // the character table at 148 in entries of six bytes, each opening with its width.
            if (type != 0x8008 || font + 148 > file.size() || Get16(file, font) != 0x300 || Get16(file, font + 68) != 8)
                continue;
            *first = file[font + 95];
            for (unsigned c = file[font + 95]; c <= file[font + 96] && font + 148 + 6 * widths.size() + 2 <= file.size(); ++c)
                widths.push_back(Get16(file, font + 148 + 6 * widths.size()));
            return widths;
        }
    }
    return widths;
}

// The table the builder measures with is the fonts' own, every character of code page 1251.
TEST(DialogFontWidth, IsWhatWinesMsSansSerifFilesSay) {
    const struct {
        const char* file;
        unsigned dpi;
    } faces[] = {{"/usr/share/wine/fonts/sserifer.fon", 96}, {"/usr/share/wine/fonts/sseriffr.fon", 120}};
    for (const auto& face : faces) {
        SCOPED_TRACE(face.file);
        const std::vector<uint8_t> file = support::ReadFileBytes(face.file);
        if (file.empty()) GTEST_SKIP() << face.file << " is not installed (Debian's fonts-wine has it)";
        unsigned first = 0;
        const std::vector<unsigned> widths = EightPointWidths(file, &first);
        ASSERT_EQ(first, 32u);
        ASSERT_EQ(widths.size(), 224u);
        iconv_t cd = iconv_open("UTF-32LE", "CP1251");
        ASSERT_NE(cd, (iconv_t)-1);
        unsigned known = 0;
        for (unsigned byte = 32; byte < 256; ++byte) {
            char in[1] = {char(byte)};
            char32_t out[2] = {};
            char* inAt = in;
            char* outAt = reinterpret_cast<char*>(out);
            size_t inLeft = 1, outLeft = sizeof out;
            if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == (size_t)-1) continue;
            EXPECT_EQ(DialogFontWidth(out[0], face.dpi), widths[byte - 32]) << "byte " << byte;
            ++known;
        }
        iconv_close(cd);
        EXPECT_GE(known, 223u);
        EXPECT_EQ(DialogFontWidth(U'☃', face.dpi), 0u);
    }
}

}  // namespace
