#pragma once
// The quote snapshot record and the quote-list exchanges: quotes of a code list (4603), a sorted
// page of a market domain (4604) and a field-masked list (4618).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "quote/QuoteRecords.h"

namespace quote_detail {
class ReplyBody;
}

// The two forms of the 157-byte snapshot record: bytes 40 to 43 and the inside and outside volumes
// differ between the lists and the combined stock page.
enum class SnapshotForm { List, StockPage };
inline constexpr std::size_t kSnapshotRecordSize = 157;

// Whether a code is an index, and how many decimals its prices have.
bool testZS(std::string_view gpcode, std::int32_t setcode);
std::int32_t getDataPre(std::string_view gpcode);

// Reads one snapshot record at a body offset, with the derived figures.
SinHqInfo readQuoteSnapshot(const quote_detail::ReplyBody& body, std::size_t offset, SnapshotForm form);
// The same over an existing record, reusing the storage of its texts and level lists.
void readQuoteSnapshotInto(SinHqInfo& hq, const quote_detail::ReplyBody& body, std::size_t offset,
                           SnapshotForm form);

// Payloads. A code list is a run of 7-character entries: market digit and six-digit code.
std::vector<std::uint8_t> getCombHQReq(std::string_view codeList, std::int32_t wantNum);
std::vector<std::uint8_t> getMultiCurrStockDataReqEx(std::int32_t domain, std::int32_t coltType,
                                                     std::int32_t startXH, std::int32_t wantNum,
                                                     std::int32_t sortType);
std::vector<std::uint8_t> getCombHQMaskReq(std::string_view codeList, std::uint32_t flags,
                                           std::int32_t wantNum);

// Reply parsers over the packet (16-byte header and plain body). A count larger than the records
// present stops at the last whole record.
void getCombHQAns(std::vector<SinHqInfo>& list, std::span<const std::uint8_t> packet);
void getMultiCurrStockDataAsn(std::vector<SinHqInfo>& list, std::int16_t* totalNum,
                              std::span<const std::uint8_t> packet);
// Appends, without emptying the list first.
void getCombHQMaskAns(std::vector<SinHqInfo>& list, std::span<const std::uint8_t> packet);

// Market domains of the 4604 request and their names in the quote list ("" for an unknown one).
std::string_view gridDomainName(std::int32_t domain);
