/*
 * Runs the library service end to end over loopback HTTP and checks search order and filters, the
 * CP932 answer format, ID issuing, the hide and no-file commands, token-checked play counts and
 * uploads, refusal of bad input, and persistence across a reopen. Most tests build a
 * ServiceFixture from catalog(), send requests through its get and post, and read answers with
 * parse or keysOf. ChangesSurviveARestart calls LibraryService directly with no sockets. The
 * MaintenanceAccess test checks the access rules alone. INSTANTIATE_TEST_SUITE_P at the end runs
 * each TEST_P once per store kind, SQLite and PostgreSQL.
 */
#include "Cp932.h"
#include "IniFile.h"
#include "MaintenanceAccess.h"
#include "RequestToken.h"
#include "ServiceFixture.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kalvuno;
using namespace kalvuno::server;

namespace {

// Adds nothing of its own; GetParam() in each test gives the StoreKind to build the store with.
class Service : public ::testing::TestWithParam<StoreKind>
{
};

// Tests append only the query parameters to this prefix.
const std::string kSearch = "/kalvuno/center2.fws/search?";

// The sections of an answer, as the client reads them.
std::unique_ptr<IniFile> parse(const std::string &answer)
{
    // The IniFile has no path and is filled from the answer's bytes, so the encoding checked later
    // is found from the answer itself.
    auto ini = std::make_unique<IniFile>(QString());
    ini->loadBytes(QByteArray::fromStdString(answer));
    return ini;
}

// Section names come back in answer order, which is the service's sort order; tests that don't
// care about order sort both sides.
QStringList keysOf(const std::string &answer) { return parse(answer)->sectionNames(); }

// Four local songs with distinct added times that searches return, and four that Open=1 searches
// never return: hidden, missing, not public, and a web entry. The web entry has no id, so answers
// key it by its media URL.
std::vector<Song> catalog()
{
    std::vector<Song> songs;
    // "ABC Band" and "abc band" differ only in case; the Artist=abc%20BAND case expects both
    // songs.
    songs.push_back(makeSong("a000000100000000", "Alpha", "ABC Band", Kind::Mp3, 100));
    songs.push_back(makeSong("a000000200000000", "夜明けの歌", "山田花子", Kind::Mp3, 300));
    songs.push_back(makeSong("a000000300000000", "Gamma", "abc band", Kind::Mp3, 200));
    // Wave is the only WAV: searches without Ext=wav never list it, and Ext=wav lists only it.
    songs.push_back(makeSong("a000000400000000", "Wave", "ABC Band", Kind::Wav, 400));
    Song hidden = makeSong("a000000500000000", "Hidden", "ABC Band", Kind::Mp3, 500);
    hidden.hidden = true;
    Song missing = makeSong("a000000600000000", "Missing", "ABC Band", Kind::Mp3, 600);
    missing.missing = true;
    Song secret = makeSong("a000000700000000", "Secret", "ABC Band", Kind::Mp3, 700);
    secret.isPublic = false;
    Song web = makeSong("", "Web Song", "Net Singer", Kind::Mp3, 800);
    web.web = true;
    // The URL holds "?" and "&", so the hide tests can check how the service splits on them.
    web.media = "http://songs.example.jp/a.mp3?x=1&y=2";
    web.home = "http://songs.example.jp/";
    songs.insert(songs.end(), {hidden, missing, secret, web});
    // Plays this week: Gamma 5, Alpha 3, 夜明け 1; last week Alpha 9.
    const int32_t week = weekOfDay(kToday);
    // weeklyPlays is keyed by week index, so week - 1 is the week before this one.
    songs[2].weeklyPlays[week] = 5;
    songs[0].weeklyPlays[week] = 3;
    songs[1].weeklyPlays[week] = 1;
    songs[0].weeklyPlays[week - 1] = 9;
    // Each total is the sum over its weeks: Alpha 3 + 9 = 12, Gamma 5, 夜明けの歌 1. Later MP3Count
    // checks start from these.
    for (Song &s : songs)
        for (const auto &[w, plays] : s.weeklyPlays)
            s.plays += plays;
    return songs;
}

TEST_P(Service, SearchOrdersAndFilters)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    struct Case
    {
        std::string query;
        QStringList keys; // in this order; empty strings mean "any order" below
        // When true, keys and expected are both sorted before comparing, so only membership
        // counts.
        bool anyOrder;
    };
    // Sort=New lists by added, newest first: 夜明け (300), Gamma (200), Alpha (100); Max=2 keeps the
    // first two. Rank0 follows this week's plays (5, 3, 1). Rank1 lists only Alpha, the one song
    // with plays last week. Open=2 lists only the web entry, and it has no plays for Rank0. The
    // quoted artist text finds nothing, so it is matched as plain text. Max=0 lists nothing.
    const Case cases[] = {
        {"Max=10&Sort=New&Open=1", {"a000000200000000", "a000000300000000", "a000000100000000"}, false},
        {"Max=2&Sort=New&Open=1", {"a000000200000000", "a000000300000000"}, false},
        {"Max=10&Sort=Rank0&Open=1", {"a000000300000000", "a000000100000000", "a000000200000000"}, false},
        {"Max=10&Sort=Rank1&Open=1", {"a000000100000000"}, false},
        {"Max=10&Sort=New&Artist=abc%20BAND&Open=1", {"a000000300000000", "a000000100000000"}, false},
        {"Max=10&Sort=Random&Artist=abc&Open=1", {"a000000100000000", "a000000300000000"}, true},
        {"Max=10&Sort=Random&Open=1", {"a000000100000000", "a000000200000000", "a000000300000000"}, true},
        {"Max=10&Sort=New&Artist=%8eR%93c&Open=3", {"a000000200000000"}, false}, // 山田 in CP932
        {"Max=10&Sort=New&Open=1&Ext=wav", {"a000000400000000"}, false},
        {"Max=10&Sort=New&Open=2", {"http://songs.example.jp/a.mp3?x=1&y=2"}, false},
        {"Max=10&Sort=New&Open=3&Title=web", {"http://songs.example.jp/a.mp3?x=1&y=2"}, false},
        {"Max=0&Sort=New&Open=3", {}, false},
        {"Max=10&Sort=New&Artist=x'%20OR%20'1'='1&Open=1", {}, false},
        {"Max=10&Sort=Rank0&Open=2", {}, false},
    };
    for (const Case &c : cases) {
        int status = 0;
        const std::string answer = service.get(kSearch + c.query, &status);
        // Every case expects 200, including those with no matches: an empty result is not an
        // error.
        EXPECT_EQ(status, 200) << c.query;
        QStringList keys = keysOf(answer);
        QStringList expected = c.keys;
        if (c.anyOrder) {
            keys.sort();
            expected.sort();
        }
        EXPECT_EQ(keys, expected) << c.query;
    }
}

TEST_P(Service, RawShiftJisAndBothScriptPaths)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    // Raw CP932 bytes in the request line, as a client that escapes nothing sends them.
    const std::string raw = "/test/center2.fws/search?Max=5&Sort=New&Title=" + toCp932("夜明け") + "&Open=1";
    EXPECT_EQ(keysOf(service.get(raw)), QStringList{"a000000200000000"});
}

TEST_P(Service, AnswerIsCp932EntriesWithEveryKey)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    // Max=1 with the artist filter picks 夜明けの歌, the only song by that artist.
    const std::string answer = service.get(kSearch + "Max=1&Sort=New&Artist=%8eR%93c&Open=1");
    const auto ini = parse(answer);
    EXPECT_EQ(ini->encoding(), TextEncoding::Cp932);
    EXPECT_EQ(ini->readString(u"a000000200000000", u"Title"), u"夜明けの歌");
    // The MP3 value is built from the host the request reached, here the fixture's ephemeral port,
    // plus the song's media path.
    EXPECT_EQ(ini->readString(u"a000000200000000", u"MP3"),
              QString::fromStdString("http://" + service.host() + "/kalvuno/media/a000000200000000.mp3"));
    // Its seeded total of plays, with no new plays yet.
    EXPECT_EQ(ini->readString(u"a000000200000000", u"MP3Count"), u"1");
    // Third this week, nothing in the four weeks before.
    EXPECT_EQ(ini->readString(u"a000000200000000", u"Rank"), u"0300000000");
    EXPECT_EQ(ini->readString(u"a000000200000000", u"Home"), u"http://example.jp/山田花子/");
}

TEST_P(Service, BigAnswersDropWholeEntriesToStayUnder64KiB)
{
    std::vector<Song> songs;
    // 150 songs, each with about 620 bytes of title, artist and home page, which is far more than
    // 64 KiB at Max=100. Ids are i as 16 hex digits. Added is i, so Sort=New puts song 149 first.
    for (int i = 0; i < 150; ++i) {
        Song s = makeSong(QStringLiteral("%1").arg(i, 16, 16, QChar('0')).toStdString(),
                          std::string(120, 'T') + "🎵" + std::to_string(i), std::string(200, 'A'), Kind::Mp3, i);
        s.home = "http://example.jp/" + std::string(300, 'h');
        songs.push_back(s);
    }
    ServiceFixture service(songs, GetParam());
    REQUIRE_STORE(service.store);
    const std::string answer = service.get(kSearch + "Max=100&Sort=New&Open=1");
    // The answer stays under 65536 bytes but above 60000, so it is filled close to the limit
    // before entries are left out.
    EXPECT_LT(answer.size(), 65536u);
    EXPECT_GT(answer.size(), 60000u);
    const auto ini = parse(answer);
    ASSERT_GT(ini->sectionNames().size(), 10);
    // Every entry that is kept still has its full ten-character Rank, so entries are dropped whole
    // and not cut short.
    for (const QString &key : ini->sectionNames())
        EXPECT_EQ(ini->readString(key, u"Rank").size(), 10) << "a cut entry";
    // A character CP932 cannot hold comes as "?".
    EXPECT_TRUE(ini->readString(ini->sectionNames().first(), u"Title").endsWith(u"?149"));
    // The answer decodes and encodes again as CP932, so every byte of it is valid CP932.
    EXPECT_TRUE(encodeCp932(decodeCp932(QByteArray::fromStdString(answer))).has_value());
}

TEST_P(Service, IdsHaveUniquePrefixes)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    // Issued IDs must not share their first eight hex digits with any catalog song or with each
    // other.
    std::set<std::string> prefixes;
    for (const Song &s : catalog())
        if (!s.id.empty())
            prefixes.insert(s.id.substr(0, 8));
    // aid and sid requests are mixed and repeated, so prefixes must be unique across both kinds of
    // ID.
    for (const char *command : {"aid", "sid", "aid", "sid", "sid"}) {
        const std::string id = service.get(std::string("/kalvuno/center2.fws/") + command);
        // Each answer is 16 lowercase hex digits followed by CRLF, 18 bytes in all.
        ASSERT_EQ(id.size(), 18u) << id;
        EXPECT_EQ(id.substr(16), "\r\n");
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), 16u);
        EXPECT_TRUE(prefixes.insert(id.substr(0, 8)).second) << id;
    }
}

TEST_P(Service, HideAndNoFile)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    // Open=3 lists both local and web entries; the keys are sorted so comparisons ignore order.
    const auto visible = [&] {
        QStringList keys = keysOf(service.get(kSearch + "Max=20&Sort=New&Open=3"));
        keys.sort();
        return keys;
    };
    int status = 0;
    // The web entry's URL holds "&" itself; the service finds the right split.
    service.get("/kalvuno/center2.fws/hide?http://songs.example.jp/&http://songs.example.jp/a.mp3%3Fx=1&y=2", &status);
    EXPECT_EQ(status, 200);
    EXPECT_FALSE(visible().contains("http://songs.example.jp/a.mp3?x=1&y=2"));

    // Our own media are matched whatever host the client saw them under.
    service.get("/kalvuno/center2.fws/hide?http://example.jp/ABC Band/&http://elsewhere:1/kalvuno/media/a000000100000000.mp3",
                &status);
    // URL encoding is off in the fixture's client, so the blank reaches the server as it is.
    EXPECT_EQ(status, 400) << "a blank is not allowed in a request line";
    // The same hide with the blank escaped. The media host "elsewhere:1" is not the fixture's, yet
    // Alpha is hidden, leaving 夜明け and Gamma.
    service.get("/kalvuno/center2.fws/hide?http://example.jp/ABC%20Band/&http://elsewhere:1/kalvuno/media/"
                "a000000100000000.mp3",
                &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(visible(), (QStringList{"a000000200000000", "a000000300000000"}));

    // This names Gamma's home page in a different case and gives the media path with no host, in
    // the All form.
    service.get("/kalvuno/center2.fws/hide?http://example.jp/abc%20band/&/kalvuno/media/a000000300000000.mp3&All",
                &status);
    EXPECT_EQ(status, 200);
    // nofile takes a song key; once 夜明け is marked, the Open=3 listing is empty.
    service.get("/kalvuno/center2.fws/nofile?a000000200000000", &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(visible(), QStringList{});
    service.get("/kalvuno/center2.fws/nofileall?nosuchkey", &status);
    // nofileall with a key that is not in the catalog answers 404.
    EXPECT_EQ(status, 404);
    // Hide without All left Wave, another song of Alpha's home page, alone.
    EXPECT_EQ(keysOf(service.get(kSearch + "Max=5&Sort=New&Open=1&Ext=wav")), QStringList{"a000000400000000"});
}

TEST_P(Service, PlayCountsNeedAValidToken)
{
    // Behind a proxy, so that the second play comes from another listener.
    ServiceFixture service(catalog(), GetParam(), "127.0.0.1", "127.0.0.1");
    REQUIRE_STORE(service.store);
    const std::string id = "a000000200000000";
    // The play body is the token, "\r", then this same text the token was made over.
    const std::string data = "k3J9xQ2mP0aB7cD1eF";
    // Reads 夜明け's MP3Count through a title filter; it starts at its seeded 1.
    const auto count = [&] { return parse(service.get(kSearch + "Max=1&Sort=New&Title=%96%e9&Open=1"))->readString(QString::fromStdString(id), u"MP3Count"); };
    EXPECT_EQ(count(), u"1");
    // Two valid plays take the count from 1 to 3. The first uses today's token. The second uses
    // yesterday's token under the /test/ path, so a token one day old is still accepted.
    EXPECT_EQ(service.post("/kalvuno/center2.fws/mp3count", makeRequestToken(id, data, kToday) + "\r" + data), 200);
    EXPECT_EQ(service.post("/test/center2.fws/mp3count", makeRequestToken(id, data, kToday - 1) + "\r" + data,
                           {{"X-Forwarded-For", "192.0.2.1"}}),
              200);
    EXPECT_EQ(count(), u"3");
    // Forged, too old, unknown or malformed: nothing changes.
    std::string forged = makeRequestToken(id, data, kToday);
    // Changing one character of the token makes its check fail, so the service answers 403.
    forged[15] = forged[15] == 'A' ? 'B' : 'A';
    EXPECT_EQ(service.post("/kalvuno/center2.fws/mp3count", forged + "\r" + data), 403);
    // A token from two days back is refused, so only today's and yesterday's tokens are accepted
    // here.
    EXPECT_EQ(service.post("/kalvuno/center2.fws/mp3count", makeRequestToken(id, data, kToday - 2) + "\r" + data), 403);
    // A valid token for a song id that is not in the catalog gets 404.
    EXPECT_EQ(service.post("/kalvuno/center2.fws/mp3count", makeRequestToken("ffffffff00000000", data, kToday) + "\r" + data), 404);
    // A body that is not in the token form gets 400.
    EXPECT_EQ(service.post("/kalvuno/center2.fws/mp3count", std::string("\0\xff\x01", 3)), 400);
    EXPECT_EQ(count(), u"3");
}

// The body is the token over accessId and file, CRLF, the file's length as eight uppercase hex
// digits, CRLF, then the file. A 300-byte file gives "0000012C". lengthFix is added to the stated
// length, so 1 states one byte more than is sent.
std::string sendBody(const std::string &accessId, const std::string &file, int32_t day, int lengthFix = 0)
{
    char length[9];
    std::snprintf(length, sizeof length, "%08X", unsigned(file.size() + size_t(lengthFix)));
    return makeRequestToken(accessId, file, day) + "\r\n" + length + "\r\n" + file;
}

TEST_P(Service, UploadReplacesTheSongsOfItsAccessId)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    const auto id = [&](const char *command) {
        // The first 16 characters, without the CRLF.
        return service.get(std::string("/kalvuno/center2.fws/") + command).substr(0, 16);
    };
    const std::string access = id("aid");
    const std::string first = id("sid");
    const std::string second = id("sid");
    // Two sections in CP932. The first is public with a WAV location; the second has Open=0.
    const std::string file = toCp932("[" + first + "]\r\nArtist=ミナ\r\nGenre=Pop\r\nHome=http://mina.example.jp/\r\n"
                                     "MP3=http://mina.example.jp/song.wav\r\nTitle=私の歌\r\nOpen=1\r\n[" + second
                                     + "]\r\nTitle=Private\r\nMP3=http://mina.example.jp/p.wav\r\nOpen=0\r\n");
    const std::string path = "/kalvuno/center2.fws/send";
    const std::string wavSearch = kSearch + "Max=10&Sort=New&Open=1&Ext=wav";

    // Wrong length, forged token, unknown access ID: nothing changes.
    EXPECT_EQ(service.post(path, sendBody(access, file, kToday, 1)), 400);
    std::string forged = sendBody(access, file, kToday);
    // Index 10 is inside the token, so the token check fails.
    forged[10] = forged[10] == 'x' ? 'y' : 'x';
    EXPECT_EQ(service.post(path, forged), 403);
    // An access ID that was never issued gets 404.
    EXPECT_EQ(service.post(path, sendBody("eeeeeeee00000000", file, kToday)), 404);
    // Only Wave is listed, so none of the refused uploads stored anything.
    EXPECT_EQ(keysOf(service.get(wavSearch)), QStringList{"a000000400000000"});

    // Made yesterday by the client's clock: accepted.
    EXPECT_EQ(service.post(path, sendBody(access, file, kToday - 1)), 200);
    const auto answer = parse(service.get(wavSearch));
    // The uploaded song comes before Wave, newest first; the Open=0 song is not listed.
    EXPECT_EQ(answer->sectionNames(), (QStringList{QString::fromStdString(first), "a000000400000000"}));
    EXPECT_EQ(answer->readString(QString::fromStdString(first), u"Title"), u"私の歌");

    // Another user cannot take these song IDs; a song ID never issued is refused.
    const std::string other = id("aid");
    // A second access ID cannot use a song ID issued to the first; the next line shows an ID never
    // issued is refused the same way.
    EXPECT_EQ(service.post(path, sendBody(other, "[" + first + "]\r\nTitle=Mine\r\n", kToday)), 403);
    EXPECT_EQ(service.post(path, sendBody(access, "[0123456789abcdef]\r\nTitle=X\r\n", kToday)), 403);

    // A second upload, in UTF-8 with a BOM, replaces the first list.
    const std::string again = "\xEF\xBB\xBF[" + second + "]\r\nTitle=公開〜\r\nMP3=http://mina.example.jp/p.wav\r\n";
    // This list holds only the second ID, so the first song goes and the second one is now listed,
    // since its section has no Open=0.
    EXPECT_EQ(service.post(path, sendBody(access, again, kToday)), 200);
    const auto replaced = parse(service.get(wavSearch));
    EXPECT_EQ(replaced->sectionNames(), (QStringList{QString::fromStdString(second), "a000000400000000"}));
    // The answer has "?" in place of the uploaded last character.
    EXPECT_EQ(replaced->readString(QString::fromStdString(second), u"Title"), u"公開?");
}

TEST_P(Service, BadInputIsRefusedAndChangesNothing)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    // A snapshot to compare with after all the refused requests.
    const std::string before = service.get(kSearch + "Max=20&Sort=New&Open=3");
    // Bad parameter values, unknown commands, and paths outside the media folder, including an
    // escaped "..", are each refused.
    const std::pair<std::string, int> gets[] = {
        {kSearch + "Max=abc", 400},
        {kSearch + "Max=-1", 400},
        {kSearch + "Sort=Rank9", 400},
        {kSearch + "Sort=Sideways", 400},
        {kSearch + "Open=4", 400},
        {kSearch + "Ext=exe", 400},
        {"/kalvuno/center2.fws/format", 404},
        {"/kalvuno/center2.fws/hide?nothing", 404},
        {"/kalvuno/media/../catalog.db", 404},
        {"/kalvuno/media/%2e%2e/catalog.db", 404},
        {"/etc/passwd", 404},
    };
    for (const auto &[path, expected] : gets) {
        int status = 0;
        service.get(path, &status);
        EXPECT_EQ(status, expected) << path;
    }
    // A body of 2 << 20 = 2097152 bytes gets 413.
    EXPECT_EQ(service.post("/kalvuno/center2.fws/send", std::string(2 << 20, 'x')), 413);
    EXPECT_EQ(service.post("/kalvuno/center2.fws/send", std::string(300, '\0')), 400);
    EXPECT_EQ(service.post("/kalvuno/center2.fws/unknown", "x"), 404);
    // The listing is byte for byte the same as before.
    EXPECT_EQ(service.get(kSearch + "Max=20&Sort=New&Open=3"), before);
}

TEST_P(Service, ChangesSurviveARestart)
{
    // No HTTP here: the test calls LibraryService methods on a store it opens twice.
    StoreUnderTest store(GetParam());
    REQUIRE_STORE(store);
    ASSERT_TRUE(store.insertSongs(catalog()));
    {
        // The library and service are destroyed at the closing brace, so the second open can only
        // see what the first one stored.
        auto library = store.open([] { return kToday; });
        LibraryService service(*library, [] { return kToday; });
        const std::string data = "abc";
        // One play of Alpha takes its total from 12 to 13.
        EXPECT_EQ(service.playCount(makeRequestToken("a000000100000000", data, kToday) + "\r" + data).status, 200);
        EXPECT_EQ(service.noFile("a000000200000000").status, 200);
    }
    auto library = store.open([] { return kToday; });
    LibraryService service(*library, [] { return kToday; });
    // After reopening, 夜明け stays marked and is not listed, and Alpha keeps the play.
    const auto ini = parse(service.search("Max=10&Sort=New&Open=1", "h").body);
    EXPECT_EQ(ini->sectionNames(), (QStringList{"a000000300000000", "a000000100000000"}));
    EXPECT_EQ(ini->readString(u"a000000100000000", u"MP3Count"), u"13");
}

TEST_P(Service, MaintenanceCommandsOnlyFromTrustedAddresses)
{
    // Each of the three commands changes what is listed if it is allowed; every case sends all
    // three.
    const std::string hide
        = "/kalvuno/center2.fws/hide?http://example.jp/ABC%20Band/&/kalvuno/media/a000000100000000.mp3";
    const std::string noFile = "/kalvuno/center2.fws/nofile?a000000200000000";
    const std::string noFileAll = "/kalvuno/center2.fws/nofileall?a000000300000000";
    const std::string all = kSearch + "Max=20&Sort=New&Open=3";
    struct Case
    {
        const char *name;
        std::string maintainers, proxies;
        httplib::Headers headers;
        int expected;
    };
    // In order: no maintainers at all; another address only; an IPv4-mapped form that matches the
    // loopback peer; a header from a peer that is not a trusted proxy; a trusted proxy's forwarded
    // client; the proxy itself behind that proxy; and an earlier hop added by the client.
    const Case cases[] = {
        {"no --maintenance-from: nobody", "", "", {}, 403},
        {"another address only", "10.1.2.3", "", {}, 403},
        {"this address among others", "10.1.2.3, ::ffff:127.0.0.1", "", {}, 200},
        {"a forwarded address from an untrusted peer is ignored", "10.1.2.3", "", {{"X-Forwarded-For", "10.1.2.3"}},
         403},
        {"a trusted proxy's forwarded client is believed", "10.1.2.3", "127.0.0.1", {{"X-Forwarded-For", "10.1.2.3"}},
         200},
        {"behind a trusted proxy the proxy itself is no maintainer", "127.0.0.1", "127.0.0.1",
         {{"X-Forwarded-For", "10.9.9.9"}}, 403},
        {"the client may not forge earlier hops", "10.1.2.3", "127.0.0.1", {{"X-Forwarded-For", "10.1.2.3, 10.9.9.9"}},
         403},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so one case's changes cannot show up in the next.
        ServiceFixture service(catalog(), GetParam(), c.maintainers, c.proxies);
        REQUIRE_STORE(service.store);
        const std::string before = service.get(all);
        for (const std::string &command : {hide, noFile, noFileAll}) {
            int status = 0;
            service.get(command, &status, c.headers);
            EXPECT_EQ(status, c.expected) << command;
        }
        // When allowed, hide, nofile and nofileall remove Alpha, 夜明け and Gamma, which leaves only
        // the web entry.
        if (c.expected == 403)
            EXPECT_EQ(service.get(all), before);
        else
            EXPECT_EQ(keysOf(service.get(all)), QStringList{"http://songs.example.jp/a.mp3?x=1&y=2"});
    }
}

TEST(MaintenanceAccess, ClientAddressAndOptionValues)
{
    // The access rules are checked here without any service.
    MaintenanceAccess access;
    EXPECT_TRUE(access.addTrustedProxies("10.0.0.1,10.0.0.2"));
    // A list that holds a host name returns false.
    EXPECT_FALSE(access.addMaintainers("127.0.0.1,localhost")) << "names are not resolved";
    EXPECT_FALSE(access.addMaintainers(""));
    // Blanks around entries are allowed, and IPv6 addresses are accepted.
    EXPECT_TRUE(access.addMaintainers(" 192.0.2.7 , 2001:db8::1"));
    struct Case
    {
        std::string peer, forwarded, client;
        bool allowed;
    };
    const Case cases[] = {
        {"192.0.2.7", "", "192.0.2.7", true},
        {"::ffff:192.0.2.7", "", "192.0.2.7", true},
        {"2001:0db8:0:0::1", "", "2001:db8::1", true},
        {"192.0.2.8", "192.0.2.7", "192.0.2.8", false},
        {"10.0.0.1", "192.0.2.7", "192.0.2.7", true},
        {"10.0.0.1", "192.0.2.7, 10.0.0.2", "192.0.2.7", true}, // through both of our proxies
        {"10.0.0.1", "192.0.2.7, 198.51.100.1", "198.51.100.1", false},
        {"10.0.0.1", "not an address", "", false},
        {"10.0.0.1", "", "10.0.0.1", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(access.clientAddress(c.peer, c.forwarded), c.client) << c.peer << " / " << c.forwarded;
        EXPECT_EQ(access.allows(c.peer, c.forwarded), c.allowed) << c.peer << " / " << c.forwarded;
    }
}

TEST_P(Service, HideSplitsAtTheRawAmpersand)
{
    std::vector<Song> songs = catalog();
    // A web song whose home page holds "&", a blank and "%", and whose media location ends in
    // "&All".
    Song tricky = makeSong("", "Tricky", "R&B Duo", Kind::Mp3, 900);
    tricky.web = true;
    tricky.home = "http://h.example.jp/R&B 100%/";
    tricky.media = "http://h.example.jp/a&All";
    // The sibling shares the home page, so a hide in the All form would hide it too.
    Song sibling = tricky;
    sibling.title = "Sibling";
    sibling.media = "http://h.example.jp/b.mp3";
    songs.push_back(tricky);
    songs.push_back(sibling);
    ServiceFixture service(songs, GetParam());
    REQUIRE_STORE(service.store);
    int status = 0;
    // "&" inside a value comes encoded: the media location ends in "&All"
    // without meaning the All form, which would hide the sibling too.
    service.get("/kalvuno/center2.fws/hide?http://h.example.jp/R%26B%20100%25/&http://h.example.jp/a%26All", &status);
    EXPECT_EQ(status, 200);
    // Open=2 lists web entries only.
    const QStringList keys = keysOf(service.get(kSearch + "Max=20&Sort=New&Open=2"));
    EXPECT_FALSE(keys.contains("http://h.example.jp/a&All"));
    EXPECT_TRUE(keys.contains("http://h.example.jp/b.mp3"));
}

TEST_P(Service, UploadedControlCharactersAreRefused)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    const std::string access = service.get("/kalvuno/center2.fws/aid").substr(0, 16);
    const std::string song = service.get("/kalvuno/center2.fws/sid").substr(0, 16);
    const std::string path = "/kalvuno/center2.fws/send";
    const std::string wavSearch = kSearch + "Max=10&Sort=New&Open=1&Ext=wav";
    const std::string before = service.get(wavSearch);
    const auto list = [&](const std::string &title) {
        return "[" + song + "]\r\nTitle=" + title + "\r\nMP3=http://mina.example.jp/c.wav\r\n";
    };
    // Titles with NUL, BEL, DEL, ESC, a lone CR and VT each get 400 and leave the listing as it
    // was.
    for (const std::string &title : {std::string("Cut\0Here", 8), std::string("Bell\x07"), std::string("Del\x7F"),
                                     std::string("Esc\x1B[31m"), std::string("Lone\rCR\x0B")}) {
        EXPECT_EQ(service.post(path, sendBody(access, list(title), kToday)), 400) << title;
        EXPECT_EQ(service.get(wavSearch), before);
    }
    // A tab is accepted and answered back as it was sent.
    EXPECT_EQ(service.post(path, sendBody(access, list("Tab\there"), kToday)), 200);
    EXPECT_EQ(parse(service.get(wavSearch))->readString(QString::fromStdString(song), u"Title"), u"Tab\there");
}

TEST_P(Service, OverlongSearchedTextsAreRefused)
{
    ServiceFixture service(catalog(), GetParam());
    REQUIRE_STORE(service.store);
    const std::string access = service.get("/kalvuno/center2.fws/aid").substr(0, 16);
    const std::string song = service.get("/kalvuno/center2.fws/sid").substr(0, 16);
    const std::string path = "/kalvuno/center2.fws/send";
    const auto repeat = [](const std::string &text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    // In CP932: 山 is 8E 52, 田 is 93 63.
    const std::string longest = repeat("\x8E\x52", 1023) + "\x93\x63";
    struct Case
    {
        std::string key, value;
        int status;
    };
    // longest is 1024 CP932 characters in 2048 bytes. One more character gets 400 for each key
    // searched on; exactly 1024 is accepted.
    const Case cases[] = {
        {"Title", longest + "x", 400}, {"Artist", longest + "x", 400}, {"Genre", longest + "x", 400},
        {"Title", longest, 200},       {"Artist", longest, 200},       {"Genre", longest, 200},
    };
    for (const Case &c : cases) {
        // Every upload uses the same access and song IDs, so each accepted upload replaces the one
        // before it.
        const std::string list = "[" + song + "]\r\n" + c.key + "=" + c.value + "\r\nMP3=http://mina.example.jp/c.wav\r\n";
        const std::string before = service.get(kSearch + "Max=10&Sort=New&Open=1&Ext=wav");
        EXPECT_EQ(service.post(path, sendBody(access, list, kToday)), c.status) << c.key << " " << c.value.size();
        if (c.status == 400) {
            EXPECT_EQ(service.get(kSearch + "Max=10&Sort=New&Open=1&Ext=wav"), before) << c.key;
            continue;
        }
        // Stored whole: found by its last character.
        const std::string found = service.get(kSearch + "Max=10&Sort=New&Open=1&Ext=wav&" + c.key + "=%93c");
        EXPECT_TRUE(keysOf(found).contains(QString::fromStdString(song))) << c.key;
    }
}

TEST_P(Service, AnEntryTooBigForAnAnswerIsSkipped)
{
    std::vector<Song> songs = catalog();
    // Its bulk in the home page, which no search index reads.
    Song huge = makeSong("b000000100000000", "Huge", "ABC Band", Kind::Mp3, 250);
    // A home page of 70000 bytes alone is more than a whole answer, so this entry is skipped and
    // the older songs after it are still listed.
    huge.home = "http://example.jp/" + std::string(70000, 'h');
    songs.push_back(huge);
    ServiceFixture service(songs, GetParam());
    REQUIRE_STORE(service.store);
    // Newest first: 夜明けの歌 (300), the huge one (250), Gamma (200), Alpha (100).
    EXPECT_EQ(keysOf(service.get(kSearch + "Max=10&Sort=New&Open=1")),
              (QStringList{"a000000200000000", "a000000300000000", "a000000100000000"}));
}

// storeName gives each run a readable name for its store kind.
INSTANTIATE_TEST_SUITE_P(Stores, Service, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

} // namespace
