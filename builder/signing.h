// Signing the installer with osslsigncode: what signing needs, checked before a build, and the signing itself.
#ifndef MKINSTALLER_SIGNING_H
#define MKINSTALLER_SIGNING_H

#include <string>
#include <vector>

struct SigningOptions {
    std::string pkcs12, passwordEnv, timestamp;  // timestamp: a server's URL, or ""
};

// Whether the PKCS#12 file can be read, the variable is set and its password opens the file;
// one message for each problem. The password on success.
std::vector<std::string> CheckSigning(const SigningOptions& o, std::string* password);

// Signs unsignedPath into signedPath with the osslsigncode at signer. The password reaches it
// through a pipe only: not on its command line, not in its environment. Its output goes to
// standard error, or nowhere when quiet. Empty on success.
std::string Sign(const std::string& signer, const SigningOptions& o, const std::string& password,
                 const std::string& unsignedPath, const std::string& signedPath, bool quiet);

#endif
