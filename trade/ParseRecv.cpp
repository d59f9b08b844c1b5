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

// The bytes of a little-endian word that are 80 or above, "|" or CR: the lowest marked byte is exact,
// which is all the reader needs.
std::uint64_t wideOrMarks(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    auto zeroBytes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return (word & highs) | zeroBytes(word ^ (ones * '|')) | zeroBytes(word ^ (ones * '\r'));
}

constexpr std::size_t kBlock = 64;

// One bit per byte of a 64-byte block (lowest bit first) for the bytes that are 80 or above, "|" or CR.
std::uint64_t specialBytes(const unsigned char* block) {
    std::uint64_t marks = 0;
#if defined(__SSE2__)
    const __m128i bar = _mm_set1_epi8('|');
    const __m128i cr = _mm_set1_epi8('\r');
    for (std::size_t k = 0; k < kBlock; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
        const __m128i marked = _mm_or_si128(v, _mm_or_si128(_mm_cmpeq_epi8(v, bar), _mm_cmpeq_epi8(v, cr)));
        marks |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(marked))) << k;
    }
#else
    for (std::size_t k = 0; k < kBlock; ++k) {
        const unsigned char b = block[k];
        if (b >= 0x80 || b == '|' || b == '\r') {
            marks |= std::uint64_t{1} << k;
        }
    }
#endif
    return marks;
}

// The UTF-8 form of every two-byte GB18030 character, taken once from the text codec, so that a page
// is decoded in the same pass that cuts it into cells. A missing entry (a code the codec does not map
// to one character) sends the page down the codec's own path.
struct GbPair {
    std::uint8_t length = 0;
    char bytes[3] = {};
};

class GbPairTable {
public:
    static const GbPairTable& instance() {
        static const GbPairTable table;
        return table;
    }
    const GbPair& at(unsigned char lead, unsigned char trail) const {
        static const GbPair none;
        if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) {
            return none;
        }
        return pairs_[static_cast<std::size_t>(lead - 0x81) * kTrails + (trail - 0x40)];
    }

private:
    static constexpr std::size_t kTrails = 0xFF - 0x40;

    GbPairTable() : pairs_(126 * kTrails) {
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
                GbPair& pair = pairs_[static_cast<std::size_t>(lead - 0x81) * kTrails + (trail - 0x40)];
                pair.length = static_cast<std::uint8_t>(length);
                std::memcpy(pair.bytes, one.data(), length);
            }
        }
    }

    std::vector<GbPair> pairs_;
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

    template <bool kGb>
    Outcome read(std::string_view in);

private:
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

template <bool kGb>
ParseRecv::TableReader::Outcome ParseRecv::TableReader::read(std::string_view in) {
    const GbPairTable* pairs = kGb ? &GbPairTable::instance() : nullptr;
    // A two-byte character takes at most three bytes in UTF-8; the slack takes the fixed-size copies
    // that may run past the last byte written.
    char* const out = reply_.sData.textRoom((kGb ? in.size() + in.size() / 2 + 1 : in.size()) + kBlock);
    out_ = out;
    // Real pages hold a cell for every six to ten bytes; counting them first would cost a pass.
    reply_.sData.reserveCells(std::min(in.size() / 6, kMaxReplyCells));
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t o = 0;
    std::size_t cellStart = 0;
    std::int32_t width = 0;  // the estimated width of the cell so far
    std::size_t cells = 0;
    std::size_t column = 0;  // position of the cell in its line
    std::size_t line = 0;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    // The byte at i is a separator, a CR or a byte of a wider character: reads it (and the bytes
    // that belong with it) and moves on. Returns false with `outcome` set when the reading stops.
    Outcome outcome = Outcome::Read;
    auto special = [&]() -> bool {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '|') {
                if (++cells > kMaxReplyCells) {
                    outcome = Outcome::TooManyCells;
                    return false;
                }
                const Span cell{cellStart, o - cellStart};
                if (line >= 2) {
                    reply_.sData.addCell(cell.offset, cell.length);
                    widen(column, cell, width);
                } else if (line == 1) {
                    header_.push_back(cell);
                }
                ++column;
                cellStart = o;
                width = 0;
                ++i;
                return true;
            }
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n') {
                if (line == 1 && !buildHeader()) {
                    outcome = kGb ? Outcome::Slow : Outcome::Unreadable;
                    return false;
                }
                if (line >= 2 && column > 0) {
                    closeRow();
                }
                ++line;
                column = 0;
                cellStart = o;
                width = 0;
                i += 2;
                lineStart = i;
                return true;
            }
            out[o++] = static_cast<char>(c);
            width += 11;
            ++i;
            return true;
        }
        if constexpr (kGb) {
            const GbPair& pair = pairs->at(c, i + 1 < n ? p[i + 1] : 0);
            if (pair.length == 0) {
                outcome = Outcome::Slow;
                return false;
            }
            std::memcpy(out + o, pair.bytes, 3);
            o += pair.length;
            width += 20;
            i += 2;
        } else {
            out[o++] = static_cast<char>(c);
            if ((c & 0xC0) != 0x80) {
                width += 20;
            }
            ++i;
        }
        return true;
    };
    // A block of 64 bytes at a time: one mask of the bytes that need reading, the plain bytes between
    // them copied a whole block at a time to where they land (the text moves against the input at
    // every separator and wider character), instead of a branch per run of plain bytes.
    while (i + kBlock <= n) {
        const std::size_t blockStart = i;
        const std::size_t blockEnd = i + kBlock;
        std::uint64_t marks = specialBytes(p + i);
        while (true) {
            if (i + kBlock <= n) {
                std::memcpy(out + o, p + i, kBlock);
            } else {
                std::memcpy(out + o, p + i, n - i);
            }
            if (marks == 0) {
                break;
            }
            const std::size_t at = blockStart + static_cast<std::size_t>(std::countr_zero(marks));
            o += at - i;
            width += 11 * static_cast<std::int32_t>(at - i);
            i = at;
            if (!special()) {
                return outcome;
            }
            if (i >= blockEnd) {
                break;
            }
            marks &= ~std::uint64_t{0} << (i - blockStart);
        }
        if (i < blockEnd) {
            o += blockEnd - i;
            width += 11 * static_cast<std::int32_t>(blockEnd - i);
            i = blockEnd;
        }
    }
    while (i < n) {
        // Eight bytes at a time up to the next byte that is not plain ASCII text: a separator, a CR
        // or a byte of a wider character. Plain bytes are copied as they are.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            const std::uint64_t marked = wideOrMarks(word);
            const std::size_t plain =
                marked == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(marked)) / 8;
            std::memcpy(out + o, &word, 8);
            o += plain;
            i += plain;
            width += 11 * static_cast<std::int32_t>(plain);
            if (plain == 8) {
                continue;
            }
        }
        if (!special()) {
            return outcome;
        }
    }
    reply_.sData.setTextSize(o);
    // Text after the last CR LF is one more data row, whatever its line.
    if (lineStart < n) {
        if (line == 1) {
            for (std::size_t k = 0; k < header_.size(); ++k) {
                reply_.sData.addCell(header_[k].offset, header_[k].length);
                widen(k, header_[k], estimateWidth(view(header_[k])));
            }
        }
        if (reply_.sData.openCells() > 0) {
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
    setError(text.substr(0, first), text.substr(first + 1, second - first - 1), message);
    return 0;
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
    return column == coldict.end() ? -1 : sFieldColstr[column->second].nvisibleindex;
}

bool ParseRecv::IsTimeOut() const {
    if (bsucflag) {
        return false;
    }
    return (psErrorSign == "T" && psErrorNum == "-100") ||
           (psErrorSign == "R" && (psErrorNum == "-101" || psErrorNum == "-102" || psErrorNum == "-103")) ||
           (psErrorSign == "F" && psErrorNum == "423");
}

bool ParseRecv::IsTimeOut2() const {
    return !bsucflag && psErrorSign == "T" && psErrorNum == "-100";
}
