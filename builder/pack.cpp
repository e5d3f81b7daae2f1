// Packing a package's payloads: liblzma's LZMA2 encoder, flushed at each file's end so that file's part is whole chunks.
#include "pack.h"

#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// The header holds a file's size in 32 bits; the payload's limit keeps every file below it,
// and its packed form (a few bytes more at worst) too.
static_assert(kMaxPayloadBytes + kMaxPayloadBytes / 64 < 0xFFFFFFFFull, "a file's size fits the packed header");

namespace {

// Below this size a file goes into the stream whatever it holds: LZMA2 keeps a chunk that does
// not compress as it is, for 3 bytes in 64 KiB, and sampling would cost more than it saves.
const uint64_t kSampleFrom = 1 << 20;
const size_t kSampleSize = 64 << 10;
const int kSamples = 4;
// A file whose samples shrink by less is stored: decoding it would only copy it through the
// dictionary, and packing it costs the build about a second per MiB.
const unsigned kWorthPercent = 97;

const size_t kBlock = 1 << 20;

// The decoder's bounds (package_format.h): its dictionary, and lc + lp within what its
// probabilities have room for. The preset's other choices (match finder, nice length) only
// change how well it packs.
std::string Filters(uint32_t preset, lzma_options_lzma* options, lzma_filter filters[2]) {
    if (lzma_lzma_preset(options, preset)) return "liblzma has no preset " + std::to_string(preset);
    options->dict_size = SETUP_PACKED_DICTIONARY_SIZE;
    options->lc = 3;
    options->lp = 0;
    options->pb = 2;
    static_assert(3 + 0 <= SETUP_PACKED_MAX_LC_LP, "the literal bits the decoder has room for");
    filters[0] = {LZMA_FILTER_LZMA2, options};
    filters[1] = {LZMA_VLI_UNKNOWN, nullptr};
    return "";
}

struct Stream {
    lzma_stream s = LZMA_STREAM_INIT;
    bool started = false;
    ~Stream() { lzma_end(&s); }
};

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    while (size) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Reads up to size bytes; the count, or -1 on an error.
ssize_t ReadSome(int fd, uint8_t* bytes, size_t size) {
    for (;;) {
        const ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool ReadAt(int fd, uint64_t at, uint8_t* bytes, size_t size) {
    while (size) {
        const ssize_t n = pread(fd, bytes, size, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n, at += uint64_t(n), size -= size_t(n);
    }
    return true;
}

// Whether packing pays for a file of this size: samples from its start to its end, each
// packed alone at the fastest preset, must shrink. A small file always goes in.
std::string WorthPacking(int fd, uint64_t size, const std::string& source, bool* worth) {
    *worth = true;
    if (size < kSampleFrom) return "";
    lzma_options_lzma options;
    lzma_filter filters[2];
    std::string problem = Filters(0, &options, filters);
    if (!problem.empty()) return problem;
    std::vector<uint8_t> in(kSampleSize), out(kSampleSize + kSampleSize / 8 + 64);
    uint64_t read = 0, packed = 0;
    for (int i = 0; i < kSamples; ++i) {
        const uint64_t at = (size - kSampleSize) / (kSamples - 1) * uint64_t(i);
        if (!ReadAt(fd, at, in.data(), in.size())) return "cannot read " + source + ": " + std::strerror(errno);
        size_t written = 0;
        const lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, in.data(), in.size(), out.data(), &written, out.size());
        if (ret != LZMA_OK) written = out.size();
        read += in.size();
        packed += written;
    }
    *worth = packed * 100 < read * kWorthPercent;
    return "";
}

void PutHeader(uint8_t header[SETUP_PACKED_HEADER_SIZE], unsigned kind, uint64_t size) {
    std::memset(header, 0, SETUP_PACKED_HEADER_SIZE);
    header[0] = uint8_t(kind);
    for (int i = 0; i < 4; ++i) header[SETUP_PACKED_SIZE_AT + i] = uint8_t(size >> (8 * i));
}

// Runs the encoder over what next_in holds (all of it, then the flush when flushing) and
// writes what comes out to out. Empty on success.
std::string Encode(lzma_stream* s, lzma_action action, int out, std::vector<uint8_t>* buffer, const std::string& path) {
    for (;;) {
        s->next_out = buffer->data();
        s->avail_out = buffer->size();
        const lzma_ret ret = lzma_code(s, action);
        if (ret != LZMA_OK && ret != LZMA_STREAM_END) return "the LZMA2 encoder failed (liblzma " + std::to_string(int(ret)) + ")";
        const size_t produced = buffer->size() - s->avail_out;
        if (!WriteAll(out, buffer->data(), produced)) return "cannot write " + path + ": " + std::strerror(errno);
        if (action == LZMA_RUN ? s->avail_in == 0 : ret == LZMA_STREAM_END) return "";
    }
}

// One file's payload: its header, then its bytes as they are or its part of the stream.
std::string PackFile(const PackageFile& f, Stream* stream, const std::string& path, uint64_t* payloadSize) {
    Descriptor in;
    in.fd = open(f.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return "cannot read " + f.source + ": " + std::strerror(errno);
    bool worth = true;
    std::string problem = WorthPacking(in.fd, f.size, f.source, &worth);
    if (!problem.empty()) return problem;
    Descriptor out;
    out.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out.fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    uint8_t header[SETUP_PACKED_HEADER_SIZE];
    PutHeader(header, worth ? SETUP_PACKED_LZMA2 : SETUP_PACKED_STORED, f.size);
    if (!WriteAll(out.fd, header, sizeof header)) return "cannot write " + path + ": " + std::strerror(errno);
    if (worth && !stream->started) {
        lzma_options_lzma options;
        lzma_filter filters[2];
        problem = Filters(9, &options, filters);
        if (!problem.empty()) return problem;
        if (lzma_raw_encoder(&stream->s, filters) != LZMA_OK) return "cannot start the LZMA2 encoder";
        stream->started = true;
    }
    std::vector<uint8_t> block(kBlock), packed(kBlock);
    uint64_t left = f.size;
    for (;;) {
        const ssize_t n = ReadSome(in.fd, block.data(), block.size());
        if (n < 0) return "cannot read " + f.source + ": " + std::strerror(errno);
        if (uint64_t(n) > left) return f.source + " grew while the installer was built";
        if (n == 0 && left) return f.source + " shrank while the installer was built";
        if (n == 0) break;
        left -= uint64_t(n);
        if (!worth) {
            if (!WriteAll(out.fd, block.data(), size_t(n))) return "cannot write " + path + ": " + std::strerror(errno);
            continue;
        }
        stream->s.next_in = block.data();
        stream->s.avail_in = size_t(n);
        problem = Encode(&stream->s, LZMA_RUN, out.fd, &packed, path);
        if (!problem.empty()) return problem;
    }
    // The flush ends the chunk, so this file's part is whole chunks; the dictionary and the
    // coder's state go on into the next file's.
    if (worth) {
        problem = Encode(&stream->s, LZMA_SYNC_FLUSH, out.fd, &packed, path);
        if (!problem.empty()) return problem;
    }
    struct stat written;
    if (fstat(out.fd, &written) != 0) return "cannot write " + path + ": " + std::strerror(errno);
    *payloadSize = uint64_t(written.st_size);
    return "";
}

}  // namespace

std::string PackPayloads(const Package& p, const std::string& folder, Package* packed) {
    *packed = p;
    Stream stream;
    for (size_t i = 0; i < p.files.size(); ++i) {
        const std::string path = folder + "/payload-" + std::to_string(i);
        const std::string problem = PackFile(p.files[i], &stream, path, &packed->files[i].size);
        if (!problem.empty()) return problem;
        packed->files[i].source = path;
    }
    return "";
}

uint64_t PackedBytes(const Package& packed) {
    uint64_t total = 0;
    for (const PackageFile& f : packed.files) total += f.size;
    return total;
}
