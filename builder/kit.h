// The stub kit the builder writes installers from: finding it, its stubs, and its shared resources and string table in each language.
#ifndef MKINSTALLER_KIT_H
#define MKINSTALLER_KIT_H

#include <string>
#include <vector>

#include "languages.h"
#include "package.h"
#include "pe_resources.h"

// The stub kit: the stubs linked without resources (the ANSI one and the Unicode one) and the
// shared resources compiled, one file a language, all made once by the project's own build. A
// package's own resources are written by the builder.
struct Kit {
    std::string dir;
};

// Finds the kit in given when given (and only there), else beside the program or installed
// in ../share. Empty on success, else why there is none.
std::string FindKit(const std::string& given, Kit* kit);

// The stub an installer is written from: stub.exe, or stub-unicode.exe for the Unicode kit;
// stub-lzma.exe or stub-unicode-lzma.exe, which decode packed payloads, for a package with
// Compression = lzma (so the decoder costs nothing to a package without it).
// And stub-basic.exe, the ANSI stub without the steps Unattended, ExitCodes, Launch and
// Register ask for, for a package that asks for none of them (Launch other than installer)
// nor for Unicode or Compression.
std::string KitStub(const Kit& kit, bool unicode, bool packed = false);
std::string KitStub(const Kit& kit, const Package& p);

// The uninstaller Uninstaller = yes installs: uninstall.exe, or uninstall-unicode.exe.
std::string KitUninstaller(const Kit& kit, bool unicode);

// The file of the kit's shared resources in the language: the installer's, or with uninstaller
// the uninstaller's (uninstall-resources.res beside common-resources.res).
std::string SharedResourcesPath(const Kit& kit, const Language& language, bool uninstaller = false);

// Appends the kit's shared resources in the language, as its file tags them. Empty on success.
std::string ReadSharedResources(const Kit& kit, const Language& language, std::vector<ResourceItem>* items,
                                bool uninstaller = false);

// A text of the shared string table in the language (UTF-8). Empty on success.
std::string KitString(const Kit& kit, unsigned id, std::string* text, const Language& language = KnownLanguages()[0]);

// What the checks of a package need of the kit (KitTexts), in every language the kit has.
// Empty on success: a language's file that is not there is left out, one that cannot be read
// or lacks the greeting is the problem.
std::string ReadKitTexts(const Kit& kit, KitTexts* texts);

// What the kit lacks for the package: the Unicode stub, a language's shared resources. Empty
// when it has everything.
std::string KitLacks(const Kit& kit, const Package& p);

#endif
