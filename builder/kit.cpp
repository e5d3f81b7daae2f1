// The kit looked for where --kit says, beside the program or installed, and its string table read from the compiled resources.
#include "kit.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "codepage.h"
#include "package.h"
#include "package_format.h"
#include "package_resources.h"
#include "pe_resources.h"

namespace {

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ProgramFolder() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = 0;
    std::string path(self);
    return path.substr(0, path.find_last_of('/'));
}

}  // namespace

std::string FindKit(const std::string& given, Kit* kit) {
    std::vector<std::string> places;
    if (!given.empty()) {
        places.push_back(given);
    } else {
        const std::string here = ProgramFolder();
        places.push_back(here + "/share/mkinstaller");
        places.push_back(here + "/../share/mkinstaller");
    }
    for (const std::string& place : places)
        if (IsFile(place + "/stub.exe")) {
            kit->dir = place;
            return "";
        }
    return given.empty() ? "the stub's compiled code (stub.exe) was not found beside the program"
                         : "--kit " + given + " holds no kit (no stub.exe there)";
}

std::string KitString(const Kit& kit, unsigned id, std::string* text) {
    const std::string path = kit.dir + "/common-resources.res";
    std::string bytes;
    std::vector<ResourceItem> items;
    if (!ReadWhole(path, &bytes)) return "cannot read " + path;
    std::string problem = ReadResFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), &items);
    if (!problem.empty()) return path + ": " + problem;
    size_t length = 0;
    if (const uint8_t* at = FindStringEntry(items, id, &length)) {
        std::u16string units;
        for (size_t k = 0; k < length; ++k) units.push_back(char16_t(at[2 * k] | at[2 * k + 1] << 8));
        *text = Utf8(units);
        return "";
    }
    return path + ": no string " + std::to_string(id);
}
