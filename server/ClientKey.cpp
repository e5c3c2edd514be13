/*
 * Builds a rate-limit key: an IPv6 address becomes its /64 prefix, anything else stays unchanged.
 */
#include "ClientKey.h"

#include <arpa/inet.h>

#include <algorithm>

namespace kalvuno::server {

std::string clientKeyOf(const std::string &address)
{
    in6_addr v6 {};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    // Bytes 8 to 15 are the interface half.
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char out[INET6_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET6, &v6, out, sizeof out) ? std::string(out) + "/64" : address;
}

} // namespace kalvuno::server
