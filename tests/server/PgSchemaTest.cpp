// The service makes and migrates its PostgreSQL schema itself at start.
#include "GramIndex.h"
#include "PgConnection.h"
#include "StoreUnderTest.h"

#include <gtest/gtest.h>

#include <set>

using namespace kalvuno::server;

namespace {

// Returns -1 when the query fails or the table does not hold exactly one row, so a missing or
// duplicated version row never compares equal to a real version.
int64_t schemaVersion(PgConnection &db)
{
    PgResult r = db.exec("SELECT version FROM schema_version");
    return r.ok() && r.rows() == 1 ? r.integer(0, 0) : -1;
}

TEST(PgSchema, MadeOnceMigratedFromOlderAndRefusedWhenNewer)
{
    StoreUnderTest store(StoreKind::Postgres);
    REQUIRE_STORE(store);
    PgConnection db(store.location());
    ASSERT_TRUE(db.connected()) << db.error();
    {
        // Constructing the library against a fresh database is what creates the schema; the scope
        // closes it before the version is read.
        PostgresLibrary library(store.location(), {1, {}});
        ASSERT_TRUE(library.ok()) << library.error();
    }
    const int64_t latest = schemaVersion(db);
    EXPECT_GE(latest, 3);
    {
        // Opened again, nothing is made twice.
        PostgresLibrary library(store.location(), {1, {}});
        EXPECT_TRUE(library.ok()) << library.error();
        EXPECT_EQ(schemaVersion(db), latest);
    }

    // A database left at the first version gets the later steps.
    ASSERT_TRUE(db.exec("DROP SEQUENCE catalog_counter; ALTER TABLE rank_state DROP COLUMN catalog_seen;"
                        " UPDATE schema_version SET version = 1")
                    .ok());
    {
        PostgresLibrary library(store.location(), {1, {}});
        EXPECT_TRUE(library.ok()) << library.error();
        EXPECT_EQ(schemaVersion(db), latest);
        // Both statements fail unless the migration recreated the sequence and column dropped
        // above.
        EXPECT_TRUE(db.exec("SELECT nextval('catalog_counter'), catalog_seen FROM rank_state").ok());
    }

    // One made by a newer service is left alone.
    ASSERT_TRUE(db.exec("UPDATE schema_version SET version = 999").ok());
    // Version 999 stands above any version this service writes, so opening must fail instead of
    // migrating down.
    PostgresLibrary library(store.location(), {1, {}});
    EXPECT_FALSE(library.ok());
    EXPECT_NE(library.error().find("newer"), std::string::npos) << library.error();
    EXPECT_FALSE(library.unreachable()); // not a matter of waiting for it
}

// The codes of every character and every pair of neighbouring characters
// of the folded text: field << 42 | first << 21 | second (0 for a single).
std::set<int64_t> gramCodesOf(int64_t field, const std::string &text)
{
    std::vector<uint32_t> chars;
    EXPECT_TRUE(decodeUtf8(text, chars)) << text;
    // Only ASCII A–Z is folded, by adding 32 (e.g. 'A' 65 becomes 'a' 97); every other character,
    // including full-width letters, stays as it is.
    for (uint32_t &c : chars)
        c = c >= 'A' && c <= 'Z' ? c + 32 : c;
    std::set<int64_t> codes;
    for (size_t i = 0; i < chars.size(); ++i) {
        // Code points fit in 21 bits (up to 0x10FFFF), so field, first and second never overlap.
        // For field 1 and "Ab", this yields 1<<42|97<<21, the pair 1<<42|97<<21|98, and
        // 1<<42|98<<21.
        codes.insert(field << 42 | int64_t(chars[i]) << 21);
        if (i + 1 < chars.size())
            codes.insert(field << 42 | int64_t(chars[i]) << 21 | chars[i + 1]);
    }
    return codes;
}

TEST(PgSchema, GramCodesAreEveryCharacterAndPairOfTheFoldedTexts)
{
    StoreUnderTest store(StoreKind::Postgres);
    REQUIRE_STORE(store);
    // The texts cover empty, case folding, repeated pairs, characters outside the BMP and one long
    // run.
    const std::string texts[] = {"", "a", "Ab", "abab", "山田山田", "🎵ー🎵x", "Kara OK 山", std::string(3000, 'z') + "山"};
    std::vector<Song> songs;
    for (size_t i = 0; i < std::size(texts); ++i) {
        Song s;
        s.id = "c00000000000000" + std::to_string(i);
        s.artist = texts[i];
        // Rotating by one and two puts every text into each of the three fields across the songs.
        s.title = texts[(i + 1) % std::size(texts)];
        s.genre = texts[(i + 2) % std::size(texts)];
        s.media = "http://example.jp/" + s.id + ".mp3";
        songs.push_back(s);
    }
    ASSERT_TRUE(store.insertSongs(songs));
    PgConnection db(store.location());
    ASSERT_TRUE(db.connected()) << db.error();
    for (const Song &s : songs) {
        PgResult r = db.exec("SELECT unnest(song_gram_codes(artist_f, title_f, genre_f)) FROM songs WHERE id = $1", {s.id});
        ASSERT_TRUE(r.ok()) << r.error();
        std::set<int64_t> stored;
        for (int i = 0; i < r.rows(); ++i)
            EXPECT_TRUE(stored.insert(r.integer(i, 0)).second) << "a code twice: " << r.integer(i, 0);
        std::set<int64_t> expected;
        const std::string *fields[] = {&s.artist, &s.title, &s.genre};
        // Fields 0, 1 and 2 follow the argument order artist, title, genre of song_gram_codes.
        for (int64_t field = 0; field < 3; ++field)
            expected.merge(gramCodesOf(field, *fields[field]));
        EXPECT_EQ(stored, expected) << s.id;
    }
}

} // namespace
