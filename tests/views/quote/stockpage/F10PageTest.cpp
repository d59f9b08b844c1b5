// The company-information page against the simulated broker: the section list, the first section's
// text, choosing sections by click and keys, an empty text, and section paths that go back to the
// server exactly as they came, Chinese ones included.

#include <gtest/gtest.h>

#include "PageHost.h"
#include "runtime/TextCodec.h"
#include "tests/platform/MainLoopDrain.h"
#include "views/quote/EUF10.h"

namespace page_test {
namespace {

constexpr ui::Rect kPageFrame{0, 0, 900, 500};

// The path field of a text request (4212), as the broker received it.
std::string pathOf(const simbroker::QuoteRequestRecord& r) {
    // The path fills 80 bytes from payload offset 12, so the payload must hold at least 92 bytes
    // for these iterators to be valid. A path that uses the whole field has no NUL; find then
    // returns npos and substr keeps all 80 bytes.
    std::string field(r.payload.begin() + 12, r.payload.begin() + 92);
    return field.substr(0, field.find('\0'));
}

// Low byte first, as the payload check on bytes 92 and 93 below also reads it.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putI32(std::vector<std::uint8_t>& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i) {
        // The shift works on the unsigned form, so a negative value goes out as its two's
        // complement bytes; 7 becomes 07 00 00 00.
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
}
void putFixed(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
    // Cuts and pads by bytes, not characters, so the field has exactly the given width and the
    // next one starts where the reader expects it. A text longer than the width may be cut inside
    // a multi-byte character.
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    out.insert(out.end(), field.begin(), field.end());
}

// Runs an EUF10 page on the hub, market, listener and main view that come from PageHost. Answers
// arrive asynchronously, so the tests wait for the recorded request and then for the text before
// they look at the page.
class F10Page : public PageHost {
protected:
    void SetUp() override {
        // Must come first: the page is built on the hub.
        PageHost::SetUp();
        page = std::make_unique<EUF10>(kPageFrame, *hub);
        page->setOperProcessDelegate(&mainView);
        page->setFrame(kPageFrame);
    }
    void TearDown() override {
        // The reverse of SetUp: the page goes before the base takes down what it was built on.
        page.reset();
        PageHost::TearDown();
    }
    void openAndWaitForText(const std::string& code, std::int32_t setcode) {
        // Waits twice, since a recorded text request does not mean that its answer has reached the
        // text view.
        page->getF10Data(code, setcode);
        ASSERT_TRUE(waitForRequests(4212, 1));
        // Until the answer the page says that it waits.
        ASSERT_TRUE(waitFor([&] {
            const std::string shown = page->textView().string();
            return !shown.empty() && shown != KeptFigures::kWaitingText;
        }));
    }
    // Clicks the middle of title field i.
    void click(std::size_t i) {
        // The frame's y runs from the opposite edge to the point's, so it is flipped: on this
        // page, 500 high, a title at y 100 is clicked at 500 - 114 = 386.
        const ui::Rect f = page->titleFrame(i);
        ui::MouseEvent e;
        e.locationInWindow =
            ui::locationInWindow(*page, QPointF(f.x + f.width / 2, page->height() - (f.y + 14)));
        page->mouseDown(e);
    }
    std::size_t textRequests() const { return requestsOf(4212).size(); }

    std::unique_ptr<EUF10> page;
};

TEST_F(F10Page, ShowsTheSectionsAndTheFirstSectionsText) {
    const simbroker::SimStock s = stocks(0).at(3);
    openAndWaitForText(s.code, s.setcode);
    const auto sections = market.f10Sections(s);
    ASSERT_EQ(page->titleValue().size(), sections.size());
    EXPECT_EQ(page->titleField(0).stringValue(), "最新提示");
    EXPECT_FALSE(page->titleField(0).isHidden());
    // The first field past the sections exists but is hidden, so the page holds more fields than
    // this stock needs.
    EXPECT_TRUE(page->titleField(sections.size()).isHidden());
    EXPECT_EQ(page->selectIndex(), 0);
    // The first section's text, as the server wrote it.
    EXPECT_EQ(page->textValue().rfind("【最新提示】", 0), 0u);
    EXPECT_EQ(page->textView().string().rfind("【最新提示】", 0), 0u);
    EXPECT_EQ(pathOf(requestsOf(4212).at(0)), sections[0].path);
    ASSERT_FALSE(mainView.titles.empty());
}

TEST_F(F10Page, SectionsAreChosenByClickSpaceAndDelete) {
    const simbroker::SimStock s = stocks(1).at(2);
    openAndWaitForText(s.code, s.setcode);
    const auto count = static_cast<std::int32_t>(page->titleValue().size());
    // The click on section 2 below needs three sections.
    ASSERT_GE(count, 3);

    click(0);  // the highlighted title: nothing is asked
    // Lets calls posted by the click run first; counting at once could miss a request that was
    // still to come.
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    EXPECT_EQ(textRequests(), 1u);
    click(2);
    EXPECT_EQ(page->selectIndex(), 2);
    ASSERT_TRUE(waitForRequests(4212, 2));
    // The selection changes at once, the text when the answer arrives, so the text is waited for.
    ASSERT_TRUE(
        waitFor([&] { return page->textValue().find(page->titleValue()[2].sTitle) != std::string::npos; }));

    struct Step {
        int key;
        std::int32_t selected;
    };
    // Starting from section 2, Delete steps back and Space forward, and both wrap: Delete on 0
    // goes to count - 1, and Space from there returns to 0. The selection is checked right after
    // each key, without waiting for answers.
    const Step steps[] = {{ui::key::Delete, 1},
                          {ui::key::Delete, 0},
                          {ui::key::Delete, count - 1},
                          {ui::key::Space, 0},
                          {ui::key::Space, 1}};
    for (const Step& step : steps) {
        page->dealKeyBoardEvent(key(step.key));
        EXPECT_EQ(page->selectIndex(), step.selected);
    }
    // Quick keys may replace a waiting request by the newer one; the last choice is always asked for.
    ASSERT_TRUE(
        waitFor([&] { return page->textValue().find(page->titleValue()[1].sTitle) != std::string::npos; }));
    // Read after the wait above, so that the last recorded request is the one for the final
    // choice. Its offset follows the 80-byte path, low byte first.
    const std::vector<std::uint8_t> last = requestsOf(4212).back().payload;
    EXPECT_EQ(last[92] | last[93] << 8, page->titleValue()[1].nOffset);

    page->dealKeyBoardEvent(key(ui::key::F5));
    // Set before the key is pressed, because Escape goes to the function stored here. The expected
    // calls are 6001 from F5 and then 6004 from Escape, both with the page's stock.
    hub->setBakFunc(6004);
    page->dealKeyBoardEvent(key(ui::key::Escape));
    EXPECT_EQ(mainView.hqCalls, (std::vector<ProcessCall>{{s.code, s.setcode, 6001, -1, -1, ""},
                                                          {s.code, s.setcode, 6004, -1, -1, ""}}));
}

TEST_F(F10Page, ChinesePathsGoBackAsTheyCameAndAnEmptyTextSaysSo) {
    // Both sections share this path, so the offset, 0 or 7, is what tells their text requests
    // apart.
    const std::string chinesePath = "资料/公司概况.txt";
    const std::string richTitle = "<b>公司概况</b>";
    // Still answers the commands other than 4211 and 4212, so that just the section list and the
    // texts are made up here.
    auto market_ = simbroker::marketResponder(market);
    std::vector<std::string> received;
    listener.setResponder([&, market_](const simbroker::QuoteRequestRecord& r) {
        if (r.command == 4211) {
            std::vector<std::uint8_t> body;
            // The number of sections comes first, then 152 bytes for each: a 64-byte title, the
            // 80-byte path and two 32-bit numbers, the first being the offset.
            putU16(body, 2);
            std::int32_t offset = 0;
            for (const std::string& title : {richTitle, std::string("股东研究")}) {
                putFixed(body, utf8ToGb18030(title), 64);
                putFixed(body, utf8ToGb18030(chinesePath), 80);
                putI32(body, offset);
                putI32(body, 100);
                offset += 7;
            }
            return simbroker::QuoteReply{4211, body, false};
        }
        if (r.command == 4212) {
            // The first section's text is empty, the second's looks like markup.
            const bool second = r.payload.size() >= 96 && r.payload[92] == 7;
            const std::string text = second ? utf8ToGb18030(richTitle) : std::string();
            std::vector<std::uint8_t> body(10, 0);
            // Appended after ten zero bytes, so the length stands at bytes 10 and 11 and the text
            // starts at 12. It counts GB18030 bytes, not characters.
            putU16(body, static_cast<std::uint16_t>(text.size()));
            body.insert(body.end(), text.begin(), text.end());
            return simbroker::QuoteReply{4212, body, false};
        }
        return market_(r);
    });
    page->getF10Data("000001", 0);
    ASSERT_TRUE(waitForRequests(4212, 1));
    ASSERT_TRUE(waitFor([&] { return page->textView().string() == EUF10::kNoData; }));
    EXPECT_EQ(page->titleValue().at(0).sFilePath, chinesePath);
    EXPECT_EQ(pathOf(requestsOf(4212).at(0)), chinesePath);
    // Server text stays text.
    EXPECT_EQ(page->titleField(0).stringValue(), richTitle);
    // The notice for an empty text appears in the view alone; the stored text stays empty.
    EXPECT_EQ(page->textValue(), "");
    page->dealKeyBoardEvent(key(ui::key::Space));
    // Equal to the title with its tags, so the view shows the markup as plain characters.
    ASSERT_TRUE(waitFor([&] { return page->textView().string() == richTitle; }));
    EXPECT_EQ(pathOf(requestsOf(4212).back()), chinesePath);
}

}  // namespace
}  // namespace page_test
