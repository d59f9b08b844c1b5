/*
 * Builds and runs the settings page: quote and trade servers, automatic refresh, trade lock time
 * and HTTP proxy. The constructor makes the controls, and showInfo fills them from the hub and its
 * ClientInfo. A server picked from a list, or a number field the user leaves, takes effect at once
 * through the hub, while the check boxes and proxy fields are stored only by the confirm button.
 * That button checks the proxy, applies the numbers and servers, closes the page and then saves.
 * Saves report to noteSave, so one alert can tell of a failure.
 */
#include "app/EUSysConfig.h"

#include <QLineEdit>

#include <cstdlib>

#include "config/localCache.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/Alert.h"
#include "quote/EGetData.h"
#include "views/base/customTextFieldFormatter.h"
#include "views/base/showBodyDelegate.h"

namespace {

constexpr double kFontSize = 13;

// The whole-number value of a digits-only field.
int wholeNumber(const std::string& text) {
    // Text with no leading digits, an empty string included, gives 0, which callers turn away as
    // below their lowest value.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

EUSysConfig::EUSysConfig(const ui::Rect& frame, EGetData& hub) : View(frame), hub_(hub) {
    createControls();
}

ui::Label* EUSysConfig::addLabel(const ui::Rect& frame, const std::string& text) {
    auto* label = new ui::Label(frame, text);
    // Without this a Qt label guesses the format, and text that looks like markup would be
    // rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFontSize(kFontSize);
    addSubview(label);
    return label;
}

// Hands back the field it was given, so a control can be created, set up and stored in one
// statement.
ui::TextField* EUSysConfig::addField(ui::TextField* field) {
    field->setEditable(true);
    field->setBordered(true);
    field->setFontSize(kFontSize);
    addSubview(field);
    return field;
}

void EUSysConfig::createControls() {
    // Rows from the top, close enough together to leave the note on the password's keeping four
    // lines above the buttons (its folder's path may be long).
    constexpr double kRowPitch = 29;
    // y grows upwards, so later rows have smaller values: row(0) is 284, row(1) is 255 and row(6)
    // is 110.
    const auto row = [](int n) { return 284 - kRowPitch * n; };
    addLabel({20, row(0), 70, 24}, "行情主站");
    hqSiteComboBox = new ui::ComboBox({95, row(0), 200, 24}, true);
    jylabelText = addLabel({20, row(1), 70, 24}, "交易主站");
    jySiteComboBox = new ui::ComboBox({95, row(1), 200, 24}, true);
    // The tags are set before the data source because numberOfItems and itemAt tell the two lists
    // apart by tag alone and answer nothing for any other.
    hqSiteComboBox->setTag(kHqSiteTag);
    jySiteComboBox->setTag(kJySiteTag);
    for (ui::ComboBox* box : {hqSiteComboBox, jySiteComboBox}) {
        box->setDataSource(this);
        box->setSelectionHandler([this](ui::ComboBox& chosen) { comboBoxSelectionDidChange(chosen); });
        addSubview(box);
    }
    autoFindbest = new ui::CheckBox({310, row(0), 170, 24}, "自动选择最快主站");
    autoFindbest->setAction([this](ui::CheckBox&) { changeFindBest(); });
    addSubview(autoFindbest);

    autoRefresh = new ui::CheckBox({20, row(2), 120, 24}, "自动刷新行情");
    autoRefresh->setAction([this](ui::CheckBox&) { changeAutoRefresh(); });
    addSubview(autoRefresh);
    addLabel({150, row(2), 90, 24}, "刷新间隔(秒)");
    refreshCountText = addField(new ui::TextField({245, row(2), 60, 24}));
    addLabel({20, row(3), 120, 24}, "交易锁定(分钟)");
    lockspanText = addField(new ui::TextField({150, row(3), 60, 24}));
    refreshCountText->setTag(kRefreshTag);
    lockspanText->setTag(kLockSpanTag);
    for (ui::TextField* field : {refreshCountText, lockspanText}) {
        field->setFormatter(customTextFieldFormatter().inputFormatter());
        // Qt emits this on Return or when the field loses focus, so a value below the minimum is
        // corrected as the user leaves the field. The field is also the connection's context, so
        // the connection ends with it.
        QObject::connect(field, &QLineEdit::editingFinished, field,
                         [this, field] { controlTextDidEndEditing(*field); });
    }

    httpAgentFlag = new ui::CheckBox({20, row(4), 150, 24}, "使用HTTP代理");
    httpAgentFlag->setAction([this](ui::CheckBox&) { changeHttpAgentFlag(); });
    addSubview(httpAgentFlag);
    addLabel({20, row(5), 60, 24}, "代理地址");
    agentAddressText = addField(new ui::TextField({85, row(5), 200, 24}));
    addLabel({295, row(5), 40, 24}, "端口");
    agentPortText = addField(new ui::TextField({340, row(5), 80, 24}));
    addLabel({20, row(6), 60, 24}, "用户名");
    agentUserText = addField(new ui::TextField({85, row(6), 130, 24}));
    addLabel({225, row(6), 40, 24}, "密码");
    // Stored before addField is called, since addField returns the plain TextField type and the
    // member keeps the secure one.
    agentPasswordText = new ui::SecureTextField({270, row(6), 150, 24});
    addField(agentPasswordText);
    // Fills the gap between the last row and the buttons: with row(6) at 110 the height is 66, so
    // it spans 40 to 106, while the buttons end at 35.
    passwordStoreText = new ui::Label({20, 40, 460, row(6) - 4 - 40});
    passwordStoreText->setTextFormat(Qt::PlainText);
    passwordStoreText->setFontSize(11);
    passwordStoreText->setWordWrap(true);
    addSubview(passwordStoreText);

    doneButton = new ui::Button({290, 5, 80, 30}, "确 定");
    doneButton->setAction([this](ui::Button&) { doneButtonClick(); });
    addSubview(doneButton);
    cancelButton = new ui::Button({390, 5, 80, 30}, "取 消");
    cancelButton->setAction([this](ui::Button&) { cancelButtonClick(); });
    addSubview(cancelButton);
}

// Needs the hub's ClientInfo to exist. Settings never stored are shown with the defaults of
// HqParamInfo and HttpProxyInfo.
void EUSysConfig::showInfo() {
    ClientInfo& client = *hub_.clientinfos();
    const HqParamInfo params = client.hqParams().value_or(HqParamInfo());

    hqSiteComboBox->reloadData();
    if (const auto site = hub_.hqLoginSiteInfo(true)) {
        // Should selecting here reach the selection handler, nothing is saved or reconnected,
        // because chooseSite ignores the index already in use. The name is written afterwards, so
        // the box shows the login site's own text.
        hqSiteComboBox->selectItemAtIndex(client.localhqsites().nlastindex());
        hqSiteComboBox->setStringValue(textOf(site->sname()));
    }
    autoFindbest->setState(params.bautocheckfast() ? 1 : 0);
    jySiteComboBox->reloadData();
    if (const auto site = hub_.jyLoginSiteInfo(true)) {
        jySiteComboBox->selectItemAtIndex(client.localjysites().nlastindex());
        jySiteComboBox->setStringValue(textOf(site->sname()));
    }
    // Called after the check box is set, as it reads that box to enable or disable both server
    // lists.
    changeFindBest();

    autoRefresh->setState(params.bautorefreshhq() ? 1 : 0);
    refreshCountText->setEnabled(params.bautorefreshhq());
    // Left blank while refreshing is off. applyField skips a blank field, so confirming then keeps
    // the hub's interval.
    refreshCountText->setStringValue(
        params.bautorefreshhq() ? std::to_string(static_cast<int>(hub_.refreshInterval())) : std::string());

    lockspanText->setStringValue(std::to_string(static_cast<int>(hub_.lockMinutes())));

    const HttpProxyInfo proxy = client.httpProxyInfo().value_or(HttpProxyInfo());
    agentAddressText->setStringValue(textOf(proxy.httpProxyAddress()));
    agentPortText->setStringValue(textOf(proxy.httpProxyPort()));
    agentUserText->setStringValue(textOf(proxy.httpProxyUsername()));
    agentPasswordText->setStringValue(textOf(proxy.httpProxyPassword()));
    httpAgentFlag->setState(proxy.beUsedFlag() ? 1 : 0);
    changeHttpAgentFlag();
    passwordStoreText->setText(
        client.caches() ? QString::fromStdString(client.caches()->proxyPasswordWhereKept()) : QString());
}

void EUSysConfig::changeAutoRefresh() {
    const bool on = autoRefresh->state() != 0;
    refreshCountText->setEnabled(on);
    // Refills the field from the hub, since showInfo may have left it blank. Switching off leaves
    // the text in place.
    if (on) {
        refreshCountText->setStringValue(std::to_string(static_cast<int>(hub_.refreshInterval())));
    }
}

void EUSysConfig::changeFindBest() {
    const bool manual = autoFindbest->state() == 0;
    hqSiteComboBox->setEnabled(manual);
    jySiteComboBox->setEnabled(manual);
}

void EUSysConfig::changeHttpAgentFlag() {
    const bool on = httpAgentFlag->state() != 0;
    // The cast gives the braced list a single element type; with a SecureTextField pointer among
    // the others the loop would not compile.
    for (ui::TextField* field :
         {agentAddressText, agentPortText, agentUserText, static_cast<ui::TextField*>(agentPasswordText)}) {
        field->setEnabled(on);
    }
}

int EUSysConfig::numberOfItems(ui::ComboBox& box) {
    const std::shared_ptr<ClientInfo>& client = hub_.clientinfos();
    // A missing ClientInfo or an unknown tag counts as an empty list, which also keeps itemAt from
    // going further.
    if (!client || (box.tag() != kHqSiteTag && box.tag() != kJySiteTag)) {
        return 0;
    }
    const TradeSiteInfo& list = box.tag() == kHqSiteTag ? client->localhqsites() : client->localjysites();
    return list.tradesites() ? static_cast<int>(list.tradesites()->size()) : 0;
}

std::string EUSysConfig::itemAt(ui::ComboBox& box, int index) {
    // This range check also guards the dereferences below: the count is above zero only when the
    // client and its site list both exist.
    if (index < 0 || index >= numberOfItems(box)) {
        return {};
    }
    const ClientInfo& client = *hub_.clientinfos();
    const TradeSiteInfo& list = box.tag() == kHqSiteTag ? client.localhqsites() : client.localjysites();
    return textOf((*list.tradesites())[static_cast<std::size_t>(index)].sname());
}

void EUSysConfig::comboBoxSelectionDidChange(ui::ComboBox& box) {
    if (box.tag() == kHqSiteTag) {
        chooseHqSite(box.indexOfSelectedItem());
    } else if (box.tag() == kJySiteTag) {
        chooseJySite(box.indexOfSelectedItem());
    }
}

void EUSysConfig::chooseHqSite(int index) {
    // The next quote request connects to the new server.
    if (chooseSite(true, index)) {
        hub_.changeHQHost();
    }
}

void EUSysConfig::chooseJySite(int index) {
    if (chooseSite(false, index)) {
        hub_.changeJYHost();
    }
}

// Returns true only when the choice really changed, and the callers switch the host only then. An
// index of -1, one past the end or the current one changes nothing. A failed save is noted but
// still returns true, so the new server is used in this session.
bool EUSysConfig::chooseSite(bool quote, int index) {
    ClientInfo& client = *hub_.clientinfos();
    TradeSiteInfo& list = quote ? client.localhqsites() : client.localjysites();
    const int count = list.tradesites() ? static_cast<int>(list.tradesites()->size()) : 0;
    if (index < 0 || index >= count || index == list.nlastindex()) {
        return false;
    }
    list.setNlastindex(index);
    if (client.caches()) {
        noteSave(quote ? client.caches()->SaveLocalHqSite(&list) : client.caches()->SaveLocalJySite(&list));
    }
    return true;
}

// Gives the position of the first site with exactly this name, or -1, which chooseSite turns away.
int EUSysConfig::siteIndexNamed(bool quote, const std::string& name) const {
    const ClientInfo& client = *hub_.clientinfos();
    const TradeSiteInfo& list = quote ? client.localhqsites() : client.localjysites();
    if (!list.tradesites()) {
        return -1;
    }
    for (std::size_t i = 0; i < list.tradesites()->size(); ++i) {
        if (textOf((*list.tradesites())[i].sname()) == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void EUSysConfig::controlTextDidEndEditing(ui::TextField& field) {
    if (field.tag() == kRefreshTag) {
        applyRefreshField();
    } else if (field.tag() == kLockSpanTag) {
        applyLockSpanField();
    }
}

void EUSysConfig::applyRefreshField() {
    // A shorter interval would re-request the page back to back.
    if (const auto seconds = applyField(*refreshCountText, kMinRefreshSeconds)) {
        hub_.setRefreshTime(*seconds);
    }
}

void EUSysConfig::applyLockSpanField() {
    if (const auto minutes = applyField(*lockspanText, kMinLockMinutes)) {
        hub_.setNjylockspan(*minutes);
    }
}

// Returns the value to apply, or nothing for an empty field so that the current setting stays.
// With a floor of 5, "12" gives 12, while "3" rewrites the field as "5" and gives 5.
std::optional<float> EUSysConfig::applyField(ui::TextField& field, int floor) {
    const std::string text = field.stringValue();
    if (text.empty()) {
        return std::nullopt;
    }
    const int value = wholeNumber(text);
    if (value < floor) {
        field.setStringValue(std::to_string(floor));
        return static_cast<float>(floor);
    }
    return static_cast<float>(value);
}

// Returns the message for the first problem found, or an empty string when the settings can be
// used. A proxy that is switched off is not checked, so half-filled fields do not block the
// confirm button.
std::string EUSysConfig::proxySettingsProblem(bool used, const std::string& host, const std::string& port,
                                              const std::string& user) {
    if (!used) {
        return {};
    }
    if (host.empty()) {
        return "请输入代理服务器地址。";
    }
    // Read as unsigned so that the bytes of non-ASCII text, 0x80 and above, are not taken for
    // negative values and refused as control characters.
    for (const unsigned char c : host) {
        // Blanks and control characters would end the proxy request's first line early.
        if (c <= ' ' || c == 0x7F) {
            return "代理服务器地址不能含有空格或控制字符。";
        }
    }
    // The five-digit limit keeps the number well inside int before the range is tested. "65536"
    // passes here and fails the range below; "123456" or "80a" counts as 0 and fails there too.
    bool digits = !port.empty() && port.size() <= 5;
    for (const char c : port) {
        digits = digits && c >= '0' && c <= '9';
    }
    const int number = digits ? wholeNumber(port) : 0;
    if (number < 1 || number > 65535) {
        return "代理端口应为1到65535之间的数字。";
    }
    // In HTTP Basic credentials the first colon ends the user name, so the rest of such a name
    // would be read as part of the password.
    if (user.find(':') != std::string::npos) {
        return "代理用户名不能含有冒号(:)。";
    }
    return {};
}

void EUSysConfig::doneButtonClick() {
    const std::string problem =
        proxySettingsProblem(httpAgentFlag->state() != 0, agentAddressText->stringValue(),
                             agentPortText->stringValue(), agentUserText->stringValue());
    // Returns before anything is applied or closed, so the user can correct the entry in place.
    if (!problem.empty()) {
        ui::runAlert(ui::Alert::notice(problem));
        return;
    }
    // Both fields must be applied before saveRefreshPara, which takes the two numbers from the hub
    // and not from the fields.
    applyRefreshField();
    applyLockSpanField();
    // Starts a fresh record, so the alert at the end speaks only of saves made by this
    // confirmation.
    saveFailure_.clear();

    ClientInfo& client = *hub_.clientinfos();
    if (!client.hqParams().value_or(HqParamInfo()).bautocheckfast()) {
        // The box's text decides, not its selected row. Text that names no site gives -1 and keeps
        // the present server.
        chooseHqSite(siteIndexNamed(true, hqSiteComboBox->stringValue()));
        chooseJySite(siteIndexNamed(false, jySiteComboBox->stringValue()));
    }
    if (showDelegate != nullptr) {
        // saveRefreshPara still reads the controls after this call, so closeSysConfig must not
        // destroy this view before it returns.
        showDelegate->closeSysConfig();
    }
    saveRefreshPara();
    if (saveFailure_) {
        ui::runAlert(ui::Alert::notice("系统设置未能保存(" + writeFailureWords(saveFailure_) + ")。"));
    }
}

// Keeps the first failure and ignores later ones, so the alert gives the earliest cause when
// several saves fail.
void EUSysConfig::noteSave(std::error_code failure) {
    if (failure && !saveFailure_) {
        saveFailure_ = failure;
    }
}

void EUSysConfig::cancelButtonClick() {
    if (showDelegate != nullptr) {
        showDelegate->closeSysConfig();
    }
}

void EUSysConfig::keyDown(const ui::KeyEvent& event) {
    // On the press, not the release: an Esc that closed a server list is not also the sheet's.
    if (event.keyCode == ui::key::Escape) {
        cancelButtonClick();
    } else {
        View::keyDown(event);
    }
}

void EUSysConfig::saveRefreshPara() {
    ClientInfo& client = *hub_.clientinfos();
    // Starts from the stored values, so parameters this page does not edit are written back
    // unchanged.
    HqParamInfo params = client.hqParams().value_or(HqParamInfo());
    params.setBautorefreshhq(autoRefresh->state() != 0);
    params.setNhqrefreshspan(static_cast<std::int32_t>(hub_.refreshInterval()));
    params.setNjylockspan(static_cast<std::int32_t>(hub_.lockMinutes()));
    params.setBautocheckfast(autoFindbest->state() != 0);
    // The settings in memory change before the save, so they hold for this session even if writing
    // fails or there is no cache.
    client.setHqParams(params);
    if (client.caches()) {
        noteSave(client.caches()->SaveHqParamInfo(&params));
    }
    // Both site lists carry their own copy of the find-fastest flag, and it has to agree with the
    // saved parameter.
    client.localhqsites().setBfindbest(params.bautocheckfast());
    client.localjysites().setBfindbest(params.bautocheckfast());

    // The proxy fields are stored even when the proxy is switched off, so its details are there
    // when it is switched on again.
    HttpProxyInfo proxy = client.httpProxyInfo().value_or(HttpProxyInfo());
    proxy.setBeUsedFlag(httpAgentFlag->state() != 0);
    proxy.setHttpProxyAddress(agentAddressText->stringValue());
    proxy.setHttpProxyPort(agentPortText->stringValue());
    proxy.setHttpProxyUsername(agentUserText->stringValue());
    proxy.setHttpProxyPassword(agentPasswordText->stringValue());
    client.setHttpProxyInfo(proxy);
    // The local cache keeps the password in the credential store, never in the archive.
    if (client.caches()) {
        noteSave(client.caches()->SaveHttpProxyInfo(&proxy));
    }
}
