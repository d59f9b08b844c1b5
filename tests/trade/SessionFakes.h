/*
 * Plays the application's side of a trade session for tests: the hub that the session code asks
 * for keys, sites, accounts and sends, a listener for the key exchange, and terminal sources that
 * find nothing. A test sets the public fields to choose the answers, runs the code under test and
 * then reads the recorded lists and counters. The hub installs itself on the connection it is
 * given, so calls come to it from there as well. Its own records have no lock, while the terminal
 * sources guard theirs for calls from several threads.
 */
#pragma once
// Fakes for the key exchange, the heartbeat and the reconnection controller: timers on a hand-driven
// clock, and a hub that records what it is asked and answers from test-set state.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "tests/trade/FakeTimers.h"
#include "tests/trade/FakeTransport.h"
#include "trade/ETradeComm.h"
#include "trade/TerminalInfo.h"
#include "trade/TradeSessionHub.h"
#include "trade/TradeTimers.h"

// One accepted send, with the arguments as they were passed. Query requests leave yzm empty.
struct SentRequest {
    int reqIndex;
    std::int16_t objIndex;
    std::uint64_t session;
    std::string yzm;
};

class FakeSessionHub : public TradeSessionHub, public FakeHub {
public:
    // Makes this one object both delegates of the connection. Only a reference is kept, so comm
    // must outlive the hub, and it must not call its delegates once the hub is gone.
    explicit FakeSessionHub(ETradeComm& comm) : comm_(comm) {
        comm.mygetDataDelegate = this;
        comm.myDelegate = this;
    }

    ETradeComm& tradeComm() override { return comm_; }
    std::int32_t tradeKeyExponent() override { return keyExponent; }
    std::int32_t keyExponent = 65537;
    void ResetDesKey() override { ++resets; }
    void SetDesKey(const std::string& phrase) override { phrases.push_back(phrase); }
    // Zero is ignored and the earlier id stays: after 7, a call with 0 leaves 7. A test that wants
    // no session writes the field itself.
    void SetSessionID(std::uint64_t id) override {
        if (id != 0) {
            session = id;
        }
    }
    bool sendTradeQueryData(int reqIndex, std::int16_t objIndex, std::uint64_t s) override {
        // A refused request is not recorded, so sent holds only what was accepted. The default of
        // -1 refuses no real index.
        if (refuseIndex == reqIndex) {
            return false;
        }
        sent.push_back({reqIndex, objIndex, s, {}});
        if (forward) {
            // The connection takes the object index before the request index, the reverse of this
            // method's order. Its outcome does not change the answer, which is true once the
            // request is recorded.
            comm_.AsyncSendData({'B'}, objIndex, static_cast<std::int16_t>(reqIndex));
        }
        return true;
    }
    // Unlike the query path, this one never reaches the connection, even with forward set.
    bool sendTradeWTData(int reqIndex, std::int16_t objIndex, std::uint64_t s,
                         const std::string& yzm) override {
        if (refuseIndex == reqIndex) {
            return false;
        }
        sent.push_back({reqIndex, objIndex, s, yzm});
        return true;
    }
    void showTradeAlert(const std::string& text) override { alerts.push_back(text); }
    bool acceptLogin(const ParseRecv&) override {
        // Counted before the answer, so refused logins are included.
        ++loginsAccepted;
        return takeLogin;
    }
    // An accepted reply replaces the whole list with one account per row, taken from field 123; a
    // reply with no rows empties it. A refused reply leaves the earlier accounts in place, though
    // it is still counted.
    bool acceptShareholders(const ParseRecv& reply) override {
        ++shareholdersAccepted;
        if (takeShareholders) {
            accounts.clear();
            for (int row = 0; row < reply.nrownum; ++row) {
                GdmxInfo account;
                account.setGddm(reply.getFieldData(row, 123));
                accounts.push_back(account);
            }
        }
        return takeShareholders;
    }
    std::vector<GdmxInfo> shareholderAccounts() override { return accounts; }
    bool tradeLoginFlag() override { return loggedIn; }
    std::uint64_t heartbeatSessionID() override { return session; }
    std::int32_t netStat() override { return network ? 1 : 0; }
    std::vector<TradeSiteChoice> tradeSites() override { return sites; }
    std::int32_t tradeSiteIndex() override { return siteIndex; }
    void setTradeSiteIndex(std::int32_t index) override { siteIndex = index; }
    void SaveLocalJySite() override { saved.push_back(siteIndex); }
    void getReloginInfo(const ParseRecv& reply) override { reloginReplies.push_back(reply.bsucflag); }
    void showChoiceAlert(const std::string& title, const std::string& text,
                         const std::vector<std::string>& buttons, std::function<void(int)> answer) override {
        choices.push_back({title, text, buttons});
        // The answer is kept, not called: the test plays the user by calling pendingAnswer. A
        // second alert replaces the callback of the first, while choices keeps both.
        pendingAnswer = std::move(answer);
    }
    // The flag makes no difference here. An index outside the list, which setTradeSiteIndex lets
    // through, gives false and leaves out untouched.
    bool GetJyLoginSite(bool, TradeSiteAddress& out) override {
        if (siteIndex < 0 || siteIndex >= static_cast<int>(sites.size())) {
            return false;
        }
        out = {sites[static_cast<std::size_t>(siteIndex)].ip,
               sites[static_cast<std::size_t>(siteIndex)].nport};
        return true;
    }

    struct Choice {
        std::string title;
        std::string text;
        std::vector<std::string> buttons;
    };

    int resets = 0;
    std::vector<std::string> phrases;
    std::uint64_t session = 0;
    std::vector<SentRequest> sent;
    bool loggedIn = true;
    std::vector<TradeSiteChoice> sites = {{"主站", "10.0.0.1", 7708}};
    std::int32_t siteIndex = 0;
    std::vector<std::int32_t> saved;
    std::vector<bool> reloginReplies;
    std::vector<Choice> choices;
    std::function<void(int)> pendingAnswer;
    bool forward = false;  // requests also go to the connection
    bool takeLogin = true;
    bool takeShareholders = true;
    int loginsAccepted = 0;
    int shareholdersAccepted = 0;
    std::vector<GdmxInfo> accounts;  // what the last accepted shareholder reply held
    int refuseIndex = -1;            // the builder refuses this request

private:
    ETradeComm& comm_;
};

// Keeps each outcome in order of arrival, so a test can see a repeated report as well as a wrong
// one.
class RecordingSsl : public SSLDelegate {
public:
    void StartLogin(bool ok) override { outcomes.push_back(ok); }
    std::vector<bool> outcomes;
};

// Every source answers the empty text, and records whether it was asked on the main loop.
class SilentSources : public TerminalSources {
public:
    std::string readFile(const std::string&) override { return check(); }
    std::vector<std::string> listDirectory(const std::string&) override { return {}; }
    std::string runTool(const std::string&, const std::vector<std::string>&) override { return check(); }
    std::string fetch(const std::string& url, double, std::size_t) override {
        // Fetches may come from several threads at once, so the list of addresses is changed only
        // under the lock; a test that reads it during a run needs the same lock.
        std::lock_guard lock(mutex);
        fetched.push_back(url);
        return check();
    }
    std::vector<std::string> ipv4Addresses() override { return {}; }
    std::string hostName() override { return check(); }
    std::string userFullName() override { return check(); }
    std::string systemName() override { return check(); }
    std::string systemRelease() override { return check(); }
    std::uint32_t processorCount() override { return 0; }
    // Counts calls made on the main thread. The directory, address and processor count calls do
    // not pass through check and so are not included. It is atomic because the other callers hold
    // no lock.
    std::atomic<int> onMain{0};
    std::mutex mutex;
    std::vector<std::string> fetched;

private:
    std::string check() {
        onMain += isMainThread() ? 1 : 0;
        return {};
    }
};
