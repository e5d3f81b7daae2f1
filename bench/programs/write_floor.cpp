// Wine's write limit for a package, timed inside one process.
// Every listed file written into DEST by one strategy, the writes timed with
// QueryPerformanceCounter, not the process start.
// usage: write_floor STRATEGY LIST DEST [SETUP_EXE]   (LIST: one source path a line)
// STRATEGY: map     one WriteFile of the whole file from a mapping, CREATE_ALWAYS
//           chunks  WriteFile of kChunk bytes at a time from a mapping, CREATE_ALWAYS
//           buffer  ReadFile/WriteFile through a kChunk buffer, CREATE_ALWAYS
//           new     as map, but CREATE_NEW: no truncation of the new file (as the stub
//                   writes a file with nothing in its place)
// With SETUP_EXE, its progress dialog (from its own template) is shown, and before each file
// its progress line is set to its IDS_WRITING text naming the file, with WM_SETTEXT to the
// static control, as the installer does on its dialog's thread; that time counts as a write's.
// prints "writes_ms loop_ms files bytes": writes_ms sums, per file, the time from creating the
// target to closing it (the source's reads or page faults included, since they happen in the
// writes); loop_ms is the whole loop with opening and mapping the sources.
#include <windows.h>

#include "ids.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const DWORD kChunk = 1 << 20;

double NowMs() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

enum class Strategy { Map, Chunks, Buffer, New };

bool ParseStrategy(const std::string& name, Strategy* strategy) {
    if (name == "map") *strategy = Strategy::Map;
    else if (name == "chunks") *strategy = Strategy::Chunks;
    else if (name == "buffer") *strategy = Strategy::Buffer;
    else if (name == "new") *strategy = Strategy::New;
    else return false;
    return true;
}

bool WriteAll(HANDLE file, const char* bytes, DWORD size, DWORD piece) {
    for (DWORD done = 0; done < size;) {
        DWORD n = size - done < piece ? size - done : piece, written = 0;
        if (!WriteFile(file, bytes + done, n, &written, nullptr) || written != n) return false;
        done += n;
    }
    return true;
}

INT_PTR CALLBACK Progress(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The stub's progress dialog, shown and painted, and its "%s" text; nullptr when it cannot be.
HWND OpenProgress(const char* setup, std::string* writing) {
    HMODULE templates = LoadLibraryExA(setup, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!templates) return nullptr;
    char text[256];
    if (!LoadStringA(templates, IDS_WRITING, text, sizeof text)) return nullptr;
    *writing = text;
    if (writing->find("%s") == std::string::npos) return nullptr;
    HWND dialog = CreateDialogParamA(templates, MAKEINTRESOURCEA(IDD_PROGRESS), nullptr, Progress, 0);
    if (!dialog) return nullptr;
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&message);
    return dialog;
}

}  // namespace

int main(int argc, char** argv) {
    Strategy strategy;
    if ((argc != 4 && argc != 5) || !ParseStrategy(argv[1], &strategy)) return 2;
    std::string writing;
    HWND progress = argc == 5 ? OpenProgress(argv[4], &writing) : nullptr;
    if (argc == 5 && !progress) return 7;
    std::vector<std::string> paths;
    std::ifstream list(argv[2]);
    for (std::string path; std::getline(list, path);)
        if (!path.empty()) paths.push_back(path);
    std::vector<char> buffer(strategy == Strategy::Buffer ? kChunk : 0);
    double writesMs = 0, bytes = 0;
    const double loopStart = NowMs();
    for (const std::string& path : paths) {
        HANDLE source = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    0, nullptr);
        if (source == INVALID_HANDLE_VALUE) return 3;
        const DWORD size = GetFileSize(source, nullptr);
        HANDLE mapping = nullptr;
        const char* mapped = nullptr;
        if (strategy != Strategy::Buffer && size) {
            mapping = CreateFileMappingA(source, nullptr, PAGE_READONLY, 0, 0, nullptr);
            mapped = mapping ? (const char*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
            if (!mapped) return 4;
        }
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        const std::string target = std::string(argv[3]) + "\\" + name;
        const double start = NowMs();
        if (progress) {
            std::string line = writing;
            line.replace(line.find("%s"), 2, name);
            SendDlgItemMessageA(progress, IDC_PROGRESS_TEXT, WM_SETTEXT, 0, (LPARAM)line.c_str());
        }
        HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr,
                                  strategy == Strategy::New ? CREATE_NEW : CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 5;
        bool ok = true;
        switch (strategy) {
            case Strategy::Map:
            case Strategy::New:
                ok = WriteAll(file, mapped, size, size ? size : 1);
                break;
            case Strategy::Chunks:
                ok = WriteAll(file, mapped, size, kChunk);
                break;
            case Strategy::Buffer:
                for (DWORD got = 0; ok && ReadFile(source, buffer.data(), kChunk, &got, nullptr) && got > 0;)
                    ok = WriteAll(file, buffer.data(), got, got);
                break;
        }
        if (!CloseHandle(file) || !ok) return 6;
        writesMs += NowMs() - start;
        bytes += size;
        if (mapped) UnmapViewOfFile(mapped);
        if (mapping) CloseHandle(mapping);
        CloseHandle(source);
    }
    std::printf("%.1f %.1f %u %.0f\n", writesMs, NowMs() - loopStart, (unsigned)paths.size(), bytes);
    return 0;
}
