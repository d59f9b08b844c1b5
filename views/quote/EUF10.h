#pragma once
// The company-information page: the sections the quote server keeps for a stock, up to sixteen titles
// in two rows above the text of the selected section. Titles and texts are the server's plain text;
// a section's path goes back to the server exactly as it came.
//
// The page shows only what was asked for the stock and section it names: a new stock empties the
// titles and the text, a new section the text, until their answer comes; an answer to an earlier
// request is dropped. A request that failed is asked again at the next refresh; one that a newer
// request replaced in the connection's queue already once the connection has room for it.

#include <array>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "quote/HqResultData.h"
#include "views/base/CustonTextView.h"
#include "views/base/EUBase.h"
#include "views/base/KeptFigures.h"
#include "views/base/getFocusDelegate.h"

class EUF10 : public EUBase, public getFocusDelegate {
public:
    static constexpr std::size_t kTitleFields = 16;
    static constexpr double kTitleWidth = 68;
    static constexpr double kTitlePitch = 70;
    static constexpr double kTitleStrip = 70;
    static constexpr const char* kNoData = "暂无数据";

    EUF10(const ui::Rect& frame, EGetData& hub);

    // Shows a stock's information; the flag is not used.
    void getF10Data(const std::string& code, std::int32_t setcode, bool reloadFlag = false);
    // The refresh loop's turn: a request that failed is sent again, for the stock and section shown.
    void getRefreshData();
    // The status bar's word on the quote connection changed: a request still on its way says what it
    // waits for as the bar has it, and is owed when no connection is up.
    void quoteLineChanged();
    // A request failed and is sent again at the next refresh.
    bool askOwed() const { return askOwed_; }
    void dealSelectedTitleChange(std::int32_t index);
    void layoutTitle();

    void setFrame(const ui::Rect& frame) override;
    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;
    void dealKeyBoardEvent(const ui::KeyEvent& event) override;
    void mouseDown(const ui::MouseEvent& event) override;

    // getFocusDelegate: only the text view's key releases matter.
    void getFocus(int) override {}
    void getEnter(int) override {}
    void getEsc(int) override {}
    void getKeyUp(const ui::KeyEvent& event) override { dealKeyBoardEvent(event); }

    const std::vector<F10Title_Unit>& titleValue() const { return titleValue_; }
    const std::string& textValue() const { return textValue_; }
    std::int32_t selectIndex() const { return selectIndex_; }
    ui::TextField& titleField(std::size_t i) { return *titleArray_.at(i); }
    CustonTextView& textView() { return *textView_; }
    // The frame of title field i for the page's size.
    ui::Rect titleFrame(std::size_t i) const;

    static ui::Color selectedColor() { return ui::Color::calibrated(1, 80 / 255.0, 80 / 255.0); }
    static ui::Color normalColor() { return ui::Color::calibrated(34 / 255.0, 1, 1); }

private:
    void requestSections();
    void requestText(std::size_t section);
    // The answer's serial is the page's newest: every other answer is for an earlier stock or section.
    bool isNewest(std::uint64_t serial) const { return serial == askSerial_; }
    void takeFailure(QuoteFailure failure);
    void showText(const std::string& text);
    // While its text is awaited, or owed, the page says what it waits for.
    void showKept();
    void colourTitles();

    std::vector<F10Title_Unit> titleValue_;
    std::array<ui::TextField*, kTitleFields> titleArray_{};
    CustonTextView* textView_ = nullptr;
    std::string textValue_;
    std::int32_t selectIndex_ = 0;
    // Counts the requests; only the newest one's answer is shown.
    std::uint64_t askSerial_ = 0;
    bool askWaiting_ = false;
    bool askOwed_ = false;
    // A text is awaited from the request on: no figures to grey, only the words.
    KeptFigures kept_{*this, nullptr, [this] { showKept(); }};
};
