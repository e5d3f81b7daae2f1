// The unattended switches of a run: read from the command line only when the package accepts them.
#ifndef SETUP_COMMAND_LINE_H
#define SETUP_COMMAND_LINE_H

#include "unattended.h"

// Fills options from the command line when the package carries IDS_UNATTENDED, opens the
// log /LOG= names and makes a /S or /P run silent; otherwise leaves every argument unread
// and options those of a run that asks the user.
void ReadUnattendedOptions(SetupOptions* options);

#endif
