#include "platform/CredentialStore.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

const SecretSchema* schema() {
    static const SecretSchema s = {
        "org.hvmb.Credential",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

// Without one of these, GLib would try to launch a bus of its own.
bool sessionBusPresent() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0') {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') {
        return false;
    }
    struct stat st {};
    return ::stat((std::filesystem::path(runtime) / "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void wipe(std::string& s) {
    if (!s.empty()) {
        ::explicit_bzero(s.data(), s.size());
    }
    s.clear();
}

}  // namespace

CredentialStore& CredentialStore::shared() {
    static CredentialStore store(detectBackend());
    return store;
}

CredentialStore::Backend CredentialStore::detectBackend() {
    if (!sessionBusPresent()) {
        return Backend::Memory;
    }
    // A look-up of an entry that does not exist shows whether a Secret Service answers.
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "account", "", nullptr);
    if (found != nullptr) {
        secret_password_free(found);
    }
    if (error != nullptr) {
        g_error_free(error);
        return Backend::Memory;
    }
    return Backend::SecretService;
}

CredentialStore::CredentialStore(Backend backend) : backend_(backend) {}

CredentialStore::~CredentialStore() {
    for (auto& [account, secret] : memory_) {
        wipe(secret);
    }
}

bool CredentialStore::store(std::string_view account, std::string_view secret) {
    if (account.empty()) {
        return false;
    }
    std::string name(account);
    if (backend_ == Backend::SecretService) {
        std::string label = "hvmb " + name;
        std::string value(secret);
        GError* error = nullptr;
        gboolean ok =
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                       nullptr, &error, "account", name.c_str(), nullptr);
        wipe(value);
        if (error != nullptr) {
            g_error_free(error);
        }
        if (ok) {
            std::lock_guard lock(mutex_);
            if (auto it = memory_.find(name); it != memory_.end()) {
                wipe(it->second);
                memory_.erase(it);
            }
            return true;
        }
    }
    std::lock_guard lock(mutex_);
    auto& slot = memory_[name];
    wipe(slot);
    slot.assign(secret);
    return true;
}

std::optional<std::string> CredentialStore::lookup(std::string_view account) {
    if (account.empty()) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        if (auto it = memory_.find(account); it != memory_.end()) {
            return it->second;
        }
    }
    if (backend_ != Backend::SecretService) {
        return std::nullopt;
    }
    std::string name(account);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "account", name.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    std::string secret(found);
    secret_password_free(found);  // wipes the copy of libsecret
    return secret;
}

void CredentialStore::remove(std::string_view account) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = memory_.find(account); it != memory_.end()) {
            wipe(it->second);
            memory_.erase(it);
        }
    }
    if (backend_ == Backend::SecretService && !account.empty()) {
        std::string name(account);
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "account", name.c_str(), nullptr);
        if (error != nullptr) {
            g_error_free(error);
        }
    }
}
