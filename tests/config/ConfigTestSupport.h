#pragma once
// Test support: the user's data folder pointed at a fresh temporary folder for one test, and a
// clock that a test sets.

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/GdInfo.h"
#include "config/TradeSite.h"
#include "tests/platform/TempFolder.h"

class TemporaryDataHome {
public:
    TemporaryDataHome() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            old_ = old;
        }
        ::setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    }
    ~TemporaryDataHome() {
        if (old_) {
            ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    TemporaryDataHome(const TemporaryDataHome&) = delete;
    TemporaryDataHome& operator=(const TemporaryDataHome&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::optional<std::string> old_;
};

// A local calendar time.
inline std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

inline GdmxInfo shareholderAccount(std::int32_t type, const std::string& gddm, bool credit = false) {
    GdmxInfo gdmx;
    gdmx.setWttype(type);
    gdmx.setGddm(gddm);
    gdmx.setBxyjygd(credit);
    return gdmx;
}

// A site list of the one server on 127.0.0.1 at the port.
inline TradeSiteInfo loopbackSite(int port) {
    TradeSite site;
    site.setIp("127.0.0.1");
    site.setNport(port);
    TradeSiteInfo list;
    list.setTradesites(std::vector<TradeSite>{site});
    return list;
}
