// The README's nginx example in front of two service processes on one
// PostgreSQL catalog.
#include "ServiceFixture.h"
#include "ServiceProcess.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <fstream>
#include <sstream>

using namespace kalvuno::server;

namespace {

int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at);
    getsockname(fd, reinterpret_cast<sockaddr *>(&at), &length);
    close(fd);
    return ntohs(at.sin_port);
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// nginx with the example configuration, its ports swapped for the test's.
class Nginx
{
public:
    Nginx(const std::string &folder, int port, int first, int second)
    {
        std::ifstream in(KALVUNO_SOURCE_DIR "/server/proxy/nginx.conf");
        std::stringstream example;
        example << in.rdbuf();
        std::string site = replaced(example.str(), "127.0.0.1:8564", "127.0.0.1:" + std::to_string(first));
        site = replaced(site, "127.0.0.1:8565", "127.0.0.1:" + std::to_string(second));
        site = replaced(site, "listen 8563;", "listen 127.0.0.1:" + std::to_string(port) + ";");
        std::ofstream(folder + "/nginx.conf")
            << (geteuid() == 0 ? "user root;\n" : "") << "pid " << folder << "/nginx.pid;\nerror_log " << folder
            << "/error.log;\nevents {}\nhttp {\naccess_log off;\nclient_body_temp_path " << folder
            << ";\nproxy_temp_path " << folder << ";\n"
            << site << "}\n";
        std::vector<std::string> args = {"nginx", "-p", folder, "-c", folder + "/nginx.conf", "-g", "daemon off;"};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "nginx", nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
    }
    ~Nginx()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Nginx(const Nginx &) = delete;
    Nginx &operator=(const Nginx &) = delete;

private:
    pid_t m_pid = -1;
};

// Everything the service answers to raw request bytes, until it closes.
std::string answerOf(int port, const std::string &request)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
        && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        timeval limit{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[512];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, size_t(n));
    }
    close(fd);
    return answer;
}

// The status line of the first answer.
std::string statusOf(int port, const std::string &request)
{
    const std::string answer = answerOf(port, request);
    return answer.substr(0, answer.find("\r\n"));
}

// The status line of every answer.
std::vector<std::string> statusesOf(int port, const std::string &requests)
{
    const std::string answer = answerOf(port, requests);
    std::vector<std::string> statuses;
    for (size_t at = answer.find("HTTP/1.1 "); at != std::string::npos; at = answer.find("HTTP/1.1 ", at + 1))
        statuses.push_back(answer.substr(at, answer.find("\r\n", at) - at));
    return statuses;
}

TEST(Proxy, ForwardedAddressesWithControlCharactersAreRefused)
{
    // The maintainer sits behind the proxy on 127.0.0.1; a no-file report of
    // an unknown key answers 404 to the maintainer and 403 to anyone else.
    ServiceFixture service({}, StoreKind::Sqlite, "10.1.2.3", "127.0.0.1");
    REQUIRE_STORE(service.store);
    const auto request = [](const std::string &forwardedFor) {
        return "GET /kalvuno/center2.fws/nofile?unknown HTTP/1.1\r\nHost: a\r\nX-Forwarded-For: " + forwardedFor
            + "\r\nConnection: close\r\n\r\n";
    };
    const std::pair<std::string, std::string> cases[] = {
        {"10.1.2.3", "HTTP/1.1 404 Not Found"},
        {"10.9.9.9, 10.1.2.3", "HTTP/1.1 404 Not Found"},
        {std::string("10.1.2.3\0", 9), "HTTP/1.1 400 Bad Request"},
        {std::string("10.1.2.3\0.5", 11), "HTTP/1.1 400 Bad Request"},
        {"10.1.2.3\r", "HTTP/1.1 400 Bad Request"},
        {"10.9.9.9,\r10.1.2.3", "HTTP/1.1 400 Bad Request"},
        {"10.9.9.9,\t10.1.2.3", "HTTP/1.1 400 Bad Request"},
        {"10.1.2.3\x7f", "HTTP/1.1 400 Bad Request"},
        {"10.1.2.3\x1b", "HTTP/1.1 400 Bad Request"},
        // A LF ends the header line before the service sees it; the HTTP
        // library drops the line, so the address is not believed either.
        {"10.1.2.3\nX: y", "HTTP/1.1 403 Forbidden"},
    };
    for (const auto &[forwardedFor, status] : cases)
        EXPECT_EQ(statusOf(service.port, request(forwardedFor)), status) << testing::PrintToString(forwardedFor);

    // A refused request's body is read all the same: it is no request of the
    // proxy's, whatever it looks like.
    const std::string inside = request("10.1.2.3");
    const std::string post = "POST /kalvuno/center2.fws/mp3count HTTP/1.1\r\nHost: a\r\nX-Forwarded-For: 10.1.2.3\x01\r\n"
                             "Content-Length: "
        + std::to_string(inside.size()) + "\r\n\r\n" + inside;
    EXPECT_EQ(statusesOf(service.port, post + request(std::string("10.1.2.3\0", 9))),
              (std::vector<std::string>{"HTTP/1.1 400 Bad Request", "HTTP/1.1 400 Bad Request"}));

    // From a peer that is no trusted proxy the header means nothing at all.
    ServiceFixture direct({}, StoreKind::Sqlite, "10.1.2.3", "");
    EXPECT_EQ(statusOf(direct.port, request(std::string("10.1.2.3\0", 9))), "HTTP/1.1 403 Forbidden");
}

bool nginxInstalled() { return std::system("command -v nginx >/dev/null 2>&1") == 0; }

TEST(Proxy, ExampleConfigurationServesTwoProcesses)
{
    if (!nginxInstalled())
        GTEST_SKIP() << "nginx is not installed: the proxy example is not tested";
    StoreUnderTest store(StoreKind::Postgres);
    REQUIRE_STORE(store);
    Song proxied = makeSong("d000000100000000", "Proxied", "Both", Kind::Mp3, 100);
    proxied.home = std::string(kArtistPagePath) + "both";
    ASSERT_TRUE(store.insertSongs({proxied}));
    auto first = std::make_unique<ServiceProcess>(store.location());
    ServiceProcess second(store.location());
    ASSERT_GT(first->port(), 0);
    ASSERT_GT(second.port(), 0);
    TempDir folder;
    const int port = freePort();
    Nginx nginx(folder.dir.path().toStdString(), port, first->port(), second.port());
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10);
    const std::string search = "/kalvuno/center2.fws/search?Max=5&Sort=New&Open=1";
    auto res = client.Get(search);
    for (int wait = 0; wait < 50 && !res; ++wait) { // nginx is starting
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        res = client.Get(search);
    }
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Our media locations carry the address the client used: the proxy's.
    EXPECT_NE(res->body.find("MP3=http://127.0.0.1:" + std::to_string(port) + "/kalvuno/media/d000000100000000.mp3"),
              std::string::npos)
        << res->body;
    // So do our artist pages, and the links on them.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_NE(res->body.find("Home=" + proxy + kArtistPagePath + "both\r\n"), std::string::npos) << res->body;
    res = client.Get(std::string(kArtistPagePath) + "both");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("<a href=\"" + proxy + "/kalvuno/media/d000000100000000.mp3\">Proxied</a>"),
              std::string::npos)
        << res->body;

    // With one process gone, the other answers every search.
    first.reset();
    for (int i = 0; i < 6; ++i) {
        res = client.Get(search);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->body.find("[d000000100000000]"), std::string::npos);
    }
}

} // namespace
