/*
 * Pins down the results of small C-style routines for numbers, characters, splitting, copying,
 * matching, paths, hexadecimal, formatting and sorting. Tables of literal cases cover the ordinary
 * and edge inputs; wildcard matching is also compared with fnmatch over seeded random texts, and
 * hexadecimal output is parsed back into bytes. Many cases concern buffer sizes, where routines
 * differ: some cut the text to fit, others refuse and give an empty one. The temporary directory
 * and the signal handler are state shared by the whole process, so their tests put a value back at
 * the end.
 */
#include "runtime/TextRoutines.h"

#include "tests/runtime/RuntimeTestSupport.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(Numbers, DivisorsAndMultiples) {
    EXPECT_EQ(greatest_common_divisor(12, 18), 6);
    // A 0 among the arguments gives 1, not the other number.
    EXPECT_EQ(greatest_common_divisor(0, 5), 1);
    EXPECT_EQ(greatest_common_divisor(1, 5), 1);
    EXPECT_EQ(least_common_multiple(4, 6), 12);
    EXPECT_EQ(least_common_multiple(1, 7), 7);
    const int list[] = {12, 18, 30};
    EXPECT_EQ(greatest_common_divisor_of_list(list, 3), 6);
    // An empty list gives 1, the neutral start value, and so does a negative count further down. A
    // list of one returns its element unchanged, sign included.
    EXPECT_EQ(greatest_common_divisor_of_list(list, 0), 1);
    const int single[] = {-4};
    EXPECT_EQ(greatest_common_divisor_of_list(single, 1), -4);
    EXPECT_EQ(least_common_multiple_of_list(single, 1), -4);
    const int multiples[] = {4, 6, 10};
    EXPECT_EQ(least_common_multiple_of_list(multiples, 3), 60);
    EXPECT_EQ(least_common_multiple_of_list(multiples, -1), 1);
}

// 65536 and 65537 share no factor, so their multiple is 4295032832, beyond a signed 32-bit number.
// The answer is then 0 and a report is written. The list version must report once and stay at 0
// although a third number follows, which makes two reports for the two failing calls.
TEST(Numbers, MultipleOutside32BitsIsReportedNotWrapped) {
    runtime_test::DebugCapture capture;
    const auto& reports = runtime_test::DebugCapture::texts();
    EXPECT_EQ(least_common_multiple(65536, 65537), 0);
    const int list[] = {65536, 65537, 3};
    EXPECT_EQ(least_common_multiple_of_list(list, 3), 0);
    // The largest product of two neighbouring numbers that still fits: 2147441940, just below
    // 2147483647. It must add no report.
    EXPECT_EQ(least_common_multiple(46340, 46341), 46340 * 46341);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("FILE:ruviveda LINE:"), std::string::npos);
}

// The range excludes its start and includes its end, and it may pass through zero. From 0xFFFFFFF0
// to 0x10 it holds 0xFFFFFFF5 and 2, but not 0x20. Equal ends make an empty range, not the full
// circle.
TEST(Numbers, CircularRange) {
    EXPECT_EQ(in_circular_range(5, 3, 7), 1);
    EXPECT_EQ(in_circular_range(3, 3, 7), 0);
    EXPECT_EQ(in_circular_range(7, 3, 7), 1);
    EXPECT_EQ(in_circular_range(2, 0xFFFFFFF0u, 0x10), 1);
    EXPECT_EQ(in_circular_range(0xFFFFFFF5u, 0xFFFFFFF0u, 0x10), 1);
    EXPECT_EQ(in_circular_range(0x20, 0xFFFFFFF0u, 0x10), 0);
    EXPECT_EQ(in_circular_range(4, 4, 4), 0);
    EXPECT_EQ(in_circular_range(9, 4, 4), 0);
}

// A packed version keeps the minor number in the lowest byte, the major in the next one and the
// build in the upper half. 1.25 becomes 1 and 25, which is 0x0119; 0x00120307 prints as 3.07.18,
// since 0x12 is 18. The formatters return the length of the text.
TEST(Numbers, PackedVersions) {
    EXPECT_EQ(version_from_float(3.07f), 0x0307u);
    EXPECT_EQ(version_from_float(1.25f), 0x0119u);
    char text[16];
    EXPECT_EQ(format_version(0x00120307u, text, sizeof text), 7);
    EXPECT_STREQ(text, "3.07.18");
    // The build comes from the second argument, of which the lower 16 bits count: 0xABCD0005
    // prints as 5.
    EXPECT_EQ(format_version_build(0x0307u, 0xABCD0005u, text, sizeof text), 6);
    EXPECT_STREQ(text, "3.07.5");
    EXPECT_GT(compare_versions(0x0307u, 0x0299u), 0);
    EXPECT_LT(compare_versions(0x0305u, 0x0307u), 0);
    // Major and minor are equal here, so the build numbers 2 and 1 decide.
    EXPECT_GT(compare_versions(0x00020307u, 0x00010307u), 0);
    EXPECT_EQ(compare_versions(0x00020307u, 0x00020307u), 0);
}

// Serves as a recognisable address to install and read back; the test raises no signal.
void ignoreSignal(int) {}

TEST(Numbers, InstallSignalHandler) {
    EXPECT_EQ(install_signal_handler(0, &ignoreSignal), nullptr);
    const SignalHandler previous = install_signal_handler(SIGUSR2, &ignoreSignal);
    EXPECT_NE(previous, SIG_ERR);
    // Puts the earlier handler back and, through the returned value, proves that ignoreSignal was
    // really in place.
    EXPECT_EQ(install_signal_handler(SIGUSR2, previous), &ignoreSignal);
    // The system does not let SIGKILL be handled, so this shows how a failed installation is
    // reported.
    EXPECT_EQ(install_signal_handler(SIGKILL, &ignoreSignal), SIG_ERR);
}

// A filter rewrites the text in place and returns the pointer it was given, so the input must be
// writable.
struct FilterCase {
    char* (*filter)(char*);
    const char* in;
    const char* out;
};

TEST(CharacterFilters, Table) {
    // Bytes above 0x7F are not treated as letters: the case filters leave \xC8 and \xE8 alone, and
    // the two keep_ filters drop \xC8.
    const FilterCase cases[] = {
        {remove_blanks, " a b\tc ", "ab\tc"},
        {remove_blanks_and_tabs, " a b\tc ", "abc"},
        {keep_letters_and_digits, "a-1_B.\xC8z", "a1Bz"},
        {keep_printable, "a\x01~\x7F\xC8 b", "a~ b"},
        {text_lower, "AbC\xC8Z9", "abc\xC8z9"},
        {text_upper, "aBc\xE8z9", "ABC\xE8Z9"},
        {remove_blanks, "", ""},
    };
    for (const FilterCase& c : cases) {
        // A fresh copy for each row, since the filters write into their argument and the row
        // points to a literal.
        std::string text = c.in;
        EXPECT_EQ(c.filter(text.data()), text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    std::string text = "a.b.c";
    replace_char(text.data(), '.', '/');
    EXPECT_STREQ(text.c_str(), "a/b/c");
    EXPECT_STREQ(remove_chars(text.data(), "/c"), "ab");
    // The length comes from the count, so zero bytes inside the buffer are ordinary data and can
    // be replaced.
    unsigned char bytes[] = {0, 1, 0, 2};
    EXPECT_EQ(replace_byte_in_buffer(bytes, 4, 0, 9), 0);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[2], 9);
}

TEST(Searching, CharactersAndTexts) {
    const char buffer[] = {'a', '\0', 'b', 'c'};
    // The search goes past the zero byte at index 1; the count is the limit, not a terminator.
    EXPECT_EQ(find_byte(buffer, 4, 'b'), buffer + 2);
    EXPECT_EQ(find_byte(buffer, 2, 'b'), nullptr);
    EXPECT_EQ(count_char("a,b,,c", ','), 3);
    // The index is counted from the beginning of the text, not from the starting position: the
    // search starts at 2 and returns 4.
    EXPECT_EQ(index_of_char_from("abcabc", 'b', 2), 4);
    EXPECT_EQ(index_of_char_from("abc", 'b', 3), -1);
    EXPECT_EQ(index_of_char_from("abc", 'b', 4), -1);
    EXPECT_EQ(index_of_char_from("abc", 'b', -1), -1);
    EXPECT_EQ(last_index_of_char("abcabc", 'b'), 4);
    EXPECT_EQ(last_index_of_char("abc", 'x'), -1);
    // The terminator can be found too, at the index equal to the length. ends_with_char, in
    // contrast, finds nothing in an empty text.
    EXPECT_EQ(last_index_of_char("abc", '\0'), 3);
    EXPECT_EQ(ends_with_char("ab/", '/'), 1);
    EXPECT_EQ(ends_with_char("", '\0'), 0);
    const char* text = "hello world";
    // The match has to end within the limit: "world" covers indexes 6 to 10, so 11 is enough and
    // 10 is not. A limit beyond the text, as in the last case, does not carry the search past its
    // end.
    EXPECT_EQ(find_text_within(text, 11, "world"), text + 6);
    EXPECT_EQ(find_text_within(text, 10, "world"), nullptr);
    EXPECT_EQ(find_text_within(text, 0, ""), text);
    EXPECT_EQ(find_text_within(text, 100, "xyz"), nullptr);
}

TEST(Splitting, GetFieldTable) {
    // Fields are numbered from 1, and 0 gives the first one as well. The empty field 3 and the
    // absent field 5 both read as an empty text, so the result cannot tell them apart.
    const char* expected[] = {"a", "a", "b", "", "d", ""};
    for (int n = 0; n <= 5; ++n) {
        // Refilled in each round, so that text left from before cannot pass for an empty field.
        char out[8] = "zzzzzzz";
        EXPECT_STREQ(get_field("a,b,,d", out, sizeof out, n, ','), expected[n]) << n;
    }
    char small[3];
    EXPECT_STREQ(get_field("abcdef,g", small, sizeof small, 1, ','), "ab");
}

// The cursor and the remaining count move on together with each call. An empty token still returns
// 1, with a null pointer and length 0, so a caller must end its loop on the result 0 and not on a
// null token. The last token sets the cursor to null, and the next call returns 0.
TEST(Splitting, NextToken) {
    const char* text = "ab;;c";
    const char* cursor = text;
    int remaining = 5;
    const char* token = nullptr;
    int length = -1;
    ASSERT_EQ(next_token(&cursor, &remaining, ';', &token, &length), 1);
    EXPECT_EQ(std::string(token, static_cast<std::size_t>(length)), "ab");
    ASSERT_EQ(next_token(&cursor, &remaining, ';', &token, &length), 1);
    EXPECT_EQ(token, nullptr);
    EXPECT_EQ(length, 0);
    ASSERT_EQ(next_token(&cursor, &remaining, ';', &token, &length), 1);
    EXPECT_EQ(std::string(token, static_cast<std::size_t>(length)), "c");
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(next_token(&cursor, &remaining, ';', &token, &length), 0);

    cursor = "x;";
    remaining = 2;
    ASSERT_EQ(next_token(&cursor, &remaining, ';', &token, &length), 1);
    EXPECT_EQ(cursor, nullptr);  // the separator was the last byte
}

// A count of -1 means the whole text, and other negative counts are refused. The size must have
// room for the terminator: "abc" needs 4. When the room is short, both forms return 0, but the
// counted form also empties the output.
TEST(Copying, CopyTextAndPadding) {
    char out[8] = "old";
    EXPECT_EQ(copy_text("abc", -1, out, 3), 0);
    EXPECT_STREQ(out, "old");  // the whole-text form leaves the output alone
    EXPECT_EQ(copy_text("abc", -1, out, 4), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(copy_text("abcdef", 2, out, 8), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(copy_text("abcdef", 5, out, 5), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(copy_text(nullptr, 3, out, 8), 0);
    EXPECT_EQ(copy_text("abc", -2, out, 8), 0);
    EXPECT_EQ(copy_text("abc", 3, nullptr, 8), 0);

    char padded[8];
    // The size includes the terminator, so 6 gives five digits. A number that is too long is cut
    // to the width, and an empty one becomes zeros alone.
    EXPECT_STREQ(pad_with_zeros(padded, "42", 6), "00042");
    EXPECT_STREQ(pad_with_zeros(padded, "4242424", 4), "424");
    EXPECT_STREQ(pad_with_zeros(padded, "", 3), "00");
}

TEST(TextTests, ListsTruthDigitsAndClasses) {
    const char* list[] = {"Alpha", nullptr, "beta"};
    // Case is ignored, and the null entry is stepped over but still counts as a position.
    EXPECT_EQ(index_in_list("BETA", list, 3), 2);
    EXPECT_EQ(index_in_list("gamma", list, 3), -1);
    for (const char* yes : {"YES", "yes", "True", "1"}) {
        EXPECT_EQ(text_is_true(yes), 1) << yes;
    }
    for (const char* no : {"no", "2", "", "truely"}) {
        EXPECT_EQ(text_is_true(no), 0) << no;
    }
    EXPECT_EQ(text_is_true(nullptr), 0);
    EXPECT_EQ(text_to_long(" -42abc"), -42);
    EXPECT_EQ(is_digits("0123"), 1);
    EXPECT_EQ(is_digits("12a"), 0);
    // Empty and null texts pass because they hold no character that is not a digit; a caller who
    // needs a number must test for them separately.
    EXPECT_EQ(is_digits(""), 1);
    EXPECT_EQ(is_digits(nullptr), 1);

    struct ClassCase {
        const char* text;
        int textClass;
        int result;
    };
    // As the rows show, class 1 takes digits, 2 letters, 3 both, 4 a number with a single point, 5
    // a mail address and 6 an address of four numbers. Classes 0 and 7 accept the text with a
    // blank. An empty text passes class 1, and \xC8 is no letter for class 3.
    const ClassCase cases[] = {
        {"1.5", 4, 1},     {"1.5.6", 4, 0}, {"192.168.1.1", 6, 1}, {"1.2.3.4.5", 6, 0}, {"abc", 1, 0},
        {"123", 1, 1},     {"aBc", 2, 1},   {"a1", 2, 0},          {"a1", 3, 1},        {"a_1", 3, 0},
        {"me@x.cn", 5, 1}, {"me x", 5, 0},  {"any thing", 0, 1},   {"any thing", 7, 1}, {"", 1, 1},
        {"\xC8", 3, 0},
    };
    for (const ClassCase& c : cases) {
        EXPECT_EQ(validate_text(c.text, c.textClass), c.result) << c.text << " " << c.textClass;
    }
}

// The text comes before the pattern, the reverse of fnmatch's argument order.
struct MatchCase {
    const char* text;
    const char* pattern;
    int result;
};

TEST(Wildcard, Table) {
    // Matching respects case and covers the whole text, with no special treatment of "/" or a
    // leading dot. "abcbcd" against "*bcd" needs a second try: the star first stops before index
    // 1, where "bcb" fails, and must then stretch to index 3.
    const MatchCase cases[] = {
        {"readme.txt", "*.txt", 1},
        {"readme.txt", "READ*", 0},
        {"readme.txt", "r?adme.*", 1},
        {"a.bb", "*?b", 1},
        {"abc", "a*c", 1},
        {"abc", "a*b", 0},
        {"", "*", 1},
        {"", "?", 0},
        {"x", "", 0},
        {"abcbcd", "*bcd", 1},
        {"aXbYb", "a*b?b", 1},
        {"aXbY", "a*b?b", 0},
        {"a/b.c", "*.c", 1},
        {".hidden", "*", 1},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(wildcard_match(c.text, c.pattern), c.result) << c.text << " ~ " << c.pattern;
    }
    // File name patterns have two special forms: "*.*" also accepts names without a dot, and "*."
    // accepts names that have no extension.
    EXPECT_EQ(name_matches_pattern("Makefile", "*.*"), 1);
    EXPECT_EQ(name_matches_pattern("Makefile", "*."), 1);
    EXPECT_EQ(name_matches_pattern("a.txt", "*."), 0);
    EXPECT_EQ(name_matches_pattern(std::string(400, 'n').c_str(), "*.*"), 1);
}

// Reference: fnmatch(3) without flags, over patterns of "*", "?" and plain characters.
TEST(Wildcard, AgreesWithFnmatch) {
    // The fixed seed makes each run draw the same pairs, so a failure can be repeated.
    std::mt19937 rng(1);
    // Lengths run from 0 to maxLength, so empty texts and patterns occur as well. The small
    // alphabets make real matches frequent, and they leave out "[" and the backslash, to which
    // fnmatch gives a meaning of its own.
    auto draw = [&rng](const char* alphabet, int maxLength) {
        std::string s;
        const int length = static_cast<int>(rng() % static_cast<unsigned>(maxLength + 1));
        const std::size_t size = std::strlen(alphabet);
        for (int i = 0; i < length; ++i) {
            s.push_back(alphabet[rng() % size]);
        }
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string text = draw("ab.", 7);
        const std::string pattern = draw("ab.*?", 6);
        // fnmatch returns 0 for a match, so its answer is turned into the 1 or 0 of
        // wildcard_match.
        const int expected = fnmatch(pattern.c_str(), text.c_str(), 0) == 0 ? 1 : 0;
        ASSERT_EQ(wildcard_match(text.c_str(), pattern.c_str()), expected) << text << " ~ " << pattern;
    }
}

// Both "/" and the backslash separate folders. The extension starts after the last dot of the last
// piece, so the dot in "dir.d/name" does not count. Results that are too long are cut to the size
// less one.
TEST(PathPieces, Table) {
    char out[32];
    EXPECT_STREQ(file_extension("dir/name.tar.gz", out, sizeof out), "gz");
    EXPECT_STREQ(file_title("dir/name.tar.gz", out, sizeof out), "name.tar");
    EXPECT_STREQ(directory_of_path("dir/name.tar.gz", out, sizeof out), "dir/");
    EXPECT_STREQ(directory_of_path("name", out, sizeof out), "");
    EXPECT_STREQ(directory_of_path("a\\b/c\\d", out, sizeof out), "a\\b/c\\");
    EXPECT_STREQ(file_extension("dir.d/name", out, sizeof out), "");
    EXPECT_STREQ(file_title("dir.d\\name", out, sizeof out), "name");
    EXPECT_STREQ(file_extension("a.verylongextension", out, 5), "very");
    EXPECT_STREQ(directory_of_path("abcdef/g", out, 4), "abc");
    std::string path = "a/b/c";
    EXPECT_STREQ(cut_after_last_separator(path.data()), "a/b/");
    path = "abc";
    EXPECT_STREQ(cut_after_last_separator(path.data()), "abc");
    // Only the first 259 characters of a path are looked at for the extension.
    const std::string longPath = std::string(255, 'p') + ".ext" + ".more";
    EXPECT_STREQ(file_extension(longPath.c_str(), out, sizeof out), "ext");
    out[0] = 'Z';
    // With size 0 not even a terminator may be written, so the marker must survive.
    file_extension("a.b", out, 0);
    EXPECT_EQ(out[0], 'Z');
}

// The first check expects the default folder, so it relies on no earlier test having left another
// one set. A longer name is cut to 259 characters, and null gives an empty text.
TEST(PathPieces, TempDirectory) {
    EXPECT_STREQ(temp_directory(), "/var/tmp/");
    set_temp_directory(std::string(300, 't').c_str());
    EXPECT_EQ(std::strlen(temp_directory()), 259u);
    set_temp_directory(nullptr);
    EXPECT_STREQ(temp_directory(), "");
    // The setting outlives the test; without this line the empty folder would remain for later
    // tests and for a repeated run.
    set_temp_directory("/var/tmp/");
}

TEST(Hexadecimal, Conversions) {
    const unsigned char bytes[] = {0x0A, 0xFF};
    char out[5];
    EXPECT_EQ(bytes_to_hex(bytes, 2, out, 5), out);
    EXPECT_STREQ(out, "0AFF");
    // Two bytes need four digits and a terminator. With 4 the call refuses: it empties out and
    // returns a different empty text, so comparing the result with out reveals the failure.
    const char* empty = bytes_to_hex(bytes, 2, out, 4);
    EXPECT_NE(empty, out);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(out[0], '\0');

    unsigned char parsed[4] = {};
    EXPECT_EQ(hex_text_to_bytes("0a1B", parsed, 4), 2);
    EXPECT_EQ(parsed[0], 0x0A);
    EXPECT_EQ(parsed[1], 0x1B);
    // An odd number of digits, or more bytes than the buffer holds, gives 0 instead of a partial
    // result.
    EXPECT_EQ(hex_text_to_bytes("0a1", parsed, 4), 0);
    EXPECT_EQ(hex_text_to_bytes("0a1b2c3d4e", parsed, 4), 0);
    EXPECT_EQ(hex_to_bytes("FFEE", 2, parsed, 1), 1);
    EXPECT_EQ(parsed[0], 0xFF);

    EXPECT_EQ(hex_to_uint32("1A2B3", 5), 0x1A2B3u);
    // When there are more than eight digits, the last eight remain.
    EXPECT_EQ(hex_to_uint32("123456789ABCDEF0", 16), 0x9ABCDEF0u);
    EXPECT_EQ(hex_to_uint32("ff", 0), 0u);

    const Bytes16 value = hex32_to_bytes16("000102030405060708090a0b0c0d0e0F");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(value.bytes[i], i);
    }
    char text[33];
    EXPECT_STREQ(format_bytes16_hex(value.bytes, text, sizeof text), "000102030405060708090A0B0C0D0E0F");
    EXPECT_STREQ(format_bytes16_hex(value.bytes, text, 32), "");
    // Four digits are not a shortened value: a text of the wrong length gives all zeros, as null
    // does. The two results are joined by "|" so that one check covers both.
    const Bytes16 zero = hex32_to_bytes16("0001");
    const Bytes16 none = hex32_to_bytes16(nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(zero.bytes[i] | none.bytes[i], 0);
    }
}

// Twenty bytes need 41 characters with the terminator. Each smaller size, 0 included, must give an
// empty text, and from 41 on the text must turn back into the same bytes.
TEST(Hexadecimal, RoundTripAtEverySize) {
    std::vector<unsigned char> bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Gives twenty different values, because 37 is odd and the sum wraps at 256, so swapped or
        // repeated bytes would be noticed.
        bytes[i] = static_cast<unsigned char>(i * 37 + 5);
    }
    for (int size = 0; size <= 42; ++size) {
        auto out = runtime_test::exactBuffer(size);
        const char* text = bytes_to_hex(bytes.data(), 20, out.get(), size);
        if (size < 41) {
            EXPECT_STREQ(text, "");
            continue;
        }
        auto back = std::make_unique<unsigned char[]>(20);
        ASSERT_EQ(hex_text_to_bytes(text, back.get(), 20), 20);
        EXPECT_EQ(std::memcmp(back.get(), bytes.data(), 20), 0);
    }
}

// Keeps its own copy of the text, because the rows in the table below share one buffer and each
// call overwrites the last result.
struct FormatCase {
    std::string text;
    const char* expected;
};

TEST(Formatters, Table) {
    char b[64];
    // Narrow formats use the low bits of their argument: 0x18000 becomes 0x8000, or -32768, and
    // 0x12345 becomes 0x2345, or 9029. The flag asks for a plus sign, and 0 gets one too; for
    // format_int64 it also selects signed reading, so -1 without it prints as 2^64 - 1. Rectangles
    // print the second and third numbers exchanged, and colours start with the lowest byte, adding
    // the top byte in front when it is not zero.
    const FormatCase cases[] = {
        {format_decimal(-12, b, 64), "-12"},
        {format_int(5, 1, b, 64), "+5"},
        {format_int(-5, 1, b, 64), "-5"},
        {format_int(0, 1, b, 64), "+0"},
        {format_int(7, 0, b, 64), "7"},
        {format_int16(0x18000, 0, b, 64), "-32768"},
        {format_int16(0x7FFF, 1, b, 64), "+32767"},
        {format_int8(0x1FF, 0, b, 64), "-1"},
        {format_int64(-1, 0, b, 64), "18446744073709551615"},
        {format_int64(-1, 1, b, 64), "-1"},
        {format_int64(4294967296LL, 1, b, 64), "+4294967296"},
        {format_uint32(0xFFFFFFFFu, b, 64), "4294967295"},
        {format_uint16(0x12345u, b, 64), "9029"},
        {format_uint8(0x1FFu, b, 64), "255"},
        {format_hex_value(0xABCu, b, 64), "0XABC"},
        {format_yes_no(2, b, 64), "YES"},
        {format_yes_no(0, b, 64), "NO"},
        {format_pair(-1, 2, b, 64), "-1,2"},
        {format_rect(1, 2, 3, 4, b, 64), "1,3,2,4"},
        {format_colour(0x00336699u, b, 64), "996633"},
        {format_colour(0x80336699u, b, 64), "80996633"},
        {format_fixed_double(3.14159, 2, 0, b, 64), "3.14"},
        {format_fixed_double(3.14159, 0, 1, b, 64), "+3"},
        {format_fixed_double(-0.5, 3, 1, b, 64), "-0.500"},
        {format_fixed_float(2.5f, 1, 0, b, 64), "2.5"},
        {format_int(123456, 0, b, 4), "123"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
}

// Formatters cut where bytes_to_hex refuses: a size of n leaves the first n - 1 characters. The
// loop ends at 21, where the 20 digits fit with their terminator; colours are already whole from
// size 9.
TEST(Formatters, CutAtEverySize) {
    const std::string full = "18446744073709551615";
    for (int size = 1; size <= static_cast<int>(full.size()) + 1; ++size) {
        auto out = runtime_test::exactBuffer(size);
        EXPECT_EQ(std::string(format_int64(-1, 0, out.get(), size)),
                  full.substr(0, static_cast<std::size_t>(size - 1)));
        EXPECT_EQ(std::string(format_colour(0x80336699u, out.get(), size)),
                  std::string("80996633").substr(0, static_cast<std::size_t>(size - 1)));
    }
}

TEST(Sorting, IdsByKey) {
    std::int32_t ids[] = {10, 11, 12};
    // Keys belong to positions, not to ids, and are compared without sign, so 0xFFFFFFFF is the
    // largest. In ascending order 1, 5, 0xFFFFFFFF brings the ids 12, 10, 11.
    const std::uint32_t keys[] = {5, 0xFFFFFFFFu, 1};
    sort_ids_by_key32(ids, keys, 3, 1);
    EXPECT_EQ(std::vector<std::int32_t>(ids, ids + 3), (std::vector<std::int32_t>{12, 10, 11}));
    sort_ids_by_key32(ids, keys, 3, 0);  // ids now 12, 10, 11 keyed by position: 5, max, 1
    EXPECT_EQ(std::vector<std::int32_t>(ids, ids + 3), (std::vector<std::int32_t>{10, 12, 11}));
    // Sorting moves the ids but not the keys. Before a second sort, the caller has to arrange the
    // keys to suit the new order of ids.
    EXPECT_EQ(keys[1], 0xFFFFFFFFu);

    std::int32_t ids64[] = {1, 2, 3, 4};
    // The 64-bit keys are signed: -5, -1, 0 and 2^40 put the ids in the order 2, 4, 1, 3.
    const std::int64_t keys64[] = {0, -5, 1LL << 40, -1};
    sort_ids_by_key64(ids64, keys64, 4, 1);
    EXPECT_EQ(std::vector<std::int32_t>(ids64, ids64 + 4), (std::vector<std::int32_t>{2, 4, 1, 3}));
    sort_ids_by_key64(ids64, keys64, 0, 1);
    // With a count of 0 the keys may be null.
    sort_ids_by_key64(ids64, nullptr, 0, 0);

    const SortItem32 small{1, 1};
    // Read as signed, this key would be negative and sort before 1, so the pair shows that the
    // 32-bit comparison is unsigned.
    const SortItem32 large{2, 0x80000000u};
    EXPECT_EQ(compare_key32_ascending(&small, &large), -1);
    EXPECT_EQ(compare_key32_descending(&small, &large), 1);
    EXPECT_EQ(compare_key32_ascending(&small, &small), 0);
    const SortItem64 negative{1, -1};
    const SortItem64 positive{2, 1};
    EXPECT_EQ(compare_key64_ascending(&negative, &positive), -1);
    EXPECT_EQ(compare_key64_descending(&negative, &positive), 1);
}

}  // namespace
