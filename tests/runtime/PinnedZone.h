#pragma once
// Pins the process's time zone (TZ) while it lives and puts the old setting back afterwards.

#include <cstdlib>
#include <ctime>
#include <string>

class PinnedZone {
public:
    explicit PinnedZone(const char* zone) {
        if (const char* old = std::getenv("TZ"); old != nullptr) {
            old_ = old;
            hadOld_ = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};
