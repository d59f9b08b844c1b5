/*
 * Records calls as "name:event" strings in a log that several pages can share, so a test can check
 * the order of calls across pages as well as within one. RecordedPages builds five such pages on
 * one log, gives their ownership to a TradePages and keeps plain pointers for the test to inspect.
 */
#pragma once
// A trading page that writes down every message the router sends it, so that tests see what the
// body asks of the pages that come later.

#include <memory>
#include <string>
#include <vector>

#include "views/trade/ETradeBodyView.h"
#include "views/trade/TradePage.h"

class RecordingPage : public TradePage {
public:
    using Log = std::vector<std::string>;
    RecordingPage(std::string name, std::shared_ptr<Log> log)
        : TradePage(ui::Rect{}), name_(std::move(name)), log_(std::move(log)) {}

    // The one recorded setter that also calls the base class, so the page really carries its tag.
    void setTag(std::int32_t tag) override {
        TradePage::setTag(tag);
        note("tag=" + std::to_string(tag));
    }
    void onviewWillAppear() override { note("onviewWillAppear"); }
    void onviewDidAppear(std::int32_t) override { note("onviewDidAppear"); }
    void setToolbarShowFlag(bool show) override { note(show ? "toolbar" : "no toolbar"); }
    void cleanscreen() override { note("cleanscreen"); }
    void cleardsdata() override { note("cleardsdata"); }
    // The value is dropped: true and false leave the same entry.
    void setM_brefreshflag(bool) override { note("refreshflag"); }
    void setGpcodeText(const std::string& code) override { note("code=" + code); }
    void setGppriceText(const std::string& price) override { note("price=" + price); }
    // Keeps the latest text too, so a test can read it without searching the log.
    void setMaxbuysellText(const std::string& text) override {
        maximum = text;
        note("max=" + text);
    }
    void refreshHqData() override {
        ++quoteRepeats;
        note("refreshHqData");
    }
    void getXJHKData() override { note("getXJHKData"); }
    void refreshpage() override { note("refreshpage"); }
    void refreshpage2() override { note("refreshpage2"); }
    void setM_bdrwtcx(bool today) override { note(today ? "today" : "not today"); }
    void setM_ncdType(std::int32_t kind) override { note("kind=" + std::to_string(kind)); }

    // Attached to the body and given a visible frame.
    bool shown() const { return superview() != nullptr && frame().width > 0 && frame().height > 0; }

    std::string maximum;
    int quoteRepeats = 0;

private:
    // A page named "grid" given tag 3 adds "grid:tag=3". The log must not be null.
    void note(const std::string& what) { log_->push_back(name_ + ":" + what); }
    std::string name_;
    std::shared_ptr<Log> log_;
};

struct RecordedPages {
    std::shared_ptr<RecordingPage::Log> log = std::make_shared<RecordingPage::Log>();
    // Null until make() has run; these pointers do not own the pages.
    RecordingPage* form = nullptr;
    RecordingPage* grid = nullptr;
    RecordingPage* cancel = nullptr;
    RecordingPage* bank = nullptr;
    RecordingPage* password = nullptr;

    // Pages for a body; the pointers above stay valid while the body lives.
    TradePages make() {
        TradePages pages;
        // Takes the slot by reference and fills it before the unique_ptr is moved away. Calling
        // the outer make() again repoints the slots to new pages, while the log keeps growing.
        auto make = [this](const char* name, RecordingPage*& slot) {
            auto page = std::make_unique<RecordingPage>(name, log);
            slot = page.get();
            return page;
        };
        pages.wtView = make("form", form);
        pages.userInfo = make("grid", grid);
        pages.wtCancel = make("cancel", cancel);
        pages.bankView = make("bank", bank);
        pages.passwordView = make("password", password);
        return pages;
    }
};
