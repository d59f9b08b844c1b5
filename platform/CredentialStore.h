#pragma once
// Secrets of the user (the proxy password): kept in the desktop's Secret Service when the session
// bus offers one; otherwise sealed (AES-256-GCM) in a file of the cache that only the user may read,
// under a key derived from the public machine id and the user id (so the file's mode is what
// protects it); where neither is possible, in memory for this run
// only. Never written to a file in clear. Every copy handed out wipes itself.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "runtime/SecretText.h"

class CredentialStore {
public:
    enum class Backend { SecretService, SealedFile, Memory };

    // The store of this run; its backend is chosen on first use, its sealed file lies in the data
    // folder of the moment (defaultSealedFile).
    static CredentialStore& shared();
    // SecretService when a session bus is there and a Secret Service answers on it, otherwise
    // SealedFile when the machine has an id (/etc/machine-id), otherwise Memory.
    static Backend detectBackend();
    // <Application Support>/hvmb_macosx/Library/Caches/zarivid/credentials.
    static std::filesystem::path defaultSealedFile();
    // The machine's id (/etc/machine-id, else /var/lib/dbus/machine-id); empty when there is none.
    static std::string machineId();

    // A SealedFile store keeps its secrets in `sealedFile` under a key derived from `machineId`
    // and the user id; the other backends ignore both.
    explicit CredentialStore(Backend backend, std::filesystem::path sealedFile = {},
                             std::string machineId = {});
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    Backend backend() const { return backend_; }

    // One secret per account name; a new one replaces the old. True when a store that outlives
    // the run holds it; when none takes it, it is kept in memory for this run and the answer is
    // false. False, and nothing kept, for an empty account name.
    bool store(std::string_view account, std::string_view secret);
    std::optional<SecretText> lookup(std::string_view account);
    void remove(std::string_view account);

    // Where a secret stored now is kept, in the words of the settings sheet.
    std::string whereKept() const;
    // Why the last store() could not write the sealed file; empty after one that did, or that did
    // not try.
    std::error_code lastFailure() const;

private:
    // Moves to the sealed file of another data folder, with that file's secrets only.
    void followSealedFile(std::filesystem::path file);
    bool loadSealed();
    bool saveSealed();

    Backend backend_;
    std::filesystem::path sealedFile_;
    std::string machineId_;
    mutable std::mutex mutex_;
    // The run's copies: the secrets that no lasting store took, and those of the sealed file.
    std::map<std::string, SecretText, std::less<>> memory_;
    std::map<std::string, SecretText, std::less<>> sealed_;
    bool sealedFailed_ = false;  // the last write of the sealed file failed
    std::error_code sealedFailure_;
};
