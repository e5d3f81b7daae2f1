// Running another program (no shell) and finding one on PATH.
#ifndef MKINSTALLER_PROCESS_H
#define MKINSTALLER_PROCESS_H

#include <optional>
#include <string>
#include <vector>

// Where a program's standard output goes; kFile: into RunOptions::outputFile.
enum class ProgramOutput { kOurs, kOurStandardError, kNowhere, kFile };

// How a program runs besides its arguments.
struct RunOptions {
    // Written to its standard input through a pipe, which is then closed; without it, the
    // program reads this process's standard input.
    std::optional<std::string> input;
    ProgramOutput output = ProgramOutput::kOurs;
    std::string outputFile;
    // Where its standard error goes, made anew; ours when empty.
    std::string errorFile;
    // Left out of its environment, which is otherwise this process's.
    std::vector<std::string> hiddenVariables;
};

struct RunResult {
    std::string problem;  // why the program could not be started, "" when it ran
    int exitCode = -1;    // its exit code; -1 when a signal ended it or it did not start
};

// Runs the program at argv[0] with exactly these arguments and waits for it to end. It starts
// with no signal blocked, and a signal that ends this build stops it too (interrupt.h).
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

// The full path of an executable on PATH, or "".
std::string FindInPath(const std::string& name);

#endif
