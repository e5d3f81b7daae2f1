// Printing what a build found and made: the diagnostics sorted by file and line, the summary line, --json.
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "text_files.h"

namespace {

// Text as a JSON string: escaped, and bytes that are no UTF-8 (a path may hold any) as U+FFFD.
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (size_t length = Utf8SequenceLength(text, i)) {
            out.append(text, i, length);
            i += length;
            continue;
        } else {
            out += "\\ufffd";
        }
        ++i;
    }
    return out + "\"";
}

std::string Where(const Diagnostic& d) {
    std::string where = d.file;
    if (d.line > 0) where += ":" + std::to_string(d.line);
    if (d.line > 0 && d.column > 0) where += ":" + std::to_string(d.column);
    return where;
}

// What the run printed as errors and as warnings, for the --json summary.
std::vector<Diagnostic> printedErrors, printedWarnings;

std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : Json(text); }

std::string JsonList(const std::vector<Diagnostic>& list) {
    std::string out;
    for (const Diagnostic& d : list)
        out += std::string(out.empty() ? "" : ", ") + "{\"file\": " + JsonOrNull(d.file) +
               ", \"line\": " + std::to_string(d.line) + ", \"column\": " + std::to_string(d.column) +
               ", \"name\": " + JsonOrNull(d.name) + ", \"text\": " + Json(d.text) + "}";
    return "[" + out + "]";
}

// What Intune's Win32 app needs of a registered package, or null for one without an entry to
// detect the install by.
std::string IntuneJson(const Options& o, const Package& p) {
    if (!p.registers) return "null";
    std::string installer = o.output.empty() ? "Setup.exe" : std::filesystem::path(o.output).filename().string();
    if (installer.find_first_of(" \t") != std::string::npos) installer = "\"" + installer + "\"";
    // The folder every install proposes; an install the administrator moved (/D=, or an
    // earlier install found elsewhere) is not there.
    const std::string uninstall =
        p.uninstall.empty() ? "" : "\"%ProgramFiles%\\" + p.productName + "\\" + p.uninstall + "\"" +
                                       (p.quietUninstallArguments.empty() ? "" : " " + p.quietUninstallArguments);
    // The installer is a 32-bit program: what it writes under HKEY_LOCAL_MACHINE\SOFTWARE
    // lands in the 32-bit view, which the rule reads on a 64-bit system only when told to.
    const std::string detection =
        "{\"@odata.type\": \"#microsoft.graph.win32LobAppRegistryRule\", \"ruleType\": \"detection\", "
        "\"check32BitOn64System\": true, \"keyPath\": " +
        Json("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + p.productCode) +
        ", \"valueName\": \"DisplayVersion\", \"operationType\": \"string\", \"operator\": \"equal\", "
        "\"comparisonValue\": " + Json(p.version) + "}";
    const std::string codes = "[{\"code\": 0, \"type\": \"success\"}, {\"code\": 1602, \"type\": \"failed\"}, "
                              "{\"code\": 1603, \"type\": \"failed\"}, {\"code\": 1618, \"type\": \"retry\"}]";
    return "{\"install_command\": " + (p.unattended ? Json(installer + " /S") : "null") +
           ", \"uninstall_command\": " + JsonOrNull(uninstall) + ", \"detection\": " + detection +
           ", \"return_codes\": " + (p.msiExitCodes ? codes : "null") + "}";
}

}  // namespace

void PrintError(const std::string& problem) {
    std::fprintf(stderr, "mkinstaller: error: %s\n", problem.c_str());
    printedErrors.push_back({"", 0, true, problem});
}

int Fail(const std::string& problem) {
    PrintError(problem);
    return 1;
}

int Invalid(const std::string& problem) {
    PrintError(problem);
    return 2;
}

bool ReportDiagnostics(const Options& o, const std::string& descriptionPath, std::vector<Diagnostic>* diagnostics) {
    diagnostics->erase(std::remove_if(diagnostics->begin(), diagnostics->end(),
                                      [&](const Diagnostic& d) { return !d.error && o.offWarnings.count(d.name); }),
                       diagnostics->end());
    // Read in order: each file's problems by line, the description first, then the files as
    // they first come up.
    std::vector<std::string> files = {descriptionPath};
    for (const Diagnostic& d : *diagnostics)
        if (std::find(files.begin(), files.end(), d.file) == files.end()) files.push_back(d.file);
    auto rank = [&](const Diagnostic& d) { return std::find(files.begin(), files.end(), d.file) - files.begin(); };
    std::stable_sort(diagnostics->begin(), diagnostics->end(), [&](const Diagnostic& a, const Diagnostic& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.line < b.line;
    });
    bool failed = false;
    for (const Diagnostic& d : *diagnostics) {
        const bool error = d.error || o.werror;
        (error ? printedErrors : printedWarnings).push_back(d);
        if (!error && o.quiet) continue;
        std::fprintf(stderr, "%s: %s: %s%s\n", Where(d).c_str(), error ? "error" : "warning", d.text.c_str(),
                     error && !d.error ? " [-Werror]" : "");
        failed |= error;
    }
    return !failed;
}

// The packed bytes per byte of the files, in thousandths, rounded (1000 for no files).
static unsigned long long PackedThousandths(unsigned long long packed, unsigned long long raw) {
    return raw == 0 ? 1000 : (packed * 1000 + raw / 2) / raw;
}

// As the summary line gives it, "21.3%", and as a JSON number, "0.213".
static std::string PackedShare(unsigned long long thousandths) {
    return std::to_string(thousandths / 10) + "." + std::to_string(thousandths % 10) + "%";
}

static std::string PackedRatio(unsigned long long thousandths) {
    const std::string decimals = std::to_string(thousandths % 1000);
    return std::to_string(thousandths / 1000) + "." + std::string(3 - decimals.size(), '0') + decimals;
}

void Report(const Options& o, const Package& p, bool built, long long size, const std::string& digest,
            unsigned long long packedBytes, unsigned long long packedFrom) {
    const bool packed = p.compression != "none";
    const std::vector<LanguageTexts> languages = PackageLanguages(p);
    // Known once the description was read.
    const bool read = !p.descriptionPath.empty();
    if (o.json) {
        // The Apps & Features entry the installer writes, or null for a package without one.
        const std::string registered =
            p.registers ? "{\"product_code\": " + Json(p.productCode) + ", \"publisher\": " + JsonOrNull(p.publisher) +
                              ", \"display_version\": " + Json(p.version) +
                              ", \"estimated_size_kib\": " + std::to_string(PayloadKib(p)) + "}"
                        : "null";
        std::string codes;
        for (const LanguageTexts& language : languages) codes += (codes.empty() ? "" : ", ") + Json(language.language);
        std::printf("{\"product\": %s, \"files\": %zu, \"payload_bytes\": %llu, \"kit\": %s, \"languages\": %s, "
                    "\"exit_codes\": %s, \"launch\": %s, \"compression\": %s, \"packed_bytes\": %s, "
                    "\"packed_from_bytes\": %s, \"packed_ratio\": %s, "
                    "\"register\": %s, \"intune\": %s, \"output\": %s, \"size\": %s, \"sha256\": %s, "
                    "\"winget\": %s, \"warnings\": %s, \"errors\": %s}\n",
                    JsonOrNull(p.productName).c_str(), p.files.size(), (unsigned long long)p.payloadBytes,
                    read ? (p.unicode ? "\"unicode\"" : "\"ansi\"") : "null", read ? ("[" + codes + "]").c_str() : "null",
                    read ? (p.msiExitCodes ? "\"msi\"" : "\"default\"") : "null", read ? Json(p.launch).c_str() : "null",
                    read ? Json(p.compression).c_str() : "null",
                    built && packed ? std::to_string(packedBytes).c_str() : "null",
                    built && packed ? std::to_string(packedFrom).c_str() : "null",
                    built && packed ? PackedRatio(PackedThousandths(packedBytes, packedFrom)).c_str() : "null",
                    registered.c_str(), IntuneJson(o, p).c_str(),
                    built ? Json(o.output).c_str() : "null", built ? std::to_string(size).c_str() : "null",
                    built ? Json(digest).c_str() : "null", built && !o.winget.empty() ? Json(o.winget).c_str() : "null",
                    JsonList(printedWarnings).c_str(),
                    JsonList(printedErrors).c_str());
    } else if (o.quiet) {
        return;
    } else if (o.check) {
        std::string codes;
        for (const LanguageTexts& language : languages) codes += (codes.empty() ? "" : ", ") + language.language;
        // Named only when asked for, so the summary of a package without them reads as it always has.
        std::string deployment;
        if (p.msiExitCodes) deployment += ", exit codes msi (0, 1602, 1603, 1618)";
        if (p.launch == "no") deployment += ", no launch";
        if (p.launch == "user") deployment += ", launch as the desktop's user";
        if (packed) deployment += ", payloads packed with " + p.compression;
        const std::string registered = p.registers ? ", registered in Apps & Features as " + p.productCode +
                                                         (p.uninstaller ? ", with its uninstaller Uninstall.exe" : "")
                                                   : "";
        std::printf("%s: %zu files, %llu payload bytes, %s%s, the %s kit, languages %s%s: the package is valid\n",
                    p.productName.c_str(), p.files.size(), (unsigned long long)p.payloadBytes,
                    p.unattended ? "unattended installs (/S, /P, /D=, /LOG=)" : "interactive only", deployment.c_str(),
                    p.unicode ? "Unicode" : "ANSI", codes.c_str(), registered.c_str());
    } else {
        const std::string manifests = o.winget.empty() ? "" : ", winget manifests in " + o.winget;
        // The uninstaller is written by the build, so the package's payload bytes do not hold
        // it; what was packed does, and the share is of that.
        const std::string uninstaller =
            packedFrom > p.payloadBytes ? " and the uninstaller's " + std::to_string(packedFrom - p.payloadBytes) : "";
        const std::string packing = packed ? uninstaller + " packed with " + p.compression + " into " +
                                                 std::to_string(packedBytes) + " (" +
                                                 PackedShare(PackedThousandths(packedBytes, packedFrom)) + ")"
                                           : "";
        std::printf("%s: %zu files, %llu payload bytes%s, %s %lld bytes, sha256 %s%s\n", p.productName.c_str(),
                    p.files.size(), (unsigned long long)p.payloadBytes, packing.c_str(), o.output.c_str(), size,
                    digest.c_str(), manifests.c_str());
    }
    std::fflush(stdout);
}
