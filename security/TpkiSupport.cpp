/*
 * Looks sizes up in a caller's list and stirs system randomness into OpenSSL's generator.
 */
#include "security/TpkiSupport.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/random.h>

int tpki_find_size_index(const std::int32_t* list, int count, std::int32_t value, int* index) {
    for (int i = count - 1; i >= 0; --i) {
        if (list[i] == value) {
            if (index != nullptr) {
                *index = i;
            }
            return 0;
        }
    }
    return 1;
}

int tpki_seed_random_pool() {
    for (int i = 0; i < 128; ++i) {
        std::uint32_t value = 0;
        if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) {
            // Each 4-byte value is credited with one byte of entropy, at most 128 in all; a failed
            // or short read adds nothing.
            RAND_add(&value, sizeof value, 1.0);
        }
        OPENSSL_cleanse(&value, sizeof value);
    }
    return 1;
}
