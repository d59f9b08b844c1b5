/*
 * Does big-endian arithmetic on 4- and 16-byte addresses, sorts them into ranges, and converts
 * them to and from socket records, hardware-style identifiers and text. The templates in the
 * unnamed namespace do the byte work once for both sizes, and the public arithmetic functions pass
 * a copy of their argument through them. Functions that classify or print an Address16, or build a
 * socket record from one, first ask address16_is_ipv4; on yes, the last four bytes go through
 * address16_to_ipv4 to the IPv4 counterpart.
 */
#include "runtime/NetAddress.h"

#include "runtime/BoundedFormat.h"
#include "runtime/detail/AsciiText.h"

#include <cstdlib>
#include <cstring>

namespace {

// Byte arithmetic shared by the 4- and 16-byte forms, from the least significant (last) byte.
template <std::size_t N>
void addBytes(std::uint8_t (&a)[N], const std::uint8_t (&b)[N], int* carry) {
    for (std::size_t i = N; i-- > 0;) {
        const unsigned sum = unsigned{a[i]} + b[i];
        a[i] = static_cast<std::uint8_t>(sum);
        if (sum >= 256) {
            std::size_t j = i;
            for (;;) {
                if (j == 0) {
                    // The carry has left the top byte. The counter is raised, not set, so the
                    // caller must give it a starting value; with null the sum simply wraps.
                    if (carry != nullptr) {
                        ++*carry;
                    }
                    break;
                }
                --j;
                // A byte that becomes 0 here was 255, so the carry has to go on to the next higher
                // byte; any other result absorbs it.
                if (++a[j] != 0) {
                    break;
                }
            }
        }
    }
}

template <std::size_t N>
void subtractBytes(std::uint8_t (&a)[N], const std::uint8_t (&b)[N], int* borrow) {
    for (std::size_t i = N; i-- > 0;) {
        const bool borrows = a[i] < b[i];
        a[i] = static_cast<std::uint8_t>(a[i] - b[i]);
        if (borrows) {
            std::size_t j = i;
            for (;;) {
                if (j == 0) {
                    if (borrow != nullptr) {
                        --*borrow;
                    }
                    break;
                }
                --j;
                if (a[j]-- != 0) {
                    break;
                }
            }
        }
    }
}

template <std::size_t N>
void addCount(std::uint8_t (&a)[N], std::int32_t n) {
    if (n == 0) {
        return;
    }
    // Negating as unsigned keeps INT32_MIN defined, since its magnitude 2147483648 does not fit in
    // an int32_t.
    const std::uint32_t magnitude =
        n > 0 ? static_cast<std::uint32_t>(n) : 0u - static_cast<std::uint32_t>(n);
    std::uint8_t count[N] = {};
    // The count is laid out big-endian at the end of the array to line up with a: 300 puts 44 in
    // the last byte and 1 in the one before it.
    for (std::size_t k = 0; k < 4 && k < N; ++k) {
        count[N - 1 - k] = static_cast<std::uint8_t>(magnitude >> (8 * k));
    }
    if (n > 0) {
        addBytes(a, count, nullptr);
    } else {
        subtractBytes(a, count, nullptr);
    }
}

template <std::size_t N>
std::int32_t distance(const std::uint8_t (&a)[N], const std::uint8_t (&b)[N]) {
    std::uint8_t difference[N];
    std::memcpy(difference, a, N);
    int borrow = 0;
    subtractBytes(difference, b, &borrow);
    const bool negative = borrow != 0;
    if (negative) {
        // Two's complement gives the magnitude.
        for (std::uint8_t& byte : difference) {
            byte = static_cast<std::uint8_t>(~byte);
        }
        std::uint8_t one[N] = {};
        one[N - 1] = 1;
        addBytes(difference, one, nullptr);
    }
    // Only the last three bytes enter the result, so a nonzero byte ahead of them saturates it.
    // The sum below therefore stays within 16777215 and cannot overflow.
    for (std::size_t i = 0; i + 3 < N; ++i) {
        if (difference[i] != 0) {
            return negative ? INT32_MIN : INT32_MAX;
        }
    }
    const std::int32_t magnitude = difference[N - 1] + difference[N - 2] * 256 + difference[N - 3] * 65536;
    return negative ? -magnitude : magnitude;
}

// The bytes run from most to least significant, so the first difference decides the order. The
// result can be anything from -255 to 255, so callers should test only its sign.
template <std::size_t N>
int compare(const std::uint8_t (&a)[N], const std::uint8_t (&b)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (a[i] != b[i]) {
            return int{a[i]} - int{b[i]};
        }
    }
    return 0;
}

template <std::size_t N>
int prefixLength(const std::uint8_t (&mask)[N]) {
    int length = 0;
    for (std::uint8_t byte : mask) {
        if (byte == 0xFF) {
            length += 8;
        } else if (byte == 0) {
            break;
        } else {
            length += 8 - __builtin_ctz(byte);
        }
    }
    return length;
}

// Only the first two octets are compared, so prefix must lie between 1 and 16; 0 would shift by
// 32, which is undefined. 172.20.x.x matches 172.16/12 because 20 & 0xF0 is 16.
bool inNetwork(Ipv4Address a, std::uint8_t b0, std::uint8_t b1, int prefix) {
    const std::uint32_t value = (std::uint32_t{a.bytes[0]} << 24) | (std::uint32_t{a.bytes[1]} << 16);
    const std::uint32_t network = (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16);
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - prefix);
    return (value & mask) == network;
}

bool inPrivateRange(Ipv4Address a) {
    return inNetwork(a, 10, 0, 8) || inNetwork(a, 172, 16, 12) || inNetwork(a, 192, 168, 16) ||
           inNetwork(a, 169, 254, 16);
}

bool ipv6IsPrivate(const Address16& a) {
    const bool uniqueLocal = (a.bytes[0] & 0xFE) == 0xFC;                            // fc00::/7
    // The top bit of the second byte admits 0x80 to 0xFF, which covers both /10 blocks in one
    // test.
    const bool linkOrSiteLocal = a.bytes[0] == 0xFE && (a.bytes[1] & 0x80) == 0x80;  // fe80::/10, fec0::/10
    return uniqueLocal || linkOrSiteLocal;
}

// Needs two readable characters and checks neither; parse_mac_address guarantees their presence by
// testing the text's length.
std::uint8_t hexByte(const char* pair) {
    return static_cast<std::uint8_t>(ascii::uncheckedHexDigit(pair[0]) * 16 +
                                     ascii::uncheckedHexDigit(pair[1]));
}

// Called before a series of ruv_nscatprintf calls, which append to whatever text the buffer
// already holds.
void emptyOutput(char* output, int size) {
    if (output != nullptr && size > 0) {
        output[0] = '\0';
    }
}

}  // namespace

Ipv4Address ipv4_and(Ipv4Address address, Ipv4Address mask) {
    for (int i = 0; i < 4; ++i) {
        address.bytes[i] &= mask.bytes[i];
    }
    return address;
}

Address16 address16_and(const Address16& address, const Address16& mask) {
    Address16 result = address;
    for (int i = 0; i < 16; ++i) {
        result.bytes[i] &= mask.bytes[i];
    }
    return result;
}

Ipv4Address ipv4_add(Ipv4Address a, Ipv4Address b, int* carry) {
    addBytes(a.bytes, b.bytes, carry);
    return a;
}

Address16 address16_add(const Address16& a, const Address16& b, int* carry) {
    Address16 result = a;
    addBytes(result.bytes, b.bytes, carry);
    return result;
}

Ipv4Address ipv4_subtract(Ipv4Address a, Ipv4Address b, int* borrow) {
    subtractBytes(a.bytes, b.bytes, borrow);
    return a;
}

Address16 address16_subtract(const Address16& a, const Address16& b, int* borrow) {
    Address16 result = a;
    subtractBytes(result.bytes, b.bytes, borrow);
    return result;
}

Ipv4Address ipv4_add_count(Ipv4Address address, std::int32_t n) {
    addCount(address.bytes, n);
    return address;
}

Address16 address16_add_count(const Address16& address, std::int32_t n) {
    Address16 result = address;
    addCount(result.bytes, n);
    return result;
}

std::int32_t ipv4_distance(Ipv4Address a, Ipv4Address b) {
    return distance(a.bytes, b.bytes);
}

std::int32_t address16_distance(const Address16& a, const Address16& b) {
    return distance(a.bytes, b.bytes);
}

int ipv4_compare(Ipv4Address a, Ipv4Address b) {
    return compare(a.bytes, b.bytes);
}

int address16_compare(const Address16& a, const Address16& b) {
    return compare(a.bytes, b.bytes);
}

int ipv4_is_loopback(Ipv4Address address) {
    return address.bytes[0] == 127 ? 1 : 0;
}

int ipv4_is_broadcast(Ipv4Address address) {
    return address.bytes[3] == 255 ? 1 : 0;
}

int ipv4_is_public(Ipv4Address address) {
    return inPrivateRange(address) || ipv4_is_loopback(address) != 0 ? 0 : 1;
}

int ipv4_is_private(Ipv4Address address) {
    return inPrivateRange(address) && address.bytes[3] != 255 ? 1 : 0;
}

int address16_is_ipv4(const Address16& address) {
    for (int i = 0; i < 12; ++i) {
        if (address.bytes[i] != 0) {
            return 0;
        }
    }
    return 1;
}

int address16_is_private(const Address16& address) {
    if (address16_is_ipv4(address) != 0) {
        return ipv4_is_private(address16_to_ipv4(address));
    }
    return ipv6IsPrivate(address) ? 1 : 0;
}

int address16_is_public(const Address16& address) {
    if (address16_is_ipv4(address) != 0) {
        return ipv4_is_public(address16_to_ipv4(address));
    }
    // Multicast is excluded only from the public side, so an ff00::/8 address is neither public
    // nor private.
    const bool multicast = address.bytes[0] == 0xFF;
    return ipv6IsPrivate(address) || multicast ? 0 : 1;
}

int address16_is_broadcast(const Address16& address) {
    return address16_is_ipv4(address) != 0 ? ipv4_is_broadcast(address16_to_ipv4(address)) : 0;
}

int address16_is_loopback(const Address16& address) {
    return address16_is_ipv4(address) != 0 ? ipv4_is_loopback(address16_to_ipv4(address)) : 0;
}

Ipv4Address address16_to_ipv4(const Address16& address) {
    Ipv4Address result;
    if (address16_is_ipv4(address) == 0) {
        return result;
    }
    static constexpr std::uint8_t kIpv6LoopbackTail[4] = {0, 0, 0, 1};
    if (std::memcmp(address.bytes + 12, kIpv6LoopbackTail, 4) == 0) {
        return Ipv4Address{{127, 0, 0, 1}};
    }
    std::memcpy(result.bytes, address.bytes + 12, 4);
    return result;
}

Address16 address16_from_ipv4(Ipv4Address address) {
    Address16 result;
    std::memcpy(result.bytes + 12, address.bytes, 4);
    return result;
}

Address16 address16_from_sockaddr(const sockaddr* record) {
    Address16 result;
    if (record == nullptr) {
        return result;
    }
    // A family other than AF_INET is read as IPv6, so the record must then be at least as large as
    // a sockaddr_in6.
    if (record->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(record);
        std::memcpy(result.bytes + 12, &v4->sin_addr, 4);
    } else {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(record);
        std::memcpy(result.bytes, &v6->sin6_addr, 16);
    }
    return result;
}

void copy_address16(const Address16* source, Address16* destination) {
    if (destination != nullptr) {
        *destination = *source;
    }
}

void copy_ipv4(const Ipv4Address* source, Ipv4Address* destination) {
    if (destination != nullptr) {
        *destination = *source;
    }
}

Address16 address16_copy_of(const Address16& address) {
    return address;
}

std::uint32_t ipv4_value(Ipv4Address address) {
    std::uint32_t value = 0;
    std::memcpy(&value, address.bytes, 4);
    return value;
}

std::uint32_t sockaddr_ipv4_value(const sockaddr_in* record) {
    std::uint32_t value = 0;
    std::memcpy(&value, &record->sin_addr, 4);
    return value;
}

MacAddress mac_from_ipv4(Ipv4Address address, std::uint8_t tag) {
    MacAddress mac;
    mac.bytes[0] = 0xFF;
    mac.bytes[1] = tag;
    std::memcpy(mac.bytes + 2, address.bytes, 4);
    return mac;
}

// The fixed lead bytes equal those of mac_from_ipv4 with tag 0xE0, so that tag shares its
// identifiers with this function. The rest follows the process-wide std::rand sequence and its
// seed.
MacAddress random_mac() {
    MacAddress mac;
    mac.bytes[0] = 0xFF;
    mac.bytes[1] = 0xE0;
    for (int i = 2; i < 6; ++i) {
        mac.bytes[i] = static_cast<std::uint8_t>(std::rand());
    }
    return mac;
}

void make_sockaddr(const Address16& address, std::uint16_t port, sockaddr_storage* record,
                   socklen_t* length) {
    if (record == nullptr) {
        return;
    }
    if (address16_is_ipv4(address) != 0) {
        make_sockaddr_ipv4(address16_to_ipv4(address), port, reinterpret_cast<sockaddr_in*>(record), length);
        return;
    }
    // Just the family, port and address are written; the flow and scope fields keep what the
    // record held before the call.
    auto* v6 = reinterpret_cast<sockaddr_in6*>(record);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    std::memcpy(&v6->sin6_addr, address.bytes, 16);
    if (length != nullptr) {
        *length = sizeof(sockaddr_in6);
    }
}

void make_sockaddr_ipv4(Ipv4Address address, std::uint16_t port, sockaddr_in* record, socklen_t* length) {
    if (record == nullptr) {
        return;
    }
    record->sin_family = AF_INET;
    record->sin_port = htons(port);
    std::memcpy(&record->sin_addr, address.bytes, 4);
    if (length != nullptr) {
        *length = sizeof(sockaddr_in);
    }
}

std::uint16_t sockaddr_port(const sockaddr* record) {
    // sin_port and sin6_port lie at the same offset.
    return ntohs(reinterpret_cast<const sockaddr_in*>(record)->sin_port);
}

// sockaddr_port reads its record without a null test, so this is the form for a record that may be
// absent.
std::uint16_t sockaddr_port_or_zero(const sockaddr* record) {
    return record == nullptr ? 0 : sockaddr_port(record);
}

char* format_ipv4(Ipv4Address address, char* output, int size) {
    ruv_nsprintf(output, size, "%d.%d.%d.%d", address.bytes[0], address.bytes[1], address.bytes[2],
                 address.bytes[3]);
    return output;
}

char* format_bytes4_list(const std::uint8_t* bytes, char* output, int size) {
    ruv_nsprintf(output, size, "%d,%d,%d,%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return output;
}

// The longest text is 16 * 3 digits and 15 commas, so 64 bytes hold it with its terminator.
char* format_address16_decimal(const std::uint8_t* bytes, char* output, int size) {
    emptyOutput(output, size);
    for (int i = 0; i < 16; ++i) {
        ruv_nscatprintf(output, size, i == 0 ? "%d" : ",%d", bytes[i]);
    }
    return output;
}

// Twelve digits without separators, one of the two lengths parse_mac_address accepts; 13 bytes
// hold it with the terminator.
char* format_mac_address(const std::uint8_t* bytes, char* output, int size) {
    emptyOutput(output, size);
    for (int i = 0; i < 6; ++i) {
        ruv_nscatprintf(output, size, "%02X", bytes[i]);
    }
    return output;
}

char* format_address16(const Address16& address, char* output, int size) {
    if (address16_is_ipv4(address) != 0) {
        return format_ipv4(address16_to_ipv4(address), output, size);
    }
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) {
        groups[i] = (unsigned{address.bytes[2 * i]} << 8) | address.bytes[2 * i + 1];
    }
    int runStart = -1;
    int runLength = 0;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) {
            ++j;
        }
        // The strict comparison lets the first of several equally long runs win. In
        // fe80:0:0:0:1:0:0:2 the run of three at group 1 beats the run of two at group 5, giving
        // fe80::1:0:0:2.
        if (j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j;
    }
    emptyOutput(output, size);
    for (int i = 0; i < 8; ++i) {
        if (runStart >= 0 && i >= runStart && i < runStart + runLength) {
            // One colon stands for the whole run; the second colon of "::" comes from the ":%x" of
            // the group that follows.
            if (i == runStart) {
                ruv_nscatprintf(output, size, ":");
            }
            continue;
        }
        ruv_nscatprintf(output, size, i == 0 ? "%x" : ":%x", groups[i]);
    }
    // No group follows a run that reaches the end, so the second colon is added here: 2001:db8 and
    // six zero groups become 2001:db8::.
    if (runStart >= 0 && runStart + runLength == 8) {
        ruv_nscatprintf(output, size, ":");
    }
    return output;
}

char* format_ipv4_with_prefix(Ipv4Address address, Ipv4Address mask, char* output, int size) {
    ruv_nsprintf(output, size, "%d.%d.%d.%d/%d", address.bytes[0], address.bytes[1], address.bytes[2],
                 address.bytes[3], prefixLength(mask.bytes));
    return output;
}

char* format_address16_with_prefix(const Address16& address, const Address16& mask, char* output, int size) {
    if (address16_is_ipv4(address) != 0) {
        return format_ipv4_with_prefix(address16_to_ipv4(address), address16_to_ipv4(mask), output, size);
    }
    format_address16(address, output, size);
    ruv_nscatprintf(output, size, "/%d", prefixLength(mask.bytes));
    return output;
}

MacAddress parse_mac_address(const char* text) {
    MacAddress mac;
    if (text == nullptr) {
        return mac;
    }
    const std::size_t length = std::strlen(text);
    if (length != 17 && length != 12) {
        return mac;
    }
    // With 17 characters the step of 3 jumps over the separator, whatever character it is. The
    // last pair ends at 5 * 3 + 2 = 17 or 5 * 2 + 2 = 12, so no read passes the text.
    const std::size_t step = length == 17 ? 3 : 2;
    for (std::size_t i = 0; i < 6; ++i) {
        mac.bytes[i] = hexByte(text + i * step);
    }
    return mac;
}

void parse_ipv4_with_mask(const char* text, Ipv4Address* address, Ipv4Address* mask) {
    Ipv4Address a;
    Ipv4Address m;
    const char* field = text == nullptr ? "" : text;
    for (int i = 0; i < 4; ++i) {
        char part[260] = {};
        std::size_t n = 0;
        if (field != nullptr) {
            while (field[n] != '\0' && field[n] != '.' && field[n] != '/' && n < sizeof part - 1) {
                part[n] = field[n];
                ++n;
            }
            // Once no dot is left, field turns null and the remaining octets stay 0 in both
            // address and mask.
            const char* dot = std::strchr(field, '.');
            field = dot == nullptr ? nullptr : dot + 1;
        }
        if (part[0] != '\0' && std::strcmp(part, "*") != 0) {
            a.bytes[i] = static_cast<std::uint8_t>(std::atol(part));
            m.bytes[i] = 0xFF;
        }
    }
    if (const char* slash = text == nullptr ? nullptr : std::strchr(text, '/'); slash != nullptr) {
        const long n = std::atol(slash + 1);
        for (int k = 0; k < 4; ++k) {
            // A written prefix replaces the mask built from the octets. For /20 the first two
            // bytes become 255, the third is 0xFF shifted left by 24 - 20 = 4 and cut to 0xF0, and
            // the last is 0.
            if (n >= 8 * (k + 1)) {
                m.bytes[k] = 0xFF;
            } else if (n <= 8 * k) {
                m.bytes[k] = 0;
            } else {
                m.bytes[k] = static_cast<std::uint8_t>(0xFF << (8 * (k + 1) - n));
                a.bytes[k] &= m.bytes[k];
            }
        }
    }
    if (address != nullptr) {
        *address = a;
    }
    if (mask != nullptr) {
        *mask = m;
    }
}
