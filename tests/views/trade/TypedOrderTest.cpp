// An order typed at the keyboard without a look at the screen: code, Return, price, Return, quantity,
// Return, at a human pace, with a pause after the code, on a quick line and on slow ones. Whatever the
// line, the confirmation reads what was typed and the broker gets exactly that once. The test's clock
// moves from key to key and from answer to answer, so that what comes first is set by the line's delay
// and the keys' pace, never by the speed of the machine.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/InputTime.h"
#include "tests/support/WindowSystemInput.h"
#include "tests/tools/simbroker/RequestFields.h"
#include "tests/views/trade/RecordingPage.h"
#include "tests/views/trade/TradePanelHost.h"
#include "views/trade/ETradeWTView.h"
#include "views/trade/StandardTradePages.h"

namespace {

// The trade line: each answer leaves the broker `delay` seconds of the test's clock after its request
// came in.
class SimulatedLine {
public:
    explicit SimulatedLine(double delay) : delay_(delay) {}

    // On the broker's thread, before it answers.
    void hold() {
        std::unique_lock lock(mutex_);
        const double due = now_ + delay_;
        const auto held = due_.insert(due);
        changed_.wait(lock, [&] { return now_ >= due || open_; });
        due_.erase(held);
    }
    void moveTo(double t) {
        std::lock_guard lock(mutex_);
        now_ = t;
        changed_.notify_all();
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    double now() const {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // The moment the next answer held leaves, if one is held.
    std::optional<double> nextDue() const {
        std::lock_guard lock(mutex_);
        return due_.empty() ? std::nullopt : std::optional(*due_.begin());
    }

private:
    const double delay_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::multiset<double> due_;
    double now_ = 0;
    bool open_ = false;
};

struct TypedCase {
    double line;   // seconds an answer takes
    double pace;   // seconds between two keys
    double pause;  // seconds after the code, before its Return
};

std::string describe(const TypedCase& c) {
    char text[96];
    std::snprintf(text, sizeof text, "line %.1f s, a key every %.2f s, pause %.1f s", c.line, c.pace,
                  c.pause);
    return text;
}

class TypedOrder : public ::testing::Test {
protected:
    void start(const std::string& account, const std::string& password) {
        ASSERT_TRUE(host.login(account, password));
        host.listener.setRequestObserver([this](const simbroker::TradeRequestRecord&) {
            std::shared_ptr<SimulatedLine> on;
            {
                std::lock_guard lock(lineMutex);
                on = line;
            }
            if (on) {
                on->hold();
            }
        });
    }
    void TearDown() override {
        host.listener.setRequestObserver(nullptr);
        useLine(nullptr);
    }
    void useLine(std::shared_ptr<SimulatedLine> next) {
        std::shared_ptr<SimulatedLine> old;
        {
            std::lock_guard lock(lineMutex);
            old = std::exchange(line, std::move(next));
        }
        if (old) {
            old->open();
        }
    }
    ETradeWTView& showForm(std::int32_t kind) {
        if (form_ == nullptr) {
            auto form = std::make_unique<ETradeWTView>(ui::Rect{0, 0, 400, 0}, *host.hub, *host.clock,
                                                       ETradeWTView::kPanel);
            form_ = form.get();
            TradePages pages;
            pages.wtView = std::move(form);
            pages.userInfo = std::make_unique<RecordingPage>("grid", std::make_shared<RecordingPage::Log>());
            host.showPanel(std::move(pages));
        }
        host.getTradeProcess("", -1, 6101, kind, -1, "");
        return *form_;
    }
    // Nothing of the line is on its way that is due by now, and what came has been taken in.
    bool quiet() const {
        const ETradeComm& comm = host.hub->tradeComm();
        if (!comm.isRequestInFlight()) {
            return true;
        }
        const auto due = line->nextDue();
        return due && *due > line->now();
    }
    void settle() {
        ASSERT_TRUE(host.runUntil([&] {
            host.clock->advance(0);
            return quiet();
        }));
        QCoreApplication::processEvents();
        host.clock->advance(0);
        ASSERT_TRUE(host.runUntil([&] { return quiet(); }));
    }
    // Moves both clocks to `t`, letting the answers due by then come in.
    void moveTo(double t) {
        while (true) {
            const auto due = line->nextDue();
            const double next = due && *due <= t ? *due : t;
            host.clock->advance(next - line->now());
            line->moveTo(next);
            settle();
            if (next >= t) {
                return;
            }
        }
    }
    // Types `keys` at the pace, the code's Return after the pause, and waits for what it brings.
    void type(const TypedCase& c, const std::string& code, const std::string& price,
              const std::string& quantity) {
        struct Key {
            double at;
            char c;
        };
        std::vector<Key> keys;
        double t = 0;
        for (const char k : code) {
            keys.push_back({t, k});
            t += c.pace;
        }
        t += c.pause;
        for (const char k : "\r" + price + "\r" + quantity + "\r") {
            keys.push_back({t, k});
            t += c.pace;
        }
        for (const Key& k : keys) {
            moveTo(k.at);
            const Qt::Key pressed = k.c == '\r'  ? Qt::Key_Return
                                    : k.c == '.' ? Qt::Key_Period
                                                 : Qt::Key(Qt::Key_0 + (k.c - '0'));
            test_input::keyClick(*host.window, pressed, QString(QChar(k.c)), ui::inputNow());
            settle();
        }
        // What the last Return waits for: the form's answers, then the confirmed order's.
        for (int i = 0; i < 40 && (line->nextDue() || host.hub->tradeComm().isRequestInFlight()); ++i) {
            moveTo(line->now() + std::max(c.line, 0.1));
        }
    }
    std::vector<simbroker::TradeRequestRecord> orders(std::size_t from) const {
        std::vector<simbroker::TradeRequestRecord> out;
        const auto all = host.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].reqIndex == 9) {
                out.push_back(all[i]);
            }
        }
        return out;
    }

    void typeAndCheck(std::int32_t kind, const char* operation) {
        const double lines[] = {0, 0.1, 3};
        const double paces[] = {0.1, 0.15};
        const double pauses[] = {0, 0.3, 1, 2};
        for (const double l : lines) {
            for (const double p : paces) {
                for (const double pause : pauses) {
                    const TypedCase c{l, p, pause};
                    SCOPED_TRACE(describe(c));
                    useLine(std::make_shared<SimulatedLine>(l));
                    ETradeWTView& form = showForm(kind);
                    ASSERT_EQ(host.window->focusWidget(), &form.gpcodeText());
                    host.alerts.clear();
                    const std::size_t from = host.requests().size();
                    type(c, "600000", "9.90", "200");
                    const auto& shown = host.alerts.shown();
                    ASSERT_GE(shown.size(), 1u);
                    EXPECT_EQ(shown[0].title, "交易确认") << shown[0].message;
                    const std::string& text = shown[0].message;
                    EXPECT_NE(text.find(std::string("操作类别:   ") + operation), std::string::npos) << text;
                    EXPECT_NE(text.find("股票代码:   600000 "), std::string::npos) << text;
                    EXPECT_NE(text.find("委托价格:   9.90\r"), std::string::npos) << text;
                    EXPECT_NE(text.find("委托数量:   200股"), std::string::npos) << text;
                    // The scripted customer confirmed it: exactly that went out, once.
                    const auto sent = orders(from);
                    ASSERT_EQ(sent.size(), 1u);
                    EXPECT_EQ(simbroker::lastField(sent[0], "F140"), "600000");
                    EXPECT_EQ(simbroker::lastField(sent[0], "F145"), "9.90");
                    EXPECT_EQ(simbroker::lastField(sent[0], "F144"), "200");
                    // What the result's notice left due runs before the next round.
                    moveTo(line->now() + 1);
                }
            }
        }
    }

    TradePanelHost host;
    std::mutex lineMutex;
    std::shared_ptr<SimulatedLine> line;
    ETradeWTView* form_ = nullptr;
};

TEST_F(TypedOrder, ABuyIsTheOneTypedOnAnyLineAtAnyPause) {
    start("880012", "123456");
    typeAndCheck(0, "买入");
}

TEST_F(TypedOrder, ASellIsTheOneTypedOnAnyLineAtAnyPause) {
    start("880012", "123456");
    typeAndCheck(1, "卖出");
}

TEST_F(TypedOrder, ACollateralBuyIsTheOneTypedOnAnyLineAtAnyPause) {
    start("990001", "654321");
    typeAndCheck(0, "担保品买入");
}

}  // namespace
