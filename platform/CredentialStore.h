#pragma once
// Secrets of the user (the proxy password): kept in the desktop's Secret Service when the session
// bus offers one, otherwise in memory for this run only. Never written to a file in clear.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class CredentialStore {
public:
    enum class Backend { SecretService, Memory };

    // The store of this run; its backend is chosen on first use.
    static CredentialStore& shared();
    // SecretService when a session bus is there and a Secret Service answers on it, otherwise Memory.
    static Backend detectBackend();

    explicit CredentialStore(Backend backend);
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    Backend backend() const { return backend_; }

    // One secret per account name; a new one replaces the old. When the Secret Service refuses, the
    // secret is kept in memory for this run. False only for an empty account name.
    bool store(std::string_view account, std::string_view secret);
    std::optional<std::string> lookup(std::string_view account);
    void remove(std::string_view account);

private:
    Backend backend_;
    std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> memory_;
};
