/*
 * Keeps a list of stock entry texts in memory and saves it whole to one archive file. The main
 * list is what gets saved; the index of entries, the two market lists and the count follow it.
 * Reading passes each stored entry through addStockCode, so memory holds one spelling per stock
 * and no repeats. A damaged read leaves a mark that sends the next write down the replacing path,
 * and the outcome waits for takeSetAside. Adding, deleting and moving change memory only, so a
 * caller who wants them kept must save afterwards.
 */
#include "config/StockArray.h"

#include <algorithm>
#include <utility>

#include "config/detail/TextValues.h"
#include "config/localCache.h"
#include "platform/KeyedArchive.h"
#include "platform/UserFolders.h"

namespace {

// The file's root object: the main list.
constexpr std::string_view kListClass = "StockCodeList";
constexpr std::string_view kListKey = "stockCodeArray";

std::int32_t marketOf(std::string_view entry) {
    std::int32_t market = 0;
    std::string code;
    split_stock_entry(entry, market, code);
    return market;
}

}  // namespace

// For example, "31#00700" gives market 31 and code "00700", while "0000001" gives market 0 and
// code "000001".
void split_stock_entry(std::string_view entry, std::int32_t& market, std::string& code) {
    const std::size_t hash = entry.find('#');
    if (hash != std::string_view::npos) {
        market = config_detail::textIntValue(entry.substr(0, hash));
        code = std::string(entry.substr(hash + 1));
        return;
    }
    // substr(0, 1) of an empty text is merely empty, but substr(1) would throw, so the code needs
    // the check.
    market = config_detail::textIntValue(entry.substr(0, 1));
    code = entry.empty() ? std::string() : std::string(entry.substr(1));
}

StockArray::StockArray() : StockArray(localCache::baseFolder()) {}

StockArray::StockArray(std::filesystem::path folder) : theFilePath_(std::move(folder)) {
    // The file operations then fail quietly: reads give an empty list, saves write nothing.
    makeUserFolders(theFilePath_);
}

// Gives each market and code one spelling, which the index lookups rely on: 1 with "600000" is
// "1600000", 31 with "00700" is "31#00700". Without the "#", the latter would read back as market
// 3.
std::string StockArray::entryText(std::string_view code, std::int32_t market) {
    return std::to_string(market) + (market > 2 ? "#" : "") + std::string(code);
}

// Leaves the index alone, so whoever removes an entry from the main list must erase it from
// listed_ too.
void StockArray::rebuild() {
    stockArray_.clear();
    stockExtArray_.clear();
    for (const std::string& entry : stockCodeArray_) {
        (marketOf(entry) > 2 ? stockExtArray_ : stockArray_).push_back(entry);
    }
    nCount_ = static_cast<std::int32_t>(stockCodeArray_.size());
    bIsEmpty_ = stockCodeArray_.empty();
}

// The market lists and count are stale after this until rebuild() runs.
void StockArray::clearList() {
    stockCodeArray_.clear();
    listed_.clear();
}

// Answers the entries as the file spells them, so the result can be longer than the list in
// memory, where repeats and refused entries are dropped. A damaged file that yields no entry
// answers nullopt.
std::optional<std::vector<std::string>> StockArray::readData() {
    std::optional<std::vector<std::string>> read;
    bool damaged = false;
    std::error_code error;
    std::optional<std::string> text = readKeyedArchiveText(filePath());
    if (text && text->empty()) {
        // No bytes hold no list: nothing to keep (a crash right after the unwaited first write).
        text.reset();
    } else if (text) {
        if (std::optional<ArchiveDecoder> root = parseKeyedArchive(*text, kListClass)) {
            std::vector<std::string> entries = root->decodeStrings(kListKey);
            if (!root->failed()) {
                read = std::move(entries);
            }
        }
        // Reached both when the text does not parse and when it parses but its strings fail to
        // decode.
        if (!read) {
            damaged = true;
            read = salvageKeyedStrings(*text, kListClass, kListKey);
        }
    } else if (std::filesystem::exists(std::filesystem::symlink_status(filePath(), error))) {
        // There but not readable as a file (no permission, a folder): still the user's, not ours to replace.
        damaged = true;
        // Empty rather than absent, so that the plain write of an empty list below is not taken.
        read = std::vector<std::string>();
    }
    // Must be set before the writes below, since write() picks its path by it; a sound or missing
    // file clears the mark of an earlier read.
    damagedKept_ = damaged ? std::optional<std::size_t>(read->size()) : std::nullopt;
    clearList();
    if (!read || read->empty()) {
        rebuild();
        // Only a file that did not read is replaced: the quote list asks for an empty list on every
        // row it draws, and each save waits for the disk.
        if (!read) {
            // The list is empty, so losing this write in a crash loses nothing: no wait for the disk.
            write(ArchiveSync::NoWait);
        } else if (damaged) {
            saveData();
        }
        return damaged ? std::nullopt : read;
    }
    stockCodeArray_.reserve(read->size());
    listed_.reserve(read->size());
    for (const std::string& entry : *read) {
        addStockCode(entry);
    }
    // addStockCode has appended to market lists that still held the previous contents, so they are
    // made afresh here.
    rebuild();
    if (damaged) {
        saveData();
    }
    return read;
}

bool StockArray::saveData() {
    return write(ArchiveSync::WaitForDisk);
}

// The sync choice applies only to the plain write; the replacement of a damaged file does not take
// it.
bool StockArray::write(ArchiveSync sync) {
    ArchiveEncoder root{std::string(kListClass)};
    root.encodeStrings(kListKey, stockCodeArray_);
    saveFailure_.clear();
    if (!damagedKept_) {
        return writeKeyedArchive(filePath(), root, kDefaultArchiveRootKey, &saveFailure_, sync);
    }
    // The damaged file keeps its name until the list is written in its place.
    std::filesystem::path aside =
        replaceDamagedArchive(filePath(), root, kDefaultArchiveRootKey, &saveFailure_);
    // An empty path means nothing was replaced; damagedKept_ stays set, so the next write comes
    // this way again.
    if (aside.empty()) {
        // Noted once while the file stays: a later save that fails again is the caller's to tell.
        if (!unreplacedNoted_) {
            setAside_ = SetAside{aside, *damagedKept_, saveFailure_};
            unreplacedNoted_ = true;
        }
        return false;
    }
    // Reads the kept count before the mark is reset. With the mark gone, later saves take the
    // plain path, and a later damaged file can be noted anew.
    setAside_ = SetAside{aside, *damagedKept_, saveFailure_};
    unreplacedNoted_ = false;
    damagedKept_.reset();
    return true;
}

std::optional<StockArray::SetAside> StockArray::takeSetAside() {
    // A plain move would leave the optional engaged and the note would be handed out again.
    return std::exchange(setAside_, std::nullopt);
}

// Splits and respells the text, so "2#000001" is stored as "2000001" and counts as a repeat of it.
bool StockArray::addStockCode(std::string_view entry) {
    std::int32_t market = 0;
    std::string code;
    split_stock_entry(entry, market, code);
    if (code == "null") {
        return false;
    }
    return addStockCode(code, market);
}

bool StockArray::addStockCode(std::string_view code, std::int32_t market) {
    // An entry of a market digit alone names no stock.
    if (market < 0 || code.empty()) {
        return false;
    }
    std::string entry = entryText(code, market);
    // The insert is both the test for a repeat and the registration, so nothing may refuse the
    // entry after it.
    if (!listed_.insert(entry).second) {
        return false;
    }
    stockCodeArray_.push_back(entry);
    (market > 2 ? stockExtArray_ : stockArray_).push_back(std::move(entry));
    nCount_ = static_cast<std::int32_t>(stockCodeArray_.size());
    bIsEmpty_ = false;
    return true;
}

// Not const: while the list is empty each call reads the file, which may also write it.
bool StockArray::stockInArray(std::int32_t market, std::string_view code) {
    if (stockCodeArray_.empty()) {
        readData();
    }
    return holds(market, code);
}

bool StockArray::holds(std::int32_t market, std::string_view code) const {
    return listed_.count(entryText(code, market)) != 0;
}

// Compares the exact stored spelling: "2#000001" does not find "2000001".
bool StockArray::deleteObject(std::string_view entry) {
    const auto found = std::find(stockCodeArray_.begin(), stockCodeArray_.end(), entry);
    if (found == stockCodeArray_.end()) {
        return false;
    }
    // Erased from the index first, because the vector's erase invalidates the iterator.
    listed_.erase(*found);
    stockCodeArray_.erase(found);
    rebuild();
    return true;
}

bool StockArray::deleteObjectWithIndex(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= stockCodeArray_.size()) {
        return false;
    }
    listed_.erase(stockCodeArray_[static_cast<std::size_t>(index)]);
    stockCodeArray_.erase(stockCodeArray_.begin() + index);
    rebuild();
    return true;
}

// `to` is the position after the move: with A B C D, from 0 to 2 gives B C A D. The index needs no
// change, as the same entries remain.
bool StockArray::setObjectFrom(std::int32_t from, std::int32_t to) {
    const auto count = static_cast<std::int32_t>(stockCodeArray_.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return false;
    }
    std::string entry = std::move(stockCodeArray_[static_cast<std::size_t>(from)]);
    stockCodeArray_.erase(stockCodeArray_.begin() + from);
    stockCodeArray_.insert(stockCodeArray_.begin() + to, std::move(entry));
    rebuild();
    return true;
}

bool StockArray::initWithTheArray(const std::vector<std::string>& entries) {
    clearList();
    // Empties the market lists before addStockCode appends to them.
    rebuild();
    for (const std::string& entry : entries) {
        addStockCode(entry);
    }
    return true;
}

namespace {

std::string joined(const std::vector<std::string>& entries, std::size_t start, std::size_t count) {
    std::string text;
    // Comparing i - start with count avoids the sum start + count, which could overflow; a start
    // past the end gives "".
    for (std::size_t i = start; i < entries.size() && i - start < count; ++i) {
        text += entries[i];
    }
    return text;
}

}  // namespace

StockArray::CodeStrings StockArray::getStockCodeString() const {
    return {joined(stockArray_, 0, stockArray_.size()), joined(stockExtArray_, 0, stockExtArray_.size())};
}

StockArray::CodeStrings StockArray::getStockCodeString2(std::int32_t start, std::int32_t num) const {
    std::string codes;
    if (num >= 1 && start >= 0) {
        codes = joined(stockArray_, static_cast<std::size_t>(start), static_cast<std::size_t>(num));
    }
    return {codes, joined(stockExtArray_, 0, stockExtArray_.size())};
}

// With 5 entries of markets 0 to 2, start 3 and num 10, the window is 2: index 0 and 1 give
// positions 3 and 4, and index 2 gives the first entry of the other markets.
std::string StockArray::getStockCode(std::int32_t start, std::int32_t num, std::int32_t index) const {
    if (index < 0) {
        return "";
    }
    std::size_t window = 0;
    if (num >= 1 && start >= 0 && static_cast<std::size_t>(start) < stockArray_.size()) {
        window =
            std::min(static_cast<std::size_t>(num), stockArray_.size() - static_cast<std::size_t>(start));
    }
    const auto at = static_cast<std::size_t>(index);
    if (at < window) {
        return stockArray_[static_cast<std::size_t>(start) + at];
    }
    if (at - window < stockExtArray_.size()) {
        return stockExtArray_[at - window];
    }
    return "";
}
