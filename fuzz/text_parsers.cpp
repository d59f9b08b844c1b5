// Every text parser of the runtime on arbitrary text: none may read or write out of bounds.

#include "runtime/TextParsers.h"
#include "runtime/NetAddress.h"
#include "runtime/PathsFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The copy adds the terminating zero that the input lacks. The parsers get no length, so a
    // zero byte inside the input ends the text early for them.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    parse_pair(t);
    parse_rect(t);
    parse_colour(t);
    parse_int_text(t);
    parse_int64_text(t);
    std::uint16_t build = 0;
    parse_version(t, &build);
    parse_ipv4(t);
    parse_ipv6(t);
    Address16 address;
    Address16 mask;
    parse_address_mask(t, &address, &mask);
    Ipv4Address a4;
    Ipv4Address m4;
    parse_ipv4_with_mask(t, &a4, &m4);
    parse_mac_address(t);
    parse_date_number(t);
    parse_time_number(t);
    parse_date_time(t);
    parse_rfc822_date(t);

    // url_split is given no buffer sizes, so these arrays must have the sizes its header names; a
    // smaller one would be overrun without the call noticing. url_get_scheme is told its size.
    char scheme[kUrlSchemeSize];
    char host[kUrlTextSize];
    char path[kUrlTextSize];
    char fragment[kUrlTextSize];
    char user[kUrlTextSize];
    char password[kUrlTextSize];
    char directory[kUrlPieceSize];
    char fileName[kUrlPieceSize];
    std::uint16_t port = 0;
    std::int32_t userFlag = 0;
    url_split(t, scheme, host, &port, directory, path, fileName, fragment, &userFlag, user, password);
    url_get_scheme(t, scheme, sizeof scheme);
    url_has_scheme(t);

    char full[kMaxPathText];
    // The input serves once as the path under a fixed base and once as the base itself, before a
    // path with a parent step.
    make_full_path("/base/dir/", t, full, sizeof full);
    make_full_path(t, "x/../y", full, sizeof full);
    return 0;
}
