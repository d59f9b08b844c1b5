// hvmb-screenshot FILE.png [WIDTH HEIGHT]: the README's picture. The real application, offscreen,
// against the simulated broker on free ports with an empty data folder: "独立行情", then 600000 typed
// into the keyboard wizard and F5, so that the main window shows the stock's live quote panel beside
// its K-line chart; the main window is then written to FILE. The screen's scale factor
// (QT_SCALE_FACTOR) sets the picture's pixels per point.

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/EUKey.h"
#include "app/EUMainView.h"
#include "app/MyWindowController.h"
#include "platform/RunLoop.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"
#include "quote/EGetData.h"
#include "tests/app/AppDriver.h"
#include "views/kline/DataFxtComponent.h"
#include "views/quote/EUZst.h"

namespace {

constexpr double kHangSeconds = 300;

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
    driver.app().window()->setContentSize({double(width), double(height)});
    AppDriver::settle();
    // The window keeps to the smallest size at which every line of it reads whole.
    const ui::Rect content = driver.app().window()->contentRect();
    if (content.width > width || content.height > height) {
        const std::string smallest = "the main window is at least " + std::to_string(int(content.width)) +
                                     " x " + std::to_string(int(content.height));
        return fail(smallest.c_str());
    }

    EUMainView& view = *driver.app().myWindowsController()->euMainView();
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: hvmb-screenshot FILE.png [WIDTH HEIGHT]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The driver reports set-up failures the way the tests do.
    testing::InitGoogleTest(&argc, argv);
    ui::Image::addSearchPath(HVMB_SOURCE_DIR "/resources");
    const int width = argc == 4 ? std::atoi(argv[2]) : 1280;
    const int height = argc == 4 ? std::atoi(argv[3]) : 760;
    if (width < 640 || height < 480)
        return fail("the window must be at least 640 x 480, and as large as the main window's smallest size");
    return takePicture(argv[1], width, height);
}
