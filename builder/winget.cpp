// winget's multi-file manifests (ManifestVersion 1.6.0) of a built installer, as YAML that quotes every string.
#include "winget.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "codepage.h"
#include "description.h"
#include "languages.h"
#include "text_files.h"

namespace {

const char kManifestVersion[] = "1.6.0";

// A YAML double-quoted scalar. Every string is written so, whatever it holds: a plain scalar
// would take "Foo: bar" for a mapping, "#1" for a comment, "yes" for a boolean. Escaped: the
// quote, the backslash, and whatever YAML does not allow as printable or would fold as a line
// break (C0 and C1 controls, DEL, NEL, U+2028, U+2029, U+FFFE, U+FFFF), the last ones as \u
// escapes: yaml-cpp 0.7 reads YAML's own \N as the byte 0x85, not as NEL. Bytes that are no
// UTF-8 become U+FFFD.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\\uFFFD";
            ++i;
            continue;
        }
        const std::u32string point = CodePoints(text.substr(i, length));
        const char32_t u = point.empty() ? 0xFFFD : point[0];
        char escaped[12] = "";
        if (c == '"' || c == '\\') std::snprintf(escaped, sizeof escaped, "\\%c", c);
        else if (u == '\n') std::snprintf(escaped, sizeof escaped, "\\n");
        else if (u == '\r') std::snprintf(escaped, sizeof escaped, "\\r");
        else if (u == '\t') std::snprintf(escaped, sizeof escaped, "\\t");
        else if (u < 0x20 || u == 0x7F) std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(u));
        else if ((u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 || u == 0xFFFE || u == 0xFFFF)
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(u));
        if (escaped[0]) out += escaped;
        else out.append(text, i, length);
        i += length;
    }
    return out + "\"";
}

// The manifest's text, its keys in order: each line already indented and ended.
struct Yaml {
    std::string text;
    explicit Yaml(const char* type) {
        text = std::string("# yaml-language-server: $schema=https://aka.ms/winget-manifest.") + type + "." +
               kManifestVersion + ".schema.json\n";
    }
    void String(const std::string& indent, const char* key, const std::string& value) {
        text += indent + key + ": " + Quoted(value) + "\n";
    }
    void Integer(const std::string& indent, const char* key, long long value) {
        text += indent + key + ": " + std::to_string(value) + "\n";
    }
    void Key(const char* key) { text += std::string(key) + ":\n"; }
    void Item(const std::string& value) { text += "  - " + Quoted(value) + "\n"; }
    void End(const char* type) {
        String("", "ManifestType", type);
        String("", "ManifestVersion", kManifestVersion);
    }
};

std::string Upper(std::string hex) {
    for (char& c : hex)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    return hex;
}

std::string LocaleOf(const std::string& language) { return FindLanguage(language)->locale; }

std::string Characters(size_t n) { return std::to_string(n) + (n == 1 ? " character" : " characters"); }

}  // namespace

std::vector<std::string> WingetProblems(const Package& p) {
    std::vector<std::string> problems;
    if (p.packageId.empty())
        problems.push_back("--winget needs PackageId in [Package]: the manifests' PackageIdentifier, such as "
                           "Publisher.Product");
    if (!p.registers)
        problems.push_back("--winget needs a Publisher, and Publisher comes with Register = yes: winget finds an "
                           "install through its Apps & Features entry; set Register = yes and Publisher in [Package]");
    else if (p.publisher.empty())
        problems.push_back("--winget needs Publisher in [Package]: the default locale manifest's Publisher");
    if (p.license.empty())
        problems.push_back("--winget needs License in [Package]: the licence winget shows, such as MIT or Proprietary");
    if (p.installerUrl.empty())
        problems.push_back("--winget needs InstallerUrl in [Package]: the http:// or https:// address winget "
                           "downloads the installer from");
    // What the manifest schema bounds and the installer does not (or less tightly).
    auto bounded = [&](const std::string& what, const std::string& value, size_t least, size_t most,
                       const char* field) {
        const size_t length = CodePoints(value).size();
        if (length >= least && length <= most) return;
        problems.push_back("--winget: " + what + " " + Quote(value) + " is " + Characters(length) +
                           " long; winget's " + field + " takes " + std::to_string(least) + " to " +
                           std::to_string(most));
    };
    bounded("ProductName", p.productName, 2, 256, "PackageName");
    for (const LanguageTexts& language : p.moreLanguages)
        if (language.productName != p.productName)
            bounded("[Texts." + language.language + "] ProductName", language.productName, 2, 256, "PackageName");
    if (!p.publisher.empty()) bounded("Publisher", p.publisher, 2, 256, "Publisher");
    bounded("[Version] Description", p.description, 3, 256, "ShortDescription");
    if (!p.copyright.empty()) bounded("[Version] Copyright", p.copyright, 3, 512, "Copyright");
    return problems;
}

std::vector<WingetManifest> WingetManifests(const Package& p, const std::string& installerSha256) {
    const std::string defaultLocale = LocaleOf(p.language);
    auto identity = [&](Yaml& y) {
        y.String("", "PackageIdentifier", p.packageId);
        y.String("", "PackageVersion", p.version);
    };
    std::vector<WingetManifest> all;

    Yaml version("version");
    identity(version);
    version.String("", "DefaultLocale", defaultLocale);
    version.End("version");
    all.push_back({p.packageId + ".yaml", version.text});

    Yaml installer("installer");
    identity(installer);
    installer.String("", "InstallerType", "exe");
    // highestAvailable says neither: an administrator's run elevates and installs for the
    // machine, a standard user's runs unelevated and falls back to the user's registry, so no
    // one scope or elevation holds for every run, and winget runs the installer as it is.
    if (p.executionLevel == "requireAdministrator") {
        installer.String("", "Scope", "machine");
        installer.String("", "ElevationRequirement", "elevatesSelf");
    } else if (p.executionLevel == "asInvoker") {
        installer.String("", "Scope", "user");
        installer.String("", "ElevationRequirement", "elevationProhibited");
    }
    installer.Key("InstallModes");
    installer.Item("interactive");
    if (p.unattended) {
        installer.Item("silent");
        installer.Item("silentWithProgress");
        // /D= takes the rest of the command line, so it must come last: winget puts the
        // InstallLocation switch after the others.
        installer.Key("InstallerSwitches");
        installer.String("  ", "Silent", "/S");
        installer.String("  ", "SilentWithProgress", "/P");
        installer.String("  ", "InstallLocation", "/D=<INSTALLPATH>");
        installer.String("  ", "Log", "/LOG=\"<LOGPATH>\"");
    }
    installer.String("", "UpgradeBehavior", "install");
    if (p.msiExitCodes) {
        // 0 is winget's success and 1603 its failure without saying so; the others it can name.
        installer.Key("ExpectedReturnCodes");
        for (const auto& [code, response] : {std::pair<int, const char*>{1602, "cancelledByUser"},
                                             std::pair<int, const char*>{1618, "installInProgress"}}) {
            installer.Integer("  - ", "InstallerReturnCode", code);
            installer.String("    ", "ReturnResponse", response);
        }
    }
    if (p.registers) {
        installer.Key("AppsAndFeaturesEntries");
        installer.String("  - ", "DisplayName", p.productName);
        installer.String("    ", "DisplayVersion", p.version);
        if (!p.publisher.empty()) installer.String("    ", "Publisher", p.publisher);
        installer.String("    ", "ProductCode", p.productCode);
    }
    installer.Key("Installers");
    installer.String("  - ", "Architecture", "x86");
    installer.String("    ", "InstallerUrl", p.installerUrl);
    installer.String("    ", "InstallerSha256", Upper(installerSha256));
    installer.End("installer");
    all.push_back({p.packageId + ".installer.yaml", installer.text});

    Yaml locale("defaultLocale");
    identity(locale);
    locale.String("", "PackageLocale", defaultLocale);
    locale.String("", "Publisher", p.publisher);
    locale.String("", "PackageName", p.productName);
    locale.String("", "License", p.license);
    locale.String("", "ShortDescription", p.description);
    if (!p.copyright.empty()) locale.String("", "Copyright", p.copyright);
    locale.End("defaultLocale");
    all.push_back({p.packageId + ".locale." + defaultLocale + ".yaml", locale.text});

    for (const LanguageTexts& language : p.moreLanguages) {
        Yaml more("locale");
        identity(more);
        more.String("", "PackageLocale", LocaleOf(language.language));
        more.String("", "PackageName", language.productName);
        more.End("locale");
        all.push_back({p.packageId + ".locale." + LocaleOf(language.language) + ".yaml", more.text});
    }
    return all;
}

std::string StagedManifests::Stage(const std::string& folder, const std::vector<WingetManifest>& manifests) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot make the folder " + folder + " for the winget manifests: " + error.message();
    for (const WingetManifest& manifest : manifests) {
        const std::string path = (std::filesystem::path(folder) / manifest.name).string();
        auto partial = std::make_unique<PartialOutput>(path);
        if (partial->path.empty()) return "cannot write " + path + ": " + std::strerror(partial->error);
        std::ofstream out(partial->path, std::ios::binary | std::ios::trunc);
        out.write(manifest.text.data(), std::streamsize(manifest.text.size()));
        out.close();
        if (!out) return "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
        files_.emplace_back(std::move(partial), path);
    }
    return "";
}

std::string StagedManifests::Publish() {
    for (auto& [partial, path] : files_) {
        const std::string problem = partial->Publish(path, 0644);
        if (!problem.empty()) return problem;
    }
    return "";
}
