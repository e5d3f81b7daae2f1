// The PKCS#12 file opened with OpenSSL before anything is built, and osslsigncode run with the password on a pipe.
#include "signing.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

#include "interrupt.h"

extern char** environ;

namespace {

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

}  // namespace

std::vector<std::string> CheckSigning(const SigningOptions& o, std::string* password) {
    std::vector<std::string> problems;
    struct stat info;
    bool readable = false;
    if (stat(o.pkcs12.c_str(), &info) != 0 || access(o.pkcs12.c_str(), R_OK) != 0)
        problems.push_back("--sign-pkcs12 " + o.pkcs12 + " cannot be read: " + std::strerror(errno));
    else if (S_ISDIR(info.st_mode))
        problems.push_back("--sign-pkcs12 " + o.pkcs12 + " is a folder; name the PKCS#12 file");
    else
        readable = true;
    const char* value = getenv(o.passwordEnv.c_str());
    if (!value)
        problems.push_back("--sign-password-env " + o.passwordEnv + ": the variable is not set; set it to the "
                           "PKCS#12 file's password (empty for a file without one)");
    if (readable && value) {
        const std::string problem = OpenPkcs12(o, value);
        if (!problem.empty()) problems.push_back(problem);
        else *password = value;
    }
    return problems;
}

std::string Sign(const std::string& signer, const SigningOptions& o, const std::string& password,
                 const std::string& unsignedPath, const std::string& signedPath, bool quiet) {
    // osslsigncode makes its output itself; the name stays reserved by this process.
    unlink(signedPath.c_str());
    std::vector<std::string> argv = {signer, "sign", "-pkcs12", o.pkcs12};
    // Given no password, osslsigncode opens a file that has none; -readpass refuses an empty one.
    if (!password.empty()) argv.insert(argv.end(), {"-readpass", "/dev/stdin"});
    if (!o.timestamp.empty()) argv.insert(argv.end(), {"-ts", o.timestamp});
    argv.insert(argv.end(), {"-in", unsignedPath, "-out", signedPath});
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // Its environment is ours without the password.
    const std::string hidden = o.passwordEnv + "=";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, hidden.c_str(), hidden.size()) != 0) env.push_back(*e);
    env.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::string("cannot make a pipe: ") + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    // The summary is the last line of standard output; what osslsigncode says is no part of it.
    if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else posix_spawn_file_actions_adddup2(&actions, 2, 1);
    // The signals are held here while the child is registered; the child itself must not
    // inherit that mask, or the handler's SIGTERM (and a terminal's Ctrl+C) would never reach it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int spawned;
    {
        SignalsHeld held;
        spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
        if (spawned == 0) StopOnSignal(pid);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    if (spawned == 0) {
        // A signer that quits before reading must not end this process with SIGPIPE.
        struct sigaction ignore = {}, previous;
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        for (size_t done = 0; done < password.size();) {
            const ssize_t n = write(pipeFds[1], password.data() + done, password.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        sigaction(SIGPIPE, &previous, nullptr);
    }
    close(pipeFds[1]);
    if (spawned != 0) return "cannot run " + signer + ": " + std::strerror(spawned);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    StopOnSignal(0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "signing with " + o.pkcs12 + " failed";
    return "";
}
