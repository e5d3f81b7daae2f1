// The names Windows accepts for what a package installs: forbidden characters, devices, a trailing dot or space, "..", drives, the product name as a folder name, and the 8.3 short names NTFS makes.
#ifndef MKINSTALLER_WINDOWS_NAMES_H
#define MKINSTALLER_WINDOWS_NAMES_H

#include <string>
#include <vector>

// The problem of one path entry (file or folder, backslashes between its names) in the names
// Windows accepts, as the end of a sentence naming it, or "".
std::string EntryProblem(const std::string& entry);

// The problem of the product name (not empty) as the last folder of the proposed install
// folder, or "".
std::string FolderNameProblem(const std::string& name);

// An 8.3 short name as NTFS makes one for a long name that is no valid 8.3 name: up to six
// characters of the name (blanks, and dots but the last, left out; each of "+,;=[]" made
// "_"), "~", a number, and up to three characters of its extension, upper-cased:
// "USERMA~1.TXT" for "usermanual.txt". The stem shortens as the number grows, so that the
// whole stays within eight characters. Where a disk keeps short names, a file of such a name
// is the long-named one of its folder.
struct ShortName {
    std::string stem;        // upper-cased, UTF-8
    size_t digits = 0;       // of the number
    std::string extension;   // upper-cased, "" for none
    bool operator<(const ShortName& o) const;
};

// The shape of name (one name, no separators, UTF-8) if it has that of a short name; false
// when it has not.
bool ShortNameShape(const std::string& name, ShortName* shape);

// The short names NTFS could give longName, one for each length of the number; none when it
// is a valid 8.3 name, which needs none.
std::vector<ShortName> ShortNamesOf(const std::string& longName);

// Whether name could be longName's short name, in any letter case.
bool CouldBeShortNameOf(const std::string& name, const std::string& longName);

#endif
