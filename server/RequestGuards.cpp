/*
 * Maps the command names aid, sid, mp3count and send to their own rate limit and per-client
 * limiter, so a request's command decides which counter it is checked against, and any other name
 * has no limit. GuardOptions is parsed and adjusted first, then copied into RequestGuards, which
 * builds one limiter per command plus the play-count guard, all reading the same clock.
 */
#include "RequestGuards.h"

#include "ServiceClock.h"

namespace kalvuno::server {

namespace {

    // For options and const options alike.
    template <class Options> auto limitNamed(Options &options, std::string_view command) -> decltype(&options.accessIds)
    {
        if (command == "aid")
            return &options.accessIds;
        if (command == "sid")
            return &options.songIds;
        if (command == "mp3count")
            return &options.playCounts;
        if (command == "send")
            return &options.songLists;
        // Unknown names give null, which setRateLimits treats as a parse failure and the guards
        // treat as no limit.
        return nullptr;
    }

} // namespace

bool GuardOptions::setRateLimits(std::string_view list)
{
    // Edits go to a copy that is assigned back only after every item has parsed, so a bad item
    // anywhere leaves the options as they were; an empty list or a trailing comma fails, and a
    // command named twice keeps its last value.
    GuardOptions changed = *this;
    for (;;) {
        const size_t comma = list.find(',');
        // For "aid=10/60,sid=off" the first item is "aid=10/60", split at '=' into "aid" and
        // "10/60"; the prefix up to and including the comma is then dropped and "sid=off" is
        // parsed the same way.
        const std::string_view item = list.substr(0, comma);
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            return false;
        RateLimit *limit = limitNamed(changed, item.substr(0, equals));
        if (!limit || !parseRateLimit(item.substr(equals + 1), *limit))
            return false;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    *this = changed;
    return true;
}

void GuardOptions::switchOff()
{
    accessIds = songIds = playCounts = songLists = {};
    plays.windowSeconds = 0;
    plays.refuseReplays = false;
}

RequestGuards::RequestGuards(const GuardOptions &options, RateLimiter::Clock nowMs)
    : m_options(options)
    , m_accessIds(options.accessIds, options.maxClients, nowMs ? nowMs : steadyMilliseconds)
    , m_songIds(options.songIds, options.maxClients, nowMs ? nowMs : steadyMilliseconds)
    , m_playCounts(options.playCounts, options.maxClients, nowMs ? nowMs : steadyMilliseconds)
    , m_songLists(options.songLists, options.maxClients, nowMs ? nowMs : steadyMilliseconds)
    , m_plays(options.plays, nowMs ? nowMs : steadyMilliseconds)
{
}

RateLimiter *RequestGuards::limiterOf(std::string_view command)
{
    if (command == "aid")
        return &m_accessIds;
    if (command == "sid")
        return &m_songIds;
    if (command == "mp3count")
        return &m_playCounts;
    if (command == "send")
        return &m_songLists;
    return nullptr;
}

const RateLimit *RequestGuards::limitOf(std::string_view command) const
{
    return limitNamed(m_options, command);
}

bool RequestGuards::allow(std::string_view command, const std::string &client)
{
    RateLimiter *limiter = limiterOf(command);
    // A command without a limiter is allowed without counting.
    return !limiter || limiter->allow(client);
}

uint32_t RequestGuards::retryAfterSeconds(std::string_view command) const
{
    const RateLimit *limit = limitOf(command);
    if (!limit || !limit->limits())
        return 0;
    // Rounds seconds per request up: mp3count at 60/180 gives (180 + 59) / 60 = 3 seconds.
    return (limit->seconds + limit->requests - 1) / limit->requests;
}

} // namespace kalvuno::server
