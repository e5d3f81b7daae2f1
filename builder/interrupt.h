// A build stopped by a signal leaves no temporary file behind: the signal handler removes them.
#ifndef MKINSTALLER_INTERRUPT_H
#define MKINSTALLER_INTERRUPT_H

#include <signal.h>
#include <sys/types.h>

#include <string>

// From now on SIGINT, SIGTERM and SIGHUP (those not ignored) remove the registered files and
// folders, stop the running child and end the process by the same signal.
void RemoveTemporariesOnSignal();

// Registers a file, or a folder with the files directly in it, to remove on a signal; the
// slot to forget it by, -1 when none is free.
int RemoveOnSignal(const std::string& path, bool folder);
void Forget(int slot);

// The child a signal stops too (it could still write a temporary file), 0 for none.
void StopOnSignal(pid_t child);

// While one lives, this thread takes no signal: a temporary made and registered in its scope
// cannot be left between the two.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();

private:
    sigset_t previous_;
};

#endif
