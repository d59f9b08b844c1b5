#pragma once
// The parameters of the history queries, kept for the whole run.

#include <cstdint>
#include <string>

struct DateSave {
    std::int32_t nStartDate = 0;  // yyyymmdd
    std::int32_t nEndDate = 0;    // yyyymmdd
    std::int32_t nzjlsBZ = 0;     // currency filter of the fund statement: 0 RMB, 1 USD, 2 HKD, 3 all
    std::string xwdm;             // seat code of the next stock order
};
