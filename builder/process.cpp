// The one process runner, through posix_spawn: a pipe for standard input, the output redirected, variables kept out of the environment.
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "interrupt.h"

// Starts a child program with a filtered copy of this process's environment and the requested
// redirections, feeds it any input, and waits for its exit code. The order is strict: pipe, spawn
// and registration for signals, writing, closing the pipe, waiting, deregistration. A separate
// search turns a bare program name into a path from PATH, since the runner does no such lookup
// itself.
extern char** environ;

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult result;
    // These pointers borrow the caller's strings, which must stay alive and unchanged until the
    // spawn returns.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> hidden;
    // The equals sign makes the prefix match a whole name: hiding PATH leaves PATHEXT in place.
    for (const std::string& name : options.hiddenVariables) hidden.push_back(name + "=");
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const std::string& h : hidden) keep = keep && std::strncmp(*e, h.c_str(), h.size()) != 0;
        if (keep) env.push_back(*e);
    }
    env.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps the child from inheriting the pipe's write end, with which it would
    // never see the end of its input. The copy made on descriptor 0 stays open.
    if (options.input && pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.problem = std::string("cannot make a pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input) posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    if (options.output == ProgramOutput::kNowhere) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else if (options.output == ProgramOutput::kOurStandardError) posix_spawn_file_actions_adddup2(&actions, 2, 1);
    else if (options.output == ProgramOutput::kFile)
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Comes after the standard output actions, which run in order: output sent to our standard
    // error keeps going there even when errors go to a file.
    if (!options.errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The signals are held here while the child is registered; the child itself must not
    // inherit that mask, or the handler's SIGTERM (and a terminal's Ctrl+C) would never reach it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int spawned;
    {
        SignalsHeld held;
        spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
        if (spawned == 0) StopOnSignal(pid);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (options.input) {
        // With our read end closed, writing to a child that has quit fails instead of blocking on
        // a full pipe.
        close(pipeFds[0]);
        if (spawned == 0) {
            // A program that quits before reading must not end this process with SIGPIPE.
            struct sigaction ignore = {}, previous;
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, &previous);
            const std::string& input = *options.input;
            for (size_t done = 0; done < input.size();) {
                const ssize_t n = write(pipeFds[1], input.data() + done, input.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += size_t(n);
            }
            sigaction(SIGPIPE, &previous, nullptr);
        }
        // Must precede the wait: a child that reads to the end of its input would otherwise never
        // finish.
        close(pipeFds[1]);
    }
    if (spawned != 0) {
        // posix_spawn returns its error number rather than setting errno.
        result.problem = "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the pid may be given to another process, so it must not stay registered.
    StopOnSignal(0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string FindInPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry means the current folder.
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}
