/*
 * Checks how StockArray keeps a list of market-and-code entries in memory and in the keyed archive
 * ZXG.rtf, and what it does when that file is missing, empty, damaged or cannot be written. The
 * tests that touch the disk make a temporary folder before they construct a StockArray, because
 * the object works in that folder. Files are mostly written past StockArray, so that they can hold
 * repeats and malformed entries, and then go through readData. A second StockArray on the same
 * folder plays the next start of the program: it shares nothing with the first but the file, so
 * what it reads is what was really saved.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "config/StockArray.h"
#include "platform/KeyedArchive.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/platform/SmallFilesystem.h"

namespace {

using Entries = std::vector<std::string>;

// Encodes the archive directly instead of through saveData, so the file can hold entries that
// addStockCode would refuse. The assertion returns from this helper only: a test whose file could
// not be written is marked failed but still runs on.
void writeList(const std::filesystem::path& file, const Entries& entries) {
    ArchiveEncoder root{"StockCodeList"};
    root.encodeStrings("stockCodeArray", entries);
    ASSERT_TRUE(writeKeyedArchive(file, root));
}

TEST(StockArrayTest, SplitsEntriesAtTheFirstHashOrAfterTheFirstCharacter) {
    struct Case {
        const char* entry;
        std::int32_t market;
        const char* code;
    };
    // With a hash, the text before the first one is the market, so "3#a#b" gives market 3 and code
    // "a#b". Without one, the first character is the market and the rest the code, so "1600000"
    // gives 1 and "600000". A market that is no number, as in "x123" or "#abc", counts as 0, and
    // so does an empty entry.
    const Case cases[] = {
        {"12#0700", 12, "0700"}, {"0000001", 0, "000001"}, {"1600000", 1, "600000"}, {"5#00700", 5, "00700"},
        {"x123", 0, "123"},      {"#abc", 0, "abc"},       {"3#a#b", 3, "a#b"},      {"", 0, ""},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a split that leaves its output untouched fails, even where the
        // expected market is 0.
        std::int32_t market = -7;
        std::string code;
        split_stock_entry(c.entry, market, code);
        EXPECT_EQ(market, c.market) << c.entry;
        EXPECT_EQ(code, c.code) << c.entry;
    }
}

TEST(StockArrayTest, EntriesAreBuiltByMarketAndKeptOnce) {
    TemporaryDataHome home;
    StockArray list;
    EXPECT_EQ(list.theFilePath(), home.path() / "hvmb_macosx");
    EXPECT_EQ(list.filePath(), home.path() / "hvmb_macosx" / "ZXG.rtf");
    EXPECT_TRUE(std::filesystem::is_directory(list.theFilePath()));
    EXPECT_TRUE(list.bIsEmpty());

    // Market 1 becomes a one-digit prefix, "1" + "600000", while market 5 takes the hash form
    // "5#00700". The overload with one argument takes an entry that is already built.
    EXPECT_TRUE(list.addStockCode("600000", 1));
    EXPECT_TRUE(list.addStockCode("00700", 5));
    EXPECT_TRUE(list.addStockCode("2000001"));
    // Splits into market 1 and the code "null", which is refused as if there were no code. The
    // next line shows a negative market refused too.
    EXPECT_FALSE(list.addStockCode("1null"));
    EXPECT_FALSE(list.addStockCode("123", -1));
    EXPECT_EQ(list.stockCodeArray(), (Entries{"1600000", "5#00700", "2000001"}));

    // A repeat is refused whichever overload brings it, and the refusal must leave contents and
    // order as they were.
    const Entries before = list.stockCodeArray();
    EXPECT_FALSE(list.addStockCode("600000", 1));
    EXPECT_FALSE(list.addStockCode("5#00700"));
    EXPECT_EQ(list.stockCodeArray(), before);
    // The combined list keeps the order of adding. These two views divide it by form: entries
    // without a hash here, those with one in stockExtArray, and nCount covers both.
    EXPECT_EQ(list.stockArray(), (Entries{"1600000", "2000001"}));
    EXPECT_EQ(list.stockExtArray(), (Entries{"5#00700"}));
    EXPECT_EQ(list.nCount(), 3);
    EXPECT_FALSE(list.bIsEmpty());
    EXPECT_TRUE(list.stockInArray(2, "000001"));
    EXPECT_FALSE(list.stockInArray(2, "000002"));
    // The joined string has no separators and leaves out the hash entries. It can be cut up again
    // only because each plain entry is seven characters long: 14 characters / 7 = 2 entries.
    EXPECT_EQ(list.getStockCodeString().codes, "16000002000001");
    EXPECT_EQ(list.getStockCodeString().codes.size() / 7, 2u);
}

TEST(StockArrayTest, DeletesKeepEveryListInStep) {
    TemporaryDataHome home;
    StockArray list;
    list.initWithTheArray({"1600000", "0000001", "5#00700", "1600036"});
    EXPECT_TRUE(list.deleteObject("0000001"));
    EXPECT_FALSE(list.deleteObject("0000001"));
    // One deletion has to reach the combined list, the view by form, the joined string, the
    // membership test and the count. Each is asked separately, since a stale one would not show in
    // the others.
    EXPECT_EQ(list.stockArray(), (Entries{"1600000", "1600036"}));
    EXPECT_EQ(list.getStockCodeString().codes, "16000001600036");
    EXPECT_FALSE(list.stockInArray(0, "000001"));
    EXPECT_EQ(list.nCount(), 3);

    // The index counts in the combined list, now 1600000, 5#00700, 1600036, so 1 removes the hash
    // entry. Two entries remain, which puts index 2 just past the end.
    EXPECT_TRUE(list.deleteObjectWithIndex(1));
    EXPECT_FALSE(list.deleteObjectWithIndex(2));
    EXPECT_FALSE(list.deleteObjectWithIndex(-1));
    EXPECT_EQ(list.stockExtArray(), Entries{});
    EXPECT_EQ(list.getStockCode(0, 5, 1), "1600036");
    EXPECT_EQ(list.getStockCode(0, 5, 2), "");

    // Moves the entry at the first index to the second. A move onto itself and a target past the
    // last entry both return false and change nothing.
    EXPECT_TRUE(list.setObjectFrom(0, 1));
    EXPECT_FALSE(list.setObjectFrom(1, 1));
    EXPECT_FALSE(list.setObjectFrom(0, 2));
    EXPECT_EQ(list.stockArray(), (Entries{"1600036", "1600000"}));

    EXPECT_TRUE(list.deleteObject("1600036"));
    EXPECT_TRUE(list.deleteObject("1600000"));
    EXPECT_TRUE(list.bIsEmpty());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.nCount(), 0);
    // A deleted entry can be added again.
    EXPECT_TRUE(list.addStockCode("600000", 1));
}

TEST(StockArrayTest, ReadingTheFileDropsRepeatsAndCountsWhatItKeeps) {
    TemporaryDataHome home;
    StockArray list;
    writeList(list.filePath(), {"1600000", "1600000", "0000001", "1null", "7#HK01"});
    // readData returns the entries as the file holds them, all five, while the list keeps three:
    // the second "1600000" and "1null" are dropped. The count must follow the kept entries, not
    // the size of the file.
    const std::optional<Entries> read = list.readData();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 5u);
    EXPECT_EQ(list.stockCodeArray(), (Entries{"1600000", "0000001", "7#HK01"}));
    EXPECT_EQ(list.nCount(), 3);
    EXPECT_EQ(list.stockExtArray(), (Entries{"7#HK01"}));

    list.addStockCode("000002", 0);
    ASSERT_TRUE(list.saveData());
    // A fresh object has to get the list from disk, so equality here proves that saveData wrote
    // the added entry and kept the order.
    StockArray again;
    again.readData();
    EXPECT_EQ(again.stockCodeArray(), list.stockCodeArray());
}

// A market digit without a code names no stock: it is neither added nor read from a file.
TEST(StockArrayTest, AnEntryWithoutACodeIsNeitherAddedNorRead) {
    TemporaryDataHome home;
    StockArray list;
    // Covers both ways of building an entry: markets 0 and 1 would give a bare digit, market 5
    // would give "5#".
    const std::pair<const char*, std::int32_t> codes[] = {{"", 0}, {"", 1}, {"", 5}};
    for (const auto& [code, market] : codes) {
        EXPECT_FALSE(list.addStockCode(code, market)) << market;
    }
    for (const char* entry : {"0", "1", "", "5#"}) {
        EXPECT_FALSE(list.addStockCode(std::string_view(entry))) << entry;
    }
    EXPECT_TRUE(list.isEmpty());

    // The entries without a code stand between good ones, so the read has to skip them and go on
    // rather than stop at the first.
    writeList(list.filePath(), {"0", "1600000", "", "5#", "0000001"});
    list.readData();
    EXPECT_EQ(list.stockCodeArray(), (Entries{"1600000", "0000001"}));
    // Two entries of seven characters give 14. A bare "0" left in the string would shift every
    // entry after it by one character.
    EXPECT_EQ(list.getStockCodeString().codes, "16000000000001");
}

// The repeat check follows every way the list changes: what left it can come back, what a read
// replaced is gone, and order and first occurrences stay as read.
TEST(StockArrayTest, TheRepeatCheckFollowsEveryChangeOfTheList) {
    TemporaryDataHome home;
    StockArray list;
    // initWithTheArray drops repeats as a read does: six entries go in, and the four first
    // occurrences stay in their order.
    list.initWithTheArray({"1600000", "0000001", "1600000", "5#00700", "0000001", "1600036"});
    EXPECT_EQ(list.stockCodeArray(), (Entries{"1600000", "0000001", "5#00700", "1600036"}));

    EXPECT_TRUE(list.deleteObjectWithIndex(1));
    EXPECT_FALSE(list.stockInArray(0, "000001"));
    EXPECT_FALSE(list.holds(0, "000001"));
    // The entry deleted at index 1 comes back at the end, index 3, and the move then takes it to
    // the front. The refusal that follows shows that a moved entry is still known as present.
    EXPECT_TRUE(list.addStockCode("000001", 0));
    EXPECT_TRUE(list.setObjectFrom(3, 0));
    EXPECT_FALSE(list.addStockCode("0000001"));
    EXPECT_EQ(list.stockCodeArray(), (Entries{"0000001", "1600000", "5#00700", "1600036"}));

    // A read replaces the list instead of merging into it, so 000001 and 00700, held only in
    // memory, must be forgotten. Were they still remembered, adding 00700 again below would be
    // refused.
    writeList(list.filePath(), {"1600519", "1600000", "1600519"});
    list.readData();
    EXPECT_EQ(list.stockCodeArray(), (Entries{"1600519", "1600000"}));
    EXPECT_FALSE(list.holds(0, "000001"));
    EXPECT_FALSE(list.holds(5, "00700"));
    EXPECT_TRUE(list.holds(1, "600519"));
    EXPECT_TRUE(list.addStockCode("00700", 5));
    EXPECT_FALSE(list.addStockCode("600000", 1));

    // Setting the list from an array must also rebuild what the repeat check knows: 600519 came
    // from the file and may now be added anew.
    list.initWithTheArray({"0000002"});
    EXPECT_FALSE(list.holds(1, "600519"));
    EXPECT_TRUE(list.addStockCode("600519", 1));
}

// A long list reads in its order with every repeat dropped after its first occurrence.
TEST(StockArrayTest, ALongListReadsInOrderWithoutRepeats) {
    TemporaryDataHome home;
    StockArray list;
    Entries file;
    Entries kept;
    std::set<std::string> seen;
    for (int i = 0; i < 20000; ++i) {
        // 7919 and 9000 share no factor, so the six digits run through 9000 different values
        // before they repeat. As 9000 is divisible by 3, the market digit repeats with them: i = 0
        // and i = 9000 both give "0100000". The 20000 entries thus hold 9000 distinct ones.
        const std::string entry = (i % 3 ? "1" : "0") + std::to_string(100000 + (i * 7919) % 9000);
        file.push_back(entry);
        if (seen.insert(entry).second) {
            kept.push_back(entry);
        }
    }
    // Makes sure that the generated list has repeats at all, since without them the checks below
    // would prove nothing about dropping them.
    ASSERT_LT(kept.size(), file.size());
    writeList(list.filePath(), file);
    const std::optional<Entries> read = list.readData();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, file);
    EXPECT_EQ(list.stockCodeArray(), kept);
    EXPECT_EQ(list.nCount(), static_cast<std::int32_t>(kept.size()));
}

TEST(StockArrayTest, AMissingOrDamagedFileReadsEmptyAndLeavesAnEmptyFile) {
    TemporaryDataHome home;
    StockArray list;
    // The result is empty although the call creates the file, so a caller can tell a first start
    // from a saved list that is empty.
    EXPECT_FALSE(list.readData());
    EXPECT_TRUE(std::filesystem::exists(list.filePath()));
    EXPECT_EQ(list.nCount(), 0);

    // The stream is a temporary and closes at the end of this statement, so the text is on file
    // before the read. The entry added next is there to show that a failed read clears the list in
    // memory too.
    std::ofstream(list.filePath()) << "not an archive";
    list.addStockCode("600000", 1);
    EXPECT_FALSE(list.readData());
    EXPECT_TRUE(list.stockCodeArray().empty());
    EXPECT_TRUE(list.bIsEmpty());
    StockArray again;
    // This read succeeds only if the damaged text has been replaced by a proper archive of an
    // empty list.
    ASSERT_TRUE(again.readData());
    EXPECT_TRUE(again.stockCodeArray().empty());
}

// The first launch writes its empty list without waiting for the disk, so a crash right after may
// leave a file of no bytes: it holds nothing to keep, and is neither set aside nor reported.
TEST(StockArrayTest, AFileOfNoBytesReadsAsAMissingOne) {
    TemporaryDataHome home;
    StockArray list;
    std::ofstream(list.filePath(), std::ios::binary).flush();
    ASSERT_EQ(std::filesystem::file_size(list.filePath()), 0u);
    EXPECT_FALSE(list.readData());
    EXPECT_FALSE(list.takeSetAside());
    // rfind with position 0 matches only at the start of the name, so this finds a file set aside
    // under "ZXG.rtf." plus a suffix but passes over ZXG.rtf itself.
    for (const auto& entry : std::filesystem::directory_iterator(list.theFilePath())) {
        EXPECT_NE(entry.path().filename().string().rfind("ZXG.rtf.", 0), 0u) << entry.path();
    }
    StockArray again;
    ASSERT_TRUE(again.readData()) << "an empty list is written in its place";
    EXPECT_TRUE(again.stockCodeArray().empty());
}

// Reads the bytes unchanged, so that a file moved aside can be compared exactly with what was
// written. A file that cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A damaged list keeps every entry that still reads, and the file itself is moved aside whole, once,
// before the list is written again.
TEST(StockArrayTest, ADamagedFileIsSetAsideAndItsReadableEntriesKept) {
    // A sound archive is written once in a folder of its own and kept as text, because the folder
    // ends with the block. One of the cases below is cut from it.
    std::string whole;
    {
        TemporaryDataHome home;
        StockArray list;
        writeList(list.filePath(), {"1600000", "0000001", "5#00700"});
        whole = fileText(list.filePath());
    }
    struct Case {
        const char* name;
        std::string text;
        Entries kept;
    };
    // The first case has the number 7 among the strings, and the entry after it must survive. The
    // second ends right after "5#", in the middle of the third entry, so only the two complete
    // ones count. The third has nothing to recover, yet its file is still set aside.
    const Case cases[] = {
        {"one entry not a text",
         R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"root","root":{"class":"StockCodeList",)"
         R"("members":{"stockCodeArray":["1600000","0000001",7,"5#00700"]}}})",
         {"1600000", "0000001", "5#00700"}},
        {"cut short by a crash", whole.substr(0, whole.find("5#00700") + 2), {"1600000", "0000001"}},
        {"not an archive", "not an archive", {}},
    };
    for (const Case& c : cases) {
        TemporaryDataHome home;
        StockArray list;
        std::ofstream(list.filePath(), std::ios::binary) << c.text;
        list.readData();
        EXPECT_EQ(list.stockCodeArray(), c.kept) << c.name;

        // The note tells where the damaged file went and how many entries were kept. Taking it
        // also clears it, as the last check of the loop relies on.
        const std::optional<StockArray::SetAside> aside = list.takeSetAside();
        ASSERT_TRUE(aside) << c.name;
        EXPECT_EQ(aside->kept, c.kept.size());
        EXPECT_EQ(aside->file.parent_path(), list.theFilePath());
        EXPECT_EQ(aside->file.filename().string().rfind("ZXG.rtf.unreadable-", 0), 0u) << aside->file;
        EXPECT_EQ(fileText(aside->file), c.text) << c.name;

        StockArray again;
        again.readData();
        EXPECT_EQ(again.stockCodeArray(), c.kept) << c.name << ": the kept entries are written back";
        EXPECT_FALSE(again.takeSetAside());
        list.readData();
        EXPECT_FALSE(list.takeSetAside()) << c.name << ": told once";
    }
}

// A save that cannot be written says why and leaves the saved list as it was.
TEST(StockArrayTest, AFailedSaveKeepsTheSavedListAndSaysWhy) {
    TemporaryDataHome home;
    StockArray list;
    writeList(list.filePath(), {"1600000"});
    list.readData();
    ASSERT_TRUE(list.addStockCode("000001", 0));
    // The switch is global to the archive writer and would break later saves and tests if it
    // stayed on. The result is therefore stored, and the switch turned off, before anything is
    // checked.
    keyed_archive_detail::failWritesWith = ENOSPC;
    const bool saved = list.saveData();
    keyed_archive_detail::failWritesWith = 0;
    EXPECT_FALSE(saved);
    EXPECT_EQ(list.saveFailure(), std::error_code(ENOSPC, std::generic_category()));
    StockArray again;
    again.readData();
    EXPECT_EQ(again.stockCodeArray(), (Entries{"1600000"}));
    // The unsaved entry is still in memory, so the save can simply be tried again. Success has to
    // clear the earlier failure as well.
    EXPECT_TRUE(list.saveData());
    EXPECT_FALSE(list.saveFailure());
}

// A damaged list whose kept entries cannot be written (a full or read-only disk) stays where it is
// and as it is: its entries serve from memory, the next start reads them again, and the first save
// that works writes the list and only then sets the damaged file aside.
TEST(StockArrayTest, ADamagedListThatCannotBeWrittenStaysWhereItIs) {
    struct Case {
        const char* name;
        // True for the cases that need the small mounted file system; the other one works in a
        // plain folder and makes the writer itself fail.
        bool realDisk;
        // Stops writes to the folder, and lets them through again.
        std::function<void(SmallFilesystem&)> block, unblock;
        int error;
    };
    const Case cases[] = {
        {"the writer fails", false, [](SmallFilesystem&) { keyed_archive_detail::failWritesWith = ENOSPC; },
         [](SmallFilesystem&) { keyed_archive_detail::failWritesWith = 0; }, ENOSPC},
        {"a full disk", true, [](SmallFilesystem& disk) { disk.fill(); },
         [](SmallFilesystem& disk) { disk.emptyAgain(); }, ENOSPC},
        {"a read-only disk", true, [](SmallFilesystem& disk) { ASSERT_TRUE(disk.makeReadOnly()); },
         [](SmallFilesystem& disk) { ASSERT_TRUE(disk.makeWritable()); }, EROFS},
    };
    // 401 entries, "0300000" to "0300400". The file is cut inside the last one, which leaves the
    // 400 in readable.
    Entries codes;
    for (int i = 0; i <= 400; ++i) {
        codes.push_back("0" + std::to_string(300000 + i));
    }
    const Entries readable(codes.begin(), codes.begin() + 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFilesystem disk;
        TempFolder plain;
        if (c.realDisk && !disk.mounted()) {
            std::cout << "skipped (cannot mount a small file system here): " << c.name << "\n";
            continue;
        }
        const std::filesystem::path folder = c.realDisk ? disk.path() : plain.path();
        StockArray list(folder);
        writeList(list.filePath(), codes);
        // Cuts three characters into the last entry, so the text ends in "030" with no closing
        // quote.
        const std::string damaged =
            fileText(list.filePath()).substr(0, fileText(list.filePath()).rfind(codes[400]) + 3);
        std::ofstream(list.filePath(), std::ios::binary | std::ios::trunc) << damaged;

        // Writes must be blocked before the first read, because reading a damaged file already
        // tries to write the kept entries back. Everything that has to fail happens before
        // unblock, and the checks come after it.
        c.block(disk);
        list.readData();
        StockArray nextStart(folder);
        nextStart.readData();
        const bool saved = nextStart.saveData();
        c.unblock(disk);

        EXPECT_EQ(list.stockCodeArray(), readable);
        const std::optional<StockArray::SetAside> note = list.takeSetAside();
        ASSERT_TRUE(note);
        // An empty path in the note means that the damaged file was not moved; the failure says
        // why the list could not be written.
        EXPECT_TRUE(note->file.empty());
        EXPECT_EQ(note->kept, 400u);
        EXPECT_EQ(note->failure, std::error_code(c.error, std::generic_category()));
        // Failing again, a save or a read notes nothing more: the failure has been told.
        c.block(disk);
        EXPECT_FALSE(list.saveData());
        list.readData();
        c.unblock(disk);
        EXPECT_FALSE(list.takeSetAside());
        EXPECT_EQ(list.stockCodeArray(), readable);
        EXPECT_EQ(nextStart.stockCodeArray(), readable);
        EXPECT_FALSE(saved);
        EXPECT_EQ(fileText(list.filePath()), damaged);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename().string().find("ZXG.rtf."), std::string::npos) << entry.path();
        }

        // The first save that works has two effects to check: a new note, this time with a path
        // and no failure, and a list of the 400 recovered entries plus this one, the 401 that
        // later counts.
        ASSERT_TRUE(list.addStockCode("600000", 1));
        ASSERT_TRUE(list.saveData());
        const std::optional<StockArray::SetAside> aside = list.takeSetAside();
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->kept, 400u);
        EXPECT_FALSE(aside->failure);
        EXPECT_EQ(fileText(aside->file), damaged);
        StockArray later(folder);
        later.readData();
        EXPECT_EQ(later.nCount(), 401);
        EXPECT_FALSE(later.takeSetAside());
        ASSERT_TRUE(later.saveData());
        EXPECT_FALSE(later.takeSetAside()) << "set aside once";
    }
}

// An empty list is asked about for every row the quote list draws: reading its file leaves the file
// alone, where a missing one was written.
TEST(StockArrayTest, ReadingAFileOfAnEmptyListDoesNotWriteIt) {
    TemporaryDataHome home;
    StockArray list;
    // Asking an empty list makes it look at its file, and as there is none yet, an empty one is
    // written. The timing check below needs that file.
    EXPECT_FALSE(list.stockInArray(1, "600000"));
    ASSERT_TRUE(std::filesystem::exists(list.filePath()));
    // Set back a whole day, so that any rewrite shows in the time stamp, however coarse the file
    // system's clock is.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(list.filePath(), old);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(list.stockInArray(1, "600000"));
    ASSERT_TRUE(list.readData());
    EXPECT_EQ(std::filesystem::last_write_time(list.filePath()), old);
}

TEST(StockArrayTest, WindowsOfTheMarketLists) {
    TemporaryDataHome home;
    StockArray list;
    // Makes two lists: plain 1600000, 0000001, 0000002 and hash entries 7#A, 8#B. The window
    // starts at plain entry 1, so indexes 0 and 1 give the last two plain entries, and 2 and 3 go
    // on into the hash entries. Index 4 and negative ones give an empty string.
    list.initWithTheArray({"1600000", "7#A", "0000001", "0000002", "8#B"});
    const std::pair<std::int32_t, const char*> window[] = {
        {0, "0000001"}, {1, "0000002"}, {2, "7#A"}, {3, "8#B"}, {4, ""}, {-1, ""},
    };
    for (const auto& [index, entry] : window) {
        EXPECT_EQ(list.getStockCode(1, 5, index), entry) << index;
    }
    // A start past the plain entries leaves none in the window, and so does a length of 0, so
    // index 0 falls on the first hash entry in both calls.
    EXPECT_EQ(list.getStockCode(5, 5, 0), "7#A");
    EXPECT_EQ(list.getStockCode(0, 0, 0), "7#A");
    // Here the arguments are a start and a number of plain entries: one from position 1 is
    // "0000001". With start 9 no plain entry is left, and the three places are filled from the
    // hash entries, which are only two.
    EXPECT_EQ(list.getStockCodeString2(1, 1).codes, "0000001");
    EXPECT_EQ(list.getStockCodeString2(1, 0).codes, "");
    EXPECT_EQ(list.getStockCodeString2(9, 3).codes, "");
    EXPECT_EQ(list.getStockCodeString2(9, 3).extCodes, "7#A8#B");
}

}  // namespace
