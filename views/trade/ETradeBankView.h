#pragma once
// The money page of the trade panel. Modes 10 and 11 move money from the bank into the securities
// account and back, mode 13 asks the bank for the balance, mode 14 moves money between the
// customer's fund accounts or collects it into one. Each bank link says which passwords an action
// asks for; the page lays out the rows for them, checks the input, asks for a confirmation and sends
// the request. Passwords leave the fields as soon as a request is sent, and every result says
// plainly whether the money moved, did not move, or may have moved.

#include <cstdint>
#include <optional>
#include <string>

#include "config/YhxxInfo.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Controls.h"
#include "trade/TradePageLink.h"
#include "views/base/AlertRefocus.h"
#include "views/base/AppClock.h"
#include "views/base/CustomSecureTextField.h"
#include "views/base/CustonComboBox.h"
#include "views/base/CustonTextField.h"
#include "views/base/getFocusDelegate.h"
#include "views/trade/BodyDelegate.h"
#include "views/trade/TradePage.h"
#include "views/trade/detail/TimerSlot.h"

class EGetData;

class ETradeBankView : public TradePage, public getFocusDelegate, public ui::ComboBoxDataSource {
public:
    // Modes.
    static constexpr std::int32_t kBankToSecurities = 10;
    static constexpr std::int32_t kSecuritiesToBank = 11;
    static constexpr std::int32_t kBankBalance = 13;
    static constexpr std::int32_t kFundAccounts = 14;
    // Requests.
    static constexpr std::int16_t kTransferRequest = 14;
    static constexpr std::int16_t kBalanceRequest = 16;
    static constexpr std::int16_t kCollectRequest = 117;
    static constexpr std::int16_t kFundTransferRequest = 118;
    // The actions of the mode-14 buttons.
    static constexpr std::int32_t kCollect = 11;
    static constexpr std::int32_t kFundTransfer = 12;
    // The focus tags of the alerts: the control to correct.
    enum FocusTag : int {
        kFocusBank = 1,  // the bank chooser; the source chooser in mode 14
        kFocusBankPassword = 2,
        kFocusFundPassword = 3,
        kFocusAmount = 4,
        kFocusDestination = 10,
    };
    // Control tags.
    enum Tag : int {
        kDirectionTag = 1,
        kBankTag = 2,
        kCurrencyTag = 3,
        kFundPasswordTag = 4,
        kBankPasswordTag = 5,
        kAmountTag = 6,
        kSourceTag = 9,
        kDestinationTag = 10,
    };
    // The alert tags of the confirmations.
    static constexpr int kConfirmTransfer = 0;
    static constexpr int kConfirmCollect = 100;
    static constexpr int kConfirmFundTransfer = 101;

    static constexpr const char* kCurrencyNames[3] = {"人民币", "美元", "港币"};
    static constexpr const char* kDirectionNames[2] = {"银行转证券(转入)", "证券转银行(转出)"};

    // The hub and the clock must outlive the page.
    ETradeBankView(const ui::Rect& frame, EGetData& hub, AppClock& clock);
    ~ETradeBankView() override;

    // Trade-page messages.
    void setTag(std::int32_t tag) override;
    void setFrame(const ui::Rect& frame) override;
    void onviewWillAppear() override;
    void cleanscreen() override;
    void cleardsdata() override;
    bool IsCanQueryOther() override { return !m_bbusy_; }
    void setBDelegates(BodyDelegate* delegate) override { bodyDelegate_ = delegate; }
    // Asks the fund-account list beside the page to query again.
    void refreshpage2() override;
    void startanimate();
    void stopanimate();

    // Currency choice: the currency row is shown in every mode and its choice is sent.
    bool m_bselbz() const { return m_bselbz_; }
    void setM_bselbz(bool on) { m_bselbz_ = on; }
    std::int32_t nZJZZ() const { return nZJZZ_; }

    void doneButtonClick();
    void doneButtonClickZJGJ();
    void doneButtonClickDZJZZ();
    void handleResult(int result, int tag);
    void dealErrorFocus(int tag);

    // getFocusDelegate.
    void getFocus(int) override {}
    void getEnter(int tag) override;
    void getEsc(int) override {}
    void getKeyUp(const ui::KeyEvent&) override {}

    // Chooser data.
    int numberOfItems(ui::ComboBox& box) override;
    std::string itemAt(ui::ComboBox& box, int index) override;
    void comboBoxSelectionDidChange(ui::ComboBox& box);

    static int GetBzIndex(const std::string& text);
    static int GetZzfxIndex(const std::string& text);

    void draw(ui::Canvas&, const ui::Rect&) override {}

    bool busy() const { return m_bbusy_; }
    // The chosen bank link (a copy: the client state's list may be rebuilt under the page).
    const std::optional<Yhxxmx>& m_pyhmx() const { return m_pyhmx_; }

    ui::Label& zzfsLabel() const { return *zzfsLabel_; }
    ui::Label& xzyhLabel() const { return *xzyhLabel_; }
    ui::Label& zjmmLabel() const { return *zjmmLabel_; }
    ui::Label& yhmmLabel() const { return *yhmmLabel_; }
    ui::Label& zzjeLabel() const { return *zzjeLabel_; }
    ui::Label& xzbzLabel() const { return *xzbzLabel_; }
    ui::Label& yhyeLabel() const { return *yhyeLabel_; }
    ui::Label& zczhLabel() const { return *zczhLabel_; }
    ui::Label& zrzhLabel() const { return *zrzhLabel_; }
    CustonComboBox& zzfsComboBox() const { return *zzfsComboBox_; }
    CustonComboBox& xzyhComboBox() const { return *xzyhComboBox_; }
    CustonComboBox& xzbzComboBox() const { return *xzbzComboBox_; }
    CustonComboBox& zczhComboBox() const { return *zczhComboBox_; }
    CustonComboBox& zrzhComboBox() const { return *zrzhComboBox_; }
    CustomSecureTextField& zjmmText() const { return *zjmmText_; }
    CustomSecureTextField& yhmmText() const { return *yhmmText_; }
    CustonTextField& zzjeText() const { return *zzjeText_; }
    ui::TextField& yhyeText() const { return *yhyeText_; }
    ui::Button& doneButton() const { return *doneButton_; }
    ui::Button& doneButton1() const { return *doneButton1_; }
    ui::Button& doneButton2() const { return *doneButton2_; }

private:
    // Places the rows of the mode; `anew` (the page shown, its mode or link chosen): with the link's
    // defaults and the typed fields emptied, the focus on the first.
    void dealOutLook(bool anew);
    void layOutBankModes(double& y, bool anew);
    void layOutFundAccounts(double& y, bool anew);
    // The password rows of a flag; `after` is what the last password field leads to. Answers the
    // control that is to take the focus.
    QWidget* layOutPasswords(double& y, std::int32_t flag, QWidget* after);
    std::int32_t modeFlag(const Yhxxmx& link) const;
    const YhxxInfo* links() const;
    void doYzzz();
    void doYzzz1();
    void doYzzz3();
    // A move of money as its question showed it, held from the customer's 确定 until it goes out.
    struct ConfirmedMove {
        std::int16_t reqIndex = 0;
        TradeRequestBuilder::BankArgs args;
    };
    void holdConfirmed(int answer, ConfirmedMove move);
    void dropConfirmed();
    void sendConfirmed();
    // The amount as money with two decimals; none (with its alert) when it may not go out.
    std::optional<std::string> amountAccepted();
    std::int32_t currencyOf(const Yhxxmx* link) const;
    void sendBank(std::int16_t reqIndex, TradeRequestBuilder::BankArgs& args);
    void onReply(std::int16_t reqIndex, const TradeAnswer& answer);
    // What follows the message of a reply; `outcome`: it tells what became of a move of money (not
    // of the balance query).
    enum class AfterReply { Nothing, Clean, CleanAndRefresh };
    void showReplyAlert(const std::string& text, AfterReply then, bool outcome);
    void notice(const std::string& text, int tag);
    void emptyPasswords();
    void focus(QWidget* widget);

    EGetData& hub_;
    ui::Rect viewRect_;
    std::optional<Yhxxmx> m_pyhmx_;
    bool m_bbusy_ = false;
    bool m_bselbz_ = false;
    std::int32_t nZJZZ_ = 0;
    std::optional<ConfirmedMove> confirmed_;
    BodyDelegate* bodyDelegate_ = nullptr;

    ui::Label* zzfsLabel_;
    ui::Label* xzyhLabel_;
    ui::Label* zjmmLabel_;
    ui::Label* yhmmLabel_;
    ui::Label* zzjeLabel_;
    ui::Label* xzbzLabel_;
    ui::Label* yhyeLabel_;
    ui::Label* zczhLabel_;
    ui::Label* zrzhLabel_;
    CustonComboBox* zzfsComboBox_;
    CustonComboBox* xzyhComboBox_;
    CustonComboBox* xzbzComboBox_;
    CustonComboBox* zczhComboBox_;
    CustonComboBox* zrzhComboBox_;
    CustomSecureTextField* zjmmText_;
    CustomSecureTextField* yhmmText_;
    CustonTextField* zzjeText_;
    ui::TextField* yhyeText_;
    ui::Button* doneButton_;
    ui::Button* doneButton1_;
    ui::Button* doneButton2_;

    views_trade_detail::TimerSlot action_;
    views_trade_detail::TimerSlot replyAlert_;
    views_trade_detail::TimerSlot refocus_;
    // Last: ends first, so that no answer reaches a page that is going.
    std::optional<TradePageLink> link_;
};
