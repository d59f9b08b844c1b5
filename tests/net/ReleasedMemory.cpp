/*
 * Replaces global operator new and delete so that, while armed, blocks released through them are
 * searched for given secrets just before they are freed. A test arms the search, runs the code in
 * question, and disarm() returns how many blocks still held a secret. Memory given back by a
 * direct free() does not pass through here.
 */
#include "tests/net/ReleasedMemory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Plain arrays, so that watching allocates nothing itself.
constexpr int kMaxSecrets = 4;
constexpr std::size_t kMaxSecretLength = 64;
char g_secrets[kMaxSecrets][kMaxSecretLength];
std::size_t g_lengths[kMaxSecrets];
std::atomic<int> g_count{0};
std::atomic<bool> g_armed{false};
std::atomic<int> g_found{0};

void check(void* block) {
    if (block == nullptr || !g_armed.load()) {
        return;
    }
    // The search covers the block's whole usable size, which can be more than was asked for.
    const std::string_view bytes(static_cast<const char*>(block), malloc_usable_size(block));
    for (int i = 0; i < g_count.load(); ++i) {
        if (bytes.find(std::string_view(g_secrets[i], g_lengths[i])) != std::string_view::npos) {
            ++g_found;
            return;
        }
    }
}

void* allocate(std::size_t size) {
    // malloc(0) may return null, which would be taken for a failure here, so a zero size asks for
    // one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void release(void* block) {
    check(block);
    std::free(block);
}

}  // namespace

namespace released_memory {

void arm(std::initializer_list<std::string_view> secrets) {
    int n = 0;
    for (const auto& s : secrets) {
        // Entries past the fourth or longer than 64 bytes are not watched for; an empty one would
        // match every block.
        if (n < kMaxSecrets && s.size() <= kMaxSecretLength) {
            std::memcpy(g_secrets[n], s.data(), s.size());
            g_lengths[n] = s.size();
            ++n;
        }
    }
    g_count = n;
    g_found = 0;
    // Set last, once the arrays and counters are ready for check().
    g_armed = true;
}

int disarm() {
    g_armed = false;
    return g_found.load();
}

}  // namespace released_memory

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
