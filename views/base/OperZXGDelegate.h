#pragma once
// The self-selected stock list as the pages see it. Entries are texts of a market digit followed by
// the six-digit code.

#include <cstdint>
#include <optional>
#include <string>

// How the pages' alerts about the list name a stock: "name(code)", or the code alone for a code the
// market gave no name.
inline std::string zxgStockName(const std::string& gpname, const std::string& gpcode) {
    return gpname.empty() ? gpcode : gpname + "(" + gpcode + ")";
}

class OperZXGDelegate {
public:
    virtual ~OperZXGDelegate() = default;

    // False when the stock is listed already, the market is negative or the code empty.
    virtual bool addStock(const std::string& gpcode, std::int32_t setcode) = 0;
    virtual bool stockIsIn(const std::string& gpcode, std::int32_t setcode) = 0;
    // False when the stock was not listed.
    virtual bool deleteStock(const std::string& gpcode, std::int32_t setcode) = 0;
    // Why the last add or delete answered false although it could have been made: the list could not
    // be saved (in the user's words); empty when that was not the reason.
    virtual std::string zxgSaveFailure() const { return {}; }
    // Every entry (markets 0 to 2), concatenated. These and the counts answer from the list held in
    // memory, kept equal to its file by the adds and deletes: a redraw of the list reads no file.
    virtual std::string getCurrStock() = 0;
    // Up to num entries from the first, concatenated.
    virtual std::string getCurrStock2(std::int32_t first, std::int32_t num) = 0;
    // The number of entries (both the same).
    virtual std::int32_t GetZxgNum() = 0;
    virtual std::int32_t GetZxgNum2() = 0;
    // Re-requests the quote list's rows now and restarts the refresh wait.
    virtual void refreshZxgData() = 0;
    // The entry shown at a row of a page of the list; empty when there is none.
    virtual std::string getStockCode(std::int32_t first, std::int32_t num, std::int32_t index) = 0;
};

// Adds a stock to the list and tells the customer how that went, naming it as shownName. The answer to
// the alert that reports the addition; nothing when the stock was not added (listed already, or the
// list could not be saved).
std::optional<int> addToZixuan(OperZXGDelegate& zxg, const std::string& gpcode, std::int32_t setcode,
                               const std::string& shownName);
