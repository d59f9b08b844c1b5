#include "platform/CredentialStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <type_traits>
#include <utility>

#include "tests/platform/ScopedEnv.h"
#include "tests/platform/TempFolder.h"

namespace {

// Every copy the store hands out wipes itself when dropped.
static_assert(
    std::is_same_v<decltype(std::declval<CredentialStore&>().lookup("")), std::optional<SecretText>>);

// `lasting`: what store() answers, true for the stores that outlive the run.
void roundTrip(CredentialStore& store, const std::string& account, bool lasting = true) {
    EXPECT_FALSE(store.lookup(account));
    EXPECT_EQ(store.store(account, "s3cret:密码"), lasting);
    EXPECT_EQ(store.lookup(account), "s3cret:密码");
    EXPECT_EQ(store.store(account, ""), lasting);
    EXPECT_EQ(store.lookup(account), "") << "an empty secret is a secret";
    EXPECT_EQ(store.store(account, "second"), lasting);
    EXPECT_EQ(store.lookup(account), "second");
    EXPECT_FALSE(store.lookup(account + "x"));
    store.remove(account);
    EXPECT_FALSE(store.lookup(account));
    EXPECT_FALSE(store.store("", "x"));
}

TEST(CredentialStore, MemoryBackendKeepsOneSecretPerAccountForTheSession) {
    CredentialStore store(CredentialStore::Backend::Memory);
    roundTrip(store, "HttpProxyPassword.RUV", false);
    store.store("HttpProxyPassword.KTWB", "a");
    store.store("HttpProxyPassword.ZQ", "b");
    EXPECT_EQ(store.lookup("HttpProxyPassword.KTWB"), "a");
    EXPECT_EQ(store.lookup("HttpProxyPassword.ZQ"), "b");
    CredentialStore another(CredentialStore::Backend::Memory);
    EXPECT_FALSE(another.lookup("HttpProxyPassword.KTWB")) << "nothing outlives the store";
}

TEST(CredentialStore, WithoutASessionBusSecretsAreSealedWhereTheMachineHasAnId) {
    TempFolder runtime;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(CredentialStore::detectBackend(), CredentialStore::machineId().empty()
                                                    ? CredentialStore::Backend::Memory
                                                    : CredentialStore::Backend::SealedFile);
}

// The sealed file outlives the store, is the user's alone, holds nothing in clear, and opens only
// with the key of the machine (and user) that sealed it.
TEST(CredentialStore, TheSealedFileKeepsSecretsForThisMachineOnly) {
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "cache" / "credentials";
    {
        CredentialStore store(CredentialStore::Backend::SealedFile, file, "machine-a");
        EXPECT_EQ(store.backend(), CredentialStore::Backend::SealedFile);
        roundTrip(store, "httpproxy/ZXJT");
        EXPECT_TRUE(store.store("httpproxy/ZXJT", "s3cret:密码"));
        EXPECT_TRUE(store.store("httpproxy/KTWB", "other"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);

    CredentialStore again(CredentialStore::Backend::SealedFile, file, "machine-a");
    EXPECT_EQ(again.lookup("httpproxy/ZXJT"), "s3cret:密码");
    EXPECT_EQ(again.lookup("httpproxy/KTWB"), "other");
    CredentialStore elsewhere(CredentialStore::Backend::SealedFile, file, "machine-b");
    EXPECT_FALSE(elsewhere.lookup("httpproxy/ZXJT"));
}

TEST(CredentialStore, AStoreThatCannotWriteKeepsTheSecretForTheRunAndSaysSo) {
    TempFolder folder;
    const std::filesystem::path blocked = folder.path() / "file";
    std::ofstream(blocked) << "x";
    CredentialStore store(CredentialStore::Backend::SealedFile, blocked / "credentials", "machine-a");
    EXPECT_FALSE(store.store("httpproxy/ZXJT", "pw"));
    EXPECT_EQ(store.lookup("httpproxy/ZXJT"), "pw");
    EXPECT_NE(store.whereKept().find("只保留到本次退出程序为止"), std::string::npos);
    CredentialStore memory(CredentialStore::Backend::Memory);
    EXPECT_FALSE(memory.store("a", "b"));
    EXPECT_EQ(memory.whereKept(), store.whereKept());
}

TEST(CredentialStore, SecretServiceWhenTheSessionOffersOne) {
    if (CredentialStore::shared().backend() != CredentialStore::Backend::SecretService) {
        GTEST_SKIP() << "no Secret Service on a session bus here";
    }
    roundTrip(CredentialStore::shared(), "hvmb-test-" + std::to_string(::getpid()));
}

}  // namespace
