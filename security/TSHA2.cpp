/*
 * Feeds bytes into a single Mbed TLS context that is started at construction and again after each
 * Final, so one object can hash several messages in turn.
 */
#include "security/TSHA2.h"

#include "runtime/Diagnostics.h"

TSHA2::TSHA2(std::int32_t is224) : m_nIs224(is224 != 0 ? 1 : 0) {
    mbedtls_sha256_init(&m_ctx);
    mbedtls_sha256_starts_ret(&m_ctx, m_nIs224);
}

TSHA2::~TSHA2() {
    mbedtls_sha256_free(&m_ctx);
}

void TSHA2::Update(const void* data, std::uint32_t length) {
    if (data == nullptr && length != 0) {
        report_verify_failure("security/tsha1", __LINE__, "data!=NULL");
        return;
    }
    if (length != 0) {
        mbedtls_sha256_update_ret(&m_ctx, static_cast<const unsigned char*>(data), length);
    }
}

void TSHA2::Final(std::uint8_t* digest) {
    if (digest == nullptr) {
        report_verify_failure("security/tsha1", __LINE__, "digest!=NULL");
        return;
    }
    mbedtls_sha256_finish_ret(&m_ctx, digest);
    // Finishing closes the computation, so the context is started afresh, in the same variant, for
    // the next message.
    mbedtls_sha256_starts_ret(&m_ctx, m_nIs224);
}
