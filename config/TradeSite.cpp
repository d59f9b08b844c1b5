#include "config/TradeSite.h"

TradeSite TradeSite::deepcopy() const {
    TradeSite copy;
    copy.nport_ = nport_;
    copy.weight_ = weight_;
    copy.hosttype_ = hosttype_;
    copy.tradever_ = tradever_;
    copy.sname_ = sname_;
    copy.ip_ = ip_;
    copy.yybids_ = yybids_;
    return copy;
}
