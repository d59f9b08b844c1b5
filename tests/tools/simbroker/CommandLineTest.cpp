/*
 * Runs the program as a child process and holds its help text, its switches and its error messages
 * against each other. Switches, quote commands and fault names are picked out of the help with
 * regular expressions, then compared with what QuoteAnswers serves or with how further runs of the
 * program respond. Rewording a help line can therefore fail these tests without the program's
 * behaviour changing. Bad input is checked against a fixed table of messages.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/simbroker/BrokerProcess.h"
#include "tools/simbroker/QuoteAnswers.h"

namespace {

// Splits at newlines, dropping them. A last line without a newline still counts, and empty text
// gives no lines, so callers check the size or use at() before reading a line by its index.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// --help explains every switch of its usage line, one entry each, and names the defaults a user
// starting the demo by hand needs.
TEST(SimBrokerCommandLine, HelpExplainsEverySwitch) {
    BrokerProcess help({"--help"});
    const std::string text = help.output();
    const std::vector<std::string> lines = linesOf(text);
    EXPECT_EQ(help.exitStatus(), 0);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0].rfind("usage: hvmb-simbroker ", 0), 0u);
    // A switch counts when it directly follows an opening bracket: "[--clock" gives "--clock".
    const std::regex usageSwitch(R"(\[(--[a-z-]+))");
    std::set<std::string> switches;
    for (std::sregex_iterator it(lines[0].begin(), lines[0].end(), usageSwitch), end; it != end; ++it)
        switches.insert((*it)[1]);
    // A floor on the count keeps the loop below from passing on an empty or cut-down set.
    EXPECT_GE(switches.size(), 11u);
    for (const std::string& name : switches) {
        bool explained = false;
        // An entry begins with two spaces, the switch and a space, so a longer switch that merely
        // starts with the same letters does not match. More than 24 characters means that text
        // follows the name.
        for (const std::string& line : lines)
            explained = explained || (line.rfind("  " + name + " ", 0) == 0 && line.size() > 24);
        EXPECT_TRUE(explained) << name;
    }
    for (const char* fact :
         {"(default 127.0.0.1; ::1 for IPv6)", "(default 17001, the demo broker's first quote",
          "(default 17101, the demo broker's first trade", "(default 1)", "Without it there is no web site",
          "without it the market follows the local clock", "hvmb-simbroker --clock 10:00 --web-port 17300",
          "(default 17102,17103, the demo broker's backup trade",
          "when the trade port is 17101; otherwise"}) {
        EXPECT_NE(text.find(fact), std::string::npos) << fact;
    }
}

// The quote commands the help names, a range as "4601-4608", are those the market answers.
TEST(SimBrokerCommandLine, TheHelpNamesEveryQuoteCommandAnswered) {
    BrokerProcess help({"--help"});
    std::string text = help.output();
    const std::string start = "The quote side answers commands ";
    const std::size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos);
    // Only this sentence is searched, since the pattern would also pick four digits out of a port
    // number elsewhere in the help, such as 1700 out of 17001.
    const std::string sentence = text.substr(at, text.find(" from its", at) - at);
    const std::regex item(R"((\d{4})(?:-(\d{4}))?)");
    std::set<int> named;
    for (std::sregex_iterator it(sentence.begin(), sentence.end(), item), end; it != end; ++it) {
        const int first = std::stoi((*it)[1]);
        // An item without a range ends where it begins; 4601-4608 adds eight commands.
        const int last = (*it)[2].matched ? std::stoi((*it)[2]) : first;
        for (int command = first; command <= last; ++command)
            named.insert(command);
    }
    std::set<int> answered;
    // The counter is an int because a 16-bit one would wrap at 0xffff and the loop would not end.
    for (int command = 0; command <= 0xffff; ++command) {
        if (simbroker::QuoteAnswers::serves(static_cast<std::uint16_t>(command)))
            answered.insert(command);
    }
    EXPECT_EQ(named, answered) << sentence;
}

// Every fault the help explains is one the program takes, with the value the help shows.
TEST(SimBrokerCommandLine, EveryFaultInTheHelpIsTaken) {
    BrokerProcess help({"--help"});
    const std::vector<std::string> lines = linesOf(help.output());
    const std::regex faultLine(R"(^  ([a-z-]+)=(P|Nms|F) +\S.*)");
    std::vector<std::string> faults;
    for (const std::string& line : lines) {
        std::smatch m;
        // The placeholder decides the value to try: P gives 0, Nms gives 0ms and F gives 900, so a
        // line for delay=Nms becomes delay=0ms.
        if (std::regex_match(line, m, faultLine))
            faults.push_back(m[1].str() + "=" + (m[2] == "P" ? "0" : m[2] == "Nms" ? "0ms" : "900"));
    }
    // The exact count catches a help line the pattern misses; a fault added to the help changes it
    // here and in the next test.
    EXPECT_EQ(faults.size(), 22u);
    for (const std::string& fault : faults) {
        BrokerProcess broker({"--faults", fault});
        // A trade line as the first output shows that the program took the fault and went on to
        // start.
        EXPECT_EQ(broker.line().rfind("trade 127.0.0.1 ", 0), 0u) << fault;
    }
}

// A fault it does not know, of either side, is answered with the name of every fault the help
// explains, the other side's too, as one --faults list carries both.
TEST(SimBrokerCommandLine, AnUnknownFaultIsAnsweredWithEveryFaultsName) {
    BrokerProcess help({"--help"});
    const std::regex faultLine(R"(^  ([a-z-]+)=(P|Nms|F) +\S.*)");
    std::vector<std::string> names;
    for (const std::string& line : linesOf(help.output())) {
        std::smatch m;
        if (std::regex_match(line, m, faultLine))
            names.push_back(m[1]);
    }
    ASSERT_EQ(names.size(), 22u);
    for (const char* unknown : {"drop", "quote-drop"}) {
        // The known split=0.1 goes first, so the message has to come from the second item of the
        // list.
        BrokerProcess broker({"--faults", std::string("split=0.1,") + unknown + "=0.1"}, true);
        EXPECT_EQ(broker.exitStatus(), 2) << unknown;
        const std::string error = linesOf(broker.errors()).at(0);
        EXPECT_EQ(error.rfind(std::string("hvmb-simbroker: unknown fault '") + unknown + "' (", 0), 0u)
            << error;
        // The characters required on both sides keep delay from being found inside quote-delay,
        // where a hyphen stands before it.
        for (const std::string& name : names)
            EXPECT_TRUE(std::regex_search(error, std::regex("[(:,] " + name + "[,;)]")))
                << unknown << ": " << name;
    }
}

// A switch it does not know or a value it cannot take ends it with status 2, the reason and the
// usage on standard error, before it listens.
TEST(SimBrokerCommandLine, BadInputEndsWithTheReasonAndStatusTwo) {
    // Each reason is the whole first error line after the program's name. Several rows sit on a
    // boundary: delay=2147483648 is one past the largest value taken, and --bogus with no value is
    // still called unknown rather than missing its value.
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--bogus", "1"}, "unknown option --bogus"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--web-port", "0", "--bogus"}, "unknown option --bogus"},
        {{"--log"}, "missing value after --log"},
        {{"--host", "nosuchhost"}, "bad --host nosuchhost (a numeric address, such as 127.0.0.1 or ::1)"},
        {{"--host", "127.0.0.1.5"}, "bad --host 127.0.0.1.5 (a numeric address, such as 127.0.0.1 or ::1)"},
        {{"--quote-port", "70000"}, "bad --quote-port"},
        {{"--trade-port", "12ab"}, "bad --trade-port"},
        {{"--web-port", "-1"}, "bad --web-port"},
        {{"--backup-trade-ports", "17102,"}, "bad --backup-trade-ports (ports separated by commas)"},
        {{"--backup-quote-ports", "70000"}, "bad --backup-quote-ports (ports separated by commas)"},
        {{"--backup-quote-ports"}, "missing value after --backup-quote-ports"},
        {{"--seed", "x1"}, "bad --seed (a number from 0)"},
        {{"--seed", "-3"}, "bad --seed (a number from 0)"},
        {{"--clock", "25:00"}, "bad --clock (HH:MM or HH:MM:SS)"},
        {{"--trade-encoding", "rot13"}, "bad --trade-encoding"},
        {{"--faults", "split=2"}, "fault 'split=2' needs a probability from 0 to 1"},
        {{"--faults", "quote-delay=2s"},
         "quote-delay takes whole milliseconds from 0 to 2147483647 ('quote-delay=200ms')"},
        {{"--faults", "delay=99999999999ms"},
         "delay takes whole milliseconds from 0 to 2147483647 ('delay=200ms')"},
        {{"--faults", "delay=2147483648"},
         "delay takes whole milliseconds from 0 to 2147483647 ('delay=200ms')"},
        {{"--faults", "delay=-5ms"}, "delay takes whole milliseconds from 0 to 2147483647 ('delay=200ms')"},
        {{"--faults", "delay=1.5ms"}, "delay takes whole milliseconds from 0 to 2147483647 ('delay=200ms')"},
        {{"--faults", "quote-split=nan"}, "fault 'quote-split=nan' needs a probability from 0 to 1"},
        {{"--faults", "split=inf"}, "fault 'split=inf' needs a probability from 0 to 1"},
        {{"--faults", "close=1e-1"}, "fault 'close=1e-1' needs a probability from 0 to 1"},
        {{"--faults", "close= 0.5"}, "fault 'close= 0.5' needs a probability from 0 to 1"},
        {{"--faults", "close=-0"}, "fault 'close=-0' needs a probability from 0 to 1"},
        {{"--faults", "split"}, "fault 'split' needs a value ('split=0.2')"},
        {{"--faults", "quote-split"}, "fault 'quote-split' needs a value ('quote-split=0.2')"},
        {{"--faults", "noreply=0.1,delay"}, "fault 'delay' needs a value ('delay=200ms')"},
        {{"--quote-port", " 17001"}, "bad --quote-port"},
        {{"--trade-port", "+17101"}, "bad --trade-port"},
        {{"--web-port", ""}, "bad --web-port"},
        {{"--seed", " 5"}, "bad --seed (a number from 0)"},
        {{"--seed", "+5"}, "bad --seed (a number from 0)"},
        {{"--pass-phrase", ""}, "bad --pass-phrase (it may not be empty)"},
    };
    for (const auto& c : cases) {
        BrokerProcess broker(c.args, true);
        // A program that starts prints its trade and quote lines, so empty output shows the run
        // ended before that.
        EXPECT_EQ(broker.output(), "") << c.reason;
        EXPECT_EQ(broker.exitStatus(), 2) << c.reason;
        const std::vector<std::string> errors = linesOf(broker.errors());
        // This stops the test before the two index reads below could pass the end of the list.
        ASSERT_GE(errors.size(), 2u) << c.reason;
        EXPECT_EQ(errors[0], std::string("hvmb-simbroker: ") + c.reason);
        EXPECT_EQ(errors[1].rfind("usage: hvmb-simbroker ", 0), 0u);
    }
}

}  // namespace
