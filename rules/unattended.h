// Unattended runs: the switches an administrator gives on the command line, and the log lines a run writes.
#ifndef SETUP_UNATTENDED_H
#define SETUP_UNATTENDED_H

#include "package_format.h"
#include "setup_char.h"

enum SetupMode {
    kSetupAsks,                // no /S or /P: every dialog, as always
    kSetupSilent,              // /S: no window at all
    kSetupSilentWithProgress,  // /P: the progress dialog alone
};

struct SetupOptions {
    SetupMode mode;
    bool unclosedQuote;                     // a double quote opened and never closed
    bool folderGiven;                       // /D= was there
    bool folderCut;                         // its value did not fit: folder is then empty
    SetupChar folder[SETUP_FOLDER_CAPACITY];     // /D='s value, one pair of surrounding quotes removed
    bool logCut;                            // /LOG='s value did not fit: logPath is then empty
    SetupChar logPath[SETUP_LOG_PATH_CAPACITY];  // "" when no log is to be written
};

// The arguments behind the program name, which is quoted or ends at the first blank.
const SetupChar* SkipProgramName(const SetupChar* commandLine);

// Reads the switches, separated by blanks, in any letter case; the last of a repeated one
// wins, and /S and /P are one setting. Unknown ones are passed over, blanks inside their
// double quotes included. /LOG=FILE takes one argument ("..." for a path with spaces).
// /D=FOLDER takes the rest of the line, so it comes last; trailing blanks are dropped. A
// switch in one pair of quotes as a whole ("/S", "/D=C:\a b") is the switch: deployment tools
// quote what they pass. A value is never cut: one that does not fit is reported and left
// empty. A quote that is never closed is reported (unclosedQuote): what it swallowed, a /D=
// or a /S, would otherwise be silently lost.
void ReadSetupOptions(const SetupChar* arguments, SetupOptions* options);

// X:\... or \\server\share...: the only folders an unattended run installs into, since a
// relative one would depend on where the run happens to start.
bool IsAbsoluteFolder(const SetupChar* path);

// One message as one log line: each line break becomes a space, CRLF ends it; the text is
// cut to fit, never the CRLF. Returns the line's length (0, and line empty, below 3 bytes).
unsigned FormatLogLine(SetupChar* line, unsigned capacity, const SetupChar* text);

// The last line of a log: "Exit code: N" and CRLF. Returns its length (0 when it does not fit).
unsigned FormatExitLine(SetupChar* line, unsigned capacity, unsigned code);

#endif
