// The unattended switches: an installer takes orders from its command line only when its packager opted in.
#include "command_line.h"

#include "ids.h"

#include "setup_state.h"

void ReadUnattendedOptions(SetupOptions* options) {
    SetupChar entry[SETUP_NAME_CAPACITY];
    // Without the entry the command line is not even looked at: arguments have no effect.
    ReadSetupOptions(SETUP_T(""), options);
    if (LoadText(IDS_UNATTENDED, entry, CountOf(entry)) == 0) return;
    ReadSetupOptions(SkipProgramName(GetCommandLine()), options);
    if (options->logPath[0] != 0) OpenLog(options->logPath);
    SetupState.Silent = options->mode != kSetupAsks;
    // Whatever the quote swallowed may have been /S: a run meant to be silent must not wait
    // at a message box that nobody will answer.
    if (options->unclosedQuote) {
        SetupState.Silent = true;
        FailWithMessage(IDS_UNCLOSED_QUOTE, 0);
    }
}
