/*
 * Parses "N/SECONDS" limits and enforces them with one token bucket per client, held in a map
 * beside a list ordered by when each client was last heard. allow() refills and charges the
 * bucket, forgets buckets that have refilled completely, and evicts the least recently heard
 * client at the maxClients bound, all under one mutex.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <charconv>

namespace kalvuno::server {

namespace {

    bool parseCount(std::string_view text, uint32_t &value)
    {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Only digits, and nonzero: "10x", "0" and values past uint32_t all fail.
        return error == std::errc() && end == text.data() + text.size() && value > 0;
    }

} // namespace

bool parseRateLimit(std::string_view text, RateLimit &limit)
{
    if (text == "off") {
        limit = {};
        return true;
    }
    const size_t slash = text.find('/');
    RateLimit parsed;
    if (slash == std::string_view::npos || !parseCount(text.substr(0, slash), parsed.requests)
        || !parseCount(text.substr(slash + 1), parsed.seconds))
        return false;
    limit = parsed;
    return true;
}

RateLimiter::RateLimiter(RateLimit limit, size_t maxClients, Clock nowMs)
    : m_limit(limit)
    , m_maxClients(std::max<size_t>(maxClients, 1))
    , m_now(std::move(nowMs))
{
}

void RateLimiter::forgetRefilled(int64_t nowMs)
{
    // The least recently heard come last; once one of them is not full again,
    // none before it is.
    const int64_t refillMs = int64_t(m_limit.seconds) * 1000;
    while (!m_byAge.empty()) {
        const auto bucket = m_buckets.find(m_byAge.back());
        if (nowMs - bucket->second.lastMs < refillMs)
            return;
        m_buckets.erase(bucket);
        m_byAge.pop_back();
    }
}

bool RateLimiter::allow(const std::string &client)
{
    if (!m_limit.limits())
        return true;
    const double capacity = m_limit.requests;
    // For 30/60, perMs is 0.0005: one token comes back every 2000 ms.
    const double perMs = capacity / (double(m_limit.seconds) * 1000);
    std::lock_guard<std::mutex> lock(m_lock);
    const int64_t now = m_now();
    forgetRefilled(now);
    auto it = m_buckets.find(client);
    if (it == m_buckets.end()) {
        // When full, the least recently heard client is forgotten, so it starts afresh with a full
        // bucket if it returns.
        if (m_buckets.size() >= m_maxClients) {
            m_buckets.erase(m_byAge.back());
            m_byAge.pop_back();
        }
        m_byAge.push_front(client);
        it = m_buckets.emplace(client, Bucket {capacity, now, m_byAge.begin()}).first;
    } else {
        Bucket &b = it->second;
        // Negative elapsed time counts as zero and lastMs never moves back, so a refill never
        // takes tokens away.
        b.tokens = std::min(capacity, b.tokens + double(std::max<int64_t>(now - b.lastMs, 0)) * perMs);
        b.lastMs = std::max(now, b.lastMs);
        m_byAge.splice(m_byAge.begin(), m_byAge, b.age);
    }
    Bucket &b = it->second;
    if (b.tokens < 1)
        return false;
    b.tokens -= 1;
    return true;
}

size_t RateLimiter::clientsRemembered() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_buckets.size();
}

} // namespace kalvuno::server
