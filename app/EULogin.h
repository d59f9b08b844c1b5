#pragma once
// The login panel: quotes alone or quotes with trading, the account type, branch, account, trade
// password and security mode with its check code or authentication password, a prompt for each
// field in the status line, Return moving from field to field, and the panel's alerts, which put the
// focus back on the field they are about.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/BrokerRecords.h"
#include "config/LoginInfo.h"
#include "platform/RunLoop.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Controls.h"
#include "quote/EGetData.h"
#include "trade/TradeSession.h"
#include "views/base/CustomCellBackground.h"
#include "views/base/CustomSecureTextField.h"
#include "views/base/CustonComboBox.h"
#include "views/base/CustonTextField.h"
#include "views/base/EUBase.h"
#include "views/base/customTextFieldFormatter.h"
#include "views/base/getFocusDelegate.h"

class AppClock;
class JyConfig;
class showBodyDelegate;

class EULogin : public EUBase,
                public ui::ComboBoxDataSource,
                public getFocusDelegate,
                public asynclogindelegate {
public:
    static constexpr double kWidth = 500;
    static constexpr double kHeight = 320;

    // The tags the controls report with; an alert's tag names the field it sends the focus to.
    enum Tag : int {
        kAccountTypeTag = 1,
        kAccountTag = 2,
        kSecureModeTag = 3,
        kPasswordTag = 4,
        kCheckCodeTag = 5,
        kAuthPasswordTag = 6,
        kBranchTag = 7,
    };

    // The hub and the clock must outlive the panel.
    EULogin(const ui::Rect& frame, EGetData& hub, AppClock& clock);
    ~EULogin() override;

    // The broker number into the client state and the broker's login rules; again before the
    // window is shown for a later login.
    void InitLoginset();
    // Restores the choices each time the window is about to be shown.
    void onViewWillAppear();
    // The status line says why the window opened (a session that ended) until a login starts; the
    // hints of the fields do not replace it.
    void showNote(const std::string& text);

    // The combo boxes' data source, by tag.
    int numberOfItems(ui::ComboBox& box) override;
    std::string itemAt(ui::ComboBox& box, int index) override;
    // The user chose an entry.
    void comboBoxSelectionDidChange(ui::ComboBox& box);
    // The remembered login at `index`, on the pass of the run loop after its choice.
    void OnProcessAccount(int index);

    // Reports of the form's fields.
    void getFocus(int tag) override;
    void getEnter(int tag) override;
    void getEsc(int) override {}
    void getKeyUp(const ui::KeyEvent&) override {}
    // Keys that reach the panel itself are dropped; the panel draws nothing itself.
    void keyDown(const ui::KeyEvent&) override {}

    void enableAllButton();
    void disableAllbutton();
    // "行情+交易": on, "独立行情" off, the controls enabled.
    void initTradePara();
    // "独立行情": quotes alone. Nothing happens once the quote start-up has completed.
    virtual void initHQPara();
    // The quote start-up: the fastest quote site when the list asks for it and has a choice, then
    // the host base data, the code tables (unless today's cache holds them), the version check and
    // the main window. "独立行情" runs it, and so does a trade login made at launch, whose
    // controls are still disabled.
    void startQuoteStartup();
    // The fastest-quote-site search has ended.
    void DoAfterFindHqBest() override;
    // Sends the host base-data request through the hub's start-up.
    void getBaseInfo();
    // "登 录" and Return in the last field: the trade login, unless one is running.
    virtual void doneButtonClick();
    // The trade login: the input checks and the login input (false with an alert when the input is
    // not complete or the network is down), the site choice, the connection with the key exchange,
    // the login and the shareholder accounts, then the quote start-up at launch or the application
    // delegate's afterLogin.
    bool doLogin();
    void doasynclogin();
    // The branch number of the login; may rewrite the account field.
    std::int32_t SetVirtualYybID();
    // The fastest trade site first.
    void doasynclogin4();
    void DoAfterFindBest() override;
    // Connects to the attempt's site and runs the key exchange, the login and the shareholder query.
    void doasynclogin2();
    void dologinsuccess();
    // The panel's login: connection, key exchange, login and shareholder accounts as one operation.
    TradeSession& tradeSession();
    void cancelButtonClick();
    void txSetClick();
    // No login attempt is running.
    bool IsCanQueryOther() const { return !m_bbusy; }
    // A login attempt starts and ends. Its end empties both secret fields, whatever the outcome, so
    // that no password stays on screen for the next attempt.
    void startanimate();
    void stopanimate();

    // The panel's alerts: modal, "提示" with "确定"; after "确定" the tag's field gets the focus 0.1 s
    // later, or the tag's action runs.
    void showLoginAlert(const std::string& text, int tag);
    void handleResult(int result, int tag);
    void dealErrorFocus(int tag);

    // Set by the application delegate.
    showBodyDelegate* showDelegate = nullptr;
    // NO at start-up, YES once the main window exists.
    bool loginType = false;
    // The login window is shown.
    bool bshowFlag = false;

    // Login state of the attempts.
    bool m_bLoginFlag = false;
    bool m_bbusy = false;
    std::int32_t m_nfirstindex = -1;
    std::int32_t m_ncurindex = -1;
    bool initHQFlag = false;
    bool alertFlag = false;
    std::int32_t nyybindex = 0;

    // The choices; each may be absent.
    std::optional<Yybs> m_pyyb;
    std::optional<LoginMode> m_ploginmode;
    std::optional<SecureMode> m_psecuremode;
    std::optional<LoginSet> m_ploginset;

    // Controls (owned by the panel and its box).
    ui::ImageView* logoView = nullptr;
    ui::Box* tradeBox = nullptr;
    ui::Button* tradeButtonnew = nullptr;
    ui::Button* hqButton = nullptr;
    ui::Button* txSetButton = nullptr;
    ui::Label* loginTypeLabel = nullptr;
    ui::Label* showTips = nullptr;
    ui::ComboBox* zhlx_Combobox = nullptr;
    // Only when the configuration lists login modes and branches.
    ui::ComboBox* yyb_Combobox = nullptr;
    CustonComboBox* account_Combobox = nullptr;
    ui::ComboBox* aqfs_Combobox = nullptr;
    ui::CheckBox* saveAccount = nullptr;
    CustomSecureTextField* password_Text = nullptr;
    CustonTextField* yz_Text = nullptr;
    // A dynamic token or authentication password is a secret: masked like the trade password.
    CustomSecureTextField* authpass_Text = nullptr;
    CustomCellBackground* m_yzmview = nullptr;
    ui::Button* doneButton = nullptr;
    ui::Button* cancelButton = nullptr;
    ui::Rect boxRect;

    customTextFieldFormatter formatter;
    customTextFieldFormatter formatter1;

private:
    const JyConfig* jyConfig() const;
    const std::vector<LoginMode>& loginModes() const;
    const std::vector<Yybs>& branches() const;
    const std::vector<SecureMode>& secureModes() const;
    // The hub's list itself: the account box asks for it once per row.
    const std::vector<LoginInfo>& rememberedLogins() const;
    LoginInfo lastLogin() const;

    void createControls();
    // Enables or disables every control but "系统设置"; m_bLoginFlag tells a request is under way.
    void setFormEnabled(bool enabled);
    ui::Label* addLabel(const ui::Rect& frame, const std::string& text);
    ui::Button* addButton(ui::View* parent, const ui::Rect& frame, const std::string& title,
                          ui::Button::Type type);
    void chooseLoginMode(int index);
    void chooseSecureMode(int index);
    // The first mode of the type, else the last one; -1 when there are none.
    int secureModeIndexFor(std::int32_t ntype) const;
    // Shows the check-code pair with type 0 (or no mode), the authentication field otherwise.
    void showFieldsOfMode();
    bool checkCodeMode() const { return !m_psecuremode || m_psecuremode->ntype() == 0; }
    // The remembered account (only when the last login asked for it) and the security mode.
    void restoreAccountAndMode(const LoginInfo& last);
    void focus(QWidget* field);
    // The quote start-up's progress in the status line, its end, and its failure.
    void onHqStartupProgress(const HqStartupSequence& startup);
    void onHqStartupEnd(HqStartupSequence::State state);
    void failHqStartup(const std::string& tip);
    // The broker's version against the configured one: an alert, or on to the main window.
    void checkSoftVersion(const SoftVersion& version);
    void resetModeButtons();
    // Runs fn on the application clock after the delay, unless the panel is gone by then.
    void after(double seconds, std::function<void()> fn);

    // The account to send: the raw account of the remembered login chosen in the list, else the text.
    std::string accountToSend() const;
    void chooseTradeSite();
    void startTradeSession();
    // Inside the login reply: the remembered choices saved, the shareholder accounts from today's
    // cache when it holds them.
    TradeSession::AfterLogin afterLoginAccepted();
    void saveLoginChoices(ClientInfo& client);
    // The end of an attempt, handled on the next turn of the loop (its alerts must not run inside
    // the connection's reply handling).
    void onTradeLoginEnd(const TradeLoginOutcome& outcome);
    void failTradeLogin(const TradeLoginOutcome& outcome, TradeSession::Step step);
    // A failed attempt leaves neither the login input nor the login's part of the client state.
    void forgetFailedLogin();
    // A new check code after an attempt, in check-code mode.
    void newCheckCode();
    std::size_t tradeSiteCount() const;
    void showTradeProgress(TradeSession::Step step);

    EGetData& hub_;
    AppClock& clock_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    std::string note_;
    // The panel waits for the fastest-quote-site search it started.
    bool awaitingHqSearch_ = false;
    // The same for the fastest trade site.
    bool awaitingJySearch_ = false;
    std::unique_ptr<TradeSession> session_;
    // The step of the login under way, and what its accepted login found.
    TradeSession::Step loginStep_ = TradeSession::Step::KeyExchange;
    bool notStockAccount_ = false;
    bool shareholdersQueried_ = false;
    // The start-up's end is handled on the next turn of the loop: its alerts must not run inside
    // the connection's reply handling.
    MainLoopTarget loop_;
};
