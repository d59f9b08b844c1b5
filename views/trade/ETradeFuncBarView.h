#pragma once
// The strip of controls on top of a paged trade grid (the query grid and the cancel page): the
// refresh or query button, the date range of the history queries, the page buttons, the row count,
// the cancel button of the cancel page, for funds and positions one funds line per currency, the
// bank chooser of the transfer history and the currency chooser of the fund flow.
// It sends nothing to the server: the chosen dates and currency go into the hub's DateSave, the
// chosen bank into the trade input record, the buttons to the owner.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/Tradeccf.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Controls.h"
#include "views/base/AppClock.h"
#include "views/base/EUBase.h"
#include "views/trade/FundsLineView.h"

class EGetData;

// What the bar asks of its owner.
class barViewDelegate {
public:
    virtual ~barViewDelegate() = default;
    // The refresh (5) or cancel (6) button.
    virtual void getButtonClick(std::int32_t tag) = 0;
    // The page buttons: next 2, previous 3 (first 1 and last 4 are never placed).
    virtual void buttonClick(std::int32_t tag) = 0;
    // The owner's query takes a date range.
    virtual bool IsLscxFlag() = 0;
};

class ETradeFuncBarView : public EUBase, public ui::ComboBoxDataSource {
public:
    static constexpr double kBarHeight = 25;
    static constexpr double kButtonWidth = 40;
    static constexpr double kCountFontSize = 18;
    // The count's place while the owner's query has had no answer yet.
    static constexpr const char* kQueryingText = "正在查询......";
    // The count's place when the owner's query failed: its list is not known, so no count is given.
    static constexpr const char* kFailedText = "查询失败";
    // Tells the currency chooser from the bank chooser.
    static constexpr int kCurrencyTag = 100000;
    // The currency filter for every currency; the others are the currency codes 0 to 2.
    static constexpr std::int32_t kAllCurrencies = 3;

    // The hub, the clock and the owner must outlive the bar.
    ETradeFuncBarView(const ui::Rect& frame, EGetData& hub, AppClock& clock, barViewDelegate& owner);
    ~ETradeFuncBarView() override;

    // Keeps the frame for the next layout; does not lay out.
    void setFrame(const ui::Rect& frame) override;
    // Hides every control and prepares the bar for the query. The dates of a history query go back
    // to yesterday and today only when the query changes, so that laying the owner out again keeps
    // what the user picked.
    void setShowType(std::int32_t type);
    std::int32_t showType() const { return showType_; }
    void setNmaxpage(std::int32_t pages) { nmaxpage_ = pages; }
    void setPageIndex(std::int32_t page) { pageIndex_ = page; }
    void setNtotalline(std::int32_t rows) { ntotalline_ = rows; }
    void setQuerying(bool querying) { querying_ = querying; }
    void setFailed(bool failed) { failed_ = failed; }
    std::int32_t nmaxpage() const { return nmaxpage_; }
    std::int32_t pageIndex() const { return pageIndex_; }
    std::int32_t ntotalline() const { return ntotalline_; }
    // Lays the bar out from the values above.
    void resetbarView();
    void clearAllView();
    // Number of funds lines the last layout showed (type 6), at least one.
    std::int32_t fundsLines() const { return fundsLines_; }
    // Number of funds lines the next layout shows from the client state's totals, at least one.
    std::int32_t fundsLinesDue() const;

    void draw(ui::Canvas& canvas, const ui::Rect& dirty) override;

    // The controls, for the owner's tests and layout checks.
    ui::Button& refreshButton() { return *refreshButton_; }
    ui::Button& chedanButton() { return *chedanButton_; }
    ui::Button& nextPageButton() { return *nextPageButton_; }
    ui::Button& prePageButton() { return *prePageButton_; }
    ui::Label& pageInfoLabel() { return *pageInfoLabel_; }
    FundsLineView& rmbInfoLabel() { return *rmbInfoLabel_; }
    FundsLineView& myInfoLabel() { return *myInfoLabel_; }
    FundsLineView& gbInfoLabel() { return *gbInfoLabel_; }
    ui::DatePicker& sDate() { return *sDate_; }
    ui::DatePicker& eDate() { return *eDate_; }
    // Placed by the last layout: a control with a non-empty frame.
    static bool placed(const QWidget& control);

    // The pickers' dates into DateSave.
    void sDateChange();
    void eDateChange();

    // The choosers: the currencies (all, RMB, USD, HKD) and the account's bank links as
    // "code  name".
    int numberOfItems(ui::ComboBox& box) override;
    std::string itemAt(ui::ComboBox& box, int index) override;
    // A currency chosen sets the filter of the next fund-flow query; a bank chosen (or none, for an
    // entry outside the list) is asked for by the next transfer-history query, which follows at
    // once.
    void comboBoxSelectionDidChange(ui::ComboBox& box);
    ui::ComboBox& bankComboBox() { return *bankComboBox_; }
    ui::ComboBox& bzComboBox() { return *bzComboBox_; }
    // The currency filter last chosen, and the bank code chosen (none at first).
    std::int32_t m_bzdm() const { return m_bzdm_; }
    const std::optional<std::string>& chosenBank() const { return m_pyhmx_; }

private:
    void resetDates();
    void showDates();
    void chooseFirstBankLink();
    // The chooser of the query on show, right of the date range.
    void showChooser();
    // The account's bank links; empty without any.
    std::vector<std::pair<std::string, std::string>> bankLinks() const;
    // Places the page buttons and the count from the cursor; answers the count's right edge.
    double layPagesAndCount(double cursor, double y, double height);
    void layFundsLines();
    // The currencies that get a funds line: those with assets, and those that had a line before
    // and whose assets are unknown now (a reply went missing), which read "--" instead of vanishing.
    std::array<bool, 3> fundsCurrencies(const st_zjgfinfo& totals) const;

    EGetData& hub_;
    AppClock& clock_;
    barViewDelegate& owner_;
    std::int32_t showType_ = -1;
    std::int32_t nmaxpage_ = 0;
    std::int32_t pageIndex_ = 0;
    std::int32_t ntotalline_ = 0;
    bool querying_ = false;
    bool failed_ = false;
    std::int32_t fundsLines_ = 1;
    // The currencies that have shown assets in this session.
    std::array<bool, 3> heldCurrencies_{};
    std::int32_t m_bzdm_ = kAllCurrencies;
    // The bank link chosen for the transfer history (its bank code).
    std::optional<std::string> m_pyhmx_;
    ui::Rect viewRect_;

    ui::Button* nextPageButton_;
    ui::Button* prePageButton_;
    ui::Button* firstPageButton_;
    ui::Button* lastPageButton_;
    ui::Button* refreshButton_;
    ui::Button* chedanButton_;
    ui::Label* pageInfoLabel_;
    FundsLineView* rmbInfoLabel_;
    FundsLineView* myInfoLabel_;
    FundsLineView* gbInfoLabel_;
    ui::DatePicker* sDate_;
    ui::DatePicker* eDate_;
    ui::Label* sDateLabel_;
    ui::Label* eDateLabel_;
    ui::Label* zjlsBzLabel_;
    ui::ComboBox* bankComboBox_;
    ui::ComboBox* bzComboBox_;
};
