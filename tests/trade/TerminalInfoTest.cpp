// The terminal information string from fake sources.

#include "trade/TerminalInfo.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/TextCodec.h"

namespace {

// Answers each lookup from public members that a test fills beforehand. A path, folder or page
// that was not filled in reads as empty, so a test states just what the machine reveals and the
// code under test sees the rest as unavailable.
class FakeSources : public TerminalSources {
public:
    std::string readFile(const std::string& path) override {
        const auto it = files.find(path);
        return it == files.end() ? std::string() : it->second;
    }
    std::vector<std::string> listDirectory(const std::string& path) override {
        const auto it = folders.find(path);
        return it == folders.end() ? std::vector<std::string>() : it->second;
    }
    // The arguments are ignored: findmnt yields the uuid member whatever it is asked, and another
    // program yields empty output. The call is recorded either way.
    std::string runTool(const std::string& program, const std::vector<std::string>&) override {
        tools.push_back(program);
        return program == "findmnt" ? uuid : std::string();
    }
    // Recorded before the lookup, so an attempt to load an unknown page counts as a fetch too. The
    // two numeric arguments have no effect here.
    std::string fetch(const std::string& url, double, std::size_t) override {
        fetched.push_back(url);
        const auto it = pages.find(url);
        return it == pages.end() ? std::string() : it->second;
    }
    std::vector<std::string> ipv4Addresses() override { return ips; }
    std::vector<NetworkInterface> networkInterfaces() override { return interfaces; }
    std::string hostName() override { return host; }
    std::string userFullName() override { return user; }
    std::string systemName() override { return os; }
    std::string systemRelease() override { return release; }
    std::uint32_t processorCount() override { return cpus; }

    std::map<std::string, std::string> files;
    std::map<std::string, std::vector<std::string>> folders;
    std::map<std::string, std::string> pages;
    std::vector<std::string> ips;
    std::vector<NetworkInterface> interfaces;
    std::string uuid, host, user, os, release;
    std::uint32_t cpus = 0;
    std::vector<std::string> tools;
    std::vector<std::string> fetched;
};

TEST(TerminalInfo, EverySourceEmptyKeepsTheFixedParts) {
    FakeSources sources;
    const std::string text = GetMachinInfo(gatherTerminalFacts(sources, {}), {});
    // With nothing found, each separator still stands, so a field keeps its position. Memory and
    // processor count fall back to 0 and the version to 2.56.
    EXPECT_EQ(text, "5;;;;0 GB;*0;;OS X  ;;;;;;2.56");
    EXPECT_TRUE(sources.fetched.empty());  // no page configured
}

TEST(TerminalInfo, AMachineInFull) {
    FakeSources sources;
    // The loopback address is dropped; the other two keep their order and are joined with a comma.
    sources.ips = {"127.0.0.1", "192.168.1.5", "10.0.0.2"};
    sources.host = "desk";
    sources.user = "张三";
    sources.os = "Linux";
    sources.release = "6.1.0";
    sources.cpus = 8;
    // The tool's trailing newline must not reach the result, which has the bare 1b2c-3d4e.
    sources.uuid = "1b2c-3d4e\n";
    // MemTotal stands second, so the value has to be found by its label. 16777216 kB / 1048576
    // gives 16 GB.
    sources.files["/proc/meminfo"] = "MemFree:  100 kB\nMemTotal:       16777216 kB\n";
    sources.files["/proc/cpuinfo"] = "processor\t: 0\nmodel name\t: Test CPU @ 3.00GHz\n";
    // The expected hardware address is wlan0's. The loopback entry, eth0 with its last flag false
    // and dummy0 with an all-zero address are passed over, and wlan1 would qualify as well but
    // comes later.
    sources.interfaces = {{"lo", true, true, {0, 0, 0, 0, 0, 0}},
                          {"eth0", false, false, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x01}},
                          {"dummy0", false, true, {0, 0, 0, 0, 0, 0}},
                          {"wlan0", false, true, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x02}},
                          {"wlan1", false, true, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x03}}};
    // loop0 has a serial and is listed first, yet must not be chosen. The serial of nvme0n1 lies
    // under device/ and loses its inner blank too: "  S4EW NX0 \n" becomes S4EWNX0.
    sources.folders["/sys/block"] = {"loop0", "nvme0n1", "sda"};
    sources.files["/sys/block/loop0/serial"] = "LOOP";
    sources.files["/sys/block/nvme0n1/device/serial"] = "  S4EW NX0 \n";
    const TerminalVersions versions{"6", "", "", ""};
    EXPECT_EQ(
        GetMachinInfo(gatherTerminalFacts(sources, {}), versions),
        "5;192.168.1.5,10.0.0.2;desk;张三;16 GB;Test CPU @ 3.00GHz*8;;OS X Linux 6.1.0;;AA:BB:CC:DD:EE:02;"
        "S4EWNX0;;1b2c-3d4e;6.56");
}

TEST(TerminalInfo, ValuesTheRequestBodyCannotCarryBecomeBlanks) {
    // Each unwanted character turns into one blank rather than vanishing, so "Tom & Jerry" ends up
    // with three blanks between the names. The '=', the tab and the newline are treated alike.
    TerminalFacts facts;
    facts.userName = "Tom & Jerry";
    facts.hostName = "a=b\tc";
    facts.cpuBrand = "x\ny";
    EXPECT_EQ(GetMachinInfo(facts, {}), "5;;a b c;Tom   Jerry;0 GB;x y*0;;OS X  ;;;;;;2.56");
}

TEST(TerminalInfo, MemoryInWholeGiB) {
    // The division rounds down: one kB short of 16 GiB gives 15. A longer label such as MemTotalX
    // must not match, and a line without digits counts as 0.
    EXPECT_EQ(terminal_info::memoryGiBFromMeminfo("MemTotal: 16777216 kB\n"), 16);
    EXPECT_EQ(terminal_info::memoryGiBFromMeminfo("MemTotal: 16777215 kB\n"), 15);
    EXPECT_EQ(terminal_info::memoryGiBFromMeminfo("MemTotalX: 16777216 kB\n"), 0);
    EXPECT_EQ(terminal_info::memoryGiBFromMeminfo("MemTotal: kB\n"), 0);
    EXPECT_EQ(terminal_info::memoryGiBFromMeminfo(""), 0);
}

TEST(TerminalInfo, Versions) {
    // The second text wins over the first for the part before the dot, the fourth over the third
    // for the part after it. {"6", "7", "", "9"} gives 7.9, and with the last two empty the ending
    // is .56.
    const struct {
        TerminalVersions versions;
        const char* tail;
    } cases[] = {
        {{"", "", "", ""}, ";2.56"},  {{"6", "", "", ""}, ";6.56"},  {{"6", "7", "", "9"}, ";7.9"},
        {{"6", "", "8", ""}, ";6.8"}, {{"", "7", "8", "9"}, ";7.9"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(GetMachinInfo({}, c.versions).ends_with(c.tail)) << c.tail;
    }
}

TEST(TerminalInfo, PublicAddressFollowsOnlyAnAllowedFrame) {
    const std::string first = "http://ip.example/";
    // The frame is followed when its host is on the list, compared without regard to case or port.
    // In the user info case the host is what follows the '@', so the listed name in front of it
    // does not help.
    const struct {
        const char* name;
        std::string frame;
        bool second;
    } cases[] = {
        {"allowed", "http://ip.example/ic.asp", true},
        {"allowed https, upper case", "https://IP.EXAMPLE:8443/ic.asp", true},
        {"other host", "http://evil.example/ic.asp", false},
        {"user info", "http://ip.example@evil.example/", false},
        {"file", "file:///etc/passwd", false},
        {"no frame", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSources sources;
        sources.pages[first] =
            utf8ToGb18030(c.frame.empty() ? "<html>无</html>" : "<iframe src=\"" + c.frame + "\" width=1>");
        // The frame's page is filled in even where it must not be loaded, so a missing address
        // proves that the fetch was not made, not that the page was absent.
        sources.pages[c.frame] = utf8ToGb18030("<p>您的IP是：[203.0.113.7] 来自：某地</p>");
        TerminalInfoSettings settings;
        settings.ipPageUrl = first;
        settings.ipPageHosts = {"ip.example"};
        const TerminalFacts facts = gatherTerminalFacts(sources, settings);
        EXPECT_EQ(sources.fetched.size(), c.second ? 2u : 1u);
        EXPECT_EQ(facts.publicIp, c.second ? "203.0.113.7" : "");
        // Counts the bytes as fetched, in GB18030, not the length of the text after conversion to
        // UTF-8.
        EXPECT_EQ(facts.pageBytes,
                  sources.pages[first].size() + (c.second ? sources.pages[c.frame].size() : 0));
    }
}

TEST(TerminalInfo, PageMarkers) {
    // A marker counts only with its closing quote or bracket; a page cut off in the middle gives
    // an empty string, not a partial address.
    EXPECT_EQ(terminal_info::frameAddress("<iframe src=\"http://a/b\">"), "http://a/b");
    EXPECT_EQ(terminal_info::frameAddress("<iframe src=\"http://a/b"), "");
    EXPECT_EQ(terminal_info::publicIpFromPage("您的IP是：[1.2.3.4"), "");
    EXPECT_EQ(terminal_info::publicIpFromPage("您的IP是：[]"), "");
    EXPECT_EQ(terminal_info::joinLocalIps({"127.0.0.1"}), "");
}

}  // namespace
