#pragma once
// The login input and session of the trade connection. Both passwords and the relogin token are
// held only in encrypted form under the process key; plain texts exist only as the values that the
// getters return, and every work buffer is wiped before it is released.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Overwrites the bytes in a way the optimiser keeps.
void secureWipe(void* bytes, std::size_t count);
void secureWipe(std::string& text);

class InputSave {
public:
    // The largest stored form: whole 24-byte blocks inside the 100-byte work buffer.
    static constexpr std::size_t kMaxSecretBytes = 96;

    InputSave() = default;
    ~InputSave();
    InputSave(const InputSave&) = delete;
    InputSave& operator=(const InputSave&) = delete;

    // Stored bytes, replaced whole.
    void setjyPassword(const std::uint8_t* bytes, std::size_t len);
    void releasePassword();
    void setauthPassword(const std::uint8_t* bytes, std::size_t len);
    void releaseauthPassword();
    void setReloginSession(const std::uint8_t* bytes, std::size_t len);
    void releasereloginsession();

    const std::vector<std::uint8_t>& password() const { return password_; }
    const std::vector<std::uint8_t>& authpassword() const { return authpassword_; }
    const std::vector<std::uint8_t>& reloginsession() const { return reloginsession_; }

    // Store a secret under the process key. False, with nothing changed, when its UTF-8 form is longer
    // than kMaxSecretBytes or holds a zero byte (the stored form ends at the first one).
    bool EncryptJymm(std::string_view password);
    bool EncryptauthPass(std::string_view password);
    // Holds a non-empty token, drops it for an empty one; false (token dropped) when it cannot be held.
    bool EncryptReloginSession(std::string_view token);
    // The secrets as text; empty when none is held.
    std::string GetJymmString() const;
    std::string GetauthpassString() const;
    std::string GetReloginSessionString() const;

    // Changes the process key and keeps every secret readable: each is decrypted under the old key,
    // `changeKey` runs, and the very same bytes are encrypted under the new one.
    void changeProcessKey(const std::function<void()>& changeKey);

    // Empties the login fields, drops the secrets and the session (trade logout).
    void logout();

    std::uint64_t sessionID() const { return sessionID_.load(); }
    void setSessionID(std::uint64_t id) { sessionID_.store(id); }

    std::int16_t accoutType = 0;
    std::int16_t nreloginaccoutType = 0;
    std::string gddm;
    std::string branchId;
    std::string accout;
    std::string wtfs;
    std::int32_t ruvbranchid = 0;
    std::int32_t authtype = 0;
    std::string yhdm;

private:
    std::atomic<std::uint64_t> sessionID_{0};
    std::vector<std::uint8_t> password_;
    std::vector<std::uint8_t> authpassword_;
    std::vector<std::uint8_t> reloginsession_;
};
