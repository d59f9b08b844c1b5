#pragma once
// The trade server's request numbers that the connection, the login and the heartbeat treat apart
// from the rest.

namespace TradeRequestIndex {
inline constexpr int kHeartbeat = 0;
inline constexpr int kLogin = 1;
inline constexpr int kShareholders = 2;
inline constexpr int kKeyOffer = 98;      // the server's key offer
inline constexpr int kKeyAgreement = 99;  // the client key message; the reply holds the pass phrase
// Later pages of a paged query are numbered from here.
inline constexpr int kFirstPage = 1000;
}  // namespace TradeRequestIndex
