#pragma once
// The reply handlers of the trade session: the login and relogin replies, the shareholder list, the
// session id, the paged query results, the bank links and the position summaries. They fill the
// client state, the login input and the trade connection's flags; saving and showing is the
// callers' work. Main run loop only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "trade/DateSave.h"
#include "trade/InputSave.h"
#include "trade/ParseRecv.h"

class ClientInfo;
class ETradeComm;

class TradeReplies {
public:
    // A modal alert titled "提示" with the one button "确定"; answers the button's result (1 for the
    // default button).
    using Alert = std::function<int(const std::string& text)>;

    TradeReplies(InputSave& inputSave, DateSave& saveDate) : inputSave_(inputSave), saveDate_(saveDate) {}

    // Login reply: true when the login succeeded and the client state was filled.
    bool getKHJYInfo(const ParseRecv* reply);
    // Relogin reply: true when the relogin succeeded.
    bool getReloginInfo(const ParseRecv* reply);
    // Shareholder reply: true for a successful reply, also one without rows.
    bool getGDCXInfo(const ParseRecv* reply);
    // A zero id, or the id already held, is ignored; any other becomes the session of later requests.
    void SetSessionID(std::uint64_t sessionId);
    // Copies the first shareholder account's type and code into the login input.
    void setInputSaveInfo();

    // One page of a paged query as grid rows; answers the position text for the next page.
    std::string getCXInfo(ParseRecv* reply, std::vector<DisplayRow>& listdata, int queryindex,
                          std::int32_t* rownum, bool* sucflag);
    // Clears the refusal-alert guard when the alert ended with its default button.
    void handleResult(int result);
    static std::string GetBzStr(std::int32_t currency);

    // Bank information reply: true for a successful reply, also one without rows.
    bool getYHXXInfo(const ParseRecv* reply);
    // Adds a positions page into the raw money totals. `firstPage` starts a refresh: the positions
    // part of the total assets is replaced; later pages of the same refresh add to it.
    void GetGfcxInfo(const ParseRecv* reply, bool firstPage = true);
    // The shareholder code holding a sellable quantity of the code; empty when none.
    std::string GetGfGddm(const ParseRecv* reply, std::string_view zqdm) const;
    // The quantity available to sell for the account; "0" when none.
    std::string GetKmsl(const ParseRecv* reply, std::string_view zqdm, std::string_view gddm,
                        std::string_view xwdm, std::string_view zjzh) const;

    // Set by the hub; both may be null (the client state is rebuilt on trade logout).
    ClientInfo* clientinfos = nullptr;
    ETradeComm* g_TradeComm = nullptr;
    Alert showAlert;

    bool tradeLoginFlag = false;
    bool showAlertFlag = false;

private:
    std::int16_t brokerId() const;
    int alert(const std::string& text);

    InputSave& inputSave_;
    DateSave& saveDate_;
};
