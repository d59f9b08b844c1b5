/*
 * Builds the login form and runs the quote start-up from it. The combo boxes ask this object for
 * their items by tag and report choices back, which end up in m_ploginmode, m_pyyb and
 * m_psecuremode. A quotes-only start runs from initHQPara through an optional site search,
 * getBaseInfo and onHqStartupEnd to checkSoftVersion, which goes on to the main window or shows an
 * update notice. m_bLoginFlag marks an attempt in progress; once it is cleared, the later steps of
 * the start-up no longer touch the form. Steps put off with after are dropped when the form is
 * gone.
 */
#include "app/EULogin.h"

#include <cstdlib>
#include <utility>

#include "config/QsConfig.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "views/base/AlertRefocus.h"
#include "views/base/AppClock.h"
#include "views/base/showBodyDelegate.h"

namespace {

// Stands before the account field until chooseLoginMode puts the chosen type's own text there.
const std::string kNoAccountTypeText = "帐    号:";

// Lets callers walk a missing list like an empty one. The result is a reference, either to the
// list passed in or to a static empty vector, so it must not outlive the configuration it came
// from.
template <class T>
const std::vector<T>& listOrEmpty(const OptionalList<T>& list) {
    static const std::vector<T> none;
    return list ? *list : none;
}

// A configured version text as a number: its leading digits, 0 without any.
int versionNumber(const OptionalText& text) {
    // "7.12" gives 7, while "" and "v7" give 0.
    return static_cast<int>(std::strtol(textOf(text).c_str(), nullptr, 10));
}

const char* const kFindHqSiteText = "正在查找最快行情主站......";
const char* const kHostBaseText = "正在获取服务器信息......";
const char* const kHostBaseRefusedText = "连接主情主站失败......";
const char* const kStockInfoText = "正在获取股票信息......";
const char* const kShenzhenPageText = "正在获取深市股票信息";
const char* const kShanghaiPageText = "正在获取沪市股票信息";
const char* const kVersionText = "正在检查版本信息......";
const char* const kNewVersionText = "检测到新版本,请到券商官网下载新版本,谢谢!";
const char* const kMustUpdateText = "您的版本需要更新,请到券商官网下载新版本,谢谢!";
// The alert tags whose "确定" goes on to the main window, or closes the login window.
constexpr int kMustUpdateTag = 10;
// Both tags lie above the numbers 0 to 8, with which dealErrorFocus picks the field to correct.
constexpr int kNewVersionTag = 11;

}  // namespace

EULogin::EULogin(const ui::Rect& frame, EGetData& hub, AppClock& clock)
    : EUBase(frame, hub), hub_(hub), clock_(clock) {
    formatter1.showalpha = true;
    hub_.myjyasyncdelegate = this;
    InitLoginset();
    // The configuration has to be in the hub by now: whether there is a branch box is decided
    // here, once, and a list that arrives later does not add one.
    createControls();
}

EULogin::~EULogin() {
    // Another object may have registered in the meantime; its registration must stay.
    if (hub_.myjyasyncdelegate == this) {
        hub_.myjyasyncdelegate = nullptr;
    }
}

// The first trade configuration, or null if a level on the way to it is missing. The pointer leads
// into the hub's client information, so it is looked up afresh for each use rather than kept.
const JyConfig* EULogin::jyConfig() const {
    const auto& client = hub_.clientinfos();
    if (!client || !client->qsconfigs() || !client->qsconfigs()->jyconfigs() ||
        client->qsconfigs()->jyconfigs()->empty()) {
        return nullptr;
    }
    return &client->qsconfigs()->jyconfigs()->front();
}

const std::vector<LoginMode>& EULogin::loginModes() const {
    static const std::vector<LoginMode> none;
    const JyConfig* config = jyConfig();
    return config ? listOrEmpty(config->loginmode()) : none;
}

const std::vector<Yybs>& EULogin::branches() const {
    static const std::vector<Yybs> none;
    const JyConfig* config = jyConfig();
    return config ? listOrEmpty(config->yybs()) : none;
}

const std::vector<SecureMode>& EULogin::secureModes() const {
    static const std::vector<SecureMode> none;
    const JyConfig* config = jyConfig();
    return config ? listOrEmpty(config->secure()) : none;
}

const std::vector<LoginInfo>& EULogin::rememberedLogins() const {
    static const std::vector<LoginInfo> none;
    if (!hub_.clientinfos()) {
        return none;
    }
    return listOrEmpty(hub_.clientinfos()->multilogininfos().zhinfos());
}

// Gives a copy, a default LoginInfo if none is stored, so that callers need no test of their own.
LoginInfo EULogin::lastLogin() const {
    if (!hub_.clientinfos() || !hub_.clientinfos()->logininfos()) {
        return {};
    }
    return *hub_.clientinfos()->logininfos();
}

void EULogin::InitLoginset() {
    const JyConfig* config = jyConfig();
    if (config == nullptr) {
        return;
    }
    // clientinfos needs no test here: jyConfig returns null without it.
    hub_.clientinfos()->setM_nQsbs(static_cast<std::int16_t>(config->qsid()));
    m_ploginset = config->loginsets();
}

// Needs tradeBox, to which the label is added; the frame therefore counts from the box's corner,
// not the panel's.
ui::Label* EULogin::addLabel(const ui::Rect& frame, const std::string& text) {
    auto* label = new ui::Label(frame, text);
    // Plain text always: a text from the configuration or the server is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFontSize(15);
    label->setTextColor(ui::Color::black());
    label->setAlignment(ui::Alignment::Right);
    tradeBox->addSubview(label);
    return label;
}

// The parent is an argument because "系统设置" sits on the panel itself and the other buttons in the
// box.
ui::Button* EULogin::addButton(ui::View* parent, const ui::Rect& frame, const std::string& title,
                               ui::Button::Type type) {
    auto* button = new ui::Button(frame, title, type);
    button->setBordered(true);
    parent->addSubview(button);
    return button;
}

void EULogin::createControls() {
    logoView = new ui::ImageView({0, kHeight - 40, kWidth, 40}, ui::Image::named("logo.png"));
    addSubview(logoView);
    tradeBox = new ui::Box({10, 10, kWidth - 20, kHeight - 60});
    addSubview(tradeBox);
    // Kept because onViewWillAppear places the mode buttons again from the same measures.
    boxRect = tradeBox->frame();
    const double W = boxRect.width;
    const double H = boxRect.height;

    tradeButtonnew =
        addButton(tradeBox, {W / 2 - 120, H - 60, 80, 30}, "行情+交易", ui::Button::Type::PushOnPushOff);
    tradeButtonnew->setState(1);
    tradeButtonnew->setAction([this](ui::Button&) { initTradePara(); });
    hqButton = addButton(tradeBox, {W / 2 + 40, H - 60, 80, 30}, "独立行情", ui::Button::Type::PushOnPushOff);
    hqButton->setAction([this](ui::Button&) { initHQPara(); });

    // The rows follow each other 40 points apart, counted down from the box's top: labels at H -
    // 100, H - 140, H - 180 and H - 220. Each field sits 4 points higher than its label.
    addLabel({20, H - 100, 120, 30}, "登录方式");
    // With branches the type box shrinks from 200 to 80 points and the branch box takes 230 to
    // 380. Without them no branch box is made, and code that uses yyb_Combobox tests it for null.
    const bool withBranches = !loginModes().empty() && !branches().empty();
    zhlx_Combobox = new ui::ComboBox({150, H - 96, withBranches ? 80.0 : 200.0, 26}, false);
    zhlx_Combobox->setTag(kAccountTypeTag);
    tradeBox->addSubview(zhlx_Combobox);
    if (withBranches) {
        yyb_Combobox = new ui::ComboBox({230, H - 96, 150, 26}, false);
        yyb_Combobox->setTag(kBranchTag);
        tradeBox->addSubview(yyb_Combobox);
    }

    loginTypeLabel = addLabel({20, H - 140, 120, 30}, kNoAccountTypeText);
    account_Combobox = new CustonComboBox({150, H - 136, 200, 26}, true);
    account_Combobox->setTag(kAccountTag);
    account_Combobox->setFormatter(formatter1);
    account_Combobox->focusDelegate = this;
    tradeBox->addSubview(account_Combobox);
    saveAccount = new ui::CheckBox({370, H - 136, 80, 26}, "记住帐号");
    tradeBox->addSubview(saveAccount);

    addLabel({20, H - 180, 120, 30}, "交易密码");
    // A generic lambda, since it serves two field classes. The tag matters: getFocus and getEnter
    // tell the fields apart by it.
    auto setUpField = [this](auto* field, int tag) {
        field->setTag(tag);
        field->setEditable(true);
        field->setBordered(true);
        field->setBackgroundColor(ui::Color::white());
        field->setTextColor(ui::Color::black());
        field->focusDelegate = this;
        tradeBox->addSubview(field);
    };
    password_Text = new CustomSecureTextField({150, H - 176, 195, 26});
    setUpField(password_Text, kPasswordTag);

    addLabel({20, H - 220, 120, 30}, "安全方式");
    aqfs_Combobox = new ui::ComboBox({150, H - 216, 80, 26}, false);
    aqfs_Combobox->setTag(kSecureModeTag);
    tradeBox->addSubview(aqfs_Combobox);
    yz_Text = new CustonTextField({230, H - 216, 115, 26});
    setUpField(yz_Text, kCheckCodeTag);
    yz_Text->setFormatter(formatter);
    // Takes the same place as yz_Text; showFieldsOfMode shows one of the two and hides the other.
    authpass_Text = new CustomSecureTextField({230, H - 216, 115, 26});
    setUpField(authpass_Text, kAuthPasswordTag);
    m_yzmview = new CustomCellBackground({355, H - 216, 80, 26});
    m_yzmview->setBshowyzm(true);
    m_yzmview->GenYzm();
    tradeBox->addSubview(m_yzmview);

    // On the panel, in the box's lower left corner, on the row of "登 录" and "取 消": six points
    // higher it would cover the lower edge of the "安全方式" label.
    txSetButton =
        addButton(this, {W / 2 - 220, H - 240, 80, 30}, "系统设置", ui::Button::Type::MomentaryPush);
    txSetButton->setAction([this](ui::Button&) { txSetClick(); });
    doneButton =
        addButton(tradeBox, {W / 2 - 110, H - 250, 80, 30}, "登 录", ui::Button::Type::MomentaryPush);
    doneButton->setAction([this](ui::Button&) { doneButtonClick(); });
    cancelButton =
        addButton(tradeBox, {W / 2 + 30, H - 250, 80, 30}, "取 消", ui::Button::Type::MomentaryPush);
    cancelButton->setAction([this](ui::Button&) { cancelButtonClick(); });

    // Inside the box, above the mode buttons: the strip beneath the box is too low for a line of text.
    showTips = new ui::Label({20, boxRect.y + H - 25, W - 20, 20});
    showTips->setTextFormat(Qt::PlainText);
    showTips->setFontSize(13);
    showTips->setTextColor(ui::Color::black());
    showTips->setAlignment(ui::Alignment::Left);
    addSubview(showTips);

    for (ui::ComboBox* box :
         {zhlx_Combobox, yyb_Combobox, static_cast<ui::ComboBox*>(account_Combobox), aqfs_Combobox}) {
        if (box != nullptr) {
            box->setDataSource(this);
            // The items are loaded before the selections below, which pick them by index.
            box->reloadData();
            box->setSelectionHandler([this](ui::ComboBox& chosen) { comboBoxSelectionDidChange(chosen); });
        }
    }

    // The first account type and, with a branch box, the first branch.
    if (!loginModes().empty()) {
        chooseLoginMode(0);
    }
    if (yyb_Combobox != nullptr) {
        // front() needs a branch to be there: the branch box exists just when the list was not
        // empty.
        m_pyyb = branches().front();
        nyybindex = 0;
        yyb_Combobox->selectItemAtIndex(0);
    }

    const LoginInfo last = lastLogin();
    saveAccount->setState(last.bsavezh() ? 1 : 0);
    // The secure mode has to be chosen before showFieldsOfMode, which shows the fields according
    // to it.
    restoreAccountAndMode(last);
    showFieldsOfMode();
}

void EULogin::chooseLoginMode(int index) {
    const auto& modes = loginModes();
    if (index < 0 || index >= static_cast<int>(modes.size())) {
        return;
    }
    // The stored mode, the box's selection and the label's text change together; an index out of
    // range leaves the three as they were.
    m_ploginmode = modes[index];
    zhlx_Combobox->selectItemAtIndex(index);
    loginTypeLabel->setStringValue(textOf(m_ploginmode->zhdesc()));
}

int EULogin::secureModeIndexFor(std::int32_t ntype) const {
    const auto& modes = secureModes();
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (modes[i].ntype() == ntype) {
            return static_cast<int>(i);
        }
    }
    // Without a match the last mode is taken: for types 1, 3 and 5 and a wanted 4 the result is 2.
    // An empty list gives -1, which chooseSecureMode ignores.
    return static_cast<int>(modes.size()) - 1;
}

void EULogin::chooseSecureMode(int index) {
    const auto& modes = secureModes();
    if (index < 0 || index >= static_cast<int>(modes.size())) {
        return;
    }
    m_psecuremode = modes[index];
    aqfs_Combobox->selectItemAtIndex(index);
}

void EULogin::showFieldsOfMode() {
    const bool checkCode = checkCodeMode();
    yz_Text->setVisible(checkCode);
    m_yzmview->setVisible(checkCode);
    authpass_Text->setVisible(!checkCode);
    // Tab from the password must lead to the field that is visible now, so the key order is set
    // again with each change of mode.
    password_Text->setNextKeyView(checkCode ? static_cast<QWidget*>(yz_Text) : authpass_Text);
}

void EULogin::focus(QWidget* field) {
    if (ui::Window* window = hostWindow()) {
        window->makeFirstResponder(field);
    } else {
        // Without a host window there is no first responder to set, so Qt's own focus is used.
        field->setFocus(Qt::OtherFocusReason);
    }
}

void EULogin::after(double seconds, std::function<void()> fn) {
    // The task holds a weak pointer to alive_, which expires with the form, so a callback that
    // captured this does not run on a destroyed object.
    clock_.performAfterDelay(seconds, [alive = std::weak_ptr<char>(alive_), fn = std::move(fn)] {
        if (!alive.expired()) {
            fn();
        }
    });
}

void EULogin::restoreAccountAndMode(const LoginInfo& last) {
    if (last.bsavezh() && !textOf(last.m_rawzjzh()).empty()) {
        account_Combobox->setStringValue(*last.m_rawzjzh());
    }
    // The remembered mode counts just if the account was to be saved; otherwise the first one is
    // chosen, and the account field stays as it is.
    chooseSecureMode(last.bsavezh() ? secureModeIndexFor(last.naqfs()) : 0);
}

void EULogin::showNote(const std::string& text) {
    // While note_ is not empty, getFocus writes no prompt, so the note survives the focus moving
    // from field to field.
    note_ = text;
    showTips->setStringValue(text);
}

void EULogin::onViewWillAppear() {
    note_.clear();
    const double W = boxRect.width;
    const double H = boxRect.height;
    // Two ways into the form: with loginType set the mode buttons are emptied of size and hidden,
    // otherwise they get the frames that createControls gave them. Change both places together.
    if (loginType) {
        ui::setWidgetFrame(*tradeButtonnew, {0, 0, 0, 0});
        ui::setWidgetFrame(*hqButton, {0, 0, 0, 0});
    } else {
        ui::setWidgetFrame(*tradeButtonnew, {W / 2 - 120, H - 60, 80, 30});
        ui::setWidgetFrame(*hqButton, {W / 2 + 40, H - 60, 80, 30});
    }
    tradeButtonnew->setVisible(!loginType);
    hqButton->setVisible(!loginType);
    // The remembered logins may have changed since the last time.
    account_Combobox->reloadData();

    // With an account already in the field the user goes straight on to the password.
    focus(account_Combobox->stringValue().empty() ? static_cast<QWidget*>(account_Combobox) : password_Text);

    // No secure mode was chosen, so the remembered mode, branch and account type are not restored
    // either.
    if (!m_psecuremode) {
        return;
    }
    const LoginInfo last = lastLogin();
    if (!secureModes().empty()) {
        restoreAccountAndMode(last);
        showFieldsOfMode();
    }
    const auto& yybs = branches();
    if (!yybs.empty()) {
        for (std::size_t i = 0; i < yybs.size(); ++i) {
            // The stored branch is id and name joined: id "12" and name "East" match "12East". If
            // none matches, the branch chosen before stays.
            if (textOf(yybs[i].yybid()) + textOf(yybs[i].yybname()) == textOf(last.m_rawbranchid())) {
                m_pyyb = yybs[i];
                nyybindex = static_cast<std::int32_t>(i);
                if (yyb_Combobox != nullptr) {
                    yyb_Combobox->selectItemAtIndex(static_cast<int>(i));
                }
                break;
            }
        }
    }
    if (!loginModes().empty()) {
        chooseLoginMode(0);
    }
}

// The boxes share this object as their data source, so the tag decides which list is counted. The
// lists are fetched for each question, and a changed configuration shows after reloadData.
int EULogin::numberOfItems(ui::ComboBox& box) {
    switch (box.tag()) {
        case kAccountTypeTag:
            return static_cast<int>(loginModes().size());
        case kBranchTag:
            return static_cast<int>(branches().size());
        case kAccountTag:
            return static_cast<int>(rememberedLogins().size());
        case kSecureModeTag:
            return static_cast<int>(secureModes().size());
        default:
            return 0;
    }
}

std::string EULogin::itemAt(ui::ComboBox& box, int index) {
    // This check against the same count keeps the plain indexing below in range.
    if (index < 0 || index >= numberOfItems(box)) {
        return {};
    }
    switch (box.tag()) {
        case kAccountTypeTag:
            return textOf(loginModes()[index].zhdesc());
        case kBranchTag:
            return textOf(branches()[index].yybname());
        case kAccountTag: {
            const LoginInfo& entry = rememberedLogins()[index];
            // An account "1234" of type "A" is listed as "1234(A)". That is a text for the list,
            // not a usable account, which is why OnProcessAccount puts the bare account into the
            // field afterwards.
            return textOf(entry.m_rawzjzh()) + "(" + textOf(entry.m_strzhlx()) + ")";
        }
        case kSecureModeTag:
            return textOf(secureModes()[index].sname());
        default:
            return {};
    }
}

void EULogin::comboBoxSelectionDidChange(ui::ComboBox& box) {
    const int index = box.indexOfSelectedItem();
    if (index < 0) {
        return;
    }
    switch (box.tag()) {
        case kAccountTypeTag:
            chooseLoginMode(index);
            break;
        case kBranchTag:
            if (index < static_cast<int>(branches().size())) {
                // Branch and index are set as a pair; the index is the position in branches().
                m_pyyb = branches()[index];
                nyybindex = index;
            }
            break;
        case kAccountTag: {
            const auto& entries = rememberedLogins();
            if (index >= static_cast<int>(entries.size())) {
                break;
            }
            // The box writes the listed text into the field itself; the raw account replaces it
            // once the box is done.
            after(0, [this, index] { OnProcessAccount(index); });
            // The secure mode last used with this account comes back with it, and the fields
            // follow.
            chooseSecureMode(secureModeIndexFor(entries[index].naqfs()));
            showFieldsOfMode();
            break;
        }
        case kSecureModeTag: {
            chooseSecureMode(index);
            showFieldsOfMode();
            // The field that appears is emptied and gets the focus, so that nothing typed in it
            // earlier is sent by mistake.
            ui::TextField* shown = checkCodeMode() ? static_cast<ui::TextField*>(yz_Text) : authpass_Text;
            shown->setStringValue({});
            focus(shown);
            break;
        }
        default:
            break;
    }
}

void EULogin::OnProcessAccount(int index) {
    // Runs after a delay with just an index, so the list is fetched and the range checked again:
    // it may have changed since the choice.
    const auto& entries = rememberedLogins();
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        return;
    }
    const LoginInfo& entry = entries[index];
    account_Combobox->setStringValue(textOf(entry.m_rawzjzh()));
    const auto& modes = loginModes();
    // Picks the account type that belongs to the remembered login; if none fits, the chosen type
    // stays.
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (modes[i].zhlx() == entry.m_loginWtType()) {
            chooseLoginMode(static_cast<int>(i));
            break;
        }
    }
}

void EULogin::getFocus(int tag) {
    // A note set by showNote has precedence over the prompts.
    if (!note_.empty()) {
        return;
    }
    switch (tag) {
        case kAccountTag:
            // The prompt names the account type by the label before the field, so it follows
            // chooseLoginMode.
            showTips->setStringValue("请输入" + loginTypeLabel->stringValue() + "信息");
            break;
        case kPasswordTag:
            showTips->setStringValue("请输入密码信息");
            break;
        case kCheckCodeTag:
            showTips->setStringValue("请输入图片中的4个数字");
            break;
        case kAuthPasswordTag:
            showTips->setStringValue("请输入动态令牌口令");
            break;
        default:
            break;
    }
}

void EULogin::getEnter(int tag) {
    if (alertFlag) {
        // The Return that answers an alert is not the form's.
        focus(this);
        return;
    }
    // Return walks through the form: account, password, then the check code or token field, and
    // from there it submits.
    switch (tag) {
        case kAccountTag:
            focus(password_Text);
            break;
        case kPasswordTag:
            focus(checkCodeMode() ? static_cast<QWidget*>(yz_Text) : authpass_Text);
            break;
        case kCheckCodeTag:
        case kAuthPasswordTag:
            // The focus goes back to the password first, then the same method runs as for a press
            // of "登 录".
            focus(password_Text);
            doneButtonClick();
            break;
        default:
            break;
    }
}

void EULogin::setFormEnabled(bool enabled) {
    // "系统设置" stays usable during an attempt.
    for (QWidget* control : std::initializer_list<QWidget*>{
             zhlx_Combobox, yyb_Combobox, account_Combobox, aqfs_Combobox, password_Text, yz_Text,
             authpass_Text, doneButton, cancelButton, hqButton, tradeButtonnew, saveAccount}) {
        // The branch box is null in a form without branches.
        if (control != nullptr) {
            control->setEnabled(enabled);
        }
    }
    // The flag is the reverse of the controls' state, so enabling the form also ends the attempt:
    // onHqStartupProgress, DoAfterFindHqBest and the deferred end of the start-up test it and then
    // do nothing.
    m_bLoginFlag = !enabled;
}

void EULogin::enableAllButton() {
    setFormEnabled(true);
}

void EULogin::disableAllbutton() {
    setFormEnabled(false);
}

void EULogin::initTradePara() {
    // The two mode buttons switch on and off independently of each other, so both states are set
    // here to make them act as a pair.
    tradeButtonnew->setState(1);
    hqButton->setState(0);
    enableAllButton();
}

void EULogin::resetModeButtons() {
    tradeButtonnew->setState(1);
    hqButton->setState(0);
}

void EULogin::initHQPara() {
    // Set once the version check has let the user through; the start-up is not run a second time
    // from this button.
    if (initHQFlag) {
        return;
    }
    tradeButtonnew->setState(0);
    hqButton->setState(1);
    // Comes before the start, because it raises m_bLoginFlag, without which the start-up's reports
    // would be ignored.
    disableAllbutton();
    startQuoteStartup();
}

void EULogin::startQuoteStartup() {
    const TradeSiteInfo* sites = hub_.clientinfos() ? &hub_.clientinfos()->localhqsites() : nullptr;
    // A search makes sense just with two sites or more and when the configuration asks for it;
    // otherwise the start-up begins directly.
    if (sites != nullptr && sites->bfindbest() && sites->tradesites() && sites->tradesites()->size() > 1) {
        showTips->setStringValue(kFindHqSiteText);
        // Raised before the search is started, so that an end reported from within the call is not
        // ignored. If the search does not start, the flag is taken back and the start-up goes on
        // without it.
        awaitingHqSearch_ = true;
        if (hub_.FindFastedHqSite()) {
            return;
        }
        awaitingHqSearch_ = false;
    }
    getBaseInfo();
}

void EULogin::DoAfterFindHqBest() {
    // A report without a search of this form pending is ignored, and a second one for the same
    // search too, since the flag is cleared below.
    if (!awaitingHqSearch_) {
        return;
    }
    awaitingHqSearch_ = false;
    // If the form was enabled again during the search, the attempt is over and no start-up
    // follows.
    if (m_bLoginFlag) {
        getBaseInfo();
    }
}

void EULogin::getBaseInfo() {
    const bool taken = hub_.StartHqStartup(
        true, [this](HqStartupSequence::State state) { onHqStartupEnd(state); },
        [this](const HqStartupSequence& startup) { onHqStartupProgress(startup); });
    if (taken) {
        showTips->setStringValue(kHostBaseText);
        return;
    }
    // The hub did not take the start-up, so no end will be reported: the form has to be given back
    // here.
    resetModeButtons();
    enableAllButton();
    showTips->setStringValue(kHostBaseRefusedText);
}

void EULogin::onHqStartupProgress(const HqStartupSequence& startup) {
    if (!m_bLoginFlag) {
        return;
    }
    // lastStep is the step reached, and the text tells what is being fetched from there on: after
    // HostBase it is the stock information. The two page steps add their progress, as in
    // "正在获取深市股票信息40％".
    switch (startup.lastStep()) {
        case HqStartupSequence::Step::HostBase:
            showTips->setStringValue(kStockInfoText);
            break;
        case HqStartupSequence::Step::ShenzhenPage:
            showTips->setStringValue(kShenzhenPageText + std::to_string(startup.progress()) + "％");
            break;
        case HqStartupSequence::Step::ShanghaiPage:
            showTips->setStringValue(kShanghaiPageText + std::to_string(startup.progress()) + "％");
            break;
        default:
            break;
    }
    // Comes after the switch so that the version text replaces the one the last page step has just
    // written.
    if (startup.state() == HqStartupSequence::State::Version) {
        showTips->setStringValue(kVersionText);
    }
}

void EULogin::onHqStartupEnd(HqStartupSequence::State state) {
    const HqStartupSequence* startup = hub_.hqStartup();
    if (startup == nullptr) {
        return;
    }
    if (state != HqStartupSequence::State::Done) {
        // A failed start-up lets go of its connection at once: a server that keeps sending after the
        // watchdog gave up would otherwise be read for as long as it sends. A new attempt connects
        // afresh.
        hub_.changeHQHost();
    }
    // Message and version are copied now, because the hub owns the start-up and may have replaced
    // it when the deferred step runs.
    const std::string tip = startup->message();
    const SoftVersion version = startup->version();
    // Deferred so that the start-up's callback returns first: checkSoftVersion may open an alert,
    // which blocks until it is answered.
    loop_.performAfterDelay(0, [this, state, tip, version] {
        // Controls enabled again mean that nobody waits for this start-up any more.
        if (!m_bLoginFlag) {
            return;
        }
        if (state == HqStartupSequence::State::Done) {
            checkSoftVersion(version);
        } else {
            failHqStartup(tip);
        }
    });
}

void EULogin::failHqStartup(const std::string& tip) {
    resetModeButtons();
    // Has to come before onViewWillAppear below, which sets the focus: a disabled Qt widget does
    // not take it.
    enableAllButton();
    if (hub_.tradeLoginFlag()) {
        // The quotes failed after a trade login at launch: the user starts over from the panel.
        hub_.logoutTrade();
        onViewWillAppear();
    }
    // Last: the restored focus writes its prompt into the status line, and the tip says what failed.
    showTips->setStringValue(tip);
}

void EULogin::checkSoftVersion(const SoftVersion& version) {
    const JyConfig* config = jyConfig();
    // A missing configuration counts as version 0.
    const int major = config ? versionNumber(config->fversion()) : 0;
    const int minor = config ? versionNumber(config->assversion()) : 0;
    // With 7 and 12 configured, 8.0 and 7.13 from the server are newer, while 7.12 and 6.99 are
    // not. Minor numbers are not compared when the configured major is 0; then a server major
    // above 0 is what makes an update due.
    const bool updateDue =
        version.MAJORVER > major || (version.MAJORVER == major && major != 0 && version.MINORVER > minor);
    if (!updateDue) {
        // Set before the delegate is called, so that initHQPara already does nothing if it is
        // reached from there.
        initHQFlag = true;
        if (showDelegate != nullptr) {
            showDelegate->afterInit();
        }
        return;
    }
    // A QUITFLAG below 1 lets the user go on with the present version after the notice; from 1 up
    // the login window closes instead.
    if (version.QUITFLAG < 1) {
        showLoginAlert(kNewVersionText, kNewVersionTag);
    } else {
        showLoginAlert(kMustUpdateText, kMustUpdateTag);
    }
}

void EULogin::cancelButtonClick() {
    // The window stays open if IsCanQueryOther says no.
    if (IsCanQueryOther() && showDelegate != nullptr) {
        showDelegate->closeLogin();
    }
}

void EULogin::txSetClick() {
    if (showDelegate != nullptr) {
        showDelegate->onTeleSet();
    }
}

void EULogin::startanimate() {
    m_bbusy = true;
    // An older note must not keep the prompts away after this attempt.
    note_.clear();
    showTips->setStringValue("正在验证用户信息......");
}

void EULogin::stopanimate() {
    m_bbusy = false;
    // Clears the status line, so a text about the attempt's result has to be written after this
    // call.
    showTips->setStringValue({});
    // Password and token must be typed again for the next attempt; account and check code are left
    // as they are.
    password_Text->setStringValue({});
    authpass_Text->setStringValue({});
}

void EULogin::showLoginAlert(const std::string& text, int tag) {
    // Raised while the alert is open, so that getEnter does not take the Return which answers it
    // for a submission of the form. handleResult lowers it.
    alertFlag = true;
    const int answer = ui::runAlert(ui::Alert::notice(text));
    handleResult(answer, tag);
}

void EULogin::handleResult(int result, int tag) {
    alertFlag = false;
    if (result == ui::AlertDefault) {
        // The follow-up waits for kRefocusAfterAlert instead of running at once, and goes through
        // after, so it is dropped if the form is destroyed in the meantime.
        after(kRefocusAfterAlert, [this, tag] { dealErrorFocus(tag); });
    }
}

void EULogin::dealErrorFocus(int tag) {
    // The low tags name the field to correct: 0 and 1 the account, 2 and 8 the password, 3, 4 and
    // 6 the check code, 5 the token. Others, such as 7, leave the focus alone.
    switch (tag) {
        case 0:
        case 1:
            focus(account_Combobox);
            break;
        case 2:
        case 8:
            focus(password_Text);
            break;
        case 3:
        case 4:
        case 6:
            focus(yz_Text);
            break;
        case 5:
            focus(authpass_Text);
            break;
        case kMustUpdateTag:
            if (showDelegate != nullptr) {
                showDelegate->closeLogin();
            }
            break;
        case kNewVersionTag:
            // From here on the same as in checkSoftVersion when no update is due.
            initHQFlag = true;
            if (showDelegate != nullptr) {
                showDelegate->afterInit();
            }
            break;
        default:
            break;
    }
}
