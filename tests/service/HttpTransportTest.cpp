#include "AddressSubstitution.h"
#include "HttpTransport.h"
#include "RawHttpServer.h"
#include "TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace kalvuno;

namespace {

// Stalls in these tests last one second, not thirty.
constexpr uint32_t kLimitMs = 1000;
// How long a stalling server holds its answer back: a request that ends well
// before it was ended by the time limit, however busy the machine.
constexpr int kStallMs = 20000;

// The path is appended as given, so callers control its encoding.
QString local(const RawHttpServer &server, const char *path)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(QString::fromUtf8(path));
}

struct TransportTest : ::testing::Test
{
    SystemClock clock;
    // kLimitMs is passed as the transport's time limit, so every stall below ends after about a
    // second.
    HttpTransport http{clock, kLimitMs};
};

TEST_F(TransportTest, ErrorPagesAreAnswers)
{
    RawHttpServer server([](int fd, const std::string &) {
        // httpAnswer builds a complete answer; the handler gets the connection's descriptor and
        // the raw request text.
        RawHttpServer::send(fd, httpAnswer(404, "<html>\r\nnot here\r\n</html>\r\n"));
    });
    // The list is seeded so the check below shows that a successful GetLines replaces it, even for
    // a 404 page.
    QStringList lines{"kept?"};
    int status = 0;
    ASSERT_TRUE(http.GetLines(lines, local(server, "/missing"), &status));
    EXPECT_EQ(status, 404);
    // The final CRLF ends the last line and adds no empty one.
    EXPECT_EQ(lines, (QStringList{"<html>", "not here", "</html>"}));
    EXPECT_NE(server.lastRequest().find("User-Agent: Kalvuno\r\n"), std::string::npos);
    EXPECT_NE(server.lastRequest().find("Cache-Control: no-cache\r\n"), std::string::npos);
}

TEST_F(TransportTest, LinesSplitAtEveryLineBreakAndEndAtNul)
{
    struct Case
    {
        std::string body;
        QStringList lines;
    };
    // A CRLF, a lone CR and a lone LF each end one line, and a break at the very end adds no empty
    // line, so "b\n\n" gives "b" and one "". The explicit length keeps the embedded NUL that the
    // C-string constructor would stop at, and everything from the NUL on is dropped. An empty body
    // yields an empty list, still replacing "old". In the last case five bytes become three
    // characters, so the body is converted as text rather than kept one character per byte.
    const Case cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\r\rb\n\n", {"a", "", "b", ""}},
        {std::string("a\r\nb\0c\r\nd", 10), {"a", "b"}},
        {"", {}},
        {"\x8b\xc8=\x82\xa0", {u"曲=あ"_qs}},
    };
    for (const Case &c : cases) {
        RawHttpServer server([&](int fd, const std::string &) { RawHttpServer::send(fd, httpAnswer(200, c.body)); });
        QStringList lines{"old"};
        ASSERT_TRUE(http.GetLines(lines, local(server, "/t")));
        EXPECT_EQ(lines, c.lines) << c.body;
    }
}

TEST_F(TransportTest, BigAnswersAreCutAfterTheReadThatReachesTheCap)
{
    RawHttpServer server([](int fd, const std::string &) {
        // 70000 bytes is above the 65536-byte cap that the bounds below expect.
        RawHttpServer::send(fd, httpAnswer(200, std::string(70000, 'x')));
    });
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    ASSERT_TRUE(http.GetToStream(stream, local(server, "/big")));
    // At least the cap arrives, and at most one read beyond it; the 1024 bytes are the slack
    // allowed for that last read.
    EXPECT_GE(stream.size(), 65536);
    EXPECT_LE(stream.size(), 65536 + 1024);
    // The stream is rewound, so a caller can read it from the start.
    EXPECT_EQ(stream.pos(), 0);
}

TEST_F(TransportTest, StalledGetEndsAtTheDeadlineWithWhatArrived)
{
    RawHttpServer server([&](int fd, const std::string &) {
        // Content-Length promises 100000 bytes but only two lines come, so the request can end
        // only by the time limit.
        RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nfirst\r\nsecond\r\n");
        server.pause(kStallMs);
    });
    QStringList lines;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(http.GetLines(lines, local(server, "/slow")));
    // Well under kStallMs, so it was the one-second limit and not the server that ended it;
    // GetLines still succeeds with the lines that arrived.
    EXPECT_LT(timer.elapsed(), kStallMs / 2);
    EXPECT_EQ(lines, (QStringList{"first", "second"}));
}

TEST_F(TransportTest, UnreachableUrlsFailAndLeaveTheListAlone)
{
    int closedPort;
    {
        // Built and destroyed at once, so the port had a listener a moment ago and now has none.
        RawHttpServer gone([](int, const std::string &) {});
        closedPort = gone.port();
    }
    QStringList lines{"kept"};
    EXPECT_FALSE(http.GetLines(lines, QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)));
    // Only HTTP URLs are fetched: a file URL and a string that is no URL fail like the closed
    // port.
    EXPECT_FALSE(http.GetLines(lines, QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(http.GetLines(lines, QStringLiteral("not a url")));
    // A failed GetLines leaves the caller's list as it was.
    EXPECT_EQ(lines, QStringList{"kept"});
}

TEST_F(TransportTest, DownloadReplacesAnOlderCopyWithTheWholeBody)
{
    TempDir tmp;
    writeBytes(tmp.path("a.mp3"), "older copy");
    const std::string body(200000, 'm');
    RawHttpServer server([&](int fd, const std::string &) { RawHttpServer::send(fd, httpAnswer(200, body)); });
    int status = 0;
    ASSERT_TRUE(http.DownloadToFile(tmp.path("a.mp3"), local(server, "/a.mp3"), &status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(readBytes(tmp.path("a.mp3")).toStdString(), body);
    // Listing hidden files too catches any temporary file a download might leave behind.
    EXPECT_EQ(QDir(tmp.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.mp3"});
}

// Every way a download can fall short. The older copy stays as it was, and
// nothing else is left in its folder.
TEST_F(TransportTest, AnIncompleteDownloadLeavesNoFileAndKeepsTheOlderCopy)
{
    struct Case
    {
        const char *what;
        std::function<void(RawHttpServer &, int)> answer;
        DownloadOptions options;
    };
    // Sends a byte every 50 ms, for ever: never a stall, never an end.
    const auto trickle = [](RawHttpServer &server, int fd) {
        RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        while (!server.stopping()) {
            RawHttpServer::send(fd, "x");
            server.pause(50);
        }
    };
    DownloadOptions small;
    // 100000 bytes: the 150000-byte answer below announces more than this, and the endless body
    // passes it after about seven 16 KiB blocks.
    small.sizeCap = 100000;
    DownloadOptions shortTotal;
    shortTotal.totalLimitMs = 1500;
    const Case cases[] = {
        {"an error page",
         [](RawHttpServer &, int fd) { RawHttpServer::send(fd, httpAnswer(404, "<html>no</html>")); },
         {}},
        {"a redirect without a target",
         [](RawHttpServer &, int fd) { RawHttpServer::send(fd, httpAnswer(302, "moved")); }, {}},
        {"an empty body", [](RawHttpServer &, int fd) { RawHttpServer::send(fd, httpAnswer(200, "")); }, {}},
        {"a connection closed early",
         [](RawHttpServer &, int fd) {
             // Ten thousand bytes announced, three thousand sent, then the handler returns.
             RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + std::string(3000, 'p'));
         },
         {}},
        {"a connection reset",
         [](RawHttpServer &, int fd) {
             RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + std::string(3000, 'p'));
             // Same short body, but the connection ends with a reset instead of an orderly close.
             RawHttpServer::resetOnClose(fd);
         },
         {}},
        {"a stall",
         [](RawHttpServer &server, int fd) {
             RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + std::string(3000, 'p'));
             server.pause(kStallMs);
         },
         {}},
        {"an announced length beyond the cap",
         [](RawHttpServer &, int fd) { RawHttpServer::send(fd, httpAnswer(200, std::string(150000, 'b'))); }, small},
        {"an endless body beyond the cap",
         [](RawHttpServer &server, int fd) {
             RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
             const std::string block(16384, 'e');
             while (!server.stopping())
                 RawHttpServer::send(fd, block);
         },
         small},
        {"a body that trickles past the total time", trickle, shortTotal},
    };
    for (const Case &c : cases) {
        // Each case runs once over an existing older copy and once with no file at all, where
        // nothing, not even a partial file, may remain.
        for (const bool older : {true, false}) {
            TempDir tmp;
            if (older)
                writeBytes(tmp.path("s.mp3"), "older copy");
            // A new server for each run, so no case sees another's connection.
            RawHttpServer server([&](int fd, const std::string &) { c.answer(server, fd); });
            QElapsedTimer timer;
            timer.start();
            EXPECT_FALSE(http.DownloadToFile(tmp.path("s.mp3"), local(server, "/s.mp3"), c.options)) << c.what;
            // Every kind of failure ends well before the stall would, including the endless ones,
            // which only the cap or the total limit can end.
            EXPECT_LT(timer.elapsed(), kStallMs / 2) << c.what;
            const QStringList left = QDir(tmp.dir.path()).entryList(QDir::Files | QDir::Hidden);
            if (older) {
                EXPECT_EQ(left, QStringList{"s.mp3"}) << c.what;
                EXPECT_EQ(readBytes(tmp.path("s.mp3")), "older copy") << c.what;
            } else {
                EXPECT_TRUE(left.isEmpty()) << c.what << ": " << left.join(u' ').toStdString();
            }
        }
    }
}

TEST_F(TransportTest, ADownloadThatCannotReachTheServerKeepsTheOlderCopy)
{
    TempDir tmp;
    writeBytes(tmp.path("old.mp3"), "old content");
    int closedPort;
    {
        RawHttpServer gone([](int, const std::string &) {});
        closedPort = gone.port();
    }
    EXPECT_FALSE(http.DownloadToFile(tmp.path("old.mp3"), QStringLiteral("http://127.0.0.1:%1/a").arg(closedPort)));
    EXPECT_EQ(readBytes(tmp.path("old.mp3")), "old content");
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/a").arg(closedPort);
    // A target in a folder that does not exist fails, and the folder is not created for it.
    EXPECT_FALSE(http.DownloadToFile(tmp.path("missing/new.mp3"), nowhere));
    EXPECT_FALSE(QFileInfo::exists(tmp.path("missing")));
}

TEST_F(TransportTest, ADownloadLeavesTheDisksReserveFree)
{
    TempDir tmp;
    writeBytes(tmp.path("s.mp3"), "older copy");
    RawHttpServer server([](int fd, const std::string &) {
        RawHttpServer::send(fd, httpAnswer(200, std::string(4000000, 'b')));
    });
    // Far from the edges, as other programs change the free space meanwhile.
    const qint64 available = QStorageInfo(tmp.dir.path()).bytesAvailable();
    DownloadOptions full;
    // One GiB more than the disk has free, so the download is refused before any connection, as
    // connections() shows.
    full.freeSpaceReserve = available + (qint64(1) << 30);
    EXPECT_FALSE(http.DownloadToFile(tmp.path("s.mp3"), local(server, "/s.mp3"), full));
    EXPECT_EQ(server.connections(), 0) << "the free space is checked before connecting";
    DownloadOptions nearlyFull;
    // Leaves room for 100000 bytes: with 10 GB free, the reserve is 10 GB minus 100000, far less
    // than the 4000000-byte body, so the download fails and the older copy stays.
    nearlyFull.freeSpaceReserve = available - 100000;
    EXPECT_FALSE(http.DownloadToFile(tmp.path("s.mp3"), local(server, "/s.mp3"), nearlyFull));
    EXPECT_EQ(readBytes(tmp.path("s.mp3")), "older copy");
    EXPECT_EQ(QDir(tmp.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.mp3"});
    // Default options keep no such reserve, so the same answer now downloads in full.
    ASSERT_TRUE(http.DownloadToFile(tmp.path("s.mp3"), local(server, "/s.mp3")));
    EXPECT_EQ(readBytes(tmp.path("s.mp3")).size(), 4000000);
}

TEST_F(TransportTest, DownloadReportsItsProgress)
{
    TempDir tmp;
    RawHttpServer server([&](int fd, const std::string &) {
        // The pause splits the body, so at least one report falls between the halves, at 3000 of
        // 6000.
        RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 6000\r\n\r\n" + std::string(3000, 'a'));
        server.pause(500);
        RawHttpServer::send(fd, std::string(3000, 'b'));
    });
    QList<std::pair<qint64, qint64>> seen;
    DownloadOptions options;
    options.progress = [&](qint64 received, qint64 total) { seen.append({received, total}); };
    ASSERT_TRUE(http.DownloadToFile(tmp.path("p.mp3"), local(server, "/p.mp3"), options));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.contains(std::pair<qint64, qint64>(3000, 6000)));
    for (const auto &[received, total] : seen) {
        EXPECT_LE(received, 6000);
        // The total is the announced length, or -1 while it is not known.
        EXPECT_TRUE(total == 6000 || total == -1) << total;
    }
}

TEST_F(TransportTest, DownloadAppliesTheAddressSubstitution)
{
    TempDir tmp;
    RawHttpServer server([](int fd, const std::string &) { RawHttpServer::send(fd, httpAnswer(200, "song")); });
    // Maps the domain to this server; the https URL below is fetched over plain http, as the table
    // test's port case also shows.
    setAddressSubstitution({"music.example.jp", QStringLiteral("127.0.0.1:%1").arg(server.port())});
    const bool ok = http.DownloadToFile(tmp.path("s.mp3"), "https://music.example.jp/songs/s.mp3");
    // Cleared before any assertion can end the test, so the process-wide setting never leaks into
    // other tests.
    setAddressSubstitution({});
    ASSERT_TRUE(ok);
    EXPECT_EQ(server.lastRequest().rfind("GET /songs/s.mp3 HTTP/1.1\r\n", 0), 0u) << server.lastRequest();
}

TEST_F(TransportTest, PostSendsExactlyWhatTheServiceExpects)
{
    RawHttpServer server([](int fd, const std::string &) { RawHttpServer::send(fd, httpAnswer(200, "ok")); });
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    http.setAddressing(ServiceAddressing::forHost(host, "/test/center2.fws"));
    // The explicit length makes the body exactly these bytes, whatever they contain.
    const QByteArray body("TOKEN\rrandom\x82\xa0", 15);
    int status = 0;
    ASSERT_TRUE(http.PostToService(body, "/mp3count", &status));
    EXPECT_EQ(status, 200);
    const std::string request = server.lastRequest();
    // Cut after the last header's CRLF, so every header, the last one included, ends in "\r\n" for
    // the searches below.
    const std::string head = request.substr(0, request.find("\r\n\r\n") + 2);
    EXPECT_EQ(request.rfind("POST /test/center2.fws/mp3count HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(head.find("User-Agent: WININET Sample Program\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Referer: http://" + host.toStdString() + "/kalvuno/\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Host: " + host.toStdString() + "\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Content-Type"), std::string::npos) << head;
    EXPECT_EQ(head.find("Expect"), std::string::npos) << head;
    // The body after the blank line is sent unchanged.
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), body.toStdString());
}

TEST_F(TransportTest, PostToAHangingServerEndsAtTheTimeLimit)
{
    // The handler answers nothing and holds the connection open.
    RawHttpServer server([&](int, const std::string &) { server.pause(kStallMs); });
    http.setAddressing(ServiceAddressing::forHost(QStringLiteral("127.0.0.1:%1").arg(server.port()), "/kalvuno/center2.fws"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(http.PostToService("x", "/send"));
    // PostToService fails, at the one-second limit rather than the stall's end.
    EXPECT_LT(timer.elapsed(), kStallMs / 2);
}

TEST_F(TransportTest, ServiceQueriesCarryTypedValuesSafely)
{
    RawHttpServer server([](int fd, const std::string &) { RawHttpServer::send(fd, httpAnswer(200, "")); });
    http.setAddressing(ServiceAddressing::forHost(QStringLiteral("127.0.0.1:%1").arg(server.port()), "/kalvuno/center2.fws"));
    QStringList lines;
    // In a service query, every character a value cannot carry literally is percent-encoded, from
    // non-ASCII characters through space, '#', '+', '?' and '%' itself, while the '=' and '&'
    // between parameters stay as written.
    ASSERT_TRUE(http.GetLines(lines, http.addressing().baseUrl + u"/search?Artist=曲 #1+%41?&Max=10"_qs));
    EXPECT_EQ(server.lastRequest().rfind("GET /kalvuno/center2.fws/search?Artist=%8B%C8%20%231%2B%2541%3F&Max=10 HTTP/1.1\r\n", 0),
              0u)
        << server.lastRequest();
    // Other URLs are already URLs: only what a URL cannot carry is encoded.
    ASSERT_TRUE(http.GetLines(lines, local(server, "/a%41 b.mp3?x=1+2")));
    // Here an existing "%41" and the '+' are kept, and only the space is encoded.
    EXPECT_EQ(server.lastRequest().rfind("GET /a%41%20b.mp3?x=1+2 HTTP/1.1\r\n", 0), 0u) << server.lastRequest();
}

TEST(SubstituteAddress, Table)
{
    struct Case
    {
        const char *domain;
        const char *address;
        QString url;
        QString expected;
    };
    const QString longTail(250, u'a');
    const Case cases[] = {
        {"", "10.0.0.2", "http://d.jp/a.mp3", "http://d.jp/a.mp3"},
        {"d.jp", "10.0.0.2", "http://d.jp/music/a.mp3", "http://10.0.0.2/music/a.mp3"},
        {"d.jp", "10.0.0.2", "https://d.jp:8080/a.mp3", "http://10.0.0.2:8080/a.mp3"},
        {"d.jp", "10.0.0.2", "http://other.com/mirror/d.jp/a.mp3", "http://10.0.0.2/a.mp3"},
        {"d.jp", "10.0.0.2", "http://D.JP/a.mp3", "http://D.JP/a.mp3"},
        {"d.jp", "10.0.0.2", "http://x.jp/a.mp3", "http://x.jp/a.mp3"},
        {"d.jp", "10.0.0.2", "http://d.jp/" + longTail, "http://10.0.0.2/" + longTail.left(199)},
    };
    for (const Case &c : cases) {
        setAddressSubstitution({c.domain, c.address});
        QString url = c.url;
        SubstituteAddress(url);
        EXPECT_EQ(url, c.expected) << c.url.toStdString();
    }
    // Cleared so later tests see no substitution.
    setAddressSubstitution({});
}

} // namespace
