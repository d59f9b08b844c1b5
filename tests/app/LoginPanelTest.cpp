// The login window and panel over the demo broker's real configuration and a local cache in a
// temporary data folder: what the panel restores from the saved logins, the prompts and the Return
// chain, the remembered-login and security-mode choices, the alerts and the application delegate's
// operations that the panel and its window send.

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/LoginWindowController.h"
#include "config/QsConfig.h"
#include "config/localCache.h"
#include "platform/ui/Alert.h"
#include "platform/ui/detail/QtConvert.h"
#include "quote/EGetData.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/trade/FakeTransport.h"
#include "tests/views/base/FakeAppClock.h"
#include "views/base/CustomCellBackground.h"
#include "views/base/showBodyDelegate.h"

namespace {

// The application delegate's operations, as the panel and its window send them.
class RecordingShell : public showBodyDelegate {
public:
    // Names are kept in the order they arrive, and most tests compare the whole vector, so an
    // unexpected extra operation fails them as surely as a missing one. Of the operations with
    // arguments, dealTitleName is the one that keeps its text.
    std::vector<std::string> heard;
    void dealTitleName(const std::string& name) override { heard.push_back("dealTitleName " + name); }
    void afterInit() override { heard.push_back("afterInit"); }
    void closeLogin() override { heard.push_back("closeLogin"); }
    void closeApp() override { heard.push_back("closeApp"); }
    void showLogin() override { heard.push_back("showLogin"); }
    void afterLogin() override { heard.push_back("afterLogin"); }
    void closeFastWTSession() override { heard.push_back("closeFastWTSession"); }
    void closeSession() override { heard.push_back("closeSession"); }
    void closeFastWT() override { heard.push_back("closeFastWT"); }
    // The arguments are dropped here and in dealSortSelect: a test can tell that the call came,
    // not what it carried.
    void showFastWT(const std::string&, std::int32_t, const std::string&) override {
        heard.push_back("showFastWT");
    }
    void dealTradeMenu() override { heard.push_back("dealTradeMenu"); }
    void dealSortSelect(std::int32_t, std::int32_t) override { heard.push_back("dealSortSelect"); }
    void closeSysStat() override { heard.push_back("closeSysStat"); }
    void closeSysConfig() override { heard.push_back("closeSysConfig"); }
    void logoutTrade() override { heard.push_back("logoutTrade"); }
    void onTeleSet() override { heard.push_back("onTeleSet"); }
};

// Builds one saved login. The type number and the type text are set independently, so a caller
// wanting another account type must pass both: the remembered 沪A股东 entries use 1 together with
// "沪A股东". With the first three arguments alone the result is type 8, "资金帐号" and an empty branch.
LoginInfo savedLogin(bool remember, const std::string& account, std::int32_t naqfs, std::int32_t wtType = 8,
                     const std::string& branch = {}, const std::string& typeText = "资金帐号") {
    LoginInfo info;
    info.setBsavezh(remember);
    info.setM_rawzjzh(account);
    info.setNaqfs(naqfs);
    info.setM_loginWtType(wtType);
    info.setM_rawbranchid(branch);
    info.setM_strzhlx(typeText);
    return info;
}

// Writes the saved logins into the local cache as a successful login leaves them.
void saveLogins(const std::optional<LoginInfo>& last, const std::vector<LoginInfo>& remembered) {
    // This hub lives only for the duration of the call and has no trade connection. What it leaves
    // behind is the cache on disk, so a TemporaryDataHome must already be in place when this runs.
    FakeTransport transport;
    EGetData hub(std::make_unique<EComm>(transport, false), nullptr);
    hub.InitHqInfo();
    hub.InitClientInfo();
    // Without a last login nothing is written for it, which gives the tests their first-start
    // case. The remembered list below is saved even when it is empty.
    if (last) {
        hub.clientinfos()->caches()->SaveLoginInfo(&*last);
    }
    MultizhLogininfo list;
    list.setZhinfos(remembered);
    hub.clientinfos()->caches()->SaveMultiloginInfo(&list);
}

// The login window of a freshly started client whose cache holds the given logins.
class LoginWorld {
public:
    // The comma expression in the initializer runs saveLogins before the client's own hub exists,
    // so the cache is already filled when InitClientInfo is called in the body. It also relies on
    // home and the two transports being declared ahead of hub_, since members are initialised in
    // declaration order.
    explicit LoginWorld(const std::optional<LoginInfo>& last = std::nullopt,
                        const std::vector<LoginInfo>& remembered = {})
        : hub_((saveLogins(last, remembered), std::make_unique<EComm>(quoteTransport, false)),
               std::make_unique<ETradeComm>(tradeTransport, false)) {
        hub_.InitHqInfo();
        hub_.InitClientInfo();
        // Built here and not in the initializer list because the panel reads the broker
        // configuration while it is constructed, so both Init calls on the hub have to come first.
        controller.emplace(window, hub_, clock);
        // Controller and panel each hold their own delegate pointer. Both get the same shell so
        // that operations from either side land in one ordered list.
        controller->showDelegate = &shell;
        panel().showDelegate = &shell;
        ui::installAlertPresenter(&alerts);
    }
    // The body of a destructor runs before the members are destroyed, so the global presenter
    // pointer is cleared while alerts still exists.
    ~LoginWorld() { ui::installAlertPresenter(nullptr); }

    EULogin& panel() { return *controller->mainView(); }
    EGetData& hub() { return hub_; }

    // As the application delegate shows the window.
    void show(bool afterMainWindow = false) {
        // Both flags are set before onViewWillAppear, which lays out the panel according to them.
        // With afterMainWindow the controls are enabled and the login settings reset first, as
        // needed for a panel left disabled by an earlier attempt.
        panel().loginType = afterMainWindow;
        panel().bshowFlag = true;
        if (afterMainWindow) {
            panel().enableAllButton();
            panel().InitLoginset();
        }
        panel().onViewWillAppear();
        window.makeKeyAndOrderFront();
        // Qt gives keyboard focus to widgets of the active window. Without activating it and
        // running the pending events, QApplication::focusWidget() could still be null when press()
        // asks for it.
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }

    // Which field holds the focus.
    std::string focused() {
        QWidget* widget = window.firstResponder();
        EULogin& p = panel();
        if (widget == nullptr) {
            return "none";
        }
        // The account box is editable, so the focus may sit on the line edit inside it and not on
        // the box itself. Comparing the parent as well covers both.
        if (widget == p.account_Combobox || widget->parentWidget() == p.account_Combobox) {
            return "account";
        }
        if (widget == p.password_Text) {
            return "password";
        }
        if (widget == p.yz_Text) {
            return "check code";
        }
        if (widget == p.authpass_Text) {
            return "authentication";
        }
        // The panel itself is tested after its fields, so "panel" means that no field has the
        // focus.
        if (widget == &p) {
            return "panel";
        }
        return "other";
    }
    // The field pair on show: the check code with its picture, or the authentication field.
    std::string fieldPair() {
        EULogin& p = panel();
        // The check code counts as shown only when its field and its picture both are. If one of
        // them were left hidden while the authentication field is hidden too, the result is "both
        // or none" and the comparison fails. isHidden() asks about the widget's own state, whether
        // or not its window is on screen.
        const bool checkCode = !p.yz_Text->isHidden() && !p.m_yzmview->isHidden();
        const bool auth = !p.authpass_Text->isHidden();
        return checkCode && !auth ? "check code" : auth && !checkCode ? "authentication" : "both or none";
    }

    // A key pressed and released in whatever has the focus.
    void press(Qt::Key key) {
        // The target is fixed before the key goes down. Return may move the focus during the
        // press, and the release still goes to the widget that received the press. A failed ASSERT
        // here leaves this helper only, not the calling test.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, "\r");
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, "\r");
        QApplication::sendEvent(target, &up);
    }

    // The user picks entry `index` of the box.
    static void choose(ui::ComboBox& box, int index) {
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the signal is emitted by hand to reach the panel's handler.
        box.setCurrentIndex(index);
        emit box.activated(index);
    }

    // Declaration order matters from here down. The folder must exist before hub_ is initialised,
    // since that step writes the cache, and the transports must outlive the connections that refer
    // to them.
    TemporaryDataHome home;
    FakeTransport quoteTransport;
    FakeTransport tradeTransport;
    // Time moves only when a test calls advance(), so delayed work can be checked just before and
    // just after it falls due.
    FakeAppClock clock{localTime(2026, 12, 14, 9, 0)};
    ui::ScriptedAlertPresenter alerts;
    RecordingShell shell;

private:
    // Before the window: the panel it owns is gone before the hub.
    EGetData hub_;

public:
    // Declared after hub_ and before controller: destruction runs backwards, so the controller
    // goes first, then the window it refers to, then the hub.
    ui::Window window{{0, 0, 500, 320}, ui::Titled | ui::Closable};
    std::optional<LoginWindowController> controller;
};

TEST(LoginWindow, ThePanelFillsTheWindowAndTakesTradeRepliesUnderItsOwnIndex) {
    LoginWorld world;
    EULogin& panel = world.panel();
    EXPECT_EQ(world.window.contentView(), &panel);
    EXPECT_EQ(panel.frame(), (ui::Rect{0, 0, 500, 320}));
    EXPECT_FALSE(panel.drawFlag());
    EXPECT_GT(panel.windindex(), 0);
    EXPECT_GT(panel.tradeindex(), 0);
    EXPECT_TRUE(world.window.acceptsMouseMovedEvents());
    // The panel has registered itself with the hub as receiver of the trade replies.
    EXPECT_EQ(world.hub().myjyasyncdelegate, &panel);
    // The broker number of the demo configuration.
    EXPECT_EQ(world.hub().clientinfos()->m_nQsbs(), 3);
    ASSERT_TRUE(panel.m_ploginset.has_value());
    EXPECT_EQ(panel.m_ploginset->pwdmaxlength(), 6);

    // Layout: the box and, inside it, the fields as offsets from its size.
    EXPECT_EQ(panel.tradeBox->frame(), (ui::Rect{10, 10, 480, 260}));
    // The rows stand 40 apart and are 26 high: account type at 164, account at 124, password at
    // 84, picture at 44, which leaves 14 between neighbours. The password field ends at 150 + 195
    // = 345 and the picture starts at 355.
    EXPECT_EQ(ui::widgetFrame(*panel.account_Combobox), (ui::Rect{150, 124, 200, 26}));
    EXPECT_EQ(ui::widgetFrame(*panel.password_Text), (ui::Rect{150, 84, 195, 26}));
    EXPECT_EQ(ui::widgetFrame(*panel.m_yzmview), (ui::Rect{355, 44, 80, 26}));
    EXPECT_EQ(ui::widgetFrame(*panel.txSetButton), (ui::Rect{20, 20, 80, 30}));
    EXPECT_EQ(ui::widgetFrame(*panel.doneButton), (ui::Rect{130, 10, 80, 30}));
    EXPECT_EQ(ui::widgetFrame(*panel.showTips), (ui::Rect{20, 245, 460, 20}));
    EXPECT_FALSE(panel.logoView->image().isNull());
    // The demo broker lists login modes and branches: the account type box is narrowed for the
    // branch box.
    ASSERT_NE(panel.yyb_Combobox, nullptr);
    // 80 wide here, against 200 when there is no branch box; the last test in this file checks the
    // wide form.
    EXPECT_EQ(ui::widgetFrame(*panel.zhlx_Combobox), (ui::Rect{150, 164, 80, 26}));
    EXPECT_EQ(panel.yyb_Combobox->stringValue(), "演示总部营业部");
    EXPECT_EQ(panel.zhlx_Combobox->stringValue(), "资金帐号");
    EXPECT_EQ(panel.loginTypeLabel->stringValue(), "资金帐号");
    // Both passwords are masked; the check code is digits only, the account digits and letters.
    EXPECT_EQ(panel.password_Text->echoMode(), QLineEdit::Password);
    EXPECT_EQ(panel.authpass_Text->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(panel.formatter.showalpha);
    EXPECT_TRUE(panel.formatter1.showalpha);
    EXPECT_EQ(panel.tradeButtonnew->state(), 1);
}

TEST(LoginWindow, ComboBoxesListTheConfigurationAndTheRememberedLogins) {
    LoginWorld world(savedLogin(true, "10001234", 0),
                     {savedLogin(true, "10001234", 0), savedLogin(true, "600123", 2, 1, {}, "沪A股东")});
    EULogin& panel = world.panel();
    // Asks the panel, which acts as the data source of its boxes, for the count and each text. The
    // count held by the account box itself is compared separately below.
    auto items = [&](ui::ComboBox& box) {
        std::vector<std::string> texts;
        for (int i = 0; i < panel.numberOfItems(box); ++i) {
            texts.push_back(panel.itemAt(box, i));
        }
        return texts;
    };
    EXPECT_EQ(items(*panel.zhlx_Combobox),
              (std::vector<std::string>{"资金帐号", "客户号", "深A股东", "沪A股东", "深B股东", "沪B股东"}));
    EXPECT_EQ(items(*panel.yyb_Combobox),
              (std::vector<std::string>{"演示总部营业部", "演示上海营业部", "演示深圳营业部"}));
    // The list shows the account with its type in brackets. The field must receive the bare
    // account when an entry is chosen, which
    // ChoosingARememberedLoginPutsOnlyItsRawAccountInTheField checks.
    EXPECT_EQ(items(*panel.account_Combobox),
              (std::vector<std::string>{"10001234(资金帐号)", "600123(沪A股东)"}));
    EXPECT_EQ(items(*panel.aqfs_Combobox), (std::vector<std::string>{"砚禾加密", "认证口令", "动态口令"}));
    EXPECT_EQ(panel.account_Combobox->numberOfItems(), 2);
    // A control that is no combo box of the panel gets no items.
    ui::ComboBox stranger({0, 0, 10, 10}, false);
    stranger.setTag(9);
    EXPECT_EQ(panel.numberOfItems(stranger), 0);

    // Choosing a branch.
    LoginWorld::choose(*panel.yyb_Combobox, 2);
    // The position counts from zero while the branch ids are text with leading zeros, so entry 2
    // is the third branch, "0003".
    EXPECT_EQ(panel.nyybindex, 2);
    ASSERT_TRUE(panel.m_pyyb.has_value());
    EXPECT_EQ(panel.m_pyyb->yybid(), "0003");
    // Choosing an account type shows its prompt beside the account field.
    LoginWorld::choose(*panel.zhlx_Combobox, 2);
    EXPECT_EQ(panel.loginTypeLabel->stringValue(), "深A股东");
    ASSERT_TRUE(panel.m_ploginmode.has_value());
    // A list position is not the type number: 深A股东 is entry 2 but has zhlx 0, and 沪A股东 is entry 3
    // with zhlx 1. Code that needs the type must go through m_ploginmode.
    EXPECT_EQ(panel.m_ploginmode->zhlx(), 0);
}

// Runs the restore for each kind of cached login. A remembered account puts the focus on the
// password, since that is the next thing to type; an empty account field takes the focus itself.
TEST(LoginWindow, TheLastLoginIsRestoredWhenTheWindowIsShown) {
    struct Case {
        std::string name;
        std::optional<LoginInfo> last;
        std::string account;
        std::string mode;
        std::string pair;
        std::string focus;
        int remember;
        std::string branch;
    };
    // Three cases need care. An unremembered login is dropped completely, so its mode 1 is ignored
    // too and the first mode is shown. A remembered login with an empty account still restores its
    // mode. Mode 7 matches none of the listed modes 0, 1 and 2, and the panel then shows 动态口令, the
    // last of them.
    const Case cases[] = {
        {"remembered, authentication password", savedLogin(true, "10001234", 1), "10001234", "认证口令",
         "authentication", "password", 1, "演示总部营业部"},
        {"remembered, check code, branch", savedLogin(true, "20005678", 0, 8, "0002演示上海营业部"),
         "20005678", "砚禾加密", "check code", "password", 1, "演示上海营业部"},
        {"not remembered", savedLogin(false, "10001234", 1), "", "砚禾加密", "check code", "account", 0,
         "演示总部营业部"},
        {"remembered without an account", savedLogin(true, "", 2), "", "动态口令", "authentication",
         "account", 1, "演示总部营业部"},
        {"a mode the broker no longer lists", savedLogin(true, "30001111", 7), "30001111", "动态口令",
         "authentication", "password", 1, "演示总部营业部"},
        {"first start", std::nullopt, "", "砚禾加密", "check code", "account", 1, "演示总部营业部"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new world with its own data folder, so no case can see the login saved
        // by the one before.
        LoginWorld world(c.last);
        world.show();
        EULogin& panel = world.panel();
        EXPECT_EQ(panel.account_Combobox->stringValue(), c.account);
        EXPECT_EQ(panel.aqfs_Combobox->stringValue(), c.mode);
        EXPECT_EQ(world.fieldPair(), c.pair);
        EXPECT_EQ(world.focused(), c.focus);
        // The box is ticked on a first start and follows the saved choice after that: the
        // unremembered login is the one case that leaves it at 0.
        EXPECT_EQ(panel.saveAccount->state(), c.remember);
        EXPECT_EQ(panel.yyb_Combobox->stringValue(), c.branch);
        // The password field moves on to the field that is shown.
        EXPECT_EQ(panel.password_Text->nextInFocusChain(),
                  c.pair == "check code" ? static_cast<QWidget*>(panel.yz_Text) : panel.authpass_Text);
        EXPECT_FALSE(panel.tradeButtonnew->isHidden());
        EXPECT_FALSE(panel.hqButton->isHidden());
    }
}

// Walks the Return chain once for each field pair. Mode 0 ends in the check code and mode 2 in the
// authentication field, and the last prompt changes with it.
TEST(LoginWindow, ReturnMovesFromFieldToFieldWithItsPromptAndTheLastFieldLogsIn) {
    for (const auto& [naqfs, lastField, prompt] : {std::tuple{0, "check code", "请输入图片中的4个数字"},
                                                   std::tuple{2, "authentication", "请输入动态令牌口令"}}) {
        SCOPED_TRACE(lastField);
        // The login is remembered with an empty account so that the focus starts on the account
        // field. A saved account would start the chain at the password and skip the first step.
        LoginWorld world(savedLogin(true, "", naqfs));
        world.show();
        EULogin& panel = world.panel();
        ASSERT_EQ(world.focused(), "account");
        EXPECT_EQ(panel.showTips->stringValue(), "请输入资金帐号信息");
        world.press(Qt::Key_Return);
        EXPECT_EQ(world.focused(), "password");
        EXPECT_EQ(panel.showTips->stringValue(), "请输入密码信息");
        world.press(Qt::Key_Return);
        EXPECT_EQ(world.focused(), lastField);
        EXPECT_EQ(panel.showTips->stringValue(), prompt);
        // Return in the last field goes back to the password field (and starts the login).
        world.press(Qt::Key_Return);
        EXPECT_EQ(world.focused(), "password");
    }
}

// A panel whose login start is counted.
class CountingLogin : public EULogin {
public:
    using EULogin::EULogin;
    // The base version is not called, so a counted start sends nothing over the transport and
    // leaves the panel's state alone.
    void doneButtonClick() override { ++logins; }
    int logins = 0;
};

// Presents an alert and, while it is up, lets the test act as the user pressing Return.
class ReturnDuringAlert : public ui::AlertPresenter {
public:
    // Runs inside present(), that is, while the code that raised the alert is still waiting for
    // its answer. It may stay empty; present() tests for that because calling an empty
    // std::function throws.
    std::function<void()> whileShown;
    std::vector<std::string> texts;
    int present(const ui::Alert& alert) override {
        texts.push_back(alert.message);
        if (whileShown) {
            whileShown();
        }
        // Answers as if the user had pressed the default button.
        return ui::AlertDefault;
    }
};

TEST(LoginWindow, ReturnInTheLastFieldStartsTheLoginButNotWhileAnAlertIsUp) {
    TemporaryDataHome home;
    FakeTransport transport;
    EGetData hub(std::make_unique<EComm>(transport, false), nullptr);
    hub.InitHqInfo();
    hub.InitClientInfo();
    FakeAppClock clock(localTime(2026, 12, 14, 9, 0));
    CountingLogin panel({0, 0, 500, 320}, hub, clock);

    // These two tags belong to the fields that can end the chain, and each starts one login. The
    // five tags in the next loop must add none, so the count stays at 2.
    for (int tag : {EULogin::kCheckCodeTag, EULogin::kAuthPasswordTag}) {
        panel.getEnter(tag);
    }
    for (int tag : {EULogin::kAccountTypeTag, EULogin::kAccountTag, EULogin::kSecureModeTag,
                    EULogin::kPasswordTag, EULogin::kBranchTag}) {
        panel.getEnter(tag);
    }
    EXPECT_EQ(panel.logins, 2);

    ReturnDuringAlert presenter;
    ui::installAlertPresenter(&presenter);
    // Return in the check-code field would start a login at any other moment, as the first loop
    // showed. While alertFlag is set it must be ignored, otherwise the key that dismisses an alert
    // could start a second attempt.
    presenter.whileShown = [&] {
        EXPECT_TRUE(panel.alertFlag);
        panel.getEnter(EULogin::kCheckCodeTag);
    };
    panel.showLoginAlert("验证码错误!", 3);
    // The presenter is a local object, so it is uninstalled before it goes out of scope.
    ui::installAlertPresenter(nullptr);
    EXPECT_EQ(presenter.texts, std::vector<std::string>{"验证码错误!"});
    EXPECT_EQ(panel.logins, 2);
    EXPECT_FALSE(panel.alertFlag);
}

// Takes showLoginAlert through its tags. Most name a field to focus, 7 and 9 do nothing further,
// 10 closes the login and 11 goes on to the main window through afterInit.
TEST(LoginWindow, AnAlertPutsTheFocusOnItsFieldATenthOfASecondAfterItCloses) {
    struct Case {
        int tag;
        std::string focus;
        std::vector<std::string> shell;
    };
    // Several tags share a field: 0 and 1 the account, 2 and 8 the password, 3, 4 and 6 the check
    // code. Tag 5 is the one that leads to the authentication field, so its case needs a login
    // whose mode shows that field.
    const Case cases[] = {
        {0, "account", {}},
        {1, "account", {}},
        {2, "password", {}},
        {8, "password", {}},
        {3, "check code", {}},
        {4, "check code", {}},
        {6, "check code", {}},
        {5, "authentication", {}},
        {7, "unchanged", {}},
        {9, "unchanged", {}},
        {10, "unchanged", {"closeLogin"}},
        {11, "unchanged", {"afterInit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The authentication field is on show with mode 1, the check code with mode 0.
        LoginWorld world(savedLogin(true, "10001234", c.tag == 5 ? 1 : 0));
        world.show();
        EULogin& panel = world.panel();
        ASSERT_EQ(world.focused(), "password");
        // The saved account puts the focus on the password, so a tag that leads to the password
        // cannot be told apart here from one that moves nothing.
        const std::string before = "password";
        panel.showLoginAlert("请输入", c.tag);
        ASSERT_EQ(world.alerts.shown().size(), 1u);
        EXPECT_EQ(world.alerts.shown()[0].title, "提示");
        EXPECT_EQ(world.alerts.shown()[0].buttons, std::vector<std::string>{"确定"});
        // Two steps of 0.05 make up the tenth of a second. After the first the focus must not have
        // moved; after the second it must be on its field.
        world.clock.advance(0.05);
        EXPECT_EQ(world.focused(), before);
        world.clock.advance(0.05);
        EXPECT_EQ(world.focused(), c.focus == "unchanged" ? before : c.focus);
        EXPECT_EQ(world.shell.heard, c.shell);
        // The flag is raised by tag 11 and must stay down for each of the others.
        EXPECT_EQ(panel.initHQFlag, c.tag == 11);
    }
    // An answer other than "确定" moves nothing.
    LoginWorld world(savedLogin(true, "10001234", 0));
    world.show();
    // Tag 0 would move the focus to the account field after "确定". One full second is ten times the
    // delay, so a focus change that was merely late would show up as well.
    world.alerts.answerNext(ui::AlertAlternate);
    world.panel().showLoginAlert("请输入", 0);
    world.clock.advance(1);
    EXPECT_EQ(world.focused(), "password");
}

TEST(LoginWindow, ChoosingARememberedLoginPutsOnlyItsRawAccountInTheField) {
    LoginWorld world(savedLogin(true, "10001234", 0),
                     {savedLogin(true, "10001234", 0), savedLogin(true, "600123", 1, 1, {}, "沪A股东")});
    world.show();
    EULogin& panel = world.panel();
    // Entry 1 was saved with security mode 1 and type 1, while the window opened with mode 0 and
    // 资金帐号, so each value checked below has to change.
    LoginWorld::choose(*panel.account_Combobox, 1);
    // The security mode and the field pair follow at once...
    EXPECT_EQ(panel.aqfs_Combobox->stringValue(), "认证口令");
    EXPECT_EQ(world.fieldPair(), "authentication");
    EXPECT_EQ(panel.password_Text->nextInFocusChain(), panel.authpass_Text);
    // ...the account and its type on the next pass of the run loop.
    world.clock.advance(0);
    EXPECT_EQ(panel.account_Combobox->stringValue(), "600123");
    EXPECT_EQ(panel.zhlx_Combobox->stringValue(), "沪A股东");
    EXPECT_EQ(panel.loginTypeLabel->stringValue(), "沪A股东");
    ASSERT_TRUE(panel.m_ploginmode.has_value());
    EXPECT_EQ(panel.m_ploginmode->zhlx(), 1);
}

TEST(LoginWindow, ChoosingASecurityModeEmptiesAndFocusesItsField) {
    LoginWorld world(savedLogin(true, "10001234", 1));
    world.show();
    EULogin& panel = world.panel();
    ASSERT_EQ(world.fieldPair(), "authentication");
    // Both fields are filled beforehand so that the emptying can be seen. The mode starts at 1, so
    // the first choice really switches the pair.
    panel.authpass_Text->setStringValue("778899");
    panel.yz_Text->setStringValue("1234");

    LoginWorld::choose(*panel.aqfs_Combobox, 0);
    EXPECT_EQ(world.fieldPair(), "check code");
    EXPECT_EQ(panel.yz_Text->stringValue(), "");
    EXPECT_EQ(world.focused(), "check code");
    EXPECT_EQ(panel.password_Text->nextInFocusChain(), panel.yz_Text);

    // Filled again, because the check after the next choice would prove nothing if the field were
    // already empty.
    panel.authpass_Text->setStringValue("778899");
    LoginWorld::choose(*panel.aqfs_Combobox, 2);
    EXPECT_EQ(world.fieldPair(), "authentication");
    EXPECT_EQ(panel.authpass_Text->stringValue(), "");
    EXPECT_EQ(world.focused(), "authentication");
    ASSERT_TRUE(panel.m_psecuremode.has_value());
    EXPECT_EQ(panel.m_psecuremode->ntype(), 2);
}

TEST(LoginWindow, ReopeningFromTheMainWindowHidesTheModeButtonsAndResetsTheAccountType) {
    LoginWorld world(savedLogin(true, "10001234", 0));
    world.show();
    EULogin& panel = world.panel();
    // Leaves traces of earlier use, another account type and disabled controls, so that the
    // reopening below has something to reset.
    LoginWorld::choose(*panel.zhlx_Combobox, 3);
    ASSERT_EQ(panel.loginTypeLabel->stringValue(), "沪A股东");
    panel.disableAllbutton();

    // Opened from the main window the two mode buttons are hidden and also shrunk to an empty
    // frame. The later show(false) therefore has to restore their frame as well as their
    // visibility.
    world.show(true);
    EXPECT_TRUE(panel.tradeButtonnew->isHidden());
    EXPECT_TRUE(panel.hqButton->isHidden());
    EXPECT_EQ(ui::widgetFrame(*panel.hqButton), (ui::Rect{0, 0, 0, 0}));
    EXPECT_EQ(panel.zhlx_Combobox->stringValue(), "资金帐号");
    EXPECT_EQ(panel.loginTypeLabel->stringValue(), "资金帐号");
    EXPECT_TRUE(panel.doneButton->isEnabled());
    EXPECT_FALSE(panel.m_bLoginFlag);

    // Shown again at start-up, they come back where they were.
    world.show(false);
    EXPECT_FALSE(panel.hqButton->isHidden());
    EXPECT_EQ(ui::widgetFrame(*panel.hqButton), (ui::Rect{280, 200, 80, 30}));
}

TEST(LoginWindow, EnablingLeavesTheSettingsButtonUsable) {
    LoginWorld world;
    EULogin& panel = world.panel();
    panel.disableAllbutton();
    // The flag marks a login in progress. It goes up together with the disabling and comes down
    // when the controls are enabled again.
    EXPECT_TRUE(panel.m_bLoginFlag);
    // The list type is spelled out because the controls are of different classes and need
    // converting to a common pointer type.
    for (QWidget* control : std::initializer_list<QWidget*>{
             panel.zhlx_Combobox, panel.yyb_Combobox, panel.account_Combobox, panel.aqfs_Combobox,
             panel.password_Text, panel.yz_Text, panel.authpass_Text, panel.doneButton, panel.cancelButton,
             panel.hqButton, panel.tradeButtonnew, panel.saveAccount}) {
        EXPECT_FALSE(control->isEnabled());
    }
    // The settings button is left out of the disabling: it stays clickable during an attempt and
    // still sends onTeleSet.
    EXPECT_TRUE(panel.txSetButton->isEnabled());
    panel.txSetButton->performClick();
    EXPECT_EQ(world.shell.heard, std::vector<std::string>{"onTeleSet"});

    // "行情+交易" turns itself on and "独立行情" off, and enables everything again.
    panel.hqButton->setState(1);
    panel.tradeButtonnew->setState(0);
    panel.initTradePara();
    EXPECT_EQ(panel.tradeButtonnew->state(), 1);
    EXPECT_EQ(panel.hqButton->state(), 0);
    EXPECT_TRUE(panel.doneButton->isEnabled());
    EXPECT_FALSE(panel.m_bLoginFlag);
}

// startanimate and stopanimate bracket a login attempt. Between them cancel sends nothing;
// afterwards it sends closeLogin. The end of the attempt clears the password and the
// authentication field but keeps the account, so the user need not type that again.
TEST(LoginWindow, CancelClosesOnlyBetweenAttemptsAndAnAttemptEmptiesBothSecrets) {
    LoginWorld world(savedLogin(true, "10001234", 1));
    world.show();
    EULogin& panel = world.panel();
    panel.password_Text->setStringValue("123456");
    panel.authpass_Text->setStringValue("778899");
    panel.startanimate();
    EXPECT_EQ(panel.showTips->stringValue(), "正在验证用户信息......");
    panel.cancelButton->performClick();
    EXPECT_TRUE(world.shell.heard.empty());
    panel.stopanimate();
    EXPECT_EQ(panel.showTips->stringValue(), "");
    EXPECT_EQ(panel.password_Text->stringValue(), "");
    EXPECT_EQ(panel.authpass_Text->stringValue(), "");
    EXPECT_EQ(panel.account_Combobox->stringValue(), "10001234");
    panel.cancelButton->performClick();
    EXPECT_EQ(world.shell.heard, std::vector<std::string>{"closeLogin"});
}

TEST(LoginWindow, ClosingTheWindowEndsItsSession) {
    LoginWorld world;
    world.show();
    // Closing the window clears bshowFlag and sends closeSession, and nothing else: cancelling, by
    // contrast, sends closeLogin.
    world.window.closeWindow();
    EXPECT_FALSE(world.panel().bshowFlag);
    EXPECT_EQ(world.shell.heard, std::vector<std::string>{"closeSession"});
}

// The frame of every control the window shows, in the window's pixels.
std::vector<std::pair<std::string, QRect>> shownControls(EULogin& panel) {
    // Collects the direct children of the panel and of the box, and no deeper ones. The line edit
    // inside an editable combo box lies within its parent and would otherwise be reported as an
    // overlap.
    std::vector<std::pair<std::string, QRect>> out;
    for (QWidget* parent : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(panel.tradeBox)}) {
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The box is skipped because it surrounds its own controls. Hidden controls and those
            // with an empty frame cannot cover anything.
            if (w == panel.tradeBox || !w->isVisibleTo(&panel) || w->width() <= 0 || w->height() <= 0) {
                continue;
            }
            // property("text") gives an empty string for widgets without such a property. The name
            // built here serves only the failure messages.
            const QString title = w->property("text").toString();
            std::string name = w->metaObject()->className();
            if (!title.isEmpty()) {
                name += " \"" + title.toStdString() + "\"";
            }
            // Mapped to the window because children of the panel and of the box use different
            // origins and could not be compared otherwise.
            out.emplace_back(name, QRect(w->mapTo(panel.window(), QPoint(0, 0)), w->size()));
        }
    }
    return out;
}

// Where each digit of the check-code picture has ink: its highest and lowest dark row, counted from
// the top of the picture.
struct DigitInk {
    // -1 in both means that no dark pixel was found.
    int top = -1;
    int bottom = -1;
};

std::vector<DigitInk> digitInk(const QImage& picture) {
    std::vector<DigitInk> digits;
    // The digits stand 15 points apart from 15 on, each 10 wide.
    for (int i = 0; i < 4; ++i) {
        DigitInk ink;
        for (int y = 0; y < picture.height(); ++y) {
            // The columns are 15 to 24 for the first digit, then 30 to 39, 45 to 54 and 60 to 69.
            // The upper bound is cut at the picture's width so that a narrow picture is not read
            // beyond its edge.
            for (int x = 15 + 15 * i; x < std::min(25 + 15 * i, picture.width()); ++x) {
                if (qGray(picture.pixel(x, y)) < 100) {
                    // Rows are scanned downwards, so top keeps the first dark row and bottom is
                    // overwritten until the last. Ink in rows 5 to 15 gives top 5 and bottom 15, a
                    // height of 15 - 5 + 1 = 11.
                    ink.top = ink.top < 0 ? y : ink.top;
                    ink.bottom = y;
                }
            }
        }
        digits.push_back(ink);
    }
    return digits;
}

TEST(LoginWindow, NoControlOverlapsAnotherAndTheCheckCodePictureIsDrawnWhole) {
    struct Case {
        std::string name;
        std::int32_t naqfs;
        bool afterMainWindow;
    };
    const Case cases[] = {
        {"check code at start-up", 0, false},
        {"authentication at start-up", 1, false},
        {"check code from the main window", 0, true},
        {"authentication from the main window", 1, true},
    };
    // Optional: when the variable names an existing folder, a picture of each case is saved there
    // to look at. The checks below do not depend on it.
    const char* shots = std::getenv("HVMB_LOGIN_SHOTS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginWorld world(savedLogin(true, "10001234", c.naqfs));
        world.show(c.afterMainWindow);
        EULogin& panel = world.panel();
        const QImage shot = world.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shots != nullptr) {
            shot.save(QString("%1/login-%2-%3.png").arg(shots).arg(c.naqfs).arg(int(c.afterMainWindow)));
        }

        const auto controls = shownControls(panel);
        // Two controls fewer from the main window, since both mode buttons are hidden there. The
        // lower bound also keeps the loops below from passing on an empty or shortened list.
        EXPECT_GE(controls.size(), c.afterMainWindow ? 14u : 16u);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(QRect(0, 0, 500, 320).contains(controls[i].second)) << controls[i].first;
            // Starting at i + 1 compares each pair once and never a control with itself. Frames
            // that touch without sharing a pixel do not count as intersecting.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(controls[i].second.intersects(controls[j].second))
                    << controls[i].first << " overlaps " << controls[j].first;
            }
        }

        // The picture is on show with mode 0 alone, so the other cases end here.
        if (c.naqfs != 0) {
            continue;
        }
        // Each digit of the picture whole: as tall as the font draws a digit, and clear of the
        // picture's edges by a few rows of its own, so that it does not look cut off.
        const QImage picture = panel.m_yzmview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The expected height is measured from the font in use and not written as a number,
        // because fonts differ between machines. The comparison below allows one row less for
        // rounding.
        const int digitHeight =
            int(QFontMetricsF(ui::detail::systemFont(CustomCellBackground::kDigitFontSize))
                    .tightBoundingRect("8")
                    .height());
        // With the picture 26 high, ink may start at row 3 at the earliest and end at row 26 - 1 -
        // 3 = 22 at the latest.
        constexpr int kMargin = 3;
        for (const DigitInk& ink : digitInk(picture)) {
            // A digit without ink has top -1. Stopping here gives that message in place of
            // misleading failures about margins and height.
            ASSERT_GE(ink.top, 0) << "a digit without ink";
            EXPECT_GE(ink.top, kMargin);
            EXPECT_LE(ink.bottom, picture.height() - 1 - kMargin);
            EXPECT_GE(ink.bottom - ink.top + 1, digitHeight - 1);
        }
    }
}

// The status line stands inside the box, clear of its frame line and of the window's edge, with room
// for each field's prompt in its font.
TEST(LoginWindow, TheStatusLineReadsWholeInsideTheBox) {
    // Both ways of opening are measured because the panel shows different controls in each.
    for (const bool afterMainWindow : {false, true}) {
        SCOPED_TRACE(afterMainWindow ? "from the main window" : "at start-up");
        LoginWorld world(savedLogin(true, "", 0));
        world.show(afterMainWindow);
        EULogin& panel = world.panel();
        ASSERT_TRUE(panel.showTips->isVisible());
        // Gives a widget's rectangle in window coordinates, so that the box and the status line
        // can be compared whatever their parents are.
        const auto inWindow = [&](QWidget& w) {
            return QRect(w.mapTo(&world.window, QPoint(0, 0)), w.size());
        };
        // The box draws its frame on its outermost pixels.
        const QRect inside = inWindow(*panel.tradeBox).adjusted(1, 1, -1, -1);
        const QRect tips = inWindow(*panel.showTips);
        EXPECT_TRUE(inside.contains(tips))
            << tips.x() << "," << tips.y() << " " << tips.width() << "x" << tips.height();
        const QFontMetricsF metrics(panel.showTips->font());
        for (const int field : {EULogin::kAccountTag, EULogin::kPasswordTag, EULogin::kCheckCodeTag,
                                EULogin::kAuthPasswordTag}) {
            // Sets the prompt of each field in turn, including the authentication field, which
            // this mode keeps hidden: its prompt has to fit the same line.
            panel.getFocus(field);
            const std::string prompt = panel.showTips->stringValue();
            ASSERT_FALSE(prompt.empty());
            EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(prompt)), tips.width()) << prompt;
            EXPECT_LE(metrics.height(), tips.height()) << prompt;
        }
    }
}

TEST(LoginWindow, TextsFromTheConfigurationAreNeverReadAsMarkup) {
    LoginWorld world;
    EULogin& panel = world.panel();
    // A Qt label left on its default format guesses whether a text is rich text. With PlainText,
    // angle brackets in a configured name are shown as typed.
    EXPECT_EQ(panel.showTips->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel.loginTypeLabel->textFormat(), Qt::PlainText);
}

// The branch box needs both parts of the configuration: with branches but no login modes it is
// missing too. In either case the type box keeps its full width of 200.
TEST(LoginWindow, AConfigurationWithoutLoginModesOrBranchesShowsNoBranchBox) {
    struct Case {
        std::string name;
        bool loginModes;
        bool branches;
        std::string label;
        double typeBoxWidth;
    };
    const Case cases[] = {
        {"no login modes", false, true, "帐    号:", 200},
        {"login modes without branches", true, false, "资金帐号", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDataHome home;
        FakeTransport transport;
        EGetData hub(std::make_unique<EComm>(transport, false), nullptr);
        hub.InitHqInfo();
        hub.InitClientInfo();
        // A reference into the hub's own configuration, so the changes below take effect there.
        // They must come before the panel is constructed, because that is when it decides whether
        // to build the branch box.
        JyConfig& config = hub.clientinfos()->qsconfigs()->jyconfigs()->front();
        if (!c.loginModes) {
            config.setLoginmode(std::nullopt);
        }
        if (!c.branches) {
            config.setYybs(std::nullopt);
        }
        FakeAppClock clock(localTime(2026, 12, 14, 9, 0));
        EULogin panel({0, 0, 500, 320}, hub, clock);
        EXPECT_EQ(panel.yyb_Combobox, nullptr);
        EXPECT_FALSE(panel.m_pyyb.has_value());
        EXPECT_EQ(panel.m_ploginmode.has_value(), c.loginModes);
        // Without login modes there is no type to name, so the label shows the general "帐    号:"
        // caption.
        EXPECT_EQ(panel.loginTypeLabel->stringValue(), c.label);
        EXPECT_EQ(ui::widgetFrame(*panel.zhlx_Combobox).width, c.typeBoxWidth);
        panel.onViewWillAppear();
        // Checked a second time because appearing resets the account type, and that must not
        // replace the general caption when there are no modes.
        EXPECT_EQ(panel.loginTypeLabel->stringValue(), c.label);
    }
}

}  // namespace
