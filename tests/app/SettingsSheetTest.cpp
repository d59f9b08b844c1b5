// The settings sheet in the running application: opened over the login window, filled from the
// settings, the interval and lock span floors, the check boxes, picking a server, OK and cancel with
// the archives they write, the proxy checks, and a proxy set here carrying both connections through
// a real HTTP proxy (tinyproxy).

#include <gtest/gtest.h>

#include <QLabel>
#include <QWindow>

#include <filesystem>
#include <string>

#include "app/EUSysConfig.h"
#include "app/SysConfigWindowController.h"
#include "config/ClientSetup.h"
#include "config/localCache.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/Alert.h"
#include "platform/ui/View.h"
#include "quote/QuotePageLink.h"
#include "tests/app/AppDriver.h"
#include "tests/platform/TinyProxy.h"

namespace {

// Runs the settings sheet inside the whole application. A test calls launch() first, because the
// client info, the hub and the windows are reached through the running driver, then open() to put
// the sheet over the login window. From there it works the controls and compares three places:
// what the sheet shows, what the hub uses now, and what the caches have stored. Several tests go
// on using the reference from their first open() after opening again, so the sheet has to stay the
// same object from one opening to the next.
class SettingsSheetTest : public ::testing::Test {
protected:
    // Starts from saved values of 20 and 15, which differ from the floors of 5 and 1, so a test
    // can tell a stored value from a raised one. With findFastest on, the two server boxes begin
    // disabled.
    void launch(bool findFastest = false) {
        HqParamInfo saved;
        saved.setBautocheckfast(findFastest);
        saved.setNhqrefreshspan(20);
        saved.setNjylockspan(15);
        AppDriver::Options options;
        options.savedHqParams = saved;
        driver.launch(options);
    }

    // Opens the sheet as the login panel's "系统设置" does.
    EUSysConfig& open() {
        driver.app().onTeleSet();
        AppDriver::settle();
        return *driver.app().sysConfigWindowsController()->mainView();
    }
    bool sheetShown() {
        // Visibility alone would also hold for a window standing by itself; the second condition
        // ties it to the login window as its sheet.
        return driver.app().sysConfigWin()->isVisible() &&
               driver.app().loginWin()->attachedSheet() == driver.app().sysConfigWin();
    }
    // Types into a field and leaves it with Return.
    static void enter(ui::TextField* field, const std::string& text) {
        // The old text goes first, so an empty text leaves an empty field to be committed. Return
        // is what makes the sheet take the value, which is why callers can check the hub straight
        // after this.
        field->clear();
        AppDriver::type(field, text);
        AppDriver::pressKey(field, ui::key::Return);
    }
    // Finds an archive by its bare file name anywhere under the data folder, so the tests need not
    // know the sub-folder. The first match wins, and an empty path means there was none, which
    // callers check before they rely on the contents.
    std::filesystem::path archive(const std::string& name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(driver.dataHome())) {
            if (entry.path().filename() == name) {
                return entry.path();
            }
        }
        return {};
    }
    ClientInfo& client() { return *driver.hub().clientinfos(); }
    // Goes back to the cache loader on each call, so it tells what was saved and not what the hub
    // is using. The two can differ: after a cancel the hub may run with 7 while this still gives
    // 20.
    std::optional<HqParamInfo> storedParams() { return client().caches()->loadHqParamInfo(); }

    AppDriver driver;
};

TEST_F(SettingsSheetTest, OpensOverTheLoginWindowFilledFromTheSettings) {
    launch();
    EUSysConfig& sheet = open();
    EXPECT_TRUE(sheetShown());
    const ui::Rect content = driver.app().sysConfigWin()->contentRect();
    EXPECT_EQ(content.width, 500);
    EXPECT_EQ(content.height, 320);
    const auto& sites = *client().localhqsites().tradesites();
    EXPECT_EQ(sheet.hqSiteComboBox->numberOfItems(), static_cast<int>(sites.size()));
    // nlastindex is a position in the site list, so the box must show the name found at that
    // position and not just the first one.
    EXPECT_EQ(sheet.hqSiteComboBox->stringValue(), sites[client().localhqsites().nlastindex()].sname());
    EXPECT_TRUE(sheet.hqSiteComboBox->isEnabled());
    EXPECT_TRUE(sheet.jySiteComboBox->isEnabled());
    EXPECT_EQ(AppDriver::text(AppDriver::control(sheet, EUSysConfig::kRefreshTag)), "20");
    EXPECT_EQ(AppDriver::text(AppDriver::control(sheet, EUSysConfig::kLockSpanTag)), "15");
    EXPECT_EQ(sheet.autoRefresh->state(), 1);
    // No proxy yet: its fields are disabled, and the sheet says where a password would be kept.
    EXPECT_EQ(sheet.httpAgentFlag->state(), 0);
    EXPECT_FALSE(sheet.agentAddressText->isEnabled());
    EXPECT_FALSE(sheet.agentPasswordText->isEnabled());
    EXPECT_EQ(sheet.agentPasswordText->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet.passwordStoreText->text().toStdString(), client().caches()->proxyPasswordWhereKept());

    sheet.cancelButtonClick();
    AppDriver::settle();
    EXPECT_FALSE(sheetShown());
    EXPECT_FALSE(driver.app().sysConfigWin()->isVisible());
    // The menu's way in opens it over the login window too while there is no main window.
    driver.app().sysConfig();
    EXPECT_TRUE(sheetShown());
}

// Esc closes the sheet as 取消 does, wherever the focus is in it; Return in a field only leaves it.
TEST_F(SettingsSheetTest, EscClosesItFromEveryControl) {
    launch();
    struct Case {
        const char* name;
        // A function rather than a widget pointer, so the table can be written before the sheet is
        // open and the control is looked up in the sheet of the current round.
        QWidget* (*control)(EUSysConfig&);
        int key;
        bool closes;
    };
    const Case cases[] = {
        {"the sheet", [](EUSysConfig& s) -> QWidget* { return &s; }, ui::key::Escape, true},
        {"interval field", [](EUSysConfig& s) -> QWidget* { return s.refreshCountText; }, ui::key::Escape,
         true},
        {"server list", [](EUSysConfig& s) -> QWidget* { return s.hqSiteComboBox; }, ui::key::Escape, true},
        {"check box", [](EUSysConfig& s) -> QWidget* { return s.autoRefresh; }, ui::key::Escape, true},
        {"Return in the interval field", [](EUSysConfig& s) -> QWidget* { return s.refreshCountText; },
         ui::key::Return, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EUSysConfig& sheet = open();
        ASSERT_TRUE(sheetShown());
        QWidget* control = c.control(sheet);
        control->setFocus();
        AppDriver::pressKey(control, c.key);
        EXPECT_EQ(sheetShown(), !c.closes);
        // Return leaves the sheet open, so it is cancelled here; the next round's open() must
        // start from a closed sheet, as it does after Esc.
        if (!c.closes) {
            sheet.cancelButtonClick();
            AppDriver::settle();
        }
    }
    EXPECT_TRUE(driver.alerts().shown().empty());
}

// The sheet belongs to the window it opens over and is titled as the menu item; the note on where
// the proxy password is kept fits its field above the buttons, however long the folder's path.
TEST_F(SettingsSheetTest, IsTitledAsItsMenuItemAndItsNoteFitsAboveTheButtons) {
    launch();
    EUSysConfig& sheet = open();
    ui::Window& window = *driver.app().sysConfigWin();
    EXPECT_EQ(window.title(), "系统设置");
    EXPECT_EQ(driver.app().sysStatWin()->title(), "系统状态");
    // A widget has no window handle until its native window exists, and the next line dereferences
    // it. The transient parent is what makes the window system keep the sheet with the login
    // window.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->transientParent(), driver.app().loginWin()->windowHandle());
    // One unbroken run of 120 letters stands for a very long path, which is the hardest text to
    // fit.
    const std::string folder(120, 'f');
    // The first note is whatever applies on the machine running the test. The other two are
    // written out so that the long path and the kept-until-exit wording are measured on any
    // machine.
    const std::string notes[] = {
        client().caches()->proxyPasswordWhereKept(),
        "代理密码以本机本用户专用的密钥加密后,保存在仅本用户可读的文件 /home/user/.local/share/" + folder +
            "/proxy.sealed 中。",
        "代理密码只保留到本次退出程序为止(本机没有可用的密钥环,也无法写入加密文件),下次启动需重新输入。",
    };
    QLabel& note = *sheet.passwordStoreText;
    const ui::Rect field = ui::widgetFrame(note);
    for (const std::string& text : notes) {
        note.setText(QString::fromStdString(text));
        // heightForWidth gives the height the wrapped text needs at the field's width, so a note
        // that needs more lines than the field has room for fails here.
        EXPECT_LE(note.heightForWidth(int(field.width)), int(field.height)) << text;
    }
    for (QWidget* button :
         {static_cast<QWidget*>(sheet.doneButton), static_cast<QWidget*>(sheet.cancelButton)}) {
        // Frames count y upwards: the note's lower edge must be at or over the top edge of both
        // buttons, and below, the password field must start at or over the note's top edge.
        EXPECT_GE(field.y, ui::widgetFrame(*button).maxY());
    }
    EXPECT_GE(ui::widgetFrame(*sheet.agentPasswordText).y, field.maxY());
}

TEST_F(SettingsSheetTest, IntervalAndLockSpanFloorsTakeEffectWhenTheFieldIsLeft) {
    launch();
    EUSysConfig& sheet = open();
    struct Case {
        int tag;
        std::string typed;
        std::string shown;
        float refresh, lock;  // the hub's afterwards
    };
    // The rows run in order on one open sheet and build on each other, so each expected pair holds
    // the values left by the rows before. Typing 3 gives a refresh of 5, then 12 gives 12, and
    // that 12 is still expected while the lock span goes from 15 to 1 and to 45. Moving or adding
    // a row changes the numbers after it.
    const Case cases[] = {
        {EUSysConfig::kRefreshTag, "3", "5", 5, 15},
        {EUSysConfig::kRefreshTag, "12", "12", 12, 15},
        {EUSysConfig::kLockSpanTag, "0", "1", 12, 1},
        {EUSysConfig::kLockSpanTag, "45", "45", 12, 45},
        // An empty field changes nothing.
        {EUSysConfig::kLockSpanTag, "", "", 12, 45},
        // Letters are refused while typing.
        {EUSysConfig::kRefreshTag, "a7", "7", 7, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " '" + c.typed + "'");
        // The cast is unchecked, so a tag used in the table must belong to a text field.
        auto* field = static_cast<ui::TextField*>(AppDriver::control(sheet, c.tag));
        enter(field, c.typed);
        EXPECT_EQ(field->stringValue(), c.shown);
        EXPECT_EQ(driver.hub().refreshInterval(), c.refresh);
        EXPECT_EQ(driver.hub().lockMinutes(), c.lock);
    }

    // Cancel keeps them for the run; the next start reads the stored ones.
    sheet.cancelButtonClick();
    // 7 is the last interval entered above; it is in use although nothing has been stored, so the
    // stored values below are still those from launch().
    EXPECT_EQ(driver.hub().refreshInterval(), 7);
    EXPECT_EQ(storedParams()->nhqrefreshspan(), 20);
    EXPECT_EQ(storedParams()->njylockspan(), 15);

    // OK stores the floor.
    open();
    // Typing 3 must store 5, the raised value and not the typed one. The lock span was not touched
    // in this opening, yet 45 is stored with it, because the value entered before the cancel is
    // still the one in use.
    enter(sheet.refreshCountText, "3");
    sheet.doneButtonClick();
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(storedParams()->nhqrefreshspan(), 5);
    EXPECT_EQ(storedParams()->njylockspan(), 45);
}

TEST_F(SettingsSheetTest, CheckBoxesEnableTheirControls) {
    launch(/*findFastest=*/true);
    EUSysConfig& sheet = open();
    // The saved choice of the fastest server disables both server boxes, since picking by hand has
    // no meaning then; one click turns it off and frees both.
    EXPECT_EQ(sheet.autoFindbest->state(), 1);
    EXPECT_FALSE(sheet.hqSiteComboBox->isEnabled());
    EXPECT_FALSE(sheet.jySiteComboBox->isEnabled());
    AppDriver::click(sheet.autoFindbest);
    EXPECT_TRUE(sheet.hqSiteComboBox->isEnabled());
    EXPECT_TRUE(sheet.jySiteComboBox->isEnabled());

    AppDriver::click(sheet.autoRefresh);
    EXPECT_FALSE(sheet.refreshCountText->isEnabled());
    AppDriver::click(sheet.autoRefresh);
    EXPECT_TRUE(sheet.refreshCountText->isEnabled());
    // Turning the refresh off and on again must bring back the interval of 20 and not leave the
    // field empty.
    EXPECT_EQ(sheet.refreshCountText->stringValue(), "20");

    AppDriver::click(sheet.httpAgentFlag);
    EXPECT_TRUE(sheet.agentAddressText->isEnabled());
    EXPECT_TRUE(sheet.agentPortText->isEnabled());
    EXPECT_TRUE(sheet.agentUserText->isEnabled());
    EXPECT_TRUE(sheet.agentPasswordText->isEnabled());

    // Saved off: the next opening shows the field empty and disabled.
    AppDriver::click(sheet.autoRefresh);
    // This second click turns the proxy off again. Left on with an empty address, it would make OK
    // refuse and the sheet would save nothing.
    AppDriver::click(sheet.httpAgentFlag);
    sheet.doneButtonClick();
    EXPECT_FALSE(storedParams()->bautorefreshhq());
    EXPECT_FALSE(storedParams()->bautocheckfast());
    // The one check box reaches three places: the stored settings and the site lists of both the
    // quote and the trade side.
    EXPECT_FALSE(client().localhqsites().bfindbest());
    EXPECT_FALSE(client().localjysites().bfindbest());
    open();
    EXPECT_EQ(sheet.autoRefresh->state(), 0);
    EXPECT_FALSE(sheet.refreshCountText->isEnabled());
    EXPECT_EQ(sheet.refreshCountText->stringValue(), "");
}

TEST_F(SettingsSheetTest, PickingAServerSwitchesAndSavesAtOnceEvenWhenCancelled) {
    launch();
    // Both lists are put on their first entry so that one press of the down arrow must lead to
    // index 1; the size checks make sure that such an entry exists.
    client().localhqsites().setNlastindex(0);
    client().localjysites().setNlastindex(0);
    ASSERT_GE(client().localhqsites().tradesites()->size(), 2u);
    ASSERT_GE(client().localjysites().tradesites()->size(), 2u);
    // The quote connection is up on the first server.
    QuotePageLink link(driver.hub());
    bool answered = false;
    // waiting() falls to 0 on a failed answer too, so the outcome is kept apart and checked. The
    // connection must really be up here, or finding it down after the pick would prove nothing.
    link.requestIndexQuotes([&](QuoteAnswer<QuoteRows> answer) { answered = answer.ok(); });
    ASSERT_TRUE(AppDriver::waitUntil([&] { return link.waiting() == 0; }));
    ASSERT_TRUE(answered);
    ASSERT_TRUE(driver.hub().g_pEComm()->connFlag);

    EUSysConfig& sheet = open();
    AppDriver::pressKey(sheet.hqSiteComboBox, ui::key::DownArrow);
    AppDriver::pressKey(sheet.jySiteComboBox, ui::key::DownArrow);
    EXPECT_EQ(client().localhqsites().nlastindex(), 1);
    EXPECT_EQ(client().localjysites().nlastindex(), 1);
    // Dropped: the next quote request connects to the server picked.
    EXPECT_FALSE(driver.hub().g_pEComm()->connFlag);
    TradeSiteAddress address;
    ASSERT_TRUE(driver.hub().GetHqLoginSite(true, address));
    // Comparing the port with that of entry 1 shows that the address used for the next login
    // follows the pick, not just the index.
    EXPECT_EQ(address.nport, (*client().localhqsites().tradesites())[1].nport());
    sheet.cancelButtonClick();

    TradeSiteInfo stored;
    // Read back after the cancel: the picks were saved when they were made, so cancelling does not
    // undo them.
    ASSERT_TRUE(client().caches()->loadLocalHqSite(stored));
    EXPECT_EQ(stored.nlastindex(), 1);
    ASSERT_TRUE(client().caches()->loadLocalJySite(stored));
    EXPECT_EQ(stored.nlastindex(), 1);

    // OK with a name typed into the box switches as well; a name no server has changes nothing.
    open();
    // Back to the first quote server by name, so its index goes from 1 to 0, while the unknown
    // trade name leaves that index at 1.
    sheet.hqSiteComboBox->setStringValue(client().localhqsites().tradesites()->front().sname().value_or(""));
    sheet.jySiteComboBox->setStringValue("没有这个主站");
    sheet.doneButtonClick();
    EXPECT_EQ(client().localhqsites().nlastindex(), 0);
    EXPECT_EQ(client().localjysites().nlastindex(), 1);
}

TEST_F(SettingsSheetTest, OkWritesTheArchivesWithTheProxyPasswordOnlyInTheCredentialStore) {
    launch();
    EUSysConfig& sheet = open();
    AppDriver::click(sheet.httpAgentFlag);
    AppDriver::type(sheet.agentAddressText, "proxy.example.net");
    AppDriver::type(sheet.agentPortText, "3128");
    AppDriver::type(sheet.agentUserText, "alice");
    AppDriver::type(sheet.agentPasswordText, "pw-8c1f-secret");
    sheet.doneButtonClick();
    EXPECT_FALSE(sheetShown());
    EXPECT_TRUE(driver.alerts().shown().empty());

    const std::filesystem::path params = archive("hqparam.arch");
    const std::filesystem::path proxy = archive("httpproxyparam.arch");
    ASSERT_FALSE(params.empty());
    ASSERT_FALSE(proxy.empty());
    const std::string proxyText = AppDriver::readFile(proxy);
    EXPECT_NE(proxyText.find("proxy.example.net"), std::string::npos);
    EXPECT_NE(proxyText.find("3128"), std::string::npos);
    EXPECT_NE(proxyText.find("alice"), std::string::npos);
    // Nowhere in the data folder is the password in clear.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(driver.dataHome())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(AppDriver::readFile(entry.path()).find("pw-8c1f-secret"), std::string::npos)
                << entry.path();
        }
    }
    // The loader puts the password back together with the other fields, although the search above
    // found it in clear in none of the files.
    const auto loaded = client().caches()->loadHttpProxyInfo();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->beUsedFlag());
    EXPECT_EQ(loaded->httpProxyPassword(), "pw-8c1f-secret");
    // The hub must use the new proxy at once, without a restart.
    EXPECT_TRUE(driver.hub().IsHttpProxyWork());
    EXPECT_EQ(driver.hub().getHttpProxyPassword(), "pw-8c1f-secret");

    // The next opening shows it again, masked.
    open();
    EXPECT_EQ(sheet.agentPasswordText->stringValue(), "pw-8c1f-secret");
}

// On a full disk OK says that the settings were not saved, and the archives saved before stay.
TEST_F(SettingsSheetTest, OkOnAFullDiskSaysTheSettingsWereNotSaved) {
    launch();
    EUSysConfig& sheet = open();
    const std::string before = AppDriver::readFile(archive("hqparam.arch"));
    ASSERT_FALSE(before.empty());
    AppDriver::click(sheet.httpAgentFlag);
    AppDriver::type(sheet.agentAddressText, "proxy.example.net");
    AppDriver::type(sheet.agentPortText, "3128");
    AppDriver::type(sheet.agentPasswordText, "pw-8c1f-secret");
    // Changes a setting that belongs to hqparam.arch. Without a change there, an unaltered file
    // would not show that the write had failed.
    AppDriver::click(sheet.autoRefresh);
    // Makes archive writes fail as on a full disk. It is set just around OK and put back to 0
    // right after, since it is a global that would otherwise make later writes in this process
    // fail too.
    keyed_archive_detail::failWritesWith = ENOSPC;
    sheet.doneButtonClick();
    keyed_archive_detail::failWritesWith = 0;
    // One alert, although both the proxy and the refresh setting were changed.
    ASSERT_EQ(driver.alerts().shown().size(), 1u);
    EXPECT_EQ(driver.alerts().shown()[0].message, "系统设置未能保存(磁盘空间不足)。");
    EXPECT_EQ(AppDriver::readFile(archive("hqparam.arch")), before);
}

TEST_F(SettingsSheetTest, AProxyArchiveOfAnEarlierVersionShowsItsClearPasswordMasked) {
    {
        // Where a former run of the same broker keeps the proxy settings.
        std::shared_ptr<ClientInfo> former;
        std::string logFile;
        // Run before the application starts, to learn the path its caches will use. The block then
        // lets go of this client, so just the archive is left for launch() to find.
        ClientSetup().InitHqInfo(former, logFile);
        ArchiveEncoder legacy{"HttpProxyInfo"};
        legacy.encodeBool("HttpProxyUseFlag", true);
        legacy.encodeString("HttpProxyAddress", "proxy.local");
        legacy.encodeString("HttpProxyPort", "8080");
        legacy.encodeString("HttpProxyUsername", "bob");
        // The password sits in the archive as a plain entry here, and the sheet must still read it
        // and show it masked.
        legacy.encodeString("HttpProxyPassword", "old-clear-pw");
        ASSERT_TRUE(writeKeyedArchive(*former->caches()->httpproxyinfoparamcachefile(), legacy,
                                      "HttpProxyInfoCache"));
    }
    launch();
    EUSysConfig& sheet = open();
    EXPECT_EQ(sheet.httpAgentFlag->state(), 1);
    EXPECT_EQ(sheet.agentAddressText->stringValue(), "proxy.local");
    EXPECT_EQ(sheet.agentUserText->stringValue(), "bob");
    EXPECT_EQ(sheet.agentPasswordText->stringValue(), "old-clear-pw");
    EXPECT_EQ(sheet.agentPasswordText->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsSheetTest, ProxyChecks) {
    struct Case {
        const char* name;
        bool on;
        std::string host, port, user;
        std::string alert;  // empty: taken
    };
    // 65535 and 65536 lie on either side of the upper port limit, and 0 just under the lower one.
    // The last row has an empty host, a port that is no number and a colon in the user name, and
    // is still taken because the proxy is off.
    const Case cases[] = {
        {"taken", true, "10.0.0.8", "8080", "bob", ""},
        {"IPv6 address", true, "::1", "65535", "", ""},
        {"empty host while on", true, "", "8080", "", "请输入代理服务器地址。"},
        {"blank in host", true, "proxy .example", "8080", "", "代理服务器地址不能含有空格或控制字符。"},
        {"tab in host", true, "proxy\texample", "8080", "", "代理服务器地址不能含有空格或控制字符。"},
        {"line break in host", true, "proxy\r\nX: y", "8080", "", "代理服务器地址不能含有空格或控制字符。"},
        {"port 0", true, "10.0.0.8", "0", "", "代理端口应为1到65535之间的数字。"},
        {"port 65536", true, "10.0.0.8", "65536", "", "代理端口应为1到65535之间的数字。"},
        {"port with letters", true, "10.0.0.8", "80a", "", "代理端口应为1到65535之间的数字。"},
        {"empty port", true, "10.0.0.8", "", "", "代理端口应为1到65535之间的数字。"},
        {"colon in user", true, "10.0.0.8", "8080", "bo:b", "代理用户名不能含有冒号(:)。"},
        {"anything while off", false, "", "x", "a:b", ""},
    };
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule is checked by itself first, so a failure tells whether the rule or the sheet's
        // use of it is wrong.
        EXPECT_EQ(EUSysConfig::proxySettingsProblem(c.on, c.host, c.port, c.user), c.alert);

        // Through the sheet: a refused OK says why, leaves the sheet open and saves nothing.
        EUSysConfig& sheet = open();
        // The state is set and not clicked, because the box keeps what an earlier row left and a
        // click would flip it. The handler is then called by hand so that the sheet follows the
        // new state.
        sheet.httpAgentFlag->setState(c.on ? 1 : 0);
        sheet.changeHttpAgentFlag();
        sheet.agentAddressText->setStringValue(c.host);
        sheet.agentPortText->setStringValue(c.port);
        sheet.agentUserText->setStringValue(c.user);
        // Alerts add up over the rows; clearing them lets the count of 1 below speak for this row
        // alone.
        driver.alerts().clear();
        const auto before = client().httpProxyInfo();
        sheet.doneButtonClick();
        if (c.alert.empty()) {
            EXPECT_TRUE(driver.alerts().shown().empty());
            EXPECT_FALSE(sheetShown());
            EXPECT_EQ(client().httpProxyInfo()->httpProxyAddress(), c.host);
        } else {
            ASSERT_EQ(driver.alerts().shown().size(), 1u);
            EXPECT_EQ(driver.alerts().shown()[0].message, c.alert);
            EXPECT_TRUE(sheetShown());
            // A refused OK must leave the proxy settings in memory as they were, not just skip the
            // saving.
            EXPECT_EQ(client().httpProxyInfo(), before);
            // The refused sheet is still open, and the next row needs to open it afresh.
            sheet.cancelButtonClick();
        }
    }
}

TEST_F(SettingsSheetTest, AProxySetHereCarriesBothConnections) {
    TinyProxy proxy("alice", "s3cret");
    if (!proxy.ready()) {
        GTEST_SKIP() << "tinyproxy is not installed or did not start";
    }
    launch();
    // The first entry of each list leads to the simulated broker, whose ports are looked for in
    // the proxy's log at the end.
    client().localhqsites().setNlastindex(0);
    client().localjysites().setNlastindex(0);
    EUSysConfig& sheet = open();
    AppDriver::click(sheet.httpAgentFlag);
    AppDriver::type(sheet.agentAddressText, "127.0.0.1");
    AppDriver::type(sheet.agentPortText, std::to_string(proxy.port()));
    AppDriver::type(sheet.agentUserText, "alice");
    AppDriver::type(sheet.agentPasswordText, "s3cret");
    sheet.doneButtonClick();
    ASSERT_FALSE(sheetShown());

    // A quote request goes through the tunnel and is answered.
    QuotePageLink link(driver.hub());
    bool answered = false;
    link.requestIndexQuotes([&](QuoteAnswer<QuoteRows> answer) { answered = answer.ok(); });
    ASSERT_TRUE(AppDriver::waitUntil([&] { return link.waiting() == 0; }));
    EXPECT_TRUE(answered);
    // An answered request would also be seen over a direct connection, so the tunnel itself is
    // checked.
    EXPECT_TRUE(driver.hub().g_pEComm()->isTunnelOpen());

    // The trade connection connects through it too.
    ETradeComm& trade = *driver.hub().g_TradeComm();
    ASSERT_EQ(trade.connect(false, true), 1);
    // The broker sees the connection only once the proxy has opened the tunnel.
    ASSERT_TRUE(AppDriver::waitUntil([&] { return driver.tradeBroker().connectionsAccepted() > 0; }));
    EXPECT_TRUE(trade.m_bconokflag);

    // The proxy's own log is the proof from outside the application: it must name the port of both
    // listeners in CONNECT requests. The log is printed when a check fails.
    const std::string log = proxy.log();
    EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(driver.quoteBroker().port())), std::string::npos)
        << log;
    EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(driver.tradeBroker().port())), std::string::npos)
        << log;
    // Exactly one connection on each side means that no direct attempt was made next to the
    // tunnel.
    EXPECT_EQ(driver.quoteBroker().connectionsAccepted(), 1u);
    EXPECT_EQ(driver.tradeBroker().connectionsAccepted(), 1u);
}

}  // namespace
