// libFuzzer target: mkinstaller's reading of a package description and its notice, under ASan/UBSan.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "description.h"
#include "messages.h"
#include "package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string dir = [] {
        char pattern[] = "/tmp/package-fuzz.XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    // The first half is the description, the rest its notice.
    size_t half = size / 2;
    const std::string ini = dir + "/package.ini", notice = dir + "/notice.txt";
    if (FILE* f = std::fopen(ini.c_str(), "wb")) {
        std::fwrite("[Package]\nNotice = notice.txt\n", 1, 30, f);
        std::fwrite(data, 1, half, f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(notice.c_str(), "wb")) {
        std::fwrite(data + half, 1, size - half, f);
        std::fclose(f);
    }
    // Source stays this folder whatever the input says: a pattern under "Source = /" would
    // walk the whole machine.
    static const std::vector<Override> pinned = [] {
        Override source;
        ParseOverride("Package.Source=" + dir, &source);
        return std::vector<Override>{source};
    }();
    Package package;
    std::vector<Diagnostic> diagnostics;
    ReadPackage(ini, kWelcome, &package, &diagnostics, pinned);
    return 0;
}
