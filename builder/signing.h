// Signing the installer: osslsigncode with a PKCS#12 file or a PKCS#11 token, or any signer command; what each needs, checked before a build, and the signing itself.
#ifndef MKINSTALLER_SIGNING_H
#define MKINSTALLER_SIGNING_H

#include <string>
#include <vector>

struct SigningOptions {
    std::string pkcs12;
    std::string pkcs11Module, pkcs11Cert, pkcs11Key;  // pkcs11Cert: a pkcs11: URI, or a certificate's file
    std::string passwordEnv;                          // the PKCS#12 file's password, or the token's PIN
    std::vector<std::string> command;                 // --sign-command split into words; empty for none
    std::vector<std::string> timestamps;              // the servers' URLs, asked in this order
    bool Wanted() const { return !pkcs12.empty() || !pkcs11Module.empty() || !command.empty(); }
};

// What signing runs once the checks passed: the program, and the secret its pipe carries.
struct Signer {
    std::string program;  // osslsigncode, or the command's program, as found
    std::string secret;   // the password or the PIN; "" for none
};

// The problems of the signing options, each a message of its own, found before anything is
// built: invalid ones (exit 2: a file that cannot be read or is not what it should be, a
// variable not set, a password that does not open the file, a URL of the wrong shape) and
// missing programs (exit 1: osslsigncode, OpenSSL's pkcs11 engine, the command's program).
struct SigningProblems {
    std::vector<std::string> invalid, missing;
};
SigningProblems CheckSigning(const SigningOptions& o, Signer* signer);

// Signs unsignedPath into signedPath, working in scratch (a folder of this build's own). A
// secret reaches osslsigncode through a pipe only: not on its command line, not in its
// environment. What the signer prints goes to standard error (its standard output nowhere
// when quiet). Empty on success, else the problem.
std::string Sign(const Signer& signer, const SigningOptions& o, const std::string& unsignedPath,
                 const std::string& signedPath, const std::string& scratch, bool quiet);

#endif
