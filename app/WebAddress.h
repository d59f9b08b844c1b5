#pragma once
// Addresses of the broker's web pages: only http and https addresses are opened, in the web page
// view or the system's browser, and every value put into a query is percent-encoded.

#include <string>

// True for an absolute http or https address with a host. Only web pages are opened: a file, script
// or other scheme could reach what a broker's page must not.
bool isWebAddress(const std::string& address);

// The broker's web pages that the menus and the main view open; the demo broker's by default.
struct BrokerWebPages {
    // The research host of a stock's research page; its path and query are fixed.
    std::string researchHost = "http://127.0.0.1:17300";
    // The host of the information pages.
    std::string infoHost = "http://127.0.0.1:17300";
    std::string otcPage = "http://127.0.0.1:17300/otc/index.html";
    std::string guidePage = "http://127.0.0.1:17300/help/guide.html";

    // The research page of a stock.
    std::string researchPage(const std::string& gpcode) const;
};
