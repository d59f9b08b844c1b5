#include "views/quote/QuoteListCells.h"

#include "config/detail/TextValues.h"
#include "views/quote/QuoteFigures.h"

using namespace quote_figures;

namespace {

// A figure that needs a trade today: the price coloured against the previous close, or the dash.
QuoteListCell tradedPrice(const SinHqInfo& info, float value) {
    if (info.nowP > 0.001) {
        return {priceText(value, info.dataPre), upDownColor(value, info.closeP, info.dataPre)};
    }
    return {std::string(kNoValue), grey()};
}

// A figure an index does not have (levels, ratios, earnings): one mark across the row, uncoloured.
QuoteListCell notApplicable() {
    return {std::string(kNotApplicable), grey()};
}

// Bid 1 or ask 1: an index has no levels to show.
QuoteListCell firstLevelPrice(const SinHqInfo& info, const LevelTexts& levels) {
    if (levels.empty() || info.zsflag) {
        return notApplicable();
    }
    const float price = firstLevel(levels);
    if (price > 0.001) {
        return {priceText(price, info.dataPre), upDownColor(price, info.closeP, info.dataPre)};
    }
    return {std::string(kNoValue), grey()};
}

// The rule of each column for a row the server quoted.
QuoteListCell cellOfKnownStock(const SinHqInfo& info, int column, const QuoteListRowContext& context) {
    const bool index = info.zsflag != 0;
    const bool quiet = isQuiet(info);
    switch (column) {
        case 0:  // 序号
            return {std::to_string(std::int64_t{context.startxh} + context.row + 1), white()};
        case 1:  // 代码
            return {info.gpcode, white()};
        case 2:  // 名称
            return {info.gpname, context.inSelfSelected ? selfSelected() : white()};
        case 3:  // 涨幅
            if (quiet) {
                return {std::string(kNoValue), grey()};
            }
            return {priceText(info.zaf, info.dataPre) + "%",
                    info.zaf > 0.001 ? red() : (info.zaf < 0 ? green() : white())};
        case 4:  // 现价
            return tradedPrice(info, info.nowP);
        case 5:  // 涨跌: coloured by the change rate, from any rise up
            if (quiet) {
                return {std::string(kNoValue), grey()};
            }
            return {priceText(info.zad, info.dataPre),
                    info.zaf > 0 ? red() : (info.zaf < 0 ? green() : white())};
        case 6:  // 买入价
            return firstLevelPrice(info, info.buyP);
        case 7:  // 卖出价
            return firstLevelPrice(info, info.sellP);
        case 8:  // 昨收
            return {priceText(info.closeP, info.dataPre), white()};
        case 9:  // 总量
            return {volumeText(info.volume), olive()};
        case 10:  // 量比
            if (index) {
                return notApplicable();
            }
            if (info.liangbi < 0.01) {
                return {std::string(kNoValue), grey()};
            }
            return {fixedText(info.liangbi, 1), info.liangbi < 1 ? green() : red()};
        case 11:  // 换手
            if (index) {
                return notApplicable();
            }
            if (info.ActiveCapital <= 0) {
                return {std::string(kNoValue), grey()};
            }
            return {fixedText(info.exchange, 2) + "%", white()};
        case 12:  // 今开
            return tradedPrice(info, info.openP);
        case 13:  // 最高
            return tradedPrice(info, info.maxP);
        case 14:  // 最低
            return tradedPrice(info, info.minP);
        case 15:  // 总金额
            if (info.amount > 100000000) {
                return {fixedText(info.amount / 100000000, 2) + "亿", olive()};
            }
            return {fixedText(info.amount / 10000, 1) + "万", olive()};
        case 16:  // 振幅
            if (info.nowP > 0.001) {
                return {fixedText(info.zef, 2) + "%", white()};
            }
            return {std::string(kNoValue), grey()};
        case 17:  // 总股本
            return {capitalText(info.J_zgb), white()};
        case 18:  // 流通股本
            return {capitalText(info.ActiveCapital), white()};
        case 19:  // 总市值
            return {capitalText(info.J_zsz), white()};
        case 20:  // 市盈(动)
            if (index) {
                return notApplicable();
            }
            return {info.J_syl <= 0 ? std::string(kNotApplicable) : fixedText(info.J_syl, 1), white()};
        case 21:  // 内盘
            return {volumeText(info.inside), green()};
        case 22:  // 外盘
            return {volumeText(info.outside), red()};
        default:  // 23, the blank column, and anything past it
            return {};
    }
}

}  // namespace

bool isStockNumber(std::string_view gpcode) {
    return !gpcode.empty() && gpcode != "(null)" && config_detail::textIntValue(gpcode) >= 1;
}

std::string capitalText(float value) {
    // A value on a tier's lower bound takes that tier: 10000 (万) is 1.00亿.
    if (value >= 1000000) {
        return fixedText(value / 10000, 0) + "亿";
    }
    if (value >= 100000) {
        return fixedText(value / 10000, 1) + "亿";
    }
    if (value >= 10000) {
        return fixedText(value / 10000, 2) + "亿";
    }
    if (value > 0.001) {
        return fixedText(value, 0) + "万";
    }
    return std::string(kNotApplicable);
}

QuoteListCell quoteListCell(const SinHqInfo& info, int column, const QuoteListRowContext& context) {
    QuoteListCell cell = cellOfKnownStock(info, column, context);
    if (column < 0 || isStockNumber(info.gpcode)) {
        return cell;
    }
    // A self-selected code the server did not know: its number, its entry's code, and dashes; the
    // colours stay the column's.
    if (column == 1) {
        cell.text = context.selfSelectedEntry.empty() ? std::string()
                                                      : std::string(context.selfSelectedEntry.substr(1));
    } else if (column != 0) {
        cell.text = std::string(kNoValue);
    }
    return cell;
}
