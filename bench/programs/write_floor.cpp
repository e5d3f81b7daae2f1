// Wine's floor for writing a package: creates each file and writes it with one WriteFile, from
// bytes already in memory. usage: write_floor LIST DEST (LIST: one source path a line)
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream list(argv[1]);
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    for (std::string path; std::getline(list, path);) {
        if (path.empty()) continue;
        std::ifstream in(path, std::ios::binary);
        files.push_back({path.substr(path.find_last_of("\\/") + 1),
                         std::string(std::istreambuf_iterator<char>(in), {})});
    }
    for (const auto& [name, bytes] : files) {
        std::string target = std::string(argv[2]) + "\\" + name;
        HANDLE f = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) return 3;
        DWORD written = 0;
        if (!WriteFile(f, bytes.data(), (DWORD)bytes.size(), &written, nullptr) || written != bytes.size())
            return 4;
        CloseHandle(f);
    }
    return 0;
}
