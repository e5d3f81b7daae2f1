// The files a build makes besides its output: the scratch folder, the partial output flushed and renamed over the output at the end, the lock that publishes one build at a time.
#ifndef MKINSTALLER_OUTPUT_FILES_H
#define MKINSTALLER_OUTPUT_FILES_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "package.h"

// A scratch folder for the unsigned image, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string path;

private:
    int slot_ = -1;
};

// The installer is written under a unique name in the output's own folder and renamed over
// the output at the end, so a failed build leaves nothing there and concurrent builds into one
// path never write into the same file.
class PartialOutput {
public:
    explicit PartialOutput(const std::string& output);
    ~PartialOutput();
    // Renames the partial file over the output (ReplaceDurably) with that mode (an installer's
    // by default); the output is whole from then on. Empty on success, else the problem.
    std::string Publish(const std::string& output, mode_t mode = 0755);
    std::string folder, path;
    int error = 0;

private:
    int slot_ = -1;
};

// Holds an exclusive lock on a folder: builds into one output publish and report one at a
// time, so the last summary printed is the installer that stays.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    bool held = false;
    int error = 0;

private:
    int fd_;
};

// Renames from over to with its bytes on the disk first and the rename after: without the
// first flush a power cut after the rename can leave an empty or zero-filled file where the
// old one was, without the second the old one may come back. Empty on success, else what
// failed, said of the file ("its bytes could not be flushed to disk (...)").
std::string ReplaceDurably(const std::string& from, const std::string& to);

// An output that is one of the package's own inputs would be destroyed by the build: an error
// for each.
void CheckOutputIsNoInput(const std::string& output, const Package& p, std::vector<Diagnostic>* out);

#endif
