// mkinstaller: turns a package description into a Setup.exe, refusing packages the installer would get wrong.
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codepage.h"
#include "package.h"
#include "pe_resources.h"
#include "sha256.h"

// Turns a checked package description into a single Windows installer by appending a resource
// section, which carries the payload files, to a prebuilt stub executable. Control runs from main,
// which parses the options and has ReadPackage fill a Package, to Build, which finds the kit and
// tools, compiles a generated resource script with windres, plans the section and has
// WriteInstaller stream the result. Payload contents are never held whole in memory here: only
// their paths and sizes travel through the plan, and ForEachChunk reads them while writing. Most
// steps after option parsing report failure as a message, an empty string meaning success, and
// Build prints it and picks the exit code. The output name is touched only by the final rename.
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

// An empty string stands for an option that was not given, and the checks in main and Build rely
// on that. The description is the one argument without a dash.
struct Options {
    std::string description, output, pkcs12, passwordEnv, kit;
    bool check = false;
};

// Returns the exit code for wrong usage, so main can print the problem and leave with a single
// return statement.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "mkinstaller: error: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// Returns false when the file cannot be opened. An empty file is no failure: it gives an empty
// text and true.
bool ReadWhole(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder of that name
// does not.
bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ProgramFolder() {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so one byte of the buffer is held back for the one
    // written below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = 0;
    std::string path(self);
    // Cuts at the last slash: /usr/bin/mkinstaller gives /usr/bin, from which FindKit reaches
    // /usr/share/mkinstaller through "..".
    return path.substr(0, path.find_last_of('/'));
}

// The stub kit: in the build tree beside the program, or installed in ../share.
std::string FindKit(const std::string& given) {
    // Order is priority: the folder from --kit comes first, then the build tree, then the
    // installed place. A folder counts as the kit only if it holds stub.exe.
    std::vector<std::string> places;
    if (!given.empty()) places.push_back(given);
    std::string here = ProgramFolder();
    places.push_back(here + "/share/mkinstaller");
    places.push_back(here + "/../share/mkinstaller");
    for (const std::string& place : places)
        if (IsFile(place + "/stub.exe")) return place;
    return "";
}

// Returns a path that contains a slash, because Run starts programs without searching PATH itself.
// Empty means not found.
std::string FindInPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry in PATH, as in "/bin::/usr/bin", means the current folder.
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Runs a program with exactly these arguments (no shell); standard input from stdinText
// when given. Returns the exit code, or -1 when it could not run.
int Run(const std::vector<std::string>& argv, const std::string* stdinText = nullptr) {
    // The pointers borrow the strings in argv, which outlive the call. The list must end in a null
    // pointer, as for any argv.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (stdinText) {
        if (pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        // The child must not keep its own copy of the writing end: while one is open, reading
        // standard input never reaches end of file.
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid;
    // posix_spawn returns an error number rather than setting errno, and takes args[0] as a path,
    // so callers pass a full one such as /bin/rm or a result of FindInPath.
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (stdinText) {
        close(pipeFds[0]);
        if (spawned == 0) {
            ssize_t ignored = write(pipeFds[1], stdinText->data(), stdinText->size());
            (void)ignored;
        }
        // Closing the writing end gives the child its end of file. It has to come before waitpid,
        // or a child reading to the end and this process would wait for each other.
        close(pipeFds[1]);
    }
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal has no exit code and counts as -1, so callers need only compare
    // with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Escapes text for a quoted string in a resource script, where a quote is doubled rather than
// given a backslash: C:\a "b" becomes C:\\a ""b"". Other bytes pass unchanged, so UTF-8 stays
// intact for windres, which is told to read code page 65001.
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

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again and the loop ends. The pattern must not be empty.
void Replace(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size())
        text->replace(at, from.size(), to);
}

// Fills the markers of the kit's package.rc.in. Values that land inside quoted strings go through
// RcEscape; the string table block is escaped entry by entry in add, since its own quotes must
// survive.
std::string ResourceScript(const Package& p, const std::string& tmpl) {
    std::string strings;
    auto add = [&](const std::string& id, const std::string& text) {
        strings += "    " + id + " \"" + RcEscape(text) + "\"\n";
    };
    add("IDS_PRODUCT_NAME", p.productName);
    add("IDS_MAIN_EXE", p.mainProgram);
    // Without a notice the string is left out of the table altogether, rather than stored empty.
    if (!p.notice.empty()) add("IDS_NOTICE", p.notice);
    // String ids are position plus a base: folder 0 is 9000, file 0 is 10000, file 12 is 10012.
    // That leaves 9000 to 9999 for folders before the file ids begin, so the order of both lists
    // matters.
    for (size_t i = 0; i < p.folders.size(); ++i) add(std::to_string(9000 + i), p.folders[i]);
    for (size_t i = 0; i < p.files.size(); ++i) add(std::to_string(10000 + i), p.files[i].entry);
    std::string script = tmpl;
    Replace(&script, "@PACKAGE_STRINGS@", strings);
    Replace(&script, "@PACKAGE_INTRO@", RcEscape(p.intro));
    Replace(&script, "@PACKAGE_DESCRIPTION@", RcEscape(p.description));
    Replace(&script, "@PACKAGE_COPYRIGHT@", RcEscape(p.copyright));
    Replace(&script, "@PACKAGE_VERSION_STRING@", RcEscape(p.version));
    std::string numbers;
    // Gives the comma-separated form of a numeric version: parts 1, 2, 0, 5 become "1, 2, 0, 5".
    for (int i = 0; i < 4; ++i) numbers += (i ? ", " : "") + std::to_string(p.versionParts[i]);
    Replace(&script, "@PACKAGE_VERSION@", numbers);
    // The payloads go straight into the resource section (WriteInstaller), not through windres.
    Replace(&script, "@PACKAGE_PAYLOADS@", "");
    return script;
}

// Owns a private folder for the life of the object. An empty path means it could not be made, and
// then the destructor removes nothing. Build keeps it on the stack, so each of its return
// statements cleans up the script, the compiled resources and any unsigned installer.
class TempDir {
public:
    TempDir() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mkinstaller.XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated
        // copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (mkdtemp(buffer.data())) path = buffer.data();
    }
    ~TempDir() {
        if (!path.empty()) Run({"/bin/rm", "-rf", path});
    }
    std::string path;
};

// Hands the installer's bytes in file order to emit: the stub, the resource section with the
// payloads read from their files, and the padding to the file alignment. Empty on success.
template <class Emit>
std::string ForEachChunk(const std::vector<uint8_t>& image, const ResourceSection& section,
                         const SectionPlace& place, Emit emit) {
    // Position in the finished file, advanced by put alone. Padding is worked out from it, so
    // bytes must not reach emit by another way.
    uint64_t at = 0;
    std::string problem;
    auto put = [&](const uint8_t* bytes, size_t size) {
        // After the first problem emit is no longer called, so the first message is the one
        // returned.
        if (problem.empty()) problem = emit(bytes, size);
        at += size;
    };
    static const uint8_t zeros[4096] = {};
    // Fills the gap up to an absolute file position, at most 4096 zeros at a time: a gap of 5000
    // goes out as 4096 and then 904. Nothing is written when the position is already reached.
    auto padTo = [&](uint64_t end) {
        while (problem.empty() && at < end) put(zeros, size_t(std::min<uint64_t>(end - at, sizeof zeros)));
    };
    put(image.data(), image.size());
    // The head follows the image without padding, while payload offsets count from
    // place.fileOffset, so the image has to end exactly there for the two to agree.
    put(section.head.data(), section.head.size());
    std::vector<uint8_t> buffer(1 << 20);
    for (const ResourceData& file : section.files) {
        padTo(uint64_t(place.fileOffset) + file.offset);
        if (!problem.empty()) return problem;
        int in = open(file.sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return "cannot read " + file.sourcePath + ": " + std::strerror(errno);
        // Reads on until end of file even once left is 0, since only the extra read shows that a
        // file has grown. For a planned size of 5, a read of 5 and then 0 is right; 6 bytes means
        // it grew, and 0 with 2 left means it shrank. The layout was fixed from the planned sizes,
        // so either would contradict it.
        for (uint64_t left = file.size; problem.empty();) {
            ssize_t n = read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) problem = "cannot read " + file.sourcePath + ": " + std::strerror(errno);
            else if (uint64_t(n) > left) problem = file.sourcePath + " grew while the installer was built";
            else if (n == 0 && left) problem = file.sourcePath + " shrank while the installer was built";
            else if (n == 0) break;
            else put(buffer.data(), size_t(n)), left -= uint64_t(n);
        }
        close(in);
    }
    // Rounds the section up to whole alignment units: with an alignment of 512, a size of 1000
    // gives (1000 + 511) / 512 = 2 units, or 1024 bytes, and 1024 stays 1024. Widening to 64 bits
    // first keeps the addition from wrapping.
    padTo(place.fileOffset + (uint64_t(section.size) + place.fileAlignment - 1) / place.fileAlignment *
                                 place.fileAlignment);
    return problem;
}

// Writes the stub, its resource section and the payloads into one file; the digest of what was
// written goes to sha when given. The payloads are copied here rather than handed to the linker:
// GNU ld computes the image checksum two bytes per read call, about 7 s of CPU for 200 MiB.
// The checksum sits in the header, so a first pass sums the bytes and the second writes them.
std::string WriteInstaller(const std::string& path, std::vector<uint8_t> image, const ResourceSection& section,
                           const SectionPlace& place, BackgroundSha256* sha) {
    // Both passes use the same ForEachChunk, so sum and file follow one layout. The first pass
    // runs before the output is opened, so an unreadable payload is reported without creating it.
    PeChecksum checksum;
    std::string problem = ForEachChunk(image, section, place, [&](const uint8_t* bytes, size_t size) {
        checksum.Add(bytes, size);
        return std::string();
    });
    if (!problem.empty()) return problem;
    const uint32_t sum = checksum.Finish();
    // Stored lowest byte first, as PE headers require: 0x00012345 becomes 45 23 01 00. The image
    // was taken by value, so the caller's copy keeps its old field.
    for (int i = 0; i < 4; ++i) image[place.checksumAt + i] = uint8_t(sum >> (8 * i));
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return "cannot write " + path + ": " + std::strerror(errno);
    problem = ForEachChunk(image, section, place, [&](const uint8_t* bytes, size_t size) {
        // write may accept only part of a chunk, so the rest is offered again from where it
        // stopped.
        for (size_t done = 0; done < size;) {
            ssize_t n = write(out, bytes + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            // A return of 0 sets no errno, so it is reported as a full disk.
            if (n <= 0) return "cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            done += size_t(n);
        }
        if (sha) sha->Add(bytes, size);
        return std::string();
    });
    // Some file systems report a failed write only at close, so its result counts too, but it does
    // not replace an earlier message.
    if (close(out) != 0 && problem.empty()) problem = "cannot write " + path + ": " + std::strerror(errno);
    return problem;
}

// The stub's own and the package's resources, from windres, and the payload files.
std::string CollectResources(const std::string& kit, const std::string& packageRes, const Package& p,
                             std::vector<ResourceItem>* items) {
    // Both .res files are appended to the same list, the kit's before the package's, and the
    // payloads follow.
    for (const std::string& res : {kit + "/common-resources.res", packageRes}) {
        std::string bytes;
        if (!ReadWhole(res, &bytes)) return "cannot read " + res;
        std::string problem = ReadResFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), items);
        if (!problem.empty()) return res + ": " + problem;
    }
    for (const PackageFile& f : p.files) {
        ResourceItem item;
        item.type.number = 10;  // RT_RCDATA
        item.name.isName = true;
        item.name.name = Utf16(f.payloadName);
        item.language = 0x0419;  // LANG_RUSSIAN, SUBLANG_DEFAULT, like every other resource
        // Only path and size are recorded; ForEachChunk opens the file later and holds it to this
        // size.
        item.sourcePath = f.source;
        item.sourceSize = f.size;
        items->push_back(std::move(item));
    }
    return "";
}

// Looks for the kit, the tools and the password before doing any work, so a missing one is
// reported at once. Returns 1 for a failed build and 2 for an unset password variable, which
// counts as wrong usage.
int Build(const Options& o, const Package& p) {
    std::string kit = FindKit(o.kit);
    if (kit.empty()) {
        std::fprintf(stderr, "mkinstaller: error: the stub's compiled code (stub.exe) was not found%s\n",
                     o.kit.empty() ? " beside the program" : (" in " + o.kit).c_str());
        return 1;
    }
    // windres runs the cross gcc as its preprocessor.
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
        // Only an unset variable is refused; one that is set but empty gives an empty password.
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
    const std::string rc = temp.path + "/package.rc", res = temp.path + "/package.res";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before windres reads it.
    std::ofstream(rc, std::ios::binary) << ResourceScript(p, tmpl);
    if (Run({windres, "-c", "65001", "-I", kit, "-i", rc, "-O", "res", "-o", res}) != 0) {
        std::fprintf(stderr, "mkinstaller: error: windres failed on the package's resources\n");
        return 1;
    }
    std::string stub;
    if (!ReadWhole(kit + "/stub.exe", &stub)) {
        std::fprintf(stderr, "mkinstaller: error: cannot read %s/stub.exe\n", kit.c_str());
        return 1;
    }
    std::vector<uint8_t> image(stub.begin(), stub.end());
    std::vector<ResourceItem> items;
    SectionPlace place;
    ResourceSection section;
    std::string problem = CollectResources(kit, res, p, &items);
    // The order is forced: laying out resources needs the section's address from the plan, because
    // PE resource entries store image addresses, and adding the section needs the size that the
    // layout gives. After a problem the remaining steps are skipped.
    if (problem.empty()) problem = PlanLastSection(image, &place);
    if (problem.empty()) problem = LayOutResources(&items, place.rva, &section);
    if (problem.empty()) problem = AddResourceSection(&image, place, section.size);
    if (!problem.empty()) {
        std::fprintf(stderr, "mkinstaller: error: %s\n", problem.c_str());
        return 1;
    }
    // Written beside the output and renamed, so a failure never leaves a partial installer.
    const std::string partial = o.output + ".partial";
    // Without signing, the installer is written straight to the partial file. With signing, the
    // unsigned one stays in the temporary folder and the signer produces the partial file, so both
    // ways end in the same rename.
    const std::string unsignedPath = signer.empty() ? partial : temp.path + "/Setup.exe";
    unlink(partial.c_str());
    Sha256 written;
    {
        // The inner block destroys the hashing object before written is read further down. When
        // signing, no bytes are passed to it.
        BackgroundSha256 hashing(&written);
        problem = WriteInstaller(unsignedPath, image, section, place, signer.empty() ? &hashing : nullptr);
    }
    if (!problem.empty()) {
        unlink(partial.c_str());
        std::fprintf(stderr, "mkinstaller: error: %s\n", problem.c_str());
        return 1;
    }
    // The password goes through a pipe: on a command line every user could read it.
    if (!signer.empty() &&
        Run({signer, "sign", "-pkcs12", o.pkcs12, "-readpass", "-", "-in", unsignedPath, "-out", partial}, &password) != 0) {
        unlink(partial.c_str());
        std::fprintf(stderr, "mkinstaller: error: signing with %s failed\n", o.pkcs12.c_str());
        return 1;
    }
    // The mode is set before the rename, so the installer appears under its final name already
    // executable. chmod also ignores the umask, unlike the mode given to open. Keeping the partial
    // file in the output's folder keeps the rename within one file system.
    if (chmod(partial.c_str(), 0755) != 0 || rename(partial.c_str(), o.output.c_str()) != 0) {
        unlink(partial.c_str());
        std::fprintf(stderr, "mkinstaller: error: cannot write %s\n", o.output.c_str());
        return 1;
    }
    struct stat info;
    stat(o.output.c_str(), &info);
    // Signing changes the file, so the digest taken while writing holds only for an unsigned
    // installer; a signed one is read back.
    const std::string digest = signer.empty() ? written.Hex() : Sha256OfFile(o.output);
    std::printf("%s: %zu files, %llu payload bytes, %s %lld bytes, sha256 %s\n", p.productName.c_str(),
                p.files.size(), (unsigned long long)p.payloadBytes, o.output.c_str(),
                (long long)info.st_size, digest.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // see it again. The value is not inspected: "-o --check" names an output file called
        // --check.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        // Acts at once: later arguments are not looked at, and the text goes to standard output,
        // while usage errors go to standard error.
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
    // These checks wait until all arguments are read, so options may come in any order. --check
    // needs no output file, and the two signing options are accepted only together.
    if (!o.check && o.output.empty()) return Usage("no output file (-o)");
    if (!o.pkcs12.empty() && o.passwordEnv.empty())
        return Usage("--sign-pkcs12 needs --sign-password-env (the password is never taken from the command line)");
    if (o.pkcs12.empty() && !o.passwordEnv.empty()) return Usage("--sign-password-env goes with --sign-pkcs12");

    Package package;
    std::vector<Diagnostic> diagnostics;
    ReadPackage(o.description, &package, &diagnostics);
    bool failed = false;
    // Prints every diagnostic before deciding, so one run shows all that were found. Warnings
    // alone do not stop the build; a single error gives exit code 2.
    for (const Diagnostic& d : diagnostics) {
        std::fprintf(stderr, "%s:%d: %s: %s\n", d.file.c_str(), d.line, d.error ? "error" : "warning",
                     d.text.c_str());
        failed |= d.error;
    }
    if (failed) return 2;
    // Stops after the same ReadPackage call that a build uses, before the kit or the toolchain is
    // looked for, so a package can be checked without them.
    if (o.check) {
        std::printf("%s: %zu files, %llu payload bytes: the package is valid\n", package.productName.c_str(),
                    package.files.size(), (unsigned long long)package.payloadBytes);
        return 0;
    }
    return Build(o, package);
}
