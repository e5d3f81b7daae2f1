// A seam for unit.mkinstaller, preloaded into mkinstaller: records every fsync and rename in order, and fails the fsync of a file or of a folder on request.
//   FLUSH_SEAM_LOG=FILE    appends "fsync file PATH", "fsync folder PATH", "rename FROM TO"
//   FLUSH_SEAM_FAIL=file   fsync of a regular file fails with EIO; =folder, of a folder
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void Record(const char* what, const char* a, const char* b) {
    const char* log = getenv("FLUSH_SEAM_LOG");
    if (!log) return;
    FILE* f = fopen(log, "a");
    if (!f) return;
    fprintf(f, b ? "%s %s %s\n" : "%s %s\n", what, a, b);
    fclose(f);
}

int fsync(int fd) {
    struct stat info;
    char link[64], path[PATH_MAX] = "?";
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) path[n] = '\0';
    const int folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    Record(folder ? "fsync folder" : "fsync file", path, NULL);
    const char* fail = getenv("FLUSH_SEAM_FAIL");
    if (fail && strcmp(fail, folder ? "folder" : "file") == 0) {
        errno = EIO;
        return -1;
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real(fd);
}

int rename(const char* from, const char* to) {
    char fromPath[PATH_MAX], toFolder[PATH_MAX];
    // The target's folder resolved as /proc/self/fd names folders, so the log compares.
    const char* slash = strrchr(to, '/');
    char folder[PATH_MAX];
    snprintf(folder, sizeof folder, "%.*s", slash ? (int)(slash - to) : 1, slash ? to : ".");
    if (!realpath(folder, toFolder)) snprintf(toFolder, sizeof toFolder, "%s", folder);
    if (!realpath(from, fromPath)) snprintf(fromPath, sizeof fromPath, "%s", from);
    char target[2 * PATH_MAX];
    snprintf(target, sizeof target, "%s/%s", toFolder, slash ? slash + 1 : to);
    Record("rename", fromPath, target);
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}
