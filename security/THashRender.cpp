/*
 * Creates the hash object that belongs to a type code and passes data and digest calls on to it.
 * SetType must succeed before Update or Final can do anything; until then they return 0 and the
 * digest size is 0. The stored code and the object are separate, so an unknown code is remembered
 * while no object exists.
 */
#include "security/THashRender.h"

#include "security/TMD2.h"
#include "security/TMD5.h"
#include "security/TSHA.h"
#include "security/TSHA1.h"
#include "security/TSHA2.h"
#include "security/TSHA4.h"

namespace {

// The constructor argument of TSHA2 and TSHA4 picks the variant: 1 for the shorter digest (224 or
// 384 bits), 0 for the longer (256 or 512).
std::unique_ptr<THashModule> makeHash(std::int32_t type) {
    switch (type) {
        case kHashMD2:
            return std::make_unique<TMD2>();
        case kHashMD5:
            return std::make_unique<TMD5>();
        case kHashSHA:
            return std::make_unique<TSHA>();
        case kHashSHA1:
            return std::make_unique<TSHA1>();
        case kHashSHA224:
            return std::make_unique<TSHA2>(1);
        case kHashSHA256:
            return std::make_unique<TSHA2>(0);
        case kHashSHA384:
            return std::make_unique<TSHA4>(1);
        case kHashSHA512:
            return std::make_unique<TSHA4>(0);
        default:
            return nullptr;
    }
}

}  // namespace

// The old object goes first, even if the new code selects nothing, so bytes already fed to it are
// lost and an unknown code leaves no hash at all.
int THashRender::SetType(std::int32_t type) {
    m_pHash.reset();
    m_nType = type;
    m_pHash = makeHash(type);
    return m_pHash ? 1 : 0;
}

int THashRender::Update(const void* data, std::uint32_t length) {
    if (!m_pHash) {
        return 0;
    }
    // The module's Update returns nothing, so the 1 below says only that an object was there to
    // receive the call.
    m_pHash->Update(data, length);
    return 1;
}

int THashRender::Final(std::uint8_t* digest) {
    if (!m_pHash) {
        return 0;
    }
    m_pHash->Final(digest);
    return 1;
}

std::uint32_t THashRender::DigestSize() const {
    return m_pHash ? m_pHash->DigestSize() : 0;
}

// Goes by the stored code, not the object, so a code without a class gets the general name at the
// end.
std::string THashRender::GetName() const {
    switch (m_nType) {
        case kHashMD2:
            return "MD2 Hash算法";
        case kHashMD5:
            return "MD5 Hash算法";
        case kHashSHA:
            return "SHA Hash算法";
        case kHashSHA1:
            return "SHA1(160) Hash算法";
        case kHashSHA224:
            return "SHA-224 Hash算法";
        case kHashSHA256:
            return "SHA-256 Hash算法";
        case kHashSHA384:
            return "SHA-384 Hash算法";
        case kHashSHA512:
            return "SHA-512 Hash算法";
        default:
            return "其它加密算法";
    }
}
