// What mkinstaller prints: errors, the diagnostics in reading order, and the summary line (or its JSON).
#ifndef MKINSTALLER_REPORT_H
#define MKINSTALLER_REPORT_H

#include <string>
#include <vector>

#include "options.h"
#include "package.h"

// "mkinstaller: error: PROBLEM" on standard error.
void PrintError(const std::string& problem);

// PrintError, and the exit code that follows it: 1, the build failed; 2, the package or the
// command line is invalid.
int Fail(const std::string& problem);
int Invalid(const std::string& problem);

// Sorts the diagnostics into reading order and prints them, the warnings too unless -q, and
// keeps the warnings for the summary. True when none is an error (with -Werror, none at all).
bool ReportDiagnostics(const Options& o, const std::string& descriptionPath, std::vector<Diagnostic>* diagnostics,
                       std::vector<Diagnostic>* warnings);

// The last line of standard output: what was built (output empty for --check).
void Report(const Options& o, const Package& p, const std::vector<Diagnostic>& warnings, long long size,
            const std::string& digest);

#endif
