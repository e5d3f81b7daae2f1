// A scratch folder for one test, removed with all it holds when the test lets it go, and the one file reader of the host tests.
#ifndef TESTS_SUPPORT_WORKSPACE_H
#define TESTS_SUPPORT_WORKSPACE_H

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// A new folder under TMPDIR (/tmp without it). Every helper throws std::runtime_error when it
// cannot do its part, so a test never goes on from a setup that did not happen.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The file at relative (below dir) holds exactly bytes; the folders on its way are made.
    void Write(const std::string& relative, const std::string& bytes) const;
    // The folder at relative (below dir) and those on its way exist.
    void MakeFolder(const std::string& relative) const;

    const std::string dir;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// The names in a folder, hidden ones included, sorted; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace support

#endif
