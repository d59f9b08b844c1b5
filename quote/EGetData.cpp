#include "quote/EGetData.h"

#include <ctime>

#include "config/QsConfig.h"
#include "config/localCache.h"
#include "runtime/ByteStream.h"
#include "trade/TradeBodyCodec.h"

namespace {

constexpr std::uint16_t kHostBaseDataOld = 4600;
// The client setting sent in the host base-data requests when nothing else is set.
constexpr char kHostBaseDataTag[] = "580917";
constexpr std::int16_t kBrokerWithZeroBasedRows = 50;

// The site at the list's index in use, repaired to 0 when it lies outside; none for an empty list.
const TradeSite* siteInUse(TradeSiteInfo& list, bool lastFlag) {
    if (!list.tradesites() || list.tradesites()->empty()) {
        return nullptr;
    }
    auto& sites = *list.tradesites();
    if (sites.size() == 1) {
        list.setNlastindex(0);
        return &sites[0];
    }
    if (!lastFlag && list.bfindbest()) {
        return nullptr;  // the caller must search for the fastest site first
    }
    if (list.nlastindex() < 0 || list.nlastindex() >= static_cast<std::int32_t>(sites.size())) {
        list.setNlastindex(0);
    }
    return &sites[static_cast<std::size_t>(list.nlastindex())];
}

bool addressOf(const TradeSite* site, TradeSiteAddress& out) {
    if (site == nullptr) {
        return false;
    }
    out.ip = site->ip().value_or("");
    out.nport = site->nport();
    return true;
}

}  // namespace

EGetData::EGetData(std::unique_ptr<EComm> comm, std::unique_ptr<ETradeComm> tradeComm, Settings settings)
    : comm_(std::move(comm)),
      tradeComm_(std::move(tradeComm)),
      setup_([&] {
          ClientSetup::Hooks hooks = settings.setup;
          if (!hooks.setNjobtimeout) {
              hooks.setNjobtimeout = [this](std::int32_t seconds) {
                  if (tradeComm_) {
                      tradeComm_->njobtimeout = seconds;
                  }
              };
          }
          return hooks;
      }()),
      hqSearch_(SiteSearch::Kind::Quote,
                SiteSearch::quoteProbe(*buildQuoteRequest(getHostBaseDataReq(), 1, 1), quoteReplyLength,
                                       settings.siteSearch),
                settings.siteSearch),
      jySearch_(SiteSearch::Kind::Trade, SiteSearch::tradeProbe(settings.siteSearch), settings.siteSearch) {
    if (tradeComm_) {
        tradeComm_->mygetDataDelegate = this;
        tradeComm_->myDelegate = this;
    }
    if (comm_) {
        comm_->mygetDataDelegate = this;
    }
    m_nlastopertime = static_cast<std::int64_t>(std::time(nullptr));
    logpath = (localCache::baseFolder() / "log.rtf").string();
    if (const auto phrase = readTradeKeyPhrase()) {
        des3_set_key_from_phrase(*phrase);
    }
}

EGetData::~EGetData() {
    if (comm_) {
        comm_->mygetDataDelegate = nullptr;
    }
}

int EGetData::showAlert(const std::string& text) {
    return alertHandler ? alertHandler(text) : 1;
}

const HttpProxyInfo* EGetData::proxy() const {
    return clientinfos && clientinfos->httpProxyInfo() ? &*clientinfos->httpProxyInfo() : nullptr;
}

bool EGetData::GetHqLoginSite(bool lastFlag, TradeSiteAddress& site) {
    return clientinfos && addressOf(siteInUse(clientinfos->localhqsites(), lastFlag), site);
}

bool EGetData::GetJyLoginSite(bool lastFlag, TradeSiteAddress& site) {
    return clientinfos && addressOf(siteInUse(clientinfos->localjysites(), lastFlag), site);
}

bool EGetData::IsJyLocking() {
    return clientinfos && clientinfos->m_blocking();
}

bool EGetData::IsHttpProxyWork() {
    return proxy() != nullptr && proxy()->beUsedFlag();
}

std::string EGetData::getHttpProxyAddress() {
    return proxy() ? proxy()->httpProxyAddress().value_or("") : std::string();
}

std::string EGetData::getHttpProxyPort() {
    return proxy() ? proxy()->httpProxyPort().value_or("") : std::string();
}

std::string EGetData::getHttpProxyUsername() {
    return proxy() ? proxy()->httpProxyUsername().value_or("") : std::string();
}

std::string EGetData::getHttpProxyPassword() {
    return proxy() ? proxy()->httpProxyPassword().value_or("") : std::string();
}

bool EGetData::getNextHqLoginSite(TradeSiteAddress& site) {
    if (!clientinfos || !clientinfos->localhqsites().tradesites()) {
        return false;
    }
    const auto& list = clientinfos->localhqsites();
    const auto& sites = *list.tradesites();
    if (sites.size() < 2) {
        return false;
    }
    const auto next = static_cast<std::size_t>(list.nlastindex() + 1);
    return addressOf(&sites[next < sites.size() ? next : 0], site);
}

void EGetData::dealChangeNextHqSite() {
    if (!clientinfos || !clientinfos->localhqsites().tradesites() ||
        clientinfos->localhqsites().tradesites()->size() < 2) {
        return;
    }
    TradeSiteInfo& list = clientinfos->localhqsites();
    const auto next = list.nlastindex() + 1;
    list.setNlastindex(next < static_cast<std::int32_t>(list.tradesites()->size()) ? next : 0);
    if (clientinfos->caches()) {
        clientinfos->caches()->SaveLocalHqSite(&list);
    }
    changeHQHost();
    if (comm_) {
        comm_->sendnextreq();
    }
}

void EGetData::SetCHBSessionID(std::uint64_t sessionId) {
    if (sessionId == 0 || sessionId == inputSave.sessionID()) {
        return;
    }
    inputSave.setSessionID(sessionId);
    if (tradeComm_) {
        tradeComm_->sessionID = sessionId;
    }
}

void EGetData::setInputSaveInfo() {
    if (!clientinfos || !clientinfos->gdinfos().gddms() || clientinfos->gdinfos().gddms()->empty()) {
        return;
    }
    const GdmxInfo& first = clientinfos->gdinfos().gddms()->front();
    inputSave.accoutType = static_cast<std::int16_t>(first.wttype());
    inputSave.gddm = first.gddm().value_or("");
}

void EGetData::SetDesKey(const std::string& passPhrase) {
    inputSave.changeProcessKey([&] { des3_set_key_from_phrase(passPhrase); });
}

void EGetData::ResetDesKey() {
    SetDesKey(readTradeKeyPhrase().value_or(""));
}

void EGetData::changeHQHost() {
    if (comm_) {
        comm_->closeServer();
        comm_->connFlag = false;
    }
}

void EGetData::changeJYHost() {
    if (tradeLoginFlag && tradeComm_) {
        tradeComm_->reconnect();
    }
}

int EGetData::GetStartIndex() const {
    return clientinfos && clientinfos->m_nQsbs() == kBrokerWithZeroBasedRows ? 0 : 1;
}

void EGetData::jyhasoper() {
    if (tradeLoginFlag) {
        m_nlastopertime = static_cast<std::int64_t>(std::time(nullptr));
    }
}

void EGetData::handleResult(int result) {
    if (result == 1) {
        showAlertFlag = false;
    }
}

void EGetData::dealHqTimeout() {
    if (showAlertFlag) {
        dealConnError();
        return;
    }
    showAlertFlag = true;
    clickAlertFlag = false;
}

void EGetData::dealConnError() {
    if (!showAlertFlag) {
        dealHqTimeout();
        return;
    }
    if (++hostTransferCount < 3 || !clientinfos || !clientinfos->localhqsites().tradesites()) {
        return;
    }
    TradeSiteInfo& list = clientinfos->localhqsites();
    const auto count = static_cast<std::int32_t>(list.tradesites()->size());
    std::int32_t next = list.nlastindex() + 1 < count ? list.nlastindex() + 1 : 0;
    // On a cellular network the second site is passed over.
    if (netStat == 2 && next == 1) {
        next = count > 2 ? 2 : 0;
    }
    list.setNlastindex(next);
    if (clientinfos->caches()) {
        clientinfos->caches()->SaveLocalHqSite(&list);
    }
    hostTransferCount = 0;
}

void EGetData::readDataLLTJ() {
    if (clientinfos && clientinfos->dataLltjs()) {
        const DataLitj& d = *clientinfos->dataLltjs();
        dataRec = d.Wifircvlen();
        dataSend = d.Wifisndlen();
        dataRec_3G = d.g3rcvlen();
        dataSend_3G = d.g3sndlen();
    }
}

void EGetData::saveDataLLTJ() {
    if (!clientinfos) {
        return;
    }
    DataLitj d = clientinfos->dataLltjs().value_or(DataLitj());
    d.setWifircvlen(dataRec);
    d.setWifisndlen(dataSend);
    d.setG3rcvlen(dataRec_3G);
    d.setG3sndlen(dataSend_3G);
    clientinfos->setDataLltjs(d);
    if (clientinfos->caches()) {
        clientinfos->caches()->SaveDataLltjInfo(&*clientinfos->dataLltjs());
    }
}

std::string EGetData::GetBzDesc(const std::string& currency) {
    if (currency == "人民币") {
        return "元";
    }
    if (currency == "港币") {
        return "港元";
    }
    return currency;
}

std::vector<std::uint8_t> EGetData::getHostBaseDataReq() {
    std::vector<std::uint8_t> payload;
    ByteWriter writer(payload);
    writer.putU16(kHostBaseDataOld);
    writer.putU8(8);
    std::uint8_t tag[11] = {};
    std::copy(std::begin(kHostBaseDataTag), std::end(kHostBaseDataTag) - 1, tag);
    payload.insert(payload.end(), std::begin(tag), std::end(tag));
    writer.putU32(4000);
    writer.putU32(4000);
    return payload;
}

bool EGetData::startSearch(SiteSearch& search, bool quote) {
    if (search.running()) {
        return true;
    }
    const TradeSiteInfo list =
        clientinfos ? (quote ? clientinfos->localhqsites() : clientinfos->localjysites()) : TradeSiteInfo();
    // The search keeps the cache of the client state it started with, which a log-out may replace.
    std::shared_ptr<localCache> cache = clientinfos ? clientinfos->caches() : nullptr;
    std::weak_ptr<ClientInfo> started = clientinfos;
    return search.start(list, nullptr, [this, quote, cache, started](const TradeSiteInfo& chosen) {
        if (cache) {
            if (quote) {
                cache->SaveLocalHqSite(&chosen);
            } else {
                cache->SaveLocalJySite(&chosen);
            }
        }
        if (const auto client = started.lock(); client && client == clientinfos) {
            TradeSiteInfo& live = quote ? client->localhqsites() : client->localjysites();
            if (live.tradesites() && chosen.tradesites() &&
                live.tradesites()->size() == chosen.tradesites()->size()) {
                live = chosen;
            }
        }
        if (quote) {
            DoAfterFindHqBest();
        } else {
            doAfterFindBest();
        }
    });
}

bool EGetData::FindFastedHqSite() {
    return startSearch(hqSearch_, true);
}

bool EGetData::FindFastedJySite() {
    return startSearch(jySearch_, false);
}

void EGetData::DoAfterFindHqBest() {
    if (myjyasyncdelegate != nullptr) {
        myjyasyncdelegate->DoAfterFindHqBest();
    }
}

void EGetData::doAfterFindBest() {
    if (myjyasyncdelegate != nullptr) {
        myjyasyncdelegate->DoAfterFindBest();
    }
}

void EGetData::InitHqInfo() {
    setup_.InitHqInfo(clientinfos, logcachefile);
}

void EGetData::InitClientInfo() {
    setup_.InitClientInfo(clientinfos);
}

void EGetData::logoutTrade() {
    tradeLoginFlag = false;
    if (wtCHBTimer != 0) {
        loop_.invalidateTimer(wtCHBTimer);
        wtCHBTimer = 0;
    }
    if (tradeComm_) {
        tradeComm_->logout();
    }
    clientinfos.reset();
    if (!bexitsysflag) {
        InitHqInfo();
        InitClientInfo();
    }
    jjcodeArray.clear();
    fecxArray.clear();
    lxfsArray.clear();
    inputSave.logout();
}
