#pragma once

#include "PlayCountGuard.h"
#include "RateLimiter.h"

#include <memory>
#include <string>
#include <string_view>

namespace kalvuno::server {

// The limits on what one client may ask of the service. The defaults leave
// room for many listeners behind one address (a school, a NAT): a client
// asks for an access ID once, for a song ID per song it registers, sends its
// list after editing it and reports a play at the end of each song.
struct GuardOptions
{
    RateLimit accessIds {30, 600};
    RateLimit songIds {60, 600};
    RateLimit playCounts {60, 180};
    RateLimit songLists {30, 600};
    PlayCountGuard::Rules plays;
    // Clients remembered by each rate limit.
    size_t maxClients = 50000;

    // "COMMAND=N/SECONDS[,...]" for aid, sid, mp3count and send; "off" for
    // N/SECONDS lifts that limit. False (and nothing changed) on anything else.
    bool setRateLimits(std::string_view list);
    // Every limit lifted, replays and the play-count window included.
    void switchOff();
};

// The commands that create or count something, each with its own rate.
class RequestGuards
{
public:
    explicit RequestGuards(const GuardOptions &options, RateLimiter::Clock nowMs = {});

    // command: the command's name under the script path. Commands without a
    // limit are always allowed.
    bool allow(std::string_view command, const std::string &client);
    // Seconds until a client refused for this command may try again.
    uint32_t retryAfterSeconds(std::string_view command) const;
    PlayCountGuard &plays() { return m_plays; }

private:
    RateLimiter *limiterOf(std::string_view command);
    const RateLimit *limitOf(std::string_view command) const;

    GuardOptions m_options;
    RateLimiter m_accessIds;
    RateLimiter m_songIds;
    RateLimiter m_playCounts;
    RateLimiter m_songLists;
    PlayCountGuard m_plays;
};

} // namespace kalvuno::server
