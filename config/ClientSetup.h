#pragma once
// The client set-up: builds the client state from the broker configuration and the local cache, in
// a quote half (everything the quote side needs, marked quote-only) and a trade half (saved logins,
// the trade request time-out, the trade server list). A half that finds the state beyond its own
// stage does nothing, so the pair may be repeated.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/ClientInfo.h"
#include "config/JyConfig.h"
#include "config/TradeSite.h"

class QsConfig;
class localCache;

class ClientSetup {
public:
    struct Hooks {
        // Reads the broker configuration (the bundle's unless a test says otherwise).
        std::function<std::shared_ptr<QsConfig>()> makeConfig;
        // A local cache not yet pointed at a broker.
        std::function<std::shared_ptr<localCache>()> makeCache;
        // A start index in 0 to n-1 for a list without a usable saved choice.
        std::function<std::int32_t(std::int32_t n)> randomIndex;
        // Gives the trade connection its request time-out in seconds.
        std::function<void(std::int32_t seconds)> setNjobtimeout;
    };

    // Missing hooks take the defaults: the bundle's configuration, a cache with the session's
    // password store, a generator seeded once per run, and no trade connection.
    explicit ClientSetup(Hooks hooks = {});

    // Creates the client state with its quote half when there is none; sets the log file path.
    void InitHqInfo(std::shared_ptr<ClientInfo>& clientinfos, std::string& logcachefile);
    // Creates the client state with its trade half when there is none, or completes a quote-only one.
    void InitClientInfo(std::shared_ptr<ClientInfo>& clientinfos);

    enum class SiteKind { Quote, Trade };
    // Seeds one server list from the cache and the configuration (none: the cached list stays).
    void seedSiteList(SiteKind kind, ClientInfo& client, const JyConfig* config);

private:
    static const JyConfig* configInUse(const ClientInfo& client);
    void loadSavedLogins(ClientInfo& client);
    void giveTradeTimeout(const JyConfig* config);

    Hooks hooks_;
};
