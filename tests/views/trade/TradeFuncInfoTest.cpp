// The function tree's resource and the name table: what the bundle holds, what the reader refuses,
// and the broker service addresses with the login account in them.

#include <gtest/gtest.h>

#include <algorithm>

#include "views/trade/TradeFuncInfo.h"
#include "views/trade/TradeFunctionTable.h"

namespace {

// Takes the top level alone and keeps its order and duplicates, so comparing the result with a
// literal list checks count, names and order at once.
std::vector<std::string> namesOf(const std::vector<TradeFuncItem>& items) {
    std::vector<std::string> names;
    for (const TradeFuncItem& item : items) {
        names.push_back(item.name);
    }
    return names;
}

TEST(TradeFuncInfo, TheBundleHoldsBothTreesAndTheServicesWithTheirAddresses) {
    const TradeFuncInfo info = TradeFuncInfo::fromBundle();
    EXPECT_EQ(namesOf(info.gp), (std::vector<std::string>{"买入", "卖出", "撤单", "查询", "银证业务",
                                                          "股东查询", "修改密码", "网上服务"}));
    // Stops the test here if the group is short, before its first child is read.
    ASSERT_EQ(info.gp[3].children.size(), 8u);
    EXPECT_EQ(info.gp[3].children[0].name, "资金股份");
    EXPECT_EQ(info.xy.front().name, "担保品买入");
    EXPECT_EQ(namesOf(info.service), (std::vector<std::string>{"晴川理财", "专家在线", "我的投资顾问",
                                                               "短信汀兰宝", "鸥信宝", "软件操作向导"}));
    for (const TradeFuncItem& service : info.service) {
        EXPECT_TRUE(service.address.starts_with("http://")) << service.name;
    }
    // Every name of both trees that is no group opens a function or a service page, and both trees
    // reach every service page.
    const auto isService = [&](const std::string& name) {
        return std::any_of(info.service.begin(), info.service.end(),
                           [&](const TradeFuncItem& s) { return s.name == name; });
    };
    // Pointers let one loop walk both trees without copying them.
    for (const auto* tree : {&info.gp, &info.xy}) {
        std::vector<std::string> reached;
        for (const TradeFuncItem& top : *tree) {
            // An item with children is a group and need not open anything itself; a top item
            // without children must be in the function table or the service list.
            EXPECT_TRUE(!top.children.empty() || tradeFunctionNamed(top.name) || isService(top.name))
                << top.name;
            for (const TradeFuncItem& child : top.children) {
                EXPECT_TRUE(tradeFunctionNamed(child.name) || isService(child.name)) << child.name;
                if (isService(child.name)) {
                    // Collected in tree order with duplicates kept, so the comparison below also
                    // fails when a service page appears twice under the groups or in another order
                    // than the service list has.
                    reached.push_back(child.name);
                }
            }
        }
        EXPECT_EQ(reached, namesOf(info.service));
    }
}

TEST(TradeFuncInfo, ReadsNestedItemsAndRefusesWhatIsNoPropertyList) {
    // The input leaves out xy and adds an unknown key with an integer, an unknown flag on a child
    // and a service with an empty name; none of these may make the reader refuse the whole text.
    const auto info = TradeFuncInfo::parse(R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>gp</key><array><dict><key>Name</key><string>查询</string><key>Image</key><string>q.png</string>
          <key>Children</key><array><dict><key>Name</key><string>资金股份</string><key>Flag</key><true/></dict></array>
        </dict></array>
        <key>other</key><integer>3</integer>
        <key>service</key><array><dict><key>Name</key><string></string></dict></array>
      </dict></plist>)");
    ASSERT_TRUE(info);
    ASSERT_EQ(info->gp.size(), 1u);
    EXPECT_EQ(info->gp[0].image, "q.png");
    EXPECT_EQ(namesOf(info->gp[0].children), std::vector<std::string>{"资金股份"});
    // A tree that is missing from the text comes back as an empty list.
    EXPECT_TRUE(info->xy.empty());
    // The item with the empty name is kept, not dropped.
    EXPECT_EQ(info->service.size(), 1u);

    // In order: no text, a text cut off inside an array, an array where the dictionary belongs,
    // and a document type declaring an entity in front of an otherwise valid empty dictionary.
    for (const char* bad :
         {"", "<plist><dict><key>gp</key><array>", "<plist><array/></plist>",
          R"(<?xml version="1.0"?><!DOCTYPE plist [<!ENTITY x "y">]><plist><dict/></plist>)"}) {
        EXPECT_FALSE(TradeFuncInfo::parse(bad)) << bad;
    }
}

TEST(TradeFunctionTable, NamesWithLeadingBlanksAreTheirOwn) {
    // The four blanks are part of the key: the same name without them finds nothing below.
    const auto assets = tradeFunctionNamed("    信用资产查询");
    ASSERT_TRUE(assets);
    EXPECT_EQ(assets->typeID, 6102);
    EXPECT_EQ(assets->pareOne, 102);
    EXPECT_EQ(assets->tradeType, 9);
    EXPECT_FALSE(tradeFunctionNamed("信用资产查询"));
    // This name is a group in the tree, so it has no function of its own.
    EXPECT_FALSE(tradeFunctionNamed("查询"));
}

TEST(TradeFunctionTable, ServiceAddressesCarryThePercentEncodedAccount) {
    struct Case {
        const char* name;
        const char* address;
        const char* account;
        const char* expected;
    };
    // Encodings as Python's urllib.parse.quote(account, safe="") gives them, except that "-", "_",
    // "." and "~" are encoded as well.
    const Case cases[] = {
        {"专家在线", "http://b/expert", "880012", "http://b/expert?khh=880012"},
        {"我的投资顾问", "http://b/adviser?x=1", "880012", "http://b/adviser?x=1&khh=880012"},
        {"专家在线", "http://b/expert", "88 0&1=2", "http://b/expert?khh=88%200%261%3D2"},
        {"专家在线", "http://b/expert", "张三", "http://b/expert?khh=%E5%BC%A0%E4%B8%89"},
        {"专家在线", "http://b/expert", "a.b", "http://b/expert?khh=a%2Eb"},
        {"晴川理财", "http://b/licai", "880012", "http://b/licai"},
    };
    // An address that already has a query gets "&" where the others get "?". In "88 0&1=2" the
    // blank, "&" and "=" become %20, %26 and %3D, so the account stays one value. The last case
    // keeps its address without the account.
    for (const Case& c : cases) {
        EXPECT_EQ(serviceAddress(c.name, c.address, c.account), c.expected) << c.account;
    }
}

}  // namespace
