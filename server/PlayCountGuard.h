#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kalvuno::server {

// Anyone can make a valid play-count report for any song, so the reports
// that count are rationed: a report counts once (a replay of a body seen
// before is refused for as long as its token could still be accepted),
// and one client address counts a song at most once per window. The service
// knows no song's length: the window stands for the shortest song a listener
// plays through between two reports of it. Safe to call from many threads.
class PlayCountGuard
{
public:
    struct Rules
    {
        // Shorter than the shortest song we serve (the demo's tunes last 6 s
        // and more): a listener who plays one again must be counted again.
        // A catalog of whole songs can afford minutes.
        uint32_t windowSeconds = 5; // 0: a client may count a song as often as it likes
        bool refuseReplays = true;
        // Under a flood the oldest are forgotten first: they are the nearest
        // to expiring anyway.
        size_t maxTokens = 500000;
        size_t maxWindows = 100000;
    };
    // Milliseconds of a clock that never goes back.
    using Clock = std::function<int64_t()>;
    enum class Verdict
    {
        Count,
        Replayed,
        TooSoon
    };

    PlayCountGuard(Rules rules, Clock nowMs);

    // For a report (its whole body: token and text) whose token has been
    // found valid. The report is remembered whatever the verdict; on Count
    // the window of this client and song opens. Reports are told apart by
    // their whole body, not by the token alone: the token has few bits, and
    // the texts of different listeners often give one song the same token.
    Verdict admit(const std::string &client, const std::string &songId, std::string_view report);
    // The admitted count could not be stored: the same report may come again.
    void withdraw(const std::string &client, const std::string &songId, std::string_view report);

    size_t tokensRemembered() const;
    size_t windowsRemembered() const;

private:
    // Keys that are dropped at their expiry, oldest first; all of one set
    // live equally long, so the oldest is also the first to expire.
    template <class Key, class Hash = std::hash<Key>> class ExpiringSet
    {
    public:
        explicit ExpiringSet(size_t max)
            : m_max(max)
        {
        }
        bool contains(const Key &key) const { return m_until.count(key) != 0; }
        void insert(const Key &key, int64_t until);
        void erase(const Key &key) { m_until.erase(key); }
        void expire(int64_t now);
        size_t size() const { return m_until.size(); }

    private:
        void dropOldest();
        size_t m_max;
        std::unordered_map<Key, int64_t, Hash> m_until;
        std::deque<std::pair<Key, int64_t>> m_byAge; // may hold erased keys until they expire
    };
    // A 128-bit digest of the whole report.
    using Token = std::array<char, 16>;
    struct TokenHash
    {
        size_t operator()(const Token &t) const { return std::hash<std::string_view>()({t.data(), t.size()}); }
    };
    static Token reportKey(std::string_view report);
    static std::string windowKey(const std::string &client, const std::string &songId);

    const Rules m_rules;
    const Clock m_now;
    mutable std::mutex m_lock;
    ExpiringSet<Token, TokenHash> m_tokens; // guarded by m_lock
    ExpiringSet<std::string> m_windows; // guarded by m_lock
};

// How long a token can be accepted from its first sight: its day may be the
// day after ours, and it is accepted until the end of the day after its own
// (a day of a clock change has 25 hours).
inline constexpr int64_t kTokenLifetimeMs = (3 * 24 + 1) * 3600 * int64_t(1000);

} // namespace kalvuno::server
