// Writing the package's files from their payload resources into the install folder.
#ifndef SETUP_EXTRACT_H
#define SETUP_EXTRACT_H

#include <windows.h>

#include "setup_char.h"

// Writes every listed file in list order; returns only when all are written.
void ExtractAllFiles(HWND progressWindow);

// Writes one file; owner shows the progress text and owns the error messages.
// Returns only on success.
void ExtractFile(HWND owner, const SetupChar* fileName);

#endif
