/*
 * Pulls the links out of a web page by scanning it from front to back for anchor tags. The page is
 * converted to UTF-8 once, and the helpers then work on positions in that one string. For each
 * anchor, the attribute reader gives the position behind the tag, and the text reader starts there
 * and hands back the position where the scan goes on. Character references are resolved late, on
 * the pieces already cut out, so an escaped bracket or quote cannot change how the markup is
 * split.
 */
#include "quote/InfoLinks.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/TextCodec.h"

namespace {

// Compares plain ASCII values, so bytes of multi-byte UTF-8 characters do not match and the locale
// plays no part.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The prefix must be given in lower case, as only the text is folded. `at` may equal text.size()
// but not exceed it, or the unsigned subtraction wraps.
bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[at + i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The UTF-8 form of a code point; U+FFFD for one that is not a character.
void appendCodePoint(std::string& out, unsigned long cp) {
    // A number too large for strtoul arrives as ULONG_MAX, so it also ends up as U+FFFD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out += "\xEF\xBF\xBD";
    } else {
        appendUtf8(out, static_cast<char32_t>(cp));
    }
}

// Resolves &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric references; anything else stays as written.
std::string resolveReferences(std::string_view text) {
    // One pass, and what has been written is not looked at again: "&amp;lt;" becomes "&lt;", not
    // "<".
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        // References are short: looking further would make a page of bare '&' quadratic.
        const std::size_t semicolon = text.substr(i, 12).find(';');
        // The window of 12 includes the '&' and the ';', which leaves at most 10 characters for
        // the name.
        const std::size_t end = semicolon == std::string_view::npos ? semicolon : i + semicolon;
        if (end == std::string_view::npos) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
        bool resolved = false;
        // Names match in their exact case, so "&AMP;" stays as written.
        for (const auto& [ref, value] : kNamed) {
            if (name == ref) {
                out += value;
                resolved = true;
            }
        }
        if (!resolved && name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* stop = nullptr;
            // strtoul needs a terminated string, hence the copy in `digits`. The reference counts
            // when the number runs to the end of the copy: "&#x41;" gives 'A', while "&#12a;" and
            // "&#x;" stay as written. Signs are ruled out because strtoul would accept them.
            const unsigned long cp = digits.empty() ? 0 : std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            if (!digits.empty() && stop != nullptr && *stop == '\0' && digits[0] != '-' && digits[0] != '+') {
                appendCodePoint(out, cp);
                resolved = true;
            }
        }
        if (resolved) {
            i = end + 1;
        } else {
            // Only the '&' is passed over, so a reference starting right behind it is still found:
            // "&&amp;" becomes "&&".
            out += text[i++];
        }
    }
    return out;
}

// Whitespace runs become one space; none at either end.
std::string collapseSpaces(std::string_view text) {
    std::string out;
    // A space is owed, not written, until the next visible character. This drops a trailing run,
    // and the test for empty output drops a leading one: "  a  b " gives "a b".
    bool pending = false;
    for (char c : text) {
        if (isSpace(c)) {
            pending = !out.empty();
            continue;
        }
        if (pending) {
            out += ' ';
            pending = false;
        }
        out += c;
    }
    return out;
}

// The attributes of one start tag from `at` (just behind its name) to its '>'.
struct Anchor {
    // Absent and empty differ: a title attribute without a value is present and empty, and it
    // still takes precedence over the anchor's text.
    std::optional<std::string> href;
    std::optional<std::string> title;
    std::size_t end = std::string_view::npos;  // behind the '>'
};

// Leaves `end` at npos when the page stops before the tag's '>'; the caller takes that as the end
// of the scan. Each round moves forward, even at a stray '=' with no name before it, because the
// value branch steps over the sign.
Anchor readAnchorTag(std::string_view page, std::size_t at) {
    Anchor anchor;
    std::size_t i = at;
    const std::size_t n = page.size();
    while (i < n) {
        while (i < n && (isSpace(page[i]) || page[i] == '/')) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        if (page[i] == '>') {
            anchor.end = i + 1;
            return anchor;
        }
        const std::size_t nameStart = i;
        while (i < n && !isSpace(page[i]) && page[i] != '=' && page[i] != '>' && page[i] != '/') {
            ++i;
        }
        std::string name;
        for (std::size_t k = nameStart; k < i; ++k) {
            name += lower(page[k]);
        }
        while (i < n && isSpace(page[i])) {
            ++i;
        }
        std::string_view value;
        if (i < n && page[i] == '=') {
            ++i;
            while (i < n && isSpace(page[i])) {
                ++i;
            }
            if (i < n && (page[i] == '"' || page[i] == '\'')) {
                // A quoted value runs to the same kind of quote, so a '>' or the other quote
                // inside it does not end the tag.
                const std::size_t close = page.find(page[i], i + 1);
                if (close == std::string_view::npos) {
                    return anchor;  // the page ends inside the value
                }
                value = page.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const std::size_t start = i;
                // A '/' belongs to an unquoted value, as in href=/news/1.html, although it
                // separates attributes elsewhere.
                while (i < n && !isSpace(page[i]) && page[i] != '>') {
                    ++i;
                }
                value = page.substr(start, i - start);
            }
        }
        // The first of a repeated attribute counts.
        if (name == "href" && !anchor.href) {
            anchor.href = resolveReferences(value);
        } else if (name == "title" && !anchor.title) {
            anchor.title = resolveReferences(value);
        }
    }
    return anchor;
}

// The anchor's text: up to its </a> (or the next <a, or the page's end), markup left out.
std::string anchorText(std::string_view page, std::size_t from, std::size_t& next) {
    std::string text;
    std::size_t i = from;
    while (i < page.size()) {
        if (page[i] != '<') {
            text += page[i++];
            continue;
        }
        if (startsWithNoCase(page, i, "</a") || startsWithNoCase(page, i, "<a ") ||
            startsWithNoCase(page, i, "<a>")) {
            break;
        }
        const std::size_t close = page.find('>', i);
        // A tag that is never closed swallows the rest of the page.
        i = close == std::string_view::npos ? page.size() : close + 1;
    }
    // `next` stays on the '<' that stopped the loop, so an anchor opening there is seen by the
    // caller's next search.
    next = i;
    // References are resolved after the markup is gone, so "&lt;b&gt;" stays visible as "<b>".
    return collapseSpaces(resolveReferences(text));
}

}  // namespace

std::int32_t getInformationTitleData(std::vector<InfoUnit>& list, std::string_view theData) {
    // In GB18030 the second byte of a character can be an ASCII letter. In UTF-8 every ASCII byte
    // is a character of its own, so the byte scan below is reliable.
    const std::string page = gb18030ToUtf8(theData);
    std::int32_t found = 0;
    std::size_t i = 0;
    while ((i = page.find('<', i)) != std::string::npos) {
        // The character behind the 'a' must end the name, which keeps <abbr> and <area> out.
        const bool anchorTag = startsWithNoCase(page, i + 1, "a") && i + 2 < page.size() &&
                               (isSpace(page[i + 2]) || page[i + 2] == '>' || page[i + 2] == '/');
        if (!anchorTag) {
            ++i;
            continue;
        }
        const Anchor anchor = readAnchorTag(page, i + 2);
        if (anchor.end == std::string_view::npos) {
            break;  // a tag the page never closes
        }
        std::size_t next = anchor.end;
        std::string text = anchorText(page, anchor.end, next);
        i = next;
        // Tested after `i` has moved on, so an anchor without an address is skipped together with
        // its text.
        if (!anchor.href || anchor.href->empty()) {
            continue;
        }
        InfoUnit unit;
        unit.href = *anchor.href;
        unit.title = anchor.title ? collapseSpaces(*anchor.title) : std::move(text);
        list.push_back(std::move(unit));
        ++found;
    }
    return found;
}
