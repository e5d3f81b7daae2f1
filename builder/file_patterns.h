// Wildcard lines of [Files]: the files a pattern names below the package's Source folder, in one fixed order.
#ifndef MKINSTALLER_FILE_PATTERNS_H
#define MKINSTALLER_FILE_PATTERNS_H

#include <string>
#include <vector>

// True when the entry holds a wildcard (* or ?).
bool IsPattern(const std::string& entry);

// The regular files below root that the pattern matches, as paths relative to root with '/'
// between folders, sorted by the bytes of those paths (the order of `LC_ALL=C sort`), so the
// same tree always gives the same list. The pattern's steps are separated by '/': in a step,
// '*' matches any characters and '?' one; a step "**" matches any number of folders, and a
// pattern ending in "**" every file below. Matching is case-sensitive. A wildcard does not
// match a name that begins with a dot unless its step begins with a dot too, and "**" enters
// neither such folders nor symbolic links to folders. Empty on success, else what is wrong
// (the matches found are kept).
std::string ExpandPattern(const std::string& root, const std::string& pattern, std::vector<std::string>* matches);

#endif
