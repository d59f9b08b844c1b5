/*
 * Checks C-style text routines that work in buffers supplied by the caller: cutting, trimming,
 * searching, replacing, splitting, lookup by key and code page conversion. Many of them edit their
 * input or place terminators in it, so the tests hand them writable copies and use a fresh one
 * where the old content would disturb the next call. Heap buffers of exact size expose a write
 * past the end, and a capture of the debug channel shows what is reported for an unusable
 * destination.
 */
#include "runtime/StringRoutines.h"

#include "tests/runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using runtime_test::DebugCapture;
using runtime_test::exactBuffer;

struct PieceCase {
    // Owns a copy of the result, because the rows share one destination and each call overwrites
    // the text of the one before.
    std::string got;
    const char* expected;
};

// A count of -1 means the whole rest for string_left and string_mid, but gives an empty text for
// string_right; other negative counts give an empty text too. When the destination is too small,
// the chosen piece is cut at its end: the last five of abcdef are bcdef, and three bytes hold bc.
TEST(Pieces, Table) {
    char d[16];
    const PieceCase cases[] = {
        {string_left("abc", 2, d, 16), "ab"},
        {string_left("abc", -1, d, 16), "abc"},
        {string_left("abc", 0, d, 16), ""},
        {string_left("abc", -5, d, 16), ""},
        {string_left("abc", 9, d, 16), "abc"},
        {string_right("abc", 5, d, 16), "abc"},
        {string_right("abc", 2, d, 16), "bc"},
        {string_right("abc", -1, d, 16), ""},
        {string_mid("abcdef", 2, 3, d, 16), "cde"},
        {string_mid("abcdef", 6, 3, d, 16), ""},
        {string_mid("abcdef", 2, -1, d, 16), "cdef"},
        {string_mid("abcdef", 2, -2, d, 16), ""},
        {string_mid("abcdef", -1, 3, d, 16), ""},
        {string_left("abcdef", -1, d, 4), "abc"},  // cut to the destination
        {string_right("abcdef", 5, d, 3), "bc"},
        {string_mid("abcdef", 1, 9, d, 2), "b"},
    };
    for (const PieceCase& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(Pieces, InPlaceTable) {
    struct Case {
        const char* text;
        int start;
        int n;
        char* (*keepLeftOrRight)(char*, int);
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 0, 2, string_keep_left, "ab"},      {"abcdef", 0, -1, string_keep_left, "abcdef"},
        {"abcdef", 0, 0, string_keep_left, ""},        {"abcdef", 0, -3, string_keep_left, ""},
        {"abcdef", 0, 9, string_keep_left, "abcdef"},  {"abcdef", 0, 2, string_keep_right, "ef"},
        {"abcdef", 0, 9, string_keep_right, "abcdef"}, {"abcdef", 0, -1, string_keep_right, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The routine shortens only the C string; text.size() stays as it was, so the comparison
        // goes up to the NUL.
        EXPECT_STREQ(c.keepLeftOrRight(text.data(), c.n), c.expected) << c.n;
    }
    std::string text = "abcdef";
    EXPECT_STREQ(string_keep_mid(text.data(), 2, 3), "cde");
    text = "abcdef";
    EXPECT_STREQ(string_keep_mid(text.data(), 2, -1), "cdef");
    text = "abcdef";
    // A start past the end or before the beginning leaves an empty text instead of being clamped.
    EXPECT_STREQ(string_keep_mid(text.data(), 7, 1), "");
    text = "abcdef";
    EXPECT_STREQ(string_keep_mid(text.data(), -2, 1), "");
}

TEST(Pieces, NeverOverrunAtAnySize) {
    for (int size = 1; size <= 8; ++size) {
        auto d = exactBuffer(size);
        // One byte goes to the terminator: size 1 allows only an empty text, size 4 allows abc,
        // and from size 7 on the whole text fits.
        const std::string expected = std::string("abcdef").substr(0, static_cast<std::size_t>(size - 1));
        EXPECT_EQ(std::string(string_left("abcdef", -1, d.get(), size)), expected);
        EXPECT_EQ(std::string(string_right("abcdef", 6, d.get(), size)), expected);
        EXPECT_EQ(std::string(string_mid("abcdef", 0, -1, d.get(), size)), expected);
        EXPECT_EQ(std::string(string_get_field("abcdef;x", d.get(), size, 1, ";")), expected);
        EXPECT_EQ(std::string(string_get_value("k=abcdef", d.get(), size, "k", ";", '=')), expected);
    }
}

// Each of the four calls has a null destination or a size below 1. It must hand back the pointer
// it was given, leave the buffer alone and add one report.
TEST(Pieces, NullDestinationIsReportedAndNothingWritten) {
    DebugCapture capture;
    const auto& reports = DebugCapture::texts();
    char d[4] = "zz";
    EXPECT_EQ(string_left("abc", 2, nullptr, 4), nullptr);
    EXPECT_EQ(string_left("abc", 2, d, 0), d);
    EXPECT_EQ(string_get_value("a=1", nullptr, 4, "a", ";", '='), nullptr);
    EXPECT_EQ(string_get_value_char("a=1", d, -1, "a", ';', '='), d);
    EXPECT_STREQ(d, "zz");
    ASSERT_EQ(reports.size(), 4u);
    for (const std::string& report : reports) {
        // The search covers only the fixed parts of the report, since the text before the bracket
        // and the line number may vary.
        EXPECT_NE(report.find("]VERIFY: \tFILE:ruviveda LINE:"), std::string::npos);
        EXPECT_NE(report.find(" EXCEPTION: lpszDest!=NULL&&nSize>0\n"), std::string::npos);
    }
}

// The zero variant drops blanks first and then leading zeros only, so 007.50 becomes 7.50 with its
// last zero kept, and 000 becomes empty. string_trim_spaces stops at a tab, which is why the
// blanks inside the outer tabs survive.
TEST(Trimming, Table) {
    struct Case {
        char* (*trim)(char*);
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {string_trim, " \t a b \t", "a b"},
        {string_trim, "   ", ""},
        {string_trim, "", ""},
        {string_trim_zeros, " 007.50 ", "7.50"},
        {string_trim_zeros, "000", ""},
        {string_trim_zeros, "0\t", ""},
        {string_trim_spaces, "\t a \t ", "\t a \t"},
        {string_strip_spaces, "  x  ", "x"},
        {string_trim, "x", "x"},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        // The text is moved to the front of its buffer; a routine that returned a pointer past the
        // leading blanks would fail here.
        EXPECT_EQ(c.trim(text.data()), text.data());
        EXPECT_STREQ(text.c_str(), c.out) << "[" << c.in << "]";
    }
}

TEST(Searching, Table) {
    // Matches are counted without overlap, so aaaa holds aa twice and not three times.
    // string_find_last looks for the last position at which the pattern fits, which is 2.
    EXPECT_EQ(string_count("aaaa", "aa"), 2);
    EXPECT_EQ(string_count("abcabc", "x"), 0);
    EXPECT_EQ(string_count("abc", ""), 0);
    EXPECT_EQ(string_find_last("aaaa", "aa"), 2);
    EXPECT_EQ(string_find_last("abc", "x"), -1);
    EXPECT_EQ(string_find_last("abc", ""), -1);
    EXPECT_EQ(string_find_from("abcabc", "bc", 2), 4);
    EXPECT_EQ(string_find_from("abcabc", "bc", 0), 1);
    // A start beyond the terminator or below zero finds nothing, and an empty pattern above is
    // never found either.
    EXPECT_EQ(string_find_from("abc", "bc", 4), -1);
    EXPECT_EQ(string_find_from("abc", "bc", -1), -1);
    EXPECT_EQ(string_find_any_from("a,b;c", ";,", 2), 3);
    EXPECT_EQ(string_find_any_from("a,b;c", ";,", 6), -1);
    EXPECT_EQ(string_find_any_from("abc", "x", 0), -1);
    const char* text = "Hello World";
    EXPECT_EQ(string_find_nocase(text, 11, "WORLD"), text + 6);
    // The match must lie wholly within the given length: World ends at 11, so a limit of 10 misses
    // it. A limit beyond the text, as with 50 below, still ends at the terminator.
    EXPECT_EQ(string_find_nocase(text, 10, "world"), nullptr);
    EXPECT_EQ(string_find_nocase(text, 0, ""), text);
    EXPECT_EQ(string_find_nocase(text, 50, "xyz"), nullptr);
    std::string upper = "abC1";
    char* end = string_make_upper(upper.data());
    EXPECT_EQ(upper, "ABC1");
    // The returned pointer is the place of the terminator, not the start of the text.
    EXPECT_EQ(end, upper.data() + 4);
}

TEST(Replacing, InPlace) {
    char text[32] = "a-b-c";
    EXPECT_EQ(string_replace(text, 32, "-", "--"), 1);
    EXPECT_STREQ(text, "a--b--c");
    char tight[8] = "a-b-c";
    // Seven bytes hold the six characters after the first replacement plus the NUL, but the second
    // would need eight. The result is then 0, and the replacement already made stays in the text.
    EXPECT_EQ(string_replace(tight, 7, "-", "--"), 0);
    EXPECT_STREQ(tight, "a--b-c");
    char shrink[16] = "xaaxaax";
    // A null replacement removes the matches.
    EXPECT_EQ(string_replace(shrink, 16, "aa", nullptr), 1);
    EXPECT_STREQ(shrink, "xxx");
    char same[8] = "abab";
    EXPECT_EQ(string_replace(same, 8, "", "zz"), 1);  // an empty pattern replaces nothing
    EXPECT_STREQ(same, "abab");
    EXPECT_EQ(string_replace(same, 8, "ab", "ab"), 1);
    char grow[8] = "aa";
    EXPECT_EQ(string_replace(grow, 8, "a", "aa"), 1);  // a replacement is never searched again
    EXPECT_STREQ(grow, "aaaa");
}

TEST(Replacing, IntoANewText) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"a-b-c", "-", "--", "a--b--c"},
        {"aaaa", "aa", "b", "bb"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"", "a", "b", ""},
        {"a.b", ".", nullptr, "ab"},
        {"ab", "ab", "0123456789012345678901234567890123456789", "0123456789012345678901234567890123456789"},
    };
    for (const Case& c : cases) {
        // The result is allocated for the caller, who must release it with free. The row with
        // forty digits makes the text grow far beyond its original length.
        char* result = string_replace_dup(c.text, c.pattern, c.replacement);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, c.expected);
        std::free(result);
    }
}

// Each added carriage return needs a spare byte, and they are given out from the end of the text
// backwards. The text a, b, c on three lines takes 6 bytes with its NUL, so size 7 converts only
// the last line feed and size 6 none. A line feed that already follows a carriage return is left
// as it is.
TEST(Editing, LineFeedsToCrLf) {
    struct Case {
        const char* text;
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {"a\nb\nc", 8, "a\r\nb\r\nc"},
        {"a\nb\nc", 7, "a\nb\r\nc"},
        {"a\nb\nc", 6, "a\nb\nc"},
        {"\n", 3, "\r\n"},
        {"a\r\nb", 6, "a\r\nb"},
        {"\n\n", 5, "\r\n\r\n"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        auto buffer = exactBuffer(c.size);
        std::memcpy(buffer.get(), c.text, std::strlen(c.text) + 1);
        EXPECT_STREQ(string_lf_to_crlf(buffer.get(), c.size), c.expected) << c.size;
    }
}

// At every buffer size the text keeps its content, converts a tail of its line feeds and fits.
TEST(Editing, LineFeedsToCrLfAtEverySize) {
    const std::string original = "\nab\ncd\r\nef\n";
    // The text has 11 characters, so the sizes run from 12, with no byte to spare, to 22. Three
    // line feeds lack a carriage return, so from size 15 on they can all be converted.
    for (int size = static_cast<int>(original.size()) + 1; size <= 2 * static_cast<int>(original.size());
         ++size) {
        auto buffer = exactBuffer(size);
        std::memcpy(buffer.get(), original.c_str(), original.size() + 1);
        std::string converted = string_lf_to_crlf(buffer.get(), size);
        EXPECT_LT(converted.size(), static_cast<std::size_t>(size));
        std::string back;
        for (std::size_t i = 0; i < converted.size(); ++i) {
            // Drops each carriage return that stands before a line feed, whether added or
            // original, so the remaining text must be the same at every size.
            if (!(converted[i] == '\r' && i + 1 < converted.size() && converted[i + 1] == '\n')) {
                back += converted[i];
            }
        }
        EXPECT_EQ(back, "\nab\ncd\nef\n") << size;
    }
}

// A line goes, together with its line end, only if the marker stands at its very start; a#b is
// kept. A marked last line without a line end goes too, and an empty marker removes nothing.
TEST(Editing, RemoveLines) {
    std::string text = "#x\r\nkeep\r\n#y";
    EXPECT_STREQ(string_remove_lines(text.data(), "#"), "keep\r\n");
    text = "a#b";
    EXPECT_STREQ(string_remove_lines(text.data(), "#"), "a#b");
    text = "#1\r\n#2\r\nz";
    EXPECT_STREQ(string_remove_lines(text.data(), "#"), "z");
    text = "abc";
    EXPECT_STREQ(string_remove_lines(text.data(), ""), "abc");
}

TEST(Splitting, FieldsAndExactParts) {
    char d[16];
    // Fields are numbered from 1, and 0 is taken as the first. Two separators in a row enclose an
    // empty field, so d is number 4; a number past the last field gives an empty text.
    EXPECT_STREQ(string_get_field("a::b::::d", d, 16, 2, "::"), "b");
    EXPECT_STREQ(string_get_field("a::b::::d", d, 16, 3, "::"), "");
    EXPECT_STREQ(string_get_field("a::b::::d", d, 16, 4, "::"), "d");
    EXPECT_STREQ(string_get_field("a::b::::d", d, 16, 5, "::"), "");
    EXPECT_STREQ(string_get_field("a::b", d, 16, 0, "::"), "a");
    EXPECT_STREQ(string_get_field("a::b", d, 16, 1, ""), "");

    char text[] = "k=v=w";
    char* parts[3];
    // The last part takes the rest of the text, including further separators. With fewer parts
    // than asked for, or none asked for, the result is -1.
    EXPECT_EQ(string_split_exact(text, "=", 2, parts), 2);
    EXPECT_STREQ(parts[0], "k");
    EXPECT_STREQ(parts[1], "v=w");
    char few[] = "a=b";
    EXPECT_EQ(string_split_exact(few, "=", 3, parts), -1);
    EXPECT_EQ(string_split_exact(few, "=", 0, parts), -1);
}

// A line ending in a colon starts a section. The body ends where the line feed before the next
// header stood, so the carriage return in front of it stays in the body.
TEST(Splitting, Sections) {
    char text[] = "one:\r\nx\r\ny\r\ntwo:\r\nthree:\r\nz";
    char* names[4];
    char* bodies[4];
    ASSERT_EQ(string_split_sections(text, static_cast<int>(std::strlen(text)), names, bodies, 4), 3);
    EXPECT_STREQ(names[0], "one");
    EXPECT_STREQ(bodies[0], "x\r\ny\r");
    EXPECT_STREQ(names[1], "two");
    EXPECT_STREQ(bodies[1], "");
    EXPECT_STREQ(names[2], "three");
    EXPECT_STREQ(bodies[2], "z");

    char limited[] = "a:\r\n1\r\nb:\r\n2\r\nc:\r\n3";
    ASSERT_EQ(string_split_sections(limited, static_cast<int>(std::strlen(limited)), names, bodies, 2), 2);
    EXPECT_STREQ(bodies[1], "2\r");  // the last stored body still ends before the next name
    char none[] = "plain\r\ntext";
    EXPECT_EQ(string_split_sections(none, 11, names, bodies, 4), 0);
    EXPECT_EQ(string_split_sections(none, 0, names, bodies, 4), 0);
    char cut[] = "a:\r\nb:\r\n";
    // The length 5 ends just before the colon of the second header, which is at index 5, so that
    // line does not count as one.
    EXPECT_EQ(string_split_sections(cut, 5, names, bodies, 4), 1);  // the second header lies past the length
}

TEST(Splitting, PartsWithBracketsAndLimits) {
    char* parts[4];
    char text[] = " a ; b ;c";
    ASSERT_EQ(string_split(text, ";", 0, parts, 3), 3);
    EXPECT_STREQ(parts[0], "a");
    EXPECT_STREQ(parts[1], "b");
    EXPECT_STREQ(parts[2], "c");
    char strict[] = " a ; b ;c";
    // Three parts do not fit into two places, which the strict form reports as -1. With the extra
    // 0 of string_split_ex the first two parts are returned and the rest is dropped.
    EXPECT_EQ(string_split(strict, ";", 0, parts, 2), -1);
    char lenient[] = " a ; b ;c";
    ASSERT_EQ(string_split_ex(lenient, ";", 0, 0, parts, 2), 2);
    EXPECT_STREQ(parts[0], "a");
    EXPECT_STREQ(parts[1], "b");
    char grouped[] = "a;[b;c];d";
    // With the flag set, separators inside brackets do not split, and the outer pair is removed
    // from the part. Inner brackets stay, as the nested text shows, and a bracket left open gives
    // -1.
    ASSERT_EQ(string_split_char(grouped, ';', 1, parts, 4), 3);
    EXPECT_STREQ(parts[1], "b;c");
    EXPECT_STREQ(parts[2], "d");
    char nested[] = "[x;[y];z];w";
    ASSERT_EQ(string_split_char(nested, ';', 1, parts, 4), 2);
    EXPECT_STREQ(parts[0], "x;[y];z");
    char unbalanced[] = "a;[b;c";
    EXPECT_EQ(string_split_char(unbalanced, ';', 1, parts, 4), -1);
    char empty[] = "";
    // An empty text still counts as one empty part, whereas an empty separator below gives no
    // parts at all.
    ASSERT_EQ(string_split(empty, ";", 0, parts, 4), 1);
    EXPECT_STREQ(parts[0], "");
    char noSeparator[] = "a;b";
    EXPECT_EQ(string_split(noSeparator, "", 0, parts, 4), 0);
    char multi[] = "a<>b <> c";
    ASSERT_EQ(string_split(multi, "<>", 0, parts, 4), 3);
    EXPECT_STREQ(parts[2], "c");
}

// Blanks around keys and values are trimmed, and an entry without an equals sign gets an empty
// value. Too many pairs give -1, unless the 0 passed to the _ex form lets the surplus be dropped.
TEST(Splitting, Pairs) {
    char text[] = "Name = x ; Port=80;flag";
    char* keys[4];
    char* values[4];
    ASSERT_EQ(string_split_pairs(text, 4, keys, values, ";", "="), 3);
    EXPECT_STREQ(keys[0], "Name");
    EXPECT_STREQ(values[0], "x");
    EXPECT_STREQ(keys[1], "Port");
    EXPECT_STREQ(values[1], "80");
    EXPECT_STREQ(keys[2], "flag");
    EXPECT_STREQ(values[2], "");
    char tooMany[] = "a=1;b=2;c=3";
    EXPECT_EQ(string_split_pairs(tooMany, 2, keys, values, ";", "="), -1);
    char lenient[] = "a=1;b=2;c=3";
    EXPECT_EQ(string_split_pairs_ex(lenient, 2, 0, keys, values, ";", "="), 2);
}

// Keys match without regard to case and despite the blank before Port, but the value keeps its
// leading blank. A value ends at a second equals sign, so a=1=2 gives 1.
TEST(Lookup, ValuesByKey) {
    char d[16];
    EXPECT_STREQ(string_get_value("Name = x; Port=80", d, 16, "port", ";", '='), "80");
    EXPECT_STREQ(string_get_value("Name = x; Port=80", d, 16, "name", ";", '='), " x");
    // The empty entry ends the search, so b is not found although it follows.
    EXPECT_STREQ(string_get_value("a=1;;b=2", d, 16, "b", ";", '='), "");
    EXPECT_STREQ(string_get_value("a=1=2", d, 16, "a", ";", '='), "1");
    EXPECT_STREQ(string_get_value("flag;a=1", d, 16, "flag", ";", '='), "");
    EXPECT_STREQ(string_get_value("a=1", d, 16, "b", ";", '='), "");
    EXPECT_STREQ(string_get_value_char("x=1&Y=2", d, 16, "y", '&', '='), "2");
    EXPECT_STREQ(string_get_value_char("x=1&&y=2", d, 16, "y", '&', '='), "");
}

// Expected bytes from Python: 'text'.encode('gb18030').
TEST(CodePages, ConvertBetweenGb18030AndUtf8) {
    char d[32];
    // The result counts bytes: four characters of three UTF-8 bytes each make 12.
    EXPECT_EQ(code_page_to_utf8("\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0", 936, d, sizeof d), 12);
    EXPECT_STREQ(d, "平安银行");
    EXPECT_EQ(utf8_to_code_page("A股", 54936, d, sizeof d), 3);
    EXPECT_STREQ(d, "A\xB9\xC9");
    // Six bytes leave five for text; a second character would need six, so only the first is
    // written and the count is 3.
    EXPECT_EQ(code_page_to_utf8("\xC6\xBD\xB0\xB2", 936, d, 6), 3);  // cut on a character boundary
    EXPECT_STREQ(d, "平");
    EXPECT_EQ(convert_code_page("abc", 936, d, -1, 65001), 3);
    EXPECT_STREQ(d, "abc");
    // An unsupported code page gives 0 and also empties the destination, so the abc of the
    // previous call does not remain.
    EXPECT_EQ(convert_code_page("abc", 1252, d, sizeof d, 65001), 0);
    EXPECT_STREQ(d, "");
    EXPECT_EQ(convert_code_page(nullptr, 936, d, sizeof d, 65001), 0);
    EXPECT_EQ(convert_code_page("abc", 936, nullptr, 8, 65001), 0);
    EXPECT_EQ(convert_code_page("", 936, d, sizeof d, 65001), 0);
}

// The escapes are decoded in place, which works because the output is shorter than the input: six
// characters become at most two bytes, and a surrogate pair of twelve becomes four. A high
// surrogate without its partner turns into a question mark.
TEST(CodePages, UnicodeEscapes) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"\\u4e2d\\u6587abc",
         "\xD6\xD0\xCE\xC4"
         "abc"},
        {"x\\u0041y", "xAy"},
        {"\\ud840\\udc00!", "\x95\x32\x82\x36!"},  // a surrogate pair
        {"ab\\u12", "ab"},                         // reading stops at a short escape
        {"\xC8z", "?z"},
        {"\\ud840", "?"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        EXPECT_STREQ(decode_unicode_escapes(text.data()), c.out) << c.in;
    }
}

TEST(CodePages, ChineseScriptIsLeftAlone) {
    std::string text = "abc";
    EXPECT_STREQ(convert_chinese_script(text.data(), 4, 936, 950, 1), "abc");
    EXPECT_STREQ(convert_chinese_script(text.data(), 8, 950, 936, 0), "abc");
    EXPECT_STREQ(convert_chinese_script(text.data(), 3, 936, 1252, 0), "abc");
    // Three bytes cannot hold abc and its terminator, so a conversion between the two Chinese code
    // pages empties the text. The call before has the same size but another target page and leaves
    // it alone. This check comes last because it destroys the text.
    EXPECT_STREQ(convert_chinese_script(text.data(), 3, 936, 950, 0), "");
}

// Reseeding with the same number makes the next rand() repeat the first value, unless the calls in
// between drew from that generator or reseeded it. Two texts in a row must also differ, so the
// routine may not restart from the same state on each call.
TEST(RandomText, AlphanumericAndLeavesRandAlone) {
    std::srand(42);
    const int first = std::rand();
    std::srand(42);
    char a[129];
    char b[129];
    random_alnum_string(a, 128);
    random_alnum_string(b, 128);
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(std::strlen(a), 128u);
    EXPECT_EQ(std::strspn(a, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), 128u);
    EXPECT_STRNE(a, b);
    // A length of 0 still writes the terminator, so the buffer always needs one byte more than the
    // length.
    char empty[1] = {'x'};
    EXPECT_STREQ(random_alnum_string(empty, 0), "");
}

}  // namespace
