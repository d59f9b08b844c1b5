/*
 * Follows a reply from its bytes to a table or an error triple. A test sets the compression and
 * encryption flags and the raw length on a ParseRecv, then passes the payload to parseit, which
 * decrypts, inflates, cuts and converts the body before splitting it into header and rows, or into
 * sign, number and message. A result of 0 means that the reply could be read, even if it is a
 * refusal; 3 goes with the parser's own "S" and "-104". Tests with encrypted bodies set the
 * process key first, since both sides use it.
 */
#include "trade/ParseRecv.h"

#include <gtest/gtest.h>

#include <random>

#include "ReplyBuilder.h"
#include "TestData.h"
#include "tools/simbroker/BrokerCipher.h"
#include "trade/TradeBodyCodec.h"
#include "trade/TradePageLink.h"

namespace {

// The size is rounded up to a multiple of 24 and filled with zeros: 14 bytes become 24, and 24
// stay 24. The process key is read at the call, so des3_set_key_from_phrase has to come first.
std::vector<std::uint8_t> encryptPadded(std::vector<std::uint8_t> body) {
    body.resize((body.size() + 23) / 24 * 24, 0);
    return simbroker::crypt(des3_process_key().data(), body, true);
}

// ncolnum counts the closing header triple, so it is 4 for three columns. A failed ASSERT leaves
// only this helper; the calling test goes on.
void expectFixtureTable(const ParseRecv& r) {
    EXPECT_TRUE(r.bsucflag);
    EXPECT_EQ(r.nrownum, 2);
    EXPECT_EQ(r.ncolnum, 4);
    ASSERT_EQ(r.sFieldColstr.size(), 3u);
    EXPECT_EQ(r.sFieldColstr[0].m_sFieldName, "资金账号");
    EXPECT_EQ(r.getFieldData(0, 120), "10001");
    EXPECT_EQ(r.getFieldData(1, 130), "1");
    EXPECT_EQ(r.getFieldData(1, 125), "2");
}

// The encrypted flag and encryptBody are separate so that a case can announce one thing and send
// another: flag 2 goes out with a plain body and must be read as plain.
struct DecodeCase {
    const char* name;
    std::uint8_t compressed;
    std::uint8_t encrypted;
    const char* fixture;
    bool encryptBody;
    bool sendRawLength;
    bool readable;
};

class DecodeMatrix : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeMatrix, Body) {
    const auto& c = GetParam();
    des3_set_key_from_phrase("decode matrix");
    auto body = readFixture(c.fixture);
    ASSERT_FALSE(body.empty());
    // The fixture is already compressed when it is encrypted, so the parser has to decrypt first
    // and inflate afterwards.
    if (c.encryptBody)
        body = encryptPadded(body);
    ParseRecv r;
    r.bcompressed = c.compressed;
    r.bencrypted = c.encrypted;
    // The raw length is that of the plain text, whichever fixture is sent. It is not among the
    // values given to makePayload, so the member is the only way it reaches the parser.
    r.rawlen = c.sendRawLength ? static_cast<std::int32_t>(readFixture("table.txt").size()) : 0;
    const int rc =
        r.parseit(makePayload(body, {c.compressed, c.encrypted, 0x00050007, 0x1122334455667788ULL}));
    // Checked ahead of the branch because the session id must be filled in even when the body
    // turns out unreadable.
    EXPECT_EQ(r.sessionID, 0x1122334455667788ULL);
    if (c.readable) {
        EXPECT_EQ(rc, 0);
        expectFixtureTable(r);
    } else {
        EXPECT_EQ(rc, 3);
        EXPECT_EQ(r.psErrorSign, "S");
        EXPECT_EQ(r.psErrorNum, "-104");
        EXPECT_EQ(r.psErrorData, "应答包处理失败");
    }
}

// A raw length is optional for plain and encrypted bodies but required for compressed ones.
// Inflating takes the zlib and gzip wrappers, while a bare deflate stream is refused. The last
// argument names the cases, and googletest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Trade, DecodeMatrix,
    ::testing::Values(DecodeCase{"plain", 0, 0, "table.txt", false, false, true},
                      DecodeCase{"plainWithRawLength", 0, 0, "table.txt", false, true, true},
                      DecodeCase{"encrypted", 0, 1, "table.txt", true, true, true},
                      DecodeCase{"encryptedNoRawLength", 0, 1, "table.txt", true, false, true},
                      DecodeCase{"zlib", 1, 0, "table.zlib", false, true, true},
                      DecodeCase{"gzip", 1, 0, "table.gz", false, true, true},
                      DecodeCase{"encryptedZlib", 1, 1, "table.zlib", true, true, true},
                      DecodeCase{"encryptedGzip", 1, 1, "table.gz", true, true, true},
                      DecodeCase{"zlibWithoutRawLength", 1, 0, "table.zlib", false, false, false},
                      DecodeCase{"rawDeflate", 1, 0, "table.deflate", false, true, false},
                      DecodeCase{"encryptedFlagOtherThanOne", 0, 2, "table.txt", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseRecvDecode, EncryptedBodyOf23BytesIsDecryptedAs24) {
    des3_set_key_from_phrase("23 bytes");
    // Find a 24-byte text whose ciphertext ends in a zero byte: the server then sends 23 bytes.
    std::mt19937 rng(23);
    // The prefix and at most eight digits make 16 characters, so resizing to 24 adds blanks and
    // cuts nothing. The text fills the block exactly and encryptPadded adds no zeros.
    std::string text;
    std::vector<std::uint8_t> cipher;
    // About one ciphertext in 256 ends in a zero byte, so the number is varied until one does. The
    // fixed seed makes every run find the same text.
    do {
        text = "F|-1|msg" + std::to_string(rng() % 100000000);
        text.resize(24, ' ');
        cipher = encryptPadded({text.begin(), text.end()});
    } while (cipher[23] != 0);
    // The cipher works on whole 8-byte blocks, so the parser has to put the missing zero back
    // before decrypting, or the last block would be lost.
    cipher.pop_back();
    ParseRecv r;
    r.bencrypted = 1;
    ASSERT_EQ(r.parseit(makePayload(cipher, {0, 1})), 0);
    // The message has no closing bar and runs to the end of the text, so the padding blanks belong
    // to it and the rejoined triple equals the whole text.
    EXPECT_EQ(r.psErrorSign + "|" + r.psErrorNum + "|" + r.psErrorData, text);
}

TEST(ParseRecvDecode, RawLengthCutsTheDecryptedText) {
    des3_set_key_from_phrase("rawlen");
    const std::string text = "F|-1|abcdefXYZ";
    ParseRecv r;
    r.bencrypted = 1;
    // Ten bytes are the five of "F|-1|" and the five of "abcde". The rest of the text and the
    // zeros that pad it to 24 must not reach the message.
    r.rawlen = 10;
    ASSERT_EQ(r.parseit(makePayload(encryptPadded({text.begin(), text.end()}), {0, 1})), 0);
    EXPECT_EQ(r.psErrorData, "abcde");
}

TEST(ParseRecvDecode, RawLengthBeyondAnyPageIsABadReply) {
    // The body is the zlib fixture that reads well with its true length, so the refusal comes from
    // the raw length. The second value is one past the limit and pins its edge.
    for (const std::int32_t rawlen : {0x7FFFFFFF, static_cast<std::int32_t>(ParseRecv::kMaxReplyText) + 1}) {
        ParseRecv r;
        r.bcompressed = 1;
        r.rawlen = rawlen;
        EXPECT_EQ(r.parseit(makePayload(readFixture("table.zlib"), {1, 0})), 3);
        EXPECT_EQ(r.psErrorNum, "-104");
        EXPECT_TRUE(r.sData.empty());
    }
}

TEST(ParseRecvDecode, BrokenCharactersInACellBecomeReplacementNotTruncation) {
    // 80 cannot begin a GB18030 character, so it becomes U+FFFD, which is EF BF BD in UTF-8, and
    // the "z" after it is kept.
    struct Case {
        std::string body;
        std::string cell;
    } cases[] = {
        // a stray 80 in the middle does not cut the cell short
        {"0|\r\nF120|A|0|F0|x|0|\r\na\x80z|\r\n", "a\xEF\xBF\xBDz"},
        // in a broken body a zero byte still ends the text
        {std::string("0|\r\nF120|A|0|F0|x|0|\r\nok|\0\x80", 26), "ok"},
    };
    for (const auto& c : cases) {
        ParseRecv r;
        ASSERT_EQ(r.parseit(makePayload({c.body.begin(), c.body.end()})), 0);
        EXPECT_EQ(r.getFieldData(0, 120), c.cell);
    }
}

// A failure reply's body parsed as it comes (read leniently) or encrypted (read strictly); the
// parser's result code.
int parseFailureBody(ParseRecv& r, const std::string& text, bool encrypted) {
    std::vector<std::uint8_t> body(text.begin(), text.end());
    r.bencrypted = encrypted ? 1 : 0;
    // The raw length is the size before padding, so the zeros that encryptPadded adds are not
    // taken for part of the message. The caller must have set the key.
    if (encrypted) {
        body = encryptPadded(body);
        r.rawlen = static_cast<std::int32_t>(text.size());
    }
    return r.parseit(makePayload(body, {0, r.bencrypted}));
}

// What a failure reply's bytes are taken for: the server's refusal (or key exchange answer) only in
// the form the server sends it; anything else, a damaged body that happens to hold two bars among
// them, is an unreadable reply whose bytes are never shown. Bodies as they come (read leniently)
// and encrypted (read strictly) alike.
TEST(ParseRecvError, ServerTriplesAndUnreadableBodies) {
    // The message ends at the third bar or, without one, at the end of the body. A line break
    // inside it is allowed, although other control characters make the body unreadable.
    struct Triple {
        const char* name;
        std::string body;  // GB18030 bytes
        const char* sign;
        const char* number;
        const char* message;
    } triples[] = {
        {"refusal", "F|-1|\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3|", "F", "-1", "密码错误"},
        {"refusal, positive number", "F|1002|\xBD\xBB\xD2\xD7|", "F", "1002", "交易"},
        {"refusal without the last bar", "F|423|SESSION\xCE\xDE\xD0\xA7", "F", "423", "SESSION无效"},
        {"refusal over two lines", "F|-1|a\r\nb|", "F", "-1", "a\r\nb"},
        {"refusal without text", "F|-1||", "F", "-1", ""},
        {"key exchange", "I|0|type=1024&pkey=AbC%2B|", "I", "0", "type=1024&pkey=AbC%2B"},
    };
    // Sign and number must match exactly, blanks included. "T|-100" is what IsTimeOut2 answers to,
    // so taking it from a body would pass damage off as a timeout. The text with the control
    // character is split in two literals because "b" is a hex digit and would otherwise join the
    // \x01 escape.
    struct Unreadable {
        const char* name;
        std::string body;  // bytes
    } unreadable[] = {
        {"unknown sign", "X|-1|text|"},
        {"empty sign", "|-1|text|"},
        {"the connection's own sign", "T|-100|text|"},
        {"sign with a blank", "F |-1|text|"},
        {"number not a number", "F|abc|text|"},
        {"empty number", "F||text|"},
        {"minus alone", "F|-|text|"},
        {"number with a blank", "F|-1 |text|"},
        {"junk with two bars", "\x8F\x01|\x7F\x03|\x9A\x03|"},
        {"control character", "F|-1|a\x01" "b|"},
        {"delete", "F|-1|a\x7F|"},
        {"broken character (U+FFFD)", "F|-1|a\x80z|"},
        {"the GB18030 form of U+FFFD", "F|-1|\x84\x31\xA4\x37|"},
        {"private use (AAA1 is U+E000)", "F|-1|\xAA\xA1|"},
        {"truncated in a character", "F|-1|\xC3\xDC\xC2"},
        {"truncated in the number", "F|-"},
    };
    des3_set_key_from_phrase("triples");
    for (const bool encrypted : {false, true}) {
        const std::string mode = encrypted ? ", encrypted" : ", plain";
        for (const Triple& c : triples) {
            SCOPED_TRACE(c.name + mode);
            ParseRecv r;
            // A refusal is a reply that was read, so the result is 0 while bsucflag is false. A
            // caller has to look at both.
            EXPECT_EQ(parseFailureBody(r, c.body, encrypted), 0);
            EXPECT_FALSE(r.bsucflag);
            EXPECT_EQ(r.psErrorSign, c.sign);
            EXPECT_EQ(r.psErrorNum, c.number);
            EXPECT_EQ(r.psErrorData, c.message);
        }
        for (const Unreadable& c : unreadable) {
            SCOPED_TRACE(c.name + mode);
            ParseRecv r;
            EXPECT_EQ(parseFailureBody(r, c.body, encrypted), 3);
            EXPECT_FALSE(r.bsucflag);
            EXPECT_EQ(r.psErrorSign, "S");
            EXPECT_EQ(r.psErrorNum, "-104");
            if (!encrypted) {
                // (Read strictly, a body that is no GB18030 is unreadable before it is any triple.)
                EXPECT_EQ(r.psErrorData, "应答包错误信息处理失败");
            }
            EXPECT_EQ(tradeReplyFailure(r), TradeReplyFailure::Unreadable);
        }
    }
}

TEST(ParseRecvDecode, EmptyAndShortPayloadsAreUnreadable) {
    // These zero bytes go to parseit directly, without the head that makePayload puts before a
    // body.
    for (std::size_t size : {0u, 5u, 20u}) {
        ParseRecv r;
        EXPECT_EQ(r.parseit(std::vector<std::uint8_t>(size, 0)), 3);
        EXPECT_EQ(r.psErrorNum, "-104");
        EXPECT_FALSE(r.bsucflag);
    }
}

TEST(ParseRecvTable, HeaderOfThreeTriplesGivesTwoColumns) {
    const ParseRecv r = parsePlain("0|\r\nF120|账号|1|F121|资金|2|F0|x|0|\r\n");
    ASSERT_EQ(r.sFieldColstr.size(), 2u);
    // The closing triple is counted in ncolnum but gets no column, which is also why looking up
    // its id 0 gives -1. The third part of each triple is the field type, here 1 and 2.
    EXPECT_EQ(r.ncolnum, 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.sFieldColstr[i].index, i);
        EXPECT_EQ(r.sFieldColstr[i].nvisibleindex, i);
        EXPECT_TRUE(r.sFieldColstr[i].m_bvisible);
        EXPECT_EQ(r.sFieldColstr[i].m_cFieldType, i + 1);
    }
    EXPECT_EQ(r.sFieldColstr[0].m_dwFieldId, 120);
    EXPECT_EQ(r.sFieldColstr[1].m_dwFieldId, 121);
    EXPECT_EQ(r.getRuvIdIndex(121), 1);
    EXPECT_EQ(r.getRuvIdIndex(0), -1);
}

// ncolnum counts triples, also where no column results: a single triple gives 1 and no columns. A
// last triple may lack its closing bar, but an id alone at the end makes the table unreadable, and
// then the row "1|2|" is not taken either.
TEST(ParseRecvTable, HeaderCases) {
    struct Case {
        const char* text;
        std::size_t columns;
        std::int16_t colnum;
        int result;
    } cases[] = {
        {"0|\r\nF120|A|0|\r\n", 0, 1, 0},                      // a single triple is no column
        {"0|\r\nF120|A|0|F121|B|0\r\n", 1, 2, 0},              // last triple without its type
        {"0|\r\nF120|A|0|F121|B|0|F7|\r\n1|2|\r\n", 2, 3, 3},  // id field alone at the end: unreadable
        {"0|\r\nno bars\r\n", 0, 0, 0},
        {"0|\r\n\r\n", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value is no result that these cases expect, so a result that was never filled
        // in fails the check.
        int rc = -1;
        const ParseRecv r = parsePlain(c.text, &rc);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(r.sFieldColstr.size(), c.columns);
        EXPECT_EQ(r.ncolnum, c.colnum);
        // The flag stays true even where the result is 3, because the reply did begin as a
        // success. It does not tell whether the table could be read.
        EXPECT_TRUE(r.bsucflag);
        if (c.result == 3) {
            EXPECT_EQ(r.psErrorSign, "S");
            EXPECT_EQ(r.psErrorNum, "-104");
            EXPECT_EQ(r.nrownum, 0);
        }
    }
}

TEST(ParseRecvTable, HiddenColumnKeepsVisibleNumbering) {
    const ParseRecv r = parsePlain("0|\r\nF120|A|0|F125|B|0|F121|C|0|F0|D|0|\r\n");
    ASSERT_EQ(r.sFieldColstr.size(), 3u);
    EXPECT_FALSE(r.sFieldColstr[1].m_bvisible);
    // A hidden column repeats the number of the visible one before it and uses up none itself. The
    // number alone is therefore no proof of a cell, and a look-up has to test m_bvisible too.
    EXPECT_EQ(r.sFieldColstr[1].nvisibleindex, 0);
    EXPECT_EQ(r.sFieldColstr[2].nvisibleindex, 1);
    // A hidden column has no cell in a grid row, so the look-up must not answer the first one's.
    EXPECT_EQ(r.getRuvIdIndex(125), -1);
    // These field ids are hidden whatever their title is; each is tried as the only column of a
    // header.
    for (int id : {100, 125, 130, 166, 168, 307, 1231, 1233, 1286, 1289}) {
        const ParseRecv h = parsePlain("0|\r\nF" + std::to_string(id) + "|A|0|F0|x|0|\r\n");
        ASSERT_EQ(h.sFieldColstr.size(), 1u);
        EXPECT_FALSE(h.sFieldColstr[0].m_bvisible) << id;
    }
}

// A grid row holds the visible columns' cells in order: the look-up gives a cell's place there, and
// -1 for a column that is hidden or absent, never the place of another column's cell.
TEST(ParseRecvTable, VisibleNumberLookUp) {
    // The header begins with a hidden column and has two more among the visible ones. Only 150,
    // 146 and 140 count, giving 0, 1 and 2; by header position they would be 1, 3 and 5.
    const ParseRecv r = parsePlain("0|\r\nF125|A|0|F150|B|0|F100|C|0|F146|D|0|F130|E|0|F140|F|0|F0|x|0|\r\n");
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {150, 0}, {146, 1}, {140, 2}, {125, -1}, {100, -1}, {130, -1}, {123, -1}, {0, -1},
    };
    for (const auto& [id, index] : cases) {
        EXPECT_EQ(r.getRuvIdIndex(id), index) << id;
    }
}

TEST(ParseRecvTable, RowsAndLookups) {
    const ParseRecv r = parsePlain(
        "0|3|\r\n"
        "F120|A|0|F121|B|0|F122|C|0|F0|x|0|\r\n"
        "a||c|\r\n"
        "d|e|f\r\n"
        "no bar here\r\n"
        "g|h|i|");
    // The count comes from the lines themselves. "no bar here" holds no cell and makes no row, so
    // "g|h|i|" is row 2. A row or field that does not exist reads as an empty text instead of
    // failing.
    ASSERT_EQ(r.nrownum, 3);
    EXPECT_EQ(r.sData[0], (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(r.sData[1], (std::vector<std::string>{"d", "e"}));  // text after the last bar is no cell
    EXPECT_EQ(r.getFieldData(2, 122), "i");                       // the text after the last CR LF is a row
    EXPECT_EQ(r.getFieldData(1, 122), "");                        // a row of two cells
    EXPECT_EQ(r.getFieldData(5, 120), "");
    EXPECT_EQ(r.getFieldData(-1, 120), "");
    EXPECT_EQ(r.getFieldData(0, 999), "");
}

TEST(ParseRecvTable, WidthsTakeTheWidestTextOfEachColumn) {
    // The widest text sits in a different row for each column, so a width taken from the title,
    // the first row or the last row alone would fail.
    const ParseRecv r = parsePlain("0|\r\nF120|AB|0|F121|资金|0|F0|x|0|\r\n12345|x|\r\n1|资金账号|\r\n");
    ASSERT_EQ(r.sFieldColstr.size(), 2u);
    EXPECT_EQ(r.sFieldColstr[0].maxwidth, tradeTextWidth("12345"));
    EXPECT_EQ(r.sFieldColstr[1].maxwidth, tradeTextWidth("资金账号"));
    // Without this difference the width checks above could pass even if the parser ignored the
    // cells.
    EXPECT_GT(tradeTextWidth("资金账号"), tradeTextWidth("资金"));
}

TEST(ParseRecvTable, IdPrefixMayBeAnyCharacter) {
    // One whole character is dropped before the number, not one byte: 中 takes several bytes and
    // still leaves 120. With nothing after the prefix the id is 0, and the column is kept.
    const ParseRecv r = parsePlain("0|\r\n中120|A|0|x|B|0|F0|x|0|\r\n");
    ASSERT_EQ(r.sFieldColstr.size(), 2u);
    EXPECT_EQ(r.sFieldColstr[0].m_dwFieldId, 120);
    EXPECT_EQ(r.sFieldColstr[1].m_dwFieldId, 0);
}

TEST(ParseRecvError, Triples) {
    // Two bars are the least that make a triple, and text after a third is ignored, so "a|b|c"
    // gives "a". A success text without CR LF has no table and is read as a triple too.
    struct Case {
        const char* text;
        bool success;
        const char* sign;
        const char* number;
        const char* message;
        int result;
    } cases[] = {
        {"F|-1|密码错误|", false, "F", "-1", "密码错误", 0},
        {"F|-1|密码错误", false, "F", "-1", "密码错误", 0},
        {"F|-1|a|b|c", false, "F", "-1", "a", 0},
        {"I|0|key data|", false, "I", "0", "key data", 0},
        {"0|ok|done", true, "0", "ok", "done", 0},  // success text without CR LF
        {"F|only one bar", false, "S", "-104", "应答包错误信息处理失败", 3},
        {"no bars at all", false, "S", "-104", "应答包错误信息处理失败", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int rc = -1;
        const ParseRecv r = parsePlain(c.text, &rc);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(r.bsucflag, c.success);
        EXPECT_EQ(r.psErrorSign, c.sign);
        EXPECT_EQ(r.psErrorNum, c.number);
        EXPECT_EQ(r.psErrorData, c.message);
    }
}

TEST(ParseRecvError, TimeOutClassification) {
    // Sign and number count together: -101 is a timeout with "R" but not with "T". IsTimeOut2 is
    // the narrower test, and of these cases it takes "T" with -100 alone.
    struct Case {
        const char* sign;
        const char* number;
        bool timeOut;
        bool timeOut2;
    } cases[] = {
        {"T", "-100", true, true},  {"R", "-101", true, false},  {"R", "-102", true, false},
        {"R", "-103", true, false}, {"F", "423", true, false},   {"S", "-104", false, false},
        {"F", "-1", false, false},  {"T", "-101", false, false}, {"T", "-106", true, false},
    };
    for (const auto& c : cases) {
        ParseRecv r = ParseRecv::localFailure(c.sign, c.number, "x", true);
        EXPECT_EQ(r.IsTimeOut(), c.timeOut) << c.sign << c.number;
        EXPECT_EQ(r.IsTimeOut2(), c.timeOut2) << c.sign << c.number;
        // Sign and number are left as they were, so this shows that a successful reply is no
        // timeout whatever they hold.
        r.bsucflag = true;
        EXPECT_FALSE(r.IsTimeOut());
        EXPECT_FALSE(r.IsTimeOut2());
    }
    // The server's own session-invalid reply counts too.
    EXPECT_TRUE(parsePlain("F|423|SESSION无效|").IsTimeOut());
}

TEST(ParseRecvText, CleanHalfCharacter) {
    // A byte that does not begin a valid two-byte character is set to 0, and the length stays the
    // same. In 81 30 81 30 the 30 is below 40, the lowest second byte, so each 81 is cleared and
    // each 30 stays as a digit. In the last case 7F is kept for the same reason: only the lead
    // byte is cleared.
    struct Case {
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> out;
    } cases[] = {
        {{'a', 0xB4, 0xED, 'b'}, {'a', 0xB4, 0xED, 'b'}},
        {{'a', 0x81, 0x40}, {'a', 0x81, 0x40}},
        {{'a', 0xB4}, {'a', 0}},                         // cut at the end
        {{0x80, 'a', 0xFF}, {0, 'a', 0}},                // never lead bytes
        {{0x81, 0x30, 0x81, 0x30}, {0, 0x30, 0, 0x30}},  // four-byte sequences do not survive
        {{0x81, 0x7F, 'x'}, {0, 0x7F, 'x'}},             // invalid trail
    };
    for (auto& c : cases) {
        // The function changes the buffer in place, so it works on a copy. It returns true also
        // where it cleared bytes, so the result does not tell whether the text was changed.
        auto buf = c.in;
        EXPECT_TRUE(ParseRecv::cleanHalfCharacter(buf.data(), buf.size()));
        EXPECT_EQ(buf, c.out);
    }
}

}  // namespace
