// The reply parser's output over recorded inputs stays what it was: the fuzz seeds of the trade reply
// targets and a simulated trading day of the back office, in every body encoding. The inputs live in
// the golden file with the output they gave, so the file does not follow later changes of the back
// office. HVMB_RECORD_REPLY_GOLDEN=<path> writes a fresh file from today's parser instead of comparing
// (with HVMB_REPLY_GOLDEN_EXTRA=<folder> adding that folder's trade reply fuzz inputs).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ReplyBuilder.h"
#include "TestData.h"
#include "runtime/PriceTicks.h"
#include "runtime/TextCodec.h"
#include "runtime/UrlBase64.h"
#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/ReplyCompression.h"
#include "trade/ParseRecv.h"
#include "trade/TradeBodyCodec.h"
#include "trade/TradeReplyAssembler.h"

namespace {

// It goes into every day input, so the golden file carries the key that its own bodies were
// encrypted with.
constexpr const char* kDayPhrase = "golden day phrase";
constexpr const char* kFuzzPhrase = "fuzz";  // the trade_reply fuzz target's key

// All that one parse depends on. The flags and lengths travel beside the payload, because a caller
// sets them on ParseRecv before parseit; in a fuzz input they need not agree with the head inside
// the payload.
struct GoldenInput {
    std::string name;
    std::string phrase;
    std::uint8_t compressed = 0;
    std::uint8_t encrypted = 0;
    std::int32_t rawlen = 0;
    std::int32_t compresslen = 0;
    std::vector<std::uint8_t> payload;
};

// Quotes a value so that it stays on one line of the golden file, which readGolden takes apart
// line by line. A cell holding a, a quote and a line feed comes out as "a\"\x0A". Bytes from 0x80
// up pass unchanged, so UTF-8 text stays readable.
std::string escaped(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xE5 would be negative, pass the test for
        // less than 0x20 and be escaped as a control byte.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Four characters for each full group of three bytes, plus 8 for a last partial group and some
// spare: 4 bytes get room for 12 characters and need 8. A negative result from the encoder becomes
// the empty text.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    std::string out(bytes.size() / 3 * 4 + 8, '\0');
    const int n =
        base64_encode(bytes.data(), static_cast<int>(bytes.size()), out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

// The reverse of base64, with room for three bytes per four characters and 8 to spare. The buffer
// is cut to the count the decoder returns, and a negative count gives no bytes.
std::vector<std::uint8_t> unbase64(const std::string& text) {
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 8);
    const int n = base64_decode(text.c_str(), out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

// Everything a reader can see of a parsed reply.
std::string dump(const GoldenInput& input) {
    // The key is state shared by the whole codec and the inputs use different phrases, so it is
    // set again before each parse. Without this an input would be decrypted with the key of the
    // one before it.
    des3_set_key_from_phrase(input.phrase);
    ParseRecv r;
    r.bcompressed = input.compressed;
    r.bencrypted = input.encrypted;
    r.rawlen = input.rawlen;
    r.compresslen = input.compresslen;
    const int result = r.parseit(input.payload);
    std::ostringstream out;
    out << "result " << result << " suc " << r.bsucflag << " rows " << r.nrownum << " cols " << r.ncolnum
        << " session " << r.sessionID << "\n";
    out << "error " << escaped(r.psErrorSign) << " " << escaped(r.psErrorNum) << " " << escaped(r.psErrorData)
        << "\n";
    // The value after "at" is what a lookup by field id returns. It stands beside the column's own
    // index, so a change in either of them shows up in the comparison.
    for (const auto& c : r.sFieldColstr) {
        out << "column " << c.index << " id " << c.m_dwFieldId << " type " << c.m_cFieldType << " visible "
            << c.m_bvisible << " vindex " << c.nvisibleindex << " width " << c.maxwidth << " name "
            << escaped(c.m_sFieldName) << " at " << r.getRuvIdIndex(c.m_dwFieldId) << "\n";
    }
    // Walks the rows and cells that are really there, not nrownum and ncolnum, so a table whose
    // size differs from its announced counts is still printed as it is.
    for (std::size_t row = 0; row < r.sData.size(); ++row) {
        out << "row";
        for (std::size_t i = 0; i < r.sData[row].size(); ++i) {
            out << " " << escaped(r.sData[row][i]);
        }
        out << "\n";
    }
    // The lookup by field id, which every handler uses (the first rows show it).
    for (int row = 0; row < std::min<int>(r.nrownum, 5); ++row) {
        out << "fields";
        for (const auto& c : r.sFieldColstr) {
            out << " " << escaped(r.getFieldData(row, c.m_dwFieldId));
        }
        out << "\n";
    }
    return out.str();
}

// A file that cannot be opened reads as no bytes, the same as an empty one.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A trade_reply fuzz input: the first byte picks the flags and the Raw-Length, as the target reads it.
GoldenInput fuzzReplyInput(const std::string& name, const std::vector<std::uint8_t>& data) {
    GoldenInput in;
    in.name = name;
    in.phrase = kFuzzPhrase;
    // An empty file still makes a case: no flags, zero lengths and an empty payload for the parser
    // to refuse or accept.
    if (data.empty()) {
        return in;
    }
    // Bit 0 is the compressed flag, bits 1 and 2 give an encrypted value from 0 to 3, and the top
    // five bits choose how the raw length is made. For example 0x2B gives compressed 1, encrypted
    // 1 and kind 5, so a raw length of 2560.
    in.compressed = data[0] & 1;
    in.encrypted = (data[0] >> 1) & 3;
    const int kind = data[0] >> 3;
    std::size_t used = 1;
    // Kinds 0 to 29 need no further bytes and give lengths from 0 to 14848 in steps of 512. Kinds
    // 30 and 31 without enough bytes behind them match no branch, so the length stays 0 and only
    // the first byte is consumed.
    if (kind < 30) {
        in.rawlen = kind * 512;
    } else if (kind == 30 && data.size() >= 5) {
        // Four bytes, lowest first, reach every 32-bit value, negative lengths included. The last
        // byte is widened to unsigned before the shift, so that its top bit is not shifted into
        // the sign of an int.
        in.rawlen =
            static_cast<std::int32_t>(data[1] | data[2] << 8 | data[3] << 16 | std::uint32_t{data[4]} << 24);
        used = 5;
    } else if (kind == 31 && data.size() >= 3) {
        // Two bytes, lowest first, place the length close to the text bound, from 32768 below it
        // to 32767 above it. The bytes 01 80 read as 32769 and so give one more than
        // kMaxReplyText.
        in.rawlen = static_cast<std::int32_t>(ParseRecv::kMaxReplyText) + (data[1] | data[2] << 8) - 32768;
        used = 3;
    }
    // The size checks above keep used within data, so the range is valid and may be empty.
    in.payload.assign(data.begin() + static_cast<std::ptrdiff_t>(used), data.end());
    return in;
}

// The prefix names the cases and also selects the format: exactly "trade_reassembly" is read as a
// stream of chunks, and any other prefix as single replies with a leading flag byte. A folder that
// does not exist adds nothing.
void addFuzzFolder(const std::filesystem::path& folder, const std::string& prefix,
                   std::vector<GoldenInput>& inputs) {
    if (!std::filesystem::is_directory(folder)) {
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    // directory_iterator promises no order, so the paths are sorted to keep the order of the cases
    // the same from one recording to the next.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        const auto data = readFile(path);
        if (prefix == "trade_reassembly") {
            // Cut into chunks at 0xFF, as the target does; every reply found is parsed as the
            // connection would.
            TradeReplyAssembler assembler;
            // One assembler and one frame list serve the whole file, so a reply may be spread over
            // several chunks.
            std::vector<TradeReplyFrame> frames;
            std::size_t start = 0;
            // The loop runs one step past the last byte so that the chunk after the final 0xFF is
            // also delivered. The separators are dropped: 41 42 FF 43 is appended as 41 42 and
            // then 43.
            for (std::size_t i = 0; i <= data.size(); ++i) {
                if (i == data.size() || data[i] == 0xFF) {
                    assembler.append(std::span(data.data() + start, i - start), frames);
                    start = i + 1;
                }
            }
            for (std::size_t k = 0; k < frames.size(); ++k) {
                const auto& f = frames[k];
                GoldenInput in;
                in.name = prefix + "/" + path.filename().string() + "#" + std::to_string(k);
                in.phrase = kFuzzPhrase;
                // Bytes 2 and 3 of the head hold the two flags, as makePayload writes them. A
                // frame too short to have them counts as neither compressed nor encrypted.
                in.compressed = f.payload.size() > 2 ? f.payload[2] : 0;
                in.encrypted = f.payload.size() > 3 ? f.payload[3] : 0;
                in.rawlen = f.rawLength;
                in.compresslen = f.compressLength;
                in.payload = f.payload;
                inputs.push_back(std::move(in));
            }
        } else {
            inputs.push_back(fuzzReplyInput(prefix + "/" + path.filename().string(), data));
        }
    }
}

// The values index kEncodingNames and are also made from the numbers 0 to 5 in addTradingDay, so
// the order of the two lists and that count must change together.
enum class Encoding { Plain, Des, Zlib, Gzip, DesZlib, DesGzip };
constexpr const char* kEncodingNames[] = {"plain", "des", "zlib", "gzip", "des+zlib", "des+gzip"};

// The reply as the trade listener frames it.
GoldenInput framed(const std::string& name, const std::string& utf8, Encoding e, std::uint64_t session) {
    GoldenInput in;
    in.name = name + " (" + kEncodingNames[static_cast<int>(e)] + ")";
    in.phrase = kDayPhrase;
    const std::string gb = utf8ToGb18030(utf8);
    std::vector<std::uint8_t> body(gb.begin(), gb.end());
    const bool compressed = e != Encoding::Plain && e != Encoding::Des;
    const bool encrypted = e == Encoding::Des || e == Encoding::DesZlib || e == Encoding::DesGzip;
    if (compressed) {
        // Compression comes before encryption, so the parser has to decrypt first. The compressed
        // length is taken here, before the cipher's padding is added, and stays 0 for bodies that
        // are not compressed.
        body = simbroker::deflateBytes(body, e == Encoding::Gzip || e == Encoding::DesGzip);
        in.compresslen = static_cast<std::int32_t>(body.size());
    }
    if (encrypted) {
        des3_set_key_from_phrase(kDayPhrase);
        // Rounds the size up to a multiple of 24 and fills with zeros: 100 bytes become 120, while
        // 96 stay 96.
        body.resize((body.size() + 23) / 24 * 24, 0);
        des3_encrypt_buffer(body.data(), body.size());
    }
    in.compressed = compressed ? 1 : 0;
    in.encrypted = encrypted ? 1 : 0;
    // The length of the GB18030 text, not of the UTF-8 text or of the body as sent, whatever the
    // encoding.
    in.rawlen = static_cast<std::int32_t>(gb.size());
    // In the layout replyBytes uses, this transkey is window 7 and request 1.
    in.payload = makePayload(body, ReplyHead{in.compressed, in.encrypted, 0x00070001, session});
    return in;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// A trading day against the back office: logins, the lists, orders that fill and that wait, cancels,
// every query page (the positions in two pages of up to 300 rows), transfers and refusals.
void addTradingDay(std::vector<GoldenInput>& inputs) {
    // One office answers all the steps in turn, so a step can depend on what earlier ones did, and
    // moving or adding one may change later replies. It also shifts their step numbers, and with
    // them their names, sessions and encodings.
    simbroker::BackOffice office(7);
    int step = 0;
    auto ask = [&](const std::string& what, const std::string& function, const std::string& login,
                   const std::string& password, Fields fields, bool everyEncoding = false) {
        simbroker::TradeRequestRecord request;
        request.path = "/trade.dll";
        request.reqIndex = 5;
        request.fields = {{"FuncID", function}, {"F120", login}, {"F134", password}};
        request.fields.insert(request.fields.end(), fields.begin(), fields.end());
        const std::string text = office.answer(request);
        const std::string name = "day/" + std::to_string(step) + " " + what;
        // The id needs more than 32 bits, so a parser that kept only the low half would print a
        // different session. The step in the low digits keeps the ids apart.
        const std::uint64_t session = 0x5100000000ULL + static_cast<std::uint64_t>(step);
        if (everyEncoding) {
            for (int e = 0; e < 6; ++e) {
                inputs.push_back(framed(name, text, static_cast<Encoding>(e), session));
            }
        } else {
            // Steps that are not sent in all six forms take turns: step 2 goes out as zlib, step 3
            // as gzip, and step 6 would be plain again.
            inputs.push_back(framed(name, text, static_cast<Encoding>(step % 6), session));
        }
        ++step;
    };
    const std::string a = "880012", pa = "123456", c = "990001", pc = "654321";
    ask("login", "100", a, pa, {}, true);
    ask("login, wrong password", "100", a, "000000", {}, true);
    ask("login, unknown account", "100", "777777", "1", {});
    ask("no function", "", a, pa, {});
    ask("shareholders", "1122", a, pa, {}, true);
    ask("bank links", "908", a, pa, {});
    ask("funds", "504", a, pa, {{"F121", "880012"}}, true);
    ask("positions page 1", "502", a, pa, {{"F121", "880012"}, {"F1287", "1"}, {"F1288", "300"}}, true);
    ask("positions page 2", "502", a, pa, {{"F121", "880012"}, {"F1286", "P300"}, {"F1288", "300"}}, true);
    ask("positions summary", "1114", a, pa, {{"F121", "880012"}});
    ask("other fund account's positions", "502", a, pa, {{"F121", "880013"}});
    ask("foreign fund account", "502", a, pa, {{"F121", "123"}});
    ask("code lookup", "102", a, pa, {{"F140", "600000"}});
    ask("most to buy", "110", a, pa, {{"F121", "880012"}, {"F140", "600000"}, {"F130", "0"}});
    ask("most to sell", "1124", a, pa, {{"F121", "880012"}, {"F140", "300001"}, {"F130", "1"}});
    // Limits five ticks off the market's price, within the day's limits.
    const auto off = [&](const std::string& code, int ticks) {
        // The price is asked of the office at the moment of the call, so the limits follow its
        // market instead of being fixed numbers.
        return price_ticks::toText(office.priceTicks(code) + ticks, 2);
    };
    Fields buy = {{"F121", "880012"},         {"F123", "A100000001"}, {"F140", "600000"}, {"F130", "0"},
                  {"F145", off("600000", 5)}, {"F144", "200"},        {"F110", "0"}};
    ask("buy that fills", "202", a, pa, buy);
    // Index 4 is the F145 entry of the list above; putting a field before it would overwrite the
    // wrong one.
    buy[4].second = off("600000", -5);
    ask("buy that waits", "202", a, pa, buy);
    ask("buy that waits 2", "202", a, pa, buy);
    ask("sell that fills", "202", a, pa,
        {{"F121", "880012"},
         {"F123", "0100000001"},
         {"F140", "300001"},
         {"F130", "1"},
         {"F145", off("300001", -5)},
         {"F144", "100"}});
    ask("sell too many", "202", a, pa,
        {{"F121", "880012"},
         {"F123", "0100000001"},
         {"F140", "300002"},
         {"F130", "1"},
         {"F145", off("300002", 0)},
         {"F144", "99999"}});
    ask("wrong market", "202", a, pa, {{"F123", "0100000001"}, {"F140", "600000"}, {"F130", "0"}});
    ask("credit kind on a normal account", "202", a, pa, {{"F123", "0100000001"}, {"F110", "6"}});
    ask("cancel", "200", a, pa, {{"F146", "100017"}});
    // The same request again, so that it meets the state the first cancel left behind.
    ask("cancel again", "200", a, pa, {{"F146", "100017"}});
    ask("open orders", "506", a, pa, {{"F121", "880012"}}, true);
    ask("orders of the day", "508", a, pa, {{"F121", "880012"}});
    ask("fills", "510", a, pa, {{"F121", "880012"}});
    ask("fund cancel", "2102", a, pa, {});
    ask("bank balance", "904", a, pa, {{"F121", "880012"}, {"F1101", "B03"}, {"F1104", "1111"}});
    ask("bank in", "900", a, pa,
        {{"F121", "880012"},
         {"F1101", "B03"},
         {"F1104", "1111"},
         {"F1108", "1"},
         {"F1107", "1234.5"},
         {"F132", "0"}});
    ask("bank out, too much", "900", a, pa,
        {{"F121", "880012"},
         {"F1101", "B05"},
         {"F1104", "2222"},
         {"F1108", "2"},
         {"F1107", "99999999"},
         {"F132", "1"}});
    ask("bank, wrong password", "900", a, pa, {{"F1101", "B03"}, {"F1104", "0"}});
    ask("transfers", "512", a, pa, {{"F121", "880012"}});
    ask("fund flow", "514", a, pa, {{"F121", "880012"}}, true);
    ask("fund transfer check", "132", a, pa, {{"F121", "880012"}, {"F228", "880013"}, {"F229", pa}});
    ask("fund transfer", "134", a, pa,
        {{"F121", "880012"}, {"F228", "880013"}, {"F229", pa}, {"F132", "0"}, {"F1107", "100"}});
    ask("fund transfers", "1176", a, pa, {{"F121", "880012"}});
    ask("unknown query", "9999", a, pa, {});
    ask("credit login", "100", c, pc, {});
    ask("credit shareholders", "1122", c, pc, {});
    ask("credit repayment", "202", c, pc, {{"F123", "0600000001"}, {"F130", "75"}, {"F144", "1000"}});
    ask("credit positions", "502", c, pc, {});
    // Every earlier step of this account sends the old password, so the change has to come after
    // them, and the login that follows sends the new one.
    ask("password change", "106", a, pa, {{"F136", "654321"}});
    ask("login with the new password", "100", a, "654321", {});
}

// Used only when recording. A comparison takes its inputs from the golden file, so neither the
// corpus nor the back office can alter it.
std::vector<GoldenInput> recordedInputs() {
    std::vector<GoldenInput> inputs;
    const std::filesystem::path corpus = std::filesystem::path(HVMB_SOURCE_DIR) / "fuzz" / "corpus";
    addFuzzFolder(corpus / "trade_reply", "trade_reply", inputs);
    addFuzzFolder(corpus / "trade_reassembly", "trade_reassembly", inputs);
    if (const char* extra = std::getenv("HVMB_REPLY_GOLDEN_EXTRA")) {
        addFuzzFolder(extra, "trade_reply_found", inputs);
    }
    addTradingDay(inputs);
    return inputs;
}

// The phrase is encoded because the line is split at white space and a phrase may contain some.
// The payload stands last, so an empty one leaves nothing missing in the middle. The order must
// match the reading in readGolden.
std::string inputLine(const GoldenInput& in) {
    return "input " + std::to_string(in.compressed) + " " + std::to_string(in.encrypted) + " " +
           std::to_string(in.rawlen) + " " + std::to_string(in.compresslen) + " " +
           base64(std::vector<std::uint8_t>(in.phrase.begin(), in.phrase.end())) + " " + base64(in.payload);
}

struct GoldenCase {
    GoldenInput input;
    std::string expected;
};

// Reads the layout the recording writes: a "case" line opens an entry, an "input" line fills it,
// "end" is passed over and every other line belongs to the expected dump. So no line of dump may
// start with "case " or "input ", or be just "end". A file that cannot be opened gives no cases.
std::vector<GoldenCase> readGolden(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<GoldenCase> cases;
    std::string line;
    while (std::getline(file, line)) {
        // Searching backwards from position 0 can only match at the start of the line, so this is
        // a prefix test.
        if (line.rfind("case ", 0) == 0) {
            cases.push_back({});
            cases.back().input.name = line.substr(5);
        } else if (line.rfind("input ", 0) == 0 && !cases.empty()) {
            std::istringstream fields(line.substr(6));
            // Read as int first, since extracting into a std::uint8_t would take the character "1"
            // as 49. An empty payload makes the last extraction fail and leaves the text empty.
            int compressed = 0, encrypted = 0;
            std::string phrase, payload;
            auto& in = cases.back().input;
            fields >> compressed >> encrypted >> in.rawlen >> in.compresslen >> phrase >> payload;
            in.compressed = static_cast<std::uint8_t>(compressed);
            in.encrypted = static_cast<std::uint8_t>(encrypted);
            const auto phraseBytes = unbase64(phrase);
            in.phrase.assign(phraseBytes.begin(), phraseBytes.end());
            in.payload = unbase64(payload);
        } else if (line != "end" && !cases.empty()) {
            cases.back().expected += line + "\n";
        }
    }
    return cases;
}

const std::string kGoldenPath = std::string(HVMB_TEST_DATA_DIR) + "/reply_golden.txt";

}  // namespace

// Either records or compares, as the environment variable decides. Both ways run the same dump, so
// a difference comes from the parser or the codecs below it, not from how the inputs were made.
TEST(ReplyGolden, ParsedOutputIsUnchanged) {
    if (const char* record = std::getenv("HVMB_RECORD_REPLY_GOLDEN")) {
        std::ofstream out(record, std::ios::binary);
        for (const auto& in : recordedInputs()) {
            out << "case " << in.name << "\n" << inputLine(in) << "\n" << dump(in) << "end\n";
        }
        // Reported as skipped, because nothing was compared in this run.
        GTEST_SKIP() << "recorded " << record;
    }
    const auto cases = readGolden(kGoldenPath);
    // A missing or cut-off golden file would otherwise leave few or no cases to compare, and the
    // test would pass.
    ASSERT_GT(cases.size(), 60u);
    int failures = 0;
    for (const auto& c : cases) {
        const std::string actual = dump(c.input);
        // The counter moves only when the texts differ, so it counts every difference while only
        // the first five are printed in full. With eight changed cases, five are shown and the
        // last check reports 8.
        if (actual != c.expected && ++failures <= 5) {
            ADD_FAILURE() << c.input.name << "\nexpected:\n" << c.expected << "actual:\n" << actual;
        }
    }
    EXPECT_EQ(failures, 0);
}
