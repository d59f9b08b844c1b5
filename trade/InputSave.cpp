/*
 * Keeps two passwords and a relogin token as encrypted byte vectors and turns them back into text
 * on request. A secret is checked, zero-filled to whole blocks, encrypted and stored in place of
 * the old one; reading decrypts a copy and cuts it at the first zero byte. Stored bytes are
 * readable only under the key that encrypted them, so a key change has to go through
 * changeProcessKey.
 */
#include "trade/InputSave.h"

#include <array>
#include <cstring>

#include "trade/TradeBodyCodec.h"

void secureWipe(void* bytes, std::size_t count) {
    // Writes through a volatile pointer count as observable, so they stay even when the memory is
    // freed right afterwards.
    auto* p = static_cast<volatile std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        p[i] = 0;
    }
}

void secureWipe(std::string& text) {
    secureWipe(text.data(), text.size());
    text.clear();
}

namespace {

std::size_t wholeBlocks(std::size_t length) {
    // Rounds up to a multiple of 24: 0 stays 0, 1 and 24 give 24, 25 gives 48.
    return (length + 23) / 24 * 24;
}

void replace(std::vector<std::uint8_t>& stored, const std::uint8_t* bytes, std::size_t len) {
    // Wiped first, since assign may free the old buffer. For the same reason the new bytes must
    // not point into the stored vector.
    secureWipe(stored.data(), stored.size());
    stored.assign(bytes, bytes + len);
}

void drop(std::vector<std::uint8_t>& stored) {
    secureWipe(stored.data(), stored.size());
    stored.clear();
    stored.shrink_to_fit();
}

// The stored form of a secret: its bytes, zero-filled to whole blocks and encrypted in place.
std::vector<std::uint8_t> seal(std::string_view plain) {
    std::vector<std::uint8_t> work(wholeBlocks(plain.size()), 0);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!plain.empty()) {
        std::memcpy(work.data(), plain.data(), plain.size());
    }
    des3_encrypt_buffer(work.data(), work.size());
    return work;
}

// The decrypted stored bytes, padding included; the caller wipes them.
std::vector<std::uint8_t> unseal(const std::vector<std::uint8_t>& stored) {
    std::vector<std::uint8_t> work(stored);
    des3_decrypt_buffer(work.data(), work.size());
    return work;
}

std::string openText(const std::vector<std::uint8_t>& stored) {
    std::vector<std::uint8_t> work = unseal(stored);
    std::size_t end = 0;
    // The size check matters when the text fills its blocks exactly: 24 characters leave no
    // padding zero to stop at.
    while (end < work.size() && work[end] != 0) {
        ++end;
    }
    std::string text(reinterpret_cast<const char*>(work.data()), end);
    secureWipe(work.data(), work.size());
    return text;
}

bool acceptable(std::string_view secret, std::size_t limit) {
    // A zero byte inside the secret would cut it short when read back, as padding does.
    return secret.size() <= limit && secret.find('\0') == std::string_view::npos;
}

}  // namespace

InputSave::~InputSave() {
    logout();
}

void InputSave::setjyPassword(const std::uint8_t* bytes, std::size_t len) {
    replace(password_, bytes, len);
}

void InputSave::releasePassword() {
    drop(password_);
}

void InputSave::setauthPassword(const std::uint8_t* bytes, std::size_t len) {
    replace(authpassword_, bytes, len);
}

void InputSave::releaseauthPassword() {
    drop(authpassword_);
}

void InputSave::setReloginSession(const std::uint8_t* bytes, std::size_t len) {
    replace(reloginsession_, bytes, len);
}

void InputSave::releasereloginsession() {
    drop(reloginsession_);
}

bool InputSave::EncryptJymm(std::string_view password) {
    if (!acceptable(password, kMaxSecretBytes)) {
        return false;
    }
    std::vector<std::uint8_t> sealed = seal(password);
    setjyPassword(sealed.data(), sealed.size());
    return true;
}

bool InputSave::EncryptauthPass(std::string_view password) {
    if (!acceptable(password, kMaxSecretBytes)) {
        return false;
    }
    std::vector<std::uint8_t> sealed = seal(password);
    setauthPassword(sealed.data(), sealed.size());
    return true;
}

bool InputSave::EncryptReloginSession(std::string_view token) {
    // The token comes from the server and is not typed, so it has no work-buffer limit.
    if (token.empty() || token.find('\0') != std::string_view::npos) {
        releasereloginsession();
        return token.empty();
    }
    std::vector<std::uint8_t> sealed = seal(token);
    setReloginSession(sealed.data(), sealed.size());
    return true;
}

std::string InputSave::GetJymmString() const {
    return openText(password_);
}

std::string InputSave::GetauthpassString() const {
    return openText(authpassword_);
}

std::string InputSave::GetReloginSessionString() const {
    return openText(reloginsession_);
}

void InputSave::changeProcessKey(const std::function<void()>& changeKey) {
    std::array<std::vector<std::uint8_t>*, 3> stored = {&password_, &authpassword_, &reloginsession_};
    std::array<std::vector<std::uint8_t>, 3> plain;
    // All three are decrypted before the key changes, as the old ciphertext is unreadable
    // afterwards. The callback must not store secrets here: the second loop would overwrite them
    // with the earlier ones.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        plain[i] = unseal(*stored[i]);
    }
    changeKey();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        des3_encrypt_buffer(plain[i].data(), plain[i].size());
        secureWipe(stored[i]->data(), stored[i]->size());
        stored[i]->swap(plain[i]);
        secureWipe(plain[i].data(), plain[i].size());
    }
}

void InputSave::logout() {
    // Also run by the destructor, and harmless when repeated. The account type, wtfs, yhdm and the
    // other numeric fields keep their values.
    gddm.clear();
    branchId.clear();
    accout.clear();
    releasePassword();
    releaseauthPassword();
    releasereloginsession();
    sessionID_.store(0);
}
