// Compressed replies that inflate far beyond any page: a 16 KB body of 16 MiB of separators or of
// cells. The inflater never writes past its room, and the parser gives one bad-reply failure, with no
// table, whether the reply announces the true length or one within the bound.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "ReplyBuilder.h"
#include "trade/ParseRecv.h"
#include "trade/TradeBodyCodec.h"

namespace {

constexpr std::size_t kBombText = 16 * 1024 * 1024;

std::vector<std::uint8_t> deflated(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<std::uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                        static_cast<uLong>(text.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// A success table whose data line repeats `unit` up to `length` bytes of text.
std::string table(const std::string& unit, std::size_t length) {
    std::string text = "0|1|\r\nF120|a|0|F0|-|0|\r\n";
    text.reserve(length);
    while (text.size() + unit.size() <= length) {
        text += unit;
    }
    text.resize(length, 'x');
    return text;
}

struct Bomb {
    const char* name;
    std::string unit;
};

const Bomb kBombs[] = {{"separators", "|"}, {"cells", "a|"}, {"rows", "|\r\n"}};

void expectOneBadReply(const ParseRecv& r, int rc) {
    EXPECT_EQ(rc, 3);
    EXPECT_FALSE(r.bsucflag);
    EXPECT_EQ(r.psErrorSign, "S");
    EXPECT_EQ(r.psErrorNum, "-104");
    EXPECT_EQ(r.psErrorData, "应答包处理失败");
    EXPECT_EQ(r.nrownum, 0);
    EXPECT_TRUE(r.sData.empty());
    EXPECT_TRUE(r.sFieldColstr.empty());
    EXPECT_TRUE(r.coldict.empty());
}

TEST(ReplyBomb, InflaterNeverWritesPastItsRoom) {
    const auto bomb = deflated(table("|", kBombText));
    ASSERT_LT(bomb.size(), 17u * 1024);  // the 16 KB reply of the fault
    for (std::size_t room : {std::size_t{1}, std::size_t{4096}, ParseRecv::kMaxReplyText + 1024}) {
        SCOPED_TRACE(room);
        std::vector<std::uint8_t> out(room + 64, 0xA5);
        std::size_t produced = room;
        EXPECT_EQ(zlib_inflate_auto(bomb.data(), bomb.size(), out.data(), produced), 0);
        EXPECT_EQ(produced, room);
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(room), out.end()),
                  std::vector<std::uint8_t>(64, 0xA5));
    }
}

TEST(ReplyBomb, CompressedBombIsOneBadReply) {
    des3_set_key_from_phrase("bomb");
    for (const auto& b : kBombs) {
        const auto body = deflated(table(b.unit, kBombText));
        ASSERT_LT(body.size(), 17u * 1024) << b.name;
        auto encrypted = body;
        encrypted.resize((encrypted.size() + 23) / 24 * 24, 0);
        des3_encrypt_buffer(encrypted.data(), encrypted.size());
        // The true length, a length at the bound (inflation stops there, the cells are too many),
        // and both under encryption.
        const struct {
            std::uint8_t encrypted;
            std::size_t rawlen;
        } claims[] = {
            {0, kBombText}, {0, ParseRecv::kMaxReplyText}, {1, kBombText}, {1, ParseRecv::kMaxReplyText}};
        for (const auto& claim : claims) {
            SCOPED_TRACE(std::string(b.name) + " encrypted " + std::to_string(claim.encrypted) + " rawlen " +
                         std::to_string(claim.rawlen));
            ParseRecv r;
            r.bcompressed = 1;
            r.bencrypted = claim.encrypted;
            r.rawlen = static_cast<std::int32_t>(claim.rawlen);
            const int rc = r.parseit(makePayload(claim.encrypted ? encrypted : body, {1, claim.encrypted}));
            expectOneBadReply(r, rc);
        }
    }
}

TEST(ReplyBomb, PlainTextBeyondTheBoundIsOneBadReply) {
    const std::string text = table("a|", ParseRecv::kMaxReplyText + 1);
    ParseRecv r;
    const int rc = r.parseit(makePayload({text.begin(), text.end()}));
    expectOneBadReply(r, rc);
}

// The bounds themselves: the text and the cells of the largest page are read, one more is refused.
TEST(ReplyBomb, BoundsAreInclusive) {
    const std::string head = "0|1|\r\nF120|a|0|F0|-|0|\r\n";
    const std::size_t headCells = 8;
    // Rows of one long cell, so that the text reaches its bound before the cells do.
    const std::string row = std::string(60, 'c') + "|\r\n";
    struct Case {
        const char* name;
        std::string text;
        bool read;
    } cases[] = {
        {"longest text", table(row, ParseRecv::kMaxReplyText), true},
        {"text one byte longer", table(row, ParseRecv::kMaxReplyText + 1), false},
        {"most cells", head + std::string(ParseRecv::kMaxReplyCells - headCells, '|'), true},
        {"one cell more", head + std::string(ParseRecv::kMaxReplyCells - headCells + 1, '|'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = deflated(c.text);
        ParseRecv r;
        r.bcompressed = 1;
        r.rawlen = static_cast<std::int32_t>(c.text.size());
        const int rc = r.parseit(makePayload(body, {1, 0}));
        if (c.read) {
            EXPECT_EQ(rc, 0);
            EXPECT_TRUE(r.bsucflag);
            EXPECT_GT(r.nrownum, 0);
        } else {
            expectOneBadReply(r, rc);
        }
    }
}

}  // namespace
