#pragma once
// The start-up exchange of the quote connection: host base data (4200, and the older 4600 that the
// site probe sends), the code tables in pages (4210) and the version check (4622), with a
// transport-free driver of the whole sequence.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/StockInfo.h"
#include "quote/HqResultData.h"

// The hub's state that the start-up fills.
struct HqHostBase {
    std::int32_t sysYMD = 0;  // server date, yyyymmdd
    std::int32_t sysHMS = 0;  // server time, hhmmss
    std::int16_t b_yesterday = 0;
    // Plain per-component differences, server minus local; they do not combine into a date by
    // themselves. Use clockOffset to derive the server's date and time.
    std::int32_t yearDiff = 0, monthDiff = 0, dayDiff = 0;
    std::int32_t hourDiff = 0, minuteDiff = 0, secondDiff = 0;
    // Server date and time minus the local one, as one signed span.
    std::chrono::seconds clockOffset{0};
    std::int32_t szStockNum = 0, shStockNum = 0;
    std::int32_t szStockRec = 0, shStockRec = 0;
    std::vector<StockInfo> szStockArray, shStockArray;
};

// The local wall-clock time of the process's time zone.
std::chrono::local_seconds localNow();
// The server's date and time for a local time: local plus the offset, with real month and year ends.
std::chrono::local_seconds serverDateTime(const HqHostBase& base, std::chrono::local_seconds local);
// yyyymmdd and hhmmss of a wall-clock time.
std::int32_t dateNumber(std::chrono::local_seconds t);
std::int32_t clockNumber(std::chrono::local_seconds t);

std::vector<std::uint8_t> getHostBaseDataReqEx();
std::vector<std::uint8_t> getHostBaseDataReq();
std::vector<std::uint8_t> getAllStockChainReq(std::int32_t setcode, std::int32_t offset,
                                              std::int32_t wantnum);
std::vector<std::uint8_t> getSoftVerReq();

// Parsers over the packet (16-byte header and plain body). `local` is the local time the reply
// is compared with.
void getHostBaseDataAnsEx(HqHostBase& base, std::span<const std::uint8_t> packet,
                          std::chrono::local_seconds local);
void getHostBaseDataAns(HqHostBase& base, std::span<const std::uint8_t> packet,
                        std::chrono::local_seconds local);
// Appends each record to the table of its own market; answers the number of records read, which
// stops at the last whole record of the packet.
std::int32_t getAllStockChainAsn(HqHostBase& base, std::span<const std::uint8_t> packet);

struct SoftVersion {
    std::int32_t RESULTSTAT = 0;
    std::int16_t MAJORVER = 0;
    std::int16_t MINORVER = 0;
    std::int8_t QUITFLAG = 0;
};
SoftVersion getSoftVerAns(std::int32_t status, std::span<const std::uint8_t> packet);

// Drives 4200, the code-table pages and 4622 over any transport: the caller sends each payload it
// is given and hands back each reply.
class HqStartupSequence {
public:
    static constexpr std::int32_t kPageSize = 500;
    // Empty pages in a row before the download gives up rather than asking for the same page forever.
    static constexpr int kMaxEmptyPages = 3;

    struct CachedTables {
        std::vector<StockInfo> sz, sh;
    };
    struct Hooks {
        // The day's cached code lists, when there are any.
        std::function<std::optional<CachedTables>()> loadCached;
        std::function<void(const HqHostBase&)> saveTables;
        std::function<std::chrono::local_seconds()> now = localNow;
    };
    enum class State { Idle, HostBase, Tables, Version, Done, Failed };
    // What the last reply taken over was, for a progress display.
    enum class Step { None, HostBase, ShenzhenPage, ShanghaiPage, Version };
    // The tip when the server keeps sending empty code-table pages.
    static constexpr const char* kEmptyPagesText = "行情主站未发来股票代码,请稍后再连接!";

    HqStartupSequence(HqHostBase& base, Hooks hooks);

    // The first payload (4200). `useCache` is false for the main view's repeat after a new day.
    std::vector<std::uint8_t> start(bool useCache = true);
    // The next payload to send, or empty when the sequence has ended (state() says how). A reply
    // that no sane quote server sends (a date that is no date, more records than the reply holds,
    // a negative version...) ends the sequence as a failed reply does. An answer lost (silence, or
    // the connection closed before it came) is asked for once more, the same payload again; a
    // second loss in a row ends the sequence.
    std::vector<std::uint8_t> onReply(std::int32_t status, std::span<const std::uint8_t> packet,
                                      QuoteFailure failure = QuoteFailure::None);
    // The last onReply asked again for an answer lost.
    bool askingAgain() const { return askingAgain_; }
    // The step whose answer is awaited, for the log ("host base data (4200)").
    std::string stepName() const;

    State state() const { return state_; }
    // The command whose reply the sequence waits for; 0 when it waits for none.
    std::uint16_t expectedCommand() const;
    Step lastStep() const { return lastStep_; }
    const std::string& message() const { return message_; }
    // For the log: which step failed and why ("host base data (4200): no answer").
    const std::string& failureDetail() const { return failureDetail_; }
    const SoftVersion& version() const { return version_; }
    // Received of both markets per cent of announced.
    int progress() const;
    bool usedCache() const { return usedCache_; }

private:
    std::vector<std::uint8_t> takeReply(std::int32_t status, std::span<const std::uint8_t> packet,
                                        QuoteFailure failure);
    std::vector<std::uint8_t> nextPageOrVersion();
    std::vector<std::uint8_t> fail(const std::string& why, QuoteFailure failure);
    std::vector<std::uint8_t> failWith(std::string message, const std::string& why);

    HqHostBase& base_;
    Hooks hooks_;
    State state_ = State::Idle;
    Step lastStep_ = Step::None;
    bool useCache_ = true;
    bool usedCache_ = false;
    int emptyPages_ = 0;
    // The payload whose answer is awaited, and whether it is already asked a second time.
    std::vector<std::uint8_t> asked_;
    bool askingAgain_ = false;
    std::string message_;
    std::string failureDetail_;
    SoftVersion version_;
};
