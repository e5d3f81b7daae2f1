// The signing routes checked in process before anything is built (the PKCS#12 file opened, the PKCS#11 module loaded, the programs found), and the signer run with the secret on a pipe.
#include "signing.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "process.h"
#include "sha256.h"

namespace {

// osslsigncode asks each -ts server once, in the order given, and stops at the first that
// answers; the list given twice over asks each again after the others have had their turn.
const int kTimestampRounds = 2;

// Empty when the password opens the file, else the problem.
std::string OpenPkcs12(const SigningOptions& o, const std::string& password) {
    BIO* in = BIO_new_file(o.pkcs12.c_str(), "rb");
    if (!in) return "--sign-pkcs12 " + o.pkcs12 + " cannot be read";
    PKCS12* p12 = d2i_PKCS12_bio(in, nullptr);
    BIO_free(in);
    if (!p12) return "--sign-pkcs12 " + o.pkcs12 + " is no PKCS#12 file (openssl pkcs12 -export makes one)";
    const std::string wrong = "the password in " + o.passwordEnv + " does not open " + o.pkcs12 +
                              "; set the variable to that file's password";
    std::string problem;
    // An empty password may have been taken as "none" or as "": either opens the file.
    if (PKCS12_mac_present(p12) && !PKCS12_verify_mac(p12, password.c_str(), int(password.size())) &&
        !(password.empty() && PKCS12_verify_mac(p12, nullptr, 0)))
        problem = wrong;
    if (problem.empty()) {
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        // Without a MAC only reading the key tells the password; with one, a key in a cipher
        // this OpenSSL does not load is still osslsigncode's to read.
        if (PKCS12_parse(p12, password.c_str(), &key, &cert, nullptr)) {
            if (!key || !cert) problem = o.pkcs12 + " holds no private key with its certificate";
        } else if (!PKCS12_mac_present(p12)) {
            problem = wrong;
        }
        EVP_PKEY_free(key);
        X509_free(cert);
    }
    PKCS12_free(p12);
    return problem;
}

// Empty when the file at path can be read and is no folder, else the problem, said of option.
std::string ReadableFile(const std::string& option, const std::string& path, const std::string& what) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || access(path.c_str(), R_OK) != 0)
        return option + " " + path + " cannot be read: " + std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return option + " " + path + " is a folder; name " + what;
    return "";
}

void CheckPkcs12(const SigningOptions& o, Signer* signer, SigningProblems* p) {
    const std::string unreadable = ReadableFile("--sign-pkcs12", o.pkcs12, "the PKCS#12 file");
    if (!unreadable.empty()) p->invalid.push_back(unreadable);
    const char* value = getenv(o.passwordEnv.c_str());
    if (!value)
        p->invalid.push_back("--sign-password-env " + o.passwordEnv + ": the variable is not set; set it to the "
                             "PKCS#12 file's password (empty for a file without one)");
    if (unreadable.empty() && value) {
        const std::string problem = OpenPkcs12(o, value);
        if (!problem.empty()) p->invalid.push_back(problem);
        else signer->secret = value;
    }
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (std::tolower((unsigned char)text[i]) != start[i]) return false;
    return true;
}

// Empty when value is a pkcs11: URI (RFC 7512) that keeps the PIN off the command line.
std::string Pkcs11UriProblem(const std::string& option, const std::string& value, const std::string& example) {
    if (!StartsWithNoCase(value, "pkcs11:"))
        return option + " " + value + " is no pkcs11: URI; give it as the token names it, such as " + example +
               " (p11tool --list-all lists them)";
    for (const char* pin : {"pin-value=", "pin-source="})
        if (value.find(pin) != std::string::npos)
            return option + " " + value + " holds the PIN (" + std::string(pin, std::strlen(pin) - 1) +
                   "), which would put it on a command line; take it out and give the PIN through --sign-password-env";
    return "";
}

// Loaded and let go again: what osslsigncode's engine will load must be a PKCS#11 module.
std::string ModuleProblem(const std::string& module) {
    if (module.find('/') != std::string::npos) {
        const std::string unreadable = ReadableFile("--sign-pkcs11-module", module, "the module's .so file");
        if (!unreadable.empty()) return unreadable;
    }
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return "--sign-pkcs11-module " + module + " cannot be loaded: " + dlerror();
    const bool isModule = dlsym(handle, "C_GetFunctionList") != nullptr;
    dlclose(handle);
    if (!isModule)
        return "--sign-pkcs11-module " + module + " is no PKCS#11 module (it has no C_GetFunctionList); name the "
               "token's module, such as /usr/lib/softhsm/libsofthsm2.so";
    return "";
}

// Empty when the file holds a certificate, PEM or DER, as osslsigncode's -certs reads it.
std::string CertificateFileProblem(const std::string& path) {
    const std::string unreadable = ReadableFile("--sign-pkcs11-cert", path, "the certificate's file");
    if (!unreadable.empty()) return unreadable;
    X509* cert = nullptr;
    if (BIO* in = BIO_new_file(path.c_str(), "rb")) {
        cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
        if (!cert && BIO_reset(in) == 0) cert = d2i_X509_bio(in, nullptr);
        BIO_free(in);
    }
    X509_free(cert);
    if (!cert)
        return "--sign-pkcs11-cert " + path + " is no certificate (PEM or DER); give the certificate's file or its "
               "pkcs11: URI on the token";
    return "";
}

// Where OpenSSL looks for its engines, as osslsigncode's OpenSSL will.
std::string EnginesFolder() {
    if (const char* folder = getenv("OPENSSL_ENGINES"); folder && *folder) return folder;
    const std::string said = OpenSSL_version(OPENSSL_ENGINES_DIR);  // ENGINESDIR: "/usr/lib/..."
    const size_t first = said.find('"'), last = said.rfind('"');
    return first < last ? said.substr(first + 1, last - first - 1) : "";
}

void CheckPkcs11(const SigningOptions& o, Signer* signer, SigningProblems* p) {
    std::string problem = ModuleProblem(o.pkcs11Module);
    if (!problem.empty()) p->invalid.push_back(problem);
    problem = StartsWithNoCase(o.pkcs11Cert, "pkcs11:")
                  ? Pkcs11UriProblem("--sign-pkcs11-cert", o.pkcs11Cert, "pkcs11:token=NAME;object=LABEL;type=cert")
                  : CertificateFileProblem(o.pkcs11Cert);
    if (!problem.empty()) p->invalid.push_back(problem);
    problem = Pkcs11UriProblem("--sign-pkcs11-key", o.pkcs11Key, "pkcs11:token=NAME;object=LABEL;type=private");
    if (!problem.empty()) p->invalid.push_back(problem);
    if (!o.passwordEnv.empty()) {
        const char* pin = getenv(o.passwordEnv.c_str());
        if (!pin)
            p->invalid.push_back("--sign-password-env " + o.passwordEnv + ": the variable is not set; set it to the "
                                 "token's PIN");
        else if (!*pin)
            p->invalid.push_back("--sign-password-env " + o.passwordEnv + " is empty; set it to the token's PIN, or "
                                 "leave the option out for a token that asks for none");
        else
            signer->secret = pin;
    }
    const std::string engine = EnginesFolder() + "/pkcs11.so";
    if (access(engine.c_str(), R_OK) != 0)
        p->missing.push_back("osslsigncode reaches a PKCS#11 module through OpenSSL's pkcs11 engine, and " + engine +
                             " is missing; install Debian's libengine-pkcs11-openssl");
}

// http:// or https://, a host (a name, an address or [an IPv6 address]), an optional port and
// path, nothing blank or a control character: what osslsigncode can send a request to.
bool TimestampUrl(const std::string& url) {
    size_t at = StartsWithNoCase(url, "http://") ? 7 : StartsWithNoCase(url, "https://") ? 8 : 0;
    if (at == 0) return false;
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F) return false;
    const size_t hostEnd = url.find_first_of("/?#", at);
    std::string host = url.substr(at, hostEnd == std::string::npos ? std::string::npos : hostEnd - at);
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos || close == 1) return false;
        if (host.find_first_not_of("0123456789abcdefABCDEF:.", 1) != close) return false;
        host = host.substr(close + 1);
        if (!host.empty() && host[0] != ':') return false;
    } else {
        const size_t colon = host.find(':');
        const std::string name = host.substr(0, colon);
        if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                                std::string::npos)
            return false;
        host = colon == std::string::npos ? "" : host.substr(colon);
    }
    if (host.empty()) return true;
    const std::string port = host.substr(1);
    return !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos &&
           std::stoul(port) <= 65535;
}

void CheckCommand(const SigningOptions& o, Signer* signer, SigningProblems* p) {
    const std::string& program = o.command[0];
    const std::string named = "the signer \"" + program + "\" of --sign-command";
    if (program.find('/') == std::string::npos) {
        signer->program = FindInPath(program);
        if (signer->program.empty()) p->missing.push_back(named + " is not on PATH");
        return;
    }
    struct stat info;
    if (stat(program.c_str(), &info) != 0 || access(program.c_str(), X_OK) != 0)
        p->missing.push_back(named + " cannot be run: " + std::strerror(errno));
    else if (S_ISDIR(info.st_mode))
        p->missing.push_back(named + " is a folder; name the program");
    else
        signer->program = program;
}

// The lines of a file osslsigncode wrote, passed to standard error when shown, without its
// hint to use -t or -ts, options mkinstaller does not pass. True when a timestamp failed.
bool Relay(const std::string& path, bool shown) {
    std::ifstream in(path);
    bool timestampFailed = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Use the \"-t", 0) == 0) continue;
        if (line.find("timestamping failed") != std::string::npos) timestampFailed = true;
        if (shown) std::fprintf(stderr, "%s\n", line.c_str());
    }
    return timestampFailed;
}

std::string TimestampFailure(const SigningOptions& o) {
    std::string servers;
    for (const std::string& url : o.timestamps) servers += (servers.empty() ? "" : ", ") + url;
    return "no timestamp server answered (" + servers + ", each asked " + std::to_string(kTimestampRounds) +
           " times), so the installer is not signed; check the URL and that this machine reaches it (a proxy goes "
           "in https_proxy or http_proxy), add another server with one more --sign-timestamp, or leave "
           "--sign-timestamp out to sign without a timestamp";
}

std::string SignWithOsslsigncode(const Signer& signer, const SigningOptions& o, const std::string& unsignedPath,
                                 const std::string& signedPath, const std::string& scratch, bool quiet) {
    std::vector<std::string> argv = {signer.program, "sign"};
    if (!o.pkcs12.empty()) {
        argv.insert(argv.end(), {"-pkcs12", o.pkcs12});
    } else {
        argv.insert(argv.end(), {"-pkcs11module", o.pkcs11Module});
        if (StartsWithNoCase(o.pkcs11Cert, "pkcs11:")) argv.insert(argv.end(), {"-pkcs11cert", o.pkcs11Cert});
        else argv.insert(argv.end(), {"-certs", o.pkcs11Cert});
        argv.insert(argv.end(), {"-key", o.pkcs11Key});
    }
    // Given no password, osslsigncode opens a file that has none; -readpass refuses an empty one.
    if (!signer.secret.empty()) argv.insert(argv.end(), {"-readpass", "/dev/stdin"});
    for (int round = 0; round < kTimestampRounds; ++round)
        for (const std::string& url : o.timestamps) argv.insert(argv.end(), {"-ts", url});
    argv.insert(argv.end(), {"-in", unsignedPath, "-out", signedPath});
    // Its environment is ours without the secret; a token that asks for a PIN nobody gave
    // reads the end of the pipe, not the terminal a build may not have. What it says is kept
    // apart and passed on after it ends: the summary is the last line of standard output.
    RunOptions options;
    options.input = signer.secret;
    options.output = ProgramOutput::kFile;
    options.outputFile = scratch + "/osslsigncode.out";
    options.errorFile = scratch + "/osslsigncode.err";
    if (!o.passwordEnv.empty()) options.hiddenVariables = {o.passwordEnv};
    const RunResult ran = Run(argv, options);
    const bool saidTimestamp = Relay(options.outputFile, !quiet);
    const bool timestampFailed = Relay(options.errorFile, true) || saidTimestamp;
    if (!ran.problem.empty()) return ran.problem;
    if (ran.exitCode == 0) return "";
    if (timestampFailed && !o.timestamps.empty()) return TimestampFailure(o);
    if (!o.pkcs12.empty()) return "signing with " + o.pkcs12 + " failed";
    return "signing with the key " + o.pkcs11Key + " through " + o.pkcs11Module + " failed";
}

std::string SignWithCommand(const Signer& signer, const SigningOptions& o, const std::string& unsignedPath,
                            const std::string& signedPath, const std::string& scratch, bool quiet) {
    // The signed file gets the unsigned one's name in a folder of its own: some signers tell
    // the kind of file by its name.
    const std::string folder = scratch + "/signed";
    const std::string signedHere = folder + "/" + std::filesystem::path(unsignedPath).filename().string();
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error) && error) return "cannot make " + folder + ": " + error.message();
    std::vector<std::string> argv = o.command;
    argv[0] = signer.program;
    argv.insert(argv.end(), {unsignedPath, signedHere});
    RunOptions options;
    options.output = quiet ? ProgramOutput::kNowhere : ProgramOutput::kOurStandardError;
    const RunResult ran = Run(argv, options);
    const std::string named = "the signer \"" + o.command[0] + "\"";
    if (!ran.problem.empty()) return ran.problem;
    if (ran.exitCode < 0) return named + " was ended by a signal; the installer is not signed";
    if (ran.exitCode != 0) return named + " failed (exit " + std::to_string(ran.exitCode) + "); the installer is not signed";
    struct stat info;
    if (stat(signedHere.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return named + " exited 0 but wrote no signed installer to " + signedHere +
               ", its last argument; it must write the signed installer there";
    const std::string before = Sha256OfFile(unsignedPath), after = Sha256OfFile(signedHere);
    if (after.empty()) return "cannot read " + signedHere + " back";
    if (before == after)
        return named + " wrote " + signedHere + " the same as the unsigned installer " + unsignedPath +
               "; it must write the signed installer to its last argument";
    if (!std::filesystem::copy_file(signedHere, signedPath, std::filesystem::copy_options::overwrite_existing, error))
        return "cannot write " + signedPath + ": " + error.message();
    return "";
}

}  // namespace

SigningProblems CheckSigning(const SigningOptions& o, Signer* signer) {
    SigningProblems p;
    if (!o.pkcs12.empty()) CheckPkcs12(o, signer, &p);
    if (!o.pkcs11Module.empty()) CheckPkcs11(o, signer, &p);
    if (!o.command.empty()) CheckCommand(o, signer, &p);
    for (const std::string& url : o.timestamps)
        if (!TimestampUrl(url))
            p.invalid.push_back("--sign-timestamp \"" + url + "\" is no http:// or https:// URL; give the timestamp "
                                "server's URL, such as http://timestamp.example.com/");
    if (!o.pkcs12.empty() || !o.pkcs11Module.empty()) {
        signer->program = FindInPath("osslsigncode");
        if (signer->program.empty()) p.missing.push_back("osslsigncode is missing; install Debian's osslsigncode");
    }
    return p;
}

std::string Sign(const Signer& signer, const SigningOptions& o, const std::string& unsignedPath,
                 const std::string& signedPath, const std::string& scratch, bool quiet) {
    // The signer makes its output itself; the name stays reserved by this process.
    unlink(signedPath.c_str());
    if (!o.command.empty()) return SignWithCommand(signer, o, unsignedPath, signedPath, scratch, quiet);
    return SignWithOsslsigncode(signer, o, unsignedPath, signedPath, scratch, quiet);
}
