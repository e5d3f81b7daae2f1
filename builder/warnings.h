// The warnings mkinstaller gives, each by the name -Wno-NAME turns it off with.
#ifndef MKINSTALLER_WARNINGS_H
#define MKINSTALLER_WARNINGS_H

#include <string>
#include <vector>

// The greeting "Добро пожаловать в NAME!" is wider than its line and shown cut.
inline const char kGreetingCut[] = "greeting-cut";
// The default Intro, derived from the product name, is wider than its two lines.
inline const char kIntroCut[] = "intro-cut";
// A name outside ASCII, where CodePage was left to its default.
inline const char kNamesOutsideAscii[] = "names-outside-ascii";
// A pattern brought a file through a symbolic link that leads out of Source.
inline const char kLinkOutsideSource[] = "link-outside-source";
// --winget for an installer without the unattended switches.
inline const char kWingetInteractive[] = "winget-interactive";

inline const std::vector<std::string>& WarningNames() {
    static const std::vector<std::string> names = {kGreetingCut, kIntroCut, kNamesOutsideAscii, kLinkOutsideSource,
                                                   kWingetInteractive};
    return names;
}

#endif
