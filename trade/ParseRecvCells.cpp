// Cell texts and row colours of the query grids.

#include "trade/ParseRecv.h"

#include "config/MoneyAmount.h"
#include "trade/ReplyCell.h"
#include "trade/ZjgfHolder.h"

namespace {

// Cells show 港币 for any code other than 0 and 1, unlike the client state's name table.
std::string replyCurrencyName(std::int32_t currency) {
    return currency == 0 ? "人民币" : currency == 1 ? "美元" : "港币";
}

}  // namespace

CellColor ParseRecv::GetUIColorFromMmbz(std::string_view mark) {
    if (mark == "A") {
        return CellColor::Blue;
    }
    if (mark == "V") {
        return CellColor::Red;
    }
    switch (replyCellInt(mark)) {
        case 0:
        case 6:
            return CellColor::Red;
        case 1:
        case 3:
        case 4:
        case 5:
        case 7:
            return CellColor::Blue;
        default:
            return CellColor::Black;
    }
}

CellColor ParseRecv::GetUIColorFromfdyk(float value) {
    return value > 0 ? CellColor::Red : value < 0 ? CellColor::Blue : CellColor::Black;
}

CellColor ParseRecv::GetUIColorFromJjbs(std::int32_t value) {
    return value == 1 ? CellColor::Red : CellColor::Black;
}

CellColor ParseRecv::GetUIColorFromBZ(std::int32_t currency) {
    return currency == 0 ? CellColor::Red : currency == 1 ? CellColor::Blue : CellColor::Black;
}

CellColor ParseRecv::GetUIColorFromDisplayColor(std::int32_t) {
    return CellColor::Red;
}

void ParseRecv::getItemData(DisplayRow& row, int rowIndex, int q) const {
    auto field = [&](std::int32_t id) { return getFieldData(rowIndex, id); };
    auto number = [&](std::int32_t id) { return static_cast<float>(replyCellNumber(field(id))); };
    auto texts = [&](std::initializer_list<std::int32_t> ids) {
        for (std::int32_t id : ids) {
            row.emplace_back(field(id));
        }
    };
    switch (q) {
        case 6:
        case 17:
        case 30:
        case 73:
            row.emplace_back(GetUIColorFromfdyk(number(204)));
            return;
        case 7:
        case 12:
        case 119:
            // The hidden cells a cancel names: market, side and account type.
            texts({100, 130, 125});
            row.emplace_back(GetUIColorFromMmbz(field(130)));
            return;
        case 10:
            row.emplace_back(replyCurrencyName(replyCellInt(field(132))));
            texts({300, 301, 205, 310, 204});
            row.emplace_back(GetUIColorFromfdyk(number(204)));
            return;
        case 11:
        case 58:
        case 59:
            texts({130});
            row.emplace_back(GetUIColorFromMmbz(field(130)));
            return;
        case 15:
            row.emplace_back(GetUIColorFromBZ(replyCellInt(field(132))));
            return;
        case 18:
        case 23:
        case 34:
        case 74:
        case 75:
        case 76:
        case 90:
        case 91:
        case 92:
            row.emplace_back(GetUIColorFromMmbz(field(400)));
            return;
        case 19:
        case 21:
            row.emplace_back(GetUIColorFromJjbs(replyCellInt(field(411))));
            return;
        case 27:
        case 87:
            texts({400});
            row.emplace_back(GetUIColorFromMmbz(field(400)));
            return;
        case 28:
            // This page's row ends with a text, not a colour.
            texts({122, 950, 128, 129, 450, 454, 455, 456, 463, 457, 458,
                   459, 465, 467, 952, 953, 417, 146, 452, 429, 408});
            return;
        case 31:
        case 32:
        case 33:
        case 57:
            row.emplace_back(GetUIColorFromMmbz(field(130)));
            return;
        case 36:
            row.emplace_back(GetUIColorFromfdyk(number(5528)));
            return;
        case 60: {
            float amount = number(265);
            if (!(amount > 0)) {
                amount = number(1165);
            }
            const std::string display = field(1231);
            row.emplace_back(display.empty() ? GetUIColorFromfdyk(amount)
                                             : GetUIColorFromDisplayColor(replyCellInt(display)));
            return;
        }
        case 61:
        case 84:
        case 85:
        case 100:
            row.emplace_back(CellColor::Red);
            return;
        default:
            row.emplace_back(CellColor::White);
            return;
    }
}

void ParseRecv::getItemData2(DisplayRow& row, int rowIndex, int q, ZjgfHolder* holder) const {
    if (q != 10) {
        row.emplace_back(CellColor::White);
        return;
    }
    auto number = [&](std::int32_t id) { return replyCellNumber(getFieldData(rowIndex, id)); };
    const std::int32_t c = replyCellInt(getFieldData(rowIndex, 132));
    row.emplace_back(replyCurrencyName(c));

    st_zjgfinfo t = holder != nullptr ? holder->stzjgf() : st_zjgfinfo{};
    // The row shows its own figures whatever its currency; only the three known currencies have
    // slots in the totals, and the totals ignore any other code.
    const double kqzj = number(302);
    const double ye = number(300);
    const double keyong = number(301);
    const double djzj = number(161);
    const double ztzj = number(280);
    // The market value is the broker's own where it sends one: exact, where the positions rows are
    // each rounded to the cent, and known when the positions pages failed. Else it is what the
    // positions pages added.
    const std::string value = getFieldData(rowIndex, 205);
    const bool brokerValue = !value.empty() && value != "－";
    const double zsz = brokerValue ? number(205) : t.zsz[c];
    t.zsz.set(c, zsz);
    // The total assets are the broker's own total where it sends one, else the cash with the
    // holdings (unknown when neither the broker nor the positions pages gave them): the money line
    // shows the market value beside it, so a total of the cash alone would contradict it.
    const std::string total = getFieldData(rowIndex, 310);
    const bool brokerTotal = !total.empty() && total != "－";
    double zzc = keyong + djzj;
    if (m_nqsid != 53) {
        zzc += ztzj;
    }
    zzc = brokerTotal ? number(310) : zzc + (brokerValue ? zsz : t.lastzsz[c]);
    t.kqzj.set(c, kqzj);
    t.ye.set(c, ye);
    t.keyong.set(c, keyong);
    t.djzj.set(c, djzj);
    t.ztzj.set(c, ztzj);
    t.zzc.set(c, zzc);
    t.gtzzc.set(c, number(310));
    row.emplace_back(amountText(ye, c));
    row.emplace_back(amountText(keyong, c));
    row.emplace_back(amountText(zsz, c));
    row.emplace_back(brokerTotal ? total : amountText(zzc, c));
    row.emplace_back(amountText(t.fdyk[c], c));
    row.emplace_back(GetUIColorFromfdyk(static_cast<float>(t.fdyk[c])));
    if (holder != nullptr && BzAmounts::valid(c)) {
        holder->setStzjgf(t);
    }
}
