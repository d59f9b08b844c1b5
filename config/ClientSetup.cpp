/*
 * Turns the broker configuration and the local cache into one ClientInfo that the quote and trade
 * sides share. Both entry points obtain the configuration and the cache through hooks, point the
 * cache at the broker, then fill the client from cached values with the configured ones as
 * fallback. What was taken from the configuration is mostly written back to the cache, so that a
 * later run finds it there. The new client is handed to the caller as the last step, and
 * m_bonlyinithqinfo tells InitClientInfo whether the trade half is still to be added.
 */
#include "config/ClientSetup.h"

#include <random>

#include "config/QsConfig.h"
#include "config/localCache.h"

namespace {

// Copies element by element through T::deepcopy(), so it serves any record type that has that
// method. The client's lists are thus separate from the configuration's.
template <class T>
std::vector<T> deepCopies(const std::vector<T>& items) {
    std::vector<T> out;
    out.reserve(items.size());
    for (const T& item : items) {
        out.push_back(item.deepcopy());
    }
    return out;
}

}  // namespace

// setNjobtimeout gets no default here, which is why giveTradeTimeout() tests it before the call.
ClientSetup::ClientSetup(Hooks hooks) : hooks_(std::move(hooks)) {
    if (!hooks_.makeConfig) {
        hooks_.makeConfig = [] { return std::make_shared<QsConfig>(); };
    }
    if (!hooks_.makeCache) {
        hooks_.makeCache = [] { return std::make_shared<localCache>(); };
    }
    if (!hooks_.randomIndex) {
        // Seeded once, so that launches do not all start on the same server.
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        // The engine is held by shared_ptr so that copies of this hook advance one common state.
        // Both bounds are inclusive: n = 4 yields 0 to 3. n must be at least 1, which
        // seedSiteList() ensures by returning early on an empty list.
        hooks_.randomIndex = [engine](std::int32_t n) {
            return std::uniform_int_distribution<std::int32_t>(0, n - 1)(*engine);
        };
    }
}

// Uses the first configured entry, or null when there is none. The pointer leads into the client's
// own configuration, so it must not outlive that object or be kept across a setQsconfigs().
const JyConfig* ClientSetup::configInUse(const ClientInfo& client) {
    const auto& qs = client.qsconfigs();
    if (!qs || !qs->jyconfigs() || qs->jyconfigs()->empty()) {
        return nullptr;
    }
    return &qs->jyconfigs()->front();
}

void ClientSetup::seedSiteList(SiteKind kind, ClientInfo& client, const JyConfig* config) {
    const bool quote = kind == SiteKind::Quote;
    localCache& cache = *client.caches();
    TradeSiteInfo& list = quote ? client.localhqsites() : client.localjysites();
    // Loading comes before the test for a configuration, because without one the cached list is
    // the result.
    const bool loaded = quote ? cache.loadLocalHqSite(list) : cache.loadLocalJySite(list);
    // Read before releaseSiteinfos(), so that the release cannot affect the saved choice.
    const std::int32_t saved = list.nlastindex();
    if (config == nullptr) {
        return;
    }
    const OptionalList<TradeSite>& configured = quote ? config->hqsite() : config->tradesite();
    if (!configured) {
        return;
    }
    list.releaseSiteinfos();
    const auto n = static_cast<std::int32_t>(configured->size());
    // A configured but empty list leaves the client's list released, and the cache is not
    // overwritten.
    if (n == 0) {
        return;
    }
    // The saved index is kept if it still fits the configured list. With n = 3 a saved 2 stays,
    // while a saved 5 or a failed load draws a new start from 0 to 2.
    list.setNlastindex(loaded && saved >= 0 && saved < n ? saved : hooks_.randomIndex(n));
    list.setBfindbest(quote ? config->bfindbesthqSite() : config->bfindbestSite());
    list.setTradesites(deepCopies(*configured));
    if (quote) {
        cache.SaveLocalHqSite(&list);
    } else {
        cache.SaveLocalJySite(&list);
    }
}

// Works on a local client and assigns it at the end, so an exception on the way leaves clientinfos
// null and the call can be repeated. If a state already exists, logcachefile is left as it was.
void ClientSetup::InitHqInfo(std::shared_ptr<ClientInfo>& clientinfos, std::string& logcachefile) {
    if (clientinfos) {
        return;
    }
    auto client = std::make_shared<ClientInfo>();
    client->setM_bonlyinithqinfo(true);
    client->setQsconfigs(hooks_.makeConfig());
    const JyConfig* config = configInUse(*client);
    client->setCaches(hooks_.makeCache());
    localCache& cache = *client->caches();
    // Must precede the load and save calls below: until then the cache is not tied to a broker.
    cache.initloginInfo(config != nullptr ? config->qsjc() : OptionalText());
    if (config != nullptr) {
        client->setM_nQsbs(static_cast<std::int16_t>(config->qsid()));
    }
    logcachefile = client->qsconfigs()->logcachefile();

    seedSiteList(SiteKind::Quote, *client, config);
    seedSiteList(SiteKind::Trade, *client, config);

    const bool configuredHq = config != nullptr && config->hqParams();
    // A member of a damaged file that does not read falls back to the configured value.
    client->setHqParams(cache.loadHqParamInfo(configuredHq ? config->hqParams()->deepcopy() : HqParamInfo()));
    // Nothing came from the cache, so a copy of the configured parameters is used and stored. With
    // neither source the member stays empty.
    if (!client->hqParams() && configuredHq) {
        client->setHqParams(config->hqParams()->deepcopy());
        cache.SaveHqParamInfo(&*client->hqParams());
    }

    client->setDataLltjs(cache.loadDataLltjInfo().value_or(DataLitj()));

    // The load fills zxLinks() in place, and its success skips the configuration. Otherwise the
    // configured parts that are present replace the client's, and the result is saved even if just
    // one of them was.
    if (!cache.loadZxLinkInfo(client->zxLinks()) && config != nullptr && config->zxLinks()) {
        const ZxLinkInfo& links = *config->zxLinks();
        if (links.mainlink()) {
            client->zxLinks().setMainlink(links.mainlink()->deepcopy());
        }
        if (links.linkItems() && !links.linkItems()->empty()) {
            client->zxLinks().setLinkItems(deepCopies(*links.linkItems()));
        }
        cache.SaveZxLinkInfo(&client->zxLinks());
    }

    client->setStyleParams(cache.loadStyleParam());
    if (!client->styleParams() && config != nullptr && config->styleParams()) {
        client->setStyleParams(config->styleParams()->deepcopy());
        cache.SaveStyleParam(&*client->styleParams());
    }

    client->setHttpProxyInfo(cache.loadHttpProxyInfo());
    // Unlike the style parameters above, the proxy record is certain to exist afterwards: a
    // default one is created and saved.
    if (!client->httpProxyInfo()) {
        client->setHttpProxyInfo(HttpProxyInfo());
        cache.SaveHttpProxyInfo(&*client->httpProxyInfo());
    }

    if (!cache.loadGridcCellInfo(client->gridCellCache()) && config != nullptr &&
        config->gridCellInfoArray()) {
        client->gridCellCache().releaseSiteinfos();
        // An empty configured array still clears the client's columns but is not written to the
        // cache.
        if (!config->gridCellInfoArray()->empty()) {
            client->gridCellCache().setGridCellInfoArray(deepCopies(*config->gridCellInfoArray()));
            cache.SaveGridCellInfo(&client->gridCellCache());
        }
    }
    clientinfos = std::move(client);
}

// Handles three states: a complete client is left alone, a quote-only one gains the trade half,
// and a missing one is built here. The last case seeds both server lists but does not load the
// quote parameters, links, style, proxy or grid columns that InitHqInfo() does.
void ClientSetup::InitClientInfo(std::shared_ptr<ClientInfo>& clientinfos) {
    if (clientinfos) {
        if (!clientinfos->m_bonlyinithqinfo()) {
            return;
        }
        clientinfos->setM_bonlyinithqinfo(false);
        const JyConfig* config = configInUse(*clientinfos);
        loadSavedLogins(*clientinfos);
        giveTradeTimeout(config);
        // InitHqInfo() has seeded this list before. A saved index that is in range survives the
        // second pass, so the start server does not change.
        seedSiteList(SiteKind::Trade, *clientinfos, config);
        return;
    }
    auto client = std::make_shared<ClientInfo>();
    client->setQsconfigs(hooks_.makeConfig());
    const JyConfig* config = configInUse(*client);
    giveTradeTimeout(config);
    client->setCaches(hooks_.makeCache());
    client->caches()->initloginInfo(config != nullptr ? config->qsjc() : OptionalText());
    if (config != nullptr) {
        client->setM_nQsbs(static_cast<std::int16_t>(config->qsid()));
    }
    loadSavedLogins(*client);
    seedSiteList(SiteKind::Trade, *client, config);
    seedSiteList(SiteKind::Quote, *client, config);
    clientinfos = std::move(client);
}

void ClientSetup::giveTradeTimeout(const JyConfig* config) {
    if (config != nullptr && config->network() && hooks_.setNjobtimeout) {
        hooks_.setNjobtimeout(config->network()->njobtimeout());
    }
}

void ClientSetup::loadSavedLogins(ClientInfo& client) {
    localCache& cache = *client.caches();
    client.setLogininfos(cache.loadLoginInfo());
    cache.loadMultiloginInfo(client.multilogininfos());
    const auto& last = client.logininfos();
    // Without a saved list of logins, the last login becomes its first entry, provided it has a
    // non-empty m_rawzjzh. A list that exists but is empty is not seeded.
    if (!client.multilogininfos().zhinfos() && last && last->m_rawzjzh() && !last->m_rawzjzh()->empty()) {
        client.multilogininfos().setZhinfos(std::vector<LoginInfo>{last->deepcopy()});
        cache.SaveMultiloginInfo(&client.multilogininfos());
    }
    // Gives later code a record to work with even when no login was saved. This blank one is not
    // written to the cache.
    if (!last) {
        client.setLogininfos(LoginInfo());
    }
}
