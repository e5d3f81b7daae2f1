// mkinstaller's command line: the options a build takes, and the usage text.
#ifndef MKINSTALLER_OPTIONS_H
#define MKINSTALLER_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "package.h"
#include "signing.h"

struct Options {
    std::string description, output, kit, depfile;
    SigningOptions signing;
    std::vector<Override> sets;
    bool check = false, werror = false, quiet = false, json = false;
};

// Reads the command line into o and checks that its options go together. The exit code when
// the program ends here: 0 after --help or --version, 2 for a problem, printed (with the usage
// text when it is one of usage).
std::optional<int> ParseOptions(int argc, char** argv, Options* o);

#endif
