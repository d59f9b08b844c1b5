/*
 * Runs the order form of a trading client: rows for account, code, price and quantity, a quote
 * table beside them, and three panels laid over the form for a share transfer (kind 8), a cash
 * repayment (22) and a return of shares (23). What the customer enters goes to figures_, which
 * looks up the code and calls back into the form to show name, maximum, funds and quote. An order
 * runs from doneButtonClick through the checks and the confirmation in doBuySell, is kept in
 * confirmed_, is sent from the run loop by doBuySell2 and ends in onOrderResult. Two pieces of
 * state join these asynchronous steps: answerFocus_ names the field an answer may still move the
 * focus from, and orderOwed_ marks an order asked for before its figures had come. Handlers of
 * customer input clear both, so a late answer neither pulls the focus away nor submits a changed
 * entry.
 */
#include "views/trade/ETradeWTView.h"

#include <QColor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "platform/ui/Alert.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Window.h"
#include "quote/EGetData.h"
#include "quote/HqSnapshot.h"
#include "trade/TradeReplies.h"
#include "views/base/OperProcessDelegate.h"
#include "views/base/showBodyDelegate.h"
#include "views/trade/BodyDelegate.h"
#include "views/trade/detail/PageHub.h"

namespace {

using namespace orderform;

constexpr double kRowHeight = 26;
constexpr double kPanelWidth = 230;
constexpr double kQuoteLeft = 232;
constexpr int kCodeLength = 6;
constexpr double kNameFontSize = 15;
constexpr double kSmallestNameFontSize = 10;
constexpr std::int16_t kOrderRequest = 9;
constexpr std::int16_t kTransferRequest = 111;
constexpr std::int16_t kRepaymentDataRequest = 113;
constexpr std::int16_t kRepaymentRequest = 114;
// Alert tags: 0 the confirmation, 4 an order's result.
constexpr int kConfirmTag = 0;
// Tags 1 to 3 come as bare numbers from the checks: dealErrorFocus takes 1 to the code field, 2 to
// the price and 3 to the quantity. A new tag needs a case there, or the focus stays where the
// alert left it.
constexpr int kResultTag = 4;

const ui::Color kFieldGrey = ui::Color::calibrated(218.0 / 255, 218.0 / 255, 218.0 / 255);
const ui::Color kPanelGrey = ui::Color::calibrated(231.0 / 255, 231.0 / 255, 231.0 / 255);
const ui::Color kSellGreen = ui::Color::calibrated(0, 192.0 / 255, 0);

// Listed from the top row down, with the lowest sell and the highest buy next to each other in the
// middle. dealPKArray indexes this by row, and willDisplayCell counts on the first five being the
// sells.
const char* const kLevelNames[] = {"卖五", "卖四", "卖三", "卖二", "卖一",
                                   "买一", "买二", "买三", "买四", "买五"};

// Reads the number at the start of the text and ignores what follows it. Empty or unreadable text
// gives 0, so callers must treat 0 as "no amount".
double number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// Stops at the first character that is no digit: "300.5" gives 300 and an empty text gives 0. It
// cannot tell a whole number from a cut one, so a typed quantity is checked with wholeQuantityText
// first.
std::int64_t whole(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

void setShown(QWidget* widget, bool visible) {
    widget->setVisible(visible);
}

// Skips the move when the parent is already right, so repeated layouts do not reorder the
// children. The widget is shown explicitly because Qt hides a widget when it changes parents, and
// an earlier kind may have hidden it too.
void moveInto(ui::View* parent, QWidget* widget) {
    if (widget->parentWidget() != parent) {
        parent->addSubview(widget);
    }
    widget->setVisible(true);
}

void colourButton(ui::Button& button, const std::string& title, bool buy) {
    button.setTitle(title);
    // Through the palette: a style sheet would give the button a palette of its own at every switch.
    button.setTitleColor(buy ? ui::Color::red() : kSellGreen);
}

bool timedOut(const TradeAnswer& answer) {
    return answer.reply.IsTimeOut();
}

// Tells of every key pressed in a field that types a character other than a digit.
class NonDigitKeys : public QObject {
public:
    // The filter is a child of the object passed as parent and is deleted with it, so the callback
    // must stay valid as long as that object lives.
    NonDigitKeys(QObject* parent, std::function<void()> typed) : QObject(parent), typed_(std::move(typed)) {}

protected:
    // Only watches: the event is passed on, so the field still handles the key itself. Return,
    // Backspace and shortcuts carry control characters or no text and are not reported. Pasted
    // text brings no such key either, which is one reason doneButtonClick checks the whole text
    // again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit()) {
                typed_();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> typed_;
};

}  // namespace

// The order of the body matters. The link is opened before figures_ is built, because figures_
// gets a pointer to it, or null if no link was opened. Tag -1 makes tradeType() fall back to the
// hub's kind until a page sets its own. setFrame comes last because its layout touches every
// control that buildControls creates.
ETradeWTView::ETradeWTView(const ui::Rect& frame, EGetData& hub, AppClock& clock, int showType)
    : TradePage(frame, hub),
      hub_(hub),
      showType_(showType),
      leftBlankWidth_(showType == kPanel ? 2 : 5),
      viewRect_(frame),
      refocus_(clock),
      submit_(clock),
      owed_(clock) {
    tradepage::openLink(link_, hub);
    figures_ = std::make_unique<OrderFigures>(hub, link_ ? &*link_ : nullptr,
                                              static_cast<OrderFigures::Form&>(*this));
    TradePage::setTag(-1);
    buildControls();
    setFrame(frame);
}

// The fields are child widgets, so they are deleted by the base class after this part of the
// object is gone. A focus change during that teardown would otherwise call back into a destroyed
// form.
ETradeWTView::~ETradeWTView() {
    for (CustonTextField* field : {gpcodeText_, gppriceText_, gpnumText_, xjhkpriceText_}) {
        field->focusDelegate = nullptr;
    }
}

// ---- building and layout

ui::Rect ETradeWTView::band(int k, double x, double width) const {
    // Rows count from 1 at the top while y grows upwards, so y is the bottom edge of the row. In a
    // form 300 high, row 1 starts at 300 - 26 - 5 = 269 and row 2 at 243.
    return {x, viewRect_.height - kRowHeight * k - 5, width, kRowHeight};
}

ui::Rect ETradeWTView::row(int k, double x, double width, double height) const {
    // The same row raised by 2, for controls with a height of their own, so that they line up with
    // the captions that band() places.
    return {x, viewRect_.height - kRowHeight * k - 5 + 2, width, height};
}

ui::Label* ETradeWTView::makeCaption(ui::View* parent, const std::string& text, int) {
    auto* label = new ui::Label(ui::Rect{}, text);
    label->setFontSize(14);
    label->setTextColor(ui::Color::black());
    parent->addSubview(label);
    return label;
}

ui::Label& ETradeWTView::caption(int tag) const {
    // Valid for tags 564 to 570 only; tag 567 gives captions_[3], the price caption. Any other tag
    // reads outside the array.
    return *captions_[tag - 564];
}

// Creates each control with an empty rectangle; the positions come from setFrame and dealBorS.
// Each control is added to a parent view, which then owns it. The order of creation inside a panel
// is significant, because dealBarView hands out rows in the order in which it finds the children.
void ETradeWTView::buildControls() {
    const char* const names[] = {
        "股东代码:", "证券代码:", "报价方式:", "买入价格:", "可用资金:", "最大可买:", "买入数量:"};
    // The index is the caption's identity from here on: 3 is the price, 4 the funds, 5 the maximum
    // and 6 the quantity. dealBorS and applyCaptions address them by these numbers, so a new
    // caption cannot simply be put in between.
    for (int i = 0; i < 7; ++i) {
        captions_[i] = makeCaption(this, names[i], 564 + i);
    }
    // The data source tells the boxes apart by address, not by tag, so several of them can share
    // tag 0.
    const auto makeBox = [this](int tag) {
        auto* box = new CustonComboBox(ui::Rect{}, false);
        box->setTag(tag);
        box->setDataSource(this);
        return box;
    };
    // The tag is what getEnter switches on when Return is pressed, and the focus delegate is what
    // the destructor clears. A field added here needs a place in both.
    const auto makeField = [this](int tag, const customTextFieldFormatter& formatter) {
        auto* field = new CustonTextField(ui::Rect{});
        field->setTag(tag);
        field->setEditable(true);
        field->setBordered(true);
        field->setBackgroundColor(ui::Color::white());
        field->setTextColor(ui::Color::black());
        field->setFormatter(formatter);
        field->focusDelegate = this;
        return field;
    };
    const auto makeValue = [](double fontSize) {
        auto* field = new ui::TextField(ui::Rect{});
        field->setEditable(false);
        field->setBordered(false);
        field->setBackgroundColor(kFieldGrey);
        field->setFontSize(fontSize);
        return field;
    };
    const auto makeUnit = [this](const std::string& text) {
        auto* label = new ui::Label(ui::Rect{}, text);
        label->setFontSize(14);
        addSubview(label);
        return label;
    };

    gddmCombobox_ = makeBox(kAccountTag);
    gddmCombobox_->setSelectionHandler(
        [this](ui::ComboBox& box) { chooseAccount(box.indexOfSelectedItem()); });
    gpcodeText_ = makeField(kCodeTag, {.maxLength = kCodeLength});
    // textEdited fires for the customer's typing only, not for text set by code. A code put in
    // through setGpcodeText therefore starts no lookup by itself; onviewWillAppear does that.
    QObject::connect(gpcodeText_, &QLineEdit::textEdited, gpcodeText_, [this] { codeEdited(); });
    gpnameLabel_ = new ui::Label(ui::Rect{});
    gpnameLabel_->setFontSize(kNameFontSize);
    bjfsCombobox_ = makeBox(kPriceTypeTag);
    bjfsCombobox_->setSelectionHandler(
        [this](ui::ComboBox& box) { choosePriceType(box.indexOfSelectedItem()); });
    gppriceText_ = makeField(kPriceTag, {.maxLength = 9, .showDot = true});
    QObject::connect(gppriceText_, &QLineEdit::textEdited, gppriceText_, [this] { priceEdited(); });
    // editingFinished comes on Return or when the field loses the focus, so OnGpMaxBuySell runs
    // for a finished price and not at every key.
    QObject::connect(gppriceText_, &QLineEdit::editingFinished, gppriceText_, [this] { OnGpMaxBuySell(); });
    priceStepper_ = new ui::Stepper(ui::Rect{});
    // This value is no price: the stepper's handler reads only the direction of the last click and
    // steps the text in the field.
    priceStepper_->setValue(50);
    priceStepper_->setAction([this](ui::Stepper&) { priceChange(); });
    priceUnit_ = makeUnit("元");
    xjwtLabel_ = new ui::Label(ui::Rect{}, "市价委托");
    xjwtLabel_->setBackgroundColor(kFieldGrey);
    moneynumText_ = makeValue(13);
    maxbuysellLabel_ = makeValue(13);
    allnumButton_ = new ui::Button(ui::Rect{}, "全部");
    allnumButton_->setAction([this](ui::Button&) { allNumClick(); });
    gpnumdwLabel_ = makeUnit("股");
    gpnumText_ = makeField(kQuantityTag, {.maxLength = 9});
    QObject::connect(gpnumText_, &QLineEdit::textEdited, gpnumText_, [this] {
        customerTookFocus();
        entryChanged();
    });
    // A key that types no digit (a '.', a letter) means the customer is typing something else than a
    // quantity: what the field holds is no longer read as one, until it is emptied.
    gpnumText_->installEventFilter(new NonDigitKeys(gpnumText_, [this] { refuseQuantity(true); }));
    // textChanged, unlike textEdited, also fires when code empties the field. The refusal is thus
    // lifted as well after doneButtonClick or cleanscreen has cleared the quantity.
    QObject::connect(gpnumText_, &QLineEdit::textChanged, gpnumText_, [this](const QString& text) {
        if (text.isEmpty()) {
            refuseQuantity(false);
        }
    });
    numStepper_ = new ui::Stepper(ui::Rect{});
    numStepper_->setValue(50);
    numStepper_->setAction([this](ui::Stepper&) { numChange(); });
    gpnumdwLabel2_ = makeUnit("股");
    doneButton_ = new ui::Button(ui::Rect{}, "买入下单");
    doneButton_->setAction([this](ui::Button&) { doneButtonClick(); });
    for (QWidget* w : std::initializer_list<QWidget*>{
             gddmCombobox_, gpcodeText_, gpnameLabel_, bjfsCombobox_, gppriceText_, priceStepper_, xjwtLabel_,
             moneynumText_, maxbuysellLabel_, allnumButton_, gpnumText_, numStepper_, doneButton_}) {
        addSubview(w);
    }
    gpcodeText_->setNextKeyView(gppriceText_);
    gppriceText_->setNextKeyView(gpnumText_);

    quoteScroll_ = new ui::ScrollView(ui::Rect{});
    quoteScroll_->setHasVerticalScroller(false);
    quoteScroll_->setHasHorizontalScroller(false);
    quoteScroll_->setDrawsBackground(false);
    quoteTable_ = new myTableView2(ui::Rect{});
    quoteTable_->addColumn("name", "", 40);
    quoteTable_->addColumn("price", "", 70);
    quoteTable_->addColumn("vol", "", 70);
    quoteTable_->setHeaderVisible(false);
    quoteTable_->setGridColor(ui::Color::lightGray());
    quoteTable_->setBackgroundColor(ui::Color::clear());
    quoteTable_->setRowHeight(22);
    quoteTable_->setDataSource(this);
    quoteTable_->setDelegate(this);
    quoteTable_->setAction([this](ui::TableView& table) { singleClick(table.clickedRow()); });
    quoteScroll_->setDocumentView(quoteTable_);
    addSubview(quoteScroll_);

    // The panels fill their own background because they lie over the form's rows: for a transfer
    // the price row stays visible behind the panel and must not shine through. They start hidden,
    // and dealBorS shows the one that belongs to the kind.
    const auto makePanel = [this] {
        auto* panel = new ui::View(ui::Rect{});
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window,
                         QColor::fromRgbF(float(kPanelGrey.r), float(kPanelGrey.g), float(kPanelGrey.b)));
        panel->setPalette(palette);
        panel->setVisible(false);
        addSubview(panel);
        return panel;
    };
    const auto panelButton = [this](ui::View* panel, const std::string& title) {
        auto* button = new ui::Button(ui::Rect{}, title);
        button->setAction([this](ui::Button&) { doneButtonClick(); });
        panel->addSubview(button);
        return button;
    };

    dbphzView_ = makePanel();
    // The captions are made in row order from the top, and each ends in ':'. dealBarView
    // recognises a row caption by that colon, so a text without it would get no place.
    for (const char* text : {"划转方向:", "信用股东:", "普通股东:", "证券代码:", "最大可划:", "划转数量:"}) {
        makeCaption(dbphzView_, text, 0);
    }
    HZFXCombobox_ = makeBox(0);
    HZFXCombobox_->setSelectionHandler([this](ui::ComboBox& box) { HZFXChange(box.indexOfSelectedItem()); });
    PTgddmCombobox_ = makeBox(0);
    dbphzView_->addSubview(HZFXCombobox_);
    dbphzView_->addSubview(PTgddmCombobox_);
    panelButton(dbphzView_, "下  单");

    xqhqView_ = makePanel();
    for (const char* text : {"股东代码:", "证券代码:", "最大可还:", "还券数量:"}) {
        makeCaption(xqhqView_, text, 0);
    }
    panelButton(xqhqView_, "下  单");

    xjhkView_ = makePanel();
    for (const char* text : {"币    种:", "可用金额:", "需还款额:", "还款金额:"}) {
        makeCaption(xjhkView_, text, 0);
    }
    BZCombobox_ = makeBox(0);
    xjhkView_->addSubview(BZCombobox_);
    kyjeLabel_ = makeValue(15);
    xhkeLabel_ = makeValue(13);
    xjhkView_->addSubview(kyjeLabel_);
    xjhkView_->addSubview(xhkeLabel_);
    // Must be created before the panel's confirm button: dealBarView places the first button it
    // finds beside the amount due and the next one at the bottom.
    auto* allMoney = new ui::Button(ui::Rect{}, "全部");
    allMoney->setAction([this](ui::Button&) { xjhkAllMoneyButton(); });
    xjhkView_->addSubview(allMoney);
    // Its own tag: edits of the amount are no price edits.
    xjhkpriceText_ = makeField(kRepaymentTag, {.maxLength = 9, .showDot = true});
    xjhkView_->addSubview(xjhkpriceText_);
    xjhkpriceStepper_ = new ui::Stepper(ui::Rect{});
    xjhkpriceStepper_->setValue(50);
    xjhkpriceStepper_->setAction([this](ui::Stepper&) { xjhkpriceChange(); });
    xjhkView_->addSubview(xjhkpriceStepper_);
    // One unit label for the amount due and one for the amount to repay; dealBarView gives them
    // rows 3 and 4 in the order found.
    for (int i = 0; i < 2; ++i) {
        auto* yuan = new ui::Label(ui::Rect{}, "元");
        yuan->setFontSize(14);
        xjhkView_->addSubview(yuan);
    }
    panelButton(xjhkView_, "确定");
    for (ui::ComboBox* box :
         {static_cast<ui::ComboBox*>(HZFXCombobox_), static_cast<ui::ComboBox*>(BZCombobox_)}) {
        box->reloadData();
        box->selectItemAtIndex(0);
    }
    // Set as text rather than by selecting an item, so that it shows even while the list for the
    // current market is empty.
    bjfsCombobox_->setStringValue("限价委托");
}

void ETradeWTView::setFrame(const ui::Rect& frame) {
    // viewRect_ has to be taken over before dealBarView, since every row position is counted from
    // its height.
    TradePage::setFrame(frame);
    viewRect_ = frame;
    dealBarView();
    setNeedsDisplay();
    quoteTable_->reloadData();
}

// Places the panels' own controls; the stock rows follow the kind (dealBorS).
void ETradeWTView::dealBarView() {
    // Runs on every change of frame. It finds the panels' captions and buttons by walking through
    // their children, then leaves the rows shared between the kinds to dealBorS.
    const double h = viewRect_.height;
    for (ui::View* panel : {dbphzView_, xqhqView_, xjhkView_}) {
        ui::setWidgetFrame(*panel, {0, 0, kPanelWidth, h});
        int k = 1;
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* label = dynamic_cast<ui::Label*>(child);
                label != nullptr && label->text().endsWith(':')) {
                ui::setWidgetFrame(*label, band(k++, leftBlankWidth_, 70));
            }
        }
    }
    ui::setWidgetFrame(*HZFXCombobox_, band(1, 70, 140));
    ui::setWidgetFrame(*PTgddmCombobox_, band(3, 70, 140));
    ui::setWidgetFrame(*BZCombobox_, band(1, 70, 140));
    ui::setWidgetFrame(*kyjeLabel_, band(2, 70, 140));
    ui::setWidgetFrame(*xhkeLabel_, row(3, 70, 100));
    ui::setWidgetFrame(*xjhkpriceText_, row(4, 70, 120));
    ui::setWidgetFrame(*xjhkpriceStepper_, row(4, 190, 20));
    // Counters instead of members: the first unit label goes to row 3 and the second to row 4, the
    // first button to row 3 and the second to row 5.
    int yuan = 3;
    int buttons = 0;
    for (QWidget* child : xjhkView_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* label = dynamic_cast<ui::Label*>(child); label != nullptr && label->text() == "元") {
            ui::setWidgetFrame(*label, band(yuan++, 210, 20));
        } else if (auto* button = dynamic_cast<ui::Button*>(child)) {
            ui::setWidgetFrame(*button, buttons++ == 0 ? row(3, 170, 40) : row(5, 140, 70));
        }
    }
    for (auto [panel, k] : {std::pair{dbphzView_, 7}, std::pair{xqhqView_, 5}}) {
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* button = dynamic_cast<ui::Button*>(child)) {
                ui::setWidgetFrame(*button, row(k, 140, 70));
            }
        }
    }
    // The table takes what the left column leaves: in a form 500 wide it is 266 wide and ends at
    // 232 + 266 = 498. The lower bound of 0 keeps a form narrower than 234 from giving a negative
    // width.
    ui::setWidgetFrame(*quoteScroll_, {kQuoteLeft, h - 5 - 240, std::max(0.0, viewRect_.width - 234), 240});
    ui::setWidgetFrame(*quoteTable_, {0, 0, std::max(0.0, viewRect_.width - 234), 240});
    // Has to come last. While a panel holds the stock rows, the loop over its buttons also catches
    // allnumButton_ and puts it on the order button's place; dealBorS moves it back to its own
    // row.
    dealBorS();
}

// The price field and the market-price label share row 4. The price field and its stepper are
// collapsed to an empty rectangle and not hidden, because their visibility belongs to dealBorS. A
// price already typed stays in the collapsed field.
void ETradeWTView::placePriceRow(bool marketPrice) {
    if (marketPrice) {
        ui::setWidgetFrame(*gppriceText_, {});
        ui::setWidgetFrame(*priceStepper_, {});
        priceUnit_->setStringValue("");
        ui::setWidgetFrame(*xjwtLabel_, row(4, 70, 140));
        setShown(xjwtLabel_, true);
    } else {
        ui::setWidgetFrame(*gppriceText_, row(4, 70, 120));
        ui::setWidgetFrame(*priceStepper_, row(4, 190, 20));
        priceUnit_->setStringValue("元");
        ui::setWidgetFrame(*xjwtLabel_, {});
        setShown(xjwtLabel_, false);
    }
    ui::setWidgetFrame(*priceUnit_, band(4, 210, 20));
}

// The rows are parameters because each layout has them elsewhere: 5 and 6 for the transfer, 3 and
// 4 for the return, 6 and 7 for a buy, 5 and 6 for a sell.
void ETradeWTView::placeQuantityRows(int maxRow, int quantityRow) {
    ui::setWidgetFrame(*maxbuysellLabel_, row(maxRow, 70, 100));
    ui::setWidgetFrame(*allnumButton_, row(maxRow, 170, 40));
    ui::setWidgetFrame(*gpnumdwLabel_, band(maxRow, 210, 20));
    ui::setWidgetFrame(*gpnumText_, row(quantityRow, 70, 120));
    ui::setWidgetFrame(*numStepper_, row(quantityRow, 190, 20));
    ui::setWidgetFrame(*gpnumdwLabel2_, band(quantityRow, 210, 20));
}

void ETradeWTView::dealBorS() {
    // There is a single set of stock rows, moved between the form and the transfer and return
    // panels, so the values and handlers are the same wherever they show. Each pass must therefore
    // set parent, visibility and position for its kind, since the kind before may have left them
    // anywhere. Panels are chosen by tag(), while the buy or sell side comes from tradeType(),
    // which can fall back to the hub.
    const int kind = tag();
    // Every kind without a panel of its own is laid out as 0, the plain stock form. Code that
    // moves the price row checks this value first.
    layoutKind_ = kind == 8 || kind == 22 || kind == 23 ? kind : 0;
    gpnumdwLabel_->setStringValue(unitName(unit()));
    gpnumdwLabel2_->setStringValue(unitName(unit()));
    QWidget* taken[] = {gddmCombobox_, gpcodeText_,   numStepper_,    moneynumText_, maxbuysellLabel_,
                        allnumButton_, gpnumdwLabel_, gpnumdwLabel2_, gpnumText_,    gpnameLabel_};
    ui::View* host = layoutKind_ == 8 ? dbphzView_ : layoutKind_ == 23 ? xqhqView_ : this;
    setShown(dbphzView_, layoutKind_ == 8);
    setShown(xqhqView_, layoutKind_ == 23);
    setShown(xjhkView_, layoutKind_ == 22);
    // The quote table belongs to every kind but the cash repayment.
    setShown(quoteScroll_, layoutKind_ != 22 && showType_ == kPanel);
    // The stock rows come back into the form itself (on top) after the transfer and return panels:
    // the panel of the kind goes above them again.
    if (ui::View* panel = layoutKind_ == 22 ? xjhkView_ : host != this ? host : nullptr) {
        panel->raise();
    }
    if (layoutKind_ == 22) {
        // The cash repayment names no stock: none of the stock rows shows.
        for (QWidget* w : taken) {
            setShown(w, false);
        }
        for (QWidget* w : std::initializer_list<QWidget*>{bjfsCombobox_, gppriceText_, priceStepper_,
                                                          priceUnit_, xjwtLabel_, doneButton_}) {
            setShown(w, false);
        }
        for (ui::Label* c : captions_) {
            setShown(c, false);
        }
        return;
    }
    setShown(doneButton_, true);
    // Also brings these rows back into the form after a panel held them, and shows them again
    // after a cash repayment hid them.
    for (QWidget* w : taken) {
        moveInto(host, w);
    }
    const bool stockRows = layoutKind_ == 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{bjfsCombobox_, gppriceText_, priceStepper_, priceUnit_}) {
        setShown(w, stockRows || layoutKind_ == 8);
    }
    if (layoutKind_ == 8) {
        // The price row stays behind the panel; the transfer names no price.
        ui::setWidgetFrame(*gddmCombobox_, band(2, 70, 140));
        ui::setWidgetFrame(*gpcodeText_, row(4, 70, 70));
        ui::setWidgetFrame(*gpnameLabel_, band(4, 140, 70));
        placeQuantityRows(5, 6);
        setShown(moneynumText_, false);
        return;
    }
    ui::setWidgetFrame(*gddmCombobox_, band(1, 70, 140));
    ui::setWidgetFrame(*gpcodeText_, row(2, 70, 70));
    ui::setWidgetFrame(*gpnameLabel_, band(2, 140, 70));
    if (layoutKind_ == 23) {
        setShown(xjwtLabel_, false);
        placeQuantityRows(3, 4);
        setShown(moneynumText_, false);
        return;
    }
    for (int i = 0; i < 7; ++i) {
        ui::setWidgetFrame(*captions_[i], band(i + 1, leftBlankWidth_, 70));
        setShown(captions_[i], true);
    }
    ui::setWidgetFrame(*bjfsCombobox_, band(3, 70, 140));
    // Passes the current flag, so a change of size keeps the market-price label if a market price
    // is chosen.
    placePriceRow(m_bsjwtflag_);
    const bool buy = buyingKind(tradeType());
    // A sell has no funds row, so everything below the price moves up by one: the maximum goes
    // from row 6 to row 5 and the quantity from 7 to 6.
    const int maxRow = buy ? 6 : 5;
    const int quantityRow = buy ? 7 : 6;
    setShown(captions_[4], buy);
    setShown(moneynumText_, buy);
    if (buy) {
        ui::setWidgetFrame(*captions_[4], band(5, leftBlankWidth_, 70));
        ui::setWidgetFrame(*moneynumText_, row(5, 70, 140));
    } else {
        ui::setWidgetFrame(*captions_[4], {});
        ui::setWidgetFrame(*moneynumText_, {});
    }
    ui::setWidgetFrame(*captions_[5], band(maxRow, leftBlankWidth_, 70));
    ui::setWidgetFrame(*captions_[6], band(quantityRow, leftBlankWidth_, 70));
    placeQuantityRows(maxRow, quantityRow);
    // Keeps the button just under the quantity row. For a buy, row 7 ends 26 * 7 + 5 = 187 below
    // the top; a button 22 high at 215 begins 193 below it, a gap of 6. For a sell, row 6 ends at
    // 161 and the button begins at 189 - 22 = 167, the same gap.
    const double buttonBottom =
        buy ? viewRect_.height - (showType_ == kPanel ? 215 : 213) : viewRect_.height - 189;
    ui::setWidgetFrame(*doneButton_, {140, buttonBottom, 70, 22});
    // Captions for an ordinary code of this side. Once the code has been looked up, codeLookedUp
    // calls dealTitleS, which puts in those for its actual kind.
    applyCaptions(captionsFor(buy ? 0 : 1, CodeKind::Ordinary, 0));
}

// Side and colour go together on the price and quantity captions and on the button, so all three
// must change in one step. The maximum changes its wording only.
void ETradeWTView::applyCaptions(const Captions& c) {
    const ui::Color colour = c.buy ? ui::Color::red() : kSellGreen;
    captions_[3]->setStringValue(c.price);
    captions_[3]->setTextColor(colour);
    captions_[5]->setStringValue(c.maximum);
    captions_[6]->setStringValue(c.quantity);
    captions_[6]->setTextColor(colour);
    colourButton(*doneButton_, c.button, c.buy);
}

void ETradeWTView::dealTitleS() {
    // The side the layout took (dealBorS): a buy to return stays a buy once its code is known.
    applyCaptions(captionsFor(tradeType(), codeKind(), tradeType()));
    gpnumdwLabel_->setStringValue(unitName(unit()));
    gpnumdwLabel2_->setStringValue(unitName(unit()));
}

// The frame around the quote table takes its width from the form, not from the area being redrawn:
// a partial redraw would otherwise draw its right edge through the table.
void ETradeWTView::draw(ui::Canvas& canvas, const ui::Rect&) {
    if (showType_ != kPanel) {
        return;
    }
    // Without antialiasing the one-unit line stays sharp. It is switched on again because the
    // canvas belongs to the caller.
    canvas.setAntialias(false);
    canvas.setStrokeColor(ui::Color::gray());
    canvas.setLineWidth(1);
    canvas.strokeRect({228, viewRect_.height - 239, viewRect_.width - 232, 232});
    canvas.setAntialias(true);
}

// ---- the trade-page protocol

void ETradeWTView::setTag(std::int32_t kind) {
    // Lays nothing out here: the rows follow the new kind at the next dealBorS, which
    // onviewWillAppear and setFrame run.
    TradePage::setTag(kind);
}

void ETradeWTView::setGpcodeText(const std::string& code) {
    // Compared before the field is written. The same code set again keeps its figures, while
    // another code drops them, so that the old name, maximum and quote do not stand beside it.
    const bool changed = code != gpcodeText_->stringValue();
    gpcodeText_->setStringValue(code);
    if (changed) {
        figures_->forget();
    }
}

void ETradeWTView::setGppriceText(const std::string& price) {
    gppriceText_->setStringValue(price);
}

void ETradeWTView::setMaxbuysellText(const std::string& text) {
    maxbuysellLabel_->setStringValue(text);
}

// Starts the page afresh for its kind: layout first, then the account, the price type back to a
// limit order, and the focus in the code field. A full code already in the field is looked up at
// the end, once the focus is where QueryGpInfo and focusOnAnswer expect it.
void ETradeWTView::onviewWillAppear() {
    figures_->appeared();
    dealBorS();
    const auto& state = hub_.clientinfos();
    if (state && state->gdinfos().gddms() && !state->gdinfos().gddms()->empty()) {
        const auto& list = *state->gdinfos().gddms();
        // An index into the hub's full list, not into the offered_ list behind the box. The test
        // above for an empty list is needed, because startingAccount answers 0 even when nothing
        // fits.
        const int first = startingAccount(list);
        reloadAccounts();
        figures_->takeAccount(list[static_cast<std::size_t>(first)]);
    }
    m_nsjfsindex_ = 0;
    m_bsjwtflag_ = false;
    bjfsCombobox_->reloadData();
    bjfsCombobox_->setStringValue("限价委托");
    if (layoutKind_ == 0) {
        placePriceRow(false);
    }
    entryChanged();
    focus(gpcodeText_);
    // Set after focus(), because getFocus may run while the focus moves and clear answerFocus_ as
    // if the customer had moved.
    answerFocus_ = gpcodeText_;
    if (gpcodeText_->stringValue().size() == kCodeLength) {
        QueryGpInfo();
    }
}

void ETradeWTView::cleanscreen() {
    m_nsjfsindex_ = 0;
    // Tests the flag before it is reset below. Only the plain form puts the price row back here;
    // in the other layouts the row lies behind a panel or is hidden.
    if (m_bsjwtflag_ && layoutKind_ == 0) {
        placePriceRow(false);
    }
    m_bsjwtflag_ = false;
    bjfsCombobox_->setStringValue("限价委托");
    for (ui::TextField* field :
         std::initializer_list<ui::TextField*>{gpcodeText_, gppriceText_, gpnumText_, moneynumText_}) {
        field->setStringValue("");
    }
    entryChanged();
    // With the price empty and this flag down, the next quote may fill in a starting price again.
    priceTyped_ = false;
    figures_->clear();
}

void ETradeWTView::showName(const std::string& text, bool failure) {
    // Cut short, "证券代码不存在" would read "证券代码不": a longer text takes a smaller size.
    const double size =
        ui::fittingFontSize(text, gpnameLabel_->width(), kNameFontSize, kSmallestNameFontSize);
    gpnameLabel_->setFontSize(size > 0 ? size : kSmallestNameFontSize);
    gpnameLabel_->setStringValue(text);
    gpnameLabel_->setTextColor(failure ? ui::Color::red() : ui::Color::black());
}

// Clears what was known about the code but leaves the price and quantity fields alone, since those
// are the customer's. The close goes to 0 together with the rows that are coloured against it.
void ETradeWTView::figuresForgotten() {
    showName("");
    maxbuysellLabel_->setStringValue("");
    showAwaited();
    currClose_ = 0;
    pkShowArray_.clear();
    quoteTable_->reloadData();
    setNeedsDisplay();
}

void ETradeWTView::showAccount(const GdmxInfo& account) {
    const std::string describe = account.GetGdDescribe();
    if (!describe.empty()) {
        gddmCombobox_->setStringValue(describe);
    }
}

void ETradeWTView::showFunds(const std::string& funds) {
    moneynumText_->setStringValue(funds);
}

void ETradeWTView::showMaximum(const std::string& text) {
    maxbuysellLabel_->setStringValue(text);
}

// A snapshot of the form as figures_ sees it. Funds and maximum are read back from their labels,
// so whatever text is shown there is also what later steps work with.
OrderFigures::Entry ETradeWTView::entry() const {
    OrderFigures::Entry e;
    e.code = gpcodeText_->stringValue();
    e.price = gppriceText_->stringValue();
    e.funds = moneynumText_->stringValue();
    e.maximum = maxbuysellLabel_->stringValue();
    e.kind = tag();
    e.tradeType = tradeType();
    e.marketPrice = m_bsjwtflag_;
    e.priceTypeIndex = m_nsjfsindex_;
    return e;
}

// Looks for the customer's earlier choice first, then for the first account under the hub's own
// zjzh, then takes the first of the list. A choice that is not in the list is forgotten, so it
// does not come back later. The result is a valid index only for a list that is not empty.
int ETradeWTView::startingAccount(const std::vector<GdmxInfo>& list) {
    const auto at = [&](const auto& fits) {
        const auto found = std::find_if(list.begin(), list.end(), fits);
        return found == list.end() ? -1 : static_cast<int>(found - list.begin());
    };
    if (const auto& chosenGddm = figures_->chosenGddm()) {
        if (const int chosen = at([&](const GdmxInfo& a) { return a.gddm() == chosenGddm; }); chosen >= 0) {
            return chosen;
        }
        figures_->forgetChoice();
    }
    const std::string own = hub_.GetZjzh();
    const int first = own.empty() ? -1 : at([&](const GdmxInfo& a) { return a.zjzh() == own; });
    return std::max(first, 0);
}

// offered_ holds copies of the accounts that fit the current code, and the box's indexes count in
// it. It must be rebuilt before reloadData, because numberOfItems and itemAt read it.
void ETradeWTView::reloadAccounts() {
    offered_.clear();
    const auto& state = hub_.clientinfos();
    if (state && state->gdinfos().gddms()) {
        for (const GdmxInfo& account : *state->gdinfos().gddms()) {
            if (figures_->fitsCode(account)) {
                offered_.push_back(account);
            }
        }
    }
    gddmCombobox_->reloadData();
}

void ETradeWTView::chooseAccount(int index) {
    entryChanged();
    const auto& state = hub_.clientinfos();
    // offered_ is a copy and can outlast the client state, so the state is checked as well as the
    // index. With either missing, the box is emptied and no account is passed on.
    if (!state || !state->gdinfos().gddms() || index < 0 || index >= static_cast<int>(offered_.size())) {
        gddmCombobox_->setStringValue("");
        return;
    }
    figures_->chooseAccount(offered_[static_cast<std::size_t>(index)]);
}

// Index 0 is the limit order and everything above it a market price. The flag is set before
// OnGpMaxBuySell, because entry() hands both the flag and the index to figures_.
void ETradeWTView::choosePriceType(int index) {
    entryChanged();
    m_nsjfsindex_ = index;
    m_bsjwtflag_ = index > 0;
    placePriceRow(m_bsjwtflag_);
    OnGpMaxBuySell();
}

void ETradeWTView::HZFXChange(int index) {
    // The direction goes into the hub before the page is asked for again, so that whatever is
    // built from then on finds the new one.
    hub_.setHZFX(index);
    cleanscreen();
    if (operProcessDelegate() != nullptr) {
        operProcessDelegate()->getTradeProcess("", -1, 6101, 8, 1, "");
    }
}

void ETradeWTView::focus(QWidget* widget) {
    if (ui::Window* window = hostWindow()) {
        window->makeFirstResponder(widget);
    }
}

// Moves the focus once per lookup. After the first move answerFocus_ names the target, so a second
// answer, such as a repeated quote, fails the first test and leaves the focus alone.
void ETradeWTView::focusOnAnswer(CustonTextField* from, CustonTextField* to) {
    if (answerFocus_ != from) {
        return;
    }
    const ui::Window* window = hostWindow();
    // An answer may come seconds late: by then the focus may be in a field the customer is typing in.
    if (window == nullptr || window->firstResponder() != from) {
        answerFocus_ = nullptr;
        return;
    }
    // A Return already down in the field left was the customer's own move on: the next Return in the
    // field the answer opens is his for that field.
    answerFocus_ = from->enterHeld() ? nullptr : to;
    // answerFocus_ is already set at this point, so getFocus recognises the move as the form's own
    // and does not clear it.
    focus(to);
}

void ETradeWTView::customerTookFocus() {
    answerFocus_ = nullptr;
}

int ETradeWTView::tradeType() const {
    // The form's own kind: the quick-order window's form is no page of the panel, whose kind the
    // hub holds.
    return tag() >= 0 ? tag() : hub_.tradeType();
}

int ETradeWTView::brokerId() const {
    const auto& state = hub_.clientinfos();
    return state ? state->m_nQsbs() : 0;
}

// ---- editing

void ETradeWTView::codeEdited() {
    // Every key drops the old figures, but only a complete code goes on: the first five characters
    // just forget, and the sixth empties the price and starts the lookup. The price must be empty,
    // because quoteIn fills in a starting price only then.
    entryChanged();
    figures_->forget();
    if (gpcodeText_->stringValue().size() != kCodeLength) {
        return;
    }
    gppriceText_->setStringValue("");
    figures_->setRefresh(false);
    // The code's first price takes the focus from here, unless the customer moves first.
    answerFocus_ = gpcodeText_;
    QueryGpInfo();
}

void ETradeWTView::priceEdited() {
    customerTookFocus();
    entryChanged();
    // Stays set even if the customer empties the field again, so a later quote does not fill it
    // behind his back. QueryGpInfo resets it for the next lookup.
    priceTyped_ = true;
    const std::string text = gppriceText_->stringValue();
    const std::string cut = cutDecimals(text, decimals());
    // Written back only when something was cut, because setting the text moves the cursor to the
    // end and would disturb typing in the middle of a price.
    if (cut != text) {
        gppriceText_->setStringValue(cut);
    }
}

void ETradeWTView::priceChange() {
    // Text set by code does not raise textEdited, so the stepper does the same bookkeeping as
    // priceEdited itself.
    customerTookFocus();
    entryChanged();
    priceTyped_ = true;
    gppriceText_->setStringValue(
        steppedPrice(gppriceText_->stringValue(), priceStepper_->lastDirection(), decimals()));
}

void ETradeWTView::numChange() {
    customerTookFocus();
    entryChanged();
    // The step writes a new, valid quantity, so an earlier refusal must not cling to it.
    refuseQuantity(false);
    gpnumText_->setStringValue(steppedQuantity(gpnumText_->stringValue(), numStepper_->lastDirection(),
                                               unit(), maxbuysellLabel_->stringValue()));
}

void ETradeWTView::xjhkpriceChange() {
    xjhkpriceText_->setStringValue(
        steppedAmount(xjhkpriceText_->stringValue(), xjhkpriceStepper_->lastDirection()));
}

void ETradeWTView::allNumClick() {
    customerTookFocus();
    entryChanged();
    const std::int64_t most = whole(maxbuysellLabel_->stringValue());
    // An empty or unreadable maximum reads as 0 and leaves the quantity as it is; "1200" is taken
    // over as 1200.
    if (most > 0) {
        refuseQuantity(false);
        gpnumText_->setStringValue(std::to_string(most));
    }
}

// Keeps the flag and the red text in step. The flag is needed beside the text: if the field drops
// the dot of 10.5, it holds 105, which looks like a proper quantity but is not what was typed.
void ETradeWTView::refuseQuantity(bool refused) {
    quantityRefused_ = refused;
    gpnumText_->setTextColor(refused ? ui::Color::red() : ui::Color::black());
}

void ETradeWTView::xjhkAllMoneyButton() {
    if (number(kyjeLabel_->stringValue()) >= 0) {
        xjhkpriceText_->setStringValue(xhkeLabel_->stringValue());
    }
}

void ETradeWTView::getFocus(int) {
    // The form's own moves put the focus where answerFocus_ names.
    const ui::Window* window = hostWindow();
    if (window == nullptr || window->firstResponder() != answerFocus_) {
        customerTookFocus();
    }
}

void ETradeWTView::getEnter(int fieldTag) {
    // The first Return in a field that an answer moved the focus to, before the customer did anything
    // there, ends the field before: the answer already took the focus where that Return goes. Whether
    // the answer came just before the key or just after it is the line's speed, not the customer's
    // meaning, so it never moves on from there: the keys typed after it (his price) stay in the field
    // they were typed for. The next Return moves on (code, Return, Return takes the price shown).
    const ui::Window* window = hostWindow();
    CustonTextField* const field = fieldTag == kPriceTag      ? gppriceText_
                                   : fieldTag == kQuantityTag ? gpnumText_
                                                              : nullptr;
    // Worked out before customerTookFocus clears answerFocus_. Example: the quote moves the focus
    // from code to price, so answerFocus_ is the price field. The first Return there finds a
    // match, clears it and stays; the second finds none and goes on to the quantity.
    const bool endsFieldBefore =
        field != nullptr && field == answerFocus_ && window != nullptr && window->firstResponder() == field;
    customerTookFocus();
    if (endsFieldBefore) {
        return;
    }
    switch (fieldTag) {
        case kPriceTag:
            focus(gpnumText_);
            break;
        case kRepaymentTag:
            doneButtonClick();
            break;
        case kCodeTag:
            focus(gppriceText_);
            break;
        case kQuantityTag:
            focus(doneButton_);
            doneButtonClick();
            break;
        default:
            break;
    }
}

void ETradeWTView::getEsc(int) {
    // Escape closes the quick-order window only; in the panel it does nothing. The delegate closes
    // the window if there is one, otherwise the form closes its host window directly.
    if (showType_ != kQuickOrder) {
        return;
    }
    if (showDelegate_ != nullptr) {
        showDelegate_->closeFastWT();
    } else if (ui::Window* window = hostWindow()) {
        window->closeWindow();
    }
}

// ---- combo boxes and the quote table

int ETradeWTView::numberOfItems(ui::ComboBox& box) {
    if (&box == gddmCombobox_) {
        return static_cast<int>(offered_.size());
    }
    if (&box == bjfsCombobox_) {
        return static_cast<int>(priceTypes(market()).size());
    }
    if (&box == HZFXCombobox_) {
        return 2;
    }
    if (&box == BZCombobox_) {
        return 1;
    }
    return 0;
}

std::string ETradeWTView::itemAt(ui::ComboBox& box, int index) {
    // Has to agree with numberOfItems for each box. The price types are fetched anew for the
    // current market each time, so after a change of market the box needs reloadData to show them.
    if (index < 0) {
        return {};
    }
    if (&box == gddmCombobox_) {
        return index < static_cast<int>(offered_.size())
                   ? offered_[static_cast<std::size_t>(index)].GetGdDescribe()
                   : std::string();
    }
    if (&box == bjfsCombobox_) {
        const auto types = priceTypes(market());
        return index < static_cast<int>(types.size()) ? types[static_cast<std::size_t>(index)].name : "";
    }
    if (&box == HZFXCombobox_) {
        return index == 0 ? "划入信用帐户" : index == 1 ? "划出信用帐户" : "";
    }
    if (&box == BZCombobox_) {
        return index == 0 ? "人民币" : "";
    }
    return {};
}

int ETradeWTView::numberOfRows(ui::TableView&) {
    return static_cast<int>(pkShowArray_.size());
}

std::string ETradeWTView::objectValue(ui::TableView&, const std::string& column, int r) {
    if (r < 0 || r >= static_cast<int>(pkShowArray_.size())) {
        return {};
    }
    const QuoteRow& q = pkShowArray_[static_cast<std::size_t>(r)];
    return column == "name" ? q.name : column == "price" ? q.price : column == "vol" ? q.vol : "";
}

void ETradeWTView::willDisplayCell(ui::TableView&, ui::CellAttributes& cell, const std::string& column,
                                   int r) {
    if (r < 0 || r >= static_cast<int>(pkShowArray_.size())) {
        return;
    }
    if (column == "price") {
        // Price and close are compared as whole ticks made with the same number of decimals, so no
        // rounding error can colour an unchanged price. Against a close of 10.00, 10.01 shows red,
        // 9.99 green and 10.00 black.
        const std::int64_t price =
            price_ticks::fromText(pkShowArray_[static_cast<std::size_t>(r)].price, decimals()).value_or(0);
        cell.textColor = price > currClose_   ? ui::Color::red()
                         : price < currClose_ ? kSellGreen
                                              : ui::Color::black();
    } else if (column == "vol") {
        cell.textColor = r < 5 ? ui::Color::blue() : ui::Color::red();
    }
}

void ETradeWTView::singleClick(int r) {
    if (r < 0 || r >= static_cast<int>(pkShowArray_.size())) {
        return;
    }
    customerTookFocus();
    entryChanged();
    const std::string& price = pkShowArray_[static_cast<std::size_t>(r)].price;
    // A level without a price leaves the price field as it was, but the focus still moves there.
    if (!price.empty()) {
        gppriceText_->setStringValue(price);
    }
    focus(gppriceText_);
}

// Field numbers run down for the sells and up for the buys. Rows 0 to 4 take prices 934 to 930 and
// volumes 924 to 920; rows 5 to 9 take prices 910 to 914 and volumes 900 to 904. The best sell
// (930) and best buy (910) thus meet in the middle, the same two fields quoteIn passes to
// startingPrice.
void ETradeWTView::dealPKArray(const ParseRecv& reply) {
    pkShowArray_.clear();
    for (int r = 0; r < 10; ++r) {
        const int price = r < 5 ? 934 - r : 910 + (r - 5);
        const int vol = r < 5 ? 924 - r : 900 + (r - 5);
        pkShowArray_.push_back({kLevelNames[r], reply.getFieldData(0, price), reply.getFieldData(0, vol)});
    }
}

// ---- requests

void ETradeWTView::QueryGpInfo() {
    const std::string code = gpcodeText_->stringValue();
    priceTyped_ = false;
    if (operProcessDelegate() != nullptr) {
        ui::Window* window = hostWindow();
        // Read before getHQProcess, which can move the focus. The focus is brought back only if it
        // was in the code field, and it has to be: focusOnAnswer moves on to the price only from
        // there.
        QWidget* const typing = window != nullptr ? window->firstResponder() : nullptr;
        // The stock page already on show for the code keeps its chart.
        operProcessDelegate()->getHQProcess(code, -1, 6001, OperProcessDelegate::kMinuteChartUnlessShown, 1);
        // A stock page shown for the code takes the keyboard as it comes up; the customer goes on
        // typing the order here.
        if (window != nullptr && typing == gpcodeText_ && window->firstResponder() != gpcodeText_) {
            focus(gpcodeText_);
        }
    }
    figures_->lookUp();
}

void ETradeWTView::refreshHqData() {
    figures_->refreshQuote();
}

void ETradeWTView::getXJHKData() {
    const ETradeComm* comm = hub_.g_TradeComm();
    // Asks nothing without a link, during a new login, or while the same request is still waiting,
    // so at most one of them is under way. A missing comm object counts as no login in progress.
    if (!link_ || (comm != nullptr && comm->breloginflag.load()) || link_->isWaiting(kRepaymentDataRequest)) {
        return;
    }
    link_->sendSecurityInfo(kRepaymentDataRequest, "", 0,
                            [this](const TradeAnswer& answer) { onRepaymentData(answer); });
}

void ETradeWTView::maximumAsked(bool forAnswer) {
    // In the quick-order window the customer's own move on from the price goes on to the quantity.
    // An answer takes the focus no further than the price: the keys he typed on for the price would
    // land in the quantity.
    if (showType_ == kQuickOrder && !forAnswer) {
        focus(gpnumText_);
    }
}

void ETradeWTView::awaitedChanged() {
    showAwaited();
    // Picks up an order that was submitted too early. doneButtonClick then runs all its checks
    // again on the values now shown. If the holdings are still missing by then, doBuySell owes the
    // order once more and the next change brings it back here.
    if (orderOwed_ && figures_->lookupOf(gpcodeText_->stringValue()) != Lookup::Pending) {
        // From the run loop: the answer that ended the wait is still being taken in.
        owed_.schedule(0, [this] {
            // Taking the flag and clearing it in one step lets the owed order run once, even if
            // several answers scheduled it.
            if (std::exchange(orderOwed_, false)) {
                doneButtonClick();
            }
        });
    }
}

void ETradeWTView::showAwaited() {
    // A placeholder shows only in an empty field, so the waiting text never covers a price or a
    // maximum, and nothing that reads the field takes it for a value.
    const QString awaited = QString::fromUtf8(kLookingUpText);
    gppriceText_->setPlaceholderText(figures_->quoteAwaited() ? awaited : QString());
    maxbuysellLabel_->setPlaceholderText(figures_->maximumAwaited() ? awaited : QString());
}

void ETradeWTView::oweOrder() {
    orderOwed_ = true;
}

// Call this before changing anything an order is made of. An order owed from before would
// otherwise go on to its confirmation with values the customer had not submitted. The timer is
// cancelled too, in case the owed order is already scheduled.
void ETradeWTView::entryChanged() {
    orderOwed_ = false;
    owed_.cancel();
}

void ETradeWTView::askAlert(const std::string& message, int alertTag) {
    // The tag names the field the focus returns to once the notice is answered.
    handleResult(tradepage::notice(hub_, message), alertTag);
}

// The one way in for every order: the form's button, the panels' buttons, Return in the quantity
// or repayment field, and an owed order. It checks and tidies the quantity, then branches to the
// cash repayment for kind 22 or to the stock order for the rest.
void ETradeWTView::doneButtonClick() {
    tradepage::stampTradeActivity(hub_);
    if (!IsCanQueryOther()) {
        return;
    }
    // A cash repayment has no quantity, so the test is skipped for it. Emptying the field also
    // lifts the refusal through textChanged, and tag 3 brings the customer back to the quantity.
    if (tradeType() != 22 && (quantityRefused_ || !wholeQuantityText(gpnumText_->stringValue()))) {
        // Never a quantity read out of a price: the customer types it again. The order did not go
        // and what was typed is gone, so the keys typed on behind it must not close this unread.
        gpnumText_->setStringValue("");
        ui::Alert refusal = ui::Alert::notice(kQuantityNotWholeText);
        refusal.notSent = true;
        handleResult(tradepage::alert(hub_, refusal), 3);
        return;
    }
    // The tidied text is written back to the field, because the check, the confirmation and
    // orderOnScreen each read the quantity from there and must see the same one.
    gpnumText_->setStringValue(normalizeQuantity(gpnumText_->stringValue()));
    if (tradeType() == 22) {
        xjhkdoBuySell();
    } else {
        doBuySell();
    }
}

// Goes from cheap refusals to the confirmation: the kind, the pending lookup, the entry's own
// check, the holdings, and only then the alert. A step that waits for an answer returns after
// oweOrder and is taken up again by awaitedChanged.
void ETradeWTView::doBuySell() {
    if (!kindCanBeOrdered(tag())) {
        askAlert(kUnsupportedKindText, 1);
        return;
    }
    OrderEntry entry;
    entry.code = gpcodeText_->stringValue();
    entry.lookup = figures_->lookupOf(entry.code);
    entry.market = market();
    entry.priceTypeIndex = m_nsjfsindex_;
    entry.marketPrice = m_bsjwtflag_;
    entry.price = gppriceText_->stringValue();
    entry.quantity = gpnumText_->stringValue();
    entry.unit = unit();
    entry.hasAccount = account() != nullptr;
    // Must come before checkOrder, which would otherwise judge the entry on a market, unit and
    // account that are not known yet.
    if (entry.lookup == Lookup::Pending) {
        oweOrder();
        return;
    }
    if (const auto failure = checkOrder(entry)) {
        askAlert(failure->message, failure->focusTag);
        return;
    }
    // The holdings' answer may still give the sell another shareholder code: no order is confirmed
    // under one it would change.
    if (figures_->waitingForHoldings()) {
        oweOrder();
        return;
    }
    // From here on account() is used without a test. This relies on checkOrder having returned a
    // failure when hasAccount is false.
    gddmCombobox_->setStringValue(account()->GetGdDescribe());
    WarningInput warn;
    warn.kind = tag();
    warn.code = codeKind();
    warn.marketPrice = m_bsjwtflag_;
    warn.price = number(entry.price);
    warn.limitUp = limitUp();
    warn.limitDown = limitDown();
    warn.decimals = decimals();
    warn.quantity = whole(entry.quantity);
    warn.maximum = figures_->maximum();
    Confirmation c;
    c.kind = confirmationKind(creditAccount(), tradeType(), actionWord(tag(), codeKind()));
    c.code = entry.code;
    c.name = gpnameLabel_->stringValue();
    c.marketPrice = m_bsjwtflag_;
    const auto types = priceTypes(market());
    // The index can lie outside the list, for instance when the market has no price types; the
    // name is then left empty.
    if (m_nsjfsindex_ >= 0 && m_nsjfsindex_ < static_cast<int>(types.size())) {
        c.priceTypeName = types[static_cast<std::size_t>(m_nsjfsindex_)].name;
    }
    c.price = entry.price;
    c.transfer = tradeType() == 8;
    c.quantity = entry.quantity;
    c.unit = confirmationUnit(figures_->bond(), unit());
    c.account = c.transfer && !m_bsjwtflag_ ? hub_.tradeInput().gddm : account()->GetGdDescribe();
    c.warning = warningLine(warn);
    ui::Alert alert = ui::Alert::confirmation(confirmationText(c));
    alert.title = "交易确认";
    // Taken before the alert opens, so what is sent is what the customer was shown, even if a
    // quote or an answer changes the form while the alert is up.
    std::optional<ConfirmedOrder> order = orderOnScreen();
    const int answer = tradepage::confirm(hub_, alert, "委托");
    // Any answer but the default one also clears what an earlier confirmation may have left.
    confirmed_ = answer == ui::AlertDefault ? std::move(order) : std::nullopt;
    handleResult(answer, kConfirmTag);
}

void ETradeWTView::xjhkdoBuySell() {
    const std::string amount = xjhkpriceText_->stringValue();
    // Empty or unreadable text reads as 0 and is refused here; 0.01, the smallest amount in two
    // decimals, passes.
    if (number(amount) <= 0.001) {
        askAlert("请输入正确的还款金额", 1);
        return;
    }
    ui::Alert alert = ui::Alert::confirmation(cashRepaymentConfirmationText(amount));
    alert.title = "交易确认";
    // Carries no account, code or quantity. doBuySell2 therefore skips its account steps, and the
    // index tells onOrderResult to use the wording for a repayment.
    ConfirmedOrder repayment;
    repayment.index = kRepaymentRequest;
    repayment.price = amount;
    const int answer = tradepage::confirm(hub_, alert, "还款");
    confirmed_ = answer == ui::AlertDefault ? std::optional(std::move(repayment)) : std::nullopt;
    handleResult(answer, kConfirmTag);
}

void ETradeWTView::handleResult(int result, int alertTag) {
    if (result != ui::AlertDefault) {
        return;
    }
    if (alertTag == kConfirmTag) {
        // Marks the form busy from the confirmation on, before the order has left. Every way out
        // must clear it again: the early return in doBuySell2, and onOrderResult, which does so
        // only when its message has been answered.
        m_bbusy_ = true;
        submit_.schedule(0, [this] { doBuySell2(); });
        return;
    }
    refocus_.schedule(kRefocusAfterAlert, [this, alertTag] { dealErrorFocus(alertTag); });
}

std::optional<ETradeWTView::ConfirmedOrder> ETradeWTView::orderOnScreen() {
    // Without an account or a quantity that can be sent there is no order. A confirmation given
    // all the same then ends in doBuySell2, which releases the form.
    const auto quantity = quantityToSend(gpnumText_->stringValue(), unit());
    if (!account() || !quantity) {
        return std::nullopt;
    }
    ConfirmedOrder order;
    // The transfer request is used only when a credit account and kind 8 come together; kind 8
    // without a credit account goes out as an ordinary order.
    order.index = creditAccount() && tradeType() == 8 ? kTransferRequest : kOrderRequest;
    order.code = gpcodeText_->stringValue();
    // A pledge or a market order has no price of the customer's, so a fixed 1.000 is sent in its
    // place; orderType then says which market price is meant and is 0 for a limit order.
    order.price = figures_->pledge() || m_bsjwtflag_ ? "1.000" : gppriceText_->stringValue();
    order.quantity = *quantity;
    order.flag = figures_->orderFlag(entry());
    order.bond = figures_->bond() || figures_->repo();
    order.orderType = m_bsjwtflag_ ? orderTypeCode(market(), m_nsjfsindex_) : 0;
    order.account = figures_->account();
    return order;
}

void ETradeWTView::doBuySell2() {
    // Emptying confirmed_ while taking the order out means one confirmation can send at most one
    // order.
    const std::optional<ConfirmedOrder> order = std::exchange(confirmed_, std::nullopt);
    // No order, or its account list went with the session meanwhile.
    if (!link_ || !order || (order->account && !account())) {
        m_bbusy_ = false;
        return;
    }
    // These hub values are shared with other pages, so they are written right before the send,
    // from the account copied into the order and not from the one selected now.
    if (const auto& account = order->account) {
        // The confirmed account names the shareholder code and the seat, whatever an earlier page left.
        hub_.tradeInput().gddm = account->gddm().value_or("");
        hub_.tradeInput().accoutType = static_cast<std::int16_t>(account->wttype());
        hub_.queryDates().xwdm = account->xwdm().value_or("");
    }
    const std::int16_t index = order->index;
    // The callback captures the index by value, because the order itself is gone when this
    // function returns.
    link_->sendOrder(index, order->code, order->price, order->quantity, order->flag, order->bond,
                     order->orderType,
                     [this, index](const TradeAnswer& answer) { onOrderResult(index, answer); });
}

void ETradeWTView::dealErrorFocus(int n) {
    switch (n) {
        case 2:
            focus(gppriceText_);
            break;
        case 3:
            focus(gpnumText_);
            break;
        case 1:
        case 4:
            focus(gpcodeText_);
            // After an order's result the quick-order window gives way to the day's orders; a
            // refused check keeps it open for the correction.
            if (n == 4 && showType_ == kQuickOrder) {
                if (showDelegate_ != nullptr) {
                    showDelegate_->closeFastWT();
                } else if (ui::Window* window = hostWindow()) {
                    window->closeWindow();
                }
                if (operProcessDelegate() != nullptr) {
                    operProcessDelegate()->getTradeProcess("", -1, 6104, 12, 1, "");
                }
            }
            break;
        default:
            break;
    }
}

// ---- replies

void ETradeWTView::codeLookedUp(int oldMarket) {
    // Market price types differ between markets, so a choice made for the old one does not carry
    // over: it falls back to index 1, the first market type. A limit order is not affected, being
    // index 0.
    if (m_bsjwtflag_ && market() != oldMarket) {
        m_nsjfsindex_ = 1;
        const auto types = priceTypes(market());
        if (types.size() > 1) {
            bjfsCombobox_->setStringValue(types[1].name);
        }
    }
    // The list has to be reloaded before an item is selected, since an index is only good for the
    // list now loaded. Captions and accounts follow at the end, because both depend on the code
    // just found.
    bjfsCombobox_->reloadData();
    if (m_bsjwtflag_ && priceTypes(market()).size() > 1) {
        bjfsCombobox_->selectItemAtIndex(m_nsjfsindex_);
    } else if (!m_bsjwtflag_ && bjfsCombobox_->numberOfItems() > 0) {
        // A code not found emptied the list and with it the choice; a limit order is the first.
        bjfsCombobox_->selectItemAtIndex(0);
    }
    dealTitleS();
    reloadAccounts();
}

void ETradeWTView::pledgeCode() {
    // The same price that orderOnScreen sends for a pledge, so the form shows what will go out.
    gppriceText_->setStringValue("1.000");
    focusOnAnswer(gpcodeText_, gppriceText_);
}

void ETradeWTView::quoteIn(const ParseRecv& reply, bool) {
    // What the customer typed there since the code was looked up, or emptied, stays.
    if (gppriceText_->stringValue().empty() && !priceTyped_) {
        gppriceText_->setStringValue(startingPrice(tag(), reply.getFieldData(0, 930),
                                                   reply.getFieldData(0, 910), reply.getFieldData(0, 949),
                                                   reply.getFieldData(0, 946)));
        // The customer who went on to the price before it came types over it.
        if (const ui::Window* window = hostWindow();
            window != nullptr && window->firstResponder() == gppriceText_) {
            gppriceText_->selectAll();
        }
    }
    if (showType_ == kPanel) {
        // Must be set before the table reloads: willDisplayCell compares each price with it, and
        // an old close would colour the new rows wrongly.
        currClose_ = price_ticks::fromText(reply.getFieldData(0, 946), decimals()).value_or(0);
        dealPKArray(reply);
        setNeedsDisplay();
        quoteTable_->reloadData();
    }
    // The first price shown takes the focus from the code field while the customer is still there,
    // whichever answer brings it: a repeat's may come before the lookup chain's own.
    focusOnAnswer(gpcodeText_, gppriceText_);
}

void ETradeWTView::onRepaymentData(const TradeAnswer& answer) {
    // Done before any early return, so the session is kept up even by an answer the page no longer
    // shows. A failed or late answer leaves the amounts as they were.
    tradepage::keepSession(hub_, answer);
    if (!figures_->shown() || timedOut(answer) || !answer.answered() || !answer.reply.bsucflag) {
        return;
    }
    kyjeLabel_->setStringValue(answer.reply.getFieldData(0, 301));
    xhkeLabel_->setStringValue(answer.reply.getFieldData(0, 201));
}

void ETradeWTView::onOrderResult(std::int16_t index, const TradeAnswer& answer) {
    tradepage::keepSession(hub_, answer);
    // Refused before it left (held by the lock, or for its session): the user hears that it was not
    // sent, whatever becomes of the session meanwhile; the form stays as it was for a new try. Sent
    // when the session ended: where the next login shows what became of it.
    const bool repayment = index == kRepaymentRequest;
    if (tradepage::tellNotSent(hub_, answer, repayment ? "还款" : "委托") ||
        tradepage::tellSentAtSessionEnd(
            hub_, answer,
            tradepage::sentAtSessionEndText(repayment ? "还款" : "委托",
                                            repayment ? "资金流水" : "当日委托"))) {
        m_bbusy_ = false;
        return;
    }
    // Three outcomes, because a missing answer is not a refusal: told that it failed, the customer
    // might enter an order a second time that already stands.
    OrderResult result;
    const ParseRecv& reply = answer.reply;
    if (answer.answered() && reply.bsucflag) {
        result.outcome = OrderOutcome::Accepted;
        result.message = reply.getFieldData(0, 149);
        result.contract = reply.getFieldData(0, 146);
    } else if (answer.failure == TradeReplyFailure::TimedOut ||
               answer.failure == TradeReplyFailure::Unreadable) {
        // Sent, and no answer that can be read: the order may or may not stand.
        result.outcome = OrderOutcome::Unknown;
    } else {
        result.outcome = OrderOutcome::Refused;
        result.reason = reply.psErrorData;
    }
    const std::string text = orderResultText(result, brokerId(), index == kRepaymentRequest);
    const bool accepted = result.outcome == OrderOutcome::Accepted;
    if (accepted && index == kRepaymentRequest) {
        // Repaid: the amount is not there to be repaid twice.
        xjhkpriceText_->setStringValue("");
    }
    // Shown from the run loop, not from inside the reply's delivery.
    submit_.schedule(0, [this, text, accepted, index] {
        tradepage::tellOutcome(hub_, *this, text, [this, accepted, index](int answer) {
            handleResult(answer, kResultTag);
            // Answered after its session ended: the pages that went with it are not brought up to date.
            // Any accepted order, of whatever side, may have changed what the figures beside the form
            // show (a buy that fills adds to the holding, a repayment lowers what is due).
            if (answer != ui::AlertClosed && accepted) {
                if (index == kRepaymentRequest) {
                    getXJHKData();
                } else {
                    cleanscreen();
                    if (bDelegates_ != nullptr) {
                        bDelegates_->OnWtSuccess();
                    }
                }
            }
            m_bbusy_ = false;
        });
    });
}
