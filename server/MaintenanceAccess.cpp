/*
 * Turns address text into one spelling and uses it to decide which client a request stands for and
 * whether that client may run maintenance commands. Both lists hold canonical strings, so every
 * lookup is an exact string match. clientAddress trusts X-Forwarded-For only when the peer itself
 * is a listed proxy, and allows checks that result against the maintainers.
 */
#include "MaintenanceAccess.h"

#include <algorithm>
#include <arpa/inet.h>

namespace kalvuno::server {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Empty parts are kept, so "a,,b" gives "a", "", "b", and the empty part later fails
// canonicalAddress.
std::vector<std::string_view> splitCommas(std::string_view list)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t comma = list.find(',');
        parts.push_back(trimmed(list.substr(0, comma)));
        if (comma == std::string_view::npos)
            return parts;
        list.remove_prefix(comma + 1);
    }
}

bool addAll(std::string_view list, std::vector<std::string> &to)
{
    std::vector<std::string> found;
    for (std::string_view part : splitCommas(list)) {
        std::string address = canonicalAddress(part);
        if (address.empty())
            return false;
        found.push_back(std::move(address));
    }
    to.insert(to.end(), found.begin(), found.end());
    return true;
}

// An empty address never matches, so a peer or hop that is not an address is neither a proxy nor a
// maintainer.
bool contains(const std::vector<std::string> &list, const std::string &address)
{
    return !address.empty() && std::find(list.begin(), list.end(), address) != list.end();
}

} // namespace

std::string canonicalAddress(std::string_view text)
{
    const std::string s(trimmed(text));
    // The parser reads up to a NUL: "127.0.0.2\0junk" is no address.
    if (s.find('\0') != std::string::npos)
        return {};
    char out[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1)
        return inet_ntop(AF_INET, &v4, out, sizeof out) ? out : "";
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) != 1)
        return {};
    // The last 4 bytes of a mapped address are the IPv4 address, so it compares equal to a plain
    // IPv4 entry.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::copy_n(v6.s6_addr + 12, 4, reinterpret_cast<unsigned char *>(&v4.s_addr));
        return inet_ntop(AF_INET, &v4, out, sizeof out) ? out : "";
    }
    // inet_ntop prints one compressed form, so "0:0::1" and "::1" both become "::1".
    return inet_ntop(AF_INET6, &v6, out, sizeof out) ? out : "";
}

bool MaintenanceAccess::addMaintainers(std::string_view list) { return addAll(list, m_maintainers); }

bool MaintenanceAccess::addTrustedProxies(std::string_view list) { return addAll(list, m_trustedProxies); }

std::string MaintenanceAccess::clientAddress(const std::string &peer, std::string_view forwardedFor) const
{
    std::string address = canonicalAddress(peer);
    if (!contains(m_trustedProxies, address) || trimmed(forwardedFor).empty())
        return address;
    // Each proxy appends the address it was reached from: walk back from the
    // end through our own proxies; the first other address is the client.
    const std::vector<std::string_view> hops = splitCommas(forwardedFor);
    // Example: the peer is proxy P and the header is "C, P2" with P2 trusted. P2 is skipped and C
    // is returned. When every hop is trusted, the leftmost hop is returned.
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        address = canonicalAddress(*hop);
        if (!contains(m_trustedProxies, address))
            return address; // empty when a proxy forwarded garbage: nobody
    }
    return address;
}

bool MaintenanceAccess::trustsPeer(const std::string &peer) const
{
    return contains(m_trustedProxies, canonicalAddress(peer));
}

bool MaintenanceAccess::allows(const std::string &peer, std::string_view forwardedFor) const
{
    return contains(m_maintainers, clientAddress(peer, forwardedFor));
}

} // namespace kalvuno::server
