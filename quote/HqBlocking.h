#pragma once
// The older quote commands that wait for their answer on the quote connection's blocking socket:
// a test request (4601), a raw code chain (4602), a quote-list page (4604), one stock's snapshot
// (4605), the day's minutes (4606), K-line bars (4607), ticks (4608) and a version query (4608).
// The payload builders and reply parsers are plain functions; BlockingQuoteCommands pairs them with
// the connection's synchronous exchange, off the main loop.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "quote/HqResultData.h"
#include "quote/QuoteRecords.h"

class EComm;

std::vector<std::uint8_t> getTestReq();
// The update type is one byte.
std::vector<std::uint8_t> getStockChainReq(std::int32_t setcode, std::int32_t offset, std::int32_t wantnum,
                                           std::int32_t updatetype);
std::vector<std::uint8_t> getCurrStockReq(std::string_view gpcode, std::int32_t setcode);
std::vector<std::uint8_t> getMinuteDataReq(std::string_view gpcode, std::int32_t setcode);
std::vector<std::uint8_t> getAnalyseDataReq(std::string_view gpcode, std::int32_t setcode,
                                            std::int32_t period, std::int32_t mulNum, std::int32_t startxh,
                                            std::int32_t recNum);
std::vector<std::uint8_t> getSCVersionReq(std::int32_t first, std::int32_t major, std::int32_t minor);

// The number of market numbers the reply announces (each one is read and dropped).
std::int32_t getStockChainAsn(std::span<const std::uint8_t> packet);
// Overwrites the snapshot's quote figures up to the five ask volumes from the record at body 8; the
// capital figures keep their values. The change rate follows from the last price and previous close.
void getCurrStockAsn(std::span<const std::uint8_t> packet, SinHqInfo& currHpAns);
// Empties the list first. Each point's change rate is against the previous close of `current`, and
// an index's volumes are divided by 100.
void getMinuteDataAsn(std::span<const std::uint8_t> packet, std::vector<Minute_Unit>& minute_data,
                      const SinHqInfo& current);
// Empties the list first.
void getAnalyseDataAsn(std::span<const std::uint8_t> packet, std::vector<Analyse_Unit>& analyse_data);
struct SCVersion {
    std::int16_t values[4] = {0, 0, 0, 0};
};
SCVersion getSCVersionAsn(std::span<const std::uint8_t> packet);

// Each request waits for its reply on the connection's blocking socket (never on the main loop) and
// answers the exchange's result; each parser reads the connection's last packet.
class BlockingQuoteCommands {
public:
    explicit BlockingQuoteCommands(EComm& comm) : comm_(comm) {}

    HqResultData getTest();
    HqResultData getStockChainReq(std::int32_t setcode, std::int32_t offset, std::int32_t wantnum,
                                  std::int32_t updatetype);
    std::int32_t getStockChainAsn();
    HqResultData getMultiCurrStockDataReq(std::int32_t domain, std::int32_t coltType, std::int32_t startXH,
                                          std::int32_t wantNum, std::int32_t sortType);
    HqResultData getCurrStockReq(std::string_view gpcode, std::int32_t setcode);
    void getCurrStockAsn(SinHqInfo& currHpAns);
    HqResultData getMinuteDataReq(std::string_view gpcode, std::int32_t setcode);
    void getMinuteDataAsn(std::vector<Minute_Unit>& minute_data, const SinHqInfo& current);
    HqResultData getAnalyseDataReq(std::string_view gpcode, std::int32_t setcode, std::int32_t period,
                                   std::int32_t mulNum, std::int32_t startxh, std::int32_t recNum);
    void getAnalyseDataAsn(std::vector<Analyse_Unit>& analyse_data);
    HqResultData getTickDataReq(std::string_view gpcode, std::int32_t setcode, std::int32_t startx,
                                std::int32_t wantnum);
    HqResultData getSCVersionReq(std::int32_t first, std::int32_t major, std::int32_t minor);
    SCVersion getSCVersionAsn();

private:
    EComm& comm_;
};
