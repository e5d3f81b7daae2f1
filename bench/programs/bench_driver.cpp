// Times one installer run under Wine: our Setup.exe clicked through as fast as a driver can, or
// any program with its arguments; prints "elapsed_ms peak_kib exit_code".
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "driver.h"

namespace {

double NowMs() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

}  // namespace

// usage: bench_driver ours SETUP_EXE FOLDER | bench_driver run EXE [ARGUMENTS]
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool ours = std::string(argv[1]) == "ours";
    if (ours && argc != 4) return 2;
    std::string arguments;
    for (int i = 3; !ours && i < argc; ++i) arguments += (arguments.empty() ? "" : " ") + std::string(argv[i]);
    Installer installer;
    std::string error;
    const double start = NowMs();
    if (!installer.Start(argv[2], "", &error, arguments)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    SIZE_T peakKiB = 0;
    bool welcomeDone = false, folderDone = false;
    // When each dialog was first seen, for the log: where the time of a run goes. The first
    // file (Probe.exe in every bench package) appears only once every payload is verified:
    // the wait for it bounds the check's time.
    double welcomeAt = 0, folderAt = 0, progressAt = 0, progressGoneAt = 0, firstFileAt = 0;
    const std::string firstFile = ours ? std::string(argv[3]) + "\\Probe.exe" : "";
    // Polled every millisecond: the peak working set of the last moments may escape.
    while (installer.Running() && NowMs() - start < 600000) {
        PROCESS_MEMORY_COUNTERS counters = {};
        if (GetProcessMemoryInfo(installer.Handle(), &counters, sizeof counters) &&
            counters.PeakWorkingSetSize / 1024 > peakKiB)
            peakKiB = counters.PeakWorkingSetSize / 1024;
        if (ours && !welcomeDone) {
            if (HWND w = FindWindowOf(installer, IsWelcomeDialog)) {
                welcomeAt = NowMs() - start;
                PostCommand(w, IDOK);
                welcomeDone = true;
            }
        } else if (ours && !folderDone) {
            if (HWND f = FindWindowOf(installer, IsFolderDialog)) {
                folderAt = NowMs() - start;
                SetItemText(f, IDC_FOLDER_EDIT, argv[3]);
                PostCommand(f, IDOK);
                folderDone = true;
            }
        } else if (ours) {
            const bool progress = FindWindowOf(installer, IsProgressDialog) != 0;
            if (progressAt == 0 && progress) progressAt = NowMs() - start;
            if (progressAt != 0 && !progress && progressGoneAt == 0) progressGoneAt = NowMs() - start;
            if (progressAt != 0 && firstFileAt == 0 && GetFileAttributesA(firstFile.c_str()) != INVALID_FILE_ATTRIBUTES)
                firstFileAt = NowMs() - start;
            if (HWND box = FindWindowOf(installer, IsMessageBox)) {
                std::fprintf(stderr, "message: %s\n", MessageBoxText(box).value_or("").c_str());
                PostCommand(box, IDOK);
            }
        }
        Sleep(1);
    }
    const double end = NowMs();
    long code = installer.WaitExit(0);
    if (ours)
        std::fprintf(stderr, "ms: welcome %.1f folder %.1f progress %.1f to %.1f exit %.1f first_file %.1f\n",
                     welcomeAt, folderAt, progressAt, progressGoneAt, end - start, firstFileAt);
    std::printf("%.1f %lu %ld\n", end - start, (unsigned long)peakKiB, code);
    return code == -1 ? 4 : 0;
}
