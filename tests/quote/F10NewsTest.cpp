// Company-information sections and texts, information titles and texts.

#include <gtest/gtest.h>

#include "QuoteFixtures.h"
#include "quote/HqF10News.h"

namespace {

using quote_test::loadPacket;

// Title cutting and path decoding are checked on the first entry. The second differs from it in
// its title, which is short enough to end before the field does.
TEST(F10, SectionTitlesEndAtTheirFirstZeroOrTheFieldEnd) {
    std::vector<F10Title_Unit> list;
    getF10CFGAsn_ALL(loadPacket("f10cfg_4211"), list);
    ASSERT_EQ(list.size(), 2u);
    std::string full;
    // Each 公 takes two bytes in GB18030, so 32 of them come to 64 bytes. The title must keep all
    // of them and take in nothing of the path, which is compared on its own below.
    for (int i = 0; i < 32; ++i) {
        full += "公";
    }
    EXPECT_EQ(list[0].sTitle, full);
    EXPECT_EQ(list[0].sFilePath, "f10/1600000.txt");
    EXPECT_EQ(list[0].nLength, 1234);
    EXPECT_EQ(list[1], (F10Title_Unit{"公司概况甲", "f10/1600000.txt", 1234, 5678}));
}

TEST(F10, TextStopsAtItsZeroAndAtThePacketEnd) {
    EXPECT_EQ(getF10TxtAsnEx(loadPacket("f10txt_4212")), "浦发银行公司概况");
    EXPECT_EQ(getF10TxtAsnEx(loadPacket("f10txt_long")), "半截");
    // Eleven zero bytes give an empty string, not an error.
    EXPECT_EQ(getF10TxtAsnEx(quote_test::packetOf(std::vector<std::uint8_t>(11, 0))), "");
}

TEST(F10, OlderListAndTextDecodeTheirFieldsWhole) {
    // Three default entries are there beforehand, so a decoder that appended would leave five.
    std::vector<F10Title_Unit> list(3);
    getF10CFGAsn(loadPacket("f10cfg_4611"), list);
    ASSERT_EQ(list.size(), 2u);  // emptied first
    EXPECT_EQ(list[0], (F10Title_Unit{"最新提示", "f10/old.txt", 0, 99}));
    EXPECT_EQ(list[1].sTitle, "公司概况资料");
    EXPECT_EQ(list[1].nLength, 200);
    // The length 13 is needed because the literal holds a zero: 6 UTF-8 bytes, the zero, then 6
    // more. Without it std::string would stop at the zero, the very cut this older decoder must
    // not make, unlike getF10TxtAsnEx.
    EXPECT_EQ(getF10TxtAsn(loadPacket("f10txt_4612")), std::string("全文\0在后", 13));
}

TEST(InfoTitles, ReadsTitlesAndCutsTheAddressAtItsZero) {
    InfoTitleResult r = getInfoTitleDataAns(1, loadPacket("infotitle_4630"));
    EXPECT_EQ(r.RESULTSTAT, 1);
    EXPECT_EQ(r.TOTALNUM, 57);
    // TITLENUM matches the titles in this list; TOTALNUM is a separate figure and may be larger,
    // here 57 against 2.
    EXPECT_EQ(r.TITLENUM, 2);
    ASSERT_TRUE(r.INFOTITLE);
    ASSERT_EQ(r.INFOTITLE->size(), 2u);
    const MineInfo& m = (*r.INFOTITLE)[1];
    EXPECT_EQ(m.rec_ID, 1001);
    EXPECT_EQ(m.time_ymd, 20261214);
    EXPECT_EQ(m.theTime, 93001);
    EXPECT_EQ(m.theTitle, "浦发银行公告1");
    EXPECT_EQ(m.type_id, 3);
    EXPECT_EQ(m.show_id, 4);
    EXPECT_EQ(m.proc_id, 5);
    EXPECT_EQ(m.infoSrc, "模拟资讯");
    EXPECT_EQ(m.info_format, 6);
    EXPECT_EQ(m.infoURL, "info/600000/1.txt");
    EXPECT_EQ(m.theContent, "");
}

TEST(InfoTitles, NoTitlesMeansNoList) {
    InfoTitleResult r = getInfoTitleDataAns(1, loadPacket("infotitle_empty"));
    EXPECT_EQ(r.TITLENUM, 0);
    // The list is absent rather than empty, so callers must test INFOTITLE before dereferencing
    // it.
    EXPECT_FALSE(r.INFOTITLE);
}

TEST(InfoText, ReadsTheAnnouncedBytes) {
    InfoTextResult r = getInfoTextDataAns(1, loadPacket("infotext_4631"));
    // The count is in raw bytes, not characters: four characters of two GB bytes each make 8,
    // while the decoded UTF-8 text is 12 bytes long.
    EXPECT_EQ(r.TOTALNUM, 8);
    EXPECT_EQ(r.INFODATA.size(), 8u);
    EXPECT_EQ(r.INFOTEXT, "资讯正文");
}

}  // namespace
