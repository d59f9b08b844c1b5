// A password change, transfers and a balance query with distinctive passwords, then a search for
// them in every file the client wrote, the debug channel, the log file, the alerts shown and the
// broker's request log lines: none may hold one.

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "runtime/Diagnostics.h"
#include "tests/views/trade/MoneyPagesHost.h"
#include "tools/simbroker/RequestLog.h"

namespace {

// Guards debugText, which the sink appends to from whatever thread writes debug text while the
// test clears or searches it.
std::mutex debugMutex;
std::string debugText;

void collectDebug(const char* text) {
    std::lock_guard lock(debugMutex);
    debugText += text;
}

// Reads the raw bytes, so a password inside a binary file is found too; an empty file gives an
// empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class MoneySecrets : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard lock(debugMutex);
            debugText.clear();
        }
        // The sink and the log file are in place before start(), so what the login writes is
        // collected as well. The log lies under the home directory, where expectNowhere's walk
        // over the files reads it.
        previousSink_ = set_debug_sink(&collectDebug);
        set_log_file_path((host.home.path() / "client.log").c_str());
        // The bank password set here is the one the broker compares with: the second transfer of
        // the test enters another and is refused.
        host.backOffice.setBankLink(
            "880012", {"B03", "工商银行", "6222000000000001", 0, "880012", "Bk7q2Zr9", 3, 3, 3});
        ASSERT_TRUE(host.start());
    }
    void TearDown() override {
        set_log_file_path("");
        // Runs before the host is destroyed, so debug text from its shutdown goes to the previous
        // sink.
        set_debug_sink(previousSink_);
    }

    // Uses EXPECT throughout, so one run reports every place that holds the secret.
    void expectNowhere(const std::string& secret) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(host.home.path())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(readFile(entry.path()).find(secret), std::string::npos) << entry.path();
            }
        }
        {
            std::lock_guard lock(debugMutex);
            EXPECT_EQ(debugText.find(secret), std::string::npos) << debugText;
        }
        for (const ui::Alert& alert : host.alerts.shown()) {
            EXPECT_EQ(alert.message.find(secret), std::string::npos) << alert.message;
        }
        for (const auto& r : host.requests()) {
            // The record itself does hold the password, as its fields are what the client sent;
            // only the line made from it for the log is searched.
            const std::string line = simbroker::RequestLog::tradeLine(r);
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }

    MoneyPagesHost host;
    DebugSink previousSink_ = nullptr;
};

TEST_F(MoneySecrets, NoPasswordIsLeftInFilesLogsOrAlerts) {
    host.getTradeProcess("", -1, 6107, 0, -1, "");
    ETradePasswordView& password = *host.password;
    password.oldPasswordText().setStringValue("123456");
    password.newPasswordText().setStringValue("802467");
    password.newPasswordConfirmText().setStringValue("802467");
    password.doneButton().performClick();
    ASSERT_TRUE(host.waitForAlerts(1));
    // The transfers below enter the new password, so the change must have gone through first.
    ASSERT_EQ(host.lastAlert(), "交易密码已经更改,请记住新交易密码!");

    ASSERT_TRUE(host.route(6103, 14));
    ETradeBankView& bank = *host.bank;
    for (const char* bankPassword : {"Bk7q2Zr9", "Wr0ngBk9"}) {
        // Alerts add up over the test, so each round waits relative to the count before it: with
        // one shown, until there are three.
        const std::size_t shown = host.alerts.shown().size();
        QTest::keyClicks(&bank.zjmmText(), "802467");
        QTest::keyClicks(&bank.yhmmText(), bankPassword);
        QTest::keyClicks(&bank.zzjeText(), "10");
        bank.doneButton().performClick();
        ASSERT_TRUE(host.waitForAlerts(shown + 2));
        // keyClicks adds to what a field holds, so the next round also relies on both being
        // emptied.
        EXPECT_TRUE(bank.zjmmText().text().isEmpty());
        EXPECT_TRUE(bank.yhmmText().text().isEmpty());
    }
    EXPECT_EQ(host.lastAlert(), "转帐请求失败,证券系统返回的原因:\n银行密码错误");
    ASSERT_TRUE(host.route(6103, 50));
    QTest::keyClicks(&bank.zjmmText(), "802467");
    QTest::keyClicks(&bank.yhmmText(), "Bk7q2Zr9");
    const std::size_t shown = host.alerts.shown().size();
    bank.doneButton().performClick();
    ASSERT_TRUE(host.waitForAlerts(shown + 1));
    EXPECT_EQ(bank.yhyeText().stringValue(), "49990.00");

    // The broker did get them, so the search below looks where they would show.
    ASSERT_EQ(MoneyPagesHost::field(host.requestsOf(14).front(), "F1104"), "Bk7q2Zr9");
    for (const char* secret : {"802467", "Bk7q2Zr9", "Wr0ngBk9"}) {
        SCOPED_TRACE(secret);
        expectNowhere(secret);
    }
}

}  // namespace
