// mkinstaller --winget: the manifests read back with yaml-cpp and held to winget's 1.6.0 manifest rules for every field written, and the packages and options refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pe_image.h"
#include "workspace.h"

namespace {

using support::ReadFile;

// What one run left behind. The exit code stays -1 unless the command ended normally, so it can't
// be taken for one of the codes 0, 1 and 2 that the tests expect.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

// A scratch folder with a package description and its files, where mkinstaller runs.
class Workspace : public support::Workspace {
public:
    // Runs mkinstaller through the shell and waits for it. The arguments go into the command line
    // as they are, so callers quote paths and texts themselves. Both outputs land in the workspace
    // as out.txt and err.txt, which is why the folder listings in the tests count those two files;
    // another run overwrites them.
    Result Run(const std::string& arguments) const {
        Result r;
        const std::string command =
            "'" + std::string(MKINSTALLER) + "' " + arguments + " >'" + dir + "/out.txt' 2>'" + dir + "/err.txt'";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code; the code can be taken out only when
        // WIFEXITED holds.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(dir + "/out.txt");
        r.err = ReadFile(dir + "/err.txt");
        return r;
    }
    // Already quoted for the shell, so it is for command lines only. Expected messages build the
    // bare path from dir.
    std::string Ini() const { return "'" + dir + "/package.ini'"; }
};

// Follows links and accepts a file or a folder alike; a path stat can't reach for any reason
// counts as absent.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The file's SHA-256 as sha256sum gives it, apart from the builder's own hashing, upper-cased.
std::string Sha256Upper(const Workspace& w, const std::string& path) {
    // This file stays in the workspace, so a test that lists the workspace folder must do so
    // before asking for a digest or not ask at all.
    const std::string sum = w.dir + "/sum.txt";
    // A failed command gives "", which equals no real digest, so the comparison in the test fails.
    if (std::system(("sha256sum '" + path + "' >'" + sum + "'").c_str()) != 0) return "";
    // sha256sum prints the 64 hex digits first and the file's name after them.
    std::string hex = ReadFile(sum).substr(0, 64);
    for (char& c : hex) c = (char)std::toupper((unsigned char)c);
    return hex;
}

// Headers alone, the same bytes that every case here writes as its Main.exe.
const std::string kProgram = support::PeHeaders();

// The package every case starts from: what --winget needs, unattended so that nothing warns.
const std::vector<std::pair<std::string, std::string>> kWingetKeys = {
    {"ProductName", "Orvanta"},
    {"MainProgram", "Main.exe"},
    {"Unattended", "yes"},
    {"Register", "yes"},
    {"Publisher", "Orvanta Labs"},
    {"PackageId", "Orvanta.Orvanta"},
    {"License", "Proprietary"},
    {"InstallerUrl", "https://example.com/Setup.exe"},
};

// [Package] with kWingetKeys but those dropped, then the lines of more (keys, then sections
// such as [Version], which come before [Files]).
std::string PackageIni(const std::set<std::string>& dropped = {}, const std::string& more = "") {
    // To change a key's value, a case drops the key and gives it again: {"ProductName"} with
    // "ProductName = O\n" leaves one ProductName line, the new one.
    std::string ini = "[Package]\n";
    for (const auto& [key, value] : kWingetKeys)
        if (!dropped.count(key)) ini += key + " = " + value + "\n";
    // more starts out inside [Package] and leaves it only where it opens a section of its own, so
    // plain keys have to come before sections in it.
    return ini + more + "[Files]\nMain.exe\n";
}

// ---- winget's 1.6.0 manifest rules, for the fields mkinstaller writes ----

const char kIdentifier[] = R"(^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$)";
// At least one character, none of them a control character or one Windows forbids in file names.
const char kVersion[] = R"(^[^\\/:\*\?"<>\|\x01-\x1f]+$)";
// A language of two or three letters, or an i- or x- form, then parts of one to eight letters:
// "ru-RU" and "en-US" both fit.
const char kLocale[] = R"(^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$)";
const char kUrl[] = R"(^([Hh][Tt][Tt][Pp][Ss]?)://.+$)";
const char kSha256[] = R"(^[A-Fa-f0-9]{64}$)";
// Exactly three numbers from 0 to 65535 without leading zeros. The alternatives split the range:
// up to 9999, 59999, 64999, 65499, 65529 and 65535. "1.6.0" fits; "65536.0.0" and "1.06.0" don't.
const char kManifestVersionPattern[] =
    R"(^(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])(\.(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])){2}$)";
// The values ReturnResponse may have; InstallerProblems hands the list over as a StringRule's
// oneOf.
const std::vector<std::string> kReturnResponses = {
    "packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency",
    "diskFull", "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport",
    "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
    "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported", "custom"};

// What a string field must satisfy. The rules are written as brace lists such as {1, 128,
// kIdentifier}, filled in the order of these members, so a new member belongs at the end. Left at
// its default, a rule asks for one character or more and nothing else.
struct StringRule {
    size_t least = 1, most = SIZE_MAX;  // in code points
    const char* pattern = nullptr;
    std::vector<std::string> oneOf{};
};

// Counts the bytes that don't have the form 10xxxxxx, since UTF-8 uses that form for the second
// and later bytes of a character. "©©" is four bytes and counts as 2.
size_t CodePointCount(const std::string& utf8) {
    return (size_t)std::count_if(utf8.begin(), utf8.end(), [](char c) { return ((unsigned char)c & 0xC0) != 0x80; });
}

// Collects every way a manifest breaks the rules, each said with where it is.
class SchemaCheck {
public:
    // Tests compare the whole list with an empty one, so a failing manifest shows all its problems
    // at once.
    std::vector<std::string> problems;

    // Only keys of order, in that order, and each of required.
    void Keys(const YAML::Node& map, const std::string& where, const std::vector<std::string>& order,
              const std::vector<std::string>& required) {
        if (!map.IsMap()) return Fail(where + " is no mapping");
        // The position in order of the furthest key met so far. With order A, B, C and a manifest
        // of A, C, B, key C moves it to 2 and B at 1 is reported. A misplaced key doesn't move it,
        // so the keys after B are still measured against C.
        size_t last = 0;
        for (const auto& entry : map) {
            const std::string key = entry.first.as<std::string>();
            const auto at = std::find(order.begin(), order.end(), key);
            if (at == order.end()) Fail(where + " has " + key + ", which it does not take");
            else if (size_t(at - order.begin()) < last) Fail(where + ": " + key + " is out of order");
            else last = size_t(at - order.begin());
        }
        for (const std::string& key : required)
            if (!map[key]) Fail(where + " lacks " + key);
    }
    // A string, as the schema's "type": "string": a quoted scalar, so that no YAML reader takes
    // it for a number, a boolean or null.
    void String(const YAML::Node& map, const std::string& where, const std::string& key, const StringRule& rule) {
        // map is const, so looking up a missing key gives an undefined node and adds nothing to
        // the manifest.
        const YAML::Node value = map[key];
        // An absent field is no problem here. Keys reports the required ones, and optional ones
        // may be missing.
        if (!value) return;
        const std::string at = where + "." + key;
        // yaml-cpp tags a quoted scalar "!" and a plain one "?". A version written as plain 1.0
        // fails here although its text would be right.
        if (!value.IsScalar() || value.Tag() != "!") return Fail(at + " is no string");
        const std::string text = value.as<std::string>();
        const size_t length = CodePointCount(text);
        if (length < rule.least || length > rule.most)
            Fail(at + " is " + std::to_string(length) + " characters long");
        // regex_search finds a match anywhere in the text, so the patterns carry their own ^ and $
        // to cover all of it.
        if (rule.pattern && !std::regex_search(text, std::regex(rule.pattern)))
            Fail(at + " \"" + text + "\" does not match " + rule.pattern);
        if (!rule.oneOf.empty() && std::find(rule.oneOf.begin(), rule.oneOf.end(), text) == rule.oneOf.end())
            Fail(at + " \"" + text + "\" is none of its values");
    }
    // The counterpart of String for numbers: the scalar must be plain, tagged "?", because a
    // quoted "1602" is a string to a YAML reader. An absent key passes.
    void Integer(const YAML::Node& map, const std::string& where, const std::string& key, bool zeroAllowed) {
        const YAML::Node value = map[key];
        if (!value) return;
        const std::string at = where + "." + key;
        if (!value.IsScalar() || value.Tag() != "?" || !std::regex_match(value.Scalar(), std::regex("-?[0-9]+")))
            return Fail(at + " is no integer");
        // The pattern above has already made sure there are digits, so stoll has something to
        // convert.
        if (!zeroAllowed && std::stoll(value.Scalar()) == 0) Fail(at + " is 0");
    }
    // A sequence of at least least and at most most items.
    bool Sequence(const YAML::Node& map, const std::string& where, const std::string& key, size_t least,
                  size_t most) {
        // Returns true whenever there is a list to walk, even one with too few or too many items,
        // so that callers can use the call as the condition for their loop and still check the
        // items of a list of the wrong length. Absent or of another kind gives false.
        const YAML::Node value = map[key];
        if (!value) return false;
        // Fail returns nothing, so the comma operator reports the problem first and then supplies
        // the false.
        if (!value.IsSequence()) return Fail(where + "." + key + " is no list"), false;
        if (value.size() < least || value.size() > most)
            Fail(where + "." + key + " has " + std::to_string(value.size()) + " items");
        return true;
    }

private:
    // Returning void is what lets the void checks above write "return Fail(...)" to report and
    // stop in one statement.
    void Fail(const std::string& problem) { problems.push_back(problem); }
};

// The keys every manifest begins and ends with.
void Identity(SchemaCheck& c, const YAML::Node& doc, const std::string& type) {
    // The four fields are checked by value here; that they are present and in their places is left
    // to the Keys call each caller makes first. type serves twice, as the place named in messages
    // and as the one value ManifestType may have.
    c.String(doc, type, "PackageIdentifier", {1, 128, kIdentifier});
    c.String(doc, type, "PackageVersion", {1, 128, kVersion});
    c.String(doc, type, "ManifestType", {1, SIZE_MAX, nullptr, {type}});
    c.String(doc, type, "ManifestVersion", {1, SIZE_MAX, kManifestVersionPattern, {"1.6.0"}});
}

std::vector<std::string> VersionProblems(const YAML::Node& doc) {
    SchemaCheck c;
    // One list serves as the permitted keys and the required ones, so a version manifest has to
    // hold exactly these five.
    const std::vector<std::string> keys = {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                                           "ManifestVersion"};
    c.Keys(doc, "version", keys, keys);
    Identity(c, doc, "version");
    c.String(doc, "version", "DefaultLocale", {1, 20, kLocale});
    return c.problems;
}

std::vector<std::string> InstallerProblems(const YAML::Node& doc) {
    SchemaCheck c;
    // The first list gives the permitted keys in their order, the second those that must be there.
    // Scope, InstallerSwitches and the rest may be missing, and the test decides from the
    // package's choices when they should be.
    c.Keys(doc, "installer",
           {"PackageIdentifier", "PackageVersion", "InstallerType", "Scope", "ElevationRequirement", "InstallModes",
            "InstallerSwitches", "UpgradeBehavior", "ExpectedReturnCodes", "AppsAndFeaturesEntries", "Installers",
            "ManifestType", "ManifestVersion"},
           {"PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"});
    Identity(c, doc, "installer");
    c.String(doc, "installer", "InstallerType",
             {1, SIZE_MAX, nullptr, {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable"}});
    // Absent is fine for Scope and ElevationRequirement, as String skips a missing key. A package
    // with highestAvailable has neither.
    c.String(doc, "installer", "Scope", {1, SIZE_MAX, nullptr, {"user", "machine"}});
    c.String(doc, "installer", "ElevationRequirement",
             {1, SIZE_MAX, nullptr, {"elevationRequired", "elevationProhibited", "elevatesSelf"}});
    c.String(doc, "installer", "UpgradeBehavior", {1, SIZE_MAX, nullptr, {"install", "uninstallPrevious", "deny"}});
    if (c.Sequence(doc, "installer", "InstallModes", 0, 3)) {
        // Catches a mode listed twice: insert gives false in second when the text was there
        // before.
        std::set<std::string> seen;
        for (size_t i = 0; i < doc["InstallModes"].size(); ++i) {
            // String looks its value up by key in a mapping, so each list item is put into a small
            // one under "mode" to go through the same check.
            YAML::Node item;
            item["mode"] = doc["InstallModes"][i];
            c.String(item, "installer.InstallModes", "mode", {1, SIZE_MAX, nullptr, {"interactive", "silent", "silentWithProgress"}});
            if (!seen.insert(doc["InstallModes"][i].Scalar()).second) c.problems.push_back("InstallModes repeats an item");
        }
    }
    // The condition is false when the key is absent, and the block is skipped without a problem.
    if (const YAML::Node switches = doc["InstallerSwitches"]) {
        const std::vector<std::string> keys = {"Silent", "SilentWithProgress", "Interactive", "InstallLocation",
                                               "Log", "Upgrade", "Custom"};
        // The required list is empty: any selection of these switches will do as long as it keeps
        // their order.
        c.Keys(switches, "InstallerSwitches", keys, {});
        // Custom may be up to 2048 characters long, the other switches 512.
        for (const std::string& key : keys)
            c.String(switches, "InstallerSwitches", key, {1, key == "Custom" ? size_t(2048) : size_t(512)});
    }
    // Sequence guards the loop: an absent list skips it, and one of more than 128 items is
    // reported and walked all the same.
    if (c.Sequence(doc, "installer", "ExpectedReturnCodes", 0, 128))
        for (const YAML::Node& code : doc["ExpectedReturnCodes"]) {
            c.Keys(code, "ExpectedReturnCodes", {"InstallerReturnCode", "ReturnResponse", "ReturnResponseUrl"},
                   {"InstallerReturnCode", "ReturnResponse"});
            // A return code of 0 counts as a problem; 1602 or a negative number passes.
            c.Integer(code, "ExpectedReturnCodes", "InstallerReturnCode", false);
            c.String(code, "ExpectedReturnCodes", "ReturnResponse", {1, SIZE_MAX, nullptr, kReturnResponses});
        }
    if (c.Sequence(doc, "installer", "AppsAndFeaturesEntries", 0, 128))
        for (const YAML::Node& entry : doc["AppsAndFeaturesEntries"]) {
            // No key is required here, so an entry may describe itself by any of the four; the
            // test then checks the values it expects.
            c.Keys(entry, "AppsAndFeaturesEntries", {"DisplayName", "DisplayVersion", "Publisher", "ProductCode"}, {});
            c.String(entry, "AppsAndFeaturesEntries", "DisplayName", {1, 256});
            c.String(entry, "AppsAndFeaturesEntries", "DisplayVersion", {1, 128});
            c.String(entry, "AppsAndFeaturesEntries", "Publisher", {1, 256});
            c.String(entry, "AppsAndFeaturesEntries", "ProductCode", {1, 255});
        }
    // The only list here that must have an item: without an installer the manifest offers nothing
    // to download.
    if (c.Sequence(doc, "installer", "Installers", 1, 1024))
        for (const YAML::Node& installer : doc["Installers"]) {
            const std::vector<std::string> keys = {"Architecture", "InstallerUrl", "InstallerSha256"};
            // Again one list for both purposes: an installer entry holds these three keys and no
            // others.
            c.Keys(installer, "Installers", keys, keys);
            c.String(installer, "Installers", "Architecture", {1, SIZE_MAX, nullptr, {"x86", "x64", "arm", "arm64", "neutral"}});
            c.String(installer, "Installers", "InstallerUrl", {1, 2048, kUrl});
            c.String(installer, "Installers", "InstallerSha256", {64, 64, kSha256});
        }
    return c.problems;
}

// The default locale must carry Publisher, PackageName, License and ShortDescription. A further
// locale takes PackageName alone besides the identifying keys, and even that may be missing.
std::vector<std::string> LocaleProblems(const YAML::Node& doc, bool defaultLocale) {
    SchemaCheck c;
    const std::string type = defaultLocale ? "defaultLocale" : "locale";
    if (defaultLocale)
        c.Keys(doc, type,
               {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                "ShortDescription", "Copyright", "ManifestType", "ManifestVersion"},
               {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                "ShortDescription", "ManifestType", "ManifestVersion"});
    else
        c.Keys(doc, type,
               {"PackageIdentifier", "PackageVersion", "PackageLocale", "PackageName", "ManifestType", "ManifestVersion"},
               {"PackageIdentifier", "PackageVersion", "PackageLocale", "ManifestType", "ManifestVersion"});
    Identity(c, doc, type);
    c.String(doc, type, "PackageLocale", {1, 20, kLocale});
    c.String(doc, type, "Publisher", {2, 256});
    c.String(doc, type, "PackageName", {2, 256});
    c.String(doc, type, "License", {3, 512});
    c.String(doc, type, "ShortDescription", {3, 256});
    c.String(doc, type, "Copyright", {3, 512});
    return c.problems;
}

// The manifest's file read, its first line the schema's, parsed; a failure is the test's.
YAML::Node ReadManifest(const std::string& path, const std::string& type) {
    const std::string text = ReadFile(path);
    // Ends with the line break, so a longer first line doesn't pass.
    const std::string first = "# yaml-language-server: $schema=https://aka.ms/winget-manifest." + type + ".1.6.0.schema.json\n";
    EXPECT_EQ(text.substr(0, first.size()), first) << path;
    // A mark would fail the comparison above as well; this one names the cause.
    EXPECT_NE(text.compare(0, 3, "\xEF\xBB\xBF"), 0) << path << " begins with a byte order mark";
    try {
        return YAML::Load(text);
    } catch (const YAML::Exception& e) {
        // The exception is turned into a test failure that shows the text, so a manifest that
        // isn't YAML can be read in the test's output.
        ADD_FAILURE() << path << ": " << e.what() << "\n" << text;
        // A null node, for which Text answers "(absent)".
        return YAML::Node();
    }
}

// A node that isn't a list, such as a null or a scalar, gives an empty vector, which differs from
// every list of modes the test expects.
std::vector<std::string> Strings(const YAML::Node& list) {
    std::vector<std::string> all;
    if (list.IsSequence())
        for (const YAML::Node& item : list) all.push_back(item.as<std::string>());
    return all;
}

// "(absent)" keeps a missing key apart from one with an empty value, so a test can also expect a
// key not to be there.
std::string Text(const YAML::Node& map, const std::string& key) {
    return map.IsMap() && map[key] ? map[key].as<std::string>() : "(absent)";
}

// ---- the tests ----

// Each combination of what the package asks gets manifests that keep every rule, and the keys
// that depend on the package's choices appear exactly when it makes them.
TEST(Winget, TheManifestsKeepWingetsRulesAndFollowThePackagesChoices) {
    // One package and what its manifests must then say. unattended decides the modes and switches,
    // msi the return codes; an empty scope or elevation means the key must not appear at all.
    struct Case {
        const char* what;
        std::set<std::string> dropped;  // of kWingetKeys
        std::string more;               // further [Package] keys and sections
        std::string options;
        bool unattended, msi;
        const char* scope;      // "" for none
        const char* elevation;  // "" for none
        std::vector<std::pair<std::string, std::string>> locales;  // and the product name in each, the default first
        std::string url;
        std::string warnings;  // standard error
    };
    // Every case includes these values, so 6.1.2 and the three texts are checked in every case
    // below without being repeated in the table.
    const std::string version = "[Version]\nVersion = 6.1.2\nDescription = Orvanta Setup\nCopyright = © Orvanta Labs\n";
    // The execution level decides two keys. Without one, or with requireAdministrator, Scope is
    // machine and the installer elevates itself; asInvoker gives user and elevationProhibited;
    // highestAvailable gives neither key, since the outcome depends on who runs it.
    const Case cases[] = {
        {"interactive only, requireAdministrator", {"Unattended"}, version, "", false, false, "machine", "elevatesSelf",
         {{"ru-RU", "Orvanta"}}, "https://example.com/Setup.exe",
         "{ini}: warning: --winget for an installer without Unattended = yes: winget's community repository takes "
         "only installers with silent switches; set Unattended = yes\n"},
        {"unattended, msi codes, asInvoker, the address by --set", {},
         "ExitCodes = msi\nExecutionLevel = asInvoker\n" + version,
         "--set package.installerurl=HTTP://downloads.example.org/orvanta/6.1.2/Setup.exe", true, true, "user",
         "elevationProhibited", {{"ru-RU", "Orvanta"}}, "HTTP://downloads.example.org/orvanta/6.1.2/Setup.exe", ""},
        {"highestAvailable, Russian and English", {},
         "ExecutionLevel = highestAvailable\nLanguages = ru, en\n" + version + "[Texts.en]\nProductName = Orvanta Viewer\n",
         "", true, false, "", "", {{"ru-RU", "Orvanta"}, {"en-US", "Orvanta Viewer"}}, "https://example.com/Setup.exe", ""},
        {"English first, the Unicode kit, msi codes", {},
         "Languages = en, ru\nUnicode = yes\nExitCodes = msi\n" + version + "[Texts.ru]\nProductName = Орванта\n", "",
         true, true, "machine", "elevatesSelf", {{"en-US", "Orvanta"}, {"ru-RU", "Орванта"}},
         "https://example.com/Setup.exe", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace w;
        w.Write("package.ini", PackageIni(c.dropped, c.more));
        w.Write("Main.exe", kProgram);
        // The manifests' folder lies two levels down and neither level exists yet, so the run has
        // to create both.
        const std::string setup = w.dir + "/Setup.exe", folder = w.dir + "/manifests/winget";
        Result r = w.Run(w.Ini() + " -o '" + setup + "' --winget '" + folder + "' --json " + c.options);
        // Fatal, because nothing below has a file to read after a failed run; it ends the test,
        // and the cases after this one don't run.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string warnings = c.warnings;
        // The workspace's path is known only now, so the table writes {ini} and the real path is
        // put in here.
        if (size_t at = warnings.find("{ini}"); at != std::string::npos) warnings.replace(at, 5, w.dir + "/package.ini");
        // Compared whole: a case with no expected text fails on any warning at all.
        EXPECT_EQ(r.err, warnings);

        const std::string id = "Orvanta.Orvanta";
        // The version manifest bears the identifier alone; the others add their kind and the
        // locale.
        std::vector<std::string> names = {id + ".yaml", id + ".installer.yaml"};
        for (const auto& [locale, name] : c.locales) names.push_back(id + ".locale." + locale + ".yaml");
        // The two lists are compared position by position. Sorted, the names run .installer.yaml,
        // .locale.en-US.yaml, .locale.ru-RU.yaml, .yaml, because i, l and y follow in that order
        // after the common part.
        std::sort(names.begin(), names.end());
        // The whole listing is compared, so a leftover or extra file in the folder fails as well
        // as a missing one.
        ASSERT_EQ(support::FolderNames(folder), names);

        const YAML::Node versionManifest = ReadManifest(folder + "/" + id + ".yaml", "version");
        EXPECT_EQ(VersionProblems(versionManifest), std::vector<std::string>{});
        EXPECT_EQ(Text(versionManifest, "PackageIdentifier"), id);
        EXPECT_EQ(Text(versionManifest, "PackageVersion"), "6.1.2");
        // The default is the language the package lists first: "en, ru" gives en-US, and a package
        // that names no language gives ru-RU.
        EXPECT_EQ(Text(versionManifest, "DefaultLocale"), c.locales[0].first);

        const YAML::Node installer = ReadManifest(folder + "/" + id + ".installer.yaml", "installer");
        // The rules are checked first and the values after. A manifest can keep every rule and
        // still describe the wrong package.
        EXPECT_EQ(InstallerProblems(installer), std::vector<std::string>{});
        EXPECT_EQ(Text(installer, "PackageIdentifier"), id);
        EXPECT_EQ(Text(installer, "PackageVersion"), "6.1.2");
        EXPECT_EQ(Text(installer, "InstallerType"), "exe");
        EXPECT_EQ(Text(installer, "UpgradeBehavior"), "install");
        // *c.scope looks at the first character, which is zero for "", and the key must then be
        // missing.
        EXPECT_EQ(Text(installer, "Scope"), *c.scope ? c.scope : "(absent)");
        EXPECT_EQ(Text(installer, "ElevationRequirement"), *c.elevation ? c.elevation : "(absent)");
        const std::vector<std::string> modes = c.unattended ? std::vector<std::string>{"interactive", "silent", "silentWithProgress"}
                                                            : std::vector<std::string>{"interactive"};
        // The order counts here, as vectors are compared item by item.
        EXPECT_EQ(Strings(installer["InstallModes"]), modes);
        const YAML::Node switches = installer["InstallerSwitches"];
        // Fails both when the switches are missing from an unattended package and when they turn
        // up in one that can't run silently. Fatal, since the lines below read them.
        ASSERT_EQ(bool(switches), c.unattended);
        if (c.unattended) {
            EXPECT_EQ(Text(switches, "Silent"), "/S");
            EXPECT_EQ(Text(switches, "SilentWithProgress"), "/P");
            // <INSTALLPATH> and <LOGPATH> stay in the manifest as they are; winget puts the real
            // paths in when it runs the installer.
            EXPECT_EQ(Text(switches, "InstallLocation"), "/D=<INSTALLPATH>");
            EXPECT_EQ(Text(switches, "Log"), "/LOG=\"<LOGPATH>\"");
        }
        const YAML::Node codes = installer["ExpectedReturnCodes"];
        // Present exactly when the package has ExitCodes = msi.
        ASSERT_EQ(bool(codes), c.msi);
        if (c.msi) {
            // Gathered into a map so that the order of the entries in the manifest doesn't matter.
            std::map<long long, std::string> responses;
            for (const YAML::Node& code : codes) responses[code["InstallerReturnCode"].as<long long>()] = Text(code, "ReturnResponse");
            // The Windows Installer's own numbers: 1602 for a user who cancels, 1618 for another
            // installation under way.
            EXPECT_EQ(responses, (std::map<long long, std::string>{{1602, "cancelledByUser"}, {1618, "installInProgress"}}));
        }
        ASSERT_TRUE(installer["AppsAndFeaturesEntries"].IsSequence());
        // The size is checked before the first item is taken, so the index below can't miss.
        ASSERT_EQ(installer["AppsAndFeaturesEntries"].size(), 1u);
        const YAML::Node entry = installer["AppsAndFeaturesEntries"][0];
        // This is the main ProductName in every case. A name from [Texts.en] or [Texts.ru] shows
        // only in that language's locale manifest.
        EXPECT_EQ(Text(entry, "DisplayName"), "Orvanta");
        EXPECT_EQ(Text(entry, "DisplayVersion"), "6.1.2");
        EXPECT_EQ(Text(entry, "Publisher"), "Orvanta Labs");
        ASSERT_TRUE(installer["Installers"].IsSequence());
        ASSERT_EQ(installer["Installers"].size(), 1u);
        const YAML::Node the = installer["Installers"][0];
        EXPECT_EQ(Text(the, "Architecture"), "x86");
        EXPECT_EQ(Text(the, "InstallerUrl"), c.url);
        // Worked out from the finished file by sha256sum, so an error in the builder's own hashing
        // can't hide by agreeing with itself.
        EXPECT_EQ(Text(the, "InstallerSha256"), Sha256Upper(w, setup));

        const YAML::Node first = ReadManifest(folder + "/" + id + ".locale." + c.locales[0].first + ".yaml", "defaultLocale");
        EXPECT_EQ(LocaleProblems(first, true), std::vector<std::string>{});
        EXPECT_EQ(Text(first, "PackageIdentifier"), id);
        EXPECT_EQ(Text(first, "PackageLocale"), c.locales[0].first);
        EXPECT_EQ(Text(first, "Publisher"), "Orvanta Labs");
        EXPECT_EQ(Text(first, "PackageName"), c.locales[0].second);
        EXPECT_EQ(Text(first, "License"), "Proprietary");
        EXPECT_EQ(Text(first, "ShortDescription"), "Orvanta Setup");
        EXPECT_EQ(Text(first, "Copyright"), "© Orvanta Labs");
        // Starts at 1 because the default locale was checked above; with one language the loop
        // doesn't run.
        for (size_t i = 1; i < c.locales.size(); ++i) {
            const YAML::Node more = ReadManifest(folder + "/" + id + ".locale." + c.locales[i].first + ".yaml", "locale");
            EXPECT_EQ(LocaleProblems(more, false), std::vector<std::string>{});
            EXPECT_EQ(Text(more, "PackageLocale"), c.locales[i].first);
            EXPECT_EQ(Text(more, "PackageName"), c.locales[i].second);
            EXPECT_EQ(Text(more, "PackageVersion"), "6.1.2");
        }

        // JSON is YAML too: the summary names the folder, and the digest is the manifest's.
        const YAML::Node summary = YAML::Load(r.out);
        EXPECT_EQ(Text(summary, "winget"), folder);
        // Checked this late because the expected code isn't in the table: it comes from the
        // summary of the same run.
        EXPECT_EQ(Text(entry, "ProductCode"), Text(summary["register"], "product_code"));
        // Brought to upper case first, so that only the digits are compared and not the letter
        // case in which the two outputs show them.
        std::string digest = Text(summary, "sha256");
        for (char& ch : digest) ch = (char)std::toupper((unsigned char)ch);
        EXPECT_EQ(digest, Text(the, "InstallerSha256"));
    }
}

// Every string is a double-quoted scalar: what YAML would read as a mapping, a comment, a
// boolean, null, a number or a line break comes back as written.
TEST(Winget, TextsYamlWouldMisreadComeBackAsWritten) {
    // Some literals are broken in two after a hex escape. Written in one piece, "\x01c" would take
    // the c as another hex digit and give a different character.
    const struct {
        const char* what;
        std::string productName, publisher, description, copyright;
    } cases[] = {
        {"mapping, comment, flow and anchor marks", "#1 - [Orvanta] {x} & 'y' %z @w !v", "Acme: \"q\" #1",
         "Foo: \"bar\" #1", "\\ back\\slash, a \\n not a break"},
        {"words YAML resolves", "yes", "null", "1.0", "0x1F"},
        {"controls and line breaks", "Orvanta", "- Acme", "a\tb\x01" "c\xE2\x80\xA8" "d\xC2\x85" "e", "~ no\x7F" "DEL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace w;
        // ProductName and Publisher are left out because --set supplies them below, and no line of
        // the description has to hold these texts.
        w.Write("package.ini", PackageIni({"ProductName", "Publisher"}, "Unicode = yes\n"));
        w.Write("Main.exe", kProgram);
        const std::string folder = w.dir + "/wg";
        // Builds one --set option in single quotes, where the shell takes everything literally
        // except the single quote itself.
        auto set = [](const std::string& key, const std::string& value) {
            std::string quoted = value;
            // Each ' becomes '\'' : close the quotes, an escaped quote, open them again. So 'y'
            // turns into '\''y'\''. Stepping on by 4 passes what was just put in, otherwise the
            // quotes in it would be found again without end.
            for (size_t at = 0; (at = quoted.find('\'', at)) != std::string::npos; at += 4) quoted.replace(at, 1, "'\\''");
            return " --set '" + key + "=" + quoted + "'";
        };
        Result r = w.Run(w.Ini() + " -o '" + w.dir + "/Setup.exe' --winget '" + folder + "'" +
                         set("Package.ProductName", c.productName) + set("Package.Publisher", c.publisher) +
                         set("Version.Description", c.description) + set("Version.Copyright", c.copyright) +
                         " -Wno-greeting-cut -Wno-intro-cut");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const YAML::Node installer = ReadManifest(folder + "/Orvanta.Orvanta.installer.yaml", "installer");
        EXPECT_EQ(InstallerProblems(installer), std::vector<std::string>{});
        // yaml-cpp has undone the quoting by now, so what comes back must equal the text given on
        // the command line, control characters included.
        EXPECT_EQ(Text(installer["AppsAndFeaturesEntries"][0], "DisplayName"), c.productName);
        EXPECT_EQ(Text(installer["AppsAndFeaturesEntries"][0], "Publisher"), c.publisher);
        const YAML::Node locale = ReadManifest(folder + "/Orvanta.Orvanta.locale.ru-RU.yaml", "defaultLocale");
        EXPECT_EQ(LocaleProblems(locale, true), std::vector<std::string>{});
        EXPECT_EQ(Text(locale, "PackageName"), c.productName);
        EXPECT_EQ(Text(locale, "Publisher"), c.publisher);
        EXPECT_EQ(Text(locale, "ShortDescription"), c.description);
        EXPECT_EQ(Text(locale, "Copyright"), c.copyright);
    }
}

// What the manifests need and the installer does not is refused before the build, each
// problem naming its key: no installer and no manifest, not even the folder.
TEST(Winget, APackageLackingWhatTheManifestsNeedGetsNothingWritten) {
    // The messages are kept as whole texts because the case that lacks everything expects several
    // of them joined together.
    const std::string needsId = "mkinstaller: error: --winget needs PackageId in [Package]: the manifests' "
                                "PackageIdentifier, such as Publisher.Product\n";
    const std::string needsLicense = "mkinstaller: error: --winget needs License in [Package]: the licence winget "
                                     "shows, such as MIT or Proprietary\n";
    const std::string needsUrl = "mkinstaller: error: --winget needs InstallerUrl in [Package]: the http:// or "
                                 "https:// address winget downloads the installer from\n";
    // Stands for both keys when Register isn't yes. The separate message about Publisher comes
    // only when Register = yes and the publisher alone is missing.
    const std::string needsRegister = "mkinstaller: error: --winget needs a Publisher, and Publisher comes with "
                                      "Register = yes: winget finds an install through its Apps & Features entry; set "
                                      "Register = yes and Publisher in [Package]\n";
    // The case with everything missing fixes the order of the messages: PackageId, Register,
    // License, InstallerUrl. The length cases sit just outside the limits: 1 where 2 is the least,
    // 2 where 3 is, and 257 where 256 is the most.
    const struct {
        const char* what;
        std::set<std::string> dropped;
        std::string more, errors;
    } cases[] = {
        {"no PackageId", {"PackageId"}, "", needsId},
        {"no License", {"License"}, "", needsLicense},
        {"no InstallerUrl", {"InstallerUrl"}, "", needsUrl},
        {"no Publisher", {"Publisher"}, "",
         "mkinstaller: error: --winget needs Publisher in [Package]: the default locale manifest's Publisher\n"},
        {"not registered", {"Register", "Publisher"}, "", needsRegister},
        {"Register = no", {"Register", "Publisher"}, "Register = no\n", needsRegister},
        {"all of them", {"Register", "Publisher", "PackageId", "License", "InstallerUrl"}, "",
         needsId + needsRegister + needsLicense + needsUrl},
        {"a product name of one character", {"ProductName"}, "ProductName = O\n",
         "mkinstaller: error: --winget: ProductName \"O\" is 1 character long; winget's PackageName takes 2 to 256\n"},
        {"another language's product name of one character", {}, "Languages = ru, en\n[Texts.en]\nProductName = O\n",
         "mkinstaller: error: --winget: [Texts.en] ProductName \"O\" is 1 character long; winget's PackageName takes 2 "
         "to 256\n"},
        {"a publisher of one character", {"Publisher"}, "Publisher = A\n",
         "mkinstaller: error: --winget: Publisher \"A\" is 1 character long; winget's Publisher takes 2 to 256\n"},
        {"a description too short", {}, "[Version]\nDescription = Or\n",
         "mkinstaller: error: --winget: [Version] Description \"Or\" is 2 characters long; winget's ShortDescription "
         "takes 3 to 256\n"},
        {"a description too long", {}, "[Version]\nDescription = " + std::string(257, 'd') + "\n",
         "mkinstaller: error: --winget: [Version] Description \"" + std::string(257, 'd') +
             "\" is 257 characters long; winget's ShortDescription takes 3 to 256\n"},
        {"a copyright too short", {}, "[Version]\nCopyright = ©\n",
         "mkinstaller: error: --winget: [Version] Copyright \"©\" is 1 character long; winget's Copyright takes 3 to "
         "512\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace w;
        w.Write("package.ini", PackageIni(c.dropped, c.more));
        w.Write("Main.exe", kProgram);
        Result r = w.Run(w.Ini() + " -o '" + w.dir + "/Setup.exe' --winget '" + w.dir + "/wg' -Wno-greeting-cut");
        // 1, where a mistake in the description or on the command line gives 2: this package is
        // sound as an installer and only lacks what winget asks for.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.errors);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists(w.dir + "/wg"));
        // out.txt and err.txt come from Run itself. Anything else beyond the two files the test
        // wrote, a half-finished Setup.exe for one, makes the lists differ.
        EXPECT_EQ(support::FolderNames(w.dir), (std::vector<std::string>{"Main.exe", "err.txt", "out.txt", "package.ini"}));
        // Without --winget the same package is an installer like any other.
        EXPECT_EQ(w.Run(w.Ini() + " --check -q").exitCode, 0);
    }
}

// The keys are checked whenever given, --winget or not, as the description or --set gives them.
TEST(Winget, TheKeysValuesAreCheckedWithoutWingetToo) {
    // The longest name an identifier may hold and one character more, to test both sides of the
    // limit.
    const std::string name32(32, 'n'), name33(33, 'n');
    const std::string where = "{ini}:2: error: ";
    // Starts with the quote that closes the value, so a case writes the opening quote and the
    // value and adds this. url below works the same way.
    const std::string shape = "\" must be 2 to 8 names of 1 to 32 characters separated by dots, such as "
                              "Publisher.Product, as winget's PackageIdentifier is\n";
    const std::string forbids = ", which winget's PackageIdentifier forbids (blanks, control characters and \\ / : * ? \" < > |)\n";
    const std::string url = "\" must be an http:// or https:// address on one line: where winget downloads the installer\n";
    const struct {
        std::string line;  // line 2 of the description
        std::string errors;
    } cases[] = {
        {"PackageId = Orvanta.Orvanta", ""},
        {"PackageId = A.B.C.D.E.F.G.H", ""},
        {"PackageId = Орванта.Просмотр-2", ""},
        {"PackageId = " + name32 + "." + name32, ""},
        {"PackageId = Orvanta", where + "PackageId \"Orvanta" + shape},
        {"PackageId = A.B.C.D.E.F.G.H.I", where + "PackageId \"A.B.C.D.E.F.G.H.I" + shape},
        {"PackageId = Orvanta..Viewer", where + "PackageId \"Orvanta..Viewer" + shape},
        {"PackageId = .Orvanta.Viewer", where + "PackageId \".Orvanta.Viewer" + shape},
        {"PackageId = Orvanta.", where + "PackageId \"Orvanta." + shape},
        {"PackageId =", where + "PackageId \"" + shape},
        {"PackageId = Orvanta." + name33, where + "PackageId \"Orvanta." + name33 + shape},
        {"PackageId = " + name32 + "." + name32 + "." + name32 + "." + name32,
         where + "PackageId is 131 characters long; winget's PackageIdentifier takes at most 128\n"},
        {"PackageId = Orvanta.My Viewer", where + "PackageId \"Orvanta.My Viewer\" holds \" \" (U+0020)" + forbids},
        {"PackageId = Orvanta.Viewer:6", where + "PackageId \"Orvanta.Viewer:6\" holds \":\" (U+003A)" + forbids},
        {"PackageId = Orvanta\\Viewer.X", where + "PackageId \"Orvanta\\Viewer.X\" holds \"\\\" (U+005C)" + forbids},
        {"PackageId = Orvanta.\xC2\xA0Viewer", where + "PackageId \"Orvanta.\xC2\xA0Viewer\" holds \"\xC2\xA0\" (U+00A0)" + forbids},
        {"License = MIT", ""},
        {"License = MI", where + "License is 2 characters long; winget's License takes 3 to 512, such as MIT or Proprietary\n"},
        {"License = ©©", where + "License is 2 characters long; winget's License takes 3 to 512, such as MIT or Proprietary\n"},
        {"License = " + std::string(512, 'l'), ""},
        {"License = " + std::string(513, 'l'),
         where + "License is 513 characters long; winget's License takes 3 to 512, such as MIT or Proprietary\n"},
        {"InstallerUrl = https://example.com/Setup.exe", ""},
        {"InstallerUrl = HtTp://x", ""},
        {"InstallerUrl = https://example.com/" + std::string(2048 - 20, 'u'), ""},
        {"InstallerUrl = https://example.com/" + std::string(2049 - 20, 'u'),
         where + "InstallerUrl is 2049 characters long; winget's InstallerUrl takes at most 2048\n"},
        {"InstallerUrl = ftp://example.com/Setup.exe", where + "InstallerUrl \"ftp://example.com/Setup.exe" + url},
        {"InstallerUrl = example.com/Setup.exe", where + "InstallerUrl \"example.com/Setup.exe" + url},
        {"InstallerUrl = https://", where + "InstallerUrl \"https://" + url},
        {"InstallerUrl = https:/example.com", where + "InstallerUrl \"https:/example.com" + url},
        {"InstallerUrl = httpss://example.com", where + "InstallerUrl \"httpss://example.com" + url},
    };
    for (const auto& c : cases) {
        // Some of these lines run to about two thousand characters, so the trace shows the first
        // 60.
        SCOPED_TRACE(c.line.substr(0, 60));
        Workspace w;
        w.Write("package.ini", "[Package]\n" + c.line + "\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
        w.Write("Main.exe", kProgram);
        Result r = w.Run(w.Ini() + " --check -q");
        std::string errors = c.errors;
        if (size_t at = errors.find("{ini}"); at != std::string::npos) errors.replace(at, 5, w.dir + "/package.ini");
        // An empty expected text means the value is accepted; any problem with a value in the
        // description ends in 2.
        EXPECT_EQ(r.exitCode, errors.empty() ? 0 : 2);
        EXPECT_EQ(r.err, errors);
    }
    // Given by --set, a value is checked and reported where it was given.
    Workspace w;
    w.Write("package.ini", "[Package]\nProductName = P\nMainProgram = Main.exe\n[Files]\nMain.exe\n");
    w.Write("Main.exe", kProgram);
    // The key's letter case doesn't matter in --set, and the messages repeat it as typed.
    // PackageId is reported first although it is given second, so the problems don't follow the
    // order of the command line.
    Result r = w.Run(w.Ini() + " --check -q --set package.installerurl=ftp://example.com/S.exe --set Package.PackageId=P");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "--set Package.PackageId: error: PackageId \"P" + shape + "--set package.installerurl: error: "
                     "InstallerUrl \"ftp://example.com/S.exe" + url);
}

// The three keys describe the download, not the install: the installer is the same bytes with
// them, with --winget, and without either.
TEST(Winget, NeitherTheKeysNorTheOptionChangeTheInstaller) {
    Workspace w;
    w.Write("package.ini", PackageIni());
    // The same package without the three keys, kept beside the full one so that both build from
    // the same Main.exe.
    w.Write("bare.ini", PackageIni({"PackageId", "License", "InstallerUrl"}));
    w.Write("Main.exe", kProgram);
    ASSERT_EQ(w.Run("'" + w.dir + "/bare.ini' -o '" + w.dir + "/bare.exe'").exitCode, 0);
    ASSERT_EQ(w.Run(w.Ini() + " -o '" + w.dir + "/keys.exe'").exitCode, 0);
    Result r = w.Run(w.Ini() + " -o '" + w.dir + "/winget.exe' --winget '" + w.dir + "/wg'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bare = ReadFile(w.dir + "/bare.exe");
    // Three empty files would be equal to each other and prove nothing.
    ASSERT_FALSE(bare.empty());
    EXPECT_TRUE(ReadFile(w.dir + "/keys.exe") == bare);
    EXPECT_TRUE(ReadFile(w.dir + "/winget.exe") == bare);
    std::string digest = Sha256Upper(w, w.dir + "/bare.exe");
    // Back to lower case, the way the summary line prints the digest.
    for (char& ch : digest) ch = (char)std::tolower((unsigned char)ch);
    // The digest is that of bare.exe, yet it has to appear in the summary of the --winget run: one
    // more sign that the two files are the same.
    EXPECT_NE(r.out.find(", sha256 " + digest + ", winget manifests in " + w.dir + "/wg\n"), std::string::npos) << r.out;
}

// The manifest's digest is the installer's as published: signed, when signed.
TEST(Winget, TheDigestIsTheSignedInstallers) {
    Workspace w;
    w.Write("package.ini", PackageIni());
    w.Write("Main.exe", kProgram);
    // A signer that changes the file in a way the test can predict: it copies its first argument
    // to its second and adds the word SIGNED. The && passes on a failed copy as a failed signing.
    w.Write("bin/signer", "#!/bin/sh\ncat \"$1\" >\"$2\" && printf SIGNED >>\"$2\"\n");
    // The script is run by its path, which needs the execute permission.
    ASSERT_EQ(chmod((w.dir + "/bin/signer").c_str(), 0755), 0);
    // The same package unsigned, as the measure for the signed one.
    ASSERT_EQ(w.Run(w.Ini() + " -o '" + w.dir + "/plain.exe'").exitCode, 0);
    Result r = w.Run(w.Ini() + " -o '" + w.dir + "/Setup.exe' --winget '" + w.dir + "/wg' --sign-command '" + w.dir +
                     "/bin/signer'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Shows that signing took place and changed nothing else. Without it the digest below could
    // match an installer that was never signed.
    ASSERT_EQ(ReadFile(w.dir + "/Setup.exe"), ReadFile(w.dir + "/plain.exe") + "SIGNED");
    const YAML::Node installer = ReadManifest(w.dir + "/wg/Orvanta.Orvanta.installer.yaml", "installer");
    ASSERT_TRUE(installer["Installers"].IsSequence());
    // The digest is taken from the file as it lies on disk after signing, so one computed before
    // the signature was added would not match.
    EXPECT_EQ(Text(installer["Installers"][0], "InstallerSha256"), Sha256Upper(w, w.dir + "/Setup.exe"));
}

// --winget's mistakes are the command line's: exit 2, nothing written.
TEST(Winget, OptionMistakesExitWithTwo) {
    // The last case names an existing file where the folder should be; the listing at the end
    // shows that nothing was added beside it.
    const struct {
        const char* what;
        std::string arguments;  // {dir} stands for the workspace
        std::string error;      // the first line of standard error
    } cases[] = {
        {"no folder", "-o '{dir}/Setup.exe' --winget", "mkinstaller: error: --winget needs the manifests' folder\n"},
        {"an empty folder", "-o '{dir}/Setup.exe' --winget ''", "mkinstaller: error: --winget needs the manifests' folder\n"},
        {"with --check", "--check --winget '{dir}/wg'",
         "mkinstaller: error: --winget goes with -o: the manifests name the installer built\n"},
        {"a file for the folder", "-o '{dir}/Setup.exe' --winget '{dir}/Main.exe'",
         "mkinstaller: error: --winget {dir}/Main.exe is no folder; name the folder the manifests go into\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace w;
        w.Write("package.ini", PackageIni());
        w.Write("Main.exe", kProgram);
        // Puts the workspace's path in for every {dir}, in the arguments and in the expected error
        // alike. The search starts from the front each time, so it ends only because the path
        // itself doesn't contain {dir}.
        auto expand = [&](std::string text) {
            for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, w.dir);
            return text;
        };
        Result r = w.Run(w.Ini() + " " + expand(c.arguments));
        EXPECT_EQ(r.exitCode, 2);
        // Only the first line is compared, so more text may follow it. If there is no line break,
        // npos + 1 wraps to 0 and the result is "", which matches none of the expected lines.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), expand(c.error));
        // The refusal has to come before anything is built: no Setup.exe, no manifests' folder,
        // just what the test and Run put there.
        EXPECT_EQ(support::FolderNames(w.dir), (std::vector<std::string>{"Main.exe", "err.txt", "out.txt", "package.ini"}));
    }
}

}  // namespace
