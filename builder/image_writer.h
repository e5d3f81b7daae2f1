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
