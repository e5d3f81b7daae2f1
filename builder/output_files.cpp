// Temporary files made and registered with the signal handler in one step, the output flushed and published by a rename under a lock.
#include "output_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "interrupt.h"

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

ScratchFolder::ScratchFolder() {
    std::error_code ignored;
    std::string pattern = (std::filesystem::temp_directory_path(ignored) / "mkinstaller.XXXXXX").string();
    SignalsHeld held;
    if (mkdtemp(pattern.data())) path = pattern, slot_ = RemoveOnSignal(path, true);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
    Forget(slot_);
}

PartialOutput::PartialOutput(const std::string& output) {
    const std::filesystem::path out(output);
    folder = out.has_parent_path() ? out.parent_path().string() : ".";
    std::string pattern = folder + "/." + out.filename().string() + ".XXXXXX";
    SignalsHeld held;
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = errno;
        return;
    }
    close(fd);
    path = pattern;
    slot_ = RemoveOnSignal(path, false);
}

PartialOutput::~PartialOutput() {
    if (!path.empty()) unlink(path.c_str());
    Forget(slot_);
}

std::string PartialOutput::Publish(const std::string& output, mode_t mode) {
    if (chmod(path.c_str(), mode) != 0) return "cannot write " + output + ": " + std::strerror(errno);
    const std::string problem = ReplaceDurably(path, output);
    // A failed flush of the folder comes after the rename: the partial name is gone then.
    if (access(path.c_str(), F_OK) != 0) {
        Forget(slot_);
        slot_ = -1;
        path.clear();
    }
    return problem.empty() ? "" : "cannot write " + output + ": " + problem;
}

FolderLock::FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX) == 0) held = true;
    else error = errno;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

namespace {

// 0, or why the file or folder at path could not be flushed to disk. EINVAL: a file system
// that keeps nothing to flush for it (some virtual ones); there is nothing to wait for then.
int Flush(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno;
    int result;
    do result = fsync(fd);
    while (result != 0 && errno == EINTR);
    const int error = result == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return error;
}

}  // namespace

std::string ReplaceDurably(const std::string& from, const std::string& to) {
    if (int error = Flush(from, O_RDONLY))
        return std::string("its bytes could not be flushed to disk (") + std::strerror(error) + ")";
    if (rename(from.c_str(), to.c_str()) != 0) return std::strerror(errno);
    const std::filesystem::path target(to);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    if (int error = Flush(folder, O_RDONLY | O_DIRECTORY))
        return "it is in place, but its folder " + folder + " could not be flushed to disk (" + std::strerror(error) +
               "), so a power cut may still undo it; build again";
    return "";
}

void CheckOutputIsNoInput(const std::string& output, const Package& p, std::vector<Diagnostic>* out) {
    const std::string where = "-o " + output + " would overwrite ";
    if (SameFile(output, p.descriptionPath))
        out->push_back({p.descriptionPath, 1, true, where + "the package description"});
    if (!p.noticePath.empty() && SameFile(output, p.noticePath))
        out->push_back({p.descriptionPath, p.noticeLine, true, where + "the notice"});
    for (const PackageFile& f : p.files)
        if (SameFile(output, f.source))
            out->push_back({p.descriptionPath, f.line, true, where + "file \"" + f.entry + "\""});
}
