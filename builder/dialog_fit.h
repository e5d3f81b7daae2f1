// Whether a text shows whole in a static control of the welcome dialog: dialog units, average characters, wrapped at spaces.
#ifndef MKINSTALLER_DIALOG_FIT_H
#define MKINSTALLER_DIALOG_FIT_H

#include <string>

// Whether a static text control of width by height dialog units shows the UTF-8 text whole.
bool FitsStatic(const std::string& text, unsigned width, unsigned height);

#endif
