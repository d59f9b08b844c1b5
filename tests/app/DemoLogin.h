#pragma once
// The trade login as the user runs it from the main window: the login window opened, the account,
// the trade password and the check code of the picture typed, "登 录" clicked, and the main loop run
// until the login window has gone; and an order waiting in the demo back office for a cancel.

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

// "独立行情" as above, the main window at its smallest size (1024 x 680), and the trade login from it;
// false when a step did not end as it should.
bool openQuotesAndLogIn(AppDriver& driver, const std::string& account = "880012",
                        const std::string& password = "123456");

// A buy of 100 000001 at 1.00, below the market and so still open for a cancel, among the orders of
// the demo login 880012, under the fund account `zjzh` with its shareholder code `gddm`.
void addOpenBuy(AppDriver& driver, const std::string& zjzh = "880012", const std::string& gddm = "0100000001");
