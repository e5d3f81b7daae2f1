// mkinstaller: turns a package description into a Setup.exe, refusing packages the installer would get wrong.
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codepage.h"
#include "package.h"
#include "pe_layout.h"
#include "sha256.h"

extern char** environ;

namespace {

const char kVersion[] = "mkinstaller 1.0";
const char kToolPrefix[] = "i686-w64-mingw32-";

const char kUsage[] =
    "usage: mkinstaller PACKAGE.ini -o Setup.exe [--sign-pkcs12 FILE --sign-password-env VAR]\n"
    "       mkinstaller PACKAGE.ini --check\n"
    "       mkinstaller --help | --version\n"
    "\n"
    "  -o FILE                 where the installer goes (written beside it, renamed at the end)\n"
    "  --check                 check the package and write nothing\n"
    "  --sign-pkcs12 FILE      sign the installer with this PKCS#12 file (osslsigncode)\n"
    "  --sign-password-env VAR the environment variable holding the PKCS#12 password\n"
    "  --kit DIR               the stub's compiled code (found beside the program otherwise)\n"
    "\n"
    "Exit codes: 0 built, 1 the build failed, 2 the package is invalid or the usage is wrong.\n";

struct Options {
    std::string description, output, pkcs12, passwordEnv, kit;
    bool check = false;
};

int Usage(const std::string& problem) {
    std::fprintf(stderr, "mkinstaller: error: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

bool ReadWhole(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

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

// The stub kit: in the build tree beside the program, or installed in ../share.
std::string FindKit(const std::string& given) {
    std::vector<std::string> places;
    if (!given.empty()) places.push_back(given);
    std::string here = ProgramFolder();
    places.push_back(here + "/share/mkinstaller");
    places.push_back(here + "/../share/mkinstaller");
    for (const std::string& place : places)
        if (IsFile(place + "/libsetup_stub.a")) return place;
    return "";
}

std::string FindInPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Runs a program with exactly these arguments (no shell); standard input from stdinText
// when given. Returns the exit code, or -1 when it could not run.
int Run(const std::vector<std::string>& argv, const std::string* stdinText = nullptr) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (stdinText) {
        if (pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (stdinText) {
        close(pipeFds[0]);
        if (spawned == 0) {
            ssize_t ignored = write(pipeFds[1], stdinText->data(), stdinText->size());
            (void)ignored;
        }
        close(pipeFds[1]);
    }
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RcEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"') out += "\"\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

void Replace(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size())
        text->replace(at, from.size(), to);
}

std::string ResourceScript(const Package& p, const std::string& tmpl) {
    std::string strings;
    auto add = [&](const std::string& id, const std::string& text) {
        strings += "    " + id + " \"" + RcEscape(text) + "\"\n";
    };
    add("IDS_PRODUCT_NAME", p.productName);
    add("IDS_MAIN_EXE", p.mainProgram);
    if (!p.notice.empty()) add("IDS_NOTICE", p.notice);
    for (size_t i = 0; i < p.folders.size(); ++i) add(std::to_string(9000 + i), p.folders[i]);
    for (size_t i = 0; i < p.files.size(); ++i) add(std::to_string(10000 + i), p.files[i].entry);
    std::string payloads;
    for (const PackageFile& f : p.files)
        // The LANGUAGE line keeps windres from joining one statement's path to the next
        // quoted name; the name is quoted so windres stores it as given, upper-cased in full.
        payloads += "LANGUAGE LANG_RUSSIAN, SUBLANG_DEFAULT\n\"" + RcEscape(f.payloadName) +
                    "\" RCDATA \"" + RcEscape(f.source) + "\"\n";
    std::string script = tmpl;
    Replace(&script, "@PACKAGE_STRINGS@", strings);
    Replace(&script, "@PACKAGE_INTRO@", RcEscape(p.intro));
    Replace(&script, "@PACKAGE_DESCRIPTION@", RcEscape(p.description));
    Replace(&script, "@PACKAGE_COPYRIGHT@", RcEscape(p.copyright));
    Replace(&script, "@PACKAGE_VERSION_STRING@", RcEscape(p.version));
    std::string numbers;
    for (int i = 0; i < 4; ++i) numbers += (i ? ", " : "") + std::to_string(p.versionParts[i]);
    Replace(&script, "@PACKAGE_VERSION@", numbers);
    Replace(&script, "@PACKAGE_PAYLOADS@", payloads);
    return script;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class TempDir {
public:
    TempDir() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mkinstaller.XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (mkdtemp(buffer.data())) path = buffer.data();
    }
    ~TempDir() {
        if (!path.empty()) Run({"/bin/rm", "-rf", path});
    }
    std::string path;
};

int Build(const Options& o, const Package& p) {
    std::string kit = FindKit(o.kit);
    if (kit.empty()) {
        std::fprintf(stderr, "mkinstaller: error: the stub's compiled code (libsetup_stub.a) was not found%s\n",
                     o.kit.empty() ? " beside the program" : (" in " + o.kit).c_str());
        return 1;
    }
    std::string windres = FindInPath(std::string(kToolPrefix) + "windres");
    std::string gcc = FindInPath(std::string(kToolPrefix) + "gcc");
    if (windres.empty() || gcc.empty()) {
        std::fprintf(stderr,
                     "mkinstaller: error: the cross toolchain is missing (%s not found); install "
                     "Debian's mingw-w64: apt-get install mingw-w64\n",
                     (std::string(kToolPrefix) + (windres.empty() ? "windres" : "gcc")).c_str());
        return 1;
    }
    std::string signer;
    std::string password;
    if (!o.pkcs12.empty()) {
        signer = FindInPath("osslsigncode");
        if (signer.empty()) {
            std::fprintf(stderr, "mkinstaller: error: osslsigncode is missing; install Debian's osslsigncode\n");
            return 1;
        }
        const char* value = getenv(o.passwordEnv.c_str());
        if (!value) {
            std::fprintf(stderr, "mkinstaller: error: the environment variable %s is not set\n",
                         o.passwordEnv.c_str());
            return 2;
        }
        password = value;
    }

    TempDir temp;
    if (temp.path.empty()) {
        std::perror("mkinstaller: error: cannot make a temporary folder");
        return 1;
    }
    std::string tmpl;
    if (!ReadWhole(kit + "/package.rc.in", &tmpl)) {
        std::fprintf(stderr, "mkinstaller: error: cannot read %s/package.rc.in\n", kit.c_str());
        return 1;
    }
    const std::string rc = temp.path + "/package.rc", res = temp.path + "/package.o";
    std::ofstream(rc, std::ios::binary) << ResourceScript(p, tmpl);
    if (Run({windres, "-c", "65001", "-I", kit, "-i", rc, "-o", res}) != 0) {
        std::fprintf(stderr, "mkinstaller: error: windres failed on the package's resources\n");
        return 1;
    }
    const std::string linked = temp.path + "/Setup.exe";
    std::vector<std::string> link = {gcc, "-o", linked};
    for (const std::string& option : ReadLines(kit + "/link-options.txt")) link.push_back(option);
    link.insert(link.end(), {"-Wl,--whole-archive", kit + "/libsetup_stub.a", "-Wl,--no-whole-archive",
                             kit + "/common-resources.o", res, "-lkernel32", "-luser32", "-ladvapi32"});
    if (Run(link) != 0) {
        std::fprintf(stderr, "mkinstaller: error: linking the installer failed\n");
        return 1;
    }
    std::string bytes;
    if (!ReadWhole(linked, &bytes)) {
        std::fprintf(stderr, "mkinstaller: error: cannot read the linked installer\n");
        return 1;
    }
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    std::string layout = AlignResourceSection(&image);
    if (!layout.empty()) {
        std::fprintf(stderr, "mkinstaller: error: the linked installer: %s\n", layout.c_str());
        return 1;
    }
    if (!(std::ofstream(linked, std::ios::binary | std::ios::trunc)
              .write(reinterpret_cast<const char*>(image.data()), (std::streamsize)image.size()))) {
        std::fprintf(stderr, "mkinstaller: error: cannot write %s\n", linked.c_str());
        return 1;
    }
    std::string finished = linked;
    if (!signer.empty()) {
        finished = temp.path + "/Setup-signed.exe";
        // The password goes through a pipe: on a command line every user could read it.
        if (Run({signer, "sign", "-pkcs12", o.pkcs12, "-readpass", "-", "-in", linked, "-out", finished},
                &password) != 0) {
            std::fprintf(stderr, "mkinstaller: error: signing with %s failed\n", o.pkcs12.c_str());
            return 1;
        }
    }
    // Written beside the output and renamed, so a failure never leaves a partial installer.
    std::string partial = o.output + ".partial";
    if (Run({"/bin/cp", finished, partial}) != 0 || chmod(partial.c_str(), 0755) != 0 ||
        rename(partial.c_str(), o.output.c_str()) != 0) {
        unlink(partial.c_str());
        std::fprintf(stderr, "mkinstaller: error: cannot write %s\n", o.output.c_str());
        return 1;
    }
    struct stat info;
    stat(o.output.c_str(), &info);
    std::printf("%s: %zu files, %llu payload bytes, %s %lld bytes, sha256 %s\n", p.productName.c_str(),
                p.files.size(), (unsigned long long)p.payloadBytes, o.output.c_str(),
                (long long)info.st_size, Sha256OfFile(o.output).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::puts(kVersion);
            return 0;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "-o") {
            if (!value(&o.output)) return Usage("-o needs a file");
        } else if (a == "--sign-pkcs12") {
            if (!value(&o.pkcs12)) return Usage("--sign-pkcs12 needs a file");
        } else if (a == "--sign-password-env") {
            if (!value(&o.passwordEnv)) return Usage("--sign-password-env needs a variable name");
        } else if (a == "--kit") {
            if (!value(&o.kit)) return Usage("--kit needs a folder");
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (o.description.empty()) {
            o.description = a;
        } else {
            return Usage("more than one package description");
        }
    }
    if (o.description.empty()) return Usage("no package description");
    if (!o.check && o.output.empty()) return Usage("no output file (-o)");
    if (!o.pkcs12.empty() && o.passwordEnv.empty())
        return Usage("--sign-pkcs12 needs --sign-password-env (the password is never taken from the command line)");
    if (o.pkcs12.empty() && !o.passwordEnv.empty()) return Usage("--sign-password-env goes with --sign-pkcs12");

    Package package;
    std::vector<Diagnostic> diagnostics;
    ReadPackage(o.description, &package, &diagnostics);
    bool failed = false;
    for (const Diagnostic& d : diagnostics) {
        std::fprintf(stderr, "%s:%d: %s: %s\n", d.file.c_str(), d.line, d.error ? "error" : "warning",
                     d.text.c_str());
        failed |= d.error;
    }
    if (failed) return 2;
    if (o.check) {
        std::printf("%s: %zu files, %llu payload bytes: the package is valid\n", package.productName.c_str(),
                    package.files.size(), (unsigned long long)package.payloadBytes);
        return 0;
    }
    return Build(o, package);
}
