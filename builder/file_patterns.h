// Wildcard lines of [Files]: the files a pattern names below the package's Source folder, in one fixed order, and the folders it looked in.
#ifndef MKINSTALLER_FILE_PATTERNS_H
#define MKINSTALLER_FILE_PATTERNS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// True when the entry holds a wildcard (* or ?).
bool IsPattern(const std::string& entry);

// What a pattern found below its root. Paths below the root are relative to it, with '/'
// between folders.
struct PatternWalk {
    // The regular files it matches, sorted by the bytes of their paths (the order of
    // `LC_ALL=C sort`), so the same tree always gives the same list.
    std::vector<std::string> matches;
    // Every folder it looked in, as a path of this machine (root/...), the root first: a
    // build system that watches them sees an entry added or removed.
    std::vector<std::string> folders;
    // Symbolic links it matched that lead to nothing, and the links it followed out of the
    // root, each with the path it leads to.
    std::vector<std::string> dangling;
    std::vector<std::pair<std::string, std::string>> outside;
    // How many folders it listed: each at most once, whatever the pattern.
    size_t folderReads = 0;
    // A folder it could not read, or "".
    std::string problem;
};

// Walks root for the pattern, whose steps are separated by '/': in a step, '*' matches any
// characters and '?' one; a step "**" matches any number of folders, and a pattern ending in
// "**" every file below. Matching is case-sensitive. A wildcard does not match a name that
// begins with a dot unless its step begins with a dot too, and "**" enters neither such
// folders nor symbolic links to folders; other steps follow links. The files named in never
// (the description, the output, the dependency file) are never matched, whether or not they
// exist yet. Each folder is looked in once, so a walk is linear in the tree.
void ExpandPattern(const std::string& root, const std::string& pattern, const std::vector<std::string>& never,
                   PatternWalk* walk);

#endif
