/*
 * Checks that a CredentialStore gives back the secrets it was given and says truthfully whether
 * they will last. One shared routine puts a backend through storing, replacing, looking up and
 * removing; the other tests add what is particular to a backend, such as the sealed file's mode
 * and key or a folder that cannot be written. Backends are named outright where the test can do
 * so. The program-wide store depends on the session it runs in, so its tests ask for its backend
 * first and skip or adjust.
 */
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
    // The account must not exist beforehand. The routine removes it again at the end, so a store
    // shared with others is left as it was found.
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
    // An account without a name is refused by every backend that comes through here, lasting or
    // not.
    EXPECT_FALSE(store.store("", "x"));
}

TEST(CredentialStore, MemoryBackendKeepsOneSecretPerAccountForTheSession) {
    CredentialStore store(CredentialStore::Backend::Memory);
    // The memory store answers false though it keeps the secret: the answer tells whether the
    // secret outlives the run.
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
    // An empty runtime folder as well, because a session bus can also be found through a socket
    // there when the address variable is unset.
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(CredentialStore::detectBackend(), CredentialStore::machineId().empty()
                                                    ? CredentialStore::Backend::Memory
                                                    : CredentialStore::Backend::SealedFile);
}

// The sealed file outlives the store, is the user's alone, holds nothing in clear, and opens only
// with the key of the machine (and user) that sealed it.
TEST(CredentialStore, TheSealedFileKeepsSecretsForThisMachineOnly) {
    TempFolder folder;
    // The "cache" folder does not exist yet; the store has to create it on the first write.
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
    // Read and write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);

    CredentialStore again(CredentialStore::Backend::SealedFile, file, "machine-a");
    EXPECT_EQ(again.lookup("httpproxy/ZXJT"), "s3cret:密码");
    EXPECT_EQ(again.lookup("httpproxy/KTWB"), "other");
    // Same file, another machine id: the secret reads as absent rather than as garbled text.
    CredentialStore elsewhere(CredentialStore::Backend::SealedFile, file, "machine-b");
    EXPECT_FALSE(elsewhere.lookup("httpproxy/ZXJT"));
}

TEST(CredentialStore, AStoreThatCannotWriteKeepsTheSecretForTheRunAndSaysSo) {
    TempFolder folder;
    // A regular file stands where the store needs a folder, so creating the credentials file fails
    // even for root, whom a mode bit would not stop.
    const std::filesystem::path blocked = folder.path() / "file";
    std::ofstream(blocked) << "x";
    CredentialStore store(CredentialStore::Backend::SealedFile, blocked / "credentials", "machine-a");
    EXPECT_FALSE(store.store("httpproxy/ZXJT", "pw"));
    EXPECT_EQ(store.lookup("httpproxy/ZXJT"), "pw");
    // The words shown to the user say that the secret is kept only until the program exits; a
    // memory store gives the same words.
    EXPECT_NE(store.whereKept().find("只保留到本次退出程序为止"), std::string::npos);
    CredentialStore memory(CredentialStore::Backend::Memory);
    EXPECT_FALSE(memory.store("a", "b"));
    EXPECT_EQ(memory.whereKept(), store.whereKept());
}

// The store of the run keeps its sealed file in the data folder of the moment: a secret of one
// folder is not found from another, and nothing is written into a folder left behind.
TEST(CredentialStore, TheRunsStoreFollowsTheDataFolder) {
    if (CredentialStore::shared().backend() == CredentialStore::Backend::SecretService) {
        GTEST_SKIP() << "the session's Secret Service is one for every folder";
    }
    TempFolder first, second;
    const auto sealedIn = [](const TempFolder& folder) {
        // Must match the place where the store puts its file under XDG_DATA_HOME, or the existence
        // checks below look at the wrong path.
        return folder.path() / "hvmb_macosx" / "Library" / "Caches" / "zarivid" / "credentials";
    };
    {
        ScopedEnv data("XDG_DATA_HOME", first.path().c_str());
        CredentialStore::shared().store("httpproxy/ZXJT", "first");
        EXPECT_EQ(CredentialStore::shared().lookup("httpproxy/ZXJT"), "first");
    }
    const bool sealed = std::filesystem::exists(sealedIn(first));
    EXPECT_EQ(sealed, CredentialStore::shared().backend() == CredentialStore::Backend::SealedFile);
    // Remembered so that the work in the second folder can be shown to leave the first folder's
    // file untouched.
    const auto firstWritten =
        sealed ? std::filesystem::last_write_time(sealedIn(first)) : std::filesystem::file_time_type{};
    {
        ScopedEnv data("XDG_DATA_HOME", second.path().c_str());
        EXPECT_FALSE(CredentialStore::shared().lookup("httpproxy/ZXJT"));
        CredentialStore::shared().store("httpproxy/ZXJT", "second");
        CredentialStore::shared().remove("httpproxy/ZXJT");
        // Removing the last secret leaves the sealed file in place, so its existence still tells
        // that the store wrote here.
        EXPECT_EQ(std::filesystem::exists(sealedIn(second)), sealed);
    }
    if (sealed) {
        EXPECT_EQ(std::filesystem::last_write_time(sealedIn(first)), firstWritten);
    }
    ScopedEnv data("XDG_DATA_HOME", first.path().c_str());
    const auto back = CredentialStore::shared().lookup("httpproxy/ZXJT");
    if (sealed) {
        EXPECT_EQ(back, "first") << "back in the first folder, its sealed file opens again";
    } else {
        EXPECT_FALSE(back) << "a store in memory keeps nothing of a folder left";
    }
    CredentialStore::shared().remove("httpproxy/ZXJT");
}

TEST(CredentialStore, SecretServiceWhenTheSessionOffersOne) {
    if (CredentialStore::shared().backend() != CredentialStore::Backend::SecretService) {
        GTEST_SKIP() << "no Secret Service on a session bus here";
    }
    // The process id makes the account name differ between runs going on at once and keeps clear
    // of the user's real entries.
    roundTrip(CredentialStore::shared(), "hvmb-test-" + std::to_string(::getpid()));
}

}  // namespace
