// The login panel's trade login: input checks, login input, site choice, then the trade session's
// connection, key exchange, login and shareholder accounts, and what the panel does with the end.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/EULogin.h"
#include "app/EULoginBranchRule.h"
#include "config/QsConfig.h"
#include "config/localCache.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/Alert.h"
#include "trade/ETradeComm.h"
#include "trade/RuvT2EEEx.h"
#include "views/base/AppClock.h"
#include "views/base/showBodyDelegate.h"

namespace {

const char* const kVerifyingText = "正在验证用户信息......";
const char* const kFindJySiteText = "正在查找最快交易主站......";
const char* const kNoTradeSiteText = "没有可用的交易中心,请检查交易中心设置!";
const char* const kNoNetworkText = "网络不可用,请检查网络!";
const char* const kTimeOutText = "接收应答超时或网络已断开";
const char* const kShareholdersTimeOutText = "获取股东代码超时!";
const char* const kStocksOnlyText = "本系统只支持普通股票交易!";
const char* const kAllSitesFailedText = "连接交易服务器失败,请检查网络环境!";
const char* const kConnectingText = "正在连接交易主站:";
// A site that refused the connection: its host answered, so the user's network is not to blame.
const char* const kSiteRefusedText = "交易主站拒绝连接:";
const char* const kTryLaterText = ",请稍后重试!";
const char* const kEverySiteTriedText = ",已尝试全部交易主站,请稍后重试!";

// The brokers with rules of their own for the account and the branch.
constexpr std::int16_t kBrokerWithLongAccounts = 27;
constexpr std::int16_t kBrokerWithBranchNumbers = 22;

// Alert tags (where the focus goes after "确定").
constexpr int kTagAccount = 0;
constexpr int kTagAccountLength = 1;
constexpr int kTagPassword = 2;
constexpr int kTagCheckCodeEmpty = 3;
constexpr int kTagCheckCodeWrong = 4;
constexpr int kTagAuthPassword = 5;
constexpr int kTagNetwork = 6;
constexpr int kTagNothing = 7;
constexpr int kTagRefused = 8;

// Requests of a login: 98 and 99 of the key exchange, the login, the shareholder query.
constexpr int kLoginRequests = 4;

std::string percentText(int answered) {
    return std::to_string(answered * 100 / kLoginRequests) + "％";
}

// The listed trade site at an index as the bundle names it, with its address; empty when none is.
std::string siteText(const std::vector<TradeSiteChoice>& sites, std::int32_t at) {
    if (at < 0 || static_cast<std::size_t>(at) >= sites.size()) {
        return {};
    }
    const TradeSiteChoice& site = sites[static_cast<std::size_t>(at)];
    return site.sname + "(" + site.ip + ":" + std::to_string(site.nport) + ")";
}

}  // namespace

TradeSession& EULogin::tradeSession() {
    if (!session_) {
        session_ = std::make_unique<TradeSession>(hub_, clock_);
        session_->stepped = [this](TradeSession::Step step) { showTradeProgress(step); };
        session_->afterLogin = [this] { return afterLoginAccepted(); };
    }
    return *session_;
}

void EULogin::doneButtonClick() {
    if (!IsCanQueryOther()) {
        return;
    }
    doasynclogin();
}

std::string EULogin::accountToSend() const {
    const std::string typed = account_Combobox->stringValue();
    // The list shows "account(type)". The field holds that text after a choice from the list (until
    // the raw account replaces it) and after the box completed a typed account to a listed one: the
    // listed text stands for its raw account, never for an account of its own.
    for (const LoginInfo& entry : rememberedLogins()) {
        if (typed == entry.m_rawzjzh().value_or("") + "(" + entry.m_strzhlx().value_or("") + ")") {
            return entry.m_rawzjzh().value_or("");
        }
    }
    return typed;
}

std::int32_t EULogin::SetVirtualYybID() {
    BranchRuleInput input;
    input.broker = hub_.clientinfos() ? hub_.clientinfos()->m_nQsbs() : 0;
    input.accountType = m_ploginmode ? m_ploginmode->zhlx() : 9;
    input.branch = m_pyyb;
    if (const JyConfig* config = jyConfig()) {
        input.map = config->vyybs();
    }
    std::string account = accountToSend();
    const std::string before = account;
    const std::int32_t branch = virtualBranchId(input, account);
    if (account != before) {
        account_Combobox->setStringValue(account);
    }
    return branch;
}

bool EULogin::doLogin() {
    const std::string account = accountToSend();
    const std::int16_t broker = hub_.clientinfos() ? hub_.clientinfos()->m_nQsbs() : 0;
    const JyConfig* config = jyConfig();
    if (account.empty()) {
        showLoginAlert("请输入帐号", kTagAccount);
        return false;
    }
    if (broker == kBrokerWithLongAccounts && account.size() <= 10) {
        showLoginAlert("帐号不能少于11位", kTagAccountLength);
        return false;
    }
    if (config != nullptr && config->vyybs()) {
        const std::int32_t must = config->vyybs()->mustaccountlen();
        const bool fundOrCustomer = !m_ploginmode || m_ploginmode->zhlx() == 8 || m_ploginmode->zhlx() == 9;
        if (fundOrCustomer && must > 0 && account.size() != static_cast<std::size_t>(must)) {
            showLoginAlert("必须输入" + std::to_string(must) + "位帐号!", kTagAccountLength);
            return false;
        }
    }
    if (password_Text->stringValue().empty()) {
        showLoginAlert("请输入密码", kTagPassword);
        return false;
    }
    if (checkCodeMode()) {
        if (yz_Text->stringValue().empty()) {
            yz_Text->setStringValue({});
            showLoginAlert("请输入验证码", kTagCheckCodeEmpty);
            return false;
        }
        if (!m_yzmview->IsValidYzm(yz_Text->stringValue())) {
            yz_Text->setStringValue({});
            m_yzmview->GenYzm();
            showLoginAlert("验证码校验错误，请重新输入验证码", kTagCheckCodeWrong);
            return false;
        }
    } else if (authpass_Text->stringValue().empty()) {
        showLoginAlert("请输入" + m_psecuremode->sname().value_or(""), kTagAuthPassword);
        return false;
    }

    InputSave& input = hub_.tradeInput();
    input.accoutType = static_cast<std::int16_t>(m_ploginmode ? m_ploginmode->zhlx() : 9);
    input.authtype = m_psecuremode ? m_psecuremode->ntype() : 0;
    bool held = true;
    if (input.authtype != 0) {
        std::string secret = authpass_Text->stringValue();
        held = input.EncryptauthPass(secret);
        secureWipe(secret);
    }
    std::int32_t branch = input.ruvbranchid;
    if (broker == kBrokerWithBranchNumbers) {
        if (m_pyyb) {
            branch = leadingNumber(m_pyyb->yybid().value_or(""));
        }
    } else {
        branch = SetVirtualYybID();
        if (branch == 0) {
            branch = 1;
        }
    }
    input.accout = accountToSend();
    {
        std::string secret = password_Text->stringValue();
        held = input.EncryptJymm(secret) && held;
        secureWipe(secret);
    }
    input.ruvbranchid = branch;
    if (hub_.clientinfos()) {
        hub_.clientinfos()->setM_RuvRealBranchID(static_cast<std::int16_t>(branch));
    }
    input.branchId = std::to_string(branch);
    if (!held) {
        // A password the request body cannot carry: nothing is sent.
        forgetFailedLogin();
        showLoginAlert(TradeSession::kUnbuildableText, kTagPassword);
        return false;
    }
    if (hub_.netStat() == 0) {
        forgetFailedLogin();
        showLoginAlert(kNoNetworkText, kTagNetwork);
        return false;
    }
    return true;
}

void EULogin::doasynclogin() {
    if (!doLogin()) {
        return;
    }
    // Nothing told of an earlier session stays over this login.
    hub_.closeSessionAlerts();
    hub_.tradeComm().m_blogout = false;
    if (tradeSiteCount() == 0) {
        forgetFailedLogin();
        showLoginAlert(kNoTradeSiteText, kTagNetwork);
        return;
    }
    startanimate();
    loop_.post([this] { chooseTradeSite(); });
}

std::size_t EULogin::tradeSiteCount() const {
    const auto& client = hub_.clientinfos();
    if (!client || !client->localjysites().tradesites()) {
        return 0;
    }
    return client->localjysites().tradesites()->size();
}

void EULogin::chooseTradeSite() {
    // Within a round of failed attempts the next listed site is tried, not the fastest again.
    const bool newRound = m_nfirstindex < 0;
    if (newRound && hub_.clientinfos()->localjysites().bfindbest() && tradeSiteCount() > 1) {
        doasynclogin4();
        return;
    }
    doasynclogin2();
}

void EULogin::doasynclogin4() {
    disableAllbutton();
    showTips->setStringValue(kFindJySiteText);
    awaitingJySearch_ = true;
    if (hub_.FindFastedJySite()) {
        return;
    }
    awaitingJySearch_ = false;
    doasynclogin2();
}

void EULogin::DoAfterFindBest() {
    if (!awaitingJySearch_) {
        return;
    }
    awaitingJySearch_ = false;
    m_nfirstindex = m_ncurindex = -1;
    loop_.post([this] { doasynclogin2(); });
}

void EULogin::doasynclogin2() {
    const auto count = static_cast<std::int32_t>(tradeSiteCount());
    if (m_nfirstindex < 0 || m_ncurindex < 0 || m_ncurindex >= count) {
        const std::int32_t listed = hub_.tradeSiteIndex();
        m_nfirstindex = m_ncurindex = listed >= 0 && listed < count ? listed : 0;
    }
    hub_.setTradeSiteIndex(m_ncurindex);
    disableAllbutton();
    showTips->setStringValue(kVerifyingText);
    // The login body carries the terminal information, gathered off the main loop for each login.
    hub_.PrepareMachinInfo([this, alive = std::weak_ptr<char>(alive_)] {
        if (!alive.expired() && m_bbusy) {
            startTradeSession();
        }
    });
}

void EULogin::startTradeSession() {
    TradeSession& session = tradeSession();
    // With one site the connection says itself why it could not connect.
    session.connectAlert = tradeSiteCount() == 1;
    notStockAccount_ = false;
    shareholdersQueried_ = false;
    session.login([this](const TradeLoginOutcome& outcome) { onTradeLoginEnd(outcome); });
}

void EULogin::showTradeProgress(TradeSession::Step step) {
    loginStep_ = step;
    switch (step) {
        case TradeSession::Step::Connect: {
            // The site being tried, until it answers the connection.
            const std::string site = siteText(hub_.tradeSites(), hub_.tradeSiteIndex());
            if (!site.empty()) {
                showTips->setStringValue(kConnectingText + site + "......");
            }
            break;
        }
        case TradeSession::Step::KeyExchange:
            showTips->setStringValue(kVerifyingText);
            break;
        case TradeSession::Step::KeyAgreement:
            showTips->setStringValue(kVerifyingText + percentText(1));
            break;
        case TradeSession::Step::Login:
            showTips->setStringValue(kVerifyingText + percentText(2));
            break;
        case TradeSession::Step::Shareholders:
            showTips->setStringValue(kVerifyingText + percentText(3));
            break;
    }
}

TradeSession::AfterLogin EULogin::afterLoginAccepted() {
    ClientInfo& client = *hub_.clientinfos();
    if (client.m_bqhflag() || client.m_bggflag()) {
        notStockAccount_ = true;
        return TradeSession::AfterLogin::Refuse;
    }
    password_Text->setStringValue({});
    saveLoginChoices(client);
    if (!client.m_bgpflag()) {
        return TradeSession::AfterLogin::Succeed;
    }
    if (client.caches() && client.caches()->loadGddm(client.gdinfos())) {
        const LoginInfo& last = *client.logininfos();
        client.gdinfos().CalcGdInfo(last.m_loginWtType(), last.m_rawzjzh());
        hub_.setInputSaveInfo();
        return TradeSession::AfterLogin::Succeed;
    }
    shareholdersQueried_ = true;
    return TradeSession::AfterLogin::QueryShareholders;
}

void EULogin::saveLoginChoices(ClientInfo& client) {
    LoginInfo last;
    last.setBsavezh(saveAccount->state() == 1);
    last.setM_rawzjzh(last.bsavezh() ? account_Combobox->stringValue() : std::string());
    last.setM_loginWtType(m_ploginmode ? m_ploginmode->zhlx() : 9);
    last.setM_rawbranchid(m_pyyb ? m_pyyb->yybid().value_or("") + m_pyyb->yybname().value_or("")
                                 : std::string());
    last.setM_strzhlx(zhlx_Combobox->stringValue());
    last.setNaqfs(m_psecuremode ? m_psecuremode->ntype() : 0);
    client.setLogininfos(last);

    MultizhLogininfo& remembered = client.multilogininfos();
    std::vector<LoginInfo> entries = remembered.zhinfos().value_or(std::vector<LoginInfo>());
    bool changed = false;
    if (last.bsavezh()) {
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const LoginInfo& entry) {
            return entry.m_loginWtType() == last.m_loginWtType() && entry.m_rawzjzh() == last.m_rawzjzh();
        });
        if (!known) {
            entries.push_back(last);
            changed = true;
        }
    } else if (!entries.empty()) {
        entries.clear();
        changed = true;
    }
    remembered.setZhinfos(std::move(entries));

    client.tradeccf().loadTradeccf();
    const std::shared_ptr<localCache>& cache = client.caches();
    std::optional<JyParamInfo> params = cache ? cache->loadJyParamInfo() : std::nullopt;
    const bool cached = params.has_value();
    if (!cached) {
        if (const JyConfig* config = jyConfig()) {
            params = config->jyParams();
        }
    }
    client.setJyParams(params);
    if (!cache) {
        return;
    }
    std::error_code failure = cache->SaveLoginInfo(&last);
    if (changed && !failure) {
        failure = cache->SaveMultiloginInfo(&remembered);
    }
    if (!cached && params && !failure) {
        failure = cache->SaveJyParamInfo(&*params);
    }
    if (failure) {
        // Told after the login has gone on, not inside the session's reply.
        loop_.post([words = writeFailureWords(failure)] {
            ui::runAlert(ui::Alert::notice("登录信息未能保存(" + words + ")，下次登录需重新选择帐号。"));
        });
    }
}

void EULogin::onTradeLoginEnd(const TradeLoginOutcome& outcome) {
    const TradeSession::Step step = loginStep_;
    loop_.post([this, outcome, step] {
        if (outcome.ok()) {
            dologinsuccess();
        } else {
            failTradeLogin(outcome, step);
        }
    });
}

void EULogin::dologinsuccess() {
    ClientInfo& client = *hub_.clientinfos();
    if (shareholdersQueried_ && client.caches()) {
        client.caches()->SaveGddm(&client.gdinfos());
    }
    // The site that answered is the one to start from next time.
    hub_.setTradeSiteIndex(m_ncurindex);
    hub_.SaveLocalJySite();
    m_nfirstindex = m_ncurindex = -1;
    hub_.setM_nlastopertime(std::chrono::system_clock::to_time_t(clock_.now()));
    hub_.setTradeLoginFlag(true);
    client.scinfos().loadScInfos();
    hub_.initCHBThread();
    stopanimate();
    newCheckCode();
    // The controls stay disabled: the quote start-up needs them so, or the window closes.
    if (loginType) {
        if (showDelegate != nullptr) {
            showDelegate->afterLogin();
        }
        return;
    }
    startQuoteStartup();
}

void EULogin::forgetFailedLogin() {
    if (hub_.tradeLoginFlag()) {
        // The login went through but the attempt did not: out again, with a fresh client state.
        hub_.logoutTrade();
        return;
    }
    hub_.tradeInput().logout();
    if (hub_.g_TradeComm() != nullptr) {
        // Nothing may stay in flight or queued for the next attempt's key exchange to wait behind.
        hub_.tradeComm().logout();
    }
}

void EULogin::newCheckCode() {
    if (checkCodeMode()) {
        yz_Text->setStringValue({});
        m_yzmview->GenYzm();
    }
}

void EULogin::failTradeLogin(const TradeLoginOutcome& outcome, TradeSession::Step step) {
    const auto count = static_cast<std::int32_t>(tradeSiteCount());
    // The site that refused the connection, named as the status line named it while trying.
    const std::string refusedBy = outcome.failure == TradeLoginFailure::NoConnection && outcome.refused
                                      ? siteText(hub_.tradeSites(), hub_.tradeSiteIndex())
                                      : std::string();
    const bool connectionFault = outcome.failure == TradeLoginFailure::NoConnection ||
                                 outcome.failure == TradeLoginFailure::ConnectionLost ||
                                 outcome.failure == TradeLoginFailure::TimedOut;
    // A site that could not be reached or did not answer: the next attempt takes the next listed
    // site; once every site has failed in turn, the user hears so and the next round starts over at
    // the first listed site.
    bool allSitesFailed = false;
    if (connectionFault && count > 1 && m_ncurindex >= 0) {
        const std::int32_t next = (m_ncurindex + 1) % count;
        if (next == m_nfirstindex) {
            allSitesFailed = true;
            m_nfirstindex = m_ncurindex = -1;
            // The next round begins with the main site, not with the one that failed last.
            hub_.setTradeSiteIndex(0);
        } else {
            m_ncurindex = next;
        }
    } else {
        m_nfirstindex = m_ncurindex = -1;
    }
    forgetFailedLogin();

    // Every attempt ends with one alert that says why: the key exchange's or the connection's own
    // where they told it, else the panel's.
    std::optional<std::pair<std::string, int>> alert;
    const bool connecting = step == TradeSession::Step::Connect || step == TradeSession::Step::KeyExchange ||
                            step == TradeSession::Step::KeyAgreement;
    if (notStockAccount_) {
        enableAllButton();
        resetModeButtons();
        stopanimate();
        focus(password_Text);
        alert.emplace(kStocksOnlyText, kTagAccount);
    } else if (outcome.failure == TradeLoginFailure::NoConnection || connecting) {
        stopanimate();
        newCheckCode();
        enableAllButton();
        // The password went with the attempt: the next one starts there, not on a button.
        focus(password_Text);
        if (!outcome.told && bshowFlag) {
            alert.emplace(!refusedBy.empty()     ? kSiteRefusedText + refusedBy + kTryLaterText
                          : outcome.text.empty() ? RuvT2EEEx::kFailedText
                                                 : outcome.text,
                          kTagNothing);
        }
    } else if (outcome.failure == TradeLoginFailure::TimedOut) {
        const bool login = step == TradeSession::Step::Login;
        enableAllButton();
        resetModeButtons();
        stopanimate();
        if (login) {
            focus(password_Text);
        }
        if (count == 1) {
            newCheckCode();
        }
        if (bshowFlag) {
            alert.emplace(
                login ? (outcome.text.empty() ? kTimeOutText : outcome.text) : kShareholdersTimeOutText,
                kTagNothing);
        }
    } else {
        enableAllButton();
        resetModeButtons();
        stopanimate();
        if (step == TradeSession::Step::Login) {
            focus(password_Text);
        }
        if (outcome.failure == TradeLoginFailure::ConnectionLost) {
            // Not the server's answer: the connection went, or would not carry the request.
            alert.emplace(outcome.text.empty() ? kTimeOutText : outcome.text, kTagNothing);
        } else if (outcome.tip) {
            alert.emplace(errorInfoText(outcome.number, outcome.text), kTagRefused);
        }
        newCheckCode();
    }
    // The end of a round over every site is what the user needs to hear then.
    if (allSitesFailed && bshowFlag && !outcome.told) {
        alert.emplace(refusedBy.empty() ? std::string(kAllSitesFailedText)
                                        : kSiteRefusedText + refusedBy + kEverySiteTriedText,
                      kTagNothing);
    }
    if (alert) {
        showLoginAlert(alert->first, alert->second);
    }
}
