#pragma once
// One parsed trade reply: the decoded payload read as a table of rows and columns, or as an error
// triple. The trade connection also makes these for its local failure replies.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "trade/ParseRecvRows.h"

class ZjgfHolder;

// One column of a reply table.
struct RecvField {
    std::int32_t index = 0;          // position of the cell in every row
    std::int32_t m_dwFieldId = 0;    // trade field id
    std::int32_t m_cFieldType = 0;   // type number of the header, not interpreted
    bool m_bvisible = true;          // shown by the grids
    std::int32_t nvisibleindex = 0;  // number among the visible columns (0 for hidden ones)
    std::string m_sFieldName;        // title, UTF-8
    std::int32_t maxwidth = 0;       // widest text of the column (title and cells), in points
};

// The colours of the query grids.
enum class CellColor : std::uint8_t { Red, Blue, Black, White };
// A display row: texts followed (as a rule) by the colour of the row.
using DisplayItem = std::variant<std::string, CellColor>;
using DisplayRow = std::vector<DisplayItem>;

// Width in points of a text drawn in the system font of size 20. The user interface installs the
// real measure; the default estimates 11 points per ASCII character and 20 per other character.
using TradeTextWidth = std::int32_t (*)(std::string_view utf8);
void setTradeTextWidth(TradeTextWidth measure);
std::int32_t tradeTextWidth(std::string_view utf8);

// The alert text of a failure: "错误信息:", its number, a comma and its text, one form wherever a
// failure is told.
std::string errorInfoText(std::string_view number, std::string_view text);

class ParseRecv {
public:
    // The largest reply text and number of cells read: a page of 300 rows of up to 200 cells and 7 KB
    // a row fits (the widest real pages have a few dozen columns). A longer text or body, a larger
    // "Raw-Length:" of a compressed body, or more cells make a bad reply.
    static constexpr std::size_t kMaxReplyText = 2 * 1024 * 1024;
    static constexpr std::size_t kMaxReplyCells = 64 * 1024;

    ParseRecv() = default;
    // A local failure reply: not successful, with its error triple and whether to show it.
    static ParseRecv localFailure(std::string sign, std::string number, std::string text, bool tip);

    // Parses the payload (the 20-byte reply head and the body): 0 when a table or an error triple was
    // read, 3 when it was unreadable (the error fields then say so).
    int parseit(std::span<const std::uint8_t> payload);

    // A copy of a cell; the empty text for any missing row, column or cell.
    std::string getFieldData(int row, std::int32_t fieldId) const;
    // The visible number of the column of that field id: its cell's place in a grid row. -1 when
    // there is no such column or it is hidden, since a hidden column has no cell in a grid row.
    std::int32_t getRuvIdIndex(std::int32_t fieldId) const;
    // A failure of the connection: time-out, reconnect, offline, not logged in, session invalid, or
    // the session ended under a request in flight.
    bool IsTimeOut() const;
    // Only the time-out.
    bool IsTimeOut2() const;
    // The unreadable-reply error.
    void generror();
    // The error triple of a failure as the server sends it: the sign of a refusal ("F") or of a key
    // exchange ("I"; the others are the connection's own), a decimal number, a readable text.
    static bool isServerErrorTriple(std::string_view sign, std::string_view number, std::string_view text);
    // Zeroes every byte that belongs to no whole one- or two-byte GB18030 character.
    static bool cleanHalfCharacter(std::uint8_t* buffer, std::size_t length);

    // Display routines of the query grids.
    static CellColor GetUIColorFromMmbz(std::string_view mark);
    static CellColor GetUIColorFromfdyk(float value);
    static CellColor GetUIColorFromJjbs(std::int32_t value);
    static CellColor GetUIColorFromBZ(std::int32_t currency);
    static CellColor GetUIColorFromDisplayColor(std::int32_t value);
    // Appends the page's extra texts and the row colour for query q.
    void getItemData(DisplayRow& row, int rowIndex, int q) const;
    // Query 10: the whole fund-balance row, updating the holder's totals; other queries: white.
    void getItemData2(DisplayRow& row, int rowIndex, int q, ZjgfHolder* holder) const;

    bool bsucflag = false;
    std::int16_t nrownum = 0;
    std::int16_t ncolnum = 0;
    ParseRecvRows sData;  // the data rows, their cells in column order
    std::vector<RecvField> sFieldColstr;
    std::string psErrorSign;
    std::string psErrorNum;
    std::string psErrorData;
    std::map<std::int32_t, std::size_t> coldict;  // field id -> position in sFieldColstr
    std::uint64_t sessionID = 0;
    std::int32_t rawlen = 0;
    std::int32_t compresslen = 0;
    std::uint8_t bencrypted = 0;
    std::uint8_t bcompressed = 0;
    bool btipflag = true;
    std::int32_t m_nqsid = 0;
    std::int32_t nreqindex = 0;

private:
    class TableReader;
    int parseText(std::string_view gb, bool lenient);
    int parseErrorTriple(std::string_view text);
    void setError(std::string_view sign, std::string_view number, std::string_view text);
    int badReply();
};
