// Removing a build's temporary files from a signal handler, with async-signal-safe calls only.
#include "interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 taken and being filled, 2 to remove on a signal
    bool folder = false;
    int folderFd = -1;
    char path[PATH_MAX];
};
Slot slots[4];
std::atomic<pid_t> child{0};

// getdents64's record; glibc's readdir may allocate, so the handler reads the folder itself.
struct DirectoryRecord {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

void EmptyFolder(int fd) {
    alignas(8) static char buffer[8192];
    // Removing names while reading may shift the rest: read again from the start until only
    // "." and ".." remain (a bounded number of rounds, in case a name cannot be removed).
    for (int round = 0; round < 64; ++round) {
        if (lseek(fd, 0, SEEK_SET) != 0) return;
        bool removed = false;
        for (;;) {
            const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const DirectoryRecord* record = reinterpret_cast<const DirectoryRecord*>(buffer + at);
                at += record->length;
                if (std::strcmp(record->name, ".") == 0 || std::strcmp(record->name, "..") == 0) continue;
                if (unlinkat(fd, record->name, 0) == 0) removed = true;
            }
        }
        if (!removed) return;
    }
}

void OnSignal(int signal) {
    const int savedErrno = errno;
    // The signer first, and waited for: one still running could write its output again after
    // the files are gone.
    if (pid_t running = child.load()) {
        kill(running, SIGKILL);
        waitpid(running, nullptr, 0);
    }
    for (Slot& slot : slots) {
        if (slot.state.load() != 2) continue;
        if (slot.folder) {
            EmptyFolder(slot.folderFd);
            rmdir(slot.path);
        } else {
            unlink(slot.path);
        }
    }
    errno = savedErrno;
    // The handler was reset on entry (SA_RESETHAND): raised again, the signal ends the process
    // as soon as the handler returns, and whoever started it sees which signal it was.
    raise(signal);
}

}  // namespace

void RemoveTemporariesOnSignal() {
    for (int signal : kSignals) {
        struct sigaction now;
        if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        action.sa_flags = SA_RESETHAND;
        sigfillset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

int RemoveOnSignal(const std::string& path, bool folder) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < int(sizeof slots / sizeof slots[0]); ++i) {
        int expected = 0;
        if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
        Slot& slot = slots[i];
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.folder = folder;
        slot.folderFd = folder ? open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        slot.state.store(2);
        return i;
    }
    return -1;
}

void Forget(int slot) {
    if (slot < 0) return;
    SignalsHeld held;
    slots[slot].state.store(1);
    if (slots[slot].folderFd >= 0) close(slots[slot].folderFd);
    slots[slot].folderFd = -1;
    slots[slot].state.store(0);
}

void StopOnSignal(pid_t running) { child.store(running); }

SignalsHeld::SignalsHeld() {
    sigset_t all;
    sigemptyset(&all);
    for (int signal : kSignals) sigaddset(&all, signal);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
