// The winget manifests --winget writes for a built installer, and what a package needs of its keys for them.
#ifndef MKINSTALLER_WINGET_H
#define MKINSTALLER_WINGET_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output_files.h"
#include "package.h"

// What the manifests need that the installer does not, each a message naming its key; none
// when they can be written.
std::vector<std::string> WingetProblems(const Package& p);

struct WingetManifest {
    std::string name, text;  // the file's name, its UTF-8 text
};

// The multi-file manifests of the installer whose SHA-256 that is (hex, either case): the
// version manifest, the installer manifest, the default locale's and one for each further
// language, in that order.
std::vector<WingetManifest> WingetManifests(const Package& p, const std::string& installerSha256);

// The manifests written whole under temporary names in their folder before anything is
// published, so a manifest that cannot be written publishes nothing; those never published
// are removed.
class StagedManifests {
public:
    // Makes the folder when it is missing. Empty on success, else the problem.
    std::string Stage(const std::string& folder, const std::vector<WingetManifest>& manifests);
    // Renames each over its own name. Empty on success, else the problem.
    std::string Publish();

private:
    std::vector<std::pair<std::unique_ptr<PartialOutput>, std::string>> files_;
};

#endif
