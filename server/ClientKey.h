#pragma once

#include <string>

namespace kalvuno::server {

// Whom the per-client limits count a request against: an IPv4 address as it
// is, an IPv6 address by its /64, since one subscriber is usually given a
// whole /64 and could otherwise take a fresh address for every request.
// address: in canonicalAddress() spelling; anything else is its own key.
std::string clientKeyOf(const std::string &address);

} // namespace kalvuno::server
