// SHA-256 of a file, for the build summary.
#ifndef MKINSTALLER_SHA256_H
#define MKINSTALLER_SHA256_H

#include <string>

// Lower-case hex digest, or "" when the file cannot be read.
std::string Sha256OfFile(const std::string& path);

#endif
