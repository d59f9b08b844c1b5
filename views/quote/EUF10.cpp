/*
 * Shows a stock's company information as up to two rows of section titles above the text of the
 * selected section. getF10Data clears the page and asks for the section list; its answer fills the
 * titles and asks for the first text, and later selections ask for theirs. Both kinds of request
 * count up askSerial_, and an answer that is no longer the newest is dropped. askWaiting_ marks a
 * request under way and askOwed_ one that must be repeated, which getRefreshData does when the
 * refresh or the free connection calls it.
 */
#include "views/quote/EUF10.h"

#include <cmath>

#include "quote/EGetData.h"
#include "quote/TradingClock.h"
#include "views/base/OperProcessDelegate.h"
#include "views/quote/SafeDrawing.h"

EUF10::EUF10(const ui::Rect& frame, EGetData& hub) : EUBase(frame, hub) {
    for (std::size_t i = 0; i < kTitleFields; ++i) {
        // The fields are made once; layoutTitle later fills as many as there are titles and hides
        // the others.
        auto* field = new ui::TextField({});
        field->setTag(static_cast<int>(i));
        field->setEditable(false);
        field->setBordered(false);
        field->setBackgroundColor(ui::Color::black());
        field->setFontSize(15);
        field->setFocusPolicy(Qt::NoFocus);
        // A press on a title is the page's: it picks the section by position.
        field->setAttribute(Qt::WA_TransparentForMouseEvents);
        addSubview(field);
        titleArray_[i] = field;
    }
    // The height is held at 0 or more for a frame lower than the title strip.
    textView_ = new CustonTextView({0, 0, frame.width, std::max(0.0, frame.height - kTitleStrip)});
    textView_->setEditable(false);
    textView_->setBackgroundColor(ui::Color::black());
    textView_->setFontSize(15);
    textView_->setTextColor(CustonTextView::normalTextColor());
    textView_->focusDelegate = this;
    addSubview(textView_);
    layoutTitle();
    // A request that a newer one (of any page) replaced is asked again as soon as the connection
    // has room, while the page is on show; the next refresh is seconds away.
    if (QuotePageLink* link = quoteLink()) {
        link->setLineFreeHandler([this] {
            if (isVisible()) {
                getRefreshData();
            }
        });
    }
}

// Eight titles to a row, the first row nearer the top edge: title 9 stands in column 1 of the
// second row, at H - 61. mouseDown reverses this layout, so the two must change together.
ui::Rect EUF10::titleFrame(std::size_t i) const {
    const double W = width(), H = height();
    const double column = static_cast<double>(i % 8);
    return {W / 2 - 279 + kTitlePitch * column, i < 8 ? H - 31 : H - 61, kTitleWidth, 28};
}

void EUF10::setFrame(const ui::Rect& frame) {
    EUBase::setFrame(frame);
    setOffset_X(static_cast<float>(frame.x));
    setOffset_Y(static_cast<float>(frame.y));
    ui::setWidgetFrame(*textView_, {0, 0, frame.width, std::max(0.0, frame.height - kTitleStrip)});
    layoutTitle();
}

void EUF10::colourTitles() {
    for (std::size_t i = 0; i < kTitleFields; ++i) {
        titleArray_[i]->setTextColor(static_cast<std::int32_t>(i) == selectIndex_ ? selectedColor()
                                                                                  : normalColor());
    }
}

void EUF10::layoutTitle() {
    for (std::size_t i = 0; i < kTitleFields; ++i) {
        ui::TextField* field = titleArray_[i];
        if (i < titleValue_.size()) {
            ui::setWidgetFrame(*field, titleFrame(i));
            field->setStringValue(titleValue_[i].sTitle);
            field->setHidden(false);
        } else {
            // Hiding the spare fields keeps a shorter list from leaving titles of the previous
            // stock behind.
            ui::setWidgetFrame(*field, {});
            field->setHidden(true);
        }
    }
    colourTitles();
    setNeedsDisplay();
}

void EUF10::draw(ui::Canvas& canvas, const ui::Rect& dirty) {
    EUBase::draw(canvas, dirty);
    canvas.setAntialias(false);
    canvas.setStrokeColor(normalColor());
    canvas.setLineWidth(1);
    for (std::size_t i = 0; i < std::min(kTitleFields, titleValue_.size()); ++i) {
        const ui::Rect f = titleFrame(i);
        // The frame runs one point outside the field, since the field is a child with its own
        // black background and would paint over a line inside it.
        safe_draw::strokeRect(canvas, {f.x - 1, f.y - 1, f.width + 2, f.height + 2});
    }
    canvas.setAntialias(true);
}

void EUF10::getF10Data(const std::string& code, std::int32_t setcode, bool) {
    // The code and setcode go in first because requestSections reads them back for its request.
    setGpcode(code);
    setSetcode(setcode);
    selectIndex_ = 0;
    // Nothing of the stock or section shown before may stand under this stock's title.
    titleValue_.clear();
    layoutTitle();
    showText("");
    if (OperProcessDelegate* main = operProcessDelegate(); main != nullptr && eGetData() != nullptr) {
        main->getTheTitleName(stockTitleName(eGetData()->quoteHost(), code, setcode));
    }
    requestSections();
}

void EUF10::requestSections() {
    QuotePageLink* link = quoteLink();
    if (link == nullptr) {
        return;
    }
    // The callback keeps this number, so an answer for a stock left in the meantime can be told
    // from the one awaited.
    const std::uint64_t serial = ++askSerial_;
    askWaiting_ = true;
    askOwed_ = false;
    kept_.waiting();
    link->requestF10Sections(gpcode(), setcode(),
                             [this, serial](QuoteAnswer<std::vector<F10Title_Unit>> answer) {
                                 if (!isNewest(serial)) {
                                     // An overtaken answer leaves the flags alone: they now
                                     // describe the newer request.
                                     return;
                                 }
                                 askWaiting_ = false;
                                 if (!answer.ok()) {
                                     takeFailure(answer.failure);
                                     return;
                                 }
                                 kept_.answered();
                                 titleValue_ = std::move(answer.records);
                                 // Set before layoutTitle, which colours the titles by it.
                                 selectIndex_ = 0;
                                 layoutTitle();
                                 if (titleValue_.empty()) {
                                     // An empty list is a valid answer: askOwed_ stays false, so
                                     // getRefreshData does not ask again.
                                     showText(kNoData);
                                     return;
                                 }
                                 showText("");
                                 requestText(0);
                             });
}

// Shares the serial with requestSections, so a text request also overtakes a list still awaited,
// and the other way round. A section outside the list asks nothing and leaves the flags untouched.
void EUF10::requestText(std::size_t section) {
    QuotePageLink* link = quoteLink();
    if (link == nullptr || section >= titleValue_.size()) {
        return;
    }
    const std::uint64_t serial = ++askSerial_;
    askWaiting_ = true;
    askOwed_ = false;
    kept_.waiting();
    link->requestF10Text(gpcode(), setcode(), titleValue_[section],
                         [this, serial](QuoteAnswer<std::string> answer) {
                             if (!isNewest(serial)) {
                                 return;
                             }
                             askWaiting_ = false;
                             if (!answer.ok()) {
                                 takeFailure(answer.failure);
                                 return;
                             }
                             kept_.answered();
                             textValue_ = std::move(answer.records);
                             // For an empty text only the view gets the kNoData words; textValue_
                             // stays empty.
                             textView_->setString(textValue_.empty() ? std::string(kNoData) : textValue_);
                         });
}

void EUF10::showText(const std::string& text) {
    // Words put up here are messages, not a section's text. Clearing textValue_ lets showKept tell
    // the two apart.
    textValue_.clear();
    textView_->setString(text);
}

void EUF10::takeFailure(QuoteFailure failure) {
    // The flag makes the next getRefreshData repeat the request, for the list or the text,
    // whichever is missing.
    askOwed_ = true;
    kept_.failed(failure);
}

void EUF10::quoteLineChanged() {
    // A request caught by the line going down is owed at once, without waiting for its failure to
    // be reported.
    if (askWaiting_ && KeptFigures::lineDown(*this)) {
        askOwed_ = true;
    }
    kept_.lineChanged();
}

void EUF10::showKept() {
    // A section's text shown stays: company texts do not change within a day.
    if (kept_.notCurrent() && (askWaiting_ || askOwed_)) {
        showText(kept_.words());
    } else if (!kept_.notCurrent() && textValue_.empty() &&
               (textView_->string() == KeptFigures::kWaitingText ||
                textView_->string() == KeptFigures::kNoConnectionText)) {
        showText("");
    }
}

void EUF10::getRefreshData() {
    if (!askOwed_) {
        return;
    }
    // No titles means the list itself is still missing; otherwise the selected section's text is
    // what is owed.
    if (titleValue_.empty()) {
        requestSections();
    } else if (selectIndex_ >= 0 && static_cast<std::size_t>(selectIndex_) < titleValue_.size()) {
        requestText(static_cast<std::size_t>(selectIndex_));
    }
}

void EUF10::dealSelectedTitleChange(std::int32_t index) {
    // Choosing the section already selected does not load its text again.
    if (index == selectIndex_) {
        return;
    }
    selectIndex_ = index;
    colourTitles();
    if (index >= 0 && static_cast<std::size_t>(index) < titleValue_.size()) {
        // The text of the section left is not this one's.
        showText("");
        requestText(static_cast<std::size_t>(index));
    }
}

void EUF10::mouseDown(const ui::MouseEvent& event) {
    const ui::Point p = convertFromWindow(event.locationInWindow);
    const double W = width(), H = height(), half = W / 2;
    // Presses outside the title strip are ignored.
    if (!(p.x > half - 279 && p.x < half + 281 && p.y > H - kTitleStrip && p.y < H)) {
        return;
    }
    const double d = p.x - half;
    const std::int32_t first = p.y > H - 35 ? 0 : 8;
    // Columns are counted outward from the middle, each side from a positive distance, because
    // trunc would round both -0.5 and 0.5 to 0. In the first row, half a pitch left gives 3 - 0 =
    // 3, one and a half left gives 2, and one and a half right gives 4 + 1 = 5; the second row
    // adds 8.
    const std::int32_t k = d < 0
                               ? first + 3 - static_cast<std::int32_t>(std::trunc((half - p.x) / kTitlePitch))
                               : first + 4 + static_cast<std::int32_t>(std::trunc(d / kTitlePitch));
    // A press on a place without a title selects nothing.
    if (k >= 0 && static_cast<std::size_t>(k) < titleValue_.size()) {
        dealSelectedTitleChange(k);
    }
}

void EUF10::dealKeyBoardEvent(const ui::KeyEvent& event) {
    const auto count = static_cast<std::int32_t>(titleValue_.size());
    OperProcessDelegate* main = operProcessDelegate();
    switch (event.keyCode) {
        case ui::key::Space:
            // Space goes forward and Delete back, both wrapping round: with five sections, Space
            // on 4 goes to 0 and Delete on 0 goes to 4.
            dealSelectedTitleChange(selectIndex_ + 1 >= count ? 0 : selectIndex_ + 1);
            break;
        case ui::key::Delete:
            dealSelectedTitleChange(selectIndex_ <= 0 ? count - 1 : selectIndex_ - 1);
            break;
        case ui::key::Escape:
            // The hub is checked as well because the function to go back to is read from it; F5
            // has a fixed target and needs only the main window.
            if (main != nullptr && eGetData() != nullptr) {
                main->getHQProcess(gpcode(), setcode(), eGetData()->previousFunc(), -1, -1);
            }
            break;
        case ui::key::F5:
            if (main != nullptr) {
                main->getHQProcess(gpcode(), setcode(), 6001, -1, -1);
            }
            break;
        default:
            break;
    }
}
