#pragma once
// What the type-1 and type-2 engines share: their size lists and the random pool.

#include <cstdint>

inline constexpr std::int32_t kRsa1Sizes[] = {128, 256, 512, 768, 1024, 2048, 4096};
inline constexpr std::int32_t kEccSizes[] = {192, 224, 256, 384, 521};

// 0 and the index of `value` in the list (searched from the end), or 1 when it is not there.
int tpki_find_size_index(const std::int32_t* list, int count, std::int32_t value, int* index);

// Adds 128 values of 4 bytes from the system's secure source to OpenSSL's generator; returns 1.
int tpki_seed_random_pool();
