// The kit looked for where --kit says, beside the program or installed, and its stubs, shared resources and string tables.
#include "kit.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "codepage.h"
#include "ids.h"
#include "package.h"
#include "package_format.h"
#include "package_resources.h"
#include "pe_resources.h"

namespace {

// Follows symbolic links, so a link to a regular file counts; a folder, a dangling link or a path
// that cannot be examined all read as absent.
bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ProgramFolder() {
    char self[PATH_MAX];
    // readlink writes no terminating zero, so one byte of the buffer is kept back for the one
    // added below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // Without /proc the search falls back to the current folder.
    if (n <= 0) return ".";
    self[n] = 0;
    std::string path(self);
    // A program directly in the root folder gives an empty string here, which still works: FindKit
    // appends "/share/mkinstaller" to it.
    return path.substr(0, path.find_last_of('/'));
}

// length counts UTF-16 units, not bytes, so 2 * length bytes must be readable at at; no terminator
// is looked for.
std::string Text(const uint8_t* at, size_t length) {
    std::u16string units;
    // Joined byte by byte, low one first, so neither alignment nor the host's byte order matters:
    // 0x1F 0x04 becomes 0x041F.
    for (size_t k = 0; k < length; ++k) units.push_back(char16_t(at[2 * k] | at[2 * k + 1] << 8));
    return Utf8(units);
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
    // The first place with a stub.exe wins. Only that file is looked for, so a kit found here may
    // still lack others; KitLacks checks those once the package is known.
    for (const std::string& place : places)
        if (IsFile(place + "/stub.exe")) {
            kit->dir = place;
            return "";
        }
    return given.empty() ? "the stub's compiled code (stub.exe) was not found beside the program"
                         : "--kit " + given + " holds no kit (no stub.exe there)";
}

std::string KitStub(const Kit& kit, bool unicode, bool packed) {
    return kit.dir + (unicode ? "/stub-unicode" : "/stub") + (packed ? "-lzma.exe" : ".exe");
}

// stub-basic.exe is built without the steps these keys ask for (SETUP_BASIC): it must never
// be given a package that takes one of them.
static bool TakesOptionSteps(const Package& p) {
    return p.unattended || p.msiExitCodes || p.launch != "installer" || p.registers;
}

// Unicode or compression rules the basic stub out before the option keys matter. KitLacks and the
// build both choose through this overload, so the file checked is the one used.
std::string KitStub(const Kit& kit, const Package& p) {
    if (!p.unicode && p.compression == "none" && !TakesOptionSteps(p)) return kit.dir + "/stub-basic.exe";
    return KitStub(kit, p.unicode, p.compression != "none");
}

std::string KitUninstaller(const Kit& kit, bool unicode) {
    return kit.dir + (unicode ? "/uninstall-unicode.exe" : "/uninstall.exe");
}

std::string SharedResourcesPath(const Kit& kit, const Language& language, bool uninstaller) {
    static const std::string kInstallerPrefix = "common-";
    const std::string name = language.sharedResources;
    // Only the prefix is swapped, so the language's suffix survives: common-resources-en.res
    // becomes uninstall-resources-en.res. A name without the prefix is returned unchanged even for
    // the uninstaller.
    if (uninstaller && name.compare(0, kInstallerPrefix.size(), kInstallerPrefix) == 0)
        return kit.dir + "/uninstall-" + name.substr(kInstallerPrefix.size());
    return kit.dir + "/" + name;
}

std::string ReadSharedResources(const Kit& kit, const Language& language, std::vector<ResourceItem>* items,
                                bool uninstaller) {
    const std::string path = SharedResourcesPath(kit, language, uninstaller);
    std::string bytes;
    if (!ReadWhole(path, &bytes)) return "cannot read " + path;
    std::string problem = ReadResFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), items);
    return problem.empty() ? "" : path + ": " + problem;
}

// Reads and parses the whole resource file on each call; text is left untouched on failure.
std::string KitString(const Kit& kit, unsigned id, std::string* text, const Language& language) {
    std::vector<ResourceItem> items;
    std::string problem = ReadSharedResources(kit, language, &items);
    if (!problem.empty()) return problem;
    size_t length = 0;
    if (const uint8_t* at = FindStringEntry(items, id, &length, language.id)) {
        *text = Text(at, length);
        return "";
    }
    return SharedResourcesPath(kit, language) + ": no string " + std::to_string(id);
}

std::string ReadKitTexts(const Kit& kit, KitTexts* texts) {
    for (const Language& language : KnownLanguages()) {
        // A missing file for the default language is not skipped: the read below then fails and
        // reports its path.
        if (!IsFile(SharedResourcesPath(kit, language)) && language.id != SETUP_LANGUAGE) continue;
        std::vector<ResourceItem> items;
        std::string problem = ReadSharedResources(kit, language, &items);
        if (!problem.empty()) return problem;
        KitLanguageTexts& mine = (*texts)[language.code];
        size_t length = 0;
        const uint8_t* greeting = FindStringEntry(items, IDS_WELCOME, &length, language.id);
        if (!greeting) return SharedResourcesPath(kit, language) + ": no string " + std::to_string(IDS_WELCOME);
        mine.greeting = Text(greeting, length);
        for (const ResourceItem& item : items) {
            // String tables are stored as numbered blocks, so resources of another type or named
            // by a string hold no messages.
            if (item.type.isName || item.type.number != SETUP_STRING_TYPE || item.name.isName) continue;
            for (unsigned index = 0; index < 16; ++index) {
                size_t length = 0;
                // Block n holds the 16 ids from (n - 1) * 16: block 3 covers 32 to 47. Ids for
                // which no entry is found are passed over.
                const unsigned id = (item.name.number - 1u) * 16 + index;
                if (const uint8_t* at = FindStringEntry(items, id, &length, language.id))
                    mine.messages.push_back(Text(at, length));
            }
        }
    }
    return "";
}

// Returns the first thing lacking, so the order decides which message the user sees: the checks
// tied to a key come first and name that key.
std::string KitLacks(const Kit& kit, const Package& p) {
    if (p.unicode && !IsFile(KitStub(kit, true)))
        return "the kit in " + kit.dir + " has no Unicode stub (stub-unicode.exe), which Unicode = yes needs";
    if (p.compression != "none" && !IsFile(KitStub(kit, p)))
        return "the kit in " + kit.dir + " has no stub that decodes packed payloads (" + KitStub(kit, p) +
               "), which Compression = " + p.compression + " needs";
    if (p.uninstaller && !IsFile(KitUninstaller(kit, p.unicode)))
        return "the kit in " + kit.dir + " has no uninstaller (" + KitUninstaller(kit, p.unicode) +
               "), which Uninstaller = yes needs";
    for (const LanguageTexts& texts : PackageLanguages(p)) {
        // FindLanguage gives nullptr for an unknown code, so the package must have passed its
        // checks first; Run calls this only after the diagnostics allow the build.
        const Language& language = *FindLanguage(texts.language);
        if (!IsFile(SharedResourcesPath(kit, language)))
            return "the kit in " + kit.dir + " has no " + language.name + " texts (" + language.sharedResources +
                   "), which Languages = " + texts.language + " needs";
        if (p.uninstaller && !IsFile(SharedResourcesPath(kit, language, true)))
            return "the kit in " + kit.dir + " has no " + language.name + " texts for the uninstaller (" +
                   SharedResourcesPath(kit, language, true) + "), which Uninstaller = yes needs";
    }
    // Unicode and packed stubs were dealt with above, so this is about the plain ones. FindKit saw
    // stub.exe but not stub-basic.exe. The substr drops the folder and its slash from the message.
    if (!IsFile(KitStub(kit, p)))
        return "the kit in " + kit.dir + " has no " + KitStub(kit, p).substr(kit.dir.size() + 1) +
               ", which a package without options is written from";
    return "";
}
