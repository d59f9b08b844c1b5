#pragma once
// The self-selected stock list: the user's own stocks, one entry text each ("<market><code>" for
// markets 0 to 2, "<market>#<code>" above), kept in ZXG.rtf in the base folder and shared by every
// broker and account.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "config/detail/Property.h"

enum class ArchiveSync;

// The market number and code of an entry: before and after the first "#", or the first character
// and the rest when there is none. A market that is not a number reads as 0.
void split_stock_entry(std::string_view entry, std::int32_t& market, std::string& code);

class StockArray {
public:
    // The entries of markets 0 to 2 concatenated (seven characters each for the exchanges' codes,
    // so the text is the quote list's code list), and those of the other markets.
    struct CodeStrings {
        std::string codes;     // under key "0"
        std::string extCodes;  // under key "1"
    };

    // Empty; creates the base folder but does not read the file.
    StockArray();
    // The same over another folder.
    explicit StockArray(std::filesystem::path folder);

    // A file that did not read whole, moved aside once the list was written in its place.
    struct SetAside {
        std::filesystem::path file;  // where it lies now; empty when the list could not be written
        std::size_t kept = 0;        // the entries that could still be read from it
        std::error_code failure;     // why nothing could be written (the damaged file is untouched)
    };

    // Rebuilds the list from the file and answers what the file held; a missing file (or one of no
    // bytes) holds nothing, and an empty file is written in its place without waiting for the disk
    // (a file of an empty list is left as it is). From a damaged file the entries that still read
    // are kept and written, and the damaged file is renamed aside only once they are; when they
    // cannot be written it stays as it is, and every save tries again.
    std::optional<std::vector<std::string>> readData();
    // Writes the main list whole; false when the file could not be written (the old file stays as
    // it was, and saveFailure() says why).
    bool saveData();
    std::error_code saveFailure() const { return saveFailure_; }
    // The damaged file set aside since the last call, once; a damaged file that could not be
    // replaced is noted once for as long as it stays under the list's name.
    std::optional<SetAside> takeSetAside();

    // False for an entry whose code is "null".
    bool addStockCode(std::string_view entry);
    // False for a negative market, an empty code or an entry that is there already.
    bool addStockCode(std::string_view code, std::int32_t market);
    // Reads the file first when the list is empty.
    bool stockInArray(std::int32_t market, std::string_view code);
    // The same from the list in memory alone, for a caller that keeps the list equal to its file.
    bool holds(std::int32_t market, std::string_view code) const;
    bool deleteObject(std::string_view entry);
    bool deleteObjectWithIndex(std::int32_t index);
    // Moves the entry at `from` to position `to`.
    bool setObjectFrom(std::int32_t from, std::int32_t to);
    bool isEmpty() const { return stockCodeArray_.empty(); }
    bool initWithTheArray(const std::vector<std::string>& entries);

    CodeStrings getStockCodeString() const;
    // The first text holds at most `num` entries of markets 0 to 2 from position `start`.
    CodeStrings getStockCodeString2(std::int32_t start, std::int32_t num) const;
    // Entry `index` of the window made of at most `num` entries of markets 0 to 2 from `start`,
    // followed by every entry of the other markets; "" outside the window.
    std::string getStockCode(std::int32_t start, std::int32_t num, std::int32_t index) const;

    std::filesystem::path filePath() const { return theFilePath_ / "ZXG.rtf"; }

    // Every entry in the order of adding; this list is saved.
    const std::vector<std::string>& stockCodeArray() const { return stockCodeArray_; }
    const std::vector<std::string>& stockExtArray() const { return stockExtArray_; }
    const std::filesystem::path& theFilePath() const { return theFilePath_; }

    // The number of entries and whether there are none, kept in step with the main list.
    HVMB_PROPERTY(std::int32_t, nCount, setNCount, 0)
    HVMB_PROPERTY(bool, bIsEmpty, setBIsEmpty, true)
    // The entries of markets 0 to 2.
    HVMB_PROPERTY(std::vector<std::string>, stockArray, setStockArray)

private:
    static std::string entryText(std::string_view code, std::int32_t market);
    // The market lists, count and empty mark follow the main list.
    void rebuild();
    // Empties the main list and its index.
    void clearList();
    bool write(ArchiveSync sync);

    std::optional<SetAside> setAside_;
    // The entries read from a damaged file that still lies under the list's name: the next write
    // sets it aside.
    std::optional<std::size_t> damagedKept_;
    // The damaged file under the list's name was noted as not replaced.
    bool unreplacedNoted_ = false;
    std::error_code saveFailure_;
    std::vector<std::string> stockCodeArray_;
    // The main list's entries, for telling a repeat without walking the list.
    std::unordered_set<std::string> listed_;
    std::vector<std::string> stockExtArray_;
    std::filesystem::path theFilePath_;
};
