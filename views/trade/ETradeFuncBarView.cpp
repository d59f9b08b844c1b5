/*
 * Builds the controls of the bar once, all hidden, and from then on only moves, shows, hides or
 * refills them. A layout takes two steps: setShowType hides everything and prepares title, dates
 * and chooser for the query type, then resetbarView places the buttons, the count and the funds
 * lines from the page, row and state values set in between. User input leaves by two routes:
 * dates, currency and bank code are written into the hub's records, where a later query can read
 * them, while button clicks and a bank choice call the owner. Client totals and bank links are
 * read from the hub afresh whenever they are needed, so the bar has to cope with a client state
 * that is not there yet.
 */
#include "views/trade/ETradeFuncBarView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "config/MoneyAmount.h"
#include "quote/EGetData.h"
#include "views/trade/TradeDates.h"

namespace {

// Zero width and height mark a control as not placed; placed() tests for exactly that.
constexpr ui::Rect kHidden{};
constexpr double kDateLabelWidth = 70;
constexpr double kPickerWidth = 105;
// Kept clear to the right of each funds line for the controls sharing its row: without page
// buttons, refresh starts at w - 54 and the count ends at w - 58.
constexpr double kFundsLabelMargin = 200;
// Between the rightmost button and the bar's end, and between neighbouring buttons: as the panel's
// strip of buttons keeps them from the window's edge and from each other. Flush with the edge a
// button reads as cut off, and touching buttons read as one.
constexpr double kEndMargin = 14;
constexpr double kButtonGap = 4;
// Distance between the left edges of neighbouring buttons: 40 + 4 = 44.
constexpr double kButtonStep = ETradeFuncBarView::kButtonWidth + kButtonGap;
// Right of the date range: the currency label and chooser of the fund flow, the bank chooser of the
// transfer history.
constexpr double kChooserX = 365;
constexpr double kCurrencyLabelWidth = 40;
constexpr double kCurrencyWidth = 100;
constexpr double kBankWidth = 180;

// The currency chooser's entries and the filter codes they stand for.
constexpr const char* kCurrencyNames[] = {"所有币种", "人民币", "美元", "港币"};
// Runs parallel to kCurrencyNames, so both must keep the same order and length. The index is not
// the code: entry 2, 美元, stands for code 1.
constexpr std::int32_t kCurrencyCodes[] = {ETradeFuncBarView::kAllCurrencies, 0, 1, 2};
constexpr int kCurrencyCount = 4;

constexpr const char* kFundsTitles[3] = {"人民币:", "美  元 :", "港  币 :"};

// A figure that no reply has given shows as unknown, never as a zero.
void showFunds(FundsLineView& line, const st_zjgfinfo& t, std::int32_t bz) {
    // bz picks the title as well as the figure in each array, so it must be 0, 1 or 2.
    line.setLine(kFundsTitles[bz], {{"余额", amountText(t.ye[bz], bz)},
                                    {"可用", amountText(t.keyong[bz], bz)},
                                    {"可取", amountText(t.kqzj[bz], bz)},
                                    {"股票市值", amountText(t.zsz[bz], bz)},
                                    {"资产", amountText(t.zzc[bz], bz)},
                                    {"盈亏", amountText(t.fdyk[bz], bz)}});
}

// These types get the 查询 title and the reset of the dates. Being listed does not by itself show
// the date range; setShowType decides that separately.
bool isHistoryType(std::int32_t type) {
    switch (type) {
        case 15:
        case 57:
        case 58:
        case 60:
        case 61:
        case 108:
            return true;
        default:
            return false;
    }
}

}  // namespace

ETradeFuncBarView::ETradeFuncBarView(const ui::Rect& frame, EGetData& hub, AppClock& clock,
                                     barViewDelegate& owner)
    : EUBase(frame, hub), hub_(hub), clock_(clock), owner_(owner), viewRect_(frame) {
    // Both kinds of button end at the owner: toOwner true calls buttonClick (paging), false calls
    // getButtonClick (refresh and cancel). The tag is read from the sender at the click, so the
    // number given here is what the owner receives.
    const auto button = [this](const char* title, std::int32_t tag, bool toOwner) {
        auto* b = new ui::Button(kHidden, title);
        b->setTag(tag);
        if (toOwner) {
            b->setAction([this](ui::Button& sender) { owner_.buttonClick(sender.tag()); });
        } else {
            b->setAction([this](ui::Button& sender) { owner_.getButtonClick(sender.tag()); });
        }
        addSubview(b);
        return b;
    };
    nextPageButton_ = button("下页", 2, true);
    prePageButton_ = button("上页", 3, true);
    firstPageButton_ = button("首页", 1, true);
    lastPageButton_ = button("尾页", 4, true);
    refreshButton_ = button("刷新", 5, false);
    chedanButton_ = button("撤单", 6, false);
    const auto label = [this](const char* text) {
        auto* l = new ui::Label(kHidden, text);
        l->setTextColor(ui::Color::black());
        addSubview(l);
        return l;
    };
    pageInfoLabel_ = label("");
    pageInfoLabel_->setFontSize(13);
    const auto fundsLine = [this] {
        auto* line = new FundsLineView(kHidden);
        addSubview(line);
        return line;
    };
    rmbInfoLabel_ = fundsLine();
    myInfoLabel_ = fundsLine();
    gbInfoLabel_ = fundsLine();
    sDateLabel_ = label("起始日期:");
    eDateLabel_ = label("终止日期:");
    zjlsBzLabel_ = label("币种:");
    const std::int32_t today = tradedates::yyyymmdd(clock_.now());
    // The member function pointer lets one builder serve both pickers; each change writes only its
    // own end of the range.
    const auto picker = [this, today](void (ETradeFuncBarView::*change)()) {
        auto* p = new ui::DatePicker(kHidden);
        p->setMaxDate(today);
        p->setAction([this, change](ui::DatePicker&) { (this->*change)(); });
        addSubview(p);
        return p;
    };
    sDate_ = picker(&ETradeFuncBarView::sDateChange);
    eDate_ = picker(&ETradeFuncBarView::eDateChange);
    const auto chooser = [this](int tag) {
        auto* box = new ui::ComboBox(kHidden, false);
        box->setTag(tag);
        box->setDataSource(this);
        box->setSelectionHandler([this](ui::ComboBox& chosen) { comboBoxSelectionDidChange(chosen); });
        addSubview(box);
        return box;
    };
    bankComboBox_ = chooser(0);
    bzComboBox_ = chooser(kCurrencyTag);
    bzComboBox_->reloadData();
    bzComboBox_->selectItemAtIndex(0);
    // Written directly, so that the hub's filter matches the chooser's first entry without relying
    // on the selection handler having run.
    hub_.queryDates().nzjlsBZ = kAllCurrencies;
    clearAllView();
}

ETradeFuncBarView::~ETradeFuncBarView() = default;

bool ETradeFuncBarView::placed(const QWidget& control) {
    // isHidden() tells whether the control itself was hidden, so a control laid out in a bar that
    // is not on screen yet still counts as placed.
    const ui::Rect r = ui::widgetFrame(control);
    return !control.isHidden() && r.width > 0 && r.height > 0;
}

void ETradeFuncBarView::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    viewRect_ = frame;
}

void ETradeFuncBarView::clearAllView() {
    // A control added to the bar has to join this list too, or it stays on show when the query
    // type changes.
    for (QWidget* control : std::initializer_list<QWidget*>{
             nextPageButton_, prePageButton_, firstPageButton_, lastPageButton_, refreshButton_,
             chedanButton_, pageInfoLabel_, rmbInfoLabel_, myInfoLabel_, gbInfoLabel_, sDate_, eDate_,
             sDateLabel_, eDateLabel_, zjlsBzLabel_, bankComboBox_, bzComboBox_}) {
        ui::setWidgetFrame(*control, kHidden);
        control->hide();
    }
}

void ETradeFuncBarView::setShowType(std::int32_t type) {
    clearAllView();
    // Compared before showType_ is overwritten. showType_ starts at -1, so the first history query
    // counts as a change and gets its dates.
    const bool changed = type != showType_;
    showType_ = type;
    switch (type) {
        case 2:
        case 6:
        case 7:
        case 10:
        case 11:
        case 12:
        case 59:
        case 100:
            refreshButton_->setTitle("刷新");
            return;
        default:
            break;
    }
    if (!isHistoryType(type)) {
        return;
    }
    refreshButton_->setTitle("查询");
    if (changed) {
        resetDates();
    }
    // Type 108 shows the range regardless; for the other history types the owner decides through
    // IsLscxFlag.
    if (type == 108 || owner_.IsLscxFlag()) {
        showDates();
    }
    if (type == 15) {
        chooseFirstBankLink();
        // The links may have come since the last show; the chooser names the chosen one.
        bankComboBox_->reloadData();
        const auto links = bankLinks();
        const auto chosen = std::find_if(links.begin(), links.end(), [this](const auto& link) {
            return m_pyhmx_ && link.first == *m_pyhmx_;
        });
        // The position in links is also the chooser's row, because itemAt reads the same list in
        // the same order. A chosen code that is no longer among the links gives -1, no selection.
        bankComboBox_->selectItemAtIndex(chosen == links.end() ? -1
                                                               : static_cast<int>(chosen - links.begin()));
    }
    // Must follow showDates: showChooser takes its x from whether the end date picker is placed.
    showChooser();
}

// Makes a new list of code and name pairs at each call, so the rows follow the client state of the
// moment. A link lacking a code or name stays in with an empty string, which keeps row numbers in
// step with the links.
std::vector<std::pair<std::string, std::string>> ETradeFuncBarView::bankLinks() const {
    std::vector<std::pair<std::string, std::string>> links;
    const auto& state = hub_.clientinfos();
    if (!state || !state->yhxxs().yhmxs()) {
        return links;
    }
    for (const Yhxxmx& link : *state->yhxxs().yhmxs()) {
        links.emplace_back(link.yhdm().value_or(""), link.yhmc().value_or(""));
    }
    return links;
}

int ETradeFuncBarView::numberOfItems(ui::ComboBox& box) {
    if (box.tag() == kCurrencyTag) {
        return kCurrencyCount;
    }
    return static_cast<int>(bankLinks().size());
}

// Out-of-range rows give an empty string, since the links may have become fewer since the chooser
// last asked for their number.
std::string ETradeFuncBarView::itemAt(ui::ComboBox& box, int index) {
    if (index < 0) {
        return {};
    }
    if (box.tag() == kCurrencyTag) {
        return index < kCurrencyCount ? kCurrencyNames[index] : std::string();
    }
    const auto links = bankLinks();
    if (static_cast<std::size_t>(index) >= links.size()) {
        return {};
    }
    const auto& [code, name] = links[static_cast<std::size_t>(index)];
    return code + "  " + name;
}

void ETradeFuncBarView::comboBoxSelectionDidChange(ui::ComboBox& box) {
    const int index = box.indexOfSelectedItem();
    if (box.tag() == kCurrencyTag) {
        // With no valid selection the last filter stays. A choice of 港币, index 3, stores code 2;
        // no query is started, unlike for a bank.
        if (index >= 0 && index < kCurrencyCount) {
            m_bzdm_ = kCurrencyCodes[index];
            hub_.queryDates().nzjlsBZ = m_bzdm_;
        }
        return;
    }
    const auto links = bankLinks();
    if (index >= 0 && static_cast<std::size_t>(index) < links.size()) {
        m_pyhmx_ = links[static_cast<std::size_t>(index)].first;
        hub_.tradeInput().yhdm = *m_pyhmx_;
    } else {
        m_pyhmx_.reset();
    }
    // Tag 5 is the refresh button's, so choosing a bank acts on the owner like a click on 查询.
    owner_.getButtonClick(5);
}

void ETradeFuncBarView::showChooser() {
    const double h = viewRect_.height;
    // The end date picker reaches to 255 + 105 = 360, so the chooser starts 5 further on; without
    // the dates it moves to the left edge.
    const double x = placed(*eDate_) ? kChooserX : 0;
    const auto place = [](QWidget* control, const ui::Rect& r) {
        ui::setWidgetFrame(*control, r);
        control->show();
    };
    if (showType_ == 15) {
        place(bankComboBox_, {x, 2, kBankWidth, h - 4});
    } else if (showType_ == 60) {
        place(zjlsBzLabel_, {x, 2, kCurrencyLabelWidth, h - 8});
        place(bzComboBox_, {x + kCurrencyLabelWidth, 2, kCurrencyWidth, h - 4});
    }
}

void ETradeFuncBarView::resetDates() {
    using namespace std::chrono;
    const AppClock::TimePoint now = clock_.now();
    sDate_->setDateValue(tradedates::yyyymmdd(now - hours(24)));
    eDate_->setDateValue(tradedates::yyyymmdd(now));
    // Called explicitly so that the hub receives the new range even if setting a picker's value
    // from code does not run its action.
    sDateChange();
    eDateChange();
}

void ETradeFuncBarView::showDates() {
    const double h = viewRect_.height;
    const auto place = [](QWidget* control, const ui::Rect& r) {
        ui::setWidgetFrame(*control, r);
        control->show();
    };
    place(sDateLabel_, {0, 2, kDateLabelWidth, h - 8});
    place(sDate_, {70, 2, kPickerWidth, h - 4});
    place(eDateLabel_, {185, 2, kDateLabelWidth, h - 8});
    place(eDate_, {255, 2, kPickerWidth, h - 4});
}

void ETradeFuncBarView::chooseFirstBankLink() {
    // An earlier choice is kept, so showing the transfer history again does not go back to the
    // first bank.
    if (m_pyhmx_) {
        return;
    }
    const auto& state = hub_.clientinfos();
    if (!state || !state->yhxxs().yhmxs() || state->yhxxs().yhmxs()->empty()) {
        return;
    }
    const std::string code = state->yhxxs().yhmxs()->front().yhdm().value_or("");
    m_pyhmx_ = code;
    hub_.tradeInput().yhdm = code;
}

void ETradeFuncBarView::sDateChange() {
    hub_.queryDates().nStartDate = sDate_->dateValue();
}

void ETradeFuncBarView::eDateChange() {
    hub_.queryDates().nEndDate = eDate_->dateValue();
}

// The cursor is the left edge of the next free button slot and moves left by one step per slot
// used. pageIndex_ counts from 0, so the last page is nmaxpage_ - 1.
double ETradeFuncBarView::layPagesAndCount(double cursor, double y, double height) {
    const auto place = [](QWidget* control, const ui::Rect& r) {
        ui::setWidgetFrame(*control, r);
        control->show();
    };
    const auto hide = [](QWidget* control) {
        ui::setWidgetFrame(*control, kHidden);
        control->hide();
    };
    const double buttonHeight = viewRect_.height - 4;
    if (nmaxpage_ >= 2) {
        // With two pages only one direction is possible at a time, so both buttons share a single
        // slot.
        if (nmaxpage_ == 2) {
            if (pageIndex_ >= 1) {
                place(prePageButton_, {cursor, 2, kButtonWidth, buttonHeight});
                hide(nextPageButton_);
            } else {
                hide(prePageButton_);
                place(nextPageButton_, {cursor, 2, kButtonWidth, buttonHeight});
            }
            cursor -= kButtonStep;
        } else {
            place(nextPageButton_, {cursor, 2, kButtonWidth, buttonHeight});
            place(prePageButton_, {cursor - kButtonStep, 2, kButtonWidth, buttonHeight});
            // Two slots are used up even when one button is hidden below, so the other button and
            // the count stay put while the user pages. With 3 pages, page 0 hides 上页 and page 2
            // hides 下页.
            cursor -= 2 * kButtonStep;
            if (pageIndex_ >= nmaxpage_ - 1) {
                hide(nextPageButton_);
            } else if (pageIndex_ == 0) {
                hide(prePageButton_);
            }
        }
    }
    std::string count;
    // The order matters: a running query hides an earlier failure, and either of them hides the
    // row count. A page count of -1 leaves the text empty.
    if (querying_) {
        count = kQueryingText;
    } else if (failed_) {
        count = kFailedText;
    } else if (nmaxpage_ == 0) {
        count = "共0条";
    } else if (nmaxpage_ != -1) {
        count = "共" + std::to_string(ntotalline_) + "条";
    }
    pageInfoLabel_->setStringValue(count);
    const double width = std::trunc(ui::measureText(count, kCountFontSize).width);
    // The count ends a gap short of the leftmost button placed.
    const double right = cursor + kButtonWidth;
    place(pageInfoLabel_, {right - width, y, width, height});
    return right;
}

void ETradeFuncBarView::resetbarView() {
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    const auto place = [](QWidget* control, const ui::Rect& r) {
        ui::setWidgetFrame(*control, r);
        control->show();
    };
    // Funds take a separate path because their bar may be several rows high; layFundsLines places
    // the refresh button and the count itself.
    if (showType_ == 6) {
        layFundsLines();
        return;
    }
    place(refreshButton_, {w - kEndMargin - kButtonWidth, 2, kButtonWidth, h - 4});
    // For w = 600 the refresh button starts at 546 and the cursor at 502, so without further
    // buttons the count ends at 542, 4 short of the button.
    double cursor = w - kEndMargin - kButtonWidth - kButtonStep;
    if (showType_ == 7 || showType_ == 119) {
        place(chedanButton_, {cursor, 2, kButtonWidth, h - 4});
        cursor -= kButtonStep;
    }
    layPagesAndCount(cursor, 2, h - 4);
}

std::array<bool, 3> ETradeFuncBarView::fundsCurrencies(const st_zjgfinfo& totals) const {
    std::array<bool, 3> shown{};
    for (std::int32_t bz = 0; bz < 3; ++bz) {
        const auto i = static_cast<std::size_t>(bz);
        // A known total of zero drops the line even for a currency held before; only an unknown
        // total falls back on heldCurrencies_.
        shown[i] = totals.zzc[bz] > 0 || (!knownAmount(totals.zzc[bz]) && heldCurrencies_[i]);
    }
    return shown;
}

// Uses the same rule and the same minimum of one as layFundsLines but changes nothing, so the
// height needed can be asked for before the layout.
std::int32_t ETradeFuncBarView::fundsLinesDue() const {
    const auto& state = hub_.clientinfos();
    const auto shown = fundsCurrencies(state ? state->stzjgf() : st_zjgfinfo{});
    return std::max<std::int32_t>(static_cast<std::int32_t>(std::count(shown.begin(), shown.end(), true)), 1);
}

void ETradeFuncBarView::layFundsLines() {
    const double w = viewRect_.width;
    const double h = viewRect_.height;
    const auto& state = hub_.clientinfos();
    const st_zjgfinfo totals = state ? state->stzjgf() : st_zjgfinfo{};
    const std::array<bool, 3> shown = fundsCurrencies(totals);
    FundsLineView* lines[3] = {rmbInfoLabel_, myInfoLabel_, gbInfoLabel_};
    // A currency shown before and not now must not stay on top of the lines that are.
    for (FundsLineView* label : lines) {
        ui::setWidgetFrame(*label, kHidden);
        label->hide();
    }
    // Lines are stacked from h - 25 towards 0, and skipped currencies leave no gap: with h = 50,
    // RMB and HKD alone stand at 25 and 0.
    double y = h - kBarHeight;
    double lowest = y;
    fundsLines_ = 0;
    for (std::int32_t bz = 0; bz < 3; ++bz) {
        // Remembered here for later layouts, where this currency's total may be unknown. Nothing
        // in the bar sets it back to false.
        if (totals.zzc[bz] > 0) {
            heldCurrencies_[static_cast<std::size_t>(bz)] = true;
        }
        if (shown[static_cast<std::size_t>(bz)]) {
            showFunds(*lines[bz], totals, bz);
            ui::setWidgetFrame(*lines[bz], {0, y, w - kFundsLabelMargin, kBarHeight});
            lines[bz]->show();
            lowest = y;
            y -= kBarHeight;
            ++fundsLines_;
        }
    }
    // With no currency to show, the RMB line still appears, so the bar never has fewer than one
    // line.
    if (fundsLines_ == 0) {
        showFunds(*rmbInfoLabel_, totals, 0);
        ui::setWidgetFrame(*rmbInfoLabel_, {0, y, w - kFundsLabelMargin, kBarHeight});
        rmbInfoLabel_->show();
        lowest = y;
        fundsLines_ = 1;
    }
    // One font size for every line: the largest in which each of them fits.
    double shared = FundsLineView::kLargestFontSize;
    for (FundsLineView* line : lines) {
        // Lines not on show are left out, or text kept from an earlier layout could shrink the
        // visible ones.
        if (placed(*line)) {
            shared = std::min(shared, line->fittingFontSize());
        }
    }
    for (FundsLineView* line : lines) {
        line->setLargestFontSize(shared);
    }
    // The refresh button, page buttons and count share the row of the last line placed, whatever
    // the number of lines.
    ui::setWidgetFrame(*refreshButton_, {w - kEndMargin - kButtonWidth, lowest + 2, kButtonWidth, kBarHeight - 4});
    refreshButton_->show();
    layPagesAndCount(w - kEndMargin - kButtonWidth - kButtonStep, lowest, kBarHeight);
}

void ETradeFuncBarView::draw(ui::Canvas& canvas, const ui::Rect&) {
    canvas.setFillColor(ui::Color::calibrated(218.0 / 255, 218.0 / 255, 218.0 / 255));
    // Fills the whole bar rather than just the part to be redrawn.
    canvas.fillRect(bounds());
}
