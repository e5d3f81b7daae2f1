// A package description read from its INI file, checked against what the installer can hold.
#ifndef MKINSTALLER_PACKAGE_H
#define MKINSTALLER_PACKAGE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codepage.h"
#include "package_format.h"

// A problem and where it is: line 0 is the whole file (or a --set option), column 0 the
// whole line. A warning has a name (warnings.h); an error has none.
struct Diagnostic {
    std::string file;
    int line = 0;
    bool error = true;
    std::string text;
    int column = 0;
    std::string name{};
};

// A key of the description given on the command line (--set SECTION.KEY=VALUE), read as if
// the description said it, in place of what the description says.
struct Override {
    std::string section, key, value;  // section and key in lower case
    std::string option;               // "--set SECTION.KEY", where its problems are reported
};

struct PackageFile {
    std::string entry;        // as stored, with backslashes (UTF-8)
    std::string source;       // path on this machine
    std::string payloadName;  // the mapped, fully upper-cased resource name (UTF-8)
    uint64_t size = 0;
    int line = 0;
    std::string pattern;      // the wildcard line that brought it, "" for a line of its own
};

// A language the installer speaks and the package's texts in it.
struct LanguageTexts {
    std::string language;  // its code, as Languages lists it
    std::string productName, intro, notice;  // UTF-8; notice already normalised
    std::string noticePath;  // the file its notice was read from; "" for none or the first language's
};

struct Package {
    std::string descriptionPath;
    // The first language's texts (LanguageTexts).
    std::string productName, mainProgram, intro, notice;  // UTF-8; notice already normalised
    std::string noticePath;
    int noticeLine = 0;
    // The languages as Languages lists them: the first one's texts are the ones above, the
    // others' in moreLanguages.
    std::string language = "ru";
    std::vector<LanguageTexts> moreLanguages;
    // The Unicode kit: every text stored and read as UTF-16, whatever the system's code page.
    bool unicode = false;
    std::string version = "6.0", description, copyright;
    unsigned versionParts[4] = {6, 0, 0, 0};
    unsigned codePage = 1251;
    bool unattended = false;  // the installer accepts /S, /P, /D= and /LOG=
    // ExitCodes = msi: 0, 1602 on cancel, 1603 on failure, 1618 beside another run of the product.
    bool msiExitCodes = false;
    // Launch: "installer" (the installer starts the program), "no", or "user" (through the shell).
    std::string launch = "installer";
    // Register = yes: the installer writes an Apps & Features entry under the product code
    // (given, or derived from the product name: DefaultProductCode) and an App Paths entry.
    bool registers = false;
    std::string publisher, productCode;  // UTF-8
    // Uninstall = FILE: the package file the entry's UninstallString names (with backslashes,
    // as stored); QuietUninstallArguments what QuietUninstallString adds behind it ("" for no
    // QuietUninstallString).
    std::string uninstall, quietUninstallArguments;
    // Uninstaller = yes: the kit's uninstaller, written for this package, is the package file
    // kUninstallerEntry (listed last, its source set only once the build writes it), and the
    // entry's uninstall commands name it.
    bool uninstaller = false;
    // What --winget writes: the winget package identifier, the licence and the installer's
    // download address; none changes the installer.
    std::string packageId, license, installerUrl;
    // Compression = lzma: the payloads packed (pack.h), decoded by the kit's packing stub.
    std::string compression = "none";
    std::vector<std::string> folders;  // in creation order, with backslashes
    std::vector<PackageFile> files;    // the main program first
    uint64_t payloadBytes = 0;
    // Every folder a pattern looked in: what it matches changes only when one of them does.
    std::vector<std::string> walkedFolders;
    // What the application manifest asks of Windows: the execution level as the manifest
    // spells it, and whether the dialogs use the common controls 6 (visual styles).
    std::string executionLevel = "requireAdministrator";
    bool visualStyles = true;
};

// The product code of a package that gives none: a GUID's shape, in braces and upper case,
// of the first 16 bytes of the SHA-256 of the product name's UTF-8 bytes, so that every build
// of the same product names the same Apps & Features entry.
std::string DefaultProductCode(const std::string& productName);

// The Apps & Features entry's EstimatedSize: the payload in KiB, rounded up.
uint64_t PayloadKib(const Package& p);

// Every language of the package, the first with the package's own texts, in their order.
std::vector<LanguageTexts> PackageLanguages(const Package& p);

// How the package's installer holds its texts.
TextForm PackageTextForm(const Package& p);

// What the checks of a package need of the kit in one language: the welcome dialog's greeting,
// with %s for the product name ("" to skip checking it), and the texts of its string table,
// which the ANSI installer loads through the code page (none: not checked).
struct KitLanguageTexts {
    std::string greeting;
    std::vector<std::string> messages;
};
// By language code; a language not there is not checked against the kit.
using KitTexts = std::map<std::string, KitLanguageTexts>;

// The file the uninstaller is installed as, and the switch of its silent run.
const char kUninstallerEntry[] = "Uninstall.exe";
const char kUninstallerQuietArguments[] = "/S";

const uint64_t kMaxPayloadBytes = uint64_t(SETUP_MAX_PAYLOAD_MIB) * 1024 * 1024;

// The whole file as bytes; false when it cannot be read.
bool ReadWhole(const std::string& path, std::string* bytes);

// Reads and checks the description; every problem found becomes a diagnostic. The package
// is usable only when no diagnostic is an error.
// kit is what the kit says in each language, which the package's texts are checked against.
// written are the files the build writes (the output, the dependency file): no pattern brings
// them, nor the description.
void ReadPackage(const std::string& path, const KitTexts& kit, Package* package, std::vector<Diagnostic>* diagnostics,
                 const std::vector<Override>& overrides = {}, const std::vector<std::string>& written = {});
// The same with the Russian greeting alone known of the kit: greetingFormat, with %s for the
// product name ("" to skip checking it).
void ReadPackage(const std::string& path, const std::string& greetingFormat, Package* package,
                 std::vector<Diagnostic>* diagnostics, const std::vector<Override>& overrides = {},
                 const std::vector<std::string>& written = {});

#endif
