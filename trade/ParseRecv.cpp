#include "trade/ParseRecv.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/ByteStream.h"
#include "runtime/TextCodec.h"
#include "trade/ReplyCell.h"
#include "trade/TradeBodyCodec.h"

namespace {

constexpr std::size_t kHeadSize = 20;
constexpr std::string_view kUnreadable = "应答包处理失败";
constexpr std::string_view kBadErrorText = "应答包错误信息处理失败";
constexpr std::int32_t kHiddenFields[] = {100, 125, 130, 166, 168, 307, 1231, 1233, 1286, 1289};

std::int32_t estimateWidth(std::string_view utf8) {
    std::int32_t width = 0;
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            width += 11;
        } else if ((c & 0xC0) != 0x80) {
            width += 20;
        }
    }
    return width;
}

std::atomic<TradeTextWidth> g_measure{&estimateWidth};

// Structural GB18030: one byte below 80, two bytes lead 81-FE with trail 40-7E or 80-FE, four bytes
// 81-FE 30-39 81-FE 30-39.
bool isGb18030(std::string_view bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    auto digit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = at(i);
        if (b < 0x80) {
            ++i;
        } else if (!lead(b) || i + 1 >= bytes.size()) {
            return false;
        } else if (const unsigned char t = at(i + 1); (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
            i += 2;
        } else if (digit(t) && i + 3 < bytes.size() && lead(at(i + 2)) && digit(at(i + 3))) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// An id field: one prefix character, unread, then the decimal field id.
std::int32_t fieldIdOf(std::string_view idField) {
    std::size_t skip = idField.empty() ? 0 : 1;
    while (skip < idField.size() && (static_cast<unsigned char>(idField[skip]) & 0xC0) == 0x80) {
        ++skip;
    }
    return replyCellInt(idField.substr(skip));
}

std::string_view upToNul(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

constexpr std::size_t kBlock = 64;

// The bytes of a 64-byte block that need reading, one bit per byte (lowest bit first): the
// separators, and apart from them the CRs and the bytes of wider characters (80 or above).
struct BlockMarks {
    std::uint64_t bars = 0;
    std::uint64_t others = 0;
};

BlockMarks markBlock(const unsigned char* block) {
    BlockMarks marks;
#if defined(__SSE2__)
    const __m128i bar = _mm_set1_epi8('|');
    const __m128i cr = _mm_set1_epi8('\r');
    for (std::size_t k = 0; k < kBlock; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
        const auto bars = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bar)));
        const auto others =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr))));
        marks.bars |= std::uint64_t{bars} << k;
        marks.others |= std::uint64_t{others} << k;
    }
#else
    for (std::size_t k = 0; k < kBlock; ++k) {
        const unsigned char b = block[k];
        if (b == '|') {
            marks.bars |= std::uint64_t{1} << k;
        } else if (b >= 0x80 || b == '\r') {
            marks.others |= std::uint64_t{1} << k;
        }
    }
#endif
    return marks;
}

// The UTF-8 form of every two-byte GB18030 character, taken once from the text codec, so that a page
// is decoded in the same pass that cuts it into cells. A missing entry (a code the codec does not map
// to one character) sends the page down the codec's own path.
class GbPairTable {
public:
    static const GbPairTable& instance() {
        static const GbPairTable table;
        return table;
    }
    // The character's UTF-8 bytes in the first three bytes of the word as it lies in memory, so that
    // it is written with one store, and their count in the fourth; 0 for none.
    struct View {
        const std::uint32_t* pairs = nullptr;
        std::uint32_t at(unsigned char lead, unsigned char trail) const {
            // A lead below 81 wraps round to a huge index.
            const std::size_t index = std::size_t{lead} * 256 + trail - std::size_t{0x81} * 256;
            return index < kSize ? pairs[index] : 0;
        }
    };
    View view() const { return {pairs_.data()}; }
    static std::size_t length(std::uint32_t pair) {
        unsigned char bytes[4];
        std::memcpy(bytes, &pair, 4);
        return bytes[3];
    }

private:
    static constexpr std::size_t kSize = 126 * 256;

    GbPairTable() : pairs_(kSize, 0) {
        // Every code followed by a line feed, converted in one call and cut apart at the line feeds.
        std::string all;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                all += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
            }
        }
        const std::string utf8 = gb18030ToUtf8(all);
        std::size_t pos = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const std::size_t end = utf8.find('\n', pos);
                if (end == std::string::npos) {
                    return;
                }
                const std::string_view one = std::string_view(utf8).substr(pos, end - pos);
                pos = end + 1;
                const auto first = one.empty() ? 0 : static_cast<unsigned char>(one[0]);
                const std::size_t length = first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
                if (trail == 0x7F || length == 0 || first >= 0xF0 || one.size() != length ||
                    one == "\xEF\xBF\xBD") {
                    continue;
                }
                unsigned char bytes[4] = {0, 0, 0, static_cast<unsigned char>(length)};
                std::memcpy(bytes, one.data(), length);
                std::memcpy(&pairs_[static_cast<std::size_t>(lead - 0x81) * 256 + trail], bytes, 4);
            }
        }
    }

    std::vector<std::uint32_t> pairs_;
};

// The codec's own reading of the text bytes: a strict text must be GB18030; a lenient one is read
// up to its first zero byte when it is not, broken characters becoming U+FFFD.
bool codecText(std::string_view gb, bool lenient, std::string& text) {
    if (isGb18030(gb)) {
        text = gb18030ToUtf8(gb);
        return true;
    }
    if (!lenient) {
        return false;
    }
    text = gb18030ToUtf8(upToNul(gb));
    return true;
}

enum class BodyText { Read, Unreadable, TooLong };

// Inflates up to `rawlen` bytes of text, in room for 1024 more as the server's own readers allow.
BodyText inflateText(std::span<const std::uint8_t> in, std::int32_t rawlen, std::vector<std::uint8_t>& out,
                     std::string_view& gb) {
    gb = {};
    if (rawlen <= 0) {
        return BodyText::Read;  // no announced length: the empty text
    }
    const auto limit = static_cast<std::size_t>(rawlen);
    if (limit > ParseRecv::kMaxReplyText) {
        return BodyText::TooLong;
    }
    out.resize(limit + 1024);
    std::size_t produced = out.size();
    if (zlib_inflate_auto(in.data(), in.size(), out.data(), produced) != 0) {
        return BodyText::Unreadable;
    }
    gb = upToNul(asText(std::span(out).first(std::min(produced, limit))));
    return BodyText::Read;
}

// The reply text's bytes as the head says: decrypted and inflated, up to its end. A lenient text is
// the body as it came.
BodyText bodyText(std::span<const std::uint8_t> body, const ParseRecv& reply,
                  std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& inflated, std::string_view& gb,
                  bool& lenient) {
    lenient = false;
    // No real page comes near this, and deciphering a body costs about as much as parsing it.
    if (body.size() > ParseRecv::kMaxReplyText + 24) {
        return BodyText::TooLong;
    }
    if (reply.bencrypted == 1) {
        // Decrypt whole blocks: the body is filled with zero bytes to the next multiple of 24.
        plain.assign(body.begin(), body.end());
        plain.resize((plain.size() + 23) / 24 * 24, 0);
        des3_decrypt_buffer(plain.data(), plain.size());
        if (reply.bcompressed == 1) {
            return inflateText(plain, reply.rawlen, inflated, gb);
        }
        std::size_t end = plain.size();
        if (reply.rawlen > 0 && static_cast<std::size_t>(reply.rawlen) < end) {
            end = static_cast<std::size_t>(reply.rawlen);
        }
        gb = upToNul(asText(std::span(plain).first(end)));
        return BodyText::Read;
    }
    if (reply.bencrypted == 0 && reply.bcompressed == 1) {
        return inflateText(body, reply.rawlen, inflated, gb);
    }
    // Anything else, other encryption values too, is read as it came.
    gb = asText(body);
    lenient = true;
    return BodyText::Read;
}

}  // namespace

std::string errorInfoText(std::string_view number, std::string_view text) {
    std::string out = "错误信息:";
    out.append(number).append(",").append(text);
    return out;
}

void setTradeTextWidth(TradeTextWidth measure) {
    g_measure = measure != nullptr ? measure : &estimateWidth;
}

std::int32_t tradeTextWidth(std::string_view utf8) {
    return g_measure.load()(utf8);
}

ParseRecv ParseRecv::localFailure(std::string sign, std::string number, std::string text, bool tip) {
    ParseRecv reply;
    reply.psErrorSign = std::move(sign);
    reply.psErrorNum = std::move(number);
    reply.psErrorData = std::move(text);
    reply.btipflag = tip;
    return reply;
}

void ParseRecv::setError(std::string_view sign, std::string_view number, std::string_view text) {
    psErrorSign = sign;
    psErrorNum = number;
    psErrorData = text;
}

void ParseRecv::generror() {
    setError("S", "-104", kUnreadable);
}

bool ParseRecv::cleanHalfCharacter(std::uint8_t* buffer, std::size_t length) {
    auto inRange = [](std::uint8_t b, std::uint8_t lo, std::uint8_t hi) { return b >= lo && b <= hi; };
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t b = buffer[i];
        const bool hasNext = i + 1 < length;
        if (hasNext && inRange(b, 0xA0, 0xFE) && inRange(buffer[i + 1], 0xA0, 0xFE)) {
            i += 2;
        } else if (b < 0x80) {
            i += 1;
        } else if (hasNext && inRange(b, 0x81, 0xFE) &&
                   (inRange(buffer[i + 1], 0x40, 0x7E) || inRange(buffer[i + 1], 0x80, 0xFE))) {
            i += 2;
        } else {
            buffer[i] = 0;
            i += 1;
        }
    }
    return true;
}

int ParseRecv::badReply() {
    bsucflag = false;
    nrownum = 0;
    ncolnum = 0;
    sData.clear();
    sFieldColstr.clear();
    coldict.clear();
    generror();
    return 3;
}

// Reads a table text in one pass: decodes each character (GB18030 through the pair table, or UTF-8
// as it is) into the rows' text, cuts lines and cells as it goes, builds the columns from the header
// line and raises the column widths from the cells.
class ParseRecv::TableReader {
public:
    // Slow: a character the pair table lacks, or a header the reply cannot be read by; the codec's
    // own path then reads the whole text again, so that what it makes of such a text stays the same.
    enum class Outcome { Read, Unreadable, Slow, TooManyCells };

    explicit TableReader(ParseRecv& reply) : reply_(reply), measure_(g_measure.load()) {}

    // A text of more bytes than the cells allowed counts its separators as it goes.
    template <bool kGb>
    Outcome read(std::string_view in) {
        return in.size() > kMaxReplyCells ? read<kGb, true>(in) : read<kGb, false>(in);
    }

private:
    template <bool kGb, bool kCountCells>
    Outcome read(std::string_view in);

    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    std::string_view view(Span s) const {
        return std::string_view(out_, s.offset + s.length).substr(s.offset);
    }
    void widen(std::size_t column, Span cell, std::int32_t estimate) {
        auto& columns = reply_.sFieldColstr;
        if (column < columns.size()) {
            const std::int32_t width = measure_ == &estimateWidth ? estimate : measure_(view(cell));
            columns[column].maxwidth = std::max(columns[column].maxwidth, width);
        }
    }
    void closeRow() {
        reply_.sData.endRow();
        // The count is 16-bit on the wire side; a larger table keeps its rows but the count stops at the top.
        if (reply_.nrownum < std::numeric_limits<std::int16_t>::max()) {
            ++reply_.nrownum;
        }
    }
    bool buildHeader();

    ParseRecv& reply_;
    const TradeTextWidth measure_;
    const char* out_ = nullptr;
    std::vector<Span> header_;
};

// The header: "|"-ended fields read as triples of id, title and type. A triple becomes a column only
// when another id field follows it, so the last triple of the line never does.
bool ParseRecv::TableReader::buildHeader() {
    auto& columns = reply_.sFieldColstr;
    columns.clear();
    columns.reserve(header_.size() / 3);
    reply_.coldict.clear();
    std::int32_t visible = 0;
    for (std::size_t i = 0; i < header_.size(); i += 3) {
        RecvField field;
        field.index = reply_.ncolnum++;
        field.m_dwFieldId = fieldIdOf(view(header_[i]));
        field.m_bvisible = std::find(std::begin(kHiddenFields), std::end(kHiddenFields), field.m_dwFieldId) ==
                           std::end(kHiddenFields);
        if (i + 1 >= header_.size()) {
            return false;  // an id field with no title: the whole reply is unreadable
        }
        field.m_sFieldName = view(header_[i + 1]);
        if (field.m_bvisible) {
            field.nvisibleindex = visible++;
            field.maxwidth = measure_(field.m_sFieldName);
        }
        if (i + 3 >= header_.size()) {
            break;
        }
        field.m_cFieldType = replyCellInt(view(header_[i + 2]));
        reply_.coldict[field.m_dwFieldId] = columns.size();
        columns.push_back(std::move(field));
    }
    return true;
}

template <bool kGb, bool kCountCells>
ParseRecv::TableReader::Outcome ParseRecv::TableReader::read(std::string_view in) {
    const GbPairTable::View pairs = kGb ? GbPairTable::instance().view() : GbPairTable::View{};
    ParseRecvRows& rows = reply_.sData;
    // The text is the input decoded, separators and line ends kept: plain bytes land where they are
    // read plus the growth of the wider characters before them, so a block of plain bytes is one
    // copy and a separator costs no copy at all. A two-byte character takes at most three bytes in
    // UTF-8; the slack takes the fixed-size copies that may run past the last byte written.
    char* const out = rows.textRoom((kGb ? in.size() + in.size() / 2 + 1 : in.size()) + kBlock);
    out_ = out;
    // Real pages hold a cell for every six to ten bytes and a row for every few dozen; counting them
    // first would cost a pass. The state of the loop below lives in locals: the text is written
    // through a char pointer, after which the compiler would reload any member.
    auto room = rows.cellRoom(std::min(in.size() / 6, kMaxReplyCells) + kBlock);
    ParseRecvRows::Cell* cellBegin = room.data();
    ParseRecvRows::Cell* cellOut = cellBegin;
    ParseRecvRows::Cell* cellEnd = cellBegin + room.size();
    rows.reserveRows(in.size() / 16);
    // The columns' estimated widths while the cells are read, and one more place that takes the
    // widths of the cells past the last column.
    std::vector<std::int32_t> widths(1);
    std::int32_t* columnWidths = widths.data();
    std::int32_t* spareWidth = columnWidths;
    std::int32_t* width = columnWidths;  // the width of the cell's column
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t shift = 0;      // text offset minus input offset
    std::size_t cellStart = 0;  // text offset of the cell
    // A cell's estimated width is 11 points a text byte plus what its wider characters add or take
    // away: the running sum of those corrections, and its value where the cell began.
    std::int32_t correction = 0;
    std::int32_t cellCorrection = 0;
    std::size_t cells = 0;  // separators of every line, while they could be too many
    std::size_t line = 0;
    std::size_t lineStart = 0;
    // Copies the plain bytes from input offset `at` to where they land, a whole block at a time.
    auto copyFrom = [&](std::size_t at) {
        if (at + kBlock <= n) {
            std::memcpy(out + at + shift, p + at, kBlock);
        } else if (at < n) {
            std::memcpy(out + at + shift, p + at, n - at);
        }
    };
    std::size_t i = 0;
    while (i < n) {
        // A block of 64 bytes at a time: its marks, its plain bytes copied to where they land, then the
        // separators up to the next other marked byte in one go, that byte, and so on.
        const std::size_t blockStart = i;
        const std::size_t blockEnd = std::min(i + kBlock, n);
        BlockMarks marks;
        if (blockEnd - blockStart == kBlock) {
            marks = markBlock(p + i);
        } else {
            unsigned char last[kBlock] = {};  // zero bytes are never marked
            std::memcpy(last, p + i, blockEnd - blockStart);
            marks = markBlock(last);
        }
        copyFrom(i);
        i = blockEnd;
        // Room for as many cells as the block can end, so that a cell needs no check of its own.
        if (static_cast<std::size_t>(cellEnd - cellOut) < kBlock) {
            const auto count = static_cast<std::size_t>(cellOut - cellBegin);
            rows.setCellCount(count);
            room = rows.cellRoom(count + kBlock);
            cellBegin = room.data();
            cellOut = cellBegin + count;
            cellEnd = cellBegin + room.size();
        }
        std::uint64_t bars = marks.bars;
        std::uint64_t others = marks.others;
        while (true) {
            // The separators before the next other marked byte.
            const std::uint64_t before = others == 0 ? ~std::uint64_t{0} : (others & (0 - others)) - 1;
            if (std::uint64_t run = bars & before) {
                bars &= ~before;
                if constexpr (kCountCells) {
                    cells += static_cast<std::size_t>(std::popcount(run));
                    if (cells > kMaxReplyCells) {
                        return Outcome::TooManyCells;
                    }
                }
                const std::size_t base = blockStart + shift;  // text offset of the block's first byte
                if (line >= 2) [[likely]] {
                    // The wider characters are all before the first of these separators.
                    std::int32_t wider = correction - cellCorrection;
                    do {
                        const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(run));
                        run &= run - 1;
                        const std::size_t length = at - cellStart;
                        *cellOut++ = {static_cast<std::uint32_t>(cellStart),
                                      static_cast<std::uint32_t>(length)};
                        *width = std::max(*width, 11 * static_cast<std::int32_t>(length) + wider);
                        width += width != spareWidth;
                        wider = 0;
                        cellStart = at + 1;
                    } while (run != 0);
                } else {
                    do {
                        const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(run));
                        run &= run - 1;
                        if (line == 1) {
                            header_.push_back({cellStart, at - cellStart});
                        }
                        cellStart = at + 1;
                    } while (run != 0);
                }
                cellCorrection = correction;
            }
            if (others == 0) {
                break;
            }
            const std::size_t at = blockStart + static_cast<std::size_t>(std::countr_zero(others));
            if (p[at] == '\r') {
                others &= others - 1;
                if (at + 1 < n && p[at + 1] == '\n') {
                    if (line == 1) {
                        if (!buildHeader()) {
                            return kGb ? Outcome::Slow : Outcome::Unreadable;
                        }
                        widths.clear();
                        for (const auto& field : reply_.sFieldColstr) {
                            widths.push_back(field.maxwidth);
                        }
                        widths.push_back(0);
                        columnWidths = widths.data();
                        spareWidth = columnWidths + widths.size() - 1;
                    }
                    // A data line closes a row when it held a cell.
                    if (line >= 2) {
                        rows.setCellCount(static_cast<std::size_t>(cellOut - cellBegin));
                        if (rows.openCells() > 0) {
                            closeRow();
                        }
                    }
                    ++line;
                    width = columnWidths;
                    cellStart = at + shift + 2;
                    cellCorrection = correction;
                    lineStart = at + 2;
                }
                // A CR alone is a plain byte of its cell.
                continue;
            }
            // A run of wider characters.
            std::size_t next = at;
            if constexpr (kGb) {
                // Two bytes each, the second of them possibly a separator or a CR that it takes along;
                // the run may end past the block.
                do {
                    const std::uint32_t pair = pairs.at(p[next], next + 1 < n ? p[next + 1] : 0);
                    if (pair == 0) {
                        return Outcome::Slow;
                    }
                    std::memcpy(out + next + shift, &pair, 4);
                    const std::size_t length = GbPairTable::length(pair);
                    shift += length - 2;
                    correction += 20 - 11 * static_cast<std::int32_t>(length);
                    next += 2;
                } while (next < n && p[next] >= 0x80);
                copyFrom(next);
            } else {
                // UTF-8 as it is: 20 points a character, counted at its lead byte.
                do {
                    correction += (p[next] & 0xC0) != 0x80 ? 9 : -11;
                    ++next;
                } while (next < blockEnd && p[next] >= 0x80);
            }
            if (next >= blockEnd) {
                i = next;
                break;
            }
            const std::uint64_t after = ~std::uint64_t{0} << (next - blockStart);
            bars &= after;
            others &= after;
        }
    }
    rows.setTextSize(n + shift);
    rows.setCellCount(static_cast<std::size_t>(cellOut - cellBegin));
    // Text after the last CR LF is one more data row, whatever its line.
    const bool unended = lineStart < n;
    if (unended && line != 1 && rows.openCells() > 0) {
        closeRow();
    }
    auto& columns = reply_.sFieldColstr;
    const std::size_t columnCount = static_cast<std::size_t>(spareWidth - columnWidths);
    if (measure_ != &estimateWidth) {
        // A real measure is slow next to the reading: the data cells are measured once all are read.
        for (std::size_t k = 0; k < columnCount; ++k) {
            columnWidths[k] = columns[k].maxwidth;
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto row = rows[r];
            for (std::size_t k = 0; k < row.size() && k < columnCount; ++k) {
                columnWidths[k] = std::max(columnWidths[k], measure_(row[k]));
            }
        }
    }
    for (std::size_t k = 0; k < columnCount; ++k) {
        columns[k].maxwidth = columnWidths[k];
    }
    if (unended && line == 1) {
        // The header line never ended: its cells make the one row, and the columns are whatever
        // they were before.
        for (std::size_t k = 0; k < header_.size(); ++k) {
            rows.addCell(header_[k].offset, header_[k].length);
            widen(k, header_[k], estimateWidth(view(header_[k])));
        }
        if (rows.openCells() > 0) {
            closeRow();
        }
    }
    return Outcome::Read;
}

int ParseRecv::parseText(std::string_view gb, bool lenient) {
    auto startTable = [this] {
        bsucflag = true;
        nrownum = 0;
        ncolnum = 0;
        sData.clear();
    };
    // A table text read straight from its GB18030 bytes: ASCII and CR LF mean the same in both forms.
    if (!gb.empty() && gb.front() == '0' && gb.find("\r\n") != std::string_view::npos) {
        startTable();
        switch (TableReader(*this).read<true>(gb)) {
            case TableReader::Outcome::Read:
                return 0;
            case TableReader::Outcome::TooManyCells:
                return badReply();
            default:
                bsucflag = false;
                nrownum = 0;
                ncolnum = 0;
                sData.clear();
                sFieldColstr.clear();
                coldict.clear();
                break;
        }
    }
    std::string text;
    if (!codecText(gb, lenient, text) || text.empty()) {
        generror();
        return 3;
    }
    bsucflag = text.front() == '0';
    nrownum = 0;
    ncolnum = 0;
    if (bsucflag) {
        sData.clear();
    }
    if (bsucflag && text.find("\r\n") != std::string::npos) {
        startTable();
        switch (TableReader(*this).read<false>(text)) {
            case TableReader::Outcome::Read:
                return 0;
            case TableReader::Outcome::TooManyCells:
                return badReply();
            default:
                generror();
                return 3;
        }
    }
    return parseErrorTriple(text);
}

int ParseRecv::parseit(std::span<const std::uint8_t> payload) {
    ByteReader head(payload);
    if (head.seek(9)) {
        head.readU64(sessionID);
    }
    const auto body =
        payload.size() > kHeadSize ? payload.subspan(kHeadSize) : std::span<const std::uint8_t>();
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> inflated;
    std::string_view gb;
    bool lenient = false;
    switch (bodyText(body, *this, plain, inflated, gb, lenient)) {
        case BodyText::TooLong:
            return badReply();
        case BodyText::Unreadable:
            generror();
            return 3;
        case BodyText::Read:
            break;
    }
    if (gb.size() > kMaxReplyText) {
        return badReply();
    }
    return parseText(gb, lenient);
}

int ParseRecv::parseErrorTriple(std::string_view text) {
    const std::size_t first = text.find('|');
    const std::size_t second = first == std::string_view::npos ? first : text.find('|', first + 1);
    if (second == std::string_view::npos) {
        setError("S", "-104", kBadErrorText);
        return 3;
    }
    const std::size_t third = text.find('|', second + 1);
    const std::string_view message = third == std::string_view::npos
                                         ? text.substr(second + 1)
                                         : text.substr(second + 1, third - second - 1);
    const std::string_view sign = text.substr(0, first);
    const std::string_view number = text.substr(first + 1, second - first - 1);
    // A refusal is the server's words only in the form it sends them; a damaged body that happens to
    // hold two bars is no refusal, and its bytes are nothing to show anyone.
    if (!bsucflag && !isServerErrorTriple(sign, number, message)) {
        setError("S", "-104", kBadErrorText);
        return 3;
    }
    setError(sign, number, message);
    return 0;
}

bool ParseRecv::isServerErrorTriple(std::string_view sign, std::string_view number, std::string_view text) {
    const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
    return (sign == "F" || sign == "I") && !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           isReadableText(text);
}

std::string ParseRecv::getFieldData(int row, std::int32_t fieldId) const {
    const auto column = coldict.find(fieldId);
    if (column == coldict.end() || row < 0 || row >= nrownum ||
        static_cast<std::size_t>(row) >= sData.size()) {
        return {};
    }
    const auto cells = sData[static_cast<std::size_t>(row)];
    const auto index = static_cast<std::size_t>(sFieldColstr[column->second].index);
    return index < cells.size() ? std::string(cells[index]) : std::string();
}

std::int32_t ParseRecv::getRuvIdIndex(std::int32_t fieldId) const {
    const auto column = coldict.find(fieldId);
    if (column == coldict.end() || !sFieldColstr[column->second].m_bvisible) {
        return -1;
    }
    return sFieldColstr[column->second].nvisibleindex;
}

bool ParseRecv::IsTimeOut() const {
    if (bsucflag) {
        return false;
    }
    // "-106": sent, and the session ended before the answer (a local failure as the time-out is).
    return (psErrorSign == "T" && (psErrorNum == "-100" || psErrorNum == "-106")) ||
           (psErrorSign == "R" && (psErrorNum == "-101" || psErrorNum == "-102" || psErrorNum == "-103")) ||
           (psErrorSign == "F" && psErrorNum == "423");
}

bool ParseRecv::IsTimeOut2() const {
    return !bsucflag && psErrorSign == "T" && psErrorNum == "-100";
}
