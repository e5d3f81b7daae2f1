// The names Windows accepts for what a package installs: forbidden characters, devices, a trailing dot or space, "..", drives, the product name as a folder name.
#ifndef MKINSTALLER_WINDOWS_NAMES_H
#define MKINSTALLER_WINDOWS_NAMES_H

#include <string>

// The problem of one path entry (file or folder, backslashes between its names) in the names
// Windows accepts, as the end of a sentence naming it, or "".
std::string EntryProblem(const std::string& entry);

// The problem of the product name (not empty) as the last folder of the proposed install
// folder, or "".
std::string FolderNameProblem(const std::string& name);

#endif
