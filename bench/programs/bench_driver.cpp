// Times one installer run under Wine, clicked through as fast as a driver can.
// Our Setup.exe, an NSIS installer through its licence, directory and instfiles pages, or any
// program as it is.
// Prints "elapsed_ms peak_kib exit_code"; the phases of a clicked run go to standard error as
// "phases MODE name=ms ..." (ms since the start; 0 for a phase the driver did not see). An
// uninstall prints "elapsed_ms peak_kib exit_code gone_ms": gone_ms is when its folder had gone,
// which a program that leaves the last of its work to another process reaches after its exit.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"

namespace {

double NowMs() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

// When each step of a run was first seen, in the order the steps come.
class Phases {
public:
    explicit Phases(double start) : start_(start) {}
    void Mark(const char* name) { marks_.emplace_back(name, NowMs() - start_); }
    void Print(const char* mode, const std::vector<const char*>& names) const {
        std::string line = std::string("phases ") + mode;
        for (const char* name : names) {
            double at = 0;
            for (const auto& mark : marks_)
                if (mark.first == name) at = mark.second;
            char field[64];
            std::snprintf(field, sizeof field, " %s=%.1f", name, at);
            line += field;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }

private:
    double start_;
    std::vector<std::pair<std::string, double>> marks_;
};

// A window's own text, read without a message: the installer's thread is busy writing, and a
// sent message would wait for it (and stall the driver) instead of showing what it shows then.
std::wstring TextNow(HWND window) {
    wchar_t text[512] = {};
    InternalGetWindowText(window, text, 512);
    return text;
}

// The start of the progress text that names a file being written ("...: %s ..."), read from
// the installer's own strings, so the driver knows it whatever the language.
std::wstring WritingPrefix(const std::string& setupExe) {
    HMODULE module = LoadLibraryExA(setupExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return L"";
    wchar_t text[256] = {};
    LoadStringW(module, IDS_WRITING, text, 256);
    FreeLibrary(module);
    std::wstring prefix = text;
    return prefix.substr(0, prefix.find(L"%s"));
}

// Our installer: welcome (OK), folder (the target typed in, OK), then the progress dialog,
// whose text names the first file once every payload is verified.
class OursRun {
public:
    OursRun(const std::string& folder, const std::wstring& writingPrefix, Phases* phases)
        : folder_(folder), writingPrefix_(writingPrefix), phases_(phases) {}

    void Step(const Installer& installer) {
        if (!welcomeDone_) {
            if (HWND w = FindWindowOf(installer, IsWelcomeDialog)) {
                phases_->Mark("welcome");
                PostCommand(w, IDOK);
                welcomeDone_ = true;
            }
            return;
        }
        if (!folderDone_) {
            if (HWND f = FindWindowOf(installer, IsFolderDialog)) {
                phases_->Mark("folder");
                SetItemText(f, IDC_FOLDER_EDIT, folder_);
                PostCommand(f, IDOK);
                folderDone_ = true;
            }
            return;
        }
        HWND progress = FindWindowOf(installer, IsProgressDialog);
        if (progress && !progressSeen_) {
            phases_->Mark("progress");
            progressSeen_ = true;
        }
        if (progress && !named_) {
            const std::wstring text = TextNow(GetDlgItem(progress, IDC_PROGRESS_TEXT));
            if (!writingPrefix_.empty() && text.compare(0, writingPrefix_.size(), writingPrefix_) == 0) {
                phases_->Mark("named");
                named_ = true;
            }
        }
        if (progressSeen_ && !progress && !gone_) {
            phases_->Mark("gone");
            gone_ = true;
        }
        if (HWND box = FindWindowOf(installer, IsMessageBox)) {
            std::fprintf(stderr, "message: %s\n", MessageBoxText(box).value_or("").c_str());
            PostCommand(box, IDOK);
        }
    }

private:
    std::string folder_;
    std::wstring writingPrefix_;
    Phases* phases_;
    bool welcomeDone_ = false, folderDone_ = false, progressSeen_ = false, named_ = false, gone_ = false;
};

// NSIS's ids (its exehead resource.h): the outer dialog holds the buttons, the current page
// is its child dialog.
const int kNsisLicenceText = 1000, kNsisProgress = 1004, kNsisDirectory = 1019;

enum class NsisPage { None, Licence, Directory, InstFiles };

HWND NsisInnerPage(HWND outer) { return FindWindowExW(outer, nullptr, L"#32770", nullptr); }

NsisPage NsisPageOf(HWND outer) {
    HWND page = NsisInnerPage(outer);
    if (!page) return NsisPage::None;
    if (GetDlgItem(page, kNsisDirectory)) return NsisPage::Directory;
    if (GetDlgItem(page, kNsisProgress)) return NsisPage::InstFiles;
    if (GetDlgItem(page, kNsisLicenceText)) return NsisPage::Licence;
    return NsisPage::None;
}

bool IsNsisWindow(HWND window) { return HasClass(window, L"#32770") && NsisPageOf(window) != NsisPage::None; }

// An NSIS installer with "Page license", "Page directory", "Page instfiles": "I Agree", the
// folder typed in and "Install", then "Close" once the instfiles page enables it.
class NsisRun {
public:
    NsisRun(const std::string& folder, Phases* phases) : folder_(folder), phases_(phases) {}

    void Step(const Installer& installer) {
        HWND outer = FindWindowOf(installer, IsNsisWindow);
        if (!outer) return;
        const NsisPage page = NsisPageOf(outer);
        if (page == NsisPage::Licence && !licenceDone_) {
            phases_->Mark("licence");
            PostCommand(outer, IDOK);
            licenceDone_ = true;
        } else if (page == NsisPage::Directory && !directoryDone_) {
            phases_->Mark("directory");
            SetItemText(NsisInnerPage(outer), kNsisDirectory, folder_);
            PostCommand(outer, IDOK);
            directoryDone_ = true;
        } else if (page == NsisPage::InstFiles && !closeDone_) {
            if (!instFilesSeen_) {
                phases_->Mark("instfiles");
                instFilesSeen_ = true;
            }
            // Disabled while the files are written; enabled, as "Close", once they are.
            if (IsWindowEnabled(GetDlgItem(outer, IDOK))) {
                phases_->Mark("done");
                PostCommand(outer, IDOK);
                closeDone_ = true;
            }
        }
    }

private:
    std::string folder_;
    Phases* phases_;
    bool licenceDone_ = false, directoryDone_ = false, instFilesSeen_ = false, closeDone_ = false;
};

}  // namespace

// usage: bench_driver ours SETUP_EXE FOLDER | bench_driver nsis EXE FOLDER
//        | bench_driver run EXE [ARGUMENTS] | bench_driver uninstall EXE FOLDER [ARGUMENTS]
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    if ((mode == "ours" && argc != 4) || (mode == "nsis" && argc != 4) || (mode == "uninstall" && argc < 4) ||
        (mode != "ours" && mode != "nsis" && mode != "run" && mode != "uninstall"))
        return 2;
    std::string arguments;
    for (int i = mode == "uninstall" ? 4 : 3; (mode == "run" || mode == "uninstall") && i < argc; ++i)
        arguments += (arguments.empty() ? "" : " ") + std::string(argv[i]);
    Installer installer;
    std::string error;
    const std::wstring writingPrefix = mode == "ours" ? WritingPrefix(argv[2]) : L"";
    // The driver's own window-system start-up (Wine's display driver, its connection to the X
    // server) happens at its first window call: made here, before the clock starts, it neither
    // delays seeing the first dialog nor competes with the installer's own start in any mode.
    FindTopWindow(0, [](HWND) { return false; });
    const double start = NowMs();
    Phases phases(start);
    OursRun ours(mode == "ours" ? argv[3] : "", writingPrefix, &phases);
    NsisRun nsis(mode == "nsis" ? argv[3] : "", &phases);
    if (!installer.Start(argv[2], "", &error, arguments)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    SIZE_T peakKiB = 0;
    // Polled every millisecond: the peak working set of the last moments may escape.
    while (installer.Running() && NowMs() - start < 600000) {
        PROCESS_MEMORY_COUNTERS counters = {};
        if (GetProcessMemoryInfo(installer.Handle(), &counters, sizeof counters) &&
            counters.PeakWorkingSetSize / 1024 > peakKiB)
            peakKiB = counters.PeakWorkingSetSize / 1024;
        if (mode == "ours") ours.Step(installer);
        if (mode == "nsis") nsis.Step(installer);
        Sleep(1);
    }
    const double end = NowMs();
    phases.Mark("exit");
    long code = installer.WaitExit(0);
    if (mode == "ours") phases.Print("ours", {"welcome", "folder", "progress", "named", "gone", "exit"});
    if (mode == "nsis") phases.Print("nsis", {"licence", "directory", "instfiles", "done", "exit"});
    if (mode == "uninstall") {
        // Polled as the run was; a folder still there after a minute counts as never gone (0).
        double gone = 0;
        while (gone == 0 && NowMs() - start < 60000) {
            if (GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES) gone = NowMs() - start;
            else Sleep(1);
        }
        std::printf("%.1f %lu %ld %.1f\n", end - start, (unsigned long)peakKiB, code, gone);
        return code == -1 ? 4 : 0;
    }
    std::printf("%.1f %lu %ld\n", end - start, (unsigned long)peakKiB, code);
    return code == -1 ? 4 : 0;
}
