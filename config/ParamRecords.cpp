#include "config/ParamRecords.h"

HqParamInfo HqParamInfo::deepcopy() const {
    HqParamInfo copy = *this;
    if (copy.njylockspan_ < 1) {
        copy.njylockspan_ = 1;
    }
    return copy;
}
