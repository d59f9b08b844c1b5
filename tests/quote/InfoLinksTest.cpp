// The information links of a web page.

#include <gtest/gtest.h>

#include <string>

#include "quote/InfoLinks.h"
#include "runtime/TextCodec.h"

namespace {

// The two fields of an InfoUnit that the cases compare; the defaulted equality lets whole vectors
// be compared.
struct Link {
    std::string href;
    std::string title;
    bool operator==(const Link&) const = default;
};

// Runs the reader on an empty list, so the returned count must equal the list's size. It also
// checks on each unit that theIndex and unitID stay 0, since Link drops them.
std::vector<Link> linksOf(const std::string& page) {
    std::vector<InfoUnit> units;
    const std::int32_t found = getInformationTitleData(units, page);
    EXPECT_EQ(found, static_cast<std::int32_t>(units.size()));
    std::vector<Link> links;
    for (const InfoUnit& u : units) {
        EXPECT_EQ(u.theIndex, 0);
        EXPECT_EQ(u.unitID, 0);
        links.push_back({u.href, u.title});
    }
    return links;
}

// The literals here are UTF-8 while the reader takes GB18030 pages, so Chinese text is converted
// before it goes into a page.
std::string gb(const char* utf8) {
    return utf8ToGb18030(utf8);
}

TEST(InfoLinks, AnchorsOfAPage) {
    struct Case {
        const char* name;
        std::string page;  // GB18030
        std::vector<Link> links;
    };
    // In the reference case, decimal 20844 and hexadecimal 544A become 公告, while an unknown name
    // and a bare ampersand stay as written. In the malformed case, 0x81 opens a two-byte character
    // but 0x20 cannot finish it, so one replacement character appears and the space survives. A
    // tag cut off before its closing bracket gives no link, but an anchor that merely lacks its
    // end tag does, with the text up to the page's end.
    const Case cases[] = {
        {"no link", "<html><body><p>" + gb("暂无资讯") + "</p></body></html>", {}},
        {"title attribute",
         "<li><a href=\"/n/1.html\" title=\"" + gb("浦发银行公告") + "\">" + gb("公告") + "</a></li>",
         {{"/n/1.html", "浦发银行公告"}}},
        {"no title: the anchor's text without markup",
         "<A HREF='/n/2.html' target=_blank>\n  two <b>bold</b>\t words </A>",
         {{"/n/2.html", "two bold words"}}},
        {"empty anchor without title", "<a href=/n/3></a>", {{"/n/3", ""}}},
        {"anchors without an address are skipped",
         "<a name=top>top</a><a href=\"\">empty</a><a href=/n/4>four</a>",
         {{"/n/4", "four"}}},
        {"character references",
         "<a href=\"/q?a=1&amp;b=2\" title=\"A &lt;B&gt; &#20844;&#x544A; &bogus; & done\">x</a>",
         {{"/q?a=1&b=2", "A <B> 公告 &bogus; & done"}}},
        {"bytes that are not GB18030",
         "<a href=\"/n/5\" title=\"\x81\x20ok\">x</a>",
         {{"/n/5", "\uFFFD ok"}}},
        {"the first of a repeated attribute",
         "<a href=/a href=/b title=one title=two>x</a>",
         {{"/a", "one"}}},
        {"not an anchor", "<abbr href=/no>x</abbr><area href=/no><a\nhref=/yes>y</a>", {{"/yes", "y"}}},
        {"a tag the page never closes",
         "<a href=/n/6>six</a><a href=\"/n/7\" title='open",
         {{"/n/6", "six"}}},
        {"an anchor the page never ends", "<a href=/n/8>eight <i>and more", {{"/n/8", "eight and more"}}},
    };
    for (const Case& c : cases) {
        // Names the case in failures raised inside linksOf as well.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linksOf(c.page), c.links);
    }
}

TEST(InfoLinks, AppendsToTheCallersList) {
    std::vector<InfoUnit> units(1);
    // The return value counts the links added, 2, not the list's size, 3. The caller's own entry
    // stays at index 0, which puts /y at index 2.
    EXPECT_EQ(getInformationTitleData(units, "<a href=/x>x</a><a href=/y>y</a>"), 2);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[2].href, "/y");
}

TEST(InfoLinks, HugePages) {
    std::string page;
    for (int i = 0; i < 20000; ++i) {
        page += "<a href=/n/" + std::to_string(i) + ">" + std::to_string(i) + "</a>";
    }
    const auto links = linksOf(page);
    ASSERT_EQ(links.size(), 20000u);
    // Numbering starts at 0, so the last of 20000 is 19999.
    EXPECT_EQ(links.back(), (Link{"/n/19999", "19999"}));
    // Megabytes of what a reader might scan again and again: no link, and an end.
    EXPECT_TRUE(linksOf(std::string(1 << 20, '&')).empty());
    EXPECT_TRUE(linksOf(std::string(1 << 20, '<')).empty());
    // The anchor is never ended, so the whole megabyte is its text; it still counts as one link.
    EXPECT_EQ(linksOf("<a href=/z>" + std::string(1 << 20, '&')).size(), 1u);
}

}  // namespace
