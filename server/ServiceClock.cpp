/*
 * Wall-clock seconds, a monotonic millisecond clock, and a per-thread generator seeded once from
 * std::random_device, which randomId draws on.
 */
#include "ServiceClock.h"

#include <chrono>

namespace kalvuno::server {

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mt19937_64 &threadRandom()
{
    thread_local std::mt19937_64 rng{std::random_device{}()};
    return rng;
}

std::string randomId()
{
    static const char hex[] = "0123456789abcdef";
    std::string id(16, '0');
    // One 64-bit draw fills all 16 digits, four bits each, lowest nibble first.
    uint64_t bits = threadRandom()();
    for (char &c : id) {
        c = hex[bits & 15];
        bits >>= 4;
    }
    return id;
}

} // namespace kalvuno::server
