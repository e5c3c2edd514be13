// Plays that come in while their song's owner uploads the list again.
#include "PgConnection.h"
#include "ServiceClock.h"
#include "StoreUnderTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace kalvuno;
using namespace kalvuno::server;

namespace {

// An upload replaces the owner's rows: this one is held open, as an upload
// of a long list is, until the test lets it commit.
TEST(PgPlayRace, APlayWaitingForAnUploadOfItsSongIsCounted)
{
    StoreUnderTest store(StoreKind::Postgres);
    REQUIRE_STORE(store);
    const std::string key = "b000000100000000";
    Song s;
    s.id = key;
    s.owner = "c000000100000000";
    s.title = "Alpha";
    s.media = "/kalvuno/media/b000000100000000.mp3";
    s.plays = 1;
    ASSERT_TRUE(store.insertSongs({s}));
    auto library = store.open([] { return 46366; });
    ASSERT_EQ(store.failure(), "");

    PgConnection upload(store.location());
    PgConnection watch(store.location());
    ASSERT_TRUE(upload.connected() && watch.connected()) << upload.error();
    const char *columns = "key, id, owner, title, artist, genre, media, home, kind, web, public, hidden, missing, added,"
                          " plays";
    ASSERT_TRUE(upload.exec("BEGIN").ok());
    ASSERT_TRUE(upload.exec(std::string("CREATE TEMPORARY TABLE again AS SELECT ") + columns + " FROM songs").ok());
    ASSERT_TRUE(upload.exec("DELETE FROM songs").ok());
    ASSERT_TRUE(upload.exec(std::string("INSERT INTO songs(") + columns + ") SELECT " + columns + " FROM again").ok());

    auto played = std::async(std::launch::async, [&] { return library->addPlay(key, weekOfDay(46366)); });
    // Until the play waits for the upload's lock; only a safety net bounds it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        PgResult waiting = watch.exec("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
                                      " AND datname = current_database()");
        ASSERT_TRUE(waiting.ok()) << waiting.error();
        if (waiting.integer(0, 0) > 0)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the play never waited for the upload";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(upload.exec("COMMIT").ok());

    EXPECT_EQ(played.get(), LibraryStore::Outcome::Done);
    PgResult plays = watch.exec("SELECT plays FROM songs WHERE key = $1", {key});
    ASSERT_TRUE(plays.ok() && plays.rows() == 1) << plays.error();
    EXPECT_EQ(plays.integer(0, 0), 2);
}

} // namespace
