// A listener's plays count; replayed bodies, bursts of fresh tokens and
// floods of commands do not, and what the guards remember stays bounded.
#include "RequestToken.h"
#include "ServiceFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <random>

using namespace kalvuno;
using namespace kalvuno::server;

namespace {

const std::string kCommands = "/kalvuno/center2.fws/";
const std::string kSong = "a000000100000000";
const std::string kOther = "a000000200000000";
const int64_t kWindow = GuardOptions().plays.windowSeconds;

// A random text as the client makes one, the same for the same label. Two
// texts of a few characters often shuffle the alphabet alike: same token.
std::string text(const std::string &label)
{
    std::mt19937 random(uint32_t(std::hash<std::string>()(label)));
    std::string t;
    for (int i = 0; i < 24; ++i)
        t += kTokenAlphabet[random() % kTokenAlphabet.size()];
    return t;
}

// The service behind a trusted proxy on 127.0.0.1 (so that a test can speak
// for several client addresses), its guards on a clock the test moves.
class GuardedService
{
public:
    explicit GuardedService(const GuardOptions &options = {})
        : service({makeSong(kSong, "Alpha", "A", Kind::Mp3, 2), makeSong(kOther, "Beta", "B", Kind::Mp3, 1)},
            StoreKind::Sqlite, "127.0.0.1", "127.0.0.1",
            [this, options](HttpFrontEnd &f) { f.setGuards(options, [this] { return m_nowMs.load(); }); })
    {
    }
    void advance(int64_t seconds) { m_nowMs += seconds * 1000; }

    // The status of a play-count report, its text made from `data`, from `from` (the forwarded client
    // address; the proxy's own when empty).
    int play(const std::string &song, const std::string &data, const std::string &from = {})
    {
        httplib::Headers headers;
        if (!from.empty())
            headers.emplace("X-Forwarded-For", from);
        const std::string random = text(data);
        return service.post(kCommands + "mp3count", makeRequestToken(song, random, kToday) + "\r" + random, headers);
    }
    int plays(const std::string &song)
    {
        const std::string answer = service.get(kCommands + "search?Max=10&Sort=New&Open=1");
        const size_t entry = answer.find("[" + song + "]");
        const size_t at = answer.find("\r\nMP3Count=", entry);
        return entry == std::string::npos || at == std::string::npos ? -1 : std::atoi(answer.c_str() + at + 11);
    }
    // Rows of an ID table of the store: what a flood of ID requests left behind.
    int rows(const std::string &table)
    {
        sqlite3 *db = nullptr;
        int n = -1;
        if (sqlite3_open_v2(service.store.location().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *q = nullptr;
            if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &q, nullptr) == SQLITE_OK
                && sqlite3_step(q) == SQLITE_ROW)
                n = sqlite3_column_int(q, 0);
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        return n;
    }

private:
    std::atomic<int64_t> m_nowMs {1'000'000};

public:
    ServiceFixture service;
};

struct Play
{
    int64_t afterSeconds; // since the report before
    std::string song;
    std::string data;
    std::string from;
};

// `times` reports of the song at once, each from address(i) with the text text(i).
std::vector<Play> burst(int times, const std::function<std::string(int)> &text,
                        const std::function<std::string(int)> &address)
{
    std::vector<Play> plays;
    for (int i = 0; i < times; ++i)
        plays.push_back({0, kSong, text(i), address(i)});
    return plays;
}

const auto same = [](const std::string &value) { return [value](int) { return value; }; };
const auto numbered = [](const std::string &prefix) {
    return [prefix](int i) { return prefix + std::to_string(i + 1); };
};

TEST(RequestGuards, PlaysCountOncePerListenerAndSong)
{
    struct Case
    {
        const char *name;
        std::vector<Play> plays;
        int songPlays;
        int otherPlays;
        bool limitsOff = false;
    };
    const Case cases[] = {
        {"one body replayed 50 times", burst(50, same("replayed"), same("")), 1, 0},
        {"50 fresh tokens for one song from one address", burst(50, numbered("fresh"), same("")), 1, 0},
        {"a body replayed from other addresses", burst(20, same("stolen"), numbered("192.0.2.")), 1, 0},
        {"two listeners behind the proxy",
         burst(40, numbered("two"), [](int i) { return i % 2 ? "192.0.2.1" : "192.0.2.2"; }), 2, 0},
        {"addresses of one IPv6 /64 are one listener",
         {{0, kSong, "v1", "2001:db8:1:2::1"}, {0, kSong, "v2", "2001:db8:1:2:ffff::9"},
          {0, kSong, "v3", "2001:db8:1:3::1"}},
         2, 0},
        // The demo catalog's shortest tunes last 6 seconds.
        {"a song, the next, then the first again after it ended",
         {{0, kSong, "first", ""}, {6, kOther, "next", ""}, {6, kSong, "again", ""}}, 2, 1},
        {"one song played twice in a row", {{0, kSong, "once", ""}, {6, kSong, "twice", ""}}, 2, 0},
        {"the same song a second before the window ends, then at its end",
         {{0, kSong, "w1", ""}, {kWindow - 1, kSong, "w2", ""}, {1, kSong, "w3", ""}}, 2, 0},
        {"a replay after the window", {{0, kSong, "late", ""}, {3600, kSong, "late", ""}, {86400, kSong, "late", ""}},
         1, 0},
        {"a report refused as too soon, sent again later",
         {{0, kSong, "on time", ""}, {1, kSong, "too soon", ""}, {60, kSong, "too soon", ""}}, 1, 0},
        {"no limits: every report counts", burst(50, same("replayed"), same("")), 50, 0, true},
    };
    for (const Case &c : cases) {
        GuardOptions options;
        if (c.limitsOff)
            options.switchOff();
        GuardedService service(options);
        for (const Play &p : c.plays) {
            service.advance(p.afterSeconds);
            // Counted or not, the client is told it is done with the report.
            EXPECT_EQ(service.play(p.song, p.data, p.from), 200) << c.name << ": " << p.data;
        }
        EXPECT_EQ(service.plays(kSong), c.songPlays) << c.name;
        EXPECT_EQ(service.plays(kOther), c.otherPlays) << c.name;
    }
}

TEST(RequestGuards, FloodsOfCommandsGet429AndLeaveTheStoreAlone)
{
    GuardedService service;
    const GuardOptions defaults;
    struct Case
    {
        const char *command;
        uint32_t limit;
        const char *table; // where each answered request leaves a row
    };
    const Case cases[] = {
        {"aid", defaults.accessIds.requests, "access_ids"},
        {"sid", defaults.songIds.requests, "song_ids"},
        {"mp3count", defaults.playCounts.requests, nullptr},
        {"send", defaults.songLists.requests, nullptr},
    };
    const auto request = [&](const Case &c, const std::string &from = {}) {
        httplib::Headers headers;
        if (!from.empty())
            headers.emplace("X-Forwarded-For", from);
        const auto res = std::string(c.command) == "aid" || std::string(c.command) == "sid"
            ? service.service.client->Get(kCommands + c.command, headers)
            : service.service.client->Post(kCommands + c.command, headers, "not a valid body", "");
        return res ? res->status : 0;
    };
    for (const Case &c : cases) {
        const int before = c.table ? service.rows(c.table) : 0;
        int answered = 0;
        int refused = 0;
        for (uint32_t i = 0; i < c.limit + 100; ++i)
            (request(c) == 429 ? refused : answered)++;
        EXPECT_EQ(answered, int(c.limit)) << c.command;
        EXPECT_EQ(refused, 100) << c.command;
        if (c.table) {
            EXPECT_EQ(service.rows(c.table), before + int(c.limit)) << c.command;
            const auto res = service.service.client->Get(kCommands + c.command);
            EXPECT_TRUE(res && res->status == 429 && !res->get_header_value("Retry-After").empty()) << c.command;
        }

        // Another client is not held up; the flooder is let in again as time passes.
        EXPECT_NE(request(c, "192.0.2.50"), 429) << c.command;
    }
    service.advance(600);
    for (const Case &c : cases)
        EXPECT_NE(request(c), 429) << c.command;
}

TEST(RequestGuards, RateLimitOptions)
{
    const GuardOptions defaults;
    struct Case
    {
        const char *text;
        bool accepted;
        RateLimit aid; // what the access-ID limit is afterwards
        RateLimit mp3count;
    };
    const Case cases[] = {
        {"aid=5/60", true, {5, 60}, defaults.playCounts},
        {"mp3count=off,aid=1/1", true, {1, 1}, {}},
        {"aid=5", false, defaults.accessIds, defaults.playCounts},
        {"aid=0/60", false, defaults.accessIds, defaults.playCounts},
        {"aid=5/60s", false, defaults.accessIds, defaults.playCounts},
        {"aid=-5/60", false, defaults.accessIds, defaults.playCounts},
        // Nothing of a list with a mistake in it is taken.
        {"aid=5/60,search=1/1", false, defaults.accessIds, defaults.playCounts},
        {"", false, defaults.accessIds, defaults.playCounts},
    };
    for (const Case &c : cases) {
        GuardOptions options;
        EXPECT_EQ(options.setRateLimits(c.text), c.accepted) << c.text;
        EXPECT_EQ(options.accessIds.requests, c.aid.requests) << c.text;
        EXPECT_EQ(options.accessIds.seconds, c.aid.seconds) << c.text;
        EXPECT_EQ(options.playCounts.limits(), c.mp3count.limits()) << c.text;
    }
}

TEST(RequestGuards, WhatTheyRememberStaysBounded)
{
    int64_t now = 0;
    const auto clock = [&now] { return now; };

    // A flood from many addresses: the limiter forgets the least recently
    // heard, never the ones it has just seen.
    RateLimiter limiter({2, 10}, 100, clock);
    for (int i = 0; i < 1000; ++i)
        limiter.allow("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250));
    EXPECT_LE(limiter.clientsRemembered(), 100u);
    EXPECT_TRUE(limiter.allow("flooder"));
    EXPECT_TRUE(limiter.allow("flooder"));
    for (int i = 0; i < 99; ++i)
        limiter.allow("other" + std::to_string(i));
    EXPECT_FALSE(limiter.allow("flooder"));
    // Once every bucket is full again, nothing needs remembering.
    now += 10'000;
    EXPECT_TRUE(limiter.allow("last"));
    EXPECT_EQ(limiter.clientsRemembered(), 1u);

    PlayCountGuard::Rules rules;
    rules.maxTokens = 100;
    rules.maxWindows = 50;
    PlayCountGuard guard(rules, clock);
    for (int i = 0; i < 1000; ++i) {
        const std::string token = "a0000001" + std::to_string(10'000'000 + i);
        EXPECT_EQ(guard.admit("10.0.0." + std::to_string(i), kSong, token), PlayCountGuard::Verdict::Count);
    }
    EXPECT_LE(guard.tokensRemembered(), 100u);
    EXPECT_LE(guard.windowsRemembered(), 50u);
    now += int64_t(rules.windowSeconds) * 1000;
    guard.admit("10.9.9.9", kSong, "a000000199999999");
    EXPECT_EQ(guard.windowsRemembered(), 1u);
    now += kTokenLifetimeMs;
    guard.admit("10.9.9.9", kSong, "a000000188888888");
    EXPECT_EQ(guard.tokensRemembered(), 1u);
}

// Listeners whose texts give the song the same token (the token has few
// bits: on some days many texts do) are counted apart; only the very same
// report again is a replay.
TEST(RequestGuards, ReportsWithOneTokenButOtherTextsCountApart)
{
    int64_t now = 0;
    PlayCountGuard guard(PlayCountGuard::Rules(), [&now] { return now; });
    const std::string token = "a000000112345678";
    EXPECT_EQ(guard.admit("10.0.0.1", kSong, token + "\rfirstlistenertext"), PlayCountGuard::Verdict::Count);
    EXPECT_EQ(guard.admit("10.0.0.2", kSong, token + "\rsecondlistenertext"), PlayCountGuard::Verdict::Count);
    EXPECT_EQ(guard.admit("10.0.0.3", kSong, token + "\rfirstlistenertext"), PlayCountGuard::Verdict::Replayed);
    // A withdrawn report may come again; the other stays seen.
    guard.withdraw("10.0.0.2", kSong, token + "\rsecondlistenertext");
    EXPECT_EQ(guard.admit("10.0.0.2", kSong, token + "\rsecondlistenertext"), PlayCountGuard::Verdict::Count);
    EXPECT_EQ(guard.admit("10.0.0.4", kSong, token + "\rfirstlistenertext"), PlayCountGuard::Verdict::Replayed);
}

// One song, whose plays the store fails to keep while told to.
class FlakyStore : public LibraryStore
{
public:
    bool failing = true;
    int plays = 0;

    std::optional<std::string> search(const SearchRequest &, const std::string &) override { return {}; }
    std::vector<Song> newest(Kind, int) override { return {}; }
    std::vector<Song> songsWithHome(const std::string &, int) override { return {}; }
    size_t songCount() override { return 1; }
    std::string issueId(IdKind) override { return {}; }
    std::optional<std::string> accessIdByPrefix(const std::string &) override { return {}; }
    std::optional<std::string> songIdByPrefix(const std::string &prefix) override
    {
        return prefix == kSong.substr(0, 8) ? std::optional(kSong) : std::nullopt;
    }
    Outcome hide(const std::string &, const std::string &, bool) override { return Outcome::NotFound; }
    Outcome markMissing(const std::string &) override { return Outcome::NotFound; }
    Outcome addPlay(const std::string &, int32_t) override
    {
        if (failing)
            return Outcome::Failed;
        ++plays;
        return Outcome::Done;
    }
    Outcome replaceSongsOf(const std::string &, std::vector<Song>, std::string &) override { return Outcome::Failed; }
};

TEST(RequestGuards, AReportTheStoreCouldNotKeepCountsWhenSentAgain)
{
    FlakyStore store;
    LibraryService service(store, [] { return kToday; });
    PlayCountGuard guard({}, [] { return int64_t(0); });
    const std::string random = text("kept later");
    const std::string body = makeRequestToken(kSong, random, kToday) + "\r" + random;
    EXPECT_EQ(service.playCount(body, &guard, "10.0.0.1").status, 500);
    store.failing = false;
    EXPECT_EQ(service.playCount(body, &guard, "10.0.0.1").status, 200);
    EXPECT_EQ(service.playCount(body, &guard, "10.0.0.1").status, 200);
    EXPECT_EQ(store.plays, 1);
}

} // namespace
