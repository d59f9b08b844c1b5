// The paged query results.

#include <cstdio>

#include "config/ClientInfo.h"
#include "runtime/Diagnostics.h"
#include "trade/ReplyCell.h"
#include "trade/TradeReplies.h"
#include "trade/ZjgfHolder.h"

namespace {

// The working totals of a fund-balance page.
class WorkingTotals : public ZjgfHolder {
public:
    // Starts from a copy, so the rows of a page change nothing stored until getCXInfo writes the
    // totals back.
    explicit WorkingTotals(const st_zjgfinfo& start) : totals_(start) {}
    st_zjgfinfo stzjgf() const override { return totals_; }
    void setStzjgf(const st_zjgfinfo& totals) override { totals_ = totals; }

private:
    st_zjgfinfo totals_;
};

// "\s" and "\S" stand for a blank in memo cells.
std::string memoText(const std::string& cell) {
    std::string out;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        // Both characters are consumed, so "a\sb" becomes "a b". A backslash at the end of the
        // cell or before another letter is kept.
        if (cell[i] == '\\' && i + 1 < cell.size() && (cell[i + 1] == 's' || cell[i + 1] == 'S')) {
            out += ' ';
            ++i;
        } else {
            out += cell[i];
        }
    }
    return out;
}

}  // namespace

// Appends one page to listdata and returns the position text that the next slice has to send.
// rownum gets the total from the first row, 0 for a missing or empty reply and -2 for a failed
// one.
std::string TradeReplies::getCXInfo(ParseRecv* reply, std::vector<DisplayRow>& listdata, int queryindex,
                                    std::int32_t* rownum, bool* sucflag) {
    std::int32_t ignoredRows = 0;
    bool ignoredFlag = false;
    // Either output pointer may be null; the value then lands in a local and is dropped.
    std::int32_t& total = rownum != nullptr ? *rownum : ignoredRows;
    bool& success = sucflag != nullptr ? *sucflag : ignoredFlag;
    total = 0;
    success = false;
    if (reply == nullptr) {
        return {};
    }
    if (!reply->bsucflag) {
        total = -2;
        // The flag goes up before the alert, so further failing pages stay quiet until
        // handleResult lowers it.
        if (reply->btipflag && !showAlertFlag) {
            showAlertFlag = true;
            handleResult(alert(errorInfoText(reply->psErrorNum, reply->psErrorData)));
        }
        return {};
    }
    success = true;
    // An empty page is still a success: sucflag is true and the total is 0.
    if (reply->nrownum <= 0) {
        return {};
    }
    total = replyCellInt(reply->getFieldData(0, 1289));
    const std::string position = reply->getFieldData(reply->nrownum - 1, 1286);
    const bool funds = queryindex == 10;
    // listdata may already hold earlier pages; the difference at the end counts this page's rows
    // only.
    const std::size_t firstRow = listdata.size();
    WorkingTotals working(clientinfos != nullptr ? clientinfos->strawzjgf() : st_zjgfinfo{});
    for (int r = 0; r < reply->nrownum && static_cast<std::size_t>(r) < reply->sData.size(); ++r) {
        DisplayRow cells;
        if (funds) {
            reply->m_nqsid = brokerId();
            // Every row gets the same working object, so totals carry over from one row to the
            // next.
            reply->getItemData2(cells, r, queryindex, &working);
            listdata.push_back(std::move(cells));
            continue;
        }
        const auto raw = reply->sData[static_cast<std::size_t>(r)];
        // Bounded by both sizes, since a row may bring fewer cells than there are columns.
        const std::size_t columns = std::min(reply->sFieldColstr.size(), raw.size());
        for (std::size_t i = 0; i < columns; ++i) {
            RecvField& column = reply->sFieldColstr[i];
            const std::string cell(raw[i]);
            if (!column.m_bvisible) {
                continue;
            }
            if (queryindex == 60) {
                const std::int32_t filter = saveDate_.nzjlsBZ;
                // Filter 3 shows every row. With filter 1, a row whose fifth cell reads 0 keeps
                // its place but its visible cells are blank. Query 60 is tested first, so its
                // cells skip the conversions below.
                const bool shown = filter == 3 || (raw.size() > 4 && filter == replyCellInt(raw[4]));
                cells.emplace_back(shown ? cell : std::string());
            } else if (column.m_dwFieldId == 132) {
                std::string name = GetBzStr(replyCellInt(cell));
                // The name can be wider than the code it replaces, so the column grows to fit.
                column.maxwidth = std::max(column.maxwidth, tradeTextWidth(name));
                cells.emplace_back(std::move(name));
            } else if (column.m_dwFieldId == 1217) {
                cells.emplace_back(memoText(cell));
            } else {
                cells.emplace_back(cell);
            }
        }
        if (columns > 0) {
            // A short row still fills every visible column, so that the cells appended after them
            // keep their places.
            for (std::size_t i = columns; i < reply->sFieldColstr.size(); ++i) {
                if (reply->sFieldColstr[i].m_bvisible) {
                    cells.emplace_back(std::string());
                }
            }
            reply->getItemData(cells, r, queryindex);
            listdata.push_back(std::move(cells));
        }
    }
    if (funds && clientinfos != nullptr) {
        // Written back once, after the last row, and only for the fund-balance query.
        clientinfos->setStzjgf(working.stzjgf());
    }
    // One log line per page, counts only: cells hold account numbers, names and amounts.
    log_printf("query %d page: %d rows of %zu columns, %zu read", queryindex, reply->nrownum,
               reply->sFieldColstr.size(), listdata.size() - firstRow);
    return position;
}
