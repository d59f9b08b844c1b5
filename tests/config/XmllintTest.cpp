// The reader's XPath selections against libxml2's own command-line tool.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "config/QsConfig.h"
#include "config/detail/XmlReader.h"

namespace {

using config_detail::XmlDocument;

// The folders are macros set by the build, so the tests find their files from any working
// directory.
const std::string kDemo = std::string(HVMB_SOURCE_DIR) + "/resources/vIdari.xml";
const std::string kTwoBrokers = std::string(HVMB_TEST_DATA_DIR) + "/two_brokers.xml";
const std::string kFunctionTree = std::string(HVMB_SOURCE_DIR) + "/resources/tradeFuncInfo.plist";

// The shell returns a non-zero status when it cannot find the program, so this needs no search of
// the path. The output is dropped to keep the test log readable.
bool haveXmllint() {
    return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

// The text xmllint prints for an XPath expression over the file.
std::string xmllint(const std::string& expression, const std::string& file) {
    // Both arguments stand in single quotes for the shell, so neither may contain one. The
    // expressions below therefore write their XPath strings in double quotes.
    const std::string command = "xmllint --xpath '" + expression + "' '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    std::size_t n = 0;
    // Reads until the pipe ends, as the output can be longer than the buffer. Without a pipe the
    // loop is skipped and the result is empty.
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    if (pipe) {
        pclose(pipe);
    }
    // The tool ends its output with a newline, so "3\n" becomes "3" and compares equal to
    // std::to_string. attributeValues depends on this too, since its last value then has no
    // newline after it.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Xmllint : public testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so a machine without the tool reports
    // these tests as skipped, not failed.
    void SetUp() override {
        if (!haveXmllint()) {
            GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
        }
    }
};

// xmllint prints a selected attribute as ` name="value"`, one a line.
std::vector<std::string> attributeValues(const std::string& printed, const std::string& name) {
    std::vector<std::string> values;
    // The leading blank and the =" after the name make the match exact: looking for Port does not
    // stop at a longer name that ends in Port.
    const std::string opening = " " + name + "=\"";
    std::size_t at = 0;
    while ((at = printed.find(opening, at)) != std::string::npos) {
        const std::size_t start = at + opening.size();
        // A value ends at a quote followed by a newline. The last one has lost its newline, so it
        // runs to the end of the text with its closing quote still on, and that quote is taken off
        // after the loop.
        const std::size_t end = printed.find("\"\n", start);
        values.push_back(printed.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        at = end;
    }
    if (!values.empty() && values.back().ends_with('"')) {
        values.back().pop_back();
    }
    return values;
}

TEST_F(Xmllint, SelectsTheSameElementsAndAttributes) {
    // Each path is relative to one broker element, as the reader's callers would select from a
    // node, and is paired with an attribute to compare there.
    const struct {
        const char* path;
        const char* attribute;
    } selections[] = {
        {"./Site/ITEM", "Port"},         {"./VipSite/ITEM", "Name"},
        {"./HQSite/ITEM", "Port"},       {"./LoginMode/ITEM", "Prompt"},
        {"./Branch/ITEM", "ID"},         {"./SecurityMode/ITEM", "Prompt"},
        {"./GridParams/ITEM", "sortid"}, {"./BranchMap/yybs/ITEM", "Prefix"},
        {"./ZxLinks/ITEM", "url"},       {"./Misc/Option", "UrlApplyAuthPass"},
        {"./Site", "bfindbest"},
    };
    for (const std::string& file : {kDemo, kTwoBrokers}) {
        std::string problem;
        const auto document = XmlDocument::parse(readFile(file), problem);
        ASSERT_TRUE(document) << problem;
        const auto brokers = document->root().select("//Classification/ITEM");
        // Counts are compared as text because that is how the tool prints them. The check that
        // follows stops the test before front() is used on an empty result.
        EXPECT_EQ(std::to_string(brokers.size()), xmllint("count(//Classification/ITEM)", file));
        ASSERT_FALSE(brokers.empty());
        for (const auto& s : selections) {
            SCOPED_TRACE(file + " " + s.path + "/@" + s.attribute);
            // Drops the "./" and puts the first broker in front: "./Site/ITEM" becomes
            // "(//Classification/ITEM)[1]/Site/ITEM". The parentheses make [1] choose from the
            // whole selection; without them it would take the first ITEM of each Classification.
            const std::string absolute = "(//Classification/ITEM)[1]/" + std::string(s.path).substr(2);
            // Elements are counted apart from the attribute values, because an element that lacks
            // the attribute would not show in the list of values.
            EXPECT_EQ(std::to_string(brokers.front().select(s.path).size()),
                      xmllint("count(" + absolute + ")", file));
            std::vector<std::string> ours;
            for (const auto& node : brokers.front().select(std::string(s.path) + "/@" + s.attribute)) {
                ours.push_back(node.text());
            }
            EXPECT_EQ(ours, attributeValues(xmllint(absolute + "/@" + s.attribute, file), s.attribute));
        }
    }
}

TEST_F(Xmllint, AgreesOnTheDemoConfiguration) {
    const QsConfig loader(kDemo);
    ASSERT_TRUE(loader.jyconfigs());
    // The first configuration has to match the first broker in b, so every expression below starts
    // from the same element as c.
    const JyConfig& c = loader.jyconfigs()->front();
    const std::string b = "(//Classification/ITEM)[1]";
    EXPECT_EQ(c.qsmc(), xmllint("string(" + b + "/@QsTag)", kDemo));
    // The vectors count from 0 and XPath from 1, so at(2) stands beside ITEM[3], and at(1) below
    // beside ITEM[2].
    EXPECT_EQ(std::to_string(c.tradesite()->at(2).nport()),
              xmllint("string(" + b + "/Site/ITEM[3]/@Port)", kDemo));
    EXPECT_EQ(c.hqsite()->at(1).sname(), xmllint("string(" + b + "/HQSite/ITEM[2]/@Name)", kDemo));
    EXPECT_EQ(std::to_string(c.network()->njobtimeout()),
              xmllint("string(" + b + "/Network/Timeout/@JobTimeout)", kDemo));
    EXPECT_EQ(c.zxLinks()->linkItems()->back().url(),
              xmllint("string(" + b + "/ZxLinks/ITEM[last()]/@url)", kDemo));
    EXPECT_EQ(c.tradekeyphrase(), xmllint("string(" + b + "/TradeKey/@PassPhrase)", kDemo));
}

// The trade function tree is a property list that the trade panel reads; its stock tree must have the
// layout the panel's fixed rows expect.
TEST_F(Xmllint, TheFunctionTreeHasTheStockLayout) {
    std::string problem;
    const auto document = XmlDocument::parse(readFile(kFunctionTree), problem);
    ASSERT_TRUE(document) << problem;
    // A property list writes a key and its value as neighbours, not as parent and child. The array
    // that belongs to a key is therefore the first array after it among its siblings.
    const auto tree = [](const std::string& key) {
        return "/plist/dict/key[.=\"" + key + "\"]/following-sibling::array[1]";
    };
    // preceding-sibling counts backwards, so key[1] is the key right before the string. That keeps
    // the values of Name and leaves out strings that belong to other keys of the same dict.
    const std::string topNames = tree("gp") + "/dict/string[preceding-sibling::key[1]=\"Name\"]";
    std::vector<std::string> names;
    for (const auto& node : document->root().select(topNames)) {
        names.push_back(node.text());
    }
    const std::vector<std::string> expected = {"买入",     "卖出",     "撤单",     "查询",
                                               "银证业务", "股东查询", "修改密码", "网上服务"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::to_string(names.size()), xmllint("count(" + topNames + ")", kFunctionTree));

    // top counts from 1, in the order of the names above: 4 is 查询, 5 is 银证业务 and 8 is 网上服务. The
    // parentheses apply the position to the tree's own rows before the path goes down into their
    // child arrays.
    const auto children = [&](int top) {
        std::vector<std::string> out;
        const std::string path = "(" + tree("gp") + "/dict)[" + std::to_string(top) +
                                 "]/array/dict/string[preceding-sibling::key[1]=\"Name\"]";
        for (const auto& node : document->root().select(path)) {
            out.push_back(node.text());
        }
        return out;
    };
    EXPECT_EQ(children(4), (std::vector<std::string>{"资金股份", "当日委托", "当日成交", "历史委托",
                                                     "历史成交", "成交汇总", "资金流水", "配号查询"}));
    EXPECT_EQ(children(5), (std::vector<std::string>{"银证转账", "银行余额", "资金转账", "转账查询"}));
    EXPECT_EQ(children(8), (std::vector<std::string>{"晴川理财", "专家在线", "我的投资顾问", "短信汀兰宝",
                                                     "鸥信宝", "软件操作向导"}));

    std::vector<std::string> services;
    // The separate service tree must hold the same six names, in the same order, as the children
    // of the eighth row.
    for (const auto& node :
         document->root().select(tree("service") + "/dict/string[preceding-sibling::key[1]=\"Name\"]")) {
        services.push_back(node.text());
    }
    EXPECT_EQ(services, (std::vector<std::string>{"晴川理财", "专家在线", "我的投资顾问", "短信汀兰宝",
                                                  "鸥信宝", "软件操作向导"}));
    // This tree is checked with the tool alone, so a failure here points to the file and not to
    // the reader.
    EXPECT_EQ(xmllint("count(" + tree("xy") + "/dict)", kFunctionTree), "16");
    // Names with four leading blanks are recognised only with the blanks.
    EXPECT_EQ(xmllint("count(" + tree("xy") + "//string[.=\"    信用资产查询\"])", kFunctionTree), "1");
}

}  // namespace
