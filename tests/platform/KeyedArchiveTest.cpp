/*
 * Tests the JSON archive that stores records as a class name with keyed members: writing, strict
 * reading, salvage of damaged text and setting a damaged file aside. Encoders build a tree,
 * writeKeyedArchive puts it on disk through a temporary file and a rename, and a decoder reads
 * members by key. A wrong type does not throw; it sets a failure mark that the decoder and its
 * children share, so a reader checks the mark after the members. Two hooks in keyed_archive_detail
 * simulate a crash or a write error, and being global they must be put back after use.
 */
#include "platform/KeyedArchive.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "tests/platform/SmallFilesystem.h"
#include "tests/platform/TempFolder.h"

namespace {

using namespace std::chrono_literals;

// Returns the bytes as they are, without any parsing. A file that cannot be opened reads as an
// empty string.
std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrites in place, unlike the archive's own write, which is what a test needs to plant damaged
// content.
void writeText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A record with one member of every kind the archive stores.
struct Everything {
    // Each field starts at the value a missing key would give, so the round trip uses other values
    // wherever the type allows.
    std::int64_t i = 0;
    std::int32_t i32 = 0;
    double d = 0;
    float f = 0;
    double nan = 0;
    double negInf = 0;
    bool b = false;
    std::string text;
    std::optional<std::string> absentText;
    std::string emptyText;
    std::vector<std::uint8_t> bytes;
    std::optional<ArchiveDate> date;
    std::optional<std::string> childName;
    std::vector<std::int64_t> listPorts;
    std::vector<std::string> strings;
};

// The keys are the class name followed by the member name and must agree letter for letter with
// those in decodeEverything, since a mistyped key reads as missing and not as an error. The key
// EverythingabsentText is left out here on purpose of the round trip: it must come back as no
// value, while the empty text comes back as an empty one.
ArchiveEncoder encodeEverything() {
    ArchiveEncoder e("Everything");
    e.encodeInt("Everythingi", std::numeric_limits<std::int64_t>::min());
    // The smallest 32-bit value goes in through the 64-bit encoder and is read back with
    // decodeInt32, so it tests the lower edge of that range check.
    e.encodeInt("Everythingi32", -2147483648LL);
    e.encodeDouble("Everythingd", 0.1);
    e.encodeFloat("Everythingf", 3.25e-3f);
    e.encodeDouble("Everythingnan", std::nan(""));
    e.encodeDouble("EverythingnegInf", -std::numeric_limits<double>::infinity());
    e.encodeBool("Everythingb", true);
    e.encodeString("Everythingtext", "平安银行 \"quoted\"\n");
    e.encodeString("EverythingemptyText", "");
    const std::vector<std::uint8_t> bytes{0, 1, 0x7f, 0x80, 0xff};
    e.encodeBytes("Everythingbytes", bytes);
    // The last six digits are microseconds: a date kept in whole seconds or milliseconds would
    // come back different.
    e.encodeDate("Everythingdate", ArchiveDate(1765700000123456us));
    ArchiveEncoder child("Child");
    child.encodeString("Childname", "inner");
    e.encodeObject("Everythingchild", child);
    std::vector<ArchiveEncoder> sites;
    for (int port : {7709, 443}) {
        ArchiveEncoder site("TradeSite");
        site.encodeInt("TradeSitenport", port);
        sites.push_back(site);
    }
    e.encodeObjects("Everythingsites", sites);
    e.encodeStrings("Everythingstrings", {"1600000", "", "0000001"});
    return e;
}

// Reads every member first and asks for the failure once at the end. That is enough because the
// mark stays set until taken and also covers the child and the list elements, whose decoders share
// it.
std::optional<Everything> decodeEverything(ArchiveDecoder d) {
    Everything r;
    r.i = d.decodeInt("Everythingi");
    r.i32 = d.decodeInt32("Everythingi32");
    r.d = d.decodeDouble("Everythingd");
    r.f = d.decodeFloat("Everythingf");
    r.nan = d.decodeDouble("Everythingnan");
    r.negInf = d.decodeDouble("EverythingnegInf");
    r.b = d.decodeBool("Everythingb");
    r.text = d.decodeString("Everythingtext");
    r.absentText = d.decodeOptionalString("EverythingabsentText");
    r.emptyText = d.decodeString("EverythingemptyText");
    r.bytes = d.decodeBytes("Everythingbytes");
    r.date = d.decodeDate("Everythingdate");
    if (auto child = d.decodeObject("Everythingchild", "Child")) {
        r.childName = child->decodeOptionalString("Childname");
    }
    for (auto& site : d.decodeObjects("Everythingsites", "TradeSite")) {
        r.listPorts.push_back(site.decodeInt("TradeSitenport"));
    }
    r.strings = d.decodeStrings("Everythingstrings");
    if (d.failed()) {
        return std::nullopt;
    }
    return r;
}

TEST(KeyedArchive, RoundTripsEveryMemberType) {
    TempFolder tmp;
    auto file = tmp.path() / "everything.arch";
    ASSERT_TRUE(writeKeyedArchive(file, encodeEverything(), "ClientEverything"));

    auto decoder = readKeyedArchive(file, "Everything", "ClientEverything");
    // Both the class and the root key have to match those written; the decoder then stands at the
    // root object.
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->className(), "Everything");
    auto r = decodeEverything(*decoder);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->i, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r->i32, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r->d, 0.1);
    EXPECT_EQ(r->f, 3.25e-3f);
    // NaN compares unequal even to itself, so an equality check could not pass here. JSON has no
    // number for NaN or infinity, which makes these two members worth a check of their own.
    EXPECT_TRUE(std::isnan(r->nan));
    EXPECT_EQ(r->negInf, -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(r->b);
    EXPECT_EQ(r->text, "平安银行 \"quoted\"\n");
    EXPECT_FALSE(r->absentText);
    EXPECT_EQ(r->emptyText, "");
    EXPECT_EQ(r->bytes, (std::vector<std::uint8_t>{0, 1, 0x7f, 0x80, 0xff}));
    ASSERT_TRUE(r->date);
    EXPECT_EQ(*r->date, ArchiveDate(1765700000123456us));
    EXPECT_EQ(r->childName, "inner");
    EXPECT_EQ(r->listPorts, (std::vector<std::int64_t>{7709, 443}));
    EXPECT_EQ(r->strings, (std::vector<std::string>{"1600000", "", "0000001"}));
}

TEST(KeyedArchive, MissingKeysReadAsZeroNoAndAbsentWithoutFailing) {
    auto d = parseKeyedArchive(R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"root",)"
                               R"("root":{"class":"Everything","members":{"nulled":null}}})",
                               "Everything");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->decodeInt("x"), 0);
    // A member that is present but null reads exactly like one that is missing.
    EXPECT_EQ(d->decodeInt("nulled"), 0);
    EXPECT_EQ(d->decodeDouble("x"), 0.0);
    EXPECT_FALSE(d->decodeBool("x"));
    EXPECT_EQ(d->decodeString("x"), "");
    EXPECT_FALSE(d->decodeOptionalString("x"));
    EXPECT_TRUE(d->decodeBytes("x").empty());
    EXPECT_FALSE(d->decodeDate("x"));
    EXPECT_FALSE(d->decodeObject("x", "Child"));
    EXPECT_TRUE(d->decodeObjects("x", "Child").empty());
    EXPECT_TRUE(d->decodeStrings("x").empty());
    EXPECT_FALSE(d->contains("x"));
    EXPECT_FALSE(d->failed());
}

TEST(KeyedArchive, IntegerWidensToDoubleButNotTheOtherWay) {
    auto d = parseKeyedArchive(R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"root",)"
                               R"("root":{"class":"C","members":{"i":3,"d":3.0}}})",
                               "C");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->decodeDouble("i"), 3.0);
    // Checked between the two reads, because the mark stays set once the second one has failed.
    // The integer 3 reads as 3.0 without loss, while 3.0 is refused as an integer although it is a
    // whole number.
    EXPECT_FALSE(d->failed());
    EXPECT_EQ(d->decodeInt("d"), 0);
    EXPECT_TRUE(d->failed());
}

// Every member of the record decoded with a value of the wrong type: the record must read as absent.
TEST(KeyedArchive, WrongMemberTypeMakesTheRecordAbsent) {
    // The numbers are picked at the edges: 18446744073709551615 is above the largest signed 64-bit
    // value, 2147483648 is one above the largest 32-bit one, and 1e300 is a fine double but too
    // large for a float. "AAEC" is valid base64, yet bytes must come wrapped in an object with the
    // key "bytes". In the lists, a single foreign element spoils the whole record.
    const std::pair<const char*, const char*> cases[] = {
        {"Everythingi", R"("12")"},
        {"Everythingi", "1.5"},
        {"Everythingi", "18446744073709551615"},
        {"Everythingi32", "2147483648"},
        {"Everythingd", "true"},
        {"Everythingd", R"({"double":"maybe"})"},
        {"Everythingf", "1e300"},
        {"Everythingb", "1"},
        {"Everythingtext", "7"},
        {"Everythingbytes", R"("AAEC")"},
        {"Everythingbytes", R"({"bytes":"not base64!"})"},
        {"Everythingdate", "1765700000"},
        {"Everythingdate", R"({"date":1.5})"},
        {"Everythingdate", R"({"date":9223372036854775807})"},
        {"Everythingchild", R"({"class":"Other","members":{}})"},
        {"Everythingchild", R"({"class":"Child"})"},
        {"Everythingchild", R"("Child")"},
        {"Everythingsites", R"({"class":"TradeSite","members":{}})"},
        {"Everythingsites", R"([{"class":"TradeSite","members":{}}, 3])"},
        {"Everythingsites", R"([{"class":"Child","members":{}}])"},
        {"Everythingstrings", R"(["a", 1])"},
        {"Everythingstrings", R"("a")"},
    };
    auto good = encodeEverything().toJson();
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(std::string(key) + " = " + value);
        nlohmann::json root = good;
        // Just one member of a record that otherwise reads is replaced, so a refusal can come from
        // that member alone.
        root["members"][key] = nlohmann::json::parse(value);
        nlohmann::json document{
            {"format", "hvmb-keyed-archive"}, {"version", 1}, {"rootKey", "root"}, {"root", root}};
        auto d = parseKeyedArchive(document.dump(), "Everything");
        // Parsing succeeds, because member types are looked at when a member is decoded and not
        // before.
        ASSERT_TRUE(d);
        EXPECT_FALSE(decodeEverything(*d));
    }
}

TEST(KeyedArchive, DamagedOrForeignFilesReadAsAbsent) {
    TempFolder tmp;
    auto file = tmp.path() / "everything.arch";
    ASSERT_TRUE(writeKeyedArchive(file, encodeEverything(), "ClientEverything"));
    // Real output of the writer, from which the cut cases are made, so that they follow whatever
    // layout it uses.
    const std::string whole = readText(file);

    std::vector<std::pair<std::string, std::string>> cases = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"last byte lost", whole.substr(0, whole.rfind('}'))},
        {"empty", ""},
        {"garbage", "\x00\xff garbage \x01"},
        {"a JSON array", "[1,2,3]"},
        {"another format", R"({"format":"other","version":1,"rootKey":"ClientEverything","root":{}})"},
        {"a later version", R"({"format":"hvmb-keyed-archive","version":2,"rootKey":"ClientEverything",)"
                            R"("root":{"class":"Everything","members":{}}})"},
        {"a root without members",
         R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"ClientEverything",)"
         R"("root":{"class":"Everything"}})"},
        {"a root that is a list",
         R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"ClientEverything","root":[]})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        writeText(file, text);
        EXPECT_FALSE(readKeyedArchive(file, "Everything", "ClientEverything"));
    }

    // The file is made good again first; the next two refusals then come from the class and the
    // root key and not from damage.
    ASSERT_TRUE(writeKeyedArchive(file, encodeEverything(), "ClientEverything"));
    EXPECT_FALSE(readKeyedArchive(file, "LoginInfo", "ClientEverything")) << "another class";
    EXPECT_FALSE(readKeyedArchive(file, "Everything", "ClientLoginInfo")) << "another root key";
    EXPECT_FALSE(readKeyedArchive(tmp.path() / "missing.arch", "Everything", "ClientEverything"));
    EXPECT_FALSE(readKeyedArchive(tmp.path(), "Everything", "ClientEverything")) << "a folder";
    // Opening a FIFO for reading normally blocks until someone opens it for writing. The reader
    // has to turn it down without waiting, or the test would hang here.
    ASSERT_EQ(::mkfifo((tmp.path() / "fifo.arch").c_str(), 0600), 0);
    EXPECT_FALSE(readKeyedArchive(tmp.path() / "fifo.arch", "Everything", "ClientEverything")) << "a FIFO";
}

TEST(KeyedArchive, WrittenFileIsPrivateAndPlainJson) {
    TempFolder tmp;
    auto file = tmp.path() / "everything.arch";
    // No root key is given, so the default applies; the script below expects it to be "root".
    ASSERT_TRUE(writeKeyedArchive(file, encodeEverything()));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An independent reader: Python's json module sees the root key, the class and a member.
    if (std::system("python3 -c 'pass' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3 not available";
    }
    std::string command =
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "sys.exit(0 if d[\"rootKey\"]==\"root\" and d[\"root\"][\"class\"]==\"Everything\" "
        "and d[\"root\"][\"members\"][\"Everythingtext\"]==\"\\u5e73\\u5b89\\u94f6\\u884c "
        "\\\"quoted\\\"\\n\" else 1)' " +
        file.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(KeyedArchive, WriteReplacesTheWholeFile) {
    TempFolder tmp;
    auto file = tmp.path() / "sites.arch";
    ArchiveEncoder big("C");
    // A thousand texts make the first file much longer than the second. Had the second been
    // written over it in place, the tail of the first would remain and the file would not parse.
    big.encodeStrings("list", std::vector<std::string>(1000, "0000001"));
    ASSERT_TRUE(writeKeyedArchive(file, big));
    ArchiveEncoder small("C");
    small.encodeInt("n", 1);
    ASSERT_TRUE(writeKeyedArchive(file, small));
    auto d = readKeyedArchive(file, "C");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->contains("list"));
    EXPECT_EQ(d->decodeInt("n"), 1);
    // Counts the entries of the folder: the archive alone, without a temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1) << "no temporary left";
}

TEST(KeyedArchive, WriteIntoAMissingFolderFailsAndLeavesNothing) {
    TempFolder tmp;
    EXPECT_FALSE(writeKeyedArchive(tmp.path() / "no" / "such.arch", encodeEverything()));
    // The missing folder "no" is not created either, so the count stays at zero.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 0);
}

// A process that dies after writing the temporary file but before the rename leaves the old file.
TEST(KeyedArchive, CrashBeforeRenameLeavesTheOldFileIntact) {
    TempFolder tmp;
    auto file = tmp.path() / "login.arch";
    ArchiveEncoder old("LoginInfo");
    old.encodeString("LoginInfozh", "old");
    ASSERT_TRUE(writeKeyedArchive(file, old));
    const std::string before = readText(file);

    // The crash is played in a child process, which can really die between the two steps while the
    // parent looks at what is left on disk.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook is set after the fork and so exists in the child only. _exit ends the child
        // without running destructors; otherwise the child's copy of TempFolder could clean up the
        // folder that the parent still uses.
        keyed_archive_detail::beforeRename = [](const std::filesystem::path&) { ::_exit(42); };
        ArchiveEncoder fresh("LoginInfo");
        fresh.encodeString("LoginInfozh", "new");
        writeKeyedArchive(file, fresh);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 42 comes from the hook alone. A 0 would mean that the write went through without calling it,
    // and the test would have proved nothing.
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the child must die between write and rename";

    EXPECT_EQ(readText(file), before);
    auto d = readKeyedArchive(file, "LoginInfo");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->decodeString("LoginInfozh"), "old");
}

// A write that fails part way (a full disk, a read-only or over-quota file system) says why and
// leaves the old file as it was, with no temporary beside it.
TEST(KeyedArchive, FailedWriteSaysWhyAndKeepsTheOldFile) {
    struct Case {
        int error;
        const char* words;
    };
    const Case cases[] = {
        {ENOSPC, "磁盘空间不足"}, {EDQUOT, "超出磁盘配额"}, {EROFS, "磁盘为只读"}, {EIO, "写入出错("}};
    for (const Case& c : cases) {
        TempFolder tmp;
        auto file = tmp.path() / "ZXG.rtf";
        ArchiveEncoder old("C");
        old.encodeStrings("list", {"1600000", "0000001"});
        ASSERT_TRUE(writeKeyedArchive(file, old));
        const std::string before = readText(file);

        // Makes the writes that follow fail with this error number. It is put back to 0 right
        // after the call, before any check, so that it cannot spoil later writes.
        keyed_archive_detail::failWritesWith = c.error;
        ArchiveEncoder fresh("C");
        fresh.encodeStrings("list", {"1600000", "0000001", "1600036"});
        std::error_code failure;
        const bool written = writeKeyedArchive(file, fresh, kDefaultArchiveRootKey, &failure);
        keyed_archive_detail::failWritesWith = 0;

        EXPECT_FALSE(written) << c.error;
        EXPECT_EQ(failure.value(), c.error);
        // Only the beginning of the message is compared, because the one for EIO goes on after its
        // opening bracket.
        EXPECT_EQ(writeFailureWords(failure).rfind(c.words, 0), 0u) << writeFailureWords(failure);
        EXPECT_EQ(readText(file), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1)
            << "no temporary left";
    }
    TempFolder tmp;
    std::error_code failure;
    // Here the failure is a real one from the system, without the hook: the folder does not exist,
    // hence ENOENT.
    EXPECT_FALSE(writeKeyedArchive(tmp.path() / "no" / "such.arch", ArchiveEncoder("C"), "root", &failure));
    EXPECT_EQ(failure.value(), ENOENT);
}

// What a damaged archive still holds of one list of texts: everything before a cut, every text
// among values of other types, nothing from a file of another class or format.
TEST(KeyedArchive, SalvagesTheTextsOfADamagedList) {
    ArchiveEncoder list("StockCodeList");
    list.encodeStrings("stockCodeArray", {"1600000", "0000001", "5#00700"});
    TempFolder tmp;
    ASSERT_TRUE(writeKeyedArchive(tmp.path() / "a", list));
    const std::string whole = readText(tmp.path() / "a");
    const std::size_t third = whole.find("5#00700");
    ASSERT_NE(third, std::string::npos);
    // Texts at the top level of the list count, nested ones do not: "1600036" inside an object and
    // "0000002" inside an inner list are both passed over, and the three others keep their order.
    const std::string mixed = R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"root","root":)"
                              R"({"class":"StockCodeList","members":{"stockCodeArray":)"
                              R"(["1600000",5,{"x":"1600036"},"0000001",null,["0000002"],"5#00700"]}}})";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> kept;
    };
    // The cut at third + 3 leaves "5#0" without its closing quote, so that text is dropped and the
    // two before it stay. A cut right after the closing bracket loses nothing of the list, though
    // the document around it is unfinished.
    const Case cases[] = {
        {"whole", whole, {"1600000", "0000001", "5#00700"}},
        {"cut inside the third text", whole.substr(0, third + 3), {"1600000", "0000001"}},
        {"cut after the list", whole.substr(0, whole.find(']') + 1), {"1600000", "0000001", "5#00700"}},
        {"values of other types", mixed, {"1600000", "0000001", "5#00700"}},
        {"another class",
         R"({"format":"hvmb-keyed-archive","root":{"class":"X","members":{"stockCodeArray":["1"]}}})",
         {}},
        {"another format",
         R"({"format":"other","root":{"class":"StockCodeList","members":{"stockCodeArray":["1"]}}})",
         {}},
        {"not JSON", std::string("\xff\xff\xff\xff"), {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(salvageKeyedStrings(c.text, "StockCodeList", "stockCodeArray"), c.kept) << c.name;
    }
}

// What a salvaged root holds, member by member, in a short form: "a=25 c=x l=[1,-]" (a list element
// that does not read is "-"); a member that is missing is left out.
std::string salvagedMembers(std::optional<ArchiveDecoder> root) {
    // "absent" means that no root could be recognised. An empty result means that the root was
    // there but held no whole member; the cases below tell the two apart.
    if (!root) {
        return "absent";
    }
    std::string out;
    const auto add = [&out](std::string_view key, const std::string& value) {
        out += (out.empty() ? "" : " ") + std::string(key) + "=" + value;
    };
    if (root->contains("a")) {
        add("a", std::to_string(root->decodeInt("a")));
    }
    if (root->contains("b")) {
        add("b", root->decodeBool("b") ? "yes" : "no");
    }
    if (root->contains("c")) {
        add("c", root->decodeString("c"));
    }
    if (root->contains("l")) {
        std::string list;
        // Reads the elements one at a time, so that a cut element shows up as "-" in its place and
        // does not fail the list.
        for (std::optional<ArchiveDecoder>& child : root->decodeEachObject("l", "C")) {
            list += (list.empty() ? "" : ",") + (child ? std::to_string(child->decodeInt("k")) : "-");
        }
        add("l", "[" + list + "]");
    }
    if (std::optional<ArchiveDecoder> child = root->decodeObject("o", "C")) {
        add("o", std::to_string(child->decodeInt("k")));
    }
    if (root->contains("s")) {
        add("s", std::to_string(root->decodeStrings("s").size()));
    }
    if (root->contains("z")) {
        add("z", std::to_string(root->decodeInt("z")));
    }
    // Members lost to the damage count as missing, which is no failure: the mark must still be
    // clear after everything has been read.
    EXPECT_FALSE(root->failed());
    return out;
}

// A damaged archive keeps every member that was whole before the damage; a value cut short (a
// number that may have lost digits, an object, a list's element) reads as missing, and a list
// cut short keeps its whole elements.
TEST(KeyedArchive, SalvagesTheMembersThatReadBeforeTheDamage) {
    const auto child = [](std::int64_t k) {
        ArchiveEncoder c("C");
        c.encodeInt("k", k);
        return c;
    };
    ArchiveEncoder root("R");
    root.encodeInt("a", 25);
    root.encodeBool("b", true);
    root.encodeString("c", "x");
    root.encodeObjects("l", {child(1), child(2)});
    root.encodeObject("o", child(3));
    root.encodeStrings("s", {"1600000", "0000001"});
    root.encodeInt("z", 7);
    TempFolder tmp;
    ASSERT_TRUE(writeKeyedArchive(tmp.path() / "a", root, "Key"));
    const std::string whole = readText(tmp.path() / "a");
    // The text up to the end of `mark`, or `back` characters before it.
    const auto cutAfter = [&whole](const std::string& mark, std::size_t back = 0) {
        // Finds the first occurrence, so a mark has to be specific enough to match the intended
        // member. With the mark for "a": 25 and back 1 the text ends in "a": 2, the half-read
        // number of the second cut case.
        const std::size_t at = whole.find(mark);
        EXPECT_NE(at, std::string::npos) << mark;
        return whole.substr(0, at + mark.size() - back);
    };
    // The space after the colon, like the line break and tabs in the marks below, follows the
    // writer's indented layout; a change of that layout makes these searches fail.
    const std::size_t second = whole.find("\"k\": 2");
    ASSERT_NE(second, std::string::npos);
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    };
    // A number at the very end of the text is dropped, because 25 could be the start of 250; a
    // comma or a line break after it proves it complete. The literal true needs no such proof and
    // is kept. A list that was cut keeps its place with "-" for the broken element, while a cut
    // object disappears altogether. A root key or version that comes after the members still
    // counts, and a wrong one makes the whole archive absent.
    const Case cases[] = {
        {"whole", whole, "a=25 b=yes c=x l=[1,2] o=3 s=2 z=7"},
        {"cut after a number and its comma", cutAfter("\"a\": 25,"), "a=25"},
        {"cut inside a number", cutAfter("\"a\": 25", 1), ""},
        {"cut after a number", cutAfter("\"a\": 25"), ""},
        {"cut inside a literal", cutAfter("\"b\": true", 1), "a=25"},
        {"cut after a literal", cutAfter("\"b\": true"), "a=25 b=yes"},
        {"cut inside a text", cutAfter("\"c\": \"x"), "a=25 b=yes"},
        {"cut inside a list's second element", whole.substr(0, second), "a=25 b=yes c=x l=[1,-]"},
        {"cut inside an object", cutAfter("\"o\": {"), "a=25 b=yes c=x l=[1,2]"},
        {"cut inside a list of texts", cutAfter("\"1600000\","), "a=25 b=yes c=x l=[1,2] o=3 s=1"},
        {"cut inside the last number", cutAfter("\"z\": 7"), "a=25 b=yes c=x l=[1,2] o=3 s=2"},
        {"cut after the last number's line", cutAfter("\"z\": 7\n"), "a=25 b=yes c=x l=[1,2] o=3 s=2 z=7"},
        {"cut after the members", cutAfter("\"z\": 7\n\t\t}"), "a=25 b=yes c=x l=[1,2] o=3 s=2 z=7"},
        {"cut before the members", cutAfter("\"members\": "), "absent"},
        {"spoiled after a member", cutAfter("\"a\": 25") + " x" + whole.substr(cutAfter("\"a\": 25").size()),
         "a=25"},
        {"another root key", cutAfter("\"members\": {") + "}}, \"rootKey\": \"Other\"}", "absent"},
        {"another version", cutAfter("\"members\": {") + "}}, \"version\": 2}", "absent"},
        {"another class", R"({"format":"hvmb-keyed-archive","root":{"class":"X","members":{"a":1}}})",
         "absent"},
        {"no format", R"({"root":{"class":"R","members":{"a":1}}})", "absent"},
        {"the least archive", R"({"format":"hvmb-keyed-archive","root":{"class":"R","members":{"a":1)", ""},
        {"not JSON", "\xff\xfe", "absent"},
        {"empty", "", "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(salvagedMembers(salvageKeyedArchive(c.text, "R", "Key")), c.kept);
    }
    // Only a cut through the root's members may have taken some: past them, a member that is not
    // there was never written.
    EXPECT_TRUE(salvageKeyedArchive(cutAfter("\"a\": 25,"), "R", "Key")->salvaged());
    // The cut lies in the second element, deep inside the list, yet it still counts as a cut
    // through the root's members.
    EXPECT_TRUE(salvageKeyedArchive(whole.substr(0, second), "R", "Key")->salvaged());
    // Here the root's members were closed before the cut, so a key that is missing was not lost,
    // and a reader may trust its absence.
    EXPECT_FALSE(salvageKeyedArchive(cutAfter("\"z\": 7\n\t\t}"), "R", "Key")->salvaged());
    EXPECT_FALSE(salvageKeyedArchive(whole, "R", "Key")->salvaged());
}

// A reader that keeps what reads: the list's elements one by one (a foreign one does not fail the
// archive), and the failure mark taken member by member.
TEST(KeyedArchive, ElementsAndMembersCanBeReadOneByOne) {
    const std::string text = R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"root","root":)"
                             R"({"class":"R","members":{"n":"7","m":3,"list":[)"
                             R"({"class":"C","members":{"a":1}},3,{"class":"X","members":{}},)"
                             R"({"class":"C","members":{"a":"x"}}],"notList":{"a":1}}}})";
    std::optional<ArchiveDecoder> root = parseKeyedArchive(text, "R");
    ASSERT_TRUE(root);
    // The value is the text "7" and not a number, so the result is 0 and the mark is set.
    EXPECT_EQ(root->decodeInt("n"), 0);
    EXPECT_TRUE(root->takeFailure());
    // Taking the failure also clears it, which lets a reader judge the next member by itself.
    EXPECT_FALSE(root->failed());
    EXPECT_EQ(root->decodeInt("m"), 3);
    EXPECT_FALSE(root->takeFailure());

    std::vector<std::optional<ArchiveDecoder>> children = root->decodeEachObject("list", "C");
    EXPECT_FALSE(root->failed());
    ASSERT_EQ(children.size(), 4u);
    // The list keeps its length: the bare 3 and the object of class X give empty entries at their
    // own positions. The last element has the right class and counts as present, although its
    // member turns out to be of the wrong type.
    EXPECT_TRUE(children[0] && !children[1] && !children[2] && children[3]);
    EXPECT_EQ(children[0]->decodeInt("a"), 1);
    EXPECT_FALSE(root->takeFailure());
    EXPECT_EQ(children[3]->decodeInt("a"), 0);
    // The failure happened in a child and is taken from the root, which shows that the two share
    // the mark.
    EXPECT_TRUE(root->takeFailure()) << "one mark for the whole file";

    EXPECT_TRUE(root->decodeEachObject("missing", "C").empty());
    EXPECT_FALSE(root->failed());
    EXPECT_TRUE(root->decodeEachObject("notList", "C").empty());
    // A missing key gives an empty list without a failure, while an object in place of a list
    // gives an empty list and sets the mark.
    EXPECT_TRUE(root->failed());
}

// A damaged file is renamed whole beside itself, under a name that tells when, never over another.
TEST(KeyedArchive, ADamagedFileIsSetAsideWholeUnderAFreshName) {
    TempFolder tmp;
    const std::filesystem::path file = tmp.path() / "hqparam.arch";
    // The byte 0xff cannot occur in valid UTF-8, so the content shows that the file is moved as
    // bytes and not read and written again as text.
    const std::string bytes = "{\"format\": not json \xff";
    writeText(file, bytes);
    const std::filesystem::path first = setArchiveAside(file);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(first.parent_path(), tmp.path());
    const std::string name = first.filename().string();
    EXPECT_EQ(name.rfind("hqparam.arch.unreadable-", 0), 0u) << name;
    // The local date and time: YYYYMMDD-HHMMSS.
    const std::string stamp = name.substr(std::string("hqparam.arch.unreadable-").size());
    // A stamp such as 20250131-093000 has 15 characters with the dash at index 8. It may be
    // longer, because two files set aside within the same second still need different names.
    ASSERT_GE(stamp.size(), 15u) << name;
    EXPECT_EQ(stamp[8], '-');
    EXPECT_EQ(readText(first), bytes);

    // The same file name is damaged again at once, most likely within the same second, to show
    // that the earlier copy is not overwritten.
    writeText(file, "second");
    const std::filesystem::path second = setArchiveAside(file);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(readText(first), bytes);
    EXPECT_EQ(readText(second), "second");

    // With nothing to move the result is an empty path, the same answer as for a move that failed.
    EXPECT_TRUE(setArchiveAside(tmp.path() / "missing").empty());
}

// What lies in a folder, by name.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no particular order, so the names are sorted to be comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a link is described itself and not its target. The mask keeps all permission
// bits, including the set-id and sticky ones; a file that cannot be examined gives 0.
mode_t modeOf(const std::filesystem::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Stands for what a caller managed to rescue; the tests below check that exactly these two texts
// end up in the replacement.
ArchiveEncoder salvagedList() {
    ArchiveEncoder e("C");
    e.encodeStrings("list", {"1600000", "0000001"});
    return e;
}

// The kept part of a damaged file is written before the file is moved aside: a write that fails
// leaves the damaged file where it was, as it was, and nothing beside it.
TEST(KeyedArchive, ADamagedFileIsReplacedOnlyOnceItsReplacementIsWritten) {
    struct Case {
        const char* name;
        int writeError;  // 0: the write works
    };
    const Case cases[] = {{"room on the disk", 0}, {"full disk", ENOSPC}, {"over the quota", EDQUOT}};
    const std::string damaged =
        R"({"format":"hvmb-keyed-archive","version":1,"rootKey":"root","root":{"class":"C","memb)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::filesystem::path file = tmp.path() / "ZXG.rtf";
        writeText(file, damaged);
        ::chmod(file.c_str(), 0644);
        // For the first case this is 0, which leaves the hook off and lets the write go through.
        keyed_archive_detail::failWritesWith = c.writeError;
        std::error_code failure;
        const std::filesystem::path aside =
            replaceDamagedArchive(file, salvagedList(), kDefaultArchiveRootKey, &failure);
        keyed_archive_detail::failWritesWith = 0;
        if (c.writeError != 0) {
            EXPECT_TRUE(aside.empty());
            // Compares the category together with the number, so the error must be reported as a
            // generic errno value.
            EXPECT_EQ(failure, std::error_code(c.writeError, std::generic_category()));
            EXPECT_EQ(readText(file), damaged);
            // The mode is tightened to 0600 only for a copy that is really set aside. After a
            // failed write the file keeps its 0644, a sign that it was not touched at all.
            EXPECT_EQ(modeOf(file), 0644u);
            EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"ZXG.rtf"}) << "no copy, no temporary";
            continue;
        }
        ASSERT_FALSE(aside.empty());
        EXPECT_FALSE(failure);
        EXPECT_EQ(aside.parent_path(), tmp.path());
        EXPECT_EQ(aside.filename().string().rfind("ZXG.rtf.unreadable-", 0), 0u) << aside;
        EXPECT_EQ(readText(aside), damaged);
        EXPECT_EQ(modeOf(aside), 0600u);
        std::optional<ArchiveDecoder> root = readKeyedArchive(file, "C");
        ASSERT_TRUE(root);
        EXPECT_EQ(root->decodeStrings("list"), (std::vector<std::string>{"1600000", "0000001"}));
        // Exactly two entries: the replacement under the old name and the damaged original under
        // its new one.
        EXPECT_EQ(namesIn(tmp.path()).size(), 2u);
    }
}

// The same on a real disk that is full, then read-only: the damaged file stays; once there is room,
// the replacement goes through.
TEST(KeyedArchive, AFullOrReadOnlyDiskLeavesTheDamagedFileWhereItWas) {
    SmallFilesystem disk;
    // Mounting needs rights that not every machine grants, so the test is skipped where it cannot
    // be done.
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    const std::filesystem::path file = disk.path() / "hqparam.arch";
    const std::string damaged = "{\"format\": not json \xff";
    writeText(file, damaged);
    disk.fill();
    std::error_code failure;
    EXPECT_TRUE(replaceDamagedArchive(file, salvagedList(), kDefaultArchiveRootKey, &failure).empty());
    EXPECT_EQ(failure, std::error_code(ENOSPC, std::generic_category()));
    EXPECT_EQ(readText(file), damaged);

    // Room is made before the disk turns read-only; otherwise a full disk could be the reason for
    // the second refusal.
    disk.emptyAgain();
    ASSERT_TRUE(disk.makeReadOnly());
    // Cleared so that the ENOSPC from before cannot pass for the result of the next call.
    failure.clear();
    EXPECT_TRUE(replaceDamagedArchive(file, salvagedList(), kDefaultArchiveRootKey, &failure).empty());
    EXPECT_EQ(failure, std::error_code(EROFS, std::generic_category()));
    // On a read-only disk even the plain move is refused, since a rename changes the folder.
    EXPECT_TRUE(setArchiveAside(file, &failure).empty());
    EXPECT_EQ(failure, std::error_code(EROFS, std::generic_category()));
    EXPECT_EQ(namesIn(disk.path()), std::vector<std::string>{"hqparam.arch"});
    EXPECT_EQ(readText(file), damaged);
}

// A copy set aside holds the user's data: readable by the user alone, whatever the damaged file's
// mode was. A link in the file's place is moved as a link, and what it points at keeps its mode.
TEST(KeyedArchive, SetAsideCopiesAreTheUsersAlone) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "moved");
        TempFolder tmp;
        const std::filesystem::path file = tmp.path() / "login.arch";
        writeText(file, "damaged");
        ::chmod(file.c_str(), 0644);
        // Runs both ways of setting a file aside through the same checks: the plain move, and the
        // move that comes with a replacement.
        const auto setAside = [&](const std::filesystem::path& f) {
            return replace ? replaceDamagedArchive(f, salvagedList()) : setArchiveAside(f);
        };
        const std::filesystem::path aside = setAside(file);
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(modeOf(aside), 0600u);

        const std::filesystem::path target = tmp.path() / "elsewhere";
        writeText(target, "someone else's");
        ::chmod(target.c_str(), 0644);
        // Frees the name for the link. After a replacement a new archive stands there; after a
        // plain move nothing does, and remove then simply answers false.
        std::filesystem::remove(file);  // the replacement
        std::filesystem::create_symlink(target, file);
        const std::filesystem::path link = setAside(file);
        ASSERT_FALSE(link.empty());
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        // Tightening the mode must not follow the link: chmod on a link changes its target, which
        // here would be a file that is not the archive's own.
        EXPECT_EQ(modeOf(target), 0644u);
        EXPECT_EQ(readText(target), "someone else's");
    }
}

// Of an archive cut short, what came before the cut: members whole, list elements whole; the text
// or number the cut went through is left out, and the element it went through reads as absent.
TEST(KeyedArchive, ACutArchiveGivesWhatCameBeforeTheCut) {
    TempFolder tmp;
    const std::filesystem::path file = tmp.path() / "multilogin.arch";
    ArchiveEncoder root("R");
    // The cases below rely on a, list and z standing in the file in this order, so that a cut in
    // one member leaves those before it whole and loses those after it.
    root.encodeInt("a", 12345);
    std::vector<ArchiveEncoder> children;
    for (const char* name : {"first", "second"}) {
        ArchiveEncoder child("E");
        child.encodeString("name", name);
        children.push_back(child);
    }
    root.encodeObjects("list", children);
    root.encodeString("z", "last");
    ASSERT_TRUE(writeKeyedArchive(file, root, "Key"));
    const std::string whole = readText(file);
    struct Case {
        const char* name;
        std::size_t length;
        std::vector<std::string> listed;  // the names of the list's elements read
        bool hasA;
        bool hasZ;
    };
    // The lengths are taken from the written text itself. Eight characters off the end remove only
    // closing brackets and white space, so every member survives. Cutting "last" after two letters
    // loses z alone, and cutting "second" after three leaves "first" and one absent element. With
    // 12345 cut to 123 nothing is left, as a comes first, and the salvaged root is there but
    // empty.
    const Case cases[] = {
        {"whole", whole.size(), {"first", "second"}, true, true},
        {"closing braces cut", whole.size() - 8, {"first", "second"}, true, true},
        {"inside the last text", whole.find("last") + 2, {"first", "second"}, true, false},
        {"inside the second element", whole.find("second") + 3, {"first", "-"}, true, false},
        {"inside the number", whole.find("12345") + 3, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ArchiveDecoder> salvaged = salvageKeyedArchive(whole.substr(0, c.length), "R", "Key");
        ASSERT_TRUE(salvaged);
        std::vector<std::string> listed;  // a cut element reads as absent
        for (std::optional<ArchiveDecoder>& child : salvaged->decodeEachObject("list", "E")) {
            listed.push_back(child ? child->decodeString("name") : "-");
        }
        EXPECT_EQ(listed, c.listed);
        // Asks for presence rather than value: a shortened number must not appear as 123, it must
        // not appear at all.
        EXPECT_EQ(salvaged->contains("a"), c.hasA);
        if (c.hasA) {
            EXPECT_EQ(salvaged->decodeInt("a"), 12345);
        }
        EXPECT_EQ(salvaged->contains("z"), c.hasZ);
        EXPECT_FALSE(salvaged->failed());
    }
    EXPECT_FALSE(salvageKeyedArchive(whole, "Other", "Key")) << "another class";
    EXPECT_FALSE(salvageKeyedArchive(whole, "R", "OtherKey")) << "another root key";
    EXPECT_FALSE(salvageKeyedArchive("not an archive", "R", "Key"));
    // Without its class name the root cannot be matched against "R", so nothing is salvaged,
    // although the format could still be read.
    EXPECT_FALSE(salvageKeyedArchive(whole.substr(0, whole.find("\"class\"")), "R", "Key"))
        << "cut before the class";
}

// Two threads saving one file over and over, a third reading it: every read sees one whole version.
TEST(KeyedArchive, ConcurrentWritersNeverInterleave) {
    TempFolder tmp;
    auto file = tmp.path() / "localhqsite.arch";
    auto version = [](int writer, int n) {
        ArchiveEncoder e("TradeSiteInfo");
        // The writer's number is stored beside a list whose length follows from it, 200, 250 or
        // 300 for the numbers 0, 1 and 2. A reader can thus tell from the file alone whether the
        // two belong together.
        e.encodeInt("writer", writer);
        // Long enough that a torn write would show.
        e.encodeStrings("list", std::vector<std::string>(200 + 50 * writer,
                                                         std::to_string(writer) + "-" + std::to_string(n)));
        return e;
    };
    // The file exists before the threads start, because the reader counts an archive it cannot
    // read as torn.
    ASSERT_TRUE(writeKeyedArchive(file, version(0, 0)));

    // Atomic because the writers change these while the main thread reads them; the last decrement
    // ends the reading loop.
    std::atomic<int> writersLeft{2};
    std::atomic<int> failedWrites{0};
    auto writer = [&](int id) {
        for (int n = 0; n < 40; ++n) {
            if (!writeKeyedArchive(file, version(id, n))) {
                ++failedWrites;
            }
        }
        --writersLeft;
    };
    std::thread a(writer, 1), b(writer, 2);
    int reads = 0, torn = 0;
    // The second condition makes sure of at least one read, even if both writers finish before the
    // loop begins.
    while (writersLeft > 0 || reads == 0) {
        auto d = readKeyedArchive(file, "TradeSiteInfo");
        ++reads;
        if (!d) {
            ++torn;
            continue;
        }
        auto id = d->decodeInt("writer");
        auto list = d->decodeStrings("list");
        // A length that does not fit the writer's number means that one read saw parts of two
        // versions.
        if (d->failed() || list.size() != static_cast<std::size_t>(200 + 50 * id)) {
            ++torn;
        }
    }
    // Both threads are joined before the final counts, so no write is still under way when the
    // folder is searched for temporary files.
    a.join();
    b.join();
    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1) << "no temporary left";
}

}  // namespace
