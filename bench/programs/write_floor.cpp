// Wine's floor for writing a package: maps each source file, creates its target and writes it
// with one WriteFile, as the installer does from its mapped image.
// usage: write_floor LIST DEST (LIST: one source path a line)
#include <windows.h>

#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream list(argv[1]);
    for (std::string path; std::getline(list, path);) {
        if (path.empty()) continue;
        HANDLE source = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (source == INVALID_HANDLE_VALUE) return 3;
        DWORD size = GetFileSize(source, nullptr);
        HANDLE mapping = size ? CreateFileMappingA(source, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
        const void* bytes = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (size && !bytes) return 4;
        std::string target = std::string(argv[2]) + "\\" + path.substr(path.find_last_of('\\') + 1);
        HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 5;
        DWORD written = 0;
        if (!WriteFile(file, bytes, size, &written, nullptr) || written != size) return 6;
        CloseHandle(file);
        if (bytes) UnmapViewOfFile(bytes);
        if (mapping) CloseHandle(mapping);
        CloseHandle(source);
    }
    return 0;
}
