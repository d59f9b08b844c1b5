/*
 * Answers what is typed into the keyboard wizard with a list of rows to pick from. The typed text
 * is first compared with the signs of the command table. Its first character then decides whether
 * the stock tables are searched by code, by initials or not at all. Commands and both stock tables
 * feed the same counter, so a full list ends the whole search and earlier sources take precedence
 * over later ones.
 */
#include "quote/KeyboardSearch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Twenty rows hold a full-width hyphen-minus before the 1, which reads as the integer 0.
constexpr const char* kFullWidthMinusOne =
    "\xEF\xBC\x8D"
    "1";

// Reading stops at the first character that is not part of a number, and a text without leading
// digits gives 0. So "6004" gives 6004, "-1" gives -1, and the full-width cell gives 0 because its
// first byte is no digit or ASCII sign.
std::int32_t leadingInt(const std::string& text) {
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// An empty prefix matches everything, so callers must rule it out where that is not wanted. The
// casts are needed because toupper is undefined for negative values, which bytes of UTF-8 text can
// be where char is signed.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference may be held and can
// serve as a default argument.
const std::vector<KeyboardCommand>& commandArray() {
    // The cells follow the member order of KeyboardCommand: sign, showcode, gpcode, setcode,
    // gpname, typeid_, paraone, paratwo. Row order is the order of the matches. In the 6002 rows
    // for bar periods, paraone uses the numbering of CombDataRequest::period, for example 0 for M5
    // and 4 for DAY; the indicator rows have -1 there and their own number in paratwo.
    static const std::vector<KeyboardCommand> kCommands = {
        {"1", "1", "", "-1", "上证A股", "6004", "0", "0"},
        {"2", "2", "", "-1", "上证B股", "6004", "1", "0"},
        {"3", "3", "", "-1", "深证A股", "6004", "2", "0"},
        {"4", "4", "", "-1", "深证B股", "6004", "3", "0"},
        {"5", "5", "", "-1", "上证债券", "6004", "4", "0"},
        {"6", "6", "", "-1", "深证债券", "6004", "5", "0"},
        {"7", "7", "", "-1", "沪深A股", "6004", "6", "0"},
        {"8", "8", "", "-1", "沪深B股", "6004", "7", "0"},
        {"9", "9", "", "-1", "中小企业", "6004", "12", "0"},
        {"11", "11", "", "-1", "沪深权证", "6004", "13", "0"},
        {"12", "12", "", "-1", "创业板", "6004", "14", "0"},
        {"61", "61", "", "-1", "沪A涨幅排名", "6004", "0", "14"},
        {"62", "62", "", "-1", "沪B涨幅排名", "6004", "1", "14"},
        {"63", "63", "", "-1", "深A涨幅排名", "6004", "2", "14"},
        {"64", "64", "", "-1", "深B涨幅排名", "6004", "3", "14"},
        {"65", "65", "", "-1", "沪债涨幅排名", "6004", "4", "14"},
        {"66", "66", "", "-1", "深债涨幅排名", "6004", "5", "14"},
        {"67", "67", "", "-1", "沪深A涨幅排名", "6004", "6", "14"},
        {"68", "68", "", "-1", "沪深B涨幅排名", "6004", "7", "14"},
        {"69", "69", "", "-1", "中小企业涨幅排名", "6004", "12", "14"},
        {"611", "611", "", "-1", "沪深权证涨幅排名", "6004", "13", "14"},
        {"612", "612", "", "-1", "创业板涨幅排名", "6004", "14", "14"},
        {"10", "10", "", "-1", "基本资料", "6006", "-1", "-1"},
        {"06", "06", "", "-1", "自选股", "6004", "100", "0"},
        {"05", "05", "", "-1", "类型切换", "6010", "-1", "-1"},
        {"03", "03", "999999", "1", "上证领先指标", "6001", "1", "-1"},
        {"04", "04", "399001", "0", "深证领先指标", "6001", "1", "-1"},
        {"300", "300", "399300", "0", "沪深300走势", "6001", "1", "-1"},
        {"180", "180", "000010", "1", "上证180走势", "6001", "1", "-1"},
        {"21", "21", "", "-1", "闪电买入", "6100", "0", kFullWidthMinusOne},
        {"23", "23", "", "-1", "闪电卖出", "6100", "1", kFullWidthMinusOne},
        {"22", "22", "", "-1", "委托撤单", "6104", "7", kFullWidthMinusOne},
        {"221", "221", "", "-1", "普通买入", "6106", "0", kFullWidthMinusOne},
        {"223", "223", "", "-1", "普通卖出", "6106", "1", kFullWidthMinusOne},
        {"20", "20", "", "-1", "交易委托", "6108", "-1", kFullWidthMinusOne},
        {"DAY", "DAY", "", "-1", "日线", "6002", "4", kFullWidthMinusOne},
        {"WEEK", "WEEK", "", "-1", "周线", "6002", "5", kFullWidthMinusOne},
        {"MONTH", "MONTH", "", "-1", "月线", "6002", "6", kFullWidthMinusOne},
        {"M5", "M5", "", "-1", "5分钟线", "6002", "0", kFullWidthMinusOne},
        {"M15", "M15", "", "-1", "15分钟线", "6002", "1", kFullWidthMinusOne},
        {"M30", "M30", "", "-1", "30分钟线", "6002", "2", kFullWidthMinusOne},
        {"M60", "M60", "", "-1", "60分钟线", "6002", "3", kFullWidthMinusOne},
        {"96", "96", "", "-1", "日线", "6002", "4", kFullWidthMinusOne},
        {"97", "97", "", "-1", "周线", "6002", "5", kFullWidthMinusOne},
        {"98", "98", "", "-1", "月线", "6002", "6", kFullWidthMinusOne},
        {"92", "92", "", "-1", "5分钟线", "6002", "0", kFullWidthMinusOne},
        {"93", "93", "", "-1", "15分钟线", "6002", "1", kFullWidthMinusOne},
        {"94", "94", "", "-1", "30分钟线", "6002", "2", kFullWidthMinusOne},
        {"95", "95", "", "-1", "60分钟线", "6002", "3", kFullWidthMinusOne},
        {"MACD", "MACD", "", "-1", "平滑异同平均", "6002", "-1", "0"},
        {"KDJ", "KDJ", "", "-1", "经典版KDJ", "6002", "-1", "1"},
        {"RSI", "RSI", "", "-1", "相对强弱指标", "6002", "-1", "2"},
        {"BIAS", "BIAS", "", "-1", "乖离率", "6002", "-1", "3"},
        {"DMA", "DMA", "", "-1", "平均差", "6002", "-1", "4"},
        {"OBV", "OBV", "", "-1", "积累能量线", "6002", "-1", "5"},
        {"ROC", "ROC", "", "-1", "变动率指标", "6002", "-1", "6"},
        {"MTM", "MTM", "", "-1", "动量线", "6002", "-1", "7"},
        {"CR", "CR", "", "-1", "带状能量线", "6002", "-1", "8"},
        {"DMI", "DMI", "", "-1", "趋向指标", "6002", "-1", "9"},
        {"BRAR", "BRAR", "", "-1", "情绪指标", "6002", "-1", "10"},
        {"VR", "VR", "", "-1", "成交量变动率", "6002", "-1", "11"},
        {"TRIX", "TRIX", "", "-1", "三重指数平均线", "6002", "-1", "12"},
        {"EMV", "EMV", "", "-1", "简易波动指标", "6002", "-1", "13"},
        {"WR", "WR", "", "-1", "威廉指标", "6002", "-1", "14"},
        {"CCI", "CCI", "", "-1", "商品路径指标", "6002", "-1", "15"},
        {"PSY", "PSY", "", "-1", "心理线", "6002", "-1", "16"},
        {"DPO", "DPO", "", "-1", "区间震荡线", "6002", "-1", "17"},
        {"BOLL", "BOLL", "", "-1", "布林线", "6002", "-1", "18"},
        {"ASI", "ASI", "", "-1", "振动升降指标", "6002", "-1", "19"},
        {"SAR", "SAR", "", "-1", "抛物线指标", "6002", "-1", "20"},
    };
    return kCommands;
}

// Tries the letters as typed first, then with one confusable letter exchanged. Empty initials
// match no typed letters, which is how a stock without a spelling drops out.
int CustomCompareString(std::string_view typed, std::string_view initials) {
    // The start is compared without regard to case, the inside exactly as typed: "AY" is found
    // within "PAYH".
    if (startsWithNoCase(initials, typed) || initials.find(typed) != std::string_view::npos) {
        return 1;
    }
    // Letters that are easily confused in speech: each pair is tried on its own.
    static constexpr std::pair<char, char> kFuzzyPairs[] = {{'X', 'H'}, {'H', 'X'}, {'L', 'N'},
                                                            {'N', 'L'}, {'C', 'Z'}, {'Z', 'C'}};
    // Each direction is a separate attempt on the original text, so two exchanges are never
    // combined: "HL" is tried as "XL" and as "HN", but not as "XN".
    for (auto [from, to] : kFuzzyPairs) {
        if (typed.find(from) == std::string_view::npos) {
            continue;
        }
        std::string replaced(typed);
        // All occurrences of the letter change together, so "LL" is tried as "NN" and not as "NL".
        for (char& c : replaced) {
            if (c == from) {
                c = to;
            }
        }
        // An exchanged spelling counts at the start of the initials only, a stricter test than for
        // the letters as typed.
        if (startsWithNoCase(initials, replaced)) {
            return 1;
        }
    }
    return -1;
}

// Adds to `results` without clearing it; the limit counts what this call adds, not what the list
// already held.
void getSearchResult(std::string_view typed, std::vector<ProcessInfo>& results, const HqHostBase& base,
                     const std::vector<KeyboardCommand>& commands) {
    // An empty text is a prefix of every sign and would list the whole table.
    if (typed.empty()) {
        return;
    }
    std::size_t found = 0;
    auto add = [&](ProcessInfo info) {
        results.push_back(std::move(info));
        // The entry is stored before the limit is tested, so false means "stored, and now full":
        // the 100th match is kept and the search ends.
        return ++found < kMaxSearchResults;
    };
    for (const KeyboardCommand& c : commands) {
        // The typed text must begin the sign: "6" offers 6, 61 to 69, 611 and 612. Case is ignored
        // here, so "d" finds DAY, although the stock search below does not start for a small
        // letter.
        if (startsWithNoCase(c.sign, typed)) {
            ProcessInfo info;
            info.showcode = c.showcode;
            info.gpcode = c.gpcode;
            info.gpname = c.gpname;
            info.setcode = leadingInt(c.setcode);
            info.typeID = leadingInt(c.typeid_);
            info.paraOne = leadingInt(c.paraone);
            info.paraTwo = leadingInt(c.paratwo);
            if (!add(std::move(info))) {
                return;
            }
        }
    }
    // Only the first character picks the kind of search; the rest is compared as it stands. Text
    // starting with a small letter or a Chinese character ends with the command matches.
    auto first = static_cast<unsigned char>(typed.front());
    bool byCode = first >= '0' && first <= '9';
    bool bySpell = first >= 'A' && first <= 'Z';
    if (!byCode && !bySpell) {
        return;
    }
    // Returns false only when the result list is full; a table that is skipped or searched to its
    // end returns true, so that the next one gets its turn.
    auto searchTable = [&](const std::vector<StockInfo>& table, std::int32_t announced) {
        // Must come before the cast below, which would turn a negative count into a huge one.
        if (announced <= 0) {
            return true;
        }
        // The announced count and the rows present may differ, so the smaller one bounds the
        // index.
        std::size_t count = std::min(table.size(), static_cast<std::size_t>(announced));
        for (std::size_t i = 0; i < count; ++i) {
            const StockInfo& s = table[i];
            std::string_view code = s.gpcode() ? std::string_view(*s.gpcode()) : std::string_view();
            // Digits may stand anywhere in the code: "001" finds 600010. A stock without a code
            // has an empty one here, which contains no typed digits.
            bool match = byCode ? code.find(typed) != std::string_view::npos
                                : CustomCompareString(typed, s.gpspell().value_or("")) == 1;
            if (!match) {
                continue;
            }
            ProcessInfo info;
            info.showcode = std::string(code);
            info.gpcode = std::string(code);
            info.gpname = s.gpname().value_or("");
            info.setcode = s.setcode();
            // The same type as the index commands 03, 04, 300 and 180, but with paraOne -1 where
            // those rows have 1.
            info.typeID = 6001;
            info.paraOne = -1;
            info.paraTwo = -1;
            if (!add(std::move(info))) {
                return false;
            }
        }
        return true;
    };
    // The sz table goes first, so its matches can use up the limit before the sh table is reached.
    if (searchTable(base.szStockArray, base.szStockNum)) {
        searchTable(base.shStockArray, base.shStockNum);
    }
}
