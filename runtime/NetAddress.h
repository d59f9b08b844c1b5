#pragma once
// IPv4 and IPv6 addresses held as bytes in network order: arithmetic, classification, text forms,
// hardware-style identifiers and the system's socket address records. No state; any thread.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

struct Ipv4Address {
    std::uint8_t bytes[4] = {};
};

// 16 bytes in network order. With the first 12 bytes zero it is in IPv4 form (the last 4 bytes
// are the IPv4 address, and ::1 reads as 127.0.0.1); otherwise an IPv6 address.
struct Address16 {
    std::uint8_t bytes[16] = {};
};

struct MacAddress {
    std::uint8_t bytes[6] = {};
};

// Big-endian byte arithmetic. A carry out of the top byte increments *carry, a borrow out of it
// decrements *borrow (either may be null).
Ipv4Address ipv4_and(Ipv4Address address, Ipv4Address mask);
Address16 address16_and(const Address16& address, const Address16& mask);
Ipv4Address ipv4_add(Ipv4Address a, Ipv4Address b, int* carry);
Address16 address16_add(const Address16& a, const Address16& b, int* carry);
Ipv4Address ipv4_subtract(Ipv4Address a, Ipv4Address b, int* borrow);
Address16 address16_subtract(const Address16& a, const Address16& b, int* borrow);
Ipv4Address ipv4_add_count(Ipv4Address address, std::int32_t n);  // wraps
Address16 address16_add_count(const Address16& address, std::int32_t n);
// a - b, saturated to the int32 range once its magnitude reaches 2^24.
std::int32_t ipv4_distance(Ipv4Address a, Ipv4Address b);
std::int32_t address16_distance(const Address16& a, const Address16& b);
int ipv4_compare(Ipv4Address a, Ipv4Address b);
int address16_compare(const Address16& a, const Address16& b);

// Classification, 1 or 0. Private: 10/8, 172.16/12, 192.168/16, the link-local 169.254/16 (and not
// ending in 255); IPv6 fc00::/7, fe80::/10, fec0::/10. Public: none of these and not loopback.
int ipv4_is_loopback(Ipv4Address address);
int ipv4_is_broadcast(Ipv4Address address);
int ipv4_is_public(Ipv4Address address);
int ipv4_is_private(Ipv4Address address);
int address16_is_ipv4(const Address16& address);
int address16_is_private(const Address16& address);
int address16_is_public(const Address16& address);
int address16_is_broadcast(const Address16& address);
int address16_is_loopback(const Address16& address);

// Conversions and copies
Ipv4Address address16_to_ipv4(const Address16& address);
Address16 address16_from_ipv4(Ipv4Address address);
Address16 address16_from_sockaddr(const sockaddr* record);
void copy_address16(const Address16* source, Address16* destination);
void copy_ipv4(const Ipv4Address* source, Ipv4Address* destination);
Address16 address16_copy_of(const Address16& address);
std::uint32_t ipv4_value(Ipv4Address address);  // the 4 bytes in memory order
std::uint32_t sockaddr_ipv4_value(const sockaddr_in* record);
MacAddress mac_from_ipv4(Ipv4Address address, std::uint8_t tag);
MacAddress random_mac();

// Socket address records (port in host order). make_sockaddr needs room for an IPv6 record.
void make_sockaddr(const Address16& address, std::uint16_t port, sockaddr_storage* record, socklen_t* length);
void make_sockaddr_ipv4(Ipv4Address address, std::uint16_t port, sockaddr_in* record, socklen_t* length);
std::uint16_t sockaddr_port(const sockaddr* record);
std::uint16_t sockaddr_port_or_zero(const sockaddr* record);

// Text forms into output[0, size), always terminated; each returns the output.
char* format_ipv4(Ipv4Address address, char* output, int size);
char* format_bytes4_list(const std::uint8_t* bytes, char* output, int size);
char* format_address16_decimal(const std::uint8_t* bytes, char* output, int size);
char* format_mac_address(const std::uint8_t* bytes, char* output, int size);
// Dotted for the IPv4 form; otherwise groups in lower-case hex with the longest zero run (even of
// one group) written as "::".
char* format_address16(const Address16& address, char* output, int size);
char* format_ipv4_with_prefix(Ipv4Address address, Ipv4Address mask, char* output, int size);
char* format_address16_with_prefix(const Address16& address, const Address16& mask, char* output, int size);

// 17-character "xx:xx:xx:xx:xx:xx" or 12 digits; anything else gives zeros.
MacAddress parse_mac_address(const char* text);
// Dotted address with "*" for any octet and an optional "/prefix".
void parse_ipv4_with_mask(const char* text, Ipv4Address* address, Ipv4Address* mask);
