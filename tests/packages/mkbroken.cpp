// mkbroken: writes deliberately damaged test installers with mkinstaller's own image writer, skipping every check.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "codepage.h"
#include "image_writer.h"
#include "package.h"
#include "rules.h"

namespace {

const char kUsage[] =
    "usage: mkbroken -o Setup.exe --kit DIR [--product NAME] [--main FILE] [--notice TEXTFILE] [--source DIR]\n"
    "                [--folder F]... [--file ENTRY[=PATH]]... [--no-payload ENTRY]... [--drop TYPE:ID]...\n"
    "The notice is stored byte for byte; an entry named by --no-payload is listed without its bytes;\n"
    "--drop removes a shared resource (e.g. 5:13, the progress dialog).\n";

int Fail(const std::string& problem) {
    std::fprintf(stderr, "mkbroken: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Package p;
    std::string output, source = ".", kitDir;
    std::vector<std::string> noPayload, fileArgs;
    std::vector<std::pair<unsigned, unsigned>> drops;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Fail("missing value after " + a);
        const std::string v = argv[++i];
        if (a == "-o") output = v;
        else if (a == "--product") p.productName = v;
        else if (a == "--main") p.mainProgram = v;
        else if (a == "--source") source = v;
        else if (a == "--kit") kitDir = v;
        else if (a == "--folder") p.folders.push_back(v);
        else if (a == "--file") fileArgs.push_back(v);
        else if (a == "--no-payload") noPayload.push_back(v);
        else if (a == "--notice") {
            if (!ReadWhole(v, &p.notice)) return Fail("cannot read " + v);
        } else if (a == "--drop") {
            unsigned type = 0, id = 0;
            if (std::sscanf(v.c_str(), "%u:%u", &type, &id) != 2) return Fail("--drop takes TYPE:ID");
            drops.push_back({type, id});
        } else {
            return Fail("unknown option " + a);
        }
    }
    if (output.empty()) return Fail("no output file (-o)");
    p.intro = "Перед установкой программы " + p.productName + " согласитесь c:";
    p.description = "Установка " + p.productName;
    for (const std::string& item : fileArgs) {
        PackageFile f;
        size_t equals = item.find('=');
        f.entry = item.substr(0, equals);
        std::string path = equals == std::string::npos ? source + "/" + f.entry : item.substr(equals + 1);
        for (char& c : f.entry)
            if (c == '/') c = '\\';
        char mapped[512];
        MapResourceName(f.entry.c_str(), mapped, sizeof mapped);
        f.payloadName = UpperCase(mapped);
        bool listedOnly = false;
        for (const std::string& n : noPayload) listedOnly |= n == item;
        if (!listedOnly) {
            struct stat info;
            if (stat(path.c_str(), &info) != 0) return Fail("cannot read " + path);
            f.source = path;
            f.size = uint64_t(info.st_size);
        }
        p.files.push_back(f);
    }

    Kit kit;
    std::string problem = FindKit(kitDir, &kit);
    std::vector<ResourceItem> items;
    if (problem.empty()) problem = CollectResources(kit, p, &items);
    for (const auto& [type, id] : drops)
        for (size_t i = 0; i < items.size(); ++i)
            if (!items[i].type.isName && items[i].type.number == type && !items[i].name.isName &&
                items[i].name.number == id)
                items.erase(items.begin() + long(i--));
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(output).parent_path(), ignored);
    if (problem.empty()) problem = WriteSetupImage(kit, std::move(items), output, nullptr);
    if (!problem.empty()) {
        std::fprintf(stderr, "mkbroken: %s\n", problem.c_str());
        return 1;
    }
    chmod(output.c_str(), 0755);
    return 0;
}
