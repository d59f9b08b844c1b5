#pragma once
// Test-only RSA over OpenSSL's own code (EVP and BN), independent of our engines: keys built from
// or written into the 260- and 708-byte records, raw RSA blocks, and PEM files for the openssl
// command line.

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// The big-endian number at [offset, offset + size) of a record.
Bn recordNumber(const std::uint8_t* record, std::size_t offset, std::size_t size);
Bn bnFromHex(const char* hex);
Bytes bnBytes(const BIGNUM* bn, std::size_t width);

// A public key from a 260-byte record, a full private key from a 708-byte record.
Pkey pkeyFromPublicRecord(const std::uint8_t* record);
Pkey pkeyFromPrivateRecord(const std::uint8_t* record);
// A fresh OpenSSL key pair, and its 260-byte public record (little-endian bit count, right-aligned
// modulus and exponent).
Pkey generateOpenSslKey(int bits, unsigned exponent);
Bytes publicRecordOf(const EVP_PKEY* key);

// One raw (unpadded) RSA operation of OpenSSL on a block of the modulus's size. Empty on failure.
Bytes rawPublic(EVP_PKEY* key, const Bytes& block);
Bytes rawPrivate(EVP_PKEY* key, const Bytes& block);

// PEM files of a key in `dir`; returns the path.
std::string writePublicPem(const EVP_PKEY* key, const std::string& path);
std::string writePrivatePem(const EVP_PKEY* key, const std::string& path);

// A fresh temporary folder, and a whole file's bytes.
std::string makeTempDir();
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
// Whether the openssl command line can be run.
bool haveOpenSslCommand();
