/*
 * Builds the payloads of blocking quote commands, sends them over an EComm connection and decodes
 * the replies. A free request function writes a command number and its fields, a
 * BlockingQuoteCommands method hands the bytes to sendIt, and the matching parser method later
 * decodes whatever getAnsData holds. The two halves share only the connection, so a parser has to
 * run after its own request and before the next exchange.
 */
#include "quote/HqBlocking.h"

#include "quote/EComm.h"
#include "quote/HqFurther.h"
#include "quote/HqSnapshot.h"
#include "quote/detail/ReplyBody.h"
#include "quote/detail/RequestFields.h"
#include "quote/detail/SeriesRecords.h"
#include "runtime/ByteStream.h"

using quote_detail::kBarRecordSize;
using quote_detail::ReplyBody;

namespace {

// The command number has to be the first field of a payload, so the builders start from this
// writer and append the rest in wire order.
ByteWriter command(std::uint16_t code) {
    ByteWriter w;
    w.putU16(code);
    return w;
}

// The market number goes ahead of the code, and the cast keeps its low 16 bits: 1 stays 1, while
// -1 goes out as 65535.
void putStock(ByteWriter& w, std::string_view gpcode, std::int32_t setcode) {
    w.putU16(static_cast<std::uint16_t>(setcode));
    quote_detail::putCode(w, gpcode);
}

}  // namespace

std::vector<std::uint8_t> getTestReq() {
    return std::move(command(4601).bytes());
}

std::vector<std::uint8_t> getStockChainReq(std::int32_t setcode, std::int32_t offset, std::int32_t wantnum,
                                           std::int32_t updatetype) {
    ByteWriter w = command(4602);
    w.putU16(static_cast<std::uint16_t>(setcode));
    w.putU16(static_cast<std::uint16_t>(offset));
    w.putU16(static_cast<std::uint16_t>(wantnum));
    w.putU8(static_cast<std::uint8_t>(updatetype));
    return std::move(w.bytes());
}

std::vector<std::uint8_t> getCurrStockReq(std::string_view gpcode, std::int32_t setcode) {
    ByteWriter w = command(4605);
    putStock(w, gpcode, setcode);
    return std::move(w.bytes());
}

std::vector<std::uint8_t> getMinuteDataReq(std::string_view gpcode, std::int32_t setcode) {
    ByteWriter w = command(4606);
    putStock(w, gpcode, setcode);
    return std::move(w.bytes());
}

std::vector<std::uint8_t> getAnalyseDataReq(std::string_view gpcode, std::int32_t setcode,
                                            std::int32_t period, std::int32_t mulNum, std::int32_t startxh,
                                            std::int32_t recNum) {
    ByteWriter w = command(4607);
    putStock(w, gpcode, setcode);
    // These four follow the stock as 16-bit values in this order, so the list must not be
    // rearranged. Callers keep them within 0 to 65535; a start of 65536 would go out as 0.
    for (std::int32_t v : {period, mulNum, startxh, recNum}) {
        w.putU16(static_cast<std::uint16_t>(v));
    }
    return std::move(w.bytes());
}

std::vector<std::uint8_t> getSCVersionReq(std::int32_t first, std::int32_t major, std::int32_t minor) {
    ByteWriter w = command(4608);
    for (std::int32_t v : {first, major, minor}) {
        w.putU16(static_cast<std::uint16_t>(v));
    }
    return std::move(w.bytes());
}

std::int32_t getStockChainAsn(std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    const std::int16_t n = body.get<std::int16_t>(0);
    // Each market number would become a code record that nothing keeps; the count is the answer.
    return n;
}

void getCurrStockAsn(std::span<const std::uint8_t> packet, SinHqInfo& currHpAns) {
    const SinHqInfo read = readQuoteSnapshot(ReplyBody(packet), 8, SnapshotForm::StockPage);
    // Fields are copied one by one instead of assigning the whole record, because the caller's
    // object may hold figures this reply lacks and a full assignment would replace them.
    currHpAns.setcode = read.setcode;
    currHpAns.gpcode = read.gpcode;
    currHpAns.gpname = read.gpname;
    currHpAns.zsflag = read.zsflag;
    currHpAns.dataPre = read.dataPre;
    currHpAns.closeP = read.closeP;
    currHpAns.openP = read.openP;
    currHpAns.maxP = read.maxP;
    currHpAns.minP = read.minP;
    currHpAns.nowP = read.nowP;
    currHpAns.volume = read.volume;
    currHpAns.nowVol = read.nowVol;
    currHpAns.amount = read.amount;
    currHpAns.inside = read.inside;
    currHpAns.outside = read.outside;
    currHpAns.buyP = read.buyP;
    currHpAns.buyV = read.buyV;
    currHpAns.sellP = read.sellP;
    currHpAns.sellV = read.sellV;
    // No previous close gives no rate (rather than an infinite one).
    currHpAns.zaf = read.closeP > 0 ? (read.nowP - read.closeP) * 100 / read.closeP : 0.0f;
}

// The previous close comes from current, so that record has to be filled beforehand, for example
// by getCurrStockAsn.
void getMinuteDataAsn(std::span<const std::uint8_t> packet, std::vector<Minute_Unit>& minute_data,
                      const SinHqInfo& current) {
    minute_data.clear();
    quote_detail::appendOlderMinutes(ReplyBody(packet), 0, 2, minute_data, current);
}

void getAnalyseDataAsn(std::span<const std::uint8_t> packet, std::vector<Analyse_Unit>& analyse_data) {
    analyse_data.clear();
    ReplyBody body(packet);
    // The loop runs to the count wholeRecords returns rather than to the announced one at offset
    // 0. Records start right after that two-byte count.
    const std::size_t n = body.wholeRecords(2, body.get<std::int16_t>(0), kBarRecordSize);
    for (std::size_t i = 0; i < n; ++i) {
        // Bar i starts at 2 + i * kBarRecordSize, so bar 0 sits at 2. The reference from
        // emplace_back is used up within this statement, before the next growth of the list can
        // invalidate it.
        quote_detail::readBarRecordInto(body, 2 + i * kBarRecordSize, analyse_data.emplace_back());
    }
}

SCVersion getSCVersionAsn(std::span<const std::uint8_t> packet) {
    ReplyBody body(packet);
    SCVersion version;
    for (std::size_t i = 0; i < 4; ++i) {
        // Four signed 16-bit values lie back to back at offsets 0, 2, 4 and 6.
        version.values[i] = body.get<std::int16_t>(2 * i);
    }
    return version;
}

HqResultData BlockingQuoteCommands::getTest() {
    return comm_.sendIt(getTestReq());
}

HqResultData BlockingQuoteCommands::getStockChainReq(std::int32_t setcode, std::int32_t offset,
                                                     std::int32_t wantnum, std::int32_t updatetype) {
    // The :: is needed: inside the class the plain name finds the member first, which hides the
    // free builder.
    return comm_.sendIt(::getStockChainReq(setcode, offset, wantnum, updatetype));
}

std::int32_t BlockingQuoteCommands::getStockChainAsn() {
    return ::getStockChainAsn(comm_.getAnsData());
}

// There is no matching Asn method for this request, nor for getTest and getTickDataReq, so for
// these the class offers only the exchange's result.
HqResultData BlockingQuoteCommands::getMultiCurrStockDataReq(std::int32_t domain, std::int32_t coltType,
                                                             std::int32_t startXH, std::int32_t wantNum,
                                                             std::int32_t sortType) {
    return comm_.sendIt(getMultiCurrStockDataReqEx(domain, coltType, startXH, wantNum, sortType));
}

HqResultData BlockingQuoteCommands::getCurrStockReq(std::string_view gpcode, std::int32_t setcode) {
    return comm_.sendIt(::getCurrStockReq(gpcode, setcode));
}

void BlockingQuoteCommands::getCurrStockAsn(SinHqInfo& currHpAns) {
    ::getCurrStockAsn(comm_.getAnsData(), currHpAns);
}

HqResultData BlockingQuoteCommands::getMinuteDataReq(std::string_view gpcode, std::int32_t setcode) {
    return comm_.sendIt(::getMinuteDataReq(gpcode, setcode));
}

void BlockingQuoteCommands::getMinuteDataAsn(std::vector<Minute_Unit>& minute_data,
                                             const SinHqInfo& current) {
    ::getMinuteDataAsn(comm_.getAnsData(), minute_data, current);
}

HqResultData BlockingQuoteCommands::getAnalyseDataReq(std::string_view gpcode, std::int32_t setcode,
                                                      std::int32_t period, std::int32_t mulNum,
                                                      std::int32_t startxh, std::int32_t recNum) {
    return comm_.sendIt(::getAnalyseDataReq(gpcode, setcode, period, mulNum, startxh, recNum));
}

void BlockingQuoteCommands::getAnalyseDataAsn(std::vector<Analyse_Unit>& analyse_data) {
    ::getAnalyseDataAsn(comm_.getAnsData(), analyse_data);
}

HqResultData BlockingQuoteCommands::getTickDataReq(std::string_view gpcode, std::int32_t setcode,
                                                   std::int32_t startx, std::int32_t wantnum) {
    return comm_.sendIt(getTickDataReqEx(gpcode, setcode, startx, wantnum));
}

HqResultData BlockingQuoteCommands::getSCVersionReq(std::int32_t first, std::int32_t major,
                                                    std::int32_t minor) {
    return comm_.sendIt(::getSCVersionReq(first, major, minor));
}

// The last packet is read as a version answer whichever request produced it, so getSCVersionReq
// must be the latest exchange.
SCVersion BlockingQuoteCommands::getSCVersionAsn() {
    return ::getSCVersionAsn(comm_.getAnsData());
}
