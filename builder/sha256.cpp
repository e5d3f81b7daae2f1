// SHA-256 through OpenSSL's EVP interface.
#include "sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// Computes SHA-256 digests of bytes handed over in pieces, on the calling thread or on a worker,
// and of whole files. BackgroundSha256::Add copies its input into a ring of slots, and the worker
// in Queue::Run passes each slot in order to the caller's Sha256. That object must outlive the
// worker, and its Hex gives the full digest only after the BackgroundSha256 is destroyed, which
// drains the ring. Hex finalises the OpenSSL context, so it comes once, after the last Add.
struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
};

Sha256::Sha256() : context_(new Context) { EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr); }

Sha256::~Sha256() {
    EVP_MD_CTX_free(context_->md);
    delete context_;
}

void Sha256::Add(const uint8_t* bytes, size_t size) { EVP_DigestUpdate(context_->md, bytes, size); }

std::string Sha256::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest, &length);
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < length; ++i) std::snprintf(pair, sizeof pair, "%02x", digest[i]), hex += pair;
    return hex;
}

// A ring of slots: the caller fills them in order, the thread hashes them in the same order.
struct BackgroundSha256::Queue {
    static constexpr size_t kSlots = 8, kSlotBytes = 1 << 20;
    Sha256* sha;
    std::vector<std::vector<uint8_t>> slots = std::vector<std::vector<uint8_t>>(kSlots);
    std::vector<size_t> filled = std::vector<size_t>(kSlots);
    size_t head = 0, count = 0;  // the next slot to hash, and how many are waiting
    bool closing = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread worker;

    void Run() {
        for (;;) {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return count > 0 || closing; });
            // Closing alone does not end the loop: slots still waiting are hashed first.
            if (count == 0) return;
            size_t slot = head;
            hold.unlock();
            // Hashed unlocked so the caller can fill other slots meanwhile; this one stays in the
            // count until done, so it cannot be overwritten.
            sha->Add(slots[slot].data(), filled[slot]);
            hold.lock();
            head = (head + 1) % kSlots;
            --count;
            changed.notify_all();
        }
    }
};

BackgroundSha256::BackgroundSha256(Sha256* sha) : queue_(new Queue) {
    queue_->sha = sha;
    for (auto& slot : queue_->slots) slot.resize(Queue::kSlotBytes);
    queue_->worker = std::thread([q = queue_] { q->Run(); });
}

BackgroundSha256::~BackgroundSha256() {
    {
        std::lock_guard<std::mutex> hold(queue_->lock);
        queue_->closing = true;
    }
    queue_->changed.notify_all();
    queue_->worker.join();
    delete queue_;
}

void BackgroundSha256::Add(const uint8_t* bytes, size_t size) {
    Queue& q = *queue_;
    while (size > 0) {
        std::unique_lock<std::mutex> hold(q.lock);
        q.changed.wait(hold, [&] { return q.count < Queue::kSlots; });
        // With head 6 and count 3 this is slot 1. It stays right after unlocking, because the
        // worker raises head and lowers count together, leaving their sum the same modulo kSlots.
        size_t slot = (q.head + q.count) % Queue::kSlots;
        hold.unlock();
        // Only this thread touches a slot outside the count, so it is filled unlocked.
        size_t n = std::min(size, Queue::kSlotBytes);
        std::memcpy(q.slots[slot].data(), bytes, n);
        q.filled[slot] = n;
        hold.lock();
        ++q.count;
        q.changed.notify_all();
        bytes += n, size -= n;
    }
}

std::string Sha256OfFile(const std::string& path) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return "";
    Sha256 sha;
    std::vector<uint8_t> buffer(1 << 20);
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) sha.Add(buffer.data(), n);
    // fread returns 0 at the end and on an error alike; only ferror, asked before fclose, tells a
    // partial read from a whole one.
    bool failed = std::ferror(in);
    std::fclose(in);
    return failed ? "" : sha.Hex();
}
