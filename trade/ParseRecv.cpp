#include "trade/ParseRecv.h"

#include <algorithm>
#include <atomic>
#include <limits>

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

// The GB18030 reading of the bytes up to the first zero byte, or false when they are not GB18030.
bool readGb(std::string_view bytes, std::string& text) {
    bytes = upToNul(bytes);
    if (!isGb18030(bytes)) {
        return false;
    }
    text = gb18030ToUtf8(bytes);
    return true;
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool inflateText(std::span<const std::uint8_t> in, std::int32_t rawlen, std::string& text) {
    if (rawlen <= 0) {
        text.clear();
        return true;
    }
    const std::size_t limit = static_cast<std::size_t>(std::min(rawlen, ParseRecv::kMaxRawLength));
    std::vector<std::uint8_t> out(limit + 1024);
    std::size_t produced = out.size();
    if (zlib_inflate_auto(in.data(), in.size(), out.data(), produced) != 0) {
        return false;
    }
    return readGb(asText(std::span(out).first(std::min(produced, limit))), text);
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

bool ParseRecv::decodeText(std::span<const std::uint8_t> body, std::string& text) const {
    if (bencrypted == 1) {
        // Decrypt whole blocks: the body is filled with zero bytes to the next multiple of 24.
        std::vector<std::uint8_t> plain(body.begin(), body.end());
        plain.resize((plain.size() + 23) / 24 * 24, 0);
        des3_decrypt_buffer(plain.data(), plain.size());
        if (bcompressed == 1) {
            return inflateText(plain, rawlen, text);
        }
        std::size_t end = plain.size();
        if (rawlen > 0 && static_cast<std::size_t>(rawlen) < end) {
            end = static_cast<std::size_t>(rawlen);
        }
        return readGb(asText(std::span(plain).first(end)), text);
    }
    if (bencrypted == 0 && bcompressed == 1) {
        return inflateText(body, rawlen, text);
    }
    const std::string_view raw = asText(body);
    if (isGb18030(raw)) {
        text = gb18030ToUtf8(raw);
    } else {
        // Broken characters become U+FFFD; the text still ends at the first zero byte.
        text = gb18030ToUtf8(upToNul(raw));
    }
    return true;
}

int ParseRecv::parseit(std::span<const std::uint8_t> payload) {
    ByteReader head(payload);
    if (head.seek(9)) {
        head.readU64(sessionID);
    }
    std::string text;
    const auto body =
        payload.size() > kHeadSize ? payload.subspan(kHeadSize) : std::span<const std::uint8_t>();
    if (!decodeText(body, text) || text.empty()) {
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
        if (!parseTable(text)) {
            generror();
            return 3;
        }
        return 0;
    }
    return parseErrorTriple(text);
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

bool ParseRecv::parseTable(std::string_view text) {
    std::size_t pos = 0;
    int lineNumber = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) {
            if (pos < text.size()) {
                addRow(text.substr(pos));
            }
            return true;
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 2;
        const int number = lineNumber++;
        if (number == 0) {
            continue;
        }
        if (number > 1) {
            addRow(line);
            continue;
        }
        // The header: "|"-ended fields read as triples of id, title and type. A triple becomes a
        // column only when another id field follows it, so the last triple of the line never does.
        sFieldColstr.clear();
        coldict.clear();
        std::int32_t visible = 0;
        std::size_t idStart = 0;
        std::size_t idEnd = line.find('|');
        while (idEnd != std::string_view::npos) {
            RecvField field;
            field.index = ncolnum++;
            field.m_dwFieldId = fieldIdOf(line.substr(idStart, idEnd - idStart));
            field.m_bvisible = std::find(std::begin(kHiddenFields), std::end(kHiddenFields),
                                         field.m_dwFieldId) == std::end(kHiddenFields);
            const std::size_t titleEnd = line.find('|', idEnd + 1);
            if (titleEnd == std::string_view::npos) {
                return false;  // an id field with no title: the whole reply is unreadable
            }
            field.m_sFieldName = line.substr(idEnd + 1, titleEnd - idEnd - 1);
            if (field.m_bvisible) {
                field.nvisibleindex = visible++;
                field.maxwidth = tradeTextWidth(field.m_sFieldName);
            }
            const std::size_t typeEnd = line.find('|', titleEnd + 1);
            if (typeEnd == std::string_view::npos) {
                break;
            }
            field.m_cFieldType = replyCellInt(line.substr(titleEnd + 1, typeEnd - titleEnd - 1));
            idStart = typeEnd + 1;
            idEnd = line.find('|', idStart);
            if (idEnd == std::string_view::npos) {
                break;
            }
            coldict[field.m_dwFieldId] = sFieldColstr.size();
            sFieldColstr.push_back(std::move(field));
        }
    }
}

void ParseRecv::addRow(std::string_view line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t bar = line.find('|'); bar != std::string_view::npos; bar = line.find('|', start)) {
        cells.emplace_back(line.substr(start, bar - start));
        const std::size_t k = cells.size() - 1;
        if (k < sFieldColstr.size()) {
            auto& column = sFieldColstr[k];
            column.maxwidth = std::max(column.maxwidth, tradeTextWidth(cells.back()));
        }
        start = bar + 1;
    }
    if (cells.empty()) {
        return;
    }
    sData.push_back(std::move(cells));
    // The count is 16-bit on the wire side; a larger table keeps its rows but the count stops at the top.
    if (nrownum < std::numeric_limits<std::int16_t>::max()) {
        ++nrownum;
    }
}

std::string ParseRecv::getFieldData(int row, std::int32_t fieldId) const {
    const auto column = coldict.find(fieldId);
    if (column == coldict.end() || row < 0 || row >= nrownum ||
        static_cast<std::size_t>(row) >= sData.size()) {
        return {};
    }
    const auto& cells = sData[static_cast<std::size_t>(row)];
    const auto index = static_cast<std::size_t>(sFieldColstr[column->second].index);
    return index < cells.size() ? cells[index] : std::string();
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
