// Whether a text shows whole in a static control of the welcome dialog: dialog units, average characters or the font's own widths, wrapped at spaces.
#ifndef MKINSTALLER_DIALOG_FIT_H
#define MKINSTALLER_DIALOG_FIT_H

#include <string>

// Whether a static text control of width by height dialog units holds the UTF-8 text whole,
// counting every character as an average one: the rule a given Intro is held to.
bool FitsStatic(const std::string& text, unsigned width, unsigned height);

// Whether such a control shows the text whole, measured with the widths of the dialog's font
// (MS Sans Serif 8) at 96 and at 120 dots per inch: false when either cuts it.
bool ShownWhole(const std::string& text, unsigned width, unsigned height);

// The dialog font's width of a character, in pixels at 96 or 120 dots per inch; 0 where the
// font has no such character.
unsigned DialogFontWidth(char32_t c, unsigned dpi);

#endif
