// The welcome dialog's fitting rules for its static texts, counted in code points: average characters, and the dialog font's widths.
#include "dialog_fit.h"

#include <algorithm>
#include <iterator>

#include "codepage.h"
#include "package_format.h"

namespace {

// A character of MS Sans Serif 8 and its width in pixels at 96 and at 120 dots per inch.
struct Glyph {
    char32_t c;
    unsigned char at96, at120;
};

// The 8-point faces of Wine's MS Sans Serif for code page 1251 (fonts-wine: sserifer.fon at 96
// dots per inch, sseriffr.fon at 120), the font a Russian system shows the dialog in; every
// character of the code page, by code point. tests/unit/dialog_fit_test.cpp reads the widths
// from those files again. Windows' own bitmap font was not there to measure.
const Glyph kGlyphs[] = {
    {0x0020, 3, 3}, {0x0021, 3, 3}, {0x0022, 5, 5}, {0x0023, 7, 7}, {0x0024, 6, 7}, {0x0025, 8, 12},
    {0x0026, 6, 9}, {0x0027, 2, 3}, {0x0028, 3, 4}, {0x0029, 3, 4}, {0x002A, 4, 5}, {0x002B, 6, 7},
    {0x002C, 3, 3}, {0x002D, 3, 4}, {0x002E, 3, 3}, {0x002F, 5, 4}, {0x0030, 6, 7}, {0x0031, 6, 7},
    {0x0032, 6, 7}, {0x0033, 6, 7}, {0x0034, 6, 7}, {0x0035, 6, 7}, {0x0036, 6, 7}, {0x0037, 6, 7},
    {0x0038, 6, 7}, {0x0039, 6, 7}, {0x003A, 3, 3}, {0x003B, 3, 3}, {0x003C, 6, 7}, {0x003D, 6, 7},
    {0x003E, 6, 7}, {0x003F, 6, 7}, {0x0040, 11, 14}, {0x0041, 7, 9}, {0x0042, 7, 9}, {0x0043, 7, 9},
    {0x0044, 8, 10}, {0x0045, 7, 9}, {0x0046, 6, 8}, {0x0047, 8, 10}, {0x0048, 8, 10}, {0x0049, 3, 3},
    {0x004A, 5, 7}, {0x004B, 7, 8}, {0x004C, 6, 7}, {0x004D, 9, 11}, {0x004E, 8, 10}, {0x004F, 8, 10},
    {0x0050, 7, 9}, {0x0051, 8, 10}, {0x0052, 8, 10}, {0x0053, 7, 9}, {0x0054, 7, 9}, {0x0055, 8, 10},
    {0x0056, 7, 9}, {0x0057, 11, 13}, {0x0058, 7, 8}, {0x0059, 7, 9}, {0x005A, 7, 8}, {0x005B, 3, 4},
    {0x005C, 5, 4}, {0x005D, 3, 4}, {0x005E, 6, 7}, {0x005F, 6, 7}, {0x0060, 3, 4}, {0x0061, 6, 8},
    {0x0062, 6, 8}, {0x0063, 6, 7}, {0x0064, 6, 8}, {0x0065, 6, 8}, {0x0066, 3, 3}, {0x0067, 6, 8},
    {0x0068, 6, 7}, {0x0069, 2, 3}, {0x006A, 2, 3}, {0x006B, 6, 7}, {0x006C, 2, 3}, {0x006D, 8, 11},
    {0x006E, 6, 7}, {0x006F, 6, 8}, {0x0070, 6, 8}, {0x0071, 6, 8}, {0x0072, 3, 4}, {0x0073, 5, 7},
    {0x0074, 3, 3}, {0x0075, 6, 7}, {0x0076, 6, 7}, {0x0077, 8, 9}, {0x0078, 5, 6}, {0x0079, 5, 7},
    {0x007A, 5, 6}, {0x007B, 4, 5}, {0x007C, 2, 3}, {0x007D, 4, 5}, {0x007E, 7, 9}, {0x007F, 3, 5},
    {0x00A0, 3, 3}, {0x00A4, 6, 7}, {0x00A6, 2, 3}, {0x00A7, 6, 7}, {0x00A9, 9, 8}, {0x00AB, 6, 7},
    {0x00AC, 6, 7}, {0x00AD, 3, 4}, {0x00AE, 8, 8}, {0x00B0, 4, 4}, {0x00B1, 6, 7}, {0x00B5, 6, 7},
    {0x00B6, 6, 7}, {0x00B7, 3, 3}, {0x00BB, 6, 7}, {0x0401, 7, 9}, {0x0402, 8, 11}, {0x0403, 6, 7},
    {0x0404, 7, 10}, {0x0405, 7, 9}, {0x0406, 3, 3}, {0x0407, 3, 3}, {0x0408, 5, 7}, {0x0409, 11, 10},
    {0x040A, 11, 16}, {0x040B, 7, 11}, {0x040C, 13, 16}, {0x040E, 8, 9}, {0x040F, 7, 9}, {0x0410, 7, 9},
    {0x0411, 7, 9}, {0x0412, 7, 9}, {0x0413, 6, 7}, {0x0414, 9, 9}, {0x0415, 7, 11}, {0x0416, 11, 13},
    {0x0417, 7, 9}, {0x0418, 8, 10}, {0x0419, 8, 10}, {0x041A, 7, 8}, {0x041B, 8, 9}, {0x041C, 9, 11},
    {0x041D, 8, 10}, {0x041E, 8, 10}, {0x041F, 8, 10}, {0x0420, 7, 9}, {0x0421, 7, 9}, {0x0422, 7, 9},
    {0x0423, 8, 9}, {0x0424, 11, 11}, {0x0425, 7, 8}, {0x0426, 8, 9}, {0x0427, 8, 9}, {0x0428, 9, 11},
    {0x0429, 10, 11}, {0x042A, 8, 11}, {0x042B, 10, 11}, {0x042C, 7, 9}, {0x042D, 7, 10}, {0x042E, 9, 11},
    {0x042F, 8, 10}, {0x0430, 6, 8}, {0x0431, 6, 8}, {0x0432, 6, 8}, {0x0433, 5, 6}, {0x0434, 6, 8},
    {0x0435, 6, 8}, {0x0436, 8, 9}, {0x0437, 6, 8}, {0x0438, 6, 8}, {0x0439, 6, 8}, {0x043A, 6, 7},
    {0x043B, 6, 8}, {0x043C, 8, 9}, {0x043D, 6, 8}, {0x043E, 6, 8}, {0x043F, 6, 8}, {0x0440, 6, 8},
    {0x0441, 6, 7}, {0x0442, 5, 7}, {0x0443, 5, 8}, {0x0444, 8, 11}, {0x0445, 5, 6}, {0x0446, 6, 8},
    {0x0447, 5, 8}, {0x0448, 8, 9}, {0x0449, 9, 9}, {0x044A, 7, 9}, {0x044B, 8, 9}, {0x044C, 6, 7},
    {0x044D, 6, 8}, {0x044E, 8, 10}, {0x044F, 6, 7}, {0x0451, 6, 8}, {0x0452, 13, 16}, {0x0453, 5, 6},
    {0x0454, 6, 8}, {0x0455, 5, 7}, {0x0456, 2, 3}, {0x0457, 2, 3}, {0x0458, 2, 3}, {0x0459, 9, 10},
    {0x045A, 9, 10}, {0x045B, 6, 16}, {0x045C, 6, 7}, {0x045E, 5, 8}, {0x045F, 7, 7}, {0x0490, 6, 7},
    {0x0491, 5, 6}, {0x2013, 5, 4}, {0x2014, 6, 5}, {0x2018, 3, 3}, {0x2019, 3, 3}, {0x201A, 3, 3},
    {0x201C, 4, 5}, {0x201D, 4, 5}, {0x201E, 5, 5}, {0x2020, 5, 9}, {0x2021, 5, 9}, {0x2022, 6, 5},
    {0x2026, 6, 6}, {0x2030, 11, 14}, {0x2039, 6, 5}, {0x203A, 6, 5}, {0x20AC, 6, 7}, {0x2116, 11, 14},
    {0x2122, 9, 7},
};

// What a dialog unit is in the font at each size: a quarter of the average width of the 52
// Latin letters, rounded as the dialog manager rounds it, and an eighth of the font's height.
struct Face {
    unsigned dpi, averageWidth, height;
};
const Face kFaces[] = {{96, 6, 13}, {120, 8, 16}};

// A text in lines of room wide, at most lines of them, wrapped at spaces as DrawText with
// DT_WORDBREAK wraps it: the space at a break takes no room, and a word wider than a line is
// cut.
template <typename Measure>
bool FitsLines(const std::u32string& text, unsigned room, unsigned lines, Measure width) {
    const unsigned space = width(U' ');
    unsigned used = 0, line = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(U' ', at);
        if (end == std::u32string::npos) end = text.size();
        unsigned word = 0;
        for (size_t i = at; i < end; ++i) word += width(text[i]);
        if (word > room) return false;
        if (line == 0 || used + space + word > room) {
            if (++line > lines) return false;
            used = word;
        } else {
            used += space + word;
        }
        at = end + 1;
    }
    return true;
}

}  // namespace

// A dialog unit is a quarter of the dialog font's average character width and an eighth of
// its height, so a control holds width / 4 average characters a line and height / 8 lines.
// Text of mostly wide letters may still be cut: the rule knows the average width, not each
// letter's.
bool FitsStatic(const std::string& text, unsigned width, unsigned height) {
    return FitsLines(CodePoints(text), width / SETUP_DIALOG_UNITS_PER_CHAR, height / SETUP_DIALOG_UNITS_PER_LINE,
                     [](char32_t) { return 1u; });
}

unsigned DialogFontWidth(char32_t c, unsigned dpi) {
    const Glyph* glyph = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), c,
                                          [](const Glyph& g, char32_t x) { return g.c < x; });
    if (glyph == std::end(kGlyphs) || glyph->c != c) return 0;
    return dpi == 120 ? glyph->at120 : glyph->at96;
}

// Dialog units become pixels as MulDiv rounds them. A character the font does not have counts
// as its widest, so the rule errs towards "cut".
bool ShownWhole(const std::string& text, unsigned width, unsigned height) {
    const std::u32string all = CodePoints(text);
    for (const Face& face : kFaces) {
        unsigned widest = 0;
        for (const Glyph& g : kGlyphs) widest = std::max(widest, DialogFontWidth(g.c, face.dpi));
        const unsigned room = (width * face.averageWidth + SETUP_DIALOG_UNITS_PER_CHAR / 2) / SETUP_DIALOG_UNITS_PER_CHAR;
        const unsigned pixelHeight = (height * face.height + SETUP_DIALOG_UNITS_PER_LINE / 2) / SETUP_DIALOG_UNITS_PER_LINE;
        auto measure = [&](char32_t c) {
            const unsigned w = DialogFontWidth(c, face.dpi);
            return w ? w : widest;
        };
        if (!FitsLines(all, room, pixelHeight / face.height, measure)) return false;
    }
    return true;
}
