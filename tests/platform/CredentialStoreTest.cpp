#include "platform/CredentialStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/platform/ScopedEnv.h"
#include "tests/platform/TempFolder.h"

namespace {

void roundTrip(CredentialStore& store, const std::string& account) {
    EXPECT_FALSE(store.lookup(account));
    EXPECT_TRUE(store.store(account, "s3cret:密码"));
    EXPECT_EQ(store.lookup(account), "s3cret:密码");
    EXPECT_TRUE(store.store(account, ""));
    EXPECT_EQ(store.lookup(account), "") << "an empty secret is a secret";
    EXPECT_TRUE(store.store(account, "second"));
    EXPECT_EQ(store.lookup(account), "second");
    EXPECT_FALSE(store.lookup(account + "x"));
    store.remove(account);
    EXPECT_FALSE(store.lookup(account));
    EXPECT_FALSE(store.store("", "x"));
}

TEST(CredentialStore, MemoryBackendKeepsOneSecretPerAccountForTheSession) {
    CredentialStore store(CredentialStore::Backend::Memory);
    roundTrip(store, "HttpProxyPassword.RUV");
    store.store("HttpProxyPassword.KTWB", "a");
    store.store("HttpProxyPassword.ZQ", "b");
    EXPECT_EQ(store.lookup("HttpProxyPassword.KTWB"), "a");
    EXPECT_EQ(store.lookup("HttpProxyPassword.ZQ"), "b");
    CredentialStore another(CredentialStore::Backend::Memory);
    EXPECT_FALSE(another.lookup("HttpProxyPassword.KTWB")) << "nothing outlives the store";
}

TEST(CredentialStore, WithoutASessionBusSecretsStayInMemory) {
    TempFolder runtime;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(CredentialStore::detectBackend(), CredentialStore::Backend::Memory);
}

TEST(CredentialStore, SecretServiceWhenTheSessionOffersOne) {
    if (CredentialStore::shared().backend() != CredentialStore::Backend::SecretService) {
        GTEST_SKIP() << "no Secret Service on a session bus here";
    }
    roundTrip(CredentialStore::shared(), "hvmb-test-" + std::to_string(::getpid()));
}

}  // namespace
