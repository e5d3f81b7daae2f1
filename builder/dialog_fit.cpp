// The welcome dialog's fitting rule for its static texts, counted in code points.
#include "dialog_fit.h"

#include "codepage.h"
#include "package_format.h"

// A dialog unit is a quarter of the dialog font's average character width and an eighth of
// its height, so a control holds width / 4 average characters a line and height / 8 lines;
// the text wraps at spaces, and a word longer than a line does not fit at all. Text of mostly
// wide letters may still be cut: the rule knows the average width, not each letter's.
bool FitsStatic(const std::string& text, unsigned width, unsigned height) {
    const size_t perLine = width / SETUP_DIALOG_UNITS_PER_CHAR, lines = height / SETUP_DIALOG_UNITS_PER_LINE;
    std::u32string all = CodePoints(text);
    size_t used = 0, line = 0;
    for (size_t at = 0; at <= all.size();) {
        size_t space = all.find(U' ', at);
        if (space == std::u32string::npos) space = all.size();
        size_t word = space - at;
        if (word > perLine) return false;
        if (line == 0 || used + 1 + word > perLine) {
            if (++line > lines) return false;
            used = word;
        } else {
            used += 1 + word;
        }
        at = space + 1;
    }
    return true;
}
