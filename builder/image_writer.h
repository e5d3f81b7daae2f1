// The one producer of Setup.exe: the stub kit, the package's compiled resources and its payloads into one image.
#ifndef MKINSTALLER_IMAGE_WRITER_H
#define MKINSTALLER_IMAGE_WRITER_H

#include <string>
#include <vector>

#include "package.h"
#include "pe_resources.h"
#include "sha256.h"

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

// The full path of an executable on PATH, or "".
std::string FindInPath(const std::string& name);

// Runs a program with exactly these arguments (no shell); standard input from stdinText
// when given. Returns the exit code, or -1 when it could not run.
int Run(const std::vector<std::string>& argv, const std::string* stdinText = nullptr);

// The application manifest (UTF-8 XML) Windows reads before the installer runs: the package's
// execution level, the Windows versions it was made for, system DPI awareness and, with visual
// styles, the common controls 6.
std::string ApplicationManifest(const Package& p);

// What the builder adds to the compiled resources: the application manifest, one payload per
// file that has a source, and the checksum list with room for every file's entry.
void AddGeneratedResources(const Package& p, std::vector<ResourceItem>* items);

// Gathers the shared resources, the package's own (package_resources.h) and the generated
// ones. Empty on success.
std::string CollectResources(const Kit& kit, const Package& p, std::vector<ResourceItem>* items);

// Writes the stub with these resources to path, each payload's CRC-32C in its entry of the
// checksum list; the digest of what was written goes to sha when given. Empty on success.
std::string WriteSetupImage(const Kit& kit, std::vector<ResourceItem> items, const std::string& path,
                            BackgroundSha256* sha);

#endif
