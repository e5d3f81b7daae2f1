// mkinstaller: turns a package description into a Setup.exe, refusing packages the installer would get wrong.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "codepage.h"
#include "depfile.h"
#include "description.h"
#include "ids.h"
#include "image_writer.h"
#include "interrupt.h"
#include "package.h"
#include "process.h"
#include "sha256.h"
#include "signing.h"
#include "text_files.h"

namespace {

const char kVersion[] = "mkinstaller 1.0";

const char kUsage[] =
    "usage: mkinstaller PACKAGE.ini -o Setup.exe [OPTIONS] [--sign-pkcs12 FILE --sign-password-env VAR]\n"
    "       mkinstaller PACKAGE.ini --check [OPTIONS] [--sign-pkcs12 FILE --sign-password-env VAR]\n"
    "       mkinstaller --help | --version\n"
    "\n"
    "  -o FILE                  where the installer goes (written beside it, renamed at the end)\n"
    "  --check                  check the package (and the signing options) and write nothing\n"
    "  --set SECTION.KEY=VALUE  use VALUE for that key of the description (repeatable)\n"
    "  -Werror                  treat warnings as errors\n"
    "  -q                       print errors only\n"
    "  --json                   print the summary as one JSON object\n"
    "  --sign-pkcs12 FILE       sign the installer with this PKCS#12 file (osslsigncode)\n"
    "  --sign-password-env VAR  the environment variable holding the PKCS#12 password\n"
    "  --sign-timestamp URL     the timestamp server osslsigncode asks (RFC 3161)\n"
    "  --kit DIR                the stub's compiled code (found beside the program otherwise)\n"
    "  --depfile FILE           also write the files the build read, as make and Ninja read them\n"
    "\n"
    "Exit codes: 0 built, 1 the build failed, 2 the package is invalid or the usage is wrong.\n";

struct Options {
    std::string description, output, kit, depfile;
    SigningOptions signing;
    std::vector<Override> sets;
    bool check = false, werror = false, quiet = false, json = false;
};

int Usage(const std::string& problem) {
    std::fprintf(stderr, "mkinstaller: error: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

int Fail(const std::string& problem) {
    std::fprintf(stderr, "mkinstaller: error: %s\n", problem.c_str());
    return 1;
}

int Invalid(const std::string& problem) {
    std::fprintf(stderr, "mkinstaller: error: %s\n", problem.c_str());
    return 2;
}

// A scratch folder for the unsigned image, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ignored;
        std::string pattern = (std::filesystem::temp_directory_path(ignored) / "mkinstaller.XXXXXX").string();
        SignalsHeld held;
        if (mkdtemp(pattern.data())) path = pattern, slot_ = RemoveOnSignal(path, true);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
        Forget(slot_);
    }
    std::string path;

private:
    int slot_ = -1;
};

// The installer is written under a unique name in the output's own folder and renamed over
// the output at the end, so a failed build leaves nothing there and concurrent builds into one
// path never write into the same file.
class PartialOutput {
public:
    explicit PartialOutput(const std::string& output) {
        const std::filesystem::path out(output);
        folder = out.has_parent_path() ? out.parent_path().string() : ".";
        std::string pattern = folder + "/." + out.filename().string() + ".XXXXXX";
        SignalsHeld held;
        int fd = mkstemp(pattern.data());
        if (fd < 0) {
            error = errno;
            return;
        }
        close(fd);
        path = pattern;
        slot_ = RemoveOnSignal(path, false);
    }
    ~PartialOutput() {
        if (!path.empty()) unlink(path.c_str());
        Forget(slot_);
    }
    // Renames the partial file over the output; the output is whole from then on.
    bool Publish(const std::string& output) {
        if (chmod(path.c_str(), 0755) != 0 || rename(path.c_str(), output.c_str()) != 0) {
            error = errno;
            return false;
        }
        Forget(slot_);
        slot_ = -1;
        path.clear();
        return true;
    }
    std::string folder, path;
    int error = 0;

private:
    int slot_ = -1;
};

// Holds an exclusive lock on a folder: builds into one output publish and report one at a
// time, so the last summary printed is the installer that stays.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX) == 0) held = true;
        else error = errno;
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool held = false;
    int error = 0;

private:
    int fd_;
};

bool SameFile(const std::string& a, const std::string& b) {
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// An output that is one of the package's own inputs would be destroyed by the build.
void CheckOutputIsNoInput(const std::string& output, const Package& p, std::vector<Diagnostic>* out) {
    const std::string where = "-o " + output + " would overwrite ";
    if (SameFile(output, p.descriptionPath))
        out->push_back({p.descriptionPath, 1, true, where + "the package description"});
    if (!p.noticePath.empty() && SameFile(output, p.noticePath))
        out->push_back({p.descriptionPath, p.noticeLine, true, where + "the notice"});
    for (const PackageFile& f : p.files)
        if (SameFile(output, f.source))
            out->push_back({p.descriptionPath, f.line, true, where + "file \"" + f.entry + "\""});
}

// The one program a build may run: to sign, osslsigncode. Exit code, or 0 when it is there or
// not needed.
struct Tools {
    std::string signer;
};
int FindTools(const Options& o, Tools* t) {
    if (o.signing.pkcs12.empty()) return 0;
    t->signer = FindInPath("osslsigncode");
    if (t->signer.empty()) return Fail("osslsigncode is missing; install Debian's osslsigncode");
    return 0;
}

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

// The last line of standard output: what was built (output empty for --check).
void Report(const Options& o, const Package& p, const std::vector<Diagnostic>& warnings, long long size,
            const std::string& digest) {
    if (o.json) {
        std::string list;
        for (const Diagnostic& d : warnings)
            list += std::string(list.empty() ? "" : ", ") + "{\"file\": " + Json(d.file) +
                    ", \"line\": " + std::to_string(d.line) + ", \"column\": " + std::to_string(d.column) +
                    ", \"text\": " + Json(d.text) + "}";
        const bool built = !o.output.empty() && !o.check;
        std::printf("{\"product\": %s, \"files\": %zu, \"payload_bytes\": %llu, \"output\": %s, \"size\": %s, "
                    "\"sha256\": %s, \"warnings\": [%s]}\n",
                    Json(p.productName).c_str(), p.files.size(), (unsigned long long)p.payloadBytes,
                    built ? Json(o.output).c_str() : "null", built ? std::to_string(size).c_str() : "null",
                    built ? Json(digest).c_str() : "null", list.c_str());
    } else if (o.quiet) {
        return;
    } else if (o.check) {
        std::printf("%s: %zu files, %llu payload bytes, %s: the package is valid\n", p.productName.c_str(),
                    p.files.size(), (unsigned long long)p.payloadBytes,
                    p.unattended ? "unattended installs (/S, /P, /D=, /LOG=)" : "interactive only");
    } else {
        std::printf("%s: %zu files, %llu payload bytes, %s %lld bytes, sha256 %s\n", p.productName.c_str(),
                    p.files.size(), (unsigned long long)p.payloadBytes, o.output.c_str(), size, digest.c_str());
    }
    std::fflush(stdout);
}

// The steps after reading and checking: tools, resources, image, signature, publication.
int Build(const Options& o, const Kit& kit, const Package& p, const std::string& password,
          const std::vector<Diagnostic>& warnings) {
    Tools tools;
    if (int code = FindTools(o, &tools)) return code;
    ScratchFolder scratch;
    if (scratch.path.empty()) return Fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    std::vector<ResourceItem> items;
    std::string problem = CollectResources(kit, p, &items);
    if (!problem.empty()) return Fail(problem);

    PartialOutput partial(o.output);
    if (partial.path.empty()) return Fail("cannot write " + o.output + ": " + std::strerror(partial.error));
    const bool signing = !tools.signer.empty();
    const std::string imagePath = signing ? scratch.path + "/Setup.exe" : partial.path;
    Sha256 written;
    {
        BackgroundSha256 hashing(&written);
        problem = WriteSetupImage(kit, std::move(items), imagePath, signing ? nullptr : &hashing);
    }
    if (!problem.empty()) return Fail(problem);
    std::string digest = signing ? "" : written.Hex();
    if (signing) {
        problem = Sign(tools.signer, o.signing, password, imagePath, partial.path, o.quiet);
        if (!problem.empty()) return Fail(problem);
        digest = Sha256OfFile(partial.path);
        if (digest.empty()) return Fail("cannot read the signed " + partial.path + " back for its digest");
    }
    struct stat info;
    if (stat(partial.path.c_str(), &info) != 0) return Fail("cannot write " + o.output + ": " + std::strerror(errno));
    if (!o.depfile.empty()) {
        problem = WriteDepfile(o.depfile, o.output, PackageInputs(kit, p));
        if (!problem.empty()) return Fail(problem);
    }
    FolderLock lock(partial.folder);
    // Without the lock another build could publish between this one's rename and its summary.
    if (!lock.held) return Fail("cannot lock " + partial.folder + " to publish " + o.output + ": " + std::strerror(lock.error));
    if (!partial.Publish(o.output)) return Fail("cannot write " + o.output + ": " + std::strerror(partial.error));
    Report(o, p, warnings, (long long)info.st_size, digest);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RemoveTemporariesOnSignal();
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        std::string set;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::puts(kVersion);
            return 0;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "-Werror") {
            o.werror = true;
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
            if (!problem.empty()) return Invalid(problem);
            o.sets.push_back(override);
        } else if (a == "--sign-pkcs12") {
            if (!value(&o.signing.pkcs12)) return Usage("--sign-pkcs12 needs a file");
        } else if (a == "--sign-password-env") {
            if (!value(&o.signing.passwordEnv)) return Usage("--sign-password-env needs a variable name");
        } else if (a == "--sign-timestamp") {
            if (!value(&o.signing.timestamp)) return Usage("--sign-timestamp needs a URL");
        } else if (a == "--kit") {
            if (!value(&o.kit)) return Usage("--kit needs a folder");
        } else if (a == "--depfile") {
            if (!value(&o.depfile)) return Usage("--depfile needs a file");
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (o.description.empty()) {
            o.description = a;
        } else {
            return Usage("more than one package description");
        }
    }
    const SigningOptions& signing = o.signing;
    if (o.description.empty()) return Usage("no package description");
    if (!o.check && o.output.empty()) return Usage("no output file (-o)");
    if (!signing.pkcs12.empty() && signing.passwordEnv.empty())
        return Usage("--sign-pkcs12 needs --sign-password-env (the password is never taken from the command line)");
    if (signing.pkcs12.empty() && !signing.passwordEnv.empty())
        return Usage("--sign-password-env goes with --sign-pkcs12");
    if (signing.pkcs12.empty() && !signing.timestamp.empty()) return Usage("--sign-timestamp goes with --sign-pkcs12");
    if (o.check && !o.depfile.empty()) return Usage("--depfile goes with -o");
    struct stat outputInfo;
    if (!o.check && stat(o.output.c_str(), &outputInfo) == 0 && S_ISDIR(outputInfo.st_mode))
        return Invalid("-o " + o.output + " is a folder; name the installer's file, such as " + o.output +
                       "/Setup.exe");

    // What signing needs is checked before anything is built: a wrong password would
    // otherwise surface only after the whole image was written.
    std::string password;
    std::vector<std::string> signingProblems;
    if (!signing.pkcs12.empty()) signingProblems = CheckSigning(signing, &password);
    for (const std::string& problem : signingProblems) std::fprintf(stderr, "mkinstaller: error: %s\n", problem.c_str());

    Kit kit;
    std::string problem = FindKit(o.kit, &kit);
    if (!problem.empty()) return Fail(problem);
    std::string greeting;
    problem = KitString(kit, IDS_WELCOME, &greeting);
    if (!problem.empty()) return Fail(problem);

    Package package;
    std::vector<Diagnostic> diagnostics, warnings;
    ReadPackage(o.description, greeting, &package, &diagnostics, o.sets);
    if (!o.check) CheckOutputIsNoInput(o.output, package, &diagnostics);
    // Read in order: each file's problems by line, the description first, then the files as
    // they first come up.
    std::vector<std::string> files = {package.descriptionPath};
    for (const Diagnostic& d : diagnostics)
        if (std::find(files.begin(), files.end(), d.file) == files.end()) files.push_back(d.file);
    auto rank = [&](const Diagnostic& d) { return std::find(files.begin(), files.end(), d.file) - files.begin(); };
    std::stable_sort(diagnostics.begin(), diagnostics.end(), [&](const Diagnostic& a, const Diagnostic& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.line < b.line;
    });
    bool failed = !signingProblems.empty();
    for (const Diagnostic& d : diagnostics) {
        const bool error = d.error || o.werror;
        if (!d.error) warnings.push_back(d);
        if (!error && o.quiet) continue;
        std::fprintf(stderr, "%s: %s: %s%s\n", Where(d).c_str(), error ? "error" : "warning", d.text.c_str(),
                     error && !d.error ? " [-Werror]" : "");
        failed |= error;
    }
    if (failed) return 2;
    if (o.check) {
        Report(o, package, warnings, 0, "");
        return 0;
    }
    return Build(o, kit, package, password, warnings);
}
