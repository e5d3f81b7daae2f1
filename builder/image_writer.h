// The one producer of Setup.exe: the stub kit, the package's compiled resources and its payloads into one image.
#ifndef MKINSTALLER_IMAGE_WRITER_H
#define MKINSTALLER_IMAGE_WRITER_H

#include <string>
#include <vector>

#include "kit.h"
#include "package.h"
#include "pe_resources.h"
#include "sha256.h"

// What the builder adds to the compiled resources: the application manifest, one payload per
// file that has a source, and a checksum list for each language of the package (under its id),
// with room for every file's entry and the manifest's as the string table among items holds it
// for that language's user.
void AddGeneratedResources(const Package& p, std::vector<ResourceItem>* items);

// Gathers the kit's shared resources in each language of the package, tagged with it, and the
// Russian ones' icon whatever the languages. Empty on success.
std::string CollectSharedResources(const Kit& kit, const Package& p, std::vector<ResourceItem>* items);

// Gathers the shared resources, the package's own (package_resources.h) and the generated ones.
// Empty on success.
std::string CollectResources(const Kit& kit, const Package& p, std::vector<ResourceItem>* items);

// Writes the uninstaller of a package that says Uninstaller = yes to path: the kit's
// uninstaller with its shared resources in the package's languages and the package's manifest
// as the uninstaller reads it (its names, product code, exit codes, the lists of subfolders and
// of files without the uninstaller's own, always the unattended switches, which its quiet
// uninstall command gives; no notice, no welcome dialog, no payload). Empty on success.
std::string WriteUninstallerImage(const Kit& kit, const Package& p, const std::string& path);

// Writes the stub at stubPath (KitStub) with these resources to path, each payload's CRC-32C in
// its entry of every checksum list; the digest of what was written goes to sha when given.
// Empty on success.
std::string WriteSetupImage(const std::string& stubPath, std::vector<ResourceItem> items, const std::string& path,
                            BackgroundSha256* sha);

#endif
