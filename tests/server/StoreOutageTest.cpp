// What clients hear while the catalog's store is down, hung or cannot write,
// what the store holds afterwards, and that the service comes back by itself.
#include "Cp932.h"
#include "HttpFrontEnd.h"
#include "IniFile.h"
#include "LibraryService.h"
#include "MemoryLibrary.h"
#include "PostgresLibrary.h"
#include "PostgresOutage.h"
#include "RequestToken.h"
#include "ServiceClock.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <future>
#include <thread>

using namespace kalvuno;
using namespace kalvuno::server;
using namespace std::chrono_literals;

namespace {

constexpr int32_t kToday = 46366;
// Only a safety net for a request that never comes back; nothing here
// measures speed.
constexpr time_t kSafetySeconds = 60;
// Short, so that the outages below take seconds; the defaults are 3 and 5 s.
const PgTimeouts kShortTimeouts{1000ms, 1500ms};

const std::string kCommand = "/kalvuno/center2.fws/";
const std::string kArtist = std::string(kArtistPagePath) + "mina";

Song song(const std::string &id, const std::string &title, const std::string &home, int64_t added)
{
    Song s;
    s.id = id;
    s.title = title;
    s.artist = "Mina";
    s.genre = "Pop";
    s.media = std::string(kOwnMediaPath) + id + ".mp3";
    s.home = home;
    s.kind = Kind::Mp3;
    s.added = added;
    s.plays = 1;
    s.weeklyPlays[weekOfDay(kToday)] = 1;
    return s;
}

std::vector<Song> catalog()
{
    return {song("a000000100000000", "Alpha", "http://example.jp/mina/", 100),
            song("a000000200000000", "Beta", "http://example.jp/mina/", 200),
            song("a000000300000000", "Gamma", "http://example.jp/mina/", 300),
            song("a000000400000000", "Delta", kArtist, 400)};
}

enum class Outage { PostgresHung, PostgresDown, SqliteLocked };

std::string outageName(const ::testing::TestParamInfo<Outage> &info)
{
    switch (info.param) {
    case Outage::PostgresHung:
        return "PostgresHung";
    case Outage::PostgresDown:
        return "PostgresDown";
    default:
        return "SqliteLocked";
    }
}

struct Answer
{
    int status = 0;
    std::string retryAfter;
    std::string body;
};

// The service over a store, on a port of 127.0.0.1.
class Front
{
public:
    Front(LibraryStore &store, const std::string &mediaDir)
        : m_service(store, [] { return kToday; }), m_front(m_service, mediaDir)
    {
        MaintenanceAccess access;
        access.addMaintainers("127.0.0.1");
        m_front.setMaintenanceAccess(std::move(access));
        m_port = m_front.bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_front.run(); });
    }
    ~Front()
    {
        m_front.stop();
        m_thread.join();
    }

    Answer request(bool post, const std::string &path, const std::string &body = {}) const
    {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(kSafetySeconds);
        client.set_url_encode(false);
        auto res = post ? client.Post(path, body, "") : client.Get(path);
        return res ? Answer{res->status, res->get_header_value("Retry-After"), res->body} : Answer{};
    }
    Answer get(const std::string &path) const { return request(false, path); }

private:
    LibraryService m_service;
    HttpFrontEnd m_front;
    int m_port = -1;
    std::thread m_thread;
};

// What the catalog shows of one song: its plays, or "" when it is not found.
std::string playsOf(const Front &front, const std::string &id)
{
    const Answer a = front.get(kCommand + "search?Max=20&Sort=New&Open=1");
    IniFile ini{QString()};
    ini.loadBytes(QByteArray::fromStdString(a.body));
    const QString section = QString::fromStdString(id);
    return ini.sectionNames().contains(section) ? ini.readString(section, u"MP3Count").toStdString() : "";
}

std::string uploadBody(const std::string &accessId, const std::string &songId)
{
    const std::string file = toCp932("[" + songId + "]\r\nArtist=Mina\r\nTitle=Delta\r\nHome=http://example.jp/mina/\r\n"
                                     "MP3=http://example.jp/mina/delta.mp3\r\nOpen=1\r\n");
    char length[9];
    std::snprintf(length, sizeof length, "%08X", unsigned(file.size()));
    return makeRequestToken(accessId, file, kToday) + "\r\n" + length + "\r\n" + file;
}

struct Request
{
    const char *name;
    bool post;
    std::string path;
    std::string body;
    bool writes; // needs a write: a store that only cannot write still answers it
};

std::vector<Request> everyRequest(const std::string &accessId, const std::string &songId)
{
    const std::string played = "a000000200000000";
    const std::string data = "k3J9xQ2mP0aB7cD1eF";
    return {
        {"search", false, kCommand + "search?Max=20&Sort=New&Open=1", {}, false},
        {"top page", false, "/kalvuno/top.html", {}, false},
        {"artist page", false, kArtist, {}, false},
        {"access ID", false, kCommand + "aid", {}, true},
        {"song ID", false, kCommand + "sid", {}, true},
        {"play count", true, kCommand + "mp3count", makeRequestToken(played, data, kToday) + "\r" + data, true},
        {"song list", true, kCommand + "send", uploadBody(accessId, songId), true},
        {"hide", false, kCommand + "hide?http://example.jp/mina/&" + kOwnMediaPath + "a000000100000000.mp3", {}, true},
        {"no file", false, kCommand + "nofile?a000000300000000", {}, true},
    };
}

// Every request at once, as clients would send them.
std::vector<Answer> sendAll(const Front &front, const std::vector<Request> &requests)
{
    std::vector<std::future<Answer>> pending;
    for (const Request &r : requests)
        pending.push_back(std::async(std::launch::async, [&front, &r] { return front.request(r.post, r.path, r.body); }));
    std::vector<Answer> answers;
    for (auto &p : pending)
        answers.push_back(p.get());
    return answers;
}

// Another program holds the SQLite file's write lock: every write fails.
class SqliteWriteLock
{
public:
    explicit SqliteWriteLock(const std::string &path)
    {
        sqlite3_open(path.c_str(), &m_db);
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SqliteWriteLock()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    bool held() const { return m_held; }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

class StoreOutage : public ::testing::TestWithParam<Outage>
{
};

TEST_P(StoreOutage, ClientsHearToRetryNothingIsKeptAndTheServiceComesBack)
{
    const Outage outage = GetParam();
    const bool postgres = outage != Outage::SqliteLocked;
    TempDir tmp;
    std::unique_ptr<PostgresOutage> server;
    CatalogStore disk;
    std::unique_ptr<LibraryStore> store;
    if (postgres) {
        server = std::make_unique<PostgresOutage>();
        REQUIRE_OUTAGE_SERVER(*server);
        auto library = std::make_unique<PostgresLibrary>(
            server->url(), PostgresLibrary::Options{2, [] { return kToday; }, 0, kShortTimeouts});
        ASSERT_TRUE(library->ok()) << library->error();
        ASSERT_TRUE(library->insertSongs(catalog()));
        store = std::move(library);
    } else {
        ASSERT_TRUE(disk.open(tmp.path("catalog.db").toStdString())) << disk.error();
        ASSERT_TRUE(disk.insertSongs(catalog()));
        store = std::make_unique<MemoryLibrary>(disk, MemoryLibrary::Options{0, [] { return kToday; }});
    }
    Front front(*store, tmp.path("media").toStdString());
    const std::string accessId = front.get(kCommand + "aid").body.substr(0, 16);
    const std::string songId = front.get(kCommand + "sid").body.substr(0, 16);
    ASSERT_EQ(accessId.size(), 16u);
    ASSERT_EQ(songId.size(), 16u);
    const std::vector<Request> requests = everyRequest(accessId, songId);

    {
        std::unique_ptr<HungPostgres> hung;
        std::unique_ptr<SqliteWriteLock> locked;
        if (outage == Outage::PostgresHung)
            hung = std::make_unique<HungPostgres>(*server);
        else if (outage == Outage::PostgresDown)
            server->stop();
        else {
            locked = std::make_unique<SqliteWriteLock>(tmp.path("catalog.db").toStdString());
            ASSERT_TRUE(locked->held());
        }
        const std::vector<Answer> answers = sendAll(front, requests);
        for (size_t i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE(requests[i].name);
            if (!postgres && !requests[i].writes) {
                EXPECT_EQ(answers[i].status, 200);
                continue;
            }
            EXPECT_EQ(answers[i].status, 503) << answers[i].body;
            EXPECT_EQ(answers[i].retryAfter, "5");
            EXPECT_NE(answers[i].body.find("try again later"), std::string::npos) << answers[i].body;
        }
    }
    if (outage == Outage::PostgresDown) {
        ASSERT_TRUE(server->start()) << server->why();
    }

    // Back without a restart, holding what it held: no play, no upload, no
    // hidden or missing mark of the failed requests.
    EXPECT_EQ(playsOf(front, "a000000200000000"), "1");
    EXPECT_EQ(playsOf(front, "a000000100000000"), "1");
    EXPECT_EQ(playsOf(front, "a000000300000000"), "1");
    EXPECT_EQ(playsOf(front, songId), "");

    // The same requests now do what they ask, once.
    const std::vector<Answer> answers = sendAll(front, requests);
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(answers[i].status, 200) << requests[i].name << ": " << answers[i].body;
    EXPECT_EQ(playsOf(front, "a000000200000000"), "2");
    EXPECT_EQ(playsOf(front, "a000000100000000"), ""); // hidden
    EXPECT_EQ(playsOf(front, "a000000300000000"), ""); // missing
    EXPECT_EQ(playsOf(front, "a000000400000000"), "1");
    EXPECT_EQ(playsOf(front, songId), "0");
}

INSTANTIATE_TEST_SUITE_P(Outages, StoreOutage,
                         ::testing::Values(Outage::PostgresHung, Outage::PostgresDown, Outage::SqliteLocked),
                         outageName);

// A service opened while its database hangs or is down is told so within the
// connect timeout, instead of waiting for the database.
TEST(StoreOutageAtStart, OpeningFailsWithTheReason)
{
    PostgresOutage server;
    REQUIRE_OUTAGE_SERVER(server);
    // "" when it opened; else the error, marked when the database was unreachable.
    const auto open = [&] {
        PostgresLibrary library(server.url(), PostgresLibrary::Options{2, {}, 0, kShortTimeouts});
        return (library.unreachable() ? "unreachable: " : "") + library.error();
    };
    {
        std::future<std::string> opened; // outlives the hang: joined after the server resumes
        HungPostgres hung(server);
        opened = std::async(std::launch::async, open);
        ASSERT_EQ(opened.wait_for(std::chrono::seconds(kSafetySeconds)), std::future_status::ready);
        EXPECT_EQ(opened.get().rfind("unreachable: ", 0), 0u);
    }
    server.stop();
    EXPECT_EQ(open().rfind("unreachable: ", 0), 0u);
    ASSERT_TRUE(server.start()) << server.why();
    EXPECT_EQ(open(), "");
}

} // namespace
