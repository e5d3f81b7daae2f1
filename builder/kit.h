// The stub kit the builder writes installers from: finding it, and reading a text of its shared string table.
#ifndef MKINSTALLER_KIT_H
#define MKINSTALLER_KIT_H

#include <string>

// The stub kit: the stub linked without resources and the shared resources compiled, both made
// once by the project's own build. A package's own resources are written by the builder.
struct Kit {
    std::string dir;
};

// Finds the kit in given when given (and only there), else beside the program or installed
// in ../share. Empty on success, else why there is none.
std::string FindKit(const std::string& given, Kit* kit);

// A text of the shared string table (UTF-8). Empty on success.
std::string KitString(const Kit& kit, unsigned id, std::string* text);

#endif
