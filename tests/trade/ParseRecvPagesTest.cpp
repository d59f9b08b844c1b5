// The one-pass page reader against pages built cell by cell: every cell must come out as the C
// library's iconv converts its GB18030 bytes, the rows as they were built and each column as wide
// as its widest text. The pages mix plain bytes, separators taken as the second byte of a character,
// lone CRs and runs of wide characters long enough to cross the reader's 64-byte blocks.

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ReplyBuilder.h"
#include "trade/ParseRecv.h"

namespace {

// GB18030 to UTF-8 by the C library; empty when it fails.
std::string iconvUtf8(const std::string& gb) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string out(gb.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(gb.data());
    std::size_t left = gb.size();
    char* dst = out.data();
    std::size_t room = out.size();
    const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        return {};
    }
    out.resize(out.size() - room);
    return out;
}

// Every two-byte code, as iconv converts it.
struct TwoByteCode {
    std::string gb;
    std::string utf8;
};

const std::vector<TwoByteCode>& twoByteCodes() {
    static const std::vector<TwoByteCode> codes = [] {
        std::vector<TwoByteCode> all;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) {
                    continue;
                }
                const std::string gb{static_cast<char>(lead), static_cast<char>(trail)};
                all.push_back({gb, iconvUtf8(gb)});
            }
        }
        return all;
    }();
    return codes;
}

constexpr const char* kHeader = "F1|甲|0|F2|乙|0|F3|丙|0|F0|x|0|\r\n";  // three columns
constexpr std::size_t kColumns = 3;

struct Cell {
    std::string gb;
    std::string utf8;
};

struct Page {
    std::string gb;  // the reply text
    std::vector<std::vector<Cell>> rows;
};

Page newPage() {
    Page page;
    page.gb = "0|1|\r\n" + utf8ToGb18030(kHeader);
    return page;
}

// Adds a data line of these cells; `tail` is text after its last separator, which is no cell.
void addLine(Page& page, const std::vector<Cell>& cells, const std::string& tail, bool ended) {
    for (const auto& cell : cells) {
        page.gb += cell.gb + "|";
    }
    page.gb += tail;
    if (ended) {
        page.gb += "\r\n";
    }
    if (!cells.empty()) {
        page.rows.push_back(cells);
    }
}

// The parser's own estimate: 11 points a one-byte character, 20 a wider one.
std::int32_t estimate(std::string_view utf8) {
    std::int32_t width = 0;
    for (const unsigned char c : utf8) {
        width += c < 0x80 ? 11 : (c & 0xC0) != 0x80 ? 20 : 0;
    }
    return width;
}

void expectPageRead(const Page& page, std::int32_t (*measure)(std::string_view) = &estimate) {
    ParseRecv r;
    ASSERT_EQ(r.parseit(makePayload({page.gb.begin(), page.gb.end()})), 0);
    ASSERT_TRUE(r.bsucflag);
    ASSERT_EQ(r.nrownum, static_cast<std::int16_t>(page.rows.size()));
    ASSERT_EQ(r.sData.size(), page.rows.size());
    ASSERT_EQ(r.sFieldColstr.size(), kColumns);
    std::vector<std::int32_t> widths;
    for (const char* title : {"甲", "乙", "丙"}) {
        widths.push_back(measure(title));
    }
    for (std::size_t row = 0; row < page.rows.size(); ++row) {
        const auto cells = r.sData[row];
        ASSERT_EQ(cells.size(), page.rows[row].size()) << "row " << row;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            ASSERT_EQ(cells[k], page.rows[row][k].utf8) << "row " << row << " cell " << k;
            if (k < kColumns) {
                widths[k] = std::max(widths[k], measure(page.rows[row][k].utf8));
            }
        }
    }
    for (std::size_t k = 0; k < kColumns; ++k) {
        EXPECT_EQ(r.sFieldColstr[k].maxwidth, widths[k]) << "column " << k;
    }
}

// A cell of random characters: mostly plain bytes, wide characters alone or in long runs, the ones
// whose second byte is "|" and CRs that no LF follows.
Cell randomCell(std::mt19937& rng) {
    const auto& codes = twoByteCodes();
    static const std::vector<std::size_t> barTrails = [&] {
        std::vector<std::size_t> found;
        for (std::size_t k = 0; k < codes.size(); ++k) {
            if (codes[k].gb[1] == '|') {
                found.push_back(k);
            }
        }
        return found;
    }();
    Cell cell;
    auto wide = [&](std::size_t k) {
        cell.gb += codes[k].gb;
        cell.utf8 += codes[k].utf8;
    };
    const int parts = static_cast<int>(rng() % 6);
    for (int part = 0; part < parts; ++part) {
        switch (rng() % 6) {
            case 0:
            case 1: {
                const std::size_t count = rng() % 12;
                for (std::size_t k = 0; k < count; ++k) {
                    const char c = static_cast<char>('0' + rng() % 75);  // "0" to "z", no "|"
                    cell.gb += c;
                    cell.utf8 += c;
                }
                break;
            }
            case 2: {
                const std::size_t count = 1 + rng() % (rng() % 4 == 0 ? 70 : 4);
                for (std::size_t k = 0; k < count; ++k) {
                    std::size_t code = rng() % codes.size();
                    while (codes[code].utf8.size() > 3) {  // four UTF-8 bytes: not read in one pass
                        code = rng() % codes.size();
                    }
                    wide(code);
                }
                break;
            }
            case 3:
                wide(barTrails[rng() % barTrails.size()]);
                break;
            case 4:
                cell.gb += "\rx";
                cell.utf8 += "\rx";
                break;
            default:
                break;  // nothing: empty cells happen
        }
    }
    return cell;
}

Page randomPage(std::mt19937& rng, std::size_t lines) {
    Page page = newPage();
    for (std::size_t line = 0; line < lines; ++line) {
        std::vector<Cell> cells(rng() % 9);  // up to more cells than columns
        for (auto& cell : cells) {
            cell = randomCell(rng);
        }
        const std::string tail = rng() % 5 == 0 ? randomCell(rng).gb : "";
        addLine(page, cells, tail, line + 1 < lines || rng() % 2 == 0);
    }
    return page;
}

TEST(ParseRecvPages, EveryTwoByteCharacterReadsAsIconvConvertsIt) {
    const auto& codes = twoByteCodes();
    ASSERT_FALSE(codes.front().utf8.empty()) << "no GB18030 converter in this C library";
    // A page for each lead byte: one row of every code as a cell, then the same codes in one cell.
    for (std::size_t first = 0; first < codes.size();) {
        std::size_t end = first;
        while (end < codes.size() && codes[end].gb[0] == codes[first].gb[0]) {
            ++end;
        }
        Page page = newPage();
        std::vector<Cell> cells;
        Cell all;
        for (std::size_t k = first; k < end; ++k) {
            ASSERT_FALSE(codes[k].utf8.empty());
            cells.push_back({codes[k].gb, codes[k].utf8});
            all.gb += codes[k].gb;
            all.utf8 += codes[k].utf8;
        }
        addLine(page, cells, "", true);
        addLine(page, {all}, "", true);
        SCOPED_TRACE(testing::Message() << "lead " << std::hex << (codes[first].gb[0] & 0xFF));
        expectPageRead(page);
        first = end;
    }
}

TEST(ParseRecvPages, RandomPagesReadCellByCell) {
    std::mt19937 rng(22);
    for (int round = 0; round < 300; ++round) {
        const Page page = randomPage(rng, rng() % 40);
        SCOPED_TRACE(testing::Message() << "round " << round);
        expectPageRead(page);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(ParseRecvPages, PageLongerThanTheCellBoundReadsCellByCell) {
    // More bytes than cells allowed: the reader counts its separators as it goes.
    std::mt19937 rng(7);
    Page page = randomPage(rng, 3000);
    ASSERT_GT(page.gb.size(), ParseRecv::kMaxReplyCells);
    expectPageRead(page);
}

TEST(ParseRecvPages, InstalledMeasureTakesEveryDataCell) {
    auto measure = [](std::string_view utf8) { return static_cast<std::int32_t>(7 * utf8.size() + 1); };
    struct Installed {
        explicit Installed(TradeTextWidth m) { setTradeTextWidth(m); }
        ~Installed() { setTradeTextWidth(nullptr); }
    } installed(measure);
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        expectPageRead(randomPage(rng, rng() % 30), measure);
    }
}

}  // namespace
