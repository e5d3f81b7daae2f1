// SHA-256 for the build summary, through OpenSSL, which uses the CPU's SHA instructions where
// it has them: the digest of a large installer is most of the builder's own work.
#ifndef MKINSTALLER_SHA256_H
#define MKINSTALLER_SHA256_H

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Add(const uint8_t* bytes, size_t size);
    // Lower-case hex digest of everything added.
    std::string Hex();

private:
    struct Context;
    Context* context_;
};

// Feeds a Sha256 from its own thread, so hashing overlaps the caller's reading and writing.
class BackgroundSha256 {
public:
    explicit BackgroundSha256(Sha256* sha);
    ~BackgroundSha256();  // waits until everything added is hashed
    BackgroundSha256(const BackgroundSha256&) = delete;
    BackgroundSha256& operator=(const BackgroundSha256&) = delete;
    void Add(const uint8_t* bytes, size_t size);  // copies the bytes; waits while all slots are full

private:
    struct Queue;
    Queue* queue_;
};

// Lower-case hex digest, or "" when the file cannot be read.
std::string Sha256OfFile(const std::string& path);

#endif
