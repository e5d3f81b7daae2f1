// Reading mkinstaller's command line: every option, its value, and the options that must or must not go together.
#include "options.h"

#include <sys/stat.h>

#include <cstdio>

#include "command_words.h"
#include "description.h"
#include "report.h"
#include "warnings.h"

namespace {

const char kVersion[] = "mkinstaller 1.0";

const char kUsage[] =
    "usage: mkinstaller PACKAGE.ini -o Setup.exe [OPTIONS] [SIGNING]\n"
    "       mkinstaller PACKAGE.ini --check [OPTIONS] [SIGNING]\n"
    "       mkinstaller --help | -h | --version\n"
    "SIGNING is one of\n"
    "       --sign-pkcs12 FILE --sign-password-env VAR [--sign-timestamp URL]...\n"
    "       --sign-pkcs11-module MODULE --sign-pkcs11-cert CERT --sign-pkcs11-key URI\n"
    "           [--sign-password-env VAR] [--sign-timestamp URL]...\n"
    "       --sign-command 'CMD'\n"
    "\n"
    "  -o FILE                  where the installer goes (written beside it, renamed at the end)\n"
    "  --check                  check the package (and the signing options) and write nothing\n"
    "  --set SECTION.KEY=VALUE  use VALUE for that key of the description (repeatable)\n"
    "  -Werror                  treat warnings as errors\n"
    "  -Wno-NAME                turn off the warning NAME (repeatable; names in the manual page)\n"
    "  -q, --quiet              print errors only\n"
    "  --json                   print the summary as one JSON object\n"
    "  --sign-pkcs12 FILE       sign the installer with this PKCS#12 file (osslsigncode)\n"
    "  --sign-pkcs11-module MODULE  sign with a key on a PKCS#11 token through this module\n"
    "  --sign-pkcs11-cert CERT  the certificate: its pkcs11: URI on the token, or its file\n"
    "  --sign-pkcs11-key URI    the private key's pkcs11: URI on the token\n"
    "  --sign-password-env VAR  the environment variable holding the PKCS#12 password or the PIN\n"
    "  --sign-timestamp URL     a timestamp server osslsigncode asks (RFC 3161; repeatable)\n"
    "  --sign-command 'CMD'     sign with CMD, run with the unsigned and the signed file last\n"
    "  --kit DIR                the stub's compiled code (found beside the program otherwise)\n"
    "  --depfile FILE           also write the files the build read, as make and Ninja read them\n"
    "  --winget DIR             also write winget's manifests of the installer into DIR\n"
    "\n"
    "Exit codes: 0 built, 1 the build failed, 2 the package is invalid or the usage is wrong.\n";

// Returns the exit code as well as printing, so a caller can end parsing with "return Usage(...)".
// Both the problem and the usage text are meant for a wrong command line; --help prints the same
// text to stdout instead and returns 0.
int Usage(const std::string& problem) {
    PrintError(problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// "-Wno-NAME" turns off the warning NAME; empty, or what is wrong with the name.
std::string TurnOffWarning(const std::string& option, Options* o) {
    // 5 is the length of "-Wno-", which the caller has already matched, so substr cannot throw:
    // "-Wno-abc" gives "abc", and a bare "-Wno-" gives an empty name that is looked up like the
    // others.
    const std::string name = option.substr(5);
    for (const std::string& known : WarningNames())
        if (known == name) return o->offWarnings.insert(name), "";
    // Reached only when no known name matched. The names are joined with ", ", with no separator
    // before the first.
    std::string names;
    for (const std::string& known : WarningNames()) names += (names.empty() ? "" : ", ") + known;
    return option + ": there is no warning \"" + name + "\"; the warnings are " + names;
}

}  // namespace

// Works in three steps: a scan for --json, a loop that reads each word into *options, then checks
// on the combinations. The first problem ends it, so after an exit code *options may be half
// filled; only nullopt means that every check passed.
std::optional<int> ParseOptions(int argc, char** argv, Options* options) {
    Options& o = *options;
    // Done ahead of the main loop because that loop returns at the first problem: in "--bogus
    // --json" it stops at --bogus and would not get as far as --json.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--json") o.json = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next word whatever it looks like, even one starting with "-". It moves the
        // loop's own i, so that word is not read again as an option: with "-o" at 2 the value is
        // argv[3] and the loop goes on at 4. When no word is left it returns false and leaves the
        // target alone.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        std::string set, command;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            // Undoes the scan above, since what went to stdout is plain text even when --json was
            // given too.
            o.json = false;
            return 0;
        } else if (a == "--version") {
            std::puts(kVersion);
            o.json = false;
            return 0;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "-Werror") {
            o.werror = true;
        } else if (a.rfind("-Wno-", 0) == 0) {
            // The rfind from position 0 is a prefix test, so "-Wno-" further inside a word does
            // not count.
            const std::string problem = TurnOffWarning(a, &o);
            if (!problem.empty()) return Usage(problem);
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "-o") {
            if (!value(&o.output)) return Usage("-o needs a file");
        } else if (a == "--set") {
            if (!value(&set)) return Usage("--set needs SECTION.KEY=VALUE");
            Override override;
            const std::string problem = ParseOverride(set, &override);
            // The value is there but its content is wrong, so this goes through Invalid and not
            // through Usage with its long text.
            if (!problem.empty()) return Invalid(problem);
            // Kept in command line order, repeated keys included.
            o.sets.push_back(override);
        } else if (a == "--sign-pkcs12") {
            if (!value(&o.signing.pkcs12)) return Usage("--sign-pkcs12 needs a file");
        } else if (a == "--sign-password-env") {
            if (!value(&o.signing.passwordEnv)) return Usage("--sign-password-env needs a variable name");
        } else if (a == "--sign-timestamp") {
            if (!value(&set)) return Usage("--sign-timestamp needs a URL");
            o.signing.timestamps.push_back(set);
        } else if (a == "--sign-pkcs11-module") {
            if (!value(&o.signing.pkcs11Module)) return Usage("--sign-pkcs11-module needs the module's file");
        } else if (a == "--sign-pkcs11-cert") {
            if (!value(&o.signing.pkcs11Cert)) return Usage("--sign-pkcs11-cert needs a pkcs11: URI or a file");
        } else if (a == "--sign-pkcs11-key") {
            if (!value(&o.signing.pkcs11Key)) return Usage("--sign-pkcs11-key needs a pkcs11: URI");
        } else if (a == "--sign-command") {
            if (!value(&command)) return Usage("--sign-command needs a command");
            const std::string problem = SplitCommandWords(command, &o.signing.command);
            if (!problem.empty()) return Usage("--sign-command: " + problem);
        } else if (a == "--kit") {
            if (!value(&o.kit)) return Usage("--kit needs a folder");
        } else if (a == "--depfile") {
            if (!value(&o.depfile)) return Usage("--depfile needs a file");
        } else if (a == "--winget") {
            // An empty folder is refused because "" in o.winget means no manifests: an unset shell
            // variable would otherwise drop them silently.
            if (!value(&o.winget) || o.winget.empty()) return Usage("--winget needs the manifests' folder");
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" ends here too. A description whose name starts with "-" has to be given
            // with a path, such as ./-name.ini.
            return Usage("unknown option " + a);
        } else if (o.description.empty()) {
            o.description = a;
        } else {
            return Usage("more than one package description");
        }
    }
    // The checks on combinations wait until all words are read, so the order of the options does
    // not matter.
    const SigningOptions& signing = o.signing;
    if (o.description.empty()) return Usage("no package description");
    if (!o.check && o.output.empty()) return Usage("no output file (-o)");
    // An option counts as given when its value is not empty. For PKCS#11 the module alone decides;
    // the certificate and key are checked against it below.
    const bool pkcs12 = !signing.pkcs12.empty(), pkcs11 = !signing.pkcs11Module.empty(), command = !signing.command.empty();
    // A sum of 0 is fine and means no signing was asked for; --sign-pkcs12 with --sign-command
    // gives 2 and is refused.
    if (int(pkcs12) + int(pkcs11) + int(command) > 1)
        return Usage("--sign-pkcs12, --sign-pkcs11-module and --sign-command are three ways to sign; give one");
    // Only the variable's name is checked here, not whether the environment has it. For a PKCS#11
    // token the variable stays optional.
    if (pkcs12 && signing.passwordEnv.empty())
        return Usage("--sign-pkcs12 needs --sign-password-env (the password is never taken from the command line)");
    // With both given, the message names --sign-pkcs11-cert; with only the key, --sign-pkcs11-key.
    if (!pkcs11 && (!signing.pkcs11Cert.empty() || !signing.pkcs11Key.empty()))
        return Usage(std::string(signing.pkcs11Cert.empty() ? "--sign-pkcs11-key" : "--sign-pkcs11-cert") +
                     " goes with --sign-pkcs11-module");
    if (pkcs11 && (signing.pkcs11Cert.empty() || signing.pkcs11Key.empty()))
        return Usage("--sign-pkcs11-module needs --sign-pkcs11-cert (the certificate's pkcs11: URI or file) and "
                     "--sign-pkcs11-key (the private key's pkcs11: URI)");
    if (!pkcs12 && !pkcs11 && !signing.passwordEnv.empty())
        return Usage("--sign-password-env goes with --sign-pkcs12 or --sign-pkcs11-module" +
                     std::string(command ? "; a --sign-command finds its own secrets" : ""));
    if (!pkcs12 && !pkcs11 && !signing.timestamps.empty())
        return Usage("--sign-timestamp goes with --sign-pkcs12 or --sign-pkcs11-module" +
                     std::string(command ? "; a --sign-command asks its own timestamp server" : ""));
    if (o.check && !o.depfile.empty()) return Usage("--depfile goes with -o");
    if (o.check && !o.winget.empty()) return Usage("--winget goes with -o: the manifests name the installer built");
    struct stat outputInfo;
    // Found now, before any build work: the final rename cannot put a file over a folder. An
    // output that does not exist yet makes stat fail and passes, while a link to a folder is
    // followed and refused.
    if (!o.check && stat(o.output.c_str(), &outputInfo) == 0 && S_ISDIR(outputInfo.st_mode))
        return Invalid("-o " + o.output + " is a folder; name the installer's file, such as " + o.output +
                       "/Setup.exe");
    struct stat wingetInfo;
    // A folder that does not exist passes; only something else already at that path is refused.
    if (!o.winget.empty() && stat(o.winget.c_str(), &wingetInfo) == 0 && !S_ISDIR(wingetInfo.st_mode))
        return Invalid("--winget " + o.winget + " is no folder; name the folder the manifests go into");
    return std::nullopt;
}
