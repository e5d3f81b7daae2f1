// The one producer of Setup.exe: the stub kit, the package's compiled resources and its payloads into one image.
#ifndef MKINSTALLER_IMAGE_WRITER_H
#define MKINSTALLER_IMAGE_WRITER_H

#include <string>
#include <vector>

#include "package.h"
#include "pe_resources.h"
#include "sha256.h"

// The stub kit: the stub linked without resources, the shared resources compiled, the
// template of a package's own resources and the headers it includes.
struct Kit {
    std::string dir;
};

// Finds the kit in given when given (and only there), else beside the program or installed
// in ../share. Empty on success, else why there is none.
std::string FindKit(const std::string& given, Kit* kit);

// A text of the shared string table (UTF-8). Empty on success.
std::string KitString(const Kit& kit, unsigned id, std::string* text);

// The full path of an executable on PATH, or "".
std::string FindInPath(const std::string& name);

// Runs a program with exactly these arguments (no shell); standard input from stdinText
// when given. Returns the exit code, or -1 when it could not run.
int Run(const std::vector<std::string>& argv, const std::string* stdinText = nullptr);

// Text as a resource-script string literal.
std::string RcEscape(const std::string& text);

// The package's own resource script: the manifest, its welcome dialog's line, its version.
// A product name or main program left empty is left out of the string table.
std::string ResourceScript(const Package& p, const std::string& tmpl);

// The application manifest (UTF-8 XML) Windows reads before the installer runs: the package's
// execution level, the Windows versions it was made for, system DPI awareness and, with visual
// styles, the common controls 6.
std::string ApplicationManifest(const Package& p);

// Compiles the package's resources with windres in scratch and gathers them with the shared
// ones, the application manifest, one payload per file that has a source, and the checksum
// list with room for every file's entry. Empty on success.
std::string CollectResources(const Kit& kit, const std::string& windres, const Package& p,
                             const std::string& scratch, std::vector<ResourceItem>* items);

// Writes the stub with these resources to path, each payload's CRC-32C in its entry of the
// checksum list; the digest of what was written goes to sha when given. Empty on success.
std::string WriteSetupImage(const Kit& kit, std::vector<ResourceItem> items, const std::string& path,
                            BackgroundSha256* sha);

#endif
