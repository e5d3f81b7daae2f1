// mkinstaller's command line: the options a build takes, and the usage text.
#ifndef MKINSTALLER_OPTIONS_H
#define MKINSTALLER_OPTIONS_H

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "package.h"
#include "signing.h"

struct Options {
    std::string description, output, kit, depfile;
    std::string winget;  // the folder of the winget manifests, "" for none
    SigningOptions signing;
    std::vector<Override> sets;
    bool check = false, werror = false, quiet = false, json = false;
    std::set<std::string> offWarnings;  // the names -Wno-NAME turned off
};

// Reads the command line into o and checks that its options go together. The exit code when
// the program ends here: 0 after --help or --version, 2 for a problem, printed (with the usage
// text when it is one of usage). --json counts wherever it stands, so a problem before it is
// still reported as JSON.
std::optional<int> ParseOptions(int argc, char** argv, Options* o);

#endif
