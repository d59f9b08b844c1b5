/*
 * Keeps secrets by account name in the desktop's keyring through libsecret, in an encrypted file,
 * or in memory until the process ends. store() tries these in that order, as far as the backend
 * allows, while lookup() asks the two maps first and the keyring last. sealed_ mirrors the file,
 * which is rewritten whole from that map; memory_ holds what could not be kept anywhere else.
 * mutex_ guards the maps, the file path and the failure state. loadSealed() and saveSealed() do
 * not lock: their callers hold the mutex, or are the constructor.
 */
#include "platform/CredentialStore.h"

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/KeyedArchive.h"
#include "platform/UserFolders.h"

namespace {

// libsecret matches entries by the schema name and the account attribute, so a change to either
// would leave the entries already stored unfound. The object is static because each keyring call
// uses the same one.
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
    // With XDG_RUNTIME_DIR at /run/user/1000 this looks for a socket at /run/user/1000/bus, the
    // usual place of the user's bus. Whether anything answers there is left to detectBackend().
    struct stat st {};
    return ::stat((std::filesystem::path(runtime) / "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

constexpr std::string_view kSealedClass = "CredentialCache";
constexpr std::string_view kSealedRoot = "Credentials";
// Goes into both the key and the associated data, so files sealed under another text no longer
// open.
constexpr std::string_view kSealedContext = "hvmb credential cache v1";
constexpr int kKeyBytes = 32;
// 12 bytes is the nonce length that OpenSSL assumes for GCM, which is why no call sets it. Nonce
// and tag add 28 bytes: 100 bytes of plain text make a block of 128.
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// The sealing key: SHA-256 of the machine's id and the user's id under a fixed context. Both are
// public, so the key is no secret: it keeps the file from opening by chance elsewhere, while only the
// file's mode keeps the password from others.
bool sealingKey(const std::string& machineId, unsigned char key[kKeyBytes]) {
    // The zero bytes keep the parts apart: without them, id "a1" with user 2 and id "a" with user
    // 12 would both give "a12".
    std::string material(kSealedContext);
    material.push_back('\0');
    material += machineId;
    material.push_back('\0');
    material += std::to_string(::getuid());
    unsigned int size = 0;
    const bool ok = EVP_Digest(material.data(), material.size(), key, &size, EVP_sha256(), nullptr) == 1 &&
                    size == kKeyBytes;
    wipeText(material);
    return ok;
}

// Lets unique_ptr free the cipher context on each way out of seal() and unseal().
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// AES-256-GCM of `plain` under `key`, the context as associated data: nonce, cipher text, tag.
std::vector<std::uint8_t> seal(const std::string& plain, const unsigned char key[kKeyBytes]) {
    std::vector<std::uint8_t> out(kNonceBytes + plain.size() + kTagBytes);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int tail = 0;
    const auto* context = reinterpret_cast<const unsigned char*>(kSealedContext.data());
    // The nonce is drawn anew for each call, because GCM must not use one twice under the same
    // key, and this key stays the same from save to save. The update without an output buffer
    // feeds the associated data. The cipher text is as long as the plain text, so the tag goes
    // right behind it.
    if (!ctx || RAND_bytes(out.data(), kNonceBytes) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, out.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, context, static_cast<int>(kSealedContext.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data() + kNonceBytes, &n,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceBytes + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            out.data() + kNonceBytes + plain.size()) != 1) {
        // Empty means failure without doubt, since even an empty plain text seals to 28 bytes.
        return {};
    }
    return out;
}

// The plain text of a sealed block; nullopt when it was not sealed with this key or was changed.
std::optional<SecretText> unseal(const std::vector<std::uint8_t>& block, const unsigned char key[kKeyBytes]) {
    // Also keeps the subtraction below from wrapping: 20 - 28 would become a huge unsigned size.
    if (block.size() < kNonceBytes + kTagBytes) {
        return std::nullopt;
    }
    const std::size_t size = block.size() - kNonceBytes - kTagBytes;
    std::string plain(size, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int tail = 0;
    // A copy, because the control call takes a pointer to non-const while block is const.
    std::vector<std::uint8_t> tag(block.end() - kTagBytes, block.end());
    const auto* context = reinterpret_cast<const unsigned char*>(kSealedContext.data());
    // DecryptUpdate already writes plain text before anything is verified; the tag is checked only
    // in DecryptFinal. The text may therefore be used only when the whole chain has succeeded.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, block.data()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, context, static_cast<int>(kSealedContext.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n,
                          block.data() + kNonceBytes, static_cast<int>(size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) == 1;
    std::optional<SecretText> result;
    if (ok) {
        result.emplace(plain);
    }
    // Runs on failure too, when the buffer may hold unverified text.
    wipeText(plain);
    return result;
}

// Entries as (u32 length, account, u32 length, secret), lengths little-endian.
void appendField(std::string& out, std::string_view field) {
    // The shifts fix the byte order whatever the host uses: a length of 300 is written as 2C 01 00
    // 00.
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((field.size() >> (8 * i)) & 0xFF));
    }
    out.append(field);
}

// Takes one field off the front of in. The field is a view into the same buffer, so it lasts only
// as long as that does. False means that the length or the bytes it announces are cut short.
bool readField(std::string_view& in, std::string_view& field) {
    if (in.size() < 4) {
        return false;
    }
    std::size_t size = 0;
    for (int i = 0; i < 4; ++i) {
        // Without the step through unsigned char, a byte of 80 hex or more could be sign-extended
        // and set all the higher bits.
        size |= static_cast<std::size_t>(static_cast<unsigned char>(in[static_cast<std::size_t>(i)]))
                << (8 * i);
    }
    in.remove_prefix(4);
    if (size > in.size()) {
        return false;
    }
    field = in.substr(0, size);
    in.remove_prefix(size);
    return true;
}

// A file that is missing or cannot be read gives an empty string, which machineId() takes as a
// sign to try the next path.
std::string firstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

}  // namespace

// The backend is detected once, at the first call. The data folder is checked at each call, so a
// change of folder takes effect the next time someone asks for the store.
CredentialStore& CredentialStore::shared() {
    static CredentialStore store(detectBackend(), defaultSealedFile(), machineId());
    store.followSealedFile(defaultSealedFile());
    return store;
}

void CredentialStore::followSealedFile(std::filesystem::path file) {
    std::lock_guard lock(mutex_);
    // shared() comes through here each time; without this return, secrets held only in memory_
    // would be lost at the next call.
    if (file == sealedFile_) {
        return;
    }
    // Another data folder, another set of secrets: none of the old folder's carries over, and
    // nothing is written into a folder that may be gone.
    sealedFile_ = std::move(file);
    memory_.clear();
    sealed_.clear();
    sealedFailed_ = false;
    sealedFailure_.clear();
    // The result is not needed: if nothing can be loaded, sealed_ simply stays empty. Keyring
    // entries do not depend on the folder and remain.
    if (backend_ != Backend::Memory && !sealedFile_.empty() && !machineId_.empty()) {
        loadSealed();
    }
}

std::filesystem::path CredentialStore::defaultSealedFile() {
    return applicationSupportFolder() / "hvmb_macosx" / "Library" / "Caches" / "zarivid" / "credentials";
}

std::string CredentialStore::machineId() {
    // The first non-empty id wins. It is part of the sealing key, so another order could pick
    // another id and leave an existing file closed. With no id at all there is no sealed file, and
    // detectBackend() settles for memory.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (std::string id = firstLine(path); !id.empty()) {
            return id;
        }
    }
    return {};
}

CredentialStore::Backend CredentialStore::detectBackend() {
    const Backend withoutService = machineId().empty() ? Backend::Memory : Backend::SealedFile;
    if (!sessionBusPresent()) {
        return withoutService;
    }
    // A look-up of an entry that does not exist shows whether a Secret Service answers.
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "account", "", nullptr);
    if (found != nullptr) {
        secret_password_free(found);
    }
    // A null result without an error still counts as an answer: the service is there and just has
    // no such entry.
    if (error != nullptr) {
        g_error_free(error);
        return withoutService;
    }
    return Backend::SecretService;
}

// Without a path or a machine id the sealed file cannot work, so that backend becomes Memory. With
// the keyring as backend the file is loaded as well, because store() may have fallen back to it in
// an earlier run.
CredentialStore::CredentialStore(Backend backend, std::filesystem::path sealedFile, std::string machineId)
    : backend_(backend), sealedFile_(std::move(sealedFile)), machineId_(std::move(machineId)) {
    if (backend_ == Backend::SealedFile && (sealedFile_.empty() || machineId_.empty())) {
        backend_ = Backend::Memory;
    }
    if (backend_ != Backend::Memory && !sealedFile_.empty() && !machineId_.empty()) {
        loadSealed();
    }
}

CredentialStore::~CredentialStore() = default;

// Adds to sealed_ without clearing it first; on false the map is as it was.
bool CredentialStore::loadSealed() {
    std::optional<ArchiveDecoder> root = readKeyedArchive(sealedFile_, kSealedClass, kSealedRoot);
    if (!root) {
        return false;
    }
    unsigned char key[kKeyBytes];
    if (!sealingKey(machineId_, key)) {
        return false;
    }
    // A file sealed on another machine or for another user, or changed, opens to nothing.
    std::optional<SecretText> plain = unseal(root->decodeBytes("Sealed"), key);
    ::explicit_bzero(key, sizeof key);
    if (!plain) {
        return false;
    }
    // account and secret are views into plain, which must outlive the loop. Reading stops at the
    // first incomplete entry, and the entries before it are kept.
    std::string_view in = plain->view();
    std::string_view account;
    std::string_view secret;
    while (readField(in, account) && readField(in, secret)) {
        sealed_.insert_or_assign(std::string(account), SecretText(secret));
    }
    return true;
}

// Seals all of sealed_ again, so removing one entry costs as much as writing the whole file. The
// reason for a failure is left in sealedFailure_ for lastFailure().
bool CredentialStore::saveSealed() {
    std::string plain;
    for (const auto& [account, secret] : sealed_) {
        appendField(plain, account);
        appendField(plain, secret.view());
    }
    unsigned char key[kKeyBytes];
    std::vector<std::uint8_t> block;
    if (sealingKey(machineId_, key)) {
        block = seal(plain, key);
    }
    ::explicit_bzero(key, sizeof key);
    wipeText(plain);
    sealedFailure_.clear();
    // Covers both a key that could not be made and a failed seal().
    if (block.empty()) {
        sealedFailure_ = std::make_error_code(std::errc::operation_not_supported);
        return false;
    }
    if (!makeUserFolders(sealedFile_.parent_path())) {
        sealedFailure_ = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    ArchiveEncoder root{std::string(kSealedClass)};
    root.encodeBytes("Sealed", block);
    return writeKeyedArchive(sealedFile_, root, kSealedRoot, &sealedFailure_);
}

// True means that the secret outlasts the process. False means that it is held in memory only or,
// for an empty account, not at all.
bool CredentialStore::store(std::string_view account, std::string_view secret) {
    if (account.empty()) {
        return false;
    }
    std::string name(account);
    std::lock_guard lock(mutex_);
    // lookup() asks memory_ first, so an old value left here would hide the new one.
    memory_.erase(name);
    sealedFailure_.clear();
    if (backend_ == Backend::SecretService) {
        std::string label = "hvmb " + name;
        std::string value(secret);
        GError* error = nullptr;
        gboolean ok =
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                       nullptr, &error, "account", name.c_str(), nullptr);
        wipeText(value);
        if (error != nullptr) {
            g_error_free(error);
        }
        if (ok) {
            // The same holds for sealed_, which lookup() asks before the keyring; the file is
            // rewritten only if it held this account.
            if (sealed_.erase(name) > 0) {
                saveSealed();
            }
            return true;
        }
    }
    // Without a Secret Service (or when it refuses): the sealed file, where the machine has an id.
    if (backend_ != Backend::Memory && !sealedFile_.empty() && !machineId_.empty()) {
        sealed_.insert_or_assign(name, SecretText(secret));
        if (saveSealed()) {
            sealedFailed_ = false;
            return true;
        }
        // The secret moves to memory_ instead, and whereKept() learns of the failure through
        // sealedFailed_.
        sealed_.erase(name);
        sealedFailed_ = true;
    }
    memory_.insert_or_assign(name, SecretText(secret));
    return false;
}

std::optional<SecretText> CredentialStore::lookup(std::string_view account) {
    if (account.empty()) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        // Neither map should hold an older value than the keyring, as store() and remove() drop
        // such copies; a hit here therefore also saves the call to the service.
        for (const auto* kept : {&memory_, &sealed_}) {
            if (auto it = kept->find(account); it != kept->end()) {
                return it->second;
            }
        }
    }
    // The lock is released by now, so a slow keyring does not hold up other threads. backend_ can
    // be read without it because only the constructor sets it.
    if (backend_ != Backend::SecretService) {
        return std::nullopt;
    }
    std::string name(account);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "account", name.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
    }
    // An entry that does not exist and a service that failed look the same to the caller.
    if (found == nullptr) {
        return std::nullopt;
    }
    std::optional<SecretText> secret(std::in_place, found);
    secret_password_free(found);  // wipes the copy of libsecret
    return secret;
}

// Clears every place that lookup() searches; a copy left in one of them would bring the secret
// back. Nothing is returned, but a failed rewrite of the file shows in lastFailure().
void CredentialStore::remove(std::string_view account) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = memory_.find(account); it != memory_.end()) {
            memory_.erase(it);
        }
        if (auto it = sealed_.find(account); it != sealed_.end()) {
            sealed_.erase(it);
            saveSealed();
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

// Covers the sealed file only: errors from the keyring are not recorded. An empty code means that
// no failure is noted, and each store() with an account name starts by clearing it.
std::error_code CredentialStore::lastFailure() const {
    std::lock_guard lock(mutex_);
    return sealedFailure_;
}

// Text for the user. With the sealed file as backend, the answer changes to the memory-only one
// after a failed save in store(), until a later one succeeds or the data folder changes.
std::string CredentialStore::whereKept() const {
    std::lock_guard lock(mutex_);
    if (backend_ == Backend::SecretService) {
        return "保存在系统的密钥环(Secret Service)中";
    }
    if (backend_ == Backend::SealedFile && !sealedFailed_) {
        return "加密后保存在仅本用户可读的文件 " + sealedFile_.string() +
               " 中;密钥由公开的本机标识和用户号算出,保护密码的只是该文件的读取权限";
    }
    return "只保留到本次退出程序为止(本机没有可用的密钥环,也无法写入加密文件),下次启动需重新输入";
}
