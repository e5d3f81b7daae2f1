// What mkinstaller prints: errors, the diagnostics in reading order, and the summary line (or its JSON).
#ifndef MKINSTALLER_REPORT_H
#define MKINSTALLER_REPORT_H

#include <string>
#include <vector>

#include "options.h"
#include "package.h"

// "mkinstaller: error: PROBLEM" on standard error, kept for the --json summary too.
void PrintError(const std::string& problem);

// PrintError, and the exit code that follows it: 1, the build failed; 2, the package or the
// command line is invalid.
int Fail(const std::string& problem);
int Invalid(const std::string& problem);

// Sorts the diagnostics into reading order, leaves out the warnings -Wno-NAME turned off, and
// prints them, the warnings too unless -q; all are kept for the --json summary. True when
// none is an error (with -Werror, none at all).
bool ReportDiagnostics(const Options& o, const std::string& descriptionPath, std::vector<Diagnostic>* diagnostics);

// The last line of standard output: what was built (built false for --check and for a run
// that failed), or with --json the summary as one object, which also holds every error and
// warning of the run. A packed package's payloads: what they hold (packedBytes), and the bytes
// of the files they hold, its uninstaller's among them (packedFrom); 0 for one not packed.
void Report(const Options& o, const Package& p, bool built, long long size, const std::string& digest,
            unsigned long long packedBytes, unsigned long long packedFrom);

#endif
