#pragma once
// The trade login as the user runs it from the main window: the login window opened, the account,
// the trade password and the check code of the picture typed, "登 录" clicked, and the main loop run
// until the login window has gone.

#include <string>

class AppDriver;
class EULogin;

// "独立行情" from the login window on the first listed sites, the main loop run until the main
// window is up; false when it never came within `hangSeconds`.
bool openQuotesAlone(AppDriver& driver, double hangSeconds = 120);

// The four digits the login panel's check-code picture shows.
std::string shownCheckCode(EULogin& panel);

// False when the login did not end with the login window closed and the hub logged in.
bool logInFromMainWindow(AppDriver& driver, const std::string& account, const std::string& password);
