// The PKCS#12 file opened with OpenSSL before anything is built, and osslsigncode run with the password on a pipe.
#include "signing.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

#include "process.h"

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
    // Its environment is ours without the password. The summary is the last line of standard
    // output; what osslsigncode says is no part of it.
    RunOptions options;
    options.input = password;
    options.output = quiet ? ProgramOutput::kNowhere : ProgramOutput::kOurStandardError;
    options.hiddenVariables = {o.passwordEnv};
    const RunResult ran = Run(argv, options);
    if (!ran.problem.empty()) return ran.problem;
    if (ran.exitCode != 0) return "signing with " + o.pkcs12 + " failed";
    return "";
}
