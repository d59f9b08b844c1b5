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

    // Ends the application: leaves the event loop, or calls the handler that a test installed.
    static void terminate();
    static void setTerminateHandler(std::function<void()> handler);

    // Opens an address in the system's browser (or hands it to the installed opener). False when the
    // address is not a valid URL or nothing opened it.
    static bool openURL(const std::string& address);
    static void setURLOpener(std::function<bool(const std::string&)> opener);
};

}  // namespace ui
