#pragma once
// The trade login as the user runs it from the main window: the login window opened, the account,
// the trade password and the check code of the picture typed, "登 录" clicked, and the main loop run
// until the login window has gone.

#include <string>

class AppDriver;
class EULogin;

// The four digits the login panel's check-code picture shows.
std::string shownCheckCode(EULogin& panel);

// False when the login did not end with the login window closed and the hub logged in.
bool logInFromMainWindow(AppDriver& driver, const std::string& account, const std::string& password);
