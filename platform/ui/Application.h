#pragma once
// The application as a whole: its main menu, the main screen, quitting and the system's URL opener.
// The QApplication itself is made by the program's entry (or a test's main).

#include <functional>
#include <string>

#include "platform/ui/Geometry.h"

namespace ui {

class Menu;

class Application {
public:
    // The menu bar's menu: one item per menu-bar title, each with its submenu. Windows that show
    // the main menu follow its changes.
    static Menu& mainMenu();

    // The main screen's frame, a zero rectangle when there is no screen.
    static Rect mainScreenFrame();
    // The part of it that windows may cover: without the desktop's panels and docks.
    static Rect mainScreenVisibleFrame();

    // The pictures of the style's controls (button faces, scroll bars, header sections) that Qt
    // keeps, in kilobytes. Every palette a control is given names new pictures, and the trade
    // panel's buttons change colour with every function chosen: Qt's own bound (10 MB) took hours
    // to fill, and the heap grew with it all day. The pictures on show take a few hundred.
    static constexpr int kStylePictureKiB = 1024;
    static void boundStylePictures();

    // Ends the application: leaves the event loop, or calls the handler that a test installed.
    static void terminate();
    static void setTerminateHandler(std::function<void()> handler);

    // Opens an address in the system's browser (or hands it to the installed opener). False when the
    // address is not a valid URL or nothing opened it. On Linux the desktop's opener (xdg-open) runs
    // as a child: when it is missing or ends without success (no browser), `failed` runs later on
    // the main loop.
    static bool openURL(const std::string& address, std::function<void()> failed = {});
    static void setURLOpener(std::function<bool(const std::string&)> opener);
};

}  // namespace ui
