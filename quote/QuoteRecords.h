#pragma once
// The records every quote view draws from. Plain values: a view that keeps one beyond a reply
// keeps a copy.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quote/LevelTexts.h"

// The quote snapshot of one stock.
struct SinHqInfo {
    std::int32_t setcode = -1;  // 0 Shenzhen, 1 Shanghai
    std::string gpcode;
    std::string gpname;
    float closeP = 0;
    float openP = 0;
    float maxP = 0;
    float minP = 0;
    float nowP = 0;
    float volume = 0;
    std::int32_t nowVol = 0;
    float amount = 0;
    float inside = 0;
    float outside = 0;
    // Five levels each, best first; prices as "%f" texts, volumes as "%i" texts.
    LevelTexts buyP;
    LevelTexts buyV;
    LevelTexts sellP;
    LevelTexts sellV;
    float zad = 0;  // change
    float zaf = 0;  // change rate, per cent
    float zef = 0;  // amplitude, per cent
    std::uint8_t zsflag = 0;
    std::int32_t dataPre = 0;
    float exchange = 0;  // turnover rate
    float J_zgb = 0;
    float ActiveCapital = 0;
    float J_jly = 0;
    float J_jzc = 0;
    std::uint8_t J_HalfYearFlag = 0;
    std::int16_t J_addr = 0;
    std::int16_t J_hy = 0;
    float J_zsz = 0;
    float J_syl = 0;
    float liangbi = 0;  // volume ratio

    SinHqInfo deepCopy() const { return *this; }
    // The fields the quote list shows, copied from another snapshot; the rest stays 0.
    static SinHqInfo initWithInfo(const SinHqInfo& other);

    bool operator==(const SinHqInfo&) const = default;
};

// The quote list's request state.
struct GridInfo {
    std::int32_t extype = 0;
    std::int32_t startxh = 0;
    std::int32_t wantnum = 0;
    std::int32_t grid_domain = 0;
    std::int32_t coltype = 0;
    std::int32_t sorttype = 0;  // 0 unsorted, 1 or 2 the two directions
};

// One point of the minute chart.
struct Minute_Unit {
    std::int16_t minute = 0;  // minutes since midnight
    float now = 0;
    float average = 0;
    std::int32_t nowvol = 0;
    float zaf = 0;
    bool operator==(const Minute_Unit&) const = default;
};

// One K-line bar.
struct Analyse_Unit {
    std::int32_t date = 0;  // yyyymmdd
    std::int32_t time = 0;
    float openp = 0;
    float highp = 0;
    float lowp = 0;
    float closep = 0;
    float amount = 0;
    std::int32_t volumn = 0;
    float maFive = 0;
    float maTen = 0;
    float maTwn = 0;
    float zaf = 0;
    float zad = 0;
    Analyse_Unit analyseDeepCopy() const { return *this; }
    bool operator==(const Analyse_Unit&) const = default;
};

struct TickInfo {
    std::int32_t minute = 0;
    float nowPrice = 0;
    std::int32_t nowVol = 0;
    std::int32_t inOutFlag = 0;
    bool operator==(const TickInfo&) const = default;
};

// One share-capital change.
struct GBBQInfo {
    std::int32_t theDate = 0;
    std::int8_t theType = 0;
    float B01 = 0;
    float B02 = 0;
    float B03 = 0;
    float B04 = 0;
    bool operator==(const GBBQInfo&) const = default;
};

// Finance base figures; the balance-sheet and profit figures are in units, not thousands.
struct FinanceData {
    float ActiveCapital = 0;
    float cdp = 0;
    float nh = 0;
    float nl = 0;
    float ah = 0;
    float al = 0;
    std::int16_t dkflag = 0;
    float tbp = 0;
    float stoplost = 0;
    float leave = 0;
    std::int16_t J_addr = 0;
    std::int16_t J_hy = 0;
    std::int32_t J_gxrq = 0;
    std::int32_t J_start = 0;
    float J_zgb = 0;
    float J_zjhhy = 0;
    float J_oldjly = 0;
    float J_oldzysy = 0;
    float J_bg = 0;
    float J_hg = 0;
    float J_mgsy2 = 0;
    float J_zzc = 0;
    float J_ldzc = 0;
    float J_gdzc = 0;
    float J_wxzc = 0;
    float J_cqtz = 0;
    float J_ldfz = 0;
    float J_cqfz = 0;
    float J_zbgjj = 0;
    float J_jzc = 0;
    float J_zysy = 0;
    float J_zyly = 0;
    float J_qtly = 0;
    float J_yyly = 0;
    float J_tzsy = 0;
    float J_btsy = 0;
    float J_yywsz = 0;
    float J_snsytz = 0;
    float J_lyze = 0;
    float J_shly = 0;
    float J_jly = 0;
    float J_wfply = 0;
    float J_tzmgjz = 0;
    float J_HalfYearFlag = 0;
    bool operator==(const FinanceData&) const = default;
};

// One company-information section.
struct F10Title_Unit {
    std::string sTitle;
    std::string sFilePath;
    std::int32_t nOffset = 0;
    std::int32_t nLength = 0;
    bool operator==(const F10Title_Unit&) const = default;
};

// One information title.
struct MineInfo {
    std::int32_t rec_ID = 0;
    std::int32_t time_ymd = 0;
    std::int32_t theTime = 0;
    std::string theTitle;
    std::int32_t type_id = 0;
    std::uint8_t show_id = 0;
    std::uint8_t proc_id = 0;
    std::string infoSrc;
    std::uint8_t info_format = 0;
    std::string infoURL;
    std::string theContent;
    bool operator==(const MineInfo&) const = default;
};

// One information link found in a web page.
struct InfoUnit {
    std::int32_t theIndex = 0;
    std::int32_t unitID = 0;
    std::string href;
    std::string title;
};

// One keyboard-search match, naming a page to open.
struct ProcessInfo {
    std::int32_t setcode = 0;
    std::string gpcode;
    std::string showcode;
    std::string gpname;
    std::int32_t typeID = 0;
    std::int32_t paraOne = 0;
    std::int32_t paraTwo = 0;
    bool operator==(const ProcessInfo&) const = default;
};

// A rectangle record that nothing creates.
struct ImageRect {
    struct Point {
        float x = 0;
        float y = 0;
    };
    struct Size {
        float width = 0;
        float height = 0;
    };
    Point origin;
    Size size;
};
