/*
 * Runs the page for bank transfers, bank balance queries and moves between fund accounts; the
 * page's tag picks the mode and so the layout. A press is checked by doYzzz or doYzzz3, then
 * doYzzz1 reads the fields again, and a money move is confirmed and held in confirmed_ until
 * sendConfirmed hands it to sendBank. sendBank makes the page busy, and onReply or the alert it
 * schedules ends that through stopanimate. Bank links are borrowed from the client state at each
 * use, while m_pyhmx_ keeps a copy of the chosen one.
 */
#include "views/trade/ETradeBankView.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "trade/InputSave.h"
#include "views/trade/TransferAmount.h"
#include "views/trade/detail/PageHub.h"

namespace {

// Both the height of a row and the step to the next, so that rows touch without overlapping.
constexpr double kRowHeight = 25;
// Compared with the client state's m_nQsbs in onReply, where it picks the wording that calls the
// serial number the bank's.
constexpr std::int16_t kBrokerWithBankSerialWording = 28;
// Line breaks in the server's message texts arrive escaped: backslash, r, backslash, n.
constexpr std::string_view kEscapedBreak = "\\r\\n";

ui::Label* makeLabel(const char* text) {
    auto* label = new ui::Label(ui::Rect{}, text);
    label->setFontSize(14);
    label->setTextColor(ui::Color::black());
    return label;
}

// The same set-up for plain and password fields. The tag is what getEnter goes by to tell the
// fields apart, and the delegate is the page itself, which the destructor takes out again.
template <typename Field>
Field* makeField(int tag, getFocusDelegate* delegate) {
    auto* field = new Field(ui::Rect{});
    field->setTag(tag);
    field->setEditable(true);
    field->setBordered(true);
    field->setBackgroundColor(ui::Color::white());
    field->setTextColor(ui::Color::black());
    field->focusDelegate = delegate;
    return field;
}

// The fund accounts of the bank links, each once, in the order the links first name them: an account
// linked to several banks is still one account to move money from or to.
std::vector<std::string> fundAccounts(const YhxxInfo* banks) {
    // A link without an account number counts as the account "". For links naming A, B, A the
    // result is A, B. numberOfItems and itemAt both go through this list, so an index from one
    // fits the other.
    std::vector<std::string> accounts;
    if (banks == nullptr || !banks->yhmxs()) {
        return accounts;
    }
    for (const Yhxxmx& link : *banks->yhmxs()) {
        std::string zjzh = link.zjzh().value_or("");
        if (std::find(accounts.begin(), accounts.end(), zjzh) == accounts.end()) {
            accounts.push_back(std::move(zjzh));
        }
    }
    return accounts;
}

// The box reaches the page in three ways: as data source, as focus delegate and through the
// handler's reference. The page must therefore outlive the box's use of them; the destructor
// clears the first two.
CustonComboBox* makeChooser(int tag, ETradeBankView& page) {
    auto* box = new CustonComboBox(ui::Rect{}, false);
    box->setTag(tag);
    box->setDataSource(&page);
    box->focusDelegate = &page;
    box->setSelectionHandler([&page](ui::ComboBox& chosen) { page.comboBoxSelectionDidChange(chosen); });
    return box;
}

// The counterpart of conceal: a control hidden by an earlier layout comes back only through here,
// so a layout must place each control it wants seen.
void place(QWidget* widget, const ui::Rect& frame) {
    ui::setWidgetFrame(*widget, frame);
    widget->setHidden(false);
}

// Hidden controls get an empty frame and leave the key-view loop.
void conceal(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        ui::setWidgetFrame(*widget, ui::Rect{});
        widget->setHidden(true);
    }
}

std::string bankText(const Yhxxmx& link) {
    return link.yhdm().value_or("") + "  " + link.yhmc().value_or("");
}

// A code outside 0 to 2 falls back to the first name, which keeps the array index in range: 2
// gives the third name, 7 gives the first.
std::string currencyNameOf(std::int32_t code) {
    return code >= 0 && code <= 2 ? ETradeBankView::kCurrencyNames[code] : ETradeBankView::kCurrencyNames[0];
}

// Copies the text piece by piece. With "a", the four escaped characters and "b", the break is
// found at 1, "a" and a real line break are written, the search goes on from 5, and the rest, "b",
// is added at the end.
std::string withBreaks(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(kEscapedBreak); at != std::string::npos;
         at = text.find(kEscapedBreak, from)) {
        out.append(text, from, at - from).append("\n");
        from = at + kEscapedBreak.size();
    }
    return out.append(text, from);
}

// The message cut at each escaped break, every piece on a line of its own.
std::string asLines(const std::string& text) {
    const std::string broken = withBreaks(text);
    // An empty message stays empty instead of turning into a lone line break.
    return broken.empty() ? broken : broken + "\n";
}

}  // namespace

ETradeBankView::ETradeBankView(const ui::Rect& frame, EGetData& hub, AppClock& clock)
    : TradePage(frame, hub),
      hub_(hub),
      viewRect_(frame),
      action_(clock),
      replyAlert_(clock),
      refocus_(clock) {
    // The link may still be empty after this; sendBank tests it at each request and answers with a
    // local failure if so.
    tradepage::openLink(link_, hub);
    zzfsLabel_ = makeLabel("转账方式:");
    xzyhLabel_ = makeLabel("选择银行:");
    zjmmLabel_ = makeLabel("资金密码:");
    yhmmLabel_ = makeLabel("银行密码:");
    zzjeLabel_ = makeLabel("转账金额:");
    xzbzLabel_ = makeLabel("选择币种:");
    yhyeLabel_ = makeLabel("银行余额:");
    zczhLabel_ = makeLabel("转出帐号:");
    zrzhLabel_ = makeLabel("转入帐号:");
    zzfsComboBox_ = makeChooser(kDirectionTag, *this);
    xzyhComboBox_ = makeChooser(kBankTag, *this);
    xzbzComboBox_ = makeChooser(kCurrencyTag, *this);
    zczhComboBox_ = makeChooser(kSourceTag, *this);
    zrzhComboBox_ = makeChooser(kDestinationTag, *this);
    zjmmText_ = makeField<CustomSecureTextField>(kFundPasswordTag, this);
    yhmmText_ = makeField<CustomSecureTextField>(kBankPasswordTag, this);
    zzjeText_ = makeField<CustonTextField>(kAmountTag, this);
    // Limits the typing only. Whether the text is a usable amount is decided by
    // TransferAmount::read when the move is checked.
    zzjeText_->setFormatter(
        customTextFieldFormatter{.maxLength = TransferAmount::kMaxLength, .showDot = true});
    yhyeText_ = new ui::TextField(ui::Rect{});
    yhyeText_->setEditable(false);
    yhyeText_->setBordered(true);
    yhyeText_->setBackgroundColor(ui::Color::clear());
    yhyeText_->setFontSize(15);
    yhyeText_->setTextColor(ui::Color::black());
    doneButton_ = new ui::Button(ui::Rect{}, "转 账");
    doneButton_->setAction([this](ui::Button&) { doneButtonClick(); });
    doneButton1_ = new ui::Button(ui::Rect{}, "资金归集");
    doneButton1_->setAction([this](ui::Button&) { doneButtonClickZJGJ(); });
    doneButton2_ = new ui::Button(ui::Rect{}, "转  账");
    doneButton2_->setAction([this](ui::Button&) { doneButtonClickDZJZZ(); });
    // Controls are made once and start out hidden. Changing the mode only places and conceals
    // them, so the pointers held here stay good and a control added later must be listed here too.
    for (QWidget* w : std::initializer_list<QWidget*>{
             zzfsLabel_,    xzyhLabel_,    zjmmLabel_,  yhmmLabel_,    zzjeLabel_,    xzbzLabel_,
             yhyeLabel_,    zczhLabel_,    zrzhLabel_,  zzfsComboBox_, xzyhComboBox_, xzbzComboBox_,
             zczhComboBox_, zrzhComboBox_, zjmmText_,   yhmmText_,     zzjeText_,     yhyeText_,
             doneButton_,   doneButton1_,  doneButton2_}) {
        addSubview(w);
        conceal({w});
    }
}

ETradeBankView::~ETradeBankView() {
    // Cuts the controls' ways back to the page while they still exist, so that nothing they do
    // during the teardown calls into a page already being destroyed.
    for (CustonComboBox* box : {zzfsComboBox_, xzyhComboBox_, xzbzComboBox_, zczhComboBox_, zrzhComboBox_}) {
        box->setDataSource(nullptr);
        box->focusDelegate = nullptr;
    }
    zjmmText_->focusDelegate = nullptr;
    yhmmText_->focusDelegate = nullptr;
    zzjeText_->focusDelegate = nullptr;
    // The typed passwords and those held in a confirmed but unsent move are cleared before the
    // memory is given back.
    emptyPasswords();
    dropConfirmed();
}

// Null while there is no client state. The pointer is borrowed from that state, so it is fetched
// anew in each method and not kept over a wait.
const YhxxInfo* ETradeBankView::links() const {
    const auto& state = hub_.clientinfos();
    return state ? &state->yhxxs() : nullptr;
}

void ETradeBankView::setTag(std::int32_t tag) {
    TradePage::setTag(tag);
}

void ETradeBankView::setFrame(const ui::Rect& frame) {
    TradePage::setFrame(frame);
    // Must be set before dealOutLook, which counts its rows down from this height.
    viewRect_ = frame;
    if (frame.width <= 0 || frame.height <= 0) {
        // The page is left: what was typed goes with it, the passwords first.
        cleanscreen();
    }
    // Laid out anew only: what the customer typed and chose stays (a question about it may wait).
    dealOutLook(false);
}

void ETradeBankView::onviewWillAppear() {
    const YhxxInfo* banks = links();
    const auto* list = banks != nullptr && banks->yhmxs() ? &*banks->yhmxs() : nullptr;
    // The copy held follows the client state's list, which a new bank-link query rebuilds.
    std::optional<Yhxxmx> chosen;
    // The link chosen before is found again by bank code and fund account together, since either
    // alone may occur in several links. If it is gone, the first link takes its place; an empty
    // list leaves none.
    if (list != nullptr && !list->empty()) {
        chosen = list->front();
        for (const Yhxxmx& link : *list) {
            if (m_pyhmx_ && link.yhdm() == m_pyhmx_->yhdm() && link.zjzh() == m_pyhmx_->zjzh()) {
                chosen = link;
                break;
            }
        }
    }
    m_pyhmx_ = chosen;
    // Without a link the page tells so and keeps the layout it has.
    if (!m_pyhmx_) {
        tradepage::notice(hub_, "未查到可用银行信息");
        return;
    }
    dealOutLook(true);
}

// Leaves the chosen link and confirmed_ alone, so a move already confirmed still goes out as it
// was shown even if the fields are emptied before it is sent.
void ETradeBankView::cleanscreen() {
    emptyPasswords();
    yhyeText_->setStringValue("");
    zzjeText_->setStringValue("");
}

// Forgets the chosen link as well, so the next onviewWillAppear starts from the first link of the
// list.
void ETradeBankView::cleardsdata() {
    cleanscreen();
    m_pyhmx_.reset();
}

void ETradeBankView::emptyPasswords() {
    zjmmText_->setStringValue("");
    yhmmText_->setStringValue("");
}

void ETradeBankView::refreshpage2() {
    if (bodyDelegate_ != nullptr) {
        bodyDelegate_->OnFundsMoved();
    }
}

// The flag stops the click handlers and checks, and disabling the controls stops the customer from
// changing fields during a request. The list must match the one in stopanimate, or a control would
// stay disabled.
void ETradeBankView::startanimate() {
    m_bbusy_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{doneButton_, doneButton1_, doneButton2_, zjmmText_,
                                                      yhmmText_, zzjeText_, zzfsComboBox_, xzyhComboBox_,
                                                      xzbzComboBox_, zczhComboBox_, zrzhComboBox_}) {
        w->setEnabled(false);
    }
}

void ETradeBankView::stopanimate() {
    // Several paths end here without a request under way, such as an answered input notice. They
    // then leave the controls untouched.
    if (!m_bbusy_) {
        return;
    }
    m_bbusy_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{doneButton_, doneButton1_, doneButton2_, zjmmText_,
                                                      yhmmText_, zzjeText_, zzfsComboBox_, xzyhComboBox_,
                                                      xzbzComboBox_, zczhComboBox_, zrzhComboBox_}) {
        w->setEnabled(true);
    }
}

// A page outside a window has nobody to give the focus, so the call does nothing.
void ETradeBankView::focus(QWidget* widget) {
    if (ui::Window* window = hostWindow()) {
        window->makeFirstResponder(widget);
    }
}

// Tells which passwords the link asks for in the present mode: 0 none, 1 the fund password, 2 the
// bank password, other values both. The same link may differ by direction, so the flag must be
// read again after a change of tag. Fund account mode gives 0.
std::int32_t ETradeBankView::modeFlag(const Yhxxmx& link) const {
    switch (tag()) {
        case kBankToSecurities:
            return link.nzrmmflag();
        case kSecuritiesToBank:
            return link.nzcmmflag();
        case kBankBalance:
            return link.nyemmflag();
        default:
            return 0;
    }
}

// ---- Layout ----

void ETradeBankView::dealOutLook(bool anew) {
    // These belong to the fund account mode alone and the bank layout does not touch them, so they
    // are hidden first; layOutFundAccounts places them again.
    conceal({zczhLabel_, zczhComboBox_, zrzhLabel_, zrzhComboBox_, doneButton1_, doneButton2_});
    for (CustonComboBox* box : {zzfsComboBox_, xzyhComboBox_, xzbzComboBox_, zczhComboBox_, zrzhComboBox_}) {
        // The lists behind the choosers come from the client state and may have changed since the
        // last layout.
        box->reloadData();
    }
    double y = viewRect_.height - 40;
    switch (tag()) {
        case kBankToSecurities:
        case kSecuritiesToBank:
        case kBankBalance:
            layOutBankModes(y, anew);
            break;
        case kFundAccounts:
            layOutFundAccounts(y, anew);
            break;
        default:
            break;
    }
}

// Rows are placed from the top, with y lowered after each. At a height of 400, a transfer with
// both passwords and a currency row puts direction at 360, bank at 335, passwords at 310 and 285,
// currency at 260, amount at 235 and the button at 205. With anew false only frames, visibility
// and the button title change, so typed text survives a resize.
void ETradeBankView::layOutBankModes(double& y, bool anew) {
    const bool balance = tag() == kBankBalance;
    if (balance) {
        conceal({zzfsLabel_, zzfsComboBox_});
    } else {
        place(zzfsLabel_, {30, y, 70, kRowHeight});
        place(zzfsComboBox_, {100, y, 300, kRowHeight});
        if (anew) {
            zzfsComboBox_->setStringValue(kDirectionNames[tag() == kBankToSecurities ? 0 : 1]);
        }
        y -= kRowHeight;
    }
    place(xzyhLabel_, {30, y, 70, kRowHeight});
    place(xzyhComboBox_, {100, y, 300, kRowHeight});
    if (anew && m_pyhmx_ && m_pyhmx_->yhdm() && m_pyhmx_->yhmc()) {
        xzyhComboBox_->setStringValue(bankText(*m_pyhmx_));
    }
    y -= kRowHeight;
    if (anew) {
        emptyPasswords();
        zzjeText_->setStringValue("");
    }
    // Where the tab key goes after the last password: a balance query has no amount field, so
    // straight to the button.
    QWidget* after = balance ? static_cast<QWidget*>(doneButton_) : zzjeText_;
    // Without a link the flag is 0 and no password row appears. The control returned is the first
    // to fill in, focused at the end.
    QWidget* first = layOutPasswords(y, m_pyhmx_ ? modeFlag(*m_pyhmx_) : 0, after);
    if (m_bselbz_) {
        place(xzbzLabel_, {30, y, 70, kRowHeight});
        place(xzbzComboBox_, {100, y, 300, kRowHeight});
        if (anew) {
            xzbzComboBox_->setStringValue(currencyNameOf(m_pyhmx_ ? m_pyhmx_->nbz() : 0));
        }
        y -= kRowHeight;
    } else {
        conceal({xzbzLabel_, xzbzComboBox_});
    }
    if (balance) {
        conceal({zzjeLabel_, zzjeText_});
        place(yhyeLabel_, {30, y, 70, kRowHeight});
        place(yhyeText_, {100, y, 300, kRowHeight});
        doneButton_->setTitle("查 询");
    } else {
        conceal({yhyeLabel_, yhyeText_});
        place(zzjeLabel_, {30, y, 70, kRowHeight});
        place(zzjeText_, {100, y, 300, kRowHeight});
        doneButton_->setTitle("转 账");
    }
    place(doneButton_, {330, y - 30, 70, kRowHeight});
    // Last: a control takes the focus only once it is shown.
    if (anew) {
        focus(first);
    }
}

// Places the password rows the flag asks for, links them in tab order up to after, and returns the
// first control to fill in. y is lowered once per row shown, so the caller goes on below them
// without a gap. The flag is read here as in doYzzz: a field required there must be visible here.
QWidget* ETradeBankView::layOutPasswords(double& y, std::int32_t flag, QWidget* after) {
    const auto fundRow = [&](QWidget* next) {
        place(zjmmLabel_, {30, y, 70, kRowHeight});
        place(zjmmText_, {100, y, 300, kRowHeight});
        zjmmText_->setNextKeyView(next);
        y -= kRowHeight;
    };
    const auto bankRow = [&](QWidget* next) {
        place(yhmmLabel_, {30, y, 70, kRowHeight});
        place(yhmmText_, {100, y, 300, kRowHeight});
        yhmmText_->setNextKeyView(next);
        y -= kRowHeight;
    };
    switch (flag) {
        case 0:
            conceal({zjmmLabel_, zjmmText_, yhmmLabel_, yhmmText_});
            return after;
        case 1:
            fundRow(after);
            conceal({yhmmLabel_, yhmmText_});
            return zjmmText_;
        case 2:
            conceal({zjmmLabel_, zjmmText_});
            bankRow(after);
            return yhmmText_;
        default:
            // Both are asked for: the fund password leads to the bank password, and that to the
            // control after.
            fundRow(yhmmText_);
            bankRow(after);
            return zjmmText_;
    }
}

// At a height of 400 the source is at 360, the destination at 335, the currency at 310, the amount
// at 285 and both buttons at 255. No password is asked for in this mode.
void ETradeBankView::layOutFundAccounts(double& y, bool anew) {
    conceal({zzfsLabel_, zzfsComboBox_, xzyhLabel_, xzyhComboBox_, zjmmLabel_, zjmmText_, yhmmLabel_,
             yhmmText_, doneButton_, yhyeLabel_, yhyeText_});
    place(zczhLabel_, {30, y, 70, kRowHeight});
    place(zczhComboBox_, {100, y, 300, kRowHeight});
    y -= kRowHeight;
    place(zrzhLabel_, {30, y, 70, kRowHeight});
    place(zrzhComboBox_, {100, y, 300, kRowHeight});
    y -= kRowHeight;
    if (anew && m_pyhmx_ && m_pyhmx_->yhdm() && m_pyhmx_->yhmc()) {
        // Both choosers start on the same account, so doYzzz3 refuses a transfer until one of them
        // is changed; a collection can go ahead at once.
        zczhComboBox_->setStringValue(m_pyhmx_->zjzh().value_or(""));
        zrzhComboBox_->setStringValue(m_pyhmx_->zjzh().value_or(""));
    }
    if (anew) {
        emptyPasswords();
        zzjeText_->setStringValue("");
    }
    place(xzbzLabel_, {30, y, 70, kRowHeight});
    place(xzbzComboBox_, {100, y, 300, kRowHeight});
    if (anew) {
        xzbzComboBox_->setStringValue(currencyNameOf(m_pyhmx_ ? m_pyhmx_->nbz() : 0));
    }
    y -= kRowHeight;
    place(zzjeLabel_, {30, y, 70, kRowHeight});
    place(zzjeText_, {100, y, 300, kRowHeight});
    if (anew) {
        focus(zzjeText_);
    }
    place(doneButton1_, {55, y - 30, 70, kRowHeight});
    place(doneButton2_, {330, y - 30, 70, kRowHeight});
}

// ---- Choosers ----

int ETradeBankView::numberOfItems(ui::ComboBox& box) {
    // The counts must agree with what itemAt can deliver. Links are counted one by one, but
    // accounts after duplicates are removed: three links on two accounts give 3 banks and 2
    // accounts.
    const YhxxInfo* banks = links();
    const int linkCount = banks != nullptr && banks->yhmxs() ? static_cast<int>(banks->yhmxs()->size()) : 0;
    switch (box.tag()) {
        case kDirectionTag:
            return 2;
        case kBankTag:
            return linkCount;
        case kSourceTag:
        case kDestinationTag:
            return static_cast<int>(fundAccounts(banks).size());
        case kCurrencyTag:
            return 3;
        default:
            return 0;
    }
}

std::string ETradeBankView::itemAt(ui::ComboBox& box, int index) {
    // This test also guards the lines below: an index can pass for a bank only if the client state
    // and its link list exist, so they are used there without another check.
    if (index < 0 || index >= numberOfItems(box)) {
        return {};
    }
    switch (box.tag()) {
        case kDirectionTag:
            return kDirectionNames[index];
        case kCurrencyTag:
            return kCurrencyNames[index];
        case kBankTag:
            return bankText((*links()->yhmxs())[static_cast<std::size_t>(index)]);
        case kSourceTag:
        case kDestinationTag:
            return fundAccounts(links())[static_cast<std::size_t>(index)];
        default:
            return {};
    }
}

void ETradeBankView::comboBoxSelectionDidChange(ui::ComboBox& box) {
    // Any choice empties the amount, balance and passwords, as they were entered for the earlier
    // choice. For currency and the two accounts nothing more happens.
    cleanscreen();
    const int index = box.indexOfSelectedItem();
    if (box.tag() == kDirectionTag) {
        // The direction is the mode itself, so the tag changes with it. Index 1 means to the bank;
        // anything else, also no selection (-1), means to the securities account. The new layout
        // then uses the flag of the new direction.
        setTag(index == 1 ? kSecuritiesToBank : kBankToSecurities);
        dealOutLook(true);
    } else if (box.tag() == kBankTag) {
        const YhxxInfo* banks = links();
        // An index outside the present list leaves the former link chosen.
        if (banks != nullptr && banks->yhmxs() && index >= 0 &&
            index < static_cast<int>(banks->yhmxs()->size())) {
            m_pyhmx_ = (*banks->yhmxs())[static_cast<std::size_t>(index)];
        }
        if (m_pyhmx_) {
            dealOutLook(true);
        }
    }
}

// Turns the chooser's text back into the code sent with a request. Text that matches no name
// counts as 0, as an unknown code does in currencyNameOf.
int ETradeBankView::GetBzIndex(const std::string& text) {
    for (int i = 0; i < 3; ++i) {
        if (text == kCurrencyNames[i]) {
            return i;
        }
    }
    return 0;
}

int ETradeBankView::GetZzfxIndex(const std::string& text) {
    for (int i = 0; i < 2; ++i) {
        if (text == kDirectionNames[i]) {
            return i;
        }
    }
    return 0;
}

// ---- Keys and buttons ----

void ETradeBankView::getEnter(int tag) {
    // The parameter is the tag of the field where Return was pressed and hides the page's own,
    // hence this->tag() for the mode. Return moves to the next field the flag makes visible, and
    // submits from the last one.
    const std::int32_t flag = m_pyhmx_ ? modeFlag(*m_pyhmx_) : 0;
    const auto submit = [this] {
        // doneButton_ is hidden in the fund account mode and must not be given the focus there.
        if (this->tag() != kFundAccounts) {
            focus(doneButton_);
        }
        doneButtonClick();
    };
    switch (this->tag()) {
        case kBankToSecurities:
        case kSecuritiesToBank:
            if (tag == kFundPasswordTag) {
                focus(flag > 1 ? static_cast<QWidget*>(yhmmText_) : zzjeText_);
            } else if (tag == kBankPasswordTag) {
                focus(zzjeText_);
            } else if (tag == kAmountTag) {
                submit();
            }
            break;
        case kBankBalance:
            if (tag == kFundPasswordTag) {
                // With no bank password to follow, the fund password is the last field and Return
                // sends the query; otherwise it leads on to the bank password.
                if (flag < 2) {
                    submit();
                } else {
                    focus(yhmmText_);
                }
            } else if (tag == kBankPasswordTag || tag == kAmountTag) {
                submit();
            }
            break;
        default:
            if (tag == kAmountTag) {
                submit();
            }
            break;
    }
}

void ETradeBankView::doneButtonClick() {
    // Comes before the busy test, so a press that is then ignored still counts as activity.
    tradepage::stampTradeActivity(hub_);
    if (m_bbusy_) {
        return;
    }
    if (tag() == kFundAccounts) {
        // Return in the amount field: the action of the last button, the transfer while none was
        // pressed, through the same checks as the buttons.
        if (nZJZZ_ == 0) {
            nZJZZ_ = kFundTransfer;
        }
        doYzzz3();
        return;
    }
    doYzzz();
}

void ETradeBankView::doneButtonClickZJGJ() {
    // Tells doYzzz3 and doYzzz1 which of the two moves is meant, so it must be set before the
    // checks. It keeps its value afterwards, and Return in the amount field repeats that action.
    nZJZZ_ = kCollect;
    tradepage::stampTradeActivity(hub_);
    if (!m_bbusy_) {
        doYzzz3();
    }
}

void ETradeBankView::doneButtonClickDZJZZ() {
    nZJZZ_ = kFundTransfer;
    tradepage::stampTradeActivity(hub_);
    if (!m_bbusy_) {
        doYzzz3();
    }
}

void ETradeBankView::notice(const std::string& text, int tag) {
    // The tag says where the focus goes once the customer has confirmed the notice.
    handleResult(tradepage::notice(hub_, text), tag);
}

// Gives the amount as the text to be sent. On nothing, the customer has already been told the
// problem and the focus is on its way to the field, so callers just return.
std::optional<std::string> ETradeBankView::amountAccepted() {
    TransferAmount::Reading amount = TransferAmount::read(zzjeText_->stringValue());
    if (amount.problem == TransferAmountProblem::None) {
        return std::move(amount.money);
    }
    notice(TransferAmount::problemText(amount.problem), kFocusAmount);
    return std::nullopt;
}

// The chooser counts only if the page offers a choice of currency; otherwise the link's own
// currency is used, or 0 without a link.
std::int32_t ETradeBankView::currencyOf(const Yhxxmx* link) const {
    if (m_bselbz_) {
        return GetBzIndex(xzbzComboBox_->stringValue());
    }
    return link != nullptr ? link->nbz() : 0;
}

// ---- Checks, confirmations and requests ----

void ETradeBankView::doYzzz() {
    if (m_bbusy_) {
        return;
    }
    const YhxxInfo* banks = links();
    // First of the checks, because the link's flag decides which passwords are required below.
    const Yhxxmx* link = banks != nullptr ? banks->GetYhmxFromYhmc(xzyhComboBox_->stringValue()) : nullptr;
    if (link == nullptr) {
        notice("没有对应的银行信息", kFocusBank);
        return;
    }
    const std::int32_t flag = modeFlag(*link);
    // Flag 1 needs only the fund password and flag 2 only the bank password, so each test leaves
    // out the other's value. With flag 3 both are tested, the bank password first.
    if (flag != 0 && flag != 1 && yhmmText_->text().isEmpty()) {
        notice("请输入银行密码", kFocusBankPassword);
        return;
    }
    if (flag != 0 && flag != 2 && zjmmText_->text().isEmpty()) {
        notice("请输入资金密码", kFocusFundPassword);
        return;
    }
    // doYzzz1 starts from the run loop, after the click or key has been dealt with. The fields may
    // change until then, which is why it looks up the link and reads the amount itself.
    action_.schedule(0, [this] { doYzzz1(); });
}

// Builds the request for the present mode. A balance query moves no money and is sent at once; the
// other modes ask the customer first and leave the sending to sendConfirmed.
void ETradeBankView::doYzzz1() {
    const YhxxInfo* banks = links();
    if (tag() == kBankBalance) {
        const Yhxxmx* link =
            banks != nullptr ? banks->GetYhmxFromYhmc(xzyhComboBox_->stringValue()) : nullptr;
        if (link == nullptr) {
            notice("没有对应的银行信息", kFocusBank);
            return;
        }
        TradeRequestBuilder::BankArgs args;
        args.SecPassword = zjmmText_->stringValue();
        args.BankCode = link->yhdm().value_or("");
        args.BankPassword = yhmmText_->stringValue();
        args.BankID = link->yhzh().value_or("");
        args.MoneyType = currencyOf(link);
        sendBank(kBalanceRequest, args);
        return;
    }
    if (tag() == kFundAccounts) {
        const bool collect = nZJZZ_ == kCollect;
        const std::string source = zczhComboBox_->stringValue();
        const std::string destination = zrzhComboBox_->stringValue();
        const Yhxxmx* link = banks != nullptr ? banks->GetYhmxFromzjzh(source) : nullptr;
        // A collection needs only the source account to be known, a transfer both. banks is not
        // null in the second test, since link was found through it.
        if (link == nullptr || (!collect && banks->GetYhmxFromzjzh(destination) == nullptr)) {
            notice("没有对应的帐号信息", kFocusBank);
            return;
        }
        ConfirmedMove move;
        move.reqIndex = collect ? kCollectRequest : kFundTransferRequest;
        move.args.TransferType = 1;
        // Moves between fund accounts reuse the fields of a bank transfer: BankCode carries the
        // source account and BankPassword the destination, with TransferType fixed at 1.
        // SecPassword is not set, as this mode asks for no password.
        move.args.BankCode = source;
        move.args.BankPassword = destination;
        move.args.MoneyType = currencyOf(link);
        ui::Alert alert = ui::Alert::confirmation("");
        if (collect) {
            alert.title = "资金归集提示";
            alert.message = "请确认以下信息:\n\n您确定将所有资金账号上的资金归集到 " + source + " 吗？\n";
        } else {
            // Checked when the button was pressed; read again, as the field may have changed since.
            std::optional<std::string> amount = amountAccepted();
            if (!amount) {
                return;
            }
            move.args.MoneyNum = std::move(*amount);
            alert.title = "转帐提示";
            alert.message =
                "您确定将 " + source + " 的资金" + move.args.MoneyNum + "元转到 " + destination + " 吗？\n";
        }
        // The move is complete before the question opens, and nothing borrowed from the client
        // state is used after it, as links() may have changed by the time the customer answers.
        const int answer = tradepage::confirm(hub_, alert, collect ? "资金归集" : "转帐");
        // Must come before handleResult, which schedules sendConfirmed; that sends only what is
        // held by then.
        holdConfirmed(answer, std::move(move));
        handleResult(answer, collect ? kConfirmCollect : kConfirmFundTransfer);
        return;
    }
    // With any other tag there is no request to build.
    if (tag() != kBankToSecurities && tag() != kSecuritiesToBank) {
        return;
    }
    std::optional<std::string> amount = amountAccepted();
    if (!amount) {
        return;
    }
    const Yhxxmx* link = banks != nullptr ? banks->GetYhmxFromYhmc(xzyhComboBox_->stringValue()) : nullptr;
    if (link == nullptr) {
        notice("没有对应的银行信息", kFocusBank);
        return;
    }
    const bool in = tag() == kBankToSecurities;
    ConfirmedMove move;
    move.reqIndex = kTransferRequest;
    move.args.SecPassword = zjmmText_->stringValue();
    // 0 brings money from the bank to the securities account, 1 takes it back to the bank.
    move.args.TransferType = in ? 0 : 1;
    move.args.BankCode = link->yhdm().value_or("");
    move.args.BankPassword = yhmmText_->stringValue();
    move.args.MoneyNum = std::move(*amount);
    move.args.BankID = link->yhzh().value_or("");
    move.args.MoneyType = currencyOf(link);
    std::string unit;
    std::string bankName;
    if (m_pyhmx_) {
        unit = EGetData::GetBzDesc(m_pyhmx_->GetBzStr());
        bankName = m_pyhmx_->yhmc().value_or("");
    }
    ui::Alert alert = ui::Alert::confirmation("");
    alert.title = "转帐提示";
    alert.message = std::string("请确认以下信息:\n\n操作类别:   ") + kDirectionNames[in ? 0 : 1] +
                    "\n银      行:   " + bankName + (in ? "\n转入金额:   " : "\n转出金额:   ") +
                    move.args.MoneyNum + " " + unit + "\n";
    const int answer = tradepage::confirm(hub_, alert, "转帐");
    holdConfirmed(answer, std::move(move));
    handleResult(answer, kConfirmTransfer);
}

// Keeps the move only if the question was answered with the default button. An earlier one is
// dropped first, so at most one move waits, and a refused one has its passwords wiped here instead
// of lingering in freed memory.
void ETradeBankView::holdConfirmed(int answer, ConfirmedMove move) {
    dropConfirmed();
    if (answer == ui::AlertDefault) {
        confirmed_ = std::move(move);
    } else {
        secureWipe(move.args.SecPassword);
        secureWipe(move.args.BankPassword);
    }
}

void ETradeBankView::dropConfirmed() {
    if (confirmed_) {
        // Wiping has to precede reset, which releases the strings without clearing their contents.
        secureWipe(confirmed_->args.SecPassword);
        secureWipe(confirmed_->args.BankPassword);
        confirmed_.reset();
    }
}

void ETradeBankView::sendConfirmed() {
    if (!confirmed_) {
        return;
    }
    ConfirmedMove move = std::move(*confirmed_);
    // Emptied before sending, so that a second scheduled run finds nothing and a confirmation
    // sends its move once. sendBank wipes the passwords of the local copy.
    confirmed_.reset();
    sendBank(move.reqIndex, move.args);
}

// The checks for both fund account buttons and for Return in the amount field. The destination is
// looked up later, in doYzzz1.
void ETradeBankView::doYzzz3() {
    if (m_bbusy_) {
        return;
    }
    const YhxxInfo* banks = links();
    if (banks == nullptr || banks->GetYhmxFromzjzh(zczhComboBox_->stringValue()) == nullptr) {
        notice("没有对应的帐号信息", kFocusBank);
        return;
    }
    // A collection takes no amount and may name the same account twice, so these two checks apply
    // to the transfer alone. The amount is only tested here; the value sent is read in doYzzz1.
    if (nZJZZ_ == kFundTransfer) {
        if (!amountAccepted()) {
            return;
        }
        if (zczhComboBox_->stringValue() == zrzhComboBox_->stringValue()) {
            notice("转出帐号与转入帐号不能相同", kFocusDestination);
            return;
        }
    }
    action_.schedule(0, [this] { doYzzz1(); });
}

void ETradeBankView::sendBank(std::int16_t reqIndex, TradeRequestBuilder::BankArgs& args) {
    // Has to come first: without a link onReply runs inside this call, and its stopanimate would
    // do nothing if the page were not yet busy, leaving it disabled afterwards.
    startanimate();
    if (link_) {
        // The request number travels with the callback, because onReply handles the answers to
        // four kinds of request and words them differently.
        link_->sendBank(reqIndex, args,
                        [this, reqIndex](const TradeAnswer& answer) { onReply(reqIndex, answer); });
    } else {
        onReply(reqIndex, {TradeReplyFailure::NotConnected,
                           ParseRecv::localFailure("R", "-102", "交易连接不可用", true)});
    }
    // Sent or not, the passwords leave the page now.
    secureWipe(args.SecPassword);
    secureWipe(args.BankPassword);
    emptyPasswords();
}

// ---- Replies ----

void ETradeBankView::onReply(std::int16_t reqIndex, const TradeAnswer& answer) {
    const ParseRecv& reply = answer.reply;
    // Done for each answer, before success or failure is looked at.
    tradepage::keepSession(hub_, answer);
    // Both are needed: an answer must have come, and it must report success. Otherwise the cases
    // further down tell a refusal from an unknown outcome.
    const bool accepted = answer.answered() && reply.bsucflag;
    const std::string error = reply.psErrorData;
    if (accepted) {
        switch (reqIndex) {
            case kTransferRequest: {
                cleanscreen();
                const std::string serial = reply.getFieldData(0, 1106);
                std::string text = reply.getFieldData(0, 149);
                // With a serial number the page's own text replaces the server's message, since
                // the request is only submitted and the result has to be looked up. Without one
                // the server's message is shown.
                if (!serial.empty()) {
                    const auto& state = hub_.clientinfos();
                    text = state && state->m_nQsbs() == kBrokerWithBankSerialWording
                               ? "银行流水号" + serial + ",请在转帐查询中查看转帐结果"
                               : "转帐请求已提交,请在转帐查询中查看转帐结果!流水号:" + serial;
                }
                // The page stays busy until this alert is answered, so the same form cannot be
                // sent again meanwhile.
                showReplyAlert(text, AfterReply::Clean, true);
                return;
            }
            case kBalanceRequest: {
                emptyPasswords();
                yhyeText_->setStringValue(reply.getFieldData(0, 1109));
                const std::string text = withBreaks(reply.getFieldData(0, 149));
                // With no message there is no alert to end the busy state, so it ends here.
                if (text.empty()) {
                    stopanimate();
                } else {
                    showReplyAlert(text, AfterReply::Nothing, false);
                }
                return;
            }
            case kCollectRequest:
            case kFundTransferRequest:
                cleanscreen();
                // Once the alert is answered, the delegate is told that the balances of the fund
                // accounts are out of date.
                showReplyAlert(asLines(reply.getFieldData(0, 149)), AfterReply::CleanAndRefresh, true);
                return;
            default:
                return;
        }
    }
    const bool collect = reqIndex == kCollectRequest;
    const std::string what = collect ? "资金归集" : "转帐";
    // The failure cases go from the most specific to the plain refusal, and each returns, so the
    // customer is told once. A balance query skips the first three: it moves no money and can
    // simply be asked again.
    if (reqIndex != kBalanceRequest &&
        tradepage::tellSentAtSessionEnd(hub_, answer, tradepage::sentAtSessionEndText(what, "转帐查询"))) {
        stopanimate();
        return;
    }
    if (reqIndex != kBalanceRequest && answer.outcomeUnknown()) {
        // The money may have moved, also when the connection dropped the request without a word:
        // said so, and the amount goes, so that the form does not offer the same move again.
        cleanscreen();
        showReplyAlert(what + "请求已发出,但未收到应答,结果未知,请在转帐查询中查看转帐结果!",
                       AfterReply::Clean, true);
        return;
    }
    // A move refused before it left (or for its session) is said not to have gone, also where the
    // connection marked its refusal not to be shown.
    if (reqIndex != kBalanceRequest && tradepage::tellNotSent(hub_, answer, what)) {
        stopanimate();
        return;
    }
    if (!reply.btipflag) {
        // The connection's own reconnect and offline answers: not shown.
        stopanimate();
        return;
    }
    if (reqIndex == kBalanceRequest) {
        // A figure from an earlier query must not stand beside the news that this one failed.
        yhyeText_->setStringValue("");
        const std::string text = withBreaks(error.empty() ? std::string("查询失败") : error);
        if (text.empty()) {
            stopanimate();
        } else {
            showReplyAlert(text, AfterReply::Nothing, false);
        }
        return;
    }
    // The server's own reason comes first; the fixed wording stands in only if it gave none.
    const std::string reason = !error.empty() ? error : collect ? "资金归集失败" : "转账失败";
    // The amount stays for another try, but the passwords must be typed again, as sendBank has
    // emptied them.
    showReplyAlert(what + "请求失败,证券系统返回的原因:\n" + reason, AfterReply::Nothing, true);
}

// Shows a reply's text and ends the busy state once it is answered. then says what is cleaned or
// refreshed after the answer, and outcome picks the way it is shown: the result of a money move
// through tellOutcome, which gets the handler, anything else as a notice whose answer is passed on
// directly.
void ETradeBankView::showReplyAlert(const std::string& text, AfterReply then, bool outcome) {
    // From the run loop, not from inside the reply's delivery.
    replyAlert_.schedule(0, [this, text, then, outcome] {
        const auto answered = [this, then](int result) {
            // Answered after its session ended: nothing for the page to show or ask again.
            if (result != ui::AlertClosed && then != AfterReply::Nothing) {
                cleanscreen();
            }
            if (result != ui::AlertClosed && then == AfterReply::CleanAndRefresh) {
                refreshpage2();
            }
            // Runs for a closed alert too, or the controls would stay disabled.
            stopanimate();
            handleResult(result, kFocusBank);
        };
        if (outcome) {
            tradepage::tellOutcome(hub_, *this, text, answered);
        } else {
            answered(tradepage::notice(hub_, text));
        }
    });
}

// The one place where an alert's answer is turned into the next step. The alternate button only
// ends the busy state, any other answer but the default does nothing, and the default goes on by
// tag: confirmation tags send the held move, the rest are focus targets.
void ETradeBankView::handleResult(int result, int tag) {
    if (result == ui::AlertAlternate) {
        stopanimate();
        return;
    }
    if (result != ui::AlertDefault) {
        return;
    }
    if (tag == kConfirmTransfer || tag == kConfirmCollect || tag == kConfirmFundTransfer) {
        // What goes out is what the question showed, built before it was asked: the page may have
        // been laid out or emptied while it waited.
        action_.schedule(0, [this] { sendConfirmed(); });
    } else {
        // Waits a moment after the alert before moving the focus to the field to correct.
        refocus_.schedule(kRefocusAfterAlert, [this, tag] { dealErrorFocus(tag); });
    }
}

void ETradeBankView::dealErrorFocus(int tag) {
    // Tags outside this list leave the focus where it is.
    switch (tag) {
        case kFocusBank:
            // Mode 14 hides the bank chooser: the source account is the one to correct.
            focus(this->tag() == kFundAccounts ? zczhComboBox_ : xzyhComboBox_);
            break;
        case kFocusBankPassword:
            focus(yhmmText_);
            break;
        case kFocusFundPassword:
            focus(zjmmText_);
            break;
        case kFocusAmount:
            focus(zzjeText_);
            break;
        case kFocusDestination:
            focus(zrzhComboBox_);
            break;
        default:
            break;
    }
}
