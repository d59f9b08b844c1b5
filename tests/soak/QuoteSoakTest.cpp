// The quote side of the client against the simulated broker while the broker draws a fault from a
// seed for every request it receives: the hub with its quote connection, the quote start-up, and the
// quote pages asking through their page links (quote lists, index quotes, the stock page and its
// refresh, company information and news, ticks, the pinyin search), served by two quote sites over
// the simulated market. Checks: no crash or hang; every request gets exactly one answer at its page,
// typed records or a failure (also one replaced in the queue by a newer request, or cleared behind
// one that timed out); every request went out as the bytes its call stands for, and the records of
// every good answer are those of the market's answer to that very request; a request answered as
// replaced reached a site only when a page's request came after it (it was given up in flight for
// that one); every start-up ends exactly once; once the faults stop, every kind
// of request and a whole start-up succeed; no memory leaks across rounds.
//
// The short version runs a fixed number of rounds with seed 1. HVMB_SOAK_SECONDS=N runs rounds for N
// seconds instead; HVMB_SOAK_SEED=N picks the seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/localCache.h"
#include "net/PlatformNetTransport.h"
#include "quote/EGetData.h"
#include "quote/HqF10News.h"
#include "quote/HqFurther.h"
#include "quote/HqSnapshot.h"
#include "quote/HqStartup.h"
#include "quote/HqStockPage.h"
#include "quote/QuotePageLink.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/quote/QuoteFakes.h"
#include "tests/soak/SoakSupport.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/SimMarket.h"

namespace {

using simbroker::QuoteFault;
using Clock = std::chrono::steady_clock;
using StartupState = HqStartupSequence::State;

constexpr int kShortRounds = 100;
constexpr int kWarmUpRounds = 20;
// One round in this many is a start-up, alone on the connection as at log-in.
constexpr int kStartupEvery = 10;
constexpr double kFaultChance = 0.25;
// Only a hang takes this long, however loaded the machine.
constexpr auto kHang = std::chrono::seconds(60);

enum Fault { kDelay, kSilence, kClose, kSplit, kTrailing, kBadZlib, kDeadSite, kFaultKinds };
constexpr std::array<const char*, kFaultKinds> kFaultNames = {
    "delay",    "silence", "dropped connection", "split reply", "trailing bytes", "corrupt compression",
    "dead site"};

// The page calls, each from a page of its own; the simulated sites answer ticks (4608) and the pinyin
// search (4616) with an empty body.
enum Page { kList, kIndex, kGrid, kStock, kRefresh, kF10, kF10Text, kNews, kTicks, kPinyin, kPages };
constexpr std::array<const char*, kPages> kPageNames = {
    "quote list",   "index quotes", "sorted page", "stock page", "stock refresh",
    "F10 sections", "F10 text",     "news titles", "ticks",      "pinyin search"};

// The pages that ask below the rank of a page's own request (the index quotes beside it, the
// refresh of what it shows): once written, such a request may be given up for a page's request.
// Every other page asks as the page on show, for what it names (a stock, a page of a list): such a
// request may be given up once written for another page's request that names something else, its
// own page being left.
constexpr bool asksBesideThePage(int page) {
    return page == kIndex || page == kRefresh;
}

using Bytes = std::vector<std::uint8_t>;

// What a page read from an answer, written out so that two readings compare (floats in hex, so that
// equal bits give equal text), and how many items it held.
struct Summary {
    std::string text;
    long long items = 0;
};

void add(std::string& out, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a,", static_cast<double>(v));
    out += buf;
}

Summary summarize(const QuoteRows& r) {
    Summary s{std::to_string(r.totalNum) + ";", static_cast<long long>(r.rows.size())};
    for (const SinHqInfo& row : r.rows) {
        s.text += std::to_string(row.setcode) + row.gpcode + row.gpname + ":";
        add(s.text, row.nowP);
        add(s.text, row.volume);
        add(s.text, row.zaf);
    }
    return s;
}

Summary summarize(const CombDataResult& r) {
    Summary s{std::to_string(r.FLAG) + ";", 0};
    if (r.GGHQ) {
        s.text += "hq" + r.GGHQ->gpcode + ":";
        add(s.text, r.GGHQ->nowP);
        ++s.items;
    }
    if (r.ZST) {
        s.text += "zst" + std::to_string(r.ZST->size()) + ":";
        for (const Minute_Unit& m : *r.ZST) {
            add(s.text, m.now);
        }
        ++s.items;
    }
    if (r.FXT) {
        s.text +=
            "fxt" + std::to_string(r.FXT->size()) + "@" + std::to_string(r.FXTOFFSET.value_or(-1)) + ":";
        for (const Analyse_Unit& bar : *r.FXT) {
            s.text += std::to_string(bar.date) + ",";
            add(s.text, bar.closep);
        }
        ++s.items;
    }
    if (r.TICK) {
        s.text += "tick" + std::to_string(r.TICK->size()) + ":";
        for (const TickInfo& t : *r.TICK) {
            s.text += std::to_string(t.minute) + ",";
        }
        ++s.items;
    }
    if (r.CWSJ) {
        s.text += "cwsj:";
        add(s.text, r.CWSJ->J_zgb);
        ++s.items;
    }
    if (r.GBBQ) {
        s.text += "gbbq" + std::to_string(r.GBBQ->size());
        ++s.items;
    }
    return s;
}

Summary summarize(const std::vector<F10Title_Unit>& sections) {
    Summary s{{}, static_cast<long long>(sections.size())};
    for (const F10Title_Unit& t : sections) {
        s.text += t.sTitle + "|" + t.sFilePath + "|" + std::to_string(t.nOffset) + "|" +
                  std::to_string(t.nLength) + ";";
    }
    return s;
}

Summary summarize(const std::string& text) {
    return {text, static_cast<long long>(text.size())};
}

Summary summarize(const InfoTitleResult& r) {
    Summary s{std::to_string(r.TOTALNUM) + ";", r.TITLENUM};
    for (const MineInfo& m : r.INFOTITLE.value_or(std::vector<MineInfo>())) {
        s.text += std::to_string(m.rec_ID) + m.theTitle + ";";
    }
    return s;
}

Summary summarize(const std::vector<TickInfo>& ticks) {
    Summary s{{}, static_cast<long long>(ticks.size())};
    for (const TickInfo& t : ticks) {
        s.text += std::to_string(t.minute) + ",";
        add(s.text, t.nowPrice);
    }
    return s;
}

Summary summarize(const PyxgResult& r) {
    Summary s{std::to_string(r.NUM) + ";", static_cast<long long>(r.STOCK.size())};
    for (const ProcessInfo& p : r.STOCK) {
        s.text += p.gpcode + ";";
    }
    return s;
}

// What a site answered to one request.
struct SiteAnswer {
    std::vector<std::uint8_t> payload;
    simbroker::QuoteReply reply;
};

// The broker's side, shared by both quote sites: draws a fault for every request a site receives (on
// that site's thread, just before the site answers it), and keeps each answer that the market gives.
class FaultyQuoteBroker {
public:
    explicit FaultyQuoteBroker(std::uint64_t seed) : rng_(seed) {}

    static int key(int window, int reqIndex) { return window << 16 | reqIndex; }

    void received(simbroker::QuoteListener& site) {
        int delayMs = 0;
        {
            std::lock_guard lock(mutex);
            ++arrivals;
            const bool fault = faultsOn && std::uniform_real_distribution<>(0, 1)(rng_) < kFaultChance;
            const int kind = fault ? std::uniform_int_distribution<>(0, kFaultKinds - 1)(rng_) : -1;
            if (!fault) {
                return;
            }
            ++injected[kind];
            // What the site does to the reply; a delay is kept here, and the dead site takes the next
            // connect.
            static constexpr std::array<QuoteFault, kFaultKinds> kSiteFaults = {
                QuoteFault::None,     QuoteFault::Silence, QuoteFault::Close, QuoteFault::Split,
                QuoteFault::Trailing, QuoteFault::BadZlib, QuoteFault::Close};
            site.injectFault(kSiteFaults[kind]);
            if (kind == kDelay) {
                delayMs = std::uniform_int_distribution<>(20, 150)(rng_);
            }
            if (kind == kDeadSite) {
                deadConnects = 1;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }

    void answered(const simbroker::QuoteRequestRecord& request, const simbroker::QuoteReply& reply) {
        std::lock_guard lock(mutex);
        answers[key(request.mainID, request.assisID)] = {request.payload, reply};
    }

    std::atomic<bool> faultsOn{false};
    std::map<int, SiteAnswer> answers;  // by window and request index
    std::atomic<int> deadConnects{0};
    std::mutex mutex;
    std::array<int, kFaultKinds> injected{};
    long long arrivals = 0;

private:
    std::mt19937_64 rng_;
};

// 10:30 local time on the simulated market's day, so that no run begins in the servers' pre-open
// window (08:31 to 08:59), where time-outs are handled apart, whatever the time of the real run.
std::int64_t tradingMorning() {
    std::tm morning{};
    morning.tm_year = 2026 - 1900;
    morning.tm_mon = 11;
    morning.tm_mday = 14;
    morning.tm_hour = 10;
    morning.tm_min = 30;
    morning.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&morning));
}

// The platform transport with a clock that the soak moves on, counting the connections it opens.
class SoakQuoteTransport : public CountingTransport<PlatformNetTransport> {
public:
    std::unique_ptr<NetSocket> createSocket(NetSocketDelegate& delegate) override {
        ++connects;
        return CountingTransport::createSocket(delegate);
    }
    std::int64_t now() override { return clock; }
    std::int64_t clock = tradingMorning();
    int connects = 0;
};

// The hub's application clock at the transport's starting time, 10:30 of the market's day.
EGetData::Settings morningClock() {
    EGetData::Settings settings;
    settings.localNow = [] {
        using namespace std::chrono;
        return local_days{year{2026} / 12 / 14} + hours{10} + minutes{30};
    };
    return settings;
}

// The hub, giving the dead site for the next connect while the broker says so, its site changes
// counted.
class SoakQuoteHub : public EGetData {
public:
    SoakQuoteHub(std::unique_ptr<EComm> comm, FaultyQuoteBroker& broker)
        : EGetData(std::move(comm), nullptr, morningClock()), broker_(broker) {}
    bool GetHqLoginSite(bool lastFlag, TradeSiteAddress& site) override {
        if (!EGetData::GetHqLoginSite(lastFlag, site)) {
            return false;
        }
        int dead = broker_.deadConnects;
        if (dead > 0 && broker_.deadConnects.compare_exchange_strong(dead, dead - 1)) {
            site = deadSite;
            ++deadConnects;
        }
        return true;
    }
    void dealChangeNextHqSite() override {
        ++siteSwitches;
        EGetData::dealChangeNextHqSite();
    }
    TradeSiteAddress deadSite;
    int deadConnects = 0;
    int siteSwitches = 0;

private:
    FaultyQuoteBroker& broker_;
};

// A list parser as a reading of a packet into rows.
template <class Parser>
auto readRows(Parser parser) {
    return [parser](const Bytes& packet) {
        QuoteRows rows;
        parser(rows.rows, packet);
        return rows;
    };
}

// One page request and what reached its page.
struct Sent {
    Page page = kList;
    std::int16_t window = 0;
    std::int16_t reqIndex = 0;
    Bytes payload;  // the bytes the call stands for
    // What the page would read from a packet of the site's answer.
    std::function<Summary(const Bytes& packet)> readSite;
    int answers = 0;
    bool replied = false;
};

struct Figures {
    int rounds = 0;
    int requests = 0;
    int replies = 0;
    int timeOuts = 0;
    int unreadable = 0;
    int replaced = 0;
    int gaveWay = 0;
    int leftGaveWay = 0;
    int notConnected = 0;
    long long itemsRead = 0;
    int startups = 0;
    int startupsDone = 0;
    int startupsFailed = 0;
    int recoveryRetries = 0;
    std::vector<std::string> problems;
};

class QuoteSoak : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < sites.size(); ++i) {
            simbroker::QuoteListener::Options options;
            options.log = [this, i](const simbroker::QuoteRequestRecord&) { broker.received(sites[i]); };
            sites[i].setResponder([this, answer = simbroker::marketResponder(market)](
                                      const simbroker::QuoteRequestRecord& request) {
                simbroker::QuoteReply reply = answer(request);
                broker.answered(request, reply);
                return reply;
            });
            std::string error;
            ASSERT_TRUE(sites[i].start(options, error)) << error;
        }
        // A port that was free a moment ago: nothing listens there.
        simbroker::QuoteListener gone;
        std::string error;
        ASSERT_TRUE(gone.start({}, error)) << error;
        hub.deadSite = {"127.0.0.1", gone.port()};
        gone.stop();

        hub.InitHqInfo();
        hub.InitClientInfo();
        std::vector<TradeSite> list;
        for (const auto& site : sites) {
            TradeSite entry;
            entry.setIp("127.0.0.1");
            entry.setNport(site.port());
            list.push_back(entry);
        }
        hub.clientinfos()->localhqsites().setTradesites(list);
        hub.clientinfos()->localhqsites().setNlastindex(0);
        comm().menuDelegate = &mainView;
        for (int page = 0; page < kPages; ++page) {
            pages_.push_back(std::make_unique<QuotePageLink>(hub));
        }
    }

    void TearDown() override {
        for (auto& site : sites) {
            site.stop();
        }
    }

    EComm& comm() { return *hub.g_pEComm(); }

public:
    void problem(std::string text) { figures.problems.push_back(std::move(text)); }

    // The answer to the request `serial`: the page read `got` from it when it is good.
    void answered(int serial, QuoteFailure failure, const Summary& got) {
        ++deliveries_;
        const auto it = open_.find(serial);
        if (it == open_.end()) {
            problem("an answer to no open request: " + std::to_string(serial));
            return;
        }
        Sent& s = it->second;
        const std::string what = std::string(kPageNames[s.page]) + " " + std::to_string(serial);
        if (++s.answers > 1) {
            problem("a second answer to " + what);
        }
        std::optional<SiteAnswer> site;
        {
            std::lock_guard lock(broker.mutex);
            const auto a = broker.answers.find(FaultyQuoteBroker::key(s.window, s.reqIndex));
            if (a != broker.answers.end()) {
                site = a->second;
            }
        }
        switch (failure) {
            case QuoteFailure::None: {
                // The request went out as its call means, and the page read what it would read from
                // the site's answer to this very request.
                if (!site || site->payload != s.payload) {
                    problem("a reply to " + what + " that no site gave to its request");
                    return;
                }
                Bytes packet(16, 0);
                packet[10] = static_cast<std::uint8_t>(site->reply.command);
                packet[11] = static_cast<std::uint8_t>(site->reply.command >> 8);
                packet.insert(packet.end(), site->reply.body.begin(), site->reply.body.end());
                if (s.readSite(packet).text != got.text) {
                    problem("a wrong reply to " + what);
                    return;
                }
                s.replied = true;
                ++figures.replies;
                figures.itemsRead += got.items;
                break;
            }
            case QuoteFailure::TimedOut:
                ++figures.timeOuts;
                break;
            case QuoteFailure::Unreadable:
            case QuoteFailure::OutOfStep:
                ++figures.unreadable;  // a reply that could not be read
                break;
            case QuoteFailure::Replaced:
                if (!site) {
                    ++figures.replaced;
                } else if (!pageAskedAfter(serial)) {
                    problem("a request given up after it reached a site, with no page asking after it: " +
                            what);
                } else if (asksBesideThePage(s.page)) {
                    // Given up in flight for a page's request waiting behind it.
                    ++figures.gaveWay;
                } else {
                    // Given up in flight for another page's request: its own page was left.
                    ++figures.leftGaveWay;
                }
                break;
            case QuoteFailure::NotConnected:
            case QuoteFailure::Closed:
                ++figures.notConnected;
                break;
            default:
                problem("an unexpected failure of " + what + ": " +
                        std::to_string(static_cast<int>(failure)));
        }
    }

    // A page's request, which a request in flight may give way to, was made after the request
    // `serial` in its round.
    bool pageAskedAfter(int serial) const {
        return std::any_of(open_.upper_bound(serial), open_.end(),
                           [](const auto& entry) { return !asksBesideThePage(entry.second.page); });
    }

    const simbroker::SimStock& pickStock(std::mt19937_64& rng) {
        const auto& table = market.market(static_cast<int>(rng() % 2));
        for (;;) {
            const auto& stock = table[rng() % table.size()];
            if (!stock.index) {
                return stock;
            }
        }
    }

    // Makes one call from its page: `payload` is what the call stands for, parse reads a packet the
    // way the page's records come from it.
    template <class Records, class Call, class Parse>
    int ask(Page page, Bytes payload, Call call, Parse parse) {
        const int serial = ++serial_;
        Sent& s = open_[serial];
        s.page = page;
        s.window = pages_[page]->windowIndex();
        s.payload = std::move(payload);
        s.readSite = [parse](const Bytes& packet) { return summarize(parse(packet)); };
        ++figures.requests;
        call(*pages_[page], [this, serial](QuoteAnswer<Records> answer) {
            answered(serial, answer.failure, answer.ok() ? summarize(answer.records) : Summary{});
        });
        // Entries of the map stay put; a request failed inside the call has its answer already.
        s.reqIndex = pages_[page]->lastRequestIndex();
        return serial;
    }

    // Sends one page request with fields drawn from rng. Answers its serial number.
    int send(Page page, std::mt19937_64& rng) {
        using Link = QuotePageLink;
        const auto& stock = pickStock(rng);
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<>(low, high)(rng); };
        switch (page) {
            case kList: {
                const int count = pick(1, 8);
                std::string codes;
                for (int i = 0; i < count; ++i) {
                    const auto& s = pickStock(rng);
                    codes += std::to_string(s.setcode) + s.code;
                }
                return ask<QuoteRows>(
                    page, getCombHQReq(codes, count),
                    [codes](Link& link, Link::Reply<QuoteRows> reply) { link.requestQuotes(codes, reply); },
                    readRows(getCombHQAns));
            }
            case kIndex:
                return ask<QuoteRows>(
                    page, getCombHQReq(QuotePageLink::kIndexCodeList, 8),
                    [](Link& link, Link::Reply<QuoteRows> reply) { link.requestIndexQuotes(reply); },
                    readRows(getCombHQAns));
            case kGrid: {
                // The smaller domains: the simulated site prices every code of a domain for each page.
                static constexpr std::int32_t kDomains[] = {1, 3, 7, 9, 12, 14};
                GridInfo grid;
                grid.grid_domain = kDomains[rng() % std::size(kDomains)];
                grid.coltype = pick(0, 14);
                grid.startxh = pick(0, 100);
                grid.wantnum = pick(20, 80);
                grid.sorttype = pick(0, 1);
                return ask<QuoteRows>(
                    page,
                    getMultiCurrStockDataReqEx(grid.grid_domain, grid.coltype, grid.startxh, grid.wantnum,
                                               grid.sorttype),
                    [grid](Link& link, Link::Reply<QuoteRows> reply) { link.requestQuotePage(grid, reply); },
                    [](const Bytes& packet) {
                        QuoteRows rows;
                        getMultiCurrStockDataAsn(rows.rows, &rows.totalNum, packet);
                        return rows;
                    });
            }
            case kStock:
            case kRefresh: {
                static constexpr std::uint32_t kSections[] = {
                    kCombSnapshot, kCombMinutes, kCombBars, kCombTicks, kCombFinance, kCombCapitalChanges};
                CombDataRequest r;
                r.setcode = stock.setcode;
                for (const auto section : kSections) {
                    r.flags |= pick(0, 1) != 0 ? static_cast<std::int32_t>(section) : 0;
                }
                r.flags = r.flags != 0 ? r.flags : static_cast<std::int32_t>(kCombSnapshot);
                r.period = pick(0, 6);
                r.recNum = pick(50, 280);
                r.tickWantnum = 30;
                r.wParam = pick(0, 2);
                const auto read = [](const Bytes& packet) { return getCombDataAns(1, packet); };
                if (page == kRefresh) {
                    r.flags = static_cast<std::int32_t>(kCombSnapshot | kCombTicks);
                    return ask<CombDataResult>(
                        page, getCombDataReq(stock.code, r),
                        [code = stock.code, r](Link& link, Link::Reply<CombDataResult> reply) {
                            link.requestStockRefresh(code, r, reply);
                        },
                        read);
                }
                return ask<CombDataResult>(
                    page, getCombDataReqEx(stock.code, r),
                    [code = stock.code, r](Link& link, Link::Reply<CombDataResult> reply) {
                        link.requestStockPage(code, r, reply);
                    },
                    read);
            }
            case kF10Text: {
                const auto sections = market.f10Sections(stock);
                if (!sections.empty()) {
                    const auto& chosen = sections[rng() % sections.size()];
                    F10Title_Unit section;
                    section.sFilePath = chosen.path;
                    section.nOffset = chosen.offset;
                    section.nLength = chosen.length;
                    return ask<std::string>(
                        page,
                        getF10TxtReqEx(stock.code, stock.setcode, 0, section.sFilePath, section.nOffset,
                                       section.nLength),
                        [code = stock.code, setcode = stock.setcode, section](
                            Link& link, Link::Reply<std::string> reply) {
                            link.requestF10Text(code, setcode, section, reply);
                        },
                        [](const Bytes& packet) { return getF10TxtAsnEx(packet); });
                }
                [[fallthrough]];  // a stock without sections: its section list instead
            }
            case kF10:
                return ask<std::vector<F10Title_Unit>>(
                    page, getF10CFGReq_ALL(stock.code, stock.setcode),
                    [code = stock.code, setcode = stock.setcode](
                        Link& link, Link::Reply<std::vector<F10Title_Unit>> reply) {
                        link.requestF10Sections(code, setcode, reply);
                    },
                    [](const Bytes& packet) {
                        std::vector<F10Title_Unit> sections;
                        getF10CFGAsn_ALL(packet, sections);
                        return sections;
                    });
            case kNews: {
                InfoTitleQuery query;
                query.wantnum = pick(5, 30);
                query.gpcode = stock.code;
                query.setcode = stock.setcode;
                return ask<InfoTitleResult>(
                    page, getInfoTitleDataReq(3, 0, query.wantnum, stock.code, stock.setcode, "", ""),
                    [query](Link& link, Link::Reply<InfoTitleResult> reply) {
                        link.requestInfoTitles(query, reply);
                    },
                    [](const Bytes& packet) { return getInfoTitleDataAns(1, packet); });
            }
            case kTicks:
                return ask<std::vector<TickInfo>>(
                    page, getTickDataReqEx(stock.code, stock.setcode, 0, 50),
                    [code = stock.code, setcode = stock.setcode](Link& link,
                                                                 Link::Reply<std::vector<TickInfo>> reply) {
                        link.requestTicks(code, setcode, 0, 50, reply);
                    },
                    [](const Bytes& packet) {
                        std::vector<TickInfo> ticks;
                        getTIckDaraAns(packet, ticks);
                        return ticks;
                    });
            default: {
                const std::string typed = stock.spell.substr(0, static_cast<std::size_t>(pick(1, 3)));
                return ask<PyxgResult>(
                    page, getPYXGReq(typed),
                    [typed](Link& link, Link::Reply<PyxgResult> reply) {
                        link.requestPinyinSearch(typed, reply);
                    },
                    [](const Bytes& packet) {
                        PyxgResult result;
                        getPYXGAns(1, packet, result);
                        return result;
                    });
            }
        }
    }

    void startUp(bool useCache) {
        ++figures.startups;
        startupRunning_ = true;
        startupEnds_ = 0;
        hub.StartHqStartup(useCache, [this](StartupState state) {
            ++deliveries_;
            ++startupEnds_;
            startupRunning_ = false;
            startupState_ = state;
        });
    }

    // After a start-up: it ended once, and a finished one holds both code tables.
    void checkStartup() {
        if (startupEnds_ != 1) {
            problem("a start-up ended " + std::to_string(startupEnds_) + " times");
        }
        if (startupState_ == StartupState::Done) {
            ++figures.startupsDone;
            if (hub.quoteHost().szStockArray.size() != market.market(0).size() ||
                hub.quoteHost().shStockArray.size() != market.market(1).size()) {
                problem("a finished start-up without the whole code tables");
            }
        } else {
            ++figures.startupsFailed;
        }
    }

    // Nothing in flight, waiting, connecting or starting up: whatever will be answered has been.
    bool quiet() {
        return !comm().isRequestInFlight() && comm().queuedRequests() == 0 && !comm().bconnflag &&
               !startupRunning_;
    }

    long long progress() {
        std::lock_guard lock(broker.mutex);
        return deliveries_ + broker.arrivals;
    }

    // Runs the loop until something happens (a delivery, a request reaching a site) or the
    // connection is quiet: true; false once nothing more can happen before the clock moves on (both
    // sites have handled all that reached them and nothing moves any more). A slow answer on a loaded
    // machine is no quiet time.
    bool waitForProgress(Clock::time_point deadline) {
        const long long seen = progress();
        const Wait wait =
            runUntilDoneOrIdle([&] { return quiet() || progress() != seen; },
                               [this] {
                                   std::array<std::uint64_t, 2> marks{};
                                   for (std::size_t i = 0; i < sites.size(); ++i) {
                                       marks[i] = sites[i].mark();
                                   }
                                   return std::function<bool()>([this, marks] {
                                       return sites[0].caughtUp(marks[0]) && sites[1].caughtUp(marks[1]);
                                   });
                               },
                               [this] { return std::make_pair(progress(), transport.events()); },
                               [this] { return transport.connecting(); }, deadline);
        return wait != Wait::Idle;
    }

    // Runs the loop until the connection is quiet; moves the clock on whenever nothing has happened
    // for a while, so that the watchdog sees the request overdue: first by the moment a request may
    // give way in (an overdue one ends timed out instead), then past the time-out. False on a hang.
    bool settle() {
        const auto deadline = Clock::now() + kHang;
        runMainLoopFor(0.005);
        runMainLoopUntilPostedCallsRan();
        bool momentPassed = false;
        while (!quiet()) {
            if (Clock::now() > deadline) {
                return false;
            }
            if (waitForProgress(deadline)) {
                momentPassed = false;
                continue;
            }
            transport.clock += momentPassed ? comm().njobtimeout + 1 : EComm::kSideYieldSeconds;
            momentPassed = !momentPassed;
            comm().watchdogTick();
        }
        return true;
    }

    // Every request of the round answered exactly once.
    void closeRound() {
        for (const auto& [serial, s] : open_) {
            if (s.answers == 0) {
                problem("no answer to " + std::string(kPageNames[s.page]) + " " + std::to_string(serial));
            }
        }
        open_.clear();
        std::lock_guard lock(broker.mutex);
        broker.answers.clear();
    }

    // One round: a start-up on its own, or a burst of one to three page requests, sometimes with a
    // moment for the connection between them.
    void round(std::mt19937_64& rng) {
        if (figures.rounds % kStartupEvery == kStartupEvery - 1) {
            startUp(rng() % 2 == 0);
        } else {
            const int burst = std::uniform_int_distribution<>(1, 3)(rng);
            for (int i = 0; i < burst; ++i) {
                send(static_cast<Page>(rng() % kPages), rng);
                if (rng() % 3 == 0) {
                    runMainLoopFor(0.002);
                }
            }
        }
        ASSERT_TRUE(settle()) << "hang in round " << figures.rounds;
        if (figures.rounds % kStartupEvery == kStartupEvery - 1) {
            checkStartup();
        }
        closeRound();
        ++figures.rounds;
    }

    // A start-up that downloads both tables, without faults: the hub's state is then the same at
    // each heap measurement.
    void cleanStartup() {
        const bool faults = broker.faultsOn.exchange(false);
        startUp(false);
        ASSERT_TRUE(settle()) << "hang in a start-up without faults";
        ASSERT_EQ(startupState_, StartupState::Done) << hub.hqStartup()->message();
        checkStartup();
        // The tables' write runs on a worker from a copy of them: measured with or without that copy,
        // the heap would differ by the tables' size.
        localCache::waitForSaves();
        broker.faultsOn = faults;
    }

    // After the faults: the first request may still meet the last fault's stray bytes; from then on
    // every kind of request gets its reply and a whole start-up finishes.
    void recover(std::mt19937_64& rng) {
        broker.faultsOn = false;
        broker.deadConnects = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int id = send(kList, rng);
            ASSERT_TRUE(settle()) << "hang after the faults stopped";
            const bool ok = open_[id].replied;
            closeRound();
            if (ok) {
                break;
            }
            ++figures.recoveryRetries;
        }
        for (int page = 0; page < kPages; ++page) {
            const int id = send(static_cast<Page>(page), rng);
            ASSERT_TRUE(settle()) << "hang after the faults stopped";
            EXPECT_TRUE(open_[id].replied)
                << "no reply to a " << kPageNames[page] << " request after recovery";
            closeRound();
        }
        cleanStartup();
    }

    void print(double seconds, std::uint64_t seed, const SoakHeap& heap) {
        std::lock_guard lock(broker.mutex);
        std::printf("soak: quote: seed %llu, %d rounds in %.1f s\nsoak: quote: faults injected:",
                    static_cast<unsigned long long>(seed), figures.rounds, seconds);
        for (int f = 0; f < kFaultKinds; ++f) {
            std::printf(" %s %d%s", kFaultNames[f], broker.injected[f], f + 1 < kFaultKinds ? "," : "\n");
        }
        std::printf(
            "soak: quote: page requests %d, answered once each %d (replies %d, failures %d: time-outs %d, "
            "unreadable %d, replaced while waiting %d, given up in flight for a page %d, given up in flight "
            "for another page, their own left, %d, not connected %d); items read from the replies %lld\n",
            figures.requests,
            figures.replies + figures.timeOuts + figures.unreadable + figures.replaced + figures.gaveWay +
                figures.leftGaveWay + figures.notConnected,
            figures.replies,
            figures.timeOuts + figures.unreadable + figures.replaced + figures.gaveWay + figures.leftGaveWay +
                figures.notConnected,
            figures.timeOuts, figures.unreadable, figures.replaced, figures.gaveWay, figures.leftGaveWay,
            figures.notConnected, figures.itemsRead);
        std::printf(
            "soak: quote: start-ups %d (finished %d, failed %d); connects %d (reconnects %d, to the dead "
            "site "
            "%d), site switches %d, refreshes asked of the main view %d, retries after the faults "
            "stopped %d\n",
            figures.startups, figures.startupsDone, figures.startupsFailed, transport.connects,
            std::max(0, transport.connects - 1), hub.deadConnects, hub.siteSwitches, mainView.refreshes,
            figures.recoveryRetries);
        if (heap.start >= 0) {
            std::printf(
                "soak: quote: heap in use after warm-up %lld bytes, at the end %lld bytes (%lld bytes per "
                "request the sites received since; leak check every 50 rounds)\n",
                heap.start, heap.end, heap.perRequest());
        }
        std::fflush(stdout);
    }

    TemporaryDataHome home;  // the hub keeps its code tables and site choice there
    simbroker::SimMarket market{1, [] { return simbroker::SimClock{20261214, 103000}; }};
    FaultyQuoteBroker broker{soakSeed()};
    std::array<simbroker::QuoteListener, 2> sites;
    SoakQuoteTransport transport;
    FakeMainView mainView;
    SoakQuoteHub hub{std::make_unique<EComm>(transport, false), broker};
    // One page for each call, gone before the hub.
    std::vector<std::unique_ptr<QuotePageLink>> pages_;
    Figures figures;

private:
    std::map<int, Sent> open_;  // by serial number
    int serial_ = 0;
    long long deliveries_ = 0;
    bool startupRunning_ = false;
    int startupEnds_ = 0;
    StartupState startupState_ = StartupState::Idle;
};

TEST_F(QuoteSoak, EveryRequestAnsweredOnceAndTheConnectionRecoversUnderFaults) {
    const std::uint64_t seed = soakSeed();
    const std::uint64_t seconds = soakSeconds();
    std::mt19937_64 rng(seed ^ 0x9107e);
    const auto start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    // The start-up comes first, without faults, as at log-in.
    cleanStartup();
    ASSERT_FALSE(HasFatalFailure());
    broker.faultsOn = true;

    const SoakHeap heap = runSoak(
        seconds, kShortRounds, kWarmUpRounds,
        [&] {
            round(rng);
            for (auto& site : sites) {
                site.clearRequests();  // the soak counts arrivals itself; the record would only grow
            }
            return !HasFatalFailure();
        },
        // Each measurement follows a whole start-up, so that the code tables weigh the same in both.
        [&] { cleanStartup(); },
        [&] {
            std::lock_guard lock(broker.mutex);
            return broker.arrivals;
        },
        [&] { recover(rng); });
    print(elapsed(), seed, heap);
    expectHeapFlat(heap);
    for (const auto& problem : figures.problems) {
        ADD_FAILURE() << problem;
    }
    EXPECT_GT(figures.replies, figures.requests / 3) << "the sites answered too little to prove anything";
}

}  // namespace
