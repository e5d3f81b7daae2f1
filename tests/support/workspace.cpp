// The tests' scratch folder and file reader.
#include "workspace.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace support {

namespace {

// Gives each test a folder of its own and reads files back for checks. NewFolder makes the folder
// before a Workspace exists, Write and MakeFolder resolve their paths against it, and the
// destructor removes it. Setup steps throw on failure, whereas the readers return an empty result.
std::string NewFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/setup-test.XXXXXX";
    // mkdtemp replaces the six X in place, so pattern becomes the real path.
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    return pattern;
}

}  // namespace

Workspace::Workspace() : dir(NewFolder()) {}

Workspace::~Workspace() {
    // A destructor must not throw, so a failed removal is passed over.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void Workspace::Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = std::filesystem::path(dir) / relative;
    // For a file directly in dir this passes ".", which resolves to dir itself.
    MakeFolder(path.parent_path().lexically_relative(dir).string());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Buffered bytes may fail only when flushed; a failed open shows up here too.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void Workspace::MakeFolder(const std::string& relative) const {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::path(dir) / relative;
    std::filesystem::create_directories(path, error);
    if (error || !std::filesystem::is_directory(path))
        throw std::runtime_error("cannot make the folder " + path.string() + ": " + error.message());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    const std::string bytes = ReadFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so sorting makes comparisons repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace support
