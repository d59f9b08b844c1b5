// hvmb-screenshot FILE.png [WIDTH HEIGHT]: the README's picture. The real application, offscreen,
// against the simulated broker on free ports with an empty data folder: "独立行情", then 600000 typed
// into the keyboard wizard and F5, so that the main window shows the stock's live quote panel beside
// its K-line chart; the main window is then written to FILE. The screen's scale factor
// (QT_SCALE_FACTOR) sets the picture's pixels per point. WIDTH and HEIGHT run from the main window's
// smallest size with quotes alone to 3840 x 2160; anything else is refused with status 1.

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "tests/support/RunMainLoop.h"
#include "views/kline/DataFxtComponent.h"
#include "views/quote/EUZst.h"

namespace {

constexpr double kHangSeconds = 300;
// The largest window drawn, a 4K screen's: far larger ones cannot be drawn at all.
constexpr int kLargestWidth = 3840;
constexpr int kLargestHeight = 2160;

int fail(const char* what) {
    std::fprintf(stderr, "hvmb-screenshot: %s\n", what);
    return 1;
}

void key(EUMainView& view, int keyCode, const std::string& characters) {
    ui::KeyEvent event;
    event.keyCode = keyCode;
    event.characters = characters;
    view.getKeyBoardEvent(event);
}

// The market of one fixed day, running on from its start: the picture (and the scale check that
// compares two of them) shows the same bars and curves whatever the day it is taken.
std::time_t marketNow() {
    static const std::time_t start = std::time(nullptr);
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 12 - 1;
    day.tm_mday = 15;
    day.tm_hour = 10;
    day.tm_isdst = -1;
    static const std::time_t dayStart = std::mktime(&day);
    return dayStart + (std::time(nullptr) - start);
}

int takePicture(const char* file, int width, int height) {
    AppDriver driver(marketNow);
    driver.launch();
    // The demo's first quote site, without the search among the others (they are not running).
    ClientInfo& client = *driver.hub().clientinfos();
    client.localhqsites().setBfindbest(false);
    client.localhqsites().setNlastindex(0);
    QWidget* quotesAlone = AppDriver::control(*driver.app().loginWin(), "独立行情");
    if (quotesAlone == nullptr)
        return fail("the login window shows no \"独立行情\"");
    AppDriver::click(quotesAlone);
    if (!runMainLoopUntil([&] { return driver.app().window() != nullptr; }, kHangSeconds))
        return fail("the main window did not open");
    EUMainView& view = *driver.app().myWindowsController()->euMainView();
    // The window keeps to the smallest size at which every line of it reads whole: a smaller picture
    // would be a larger one.
    const QSize smallest = view.minimumSizeHint();
    if (width < smallest.width() || height < smallest.height()) {
        const std::string refused = std::to_string(width) + " x " + std::to_string(height) +
                                    " is too small: the main window is at least " +
                                    std::to_string(smallest.width()) + " x " +
                                    std::to_string(smallest.height());
        return fail(refused.c_str());
    }
    driver.app().window()->setContentSize({double(width), double(height)});
    AppDriver::settle();

    for (char digit : std::string("600000")) {
        key(view, ui::key::Digit1, std::string(1, digit));
    }
    key(view, ui::key::Return, "\r");
    auto& page = dynamic_cast<EUZst&>(view.euZst()->view());
    if (!runMainLoopUntil([&] { return page.currInfo().gpcode == "600000"; }, kHangSeconds))
        return fail("the stock page did not load 600000");
    key(view, ui::key::F5, "\xef\x9c\x84");
    if (!runMainLoopUntil([&] { return !page.fxt().model().m_AnalyseData().empty(); }, kHangSeconds))
        return fail("the K-line chart received no bars");
    AppDriver::settle();

    if (!driver.app().window()->grab().save(QString::fromLocal8Bit(file), "PNG"))
        return fail("the picture could not be written");
    return 0;
}

// A size as typed: digits only, and no more of them than an int holds.
std::optional<int> sizeOf(const char* text) {
    const std::string_view digits(text);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::atoi(text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: hvmb-screenshot FILE.png [WIDTH HEIGHT]\n");
        return 2;
    }
    int width = 1280;
    int height = 760;
    if (argc == 4) {
        const std::optional<int> w = sizeOf(argv[2]);
        const std::optional<int> h = sizeOf(argv[3]);
        if (!w || !h) {
            const std::string refused = std::string("the ") + (w ? "height" : "width") + " \"" +
                                        (w ? argv[3] : argv[2]) + "\" is not a number";
            return fail(refused.c_str());
        }
        width = *w;
        height = *h;
    }
    // Refused before the application starts: nothing is drawn that cannot be.
    if (width > kLargestWidth || height > kLargestHeight) {
        const std::string refused = std::to_string(width) + " x " + std::to_string(height) +
                                    " is too large: the window is at most " + std::to_string(kLargestWidth) +
                                    " x " + std::to_string(kLargestHeight);
        return fail(refused.c_str());
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The driver reports set-up failures the way the tests do.
    testing::InitGoogleTest(&argc, argv);
    ui::Image::addSearchPath(HVMB_SOURCE_DIR "/resources");
    return takePicture(argv[1], width, height);
}
