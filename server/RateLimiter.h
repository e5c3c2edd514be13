#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kalvuno::server {

// At most `requests` requests in `seconds`, refilled evenly: a client that
// has been quiet for `seconds` may send `requests` at once.
struct RateLimit
{
    uint32_t requests = 0; // 0: no limit
    uint32_t seconds = 0;

    bool limits() const { return requests > 0 && seconds > 0; }
};

// "N/SECONDS" (both at least 1), or "off". False when the text is neither.
bool parseRateLimit(std::string_view text, RateLimit &limit);

// A rate limit per client key. Remembers only the clients whose bucket is
// not full again, and at most maxClients of them: beyond that the one heard
// from least recently is forgotten, which lets it start afresh. Refusing new
// clients instead would let a flood from many addresses lock everyone else
// out. Safe to call from many threads.
class RateLimiter
{
public:
    // Milliseconds of a clock that never goes back.
    using Clock = std::function<int64_t()>;

    RateLimiter(RateLimit limit, size_t maxClients, Clock nowMs);

    // True when the client may have one more request now, which it then uses.
    bool allow(const std::string &client);
    size_t clientsRemembered() const;

private:
    struct Bucket
    {
        double tokens = 0;
        int64_t lastMs = 0;
        std::list<std::string>::iterator age;
    };
    void forgetRefilled(int64_t nowMs);

    const RateLimit m_limit;
    const size_t m_maxClients;
    const Clock m_now;
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Bucket> m_buckets; // guarded by m_lock
    std::list<std::string> m_byAge; // guarded by m_lock; most recently heard first
};

} // namespace kalvuno::server
