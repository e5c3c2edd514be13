// The demo catalog as listeners meet it through the service: its home pages
// and the searches the README suggests.
#include "Clock.h"
#include "DemoCatalog.h"
#include "HttpTransport.h"
#include "IniFile.h"
#include "SearchConditions.h"
#include "SearchSongs.h"
#include "ServiceFixture.h"
#include "TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace kalvuno;
using namespace kalvuno::server;

namespace {

class DemoService : public ::testing::TestWithParam<StoreKind>
{
};

const std::string kSearch = "/kalvuno/center2.fws/search?";

struct Answered
{
    std::string media;
    std::string title;
    std::string artist;
};

// Every song of the catalog by its answered home page, as a listener on this
// Host finds them.
std::map<std::string, std::vector<Answered>> songsByHome(ServiceFixture &service, const std::string &host)
{
    std::map<std::string, std::vector<Answered>> byHome;
    for (const char *ext : {"mp3", "wav", "mid", "mpg"}) {
        IniFile answer{QString()};
        answer.loadBytes(QByteArray::fromStdString(
            service.get(kSearch + "Max=100&Sort=New&Open=3&Ext=" + ext, nullptr, {{"Host", host}})));
        for (const QString &key : answer.sectionNames())
            byHome[answer.readString(key, u"Home").toStdString()].push_back(
                {answer.readString(key, u"MP3").toStdString(), answer.readString(key, u"Title").toStdString(),
                 answer.readString(key, u"Artist").toStdString()});
    }
    return byHome;
}

// A demo song's home page is its artist's page on this service, under the
// host the listener reached the service by (directly or through a proxy),
// and lists that artist's songs as links that play them.
TEST_P(DemoService, HomePagesAreTheArtistPagesOfTheService)
{
    std::vector<Song> songs = demoSongs(kToday);
    // One more song on the first artist's page, with a title to escape.
    Song odd = songs.front();
    odd.id = "f00dfeed00000001";
    odd.title = "<b>Tom & \"Jerry\"</b>";
    odd.media = "/kalvuno/media/odd.mp3";
    songs.push_back(odd);
    ServiceFixture service(songs, GetParam());
    REQUIRE_STORE(service.store);

    for (const std::string &host : {service.host(), std::string("jukebox.example.jp:8080")}) {
        SCOPED_TRACE(host);
        const auto byHome = songsByHome(service, host);
        std::set<std::string> artists;
        size_t listed = 0;
        for (const auto &[home, answered] : byHome) {
            const std::string own = "http://" + host + kArtistPagePath;
            ASSERT_EQ(home.rfind(own, 0), 0u) << home;
            int status = 0;
            const std::string page = service.get(home.substr(("http://" + host).size()), &status, {{"Host", host}});
            EXPECT_EQ(status, 200) << home;
            EXPECT_NE(page.find("<meta charset=\"UTF-8\">"), std::string::npos);
            for (const Answered &song : answered) {
                EXPECT_EQ(song.artist, answered.front().artist) << home;
                EXPECT_EQ(song.media.rfind("http://" + host + "/kalvuno/media/", 0), 0u) << song.media;
                const std::string title = song.title == odd.title
                    ? "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;"
                    : song.title;
                EXPECT_NE(page.find("<a href=\"" + song.media + "\">" + title + "</a>"), std::string::npos)
                    << home << " lacks " << song.title << "\n" << page;
            }
            EXPECT_NE(page.find("<h1>" + answered.front().artist + "</h1>"), std::string::npos) << page;
            artists.insert(answered.front().artist);
            listed += answered.size();
        }
        EXPECT_EQ(listed, songs.size());
        EXPECT_EQ(artists.size(), byHome.size()) << "one page for each artist";
    }

    int status = 0;
    service.get(std::string(kArtistPagePath) + "99999", &status);
    EXPECT_EQ(status, 404);

    // A song hidden through the home page and media a listener saw leaves
    // its artist's page.
    const std::string host = "jukebox.example.jp:8080";
    const auto byHome = songsByHome(service, host);
    const auto &[home, answered] = *byHome.begin();
    service.get("/kalvuno/center2.fws/hide?" + home + "&" + answered.front().media, &status);
    EXPECT_EQ(status, 200);
    const std::string page = service.get(home.substr(("http://" + host).size()), nullptr, {{"Host", host}});
    EXPECT_EQ(page.find(answered.front().media), std::string::npos) << page;
}

// The searches the README suggests for the search bar ("Things to try in
// the search bar"), which must stay in step with it.
struct Suggestion
{
    const char *artist;
    const char *genre;
};
const Suggestion kReadmeSuggestions[] = {
    {"山田花子", ""}, {"The Night Owls", ""}, {"Emi Sato", ""},   {"Tokyo Drive", ""}, {"北野太郎", ""},
    {"", "ポップス"}, {"", "Jazz"},           {"", "Rock"},        {"", "Techno"},      {"", "フォーク"},
    {"", "クラシック"}, {"", ""}, // every field empty: ten at random
};

std::string readmeParagraph()
{
    QFile readme(QStringLiteral(KALVUNO_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(u"Things to try in the search bar");
    if (start < 0)
        return {};
    return text.mid(start, text.indexOf(u"\n\n", start) - start).simplified().toStdString();
}

// Each suggestion, sent as the search bar sends it, finds an MP3 of the demo.
TEST_P(DemoService, EveryReadmeSuggestionFindsAnMp3FromTheSearchBar)
{
    ServiceFixture service(demoSongs(kToday), GetParam());
    REQUIRE_STORE(service.store);
    const std::string paragraph = readmeParagraph();
    ASSERT_FALSE(paragraph.empty());
    TempDir tmp;
    const QString file = tmp.path("Current.ini");
    SystemClock clock;
    HttpTransport transport(clock);
    transport.setAddressing(
        ServiceAddressing::forHost(QString::fromStdString(service.host()), QString::fromUtf16(kServiceScriptPath)));

    for (const Suggestion &s : kReadmeSuggestions) {
        const std::string wanted = std::string(s.artist) + s.genre;
        SCOPED_TRACE(wanted);
        if (!wanted.empty()) {
            EXPECT_NE(paragraph.find(wanted), std::string::npos) << "not in the README's paragraph:\n" << paragraph;
        }
        // The search bar's conditions: mp3, library and web, the typed fields.
        SearchConditions c;
        c.target = 0;
        c.library = true;
        c.web = true;
        c.artist = QString::fromUtf8(s.artist);
        c.genre = QString::fromUtf8(s.genre);
        BuiltQuery built;
        ASSERT_TRUE(buildSearchQuery(c, built));
        ASSERT_EQ(SearchSongs(transport, built.query, file, false), SearchOutcome::Done);
        const IniFile found(file);
        int mp3s = 0;
        for (const QString &key : found.sectionNames()) {
            EXPECT_TRUE(found.readString(key, u"Artist").contains(c.artist));
            EXPECT_TRUE(found.readString(key, u"Genre").contains(c.genre));
            mp3s += found.readString(key, u"MP3").endsWith(u".mp3");
        }
        EXPECT_GE(mp3s, 1) << built.query.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, DemoService, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

} // namespace
