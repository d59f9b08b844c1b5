/*
 * Turns parsed server replies into the state of the trade session. The login reply sets the
 * session id, the login flags, the customer's permissions and the list of fund accounts; a relogin
 * renews the token and the flags. The shareholder reply looks its rows up among those fund
 * accounts, and the holdings reply uses the shareholder list to find each row's currency, so the
 * replies have to be handled in that order. Results go into ClientInfo and the saved input.
 * ClientInfo and the trade connection may both be absent, and the steps that need them are then
 * skipped.
 */
#include "trade/TradeReplies.h"

#include <algorithm>

#include "config/ClientInfo.h"
#include "trade/ETradeComm.h"
#include "trade/ReplyCell.h"

namespace {

// Broker ids whose login reply supplies the branch in field 1212; for other brokers getKHJYInfo
// leaves the branch settings as they were.
constexpr std::int16_t kBranchBrokers[] = {7, 18, 22, 27, 28, 38, 42, 53, 75, 76, 79};
// A full-width dash, not the ASCII one. The holdings code treats a cell with it like an empty
// cell.
constexpr const char* kDash = "－";

std::int16_t int16Of(std::string_view text) {
    return static_cast<std::int16_t>(replyCellInt(text));
}

// F120 of the row, or F0 when F120 is empty.
std::string fundAccountOf(const ParseRecv& reply, int row) {
    std::string text = reply.getFieldData(row, 120);
    return text.empty() ? reply.getFieldData(row, 0) : text;
}


}  // namespace

void TradeReplies::SetSessionID(std::uint64_t sessionId) {
    // Id 0 means the reply brought none, so the session in use is kept.
    if (sessionId == 0 || sessionId == inputSave_.sessionID()) {
        return;
    }
    inputSave_.setSessionID(sessionId);
    if (g_TradeComm != nullptr) {
        g_TradeComm->sessionID = sessionId;
    }
}

// Handles the login reply. A missing reply changes nothing, while a failed one takes the login
// flag down. Row 0 describes the customer; further rows, if there are some, list the fund
// accounts.
bool TradeReplies::getKHJYInfo(const ParseRecv* reply) {
    if (reply == nullptr) {
        return false;
    }
    if (!reply->bsucflag) {
        tradeLoginFlag = false;
        return false;
    }
    // The id is stored before the flags go up, so code that sees the login finds the new session.
    SetSessionID(reply->sessionID);
    tradeLoginFlag = true;
    if (g_TradeComm != nullptr) {
        g_TradeComm->tradeLoginFlag = true;
    }
    const ParseRecv& r = *reply;
    ClientInfo* info = clientinfos;
    if (info != nullptr) {
        info->setM_username(r.getFieldData(0, 122));
        info->setM_zjzh(fundAccountOf(r, 0));
    }
    const std::int16_t broker = brokerId();
    if (std::find(std::begin(kBranchBrokers), std::end(kBranchBrokers), broker) != std::end(kBranchBrokers)) {
        inputSave_.branchId = r.getFieldData(0, 1212);
        const std::int16_t branch = int16Of(inputSave_.branchId);
        if (info != nullptr) {
            info->setM_RuvRealBranchID(branch);
        }
        inputSave_.ruvbranchid = branch;
    }
    inputSave_.wtfs = r.getFieldData(0, 110);
    // A token the process cannot hold is dropped: the next relogin then fails and asks for a login.
    inputSave_.EncryptReloginSession(r.getFieldData(0, 1248));
    // The login counts as successful even without client info; everything below only fills that
    // object.
    if (info == nullptr) {
        return true;
    }
    info->setM_strRuvWtfs(inputSave_.wtfs);
    info->setM_nKhqx(int16Of(r.getFieldData(0, 220)));
    info->setM_strKhqxmc(r.getFieldData(0, 221));
    info->setM_bgtbs(replyCellFlag(r.getFieldData(0, 443)));
    info->setM_bgpflag(true);
    info->setM_bKfsjjflag(replyCellFlag(r.getFieldData(0, 411)));
    // Field 411 also switches on blcflag, which the override below does not take back: with 411
    // and 580 both set, blcflag stays true while m_bKfsjjflag ends false.
    if (info->m_bKfsjjflag()) {
        info->setM_blcflag(true);
    }
    info->setM_bqhflag(replyCellFlag(r.getFieldData(0, 500)));
    info->setM_bxyjyflag(replyCellFlag(r.getFieldData(0, 281)));
    info->setM_bggflag(replyCellFlag(r.getFieldData(0, 580)));
    // Has to follow the flags read above, because it overrides three of them whatever the reply
    // said.
    if (info->m_bggflag() || info->m_bqhflag()) {
        info->setM_bKfsjjflag(false);
        info->setM_bgpflag(false);
        info->setM_bxyjyflag(false);
    }
    info->setM_jjzjzh(r.getFieldData(0, 121));
    info->setM_bGetMaxBuy(replyCellFlag(r.getFieldData(0, 214)));
    info->setM_nZhlb(int16Of(r.getFieldData(0, 125)));
    // Cleared first, so a login with a single row does not keep the accounts of an earlier login.
    info->setM_nRealZjzhNum(0);
    info->setM_realzjzh(std::nullopt);
    if (r.nrownum >= 2) {
        std::vector<std::string> accounts;
        // Starts at 1 because row 0 is the login itself. Empty accounts are left out, so four rows
        // with one empty account give a count of 2.
        for (int row = 1; row < r.nrownum; ++row) {
            std::string account = fundAccountOf(r, row);
            if (!account.empty()) {
                accounts.push_back(std::move(account));
            }
        }
        info->setM_nRealZjzhNum(static_cast<std::int16_t>(accounts.size()));
        info->setM_realzjzh(std::move(accounts));
    }
    // The cache names its per-account files after the broker id and this fund account through its
    // own safe-name rule, so a fund account from the server cannot point a path elsewhere.
    info->initcache();
    return true;
}

// Handles the answer to a relogin. Success stores the new token, raises the login flags and clears
// the connection's requests; failure leaves bneedreloginflag set, so the need for a relogin stays
// on record.
bool TradeReplies::getReloginInfo(const ParseRecv* reply) {
    if (reply == nullptr) {
        return false;
    }
    ETradeComm* comm = g_TradeComm;
    if (reply->bsucflag) {
        inputSave_.EncryptReloginSession(reply->getFieldData(0, 1248));
        tradeLoginFlag = true;
        if (comm != nullptr) {
            comm->bneedreloginflag = false;
            comm->tradeLoginFlag = true;
            comm->clearAllRequest();
            if (comm->btipreloginflag) {
                // Lowered before the alert, so the message appears once for each time the flag was
                // raised.
                comm->btipreloginflag = false;
                SetSessionID(reply->sessionID);
                alert("交易断线重连成功,请继续操作！");
            }
        }
        return true;
    }
    if (comm != nullptr) {
        if (comm->btipreloginflag) {
            comm->btipreloginflag = false;
            alert("交易断线重连后登录失败!");
        }
        comm->bneedreloginflag = true;
    }
    return false;
}

// Rebuilds the shareholder account list. A successful reply without rows returns true and leaves
// the previous list as it is.
bool TradeReplies::getGDCXInfo(const ParseRecv* reply) {
    if (reply == nullptr || !reply->bsucflag) {
        return false;
    }
    if (reply->nrownum <= 0 || clientinfos == nullptr) {
        return true;
    }
    ClientInfo& info = *clientinfos;
    GdInfo& gd = info.gdinfos();
    gd.releasegdmxs();
    std::vector<GdmxInfo> list;
    list.reserve(static_cast<std::size_t>(reply->nrownum) + 1);
    const std::int16_t broker = brokerId();
    for (int row = 0; row < reply->nrownum; ++row) {
        GdmxInfo entry;
        entry.setGddm(reply->getFieldData(row, 123));
        entry.setGdmc(reply->getFieldData(row, 124));
        entry.setWttype(replyCellInt(reply->getFieldData(row, 125)));
        std::string zjzh = reply->getFieldData(row, 121);
        // The server's "0" stands for no fund account and is stored as empty text.
        entry.setZjzh(zjzh == "0" ? std::string() : zjzh);
        entry.setXwdm(reply->getFieldData(row, 173));
        entry.setSpecTrade(replyCellInt(reply->getFieldData(row, 116)));
        entry.setMemo(reply->getFieldData(row, 1217));
        // Only broker 32 marks these accounts, by the memo text; its marked rows are skipped
        // below, while other brokers keep such a row.
        entry.setBxyjygd(broker == 32 && entry.memo() == std::optional<std::string>("信用"));
        if (entry.bxyjygd()) {
            continue;
        }
        // Position of the row's fund account in the list from the login: with accounts A and B, a
        // row of B gives 1. It stays 0 when the account is not found or there is no list.
        std::int16_t index = 0;
        if (const auto& accounts = info.m_realzjzh()) {
            const auto found = std::find(accounts->begin(), accounts->end(), entry.zjzh().value_or(""));
            if (found != accounts->end()) {
                index = static_cast<std::int16_t>(found - accounts->begin());
            }
        }
        // Each row that is kept overwrites this, so the last one decides.
        info.setM_nrealIndex(index);
        list.push_back(std::move(entry));
    }
    gd.setGddms(std::move(list));
    const auto& login = info.logininfos();
    // Runs on the list just stored. Without login information it works with type 8 and no account.
    gd.CalcGdInfo(login ? login->m_loginWtType() : 8, login ? login->m_rawzjzh() : OptionalText());
    setInputSaveInfo();
    return true;
}

// Makes the first shareholder account the preset for later input. An empty list leaves the earlier
// preset alone.
void TradeReplies::setInputSaveInfo() {
    if (clientinfos == nullptr) {
        return;
    }
    const auto& list = clientinfos->gdinfos().gddms();
    if (list && !list->empty()) {
        inputSave_.accoutType = static_cast<std::int16_t>(list->front().wttype());
        inputSave_.gddm = list->front().gddm().value_or("");
    }
}

// Rebuilds the bank links in the same way: failure returns false, and a success without rows
// returns true and keeps the old links.
bool TradeReplies::getYHXXInfo(const ParseRecv* reply) {
    if (reply == nullptr || !reply->bsucflag) {
        return false;
    }
    if (reply->nrownum <= 0 || clientinfos == nullptr) {
        return true;
    }
    YhxxInfo& banks = clientinfos->yhxxs();
    banks.releaseyhmxs();
    std::vector<Yhxxmx> list;
    for (int row = 0; row < reply->nrownum; ++row) {
        Yhxxmx link;
        link.setYhdm(reply->getFieldData(row, 1101));
        link.setYhmc(reply->getFieldData(row, 1102));
        link.setYhzh(reply->getFieldData(row, 1103));
        link.setNbz(replyCellInt(reply->getFieldData(row, 132)));
        link.setZjzh(reply->getFieldData(row, 121));
        link.setNzrmmflag(replyCellInt(reply->getFieldData(row, 1120)));
        link.setNzcmmflag(replyCellInt(reply->getFieldData(row, 1121)));
        link.setNyemmflag(replyCellInt(reply->getFieldData(row, 1123)));
        list.push_back(std::move(link));
    }
    banks.setYhmxs(std::move(list));
    return true;
}

// Adds one page of holdings to the totals per currency. zzc already contains the holdings counted
// last time (lastzsz), so that share is taken out first and the new sum put back at the end. With
// zzc 500 and lastzsz 100, a first page worth 120 gives 400, then 520. A second page worth 30
// starts from 120 and ends with zzc 550 and lastzsz 150.
void TradeReplies::GetGfcxInfo(const ParseRecv* reply, bool firstPage) {
    if (reply == nullptr || !reply->bsucflag || reply->nrownum <= 0) {
        return;
    }
    st_zjgfinfo t = clientinfos != nullptr ? clientinfos->strawzjgf() : st_zjgfinfo{};
    std::array<double, 3> sums{};
    // The first page starts its sums at zero, which drops the holdings of the previous query; a
    // later page continues from the sums of the pages before it.
    if (firstPage) {
        for (std::int32_t c = 0; c < 3; ++c) {
            t.zzc.add(c, -t.lastzsz[c]);
        }
    } else {
        for (std::int32_t c = 0; c < 3; ++c) {
            sums[static_cast<std::size_t>(c)] = t.lastzsz[c];
            t.zzc.add(c, -t.lastzsz[c]);
        }
    }
    const std::int16_t broker = brokerId();
    const std::string current = clientinfos != nullptr ? clientinfos->GetZjzh() : std::string();
    for (int row = 0; row < reply->nrownum; ++row) {
        const std::string zjzh = reply->getFieldData(row, 121);
        // Rows without a fund account count for the current one; rows that name a different
        // account are left out.
        if (!zjzh.empty() && zjzh != kDash && zjzh != current) {
            continue;
        }
        const std::string gddm = reply->getFieldData(row, 123);
        const std::int32_t type = clientinfos != nullptr ? clientinfos->gdinfos().GetZhlbFromGddm(gddm) : 0;
        // The currency follows from the type of the shareholder account. It indexes sums, so it
        // must lie between 0 and 2.
        const std::int32_t b = ClientInfo::GetBzFromZhlb(type);
        const double value = replyCellNumber(reply->getFieldData(row, 205));
        t.zsz.add(b, value);
        // Broker 53 delivers this amount in field 327, the others in 204.
        t.fdyk.add(b, replyCellNumber(reply->getFieldData(row, broker == 53 ? 327 : 204)));
        auto& s = sums[static_cast<std::size_t>(b)];
        // A row with 10 in field 213 lowers the sum that goes into zzc, although zsz above still
        // grows: a value of 1000 adds 1000 to zsz and takes 1000 off the sum.
        s += replyCellInt(reply->getFieldData(row, 213)) == 10 ? -value : value;
        if (broker == 53) {
            // For broker 53 two more amounts shift the sum: value 1000 with 200 in field 630 and
            // 50 in field 632 adds 850.
            s = s - replyCellNumber(reply->getFieldData(row, 630)) +
                replyCellNumber(reply->getFieldData(row, 632));
        }
    }
    // lastzsz must receive exactly what was added to zzc, or the next call would take out the
    // wrong share.
    for (std::int32_t c = 0; c < 3; ++c) {
        t.zzc.add(c, sums[static_cast<std::size_t>(c)]);
        t.lastzsz.set(c, sums[static_cast<std::size_t>(c)]);
    }
    if (clientinfos != nullptr) {
        clientinfos->setStrawzjgf(t);
    }
}

// Returns the shareholder code of the first row that holds zqdm with an available quantity above
// zero, so a position that is fully blocked is passed over. Empty text means that none was found.
std::string TradeReplies::GetGfGddm(const ParseRecv* reply, std::string_view zqdm) const {
    if (reply == nullptr || !reply->bsucflag) {
        return {};
    }
    for (int row = 0; row < reply->nrownum; ++row) {
        const std::string available = reply->getFieldData(row, 201);
        if (reply->getFieldData(row, 140) == zqdm && !available.empty() && available != kDash &&
            replyCellInt(available) > 0) {
            return reply->getFieldData(row, 123);
        }
    }
    return {};
}

// Returns the available quantity as the server's text, from the first row that matches. The
// security and shareholder codes must be equal; fund account and xwdm are compared loosely. "0"
// stands for a failed reply, no match or an empty cell.
std::string TradeReplies::GetKmsl(const ParseRecv* reply, std::string_view zqdm, std::string_view gddm,
                                  std::string_view xwdm, std::string_view zjzh) const {
    if (reply == nullptr || !reply->bsucflag) {
        return "0";
    }
    // A cell that is empty or a dash matches every wanted value, and an empty wanted value matches
    // every cell, so missing details do not hide a holding.
    auto any = [](const std::string& cell, std::string_view wanted) {
        return cell.empty() || cell == kDash || wanted.empty() || cell == wanted;
    };
    for (int row = 0; row < reply->nrownum; ++row) {
        if (reply->getFieldData(row, 140) != zqdm || reply->getFieldData(row, 123) != gddm ||
            !any(reply->getFieldData(row, 121), zjzh) || !any(reply->getFieldData(row, 173), xwdm)) {
            continue;
        }
        const std::string available = reply->getFieldData(row, 201);
        return available.empty() || available == kDash ? "0" : available;
    }
    return "0";
}

std::int16_t TradeReplies::brokerId() const {
    // Without client info the id is 0, which matches none of the broker cases in this class.
    return clientinfos != nullptr ? clientinfos->m_nQsbs() : 0;
}

int TradeReplies::alert(const std::string& text) {
    // With no alert handler installed the result is 1, the value on which handleResult lowers the
    // flag, so later failures are not silenced.
    return showAlert ? showAlert(text) : 1;
}

void TradeReplies::handleResult(int result) {
    // Any other result leaves the flag up, and getCXInfo then shows no further error alerts.
    if (result == 1) {
        showAlertFlag = false;
    }
}

std::string TradeReplies::GetBzStr(std::int32_t currency) {
    // Codes other than 1 and 2, 0 included, give the last name.
    return currency == 2 ? "港币" : currency == 1 ? "美元" : "人民币";
}
