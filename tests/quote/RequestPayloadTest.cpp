// Every request payload against the bytes that make_fixtures.py packs with struct.

#include <gtest/gtest.h>

#include <functional>

#include "QuoteFixtures.h"
#include "quote/HqBlocking.h"
#include "quote/HqF10News.h"
#include "quote/HqFurther.h"
#include "quote/HqSnapshot.h"
#include "quote/HqStartup.h"
#include "quote/HqStockPage.h"

namespace {

using quote_test::combRequest;

using Builder = std::function<std::vector<std::uint8_t>()>;

// One request to check. The name is both the label in failure messages and the key under which the
// expected bytes are looked up, so it has to match a fixture name exactly.
struct PayloadCase {
    const char* name;
    // Held as a callable so that the payload is built inside the test loop, under that case's
    // trace, and not while the table is initialised.
    Builder build;
};

// Keep the names unique: two rows sharing one would still satisfy the count check below while
// another fixture went uncompared. A new row needs its fixture, and a new fixture its row.
const PayloadCase kCases[] = {
    {"host_4200", [] { return getHostBaseDataReqEx(); }},
    {"host_4600", [] { return getHostBaseDataReq(); }},
    {"codes_4210", [] { return getAllStockChainReq(1, 1500, 500); }},
    {"softver_4622", [] { return getSoftVerReq(); }},
    {"list_4603", [] { return getCombHQReq("19999990399001", 2); }},
    {"list_4604", [] { return getMultiCurrStockDataReqEx(6, 14, 40, 25, 1); }},
    {"mask_4618", [] { return getCombHQMaskReq("1600000", 0x4010, 1); }},
    {"comb_4617_ex",
     [] {
         // The helper call does not pass wParam, so it is set separately; the simulated market's
         // tests use 1 there for forward price adjustment.
         CombDataRequest r = combRequest(1, 13, 4, 0);
         r.wParam = 1;
         return getCombDataReqEx("600000", r);
     }},
    {"comb_4617", [] { return getCombDataReq("000001", combRequest(0, 9, 0, 280)); }},
    // A code that is not six ASCII digits leaves its field zero instead of shifting the rest.
    {"comb_4617_badcode", [] { return getCombDataReq("60000", combRequest(1, 4, 4, 0)); }},
    {"f10cfg_4211", [] { return getF10CFGReq_ALL("600000", 1); }},
    {"f10txt_4212", [] { return getF10TxtReqEx("600000", 1, 0, "f10/1600000.txt/padding", 1234, 5678); }},
    {"f10cfg_4611", [] { return getF10CFGReq("000001", 0); }},
    {"f10txt_4612", [] { return getF10TxtReq("000001", 0, 2, "f10/old.txt", 99, 200); }},
    {"infotitle_4630", [] { return getInfoTitleDataReq(3, 0, 1, "600000", 1, "", ""); }},
    // A text longer than its field is cut at a character boundary.
    {"infotitle_4630_long", [] { return getInfoTitleDataReq(3, 5, 20, "", 0, "银行", "电子元器件"); }},
    {"infotext_4631", [] { return getInfoTextDataReq(3, 0, 1, "info/600000/0.txt"); }},
    {"pyxg_4616", [] { return getPYXGReq("PFY"); }},
    {"pyxg_4616_long", [] { return getPYXGReq("ABCDEFGHIJ"); }},
    {"ticks_4608", [] { return getTickDataReqEx("600000", 1, 0, 50); }},
    {"hisminute_4613", [] { return getHisMinuteDataReq("600000", 1, 20261211); }},
    {"test_4601", [] { return getTestReq(); }},
    {"list_4604_unsorted", [] { return getMultiCurrStockDataReqEx(14, 0, 0, 25, 0); }},
    {"stockchain_4602", [] { return getStockChainReq(1, 10, 5, 2); }},
    {"currstock_4605", [] { return getCurrStockReq("600000", 1); }},
    {"minute_4606", [] { return getMinuteDataReq("000001", 0); }},
    {"analyse_4607", [] { return getAnalyseDataReq("600000", 1, 4, 1, 0, 30); }},
    {"ticks_4608_newest", [] { return getTickDataReqEx("600000", 1, -1, 20); }},
    {"scversion_4608", [] { return getSCVersionReq(3, 2, 7); }},
};

TEST(RequestPayload, MatchesIndependentlyPackedBytes) {
    const auto& expected = quote_test::expectedRequests();
    // The loop only goes from cases to fixtures, so this count is what notices a fixture that has
    // no case.
    ASSERT_EQ(expected.size(), std::size(kCases));
    for (const PayloadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        auto it = expected.find(c.name);
        // Fatal, because the next line dereferences the iterator.
        ASSERT_NE(it, expected.end());
        // Compared as hex text so that a mismatch prints readable bytes; being non-fatal, it lets
        // the remaining cases run.
        EXPECT_EQ(quote_test::hex(c.build()), quote_test::hex(it->second));
    }
}

// Checks lengths without the fixtures, feeding empty and oversized texts to show that input never
// changes a layout's size: a path of 20 or 200 characters gives 104 bytes either way, and a
// 40-character code still gives 74.
TEST(RequestPayload, SizesOfTheFixedLayouts) {
    struct {
        std::size_t size;
        // Built while the array is initialised, so each builder has already run before the first
        // size is compared.
        std::vector<std::uint8_t> payload;
    } cases[] = {
        {22, getHostBaseDataReqEx()},
        {8, getAllStockChainReq(0, 0, 500)},
        {12, getMultiCurrStockDataReqEx(0, 0, 0, 0, 0)},
        {34, getCombDataReqEx("600000", {})},
        {26, getCombDataReq("600000", {})},
        {104, getF10TxtReqEx("600000", 1, 0, std::string(20, 'p'), 0, 0)},
        {104, getF10TxtReqEx("600000", 1, 0, std::string(200, 'p'), 0, 0)},
        {74, getInfoTitleDataReq(3, 0, 1, "", 0, "", "")},
        {74, getInfoTitleDataReq(3, 0, 1, std::string(40, '1'), 0, std::string(40, 'x'), "")},
        {114, getInfoTextDataReq(3, 0, 1, std::string(300, 'f'))},
        {12, getPYXGReq("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.payload.size(), c.size);
    }
}

}  // namespace
