/*
 * Runs the 64-bit-word SHA-2 variants on one Mbed TLS context, which the constructor starts and
 * Final restarts for the next message.
 */
#include "security/TSHA4.h"

#include "runtime/Diagnostics.h"

// Any nonzero flag is stored as 1, because Mbed TLS takes exactly 1 for SHA-384 and 0 for SHA-512.
TSHA4::TSHA4(std::int32_t is384) : m_nIs384(is384 != 0 ? 1 : 0) {
    mbedtls_sha512_init(&m_ctx);
    mbedtls_sha512_starts_ret(&m_ctx, m_nIs384);
}

TSHA4::~TSHA4() {
    mbedtls_sha512_free(&m_ctx);
}

void TSHA4::Update(const void* data, std::uint32_t length) {
    if (data == nullptr && length != 0) {
        report_verify_failure("security/tsha1", __LINE__, "data!=NULL");
        return;
    }
    if (length != 0) {
        mbedtls_sha512_update_ret(&m_ctx, static_cast<const unsigned char*>(data), length);
    }
}

void TSHA4::Final(std::uint8_t* digest) {
    if (digest == nullptr) {
        report_verify_failure("security/tsha1", __LINE__, "digest!=NULL");
        return;
    }
    mbedtls_sha512_finish_ret(&m_ctx, digest);
    mbedtls_sha512_starts_ret(&m_ctx, m_nIs384);
}
