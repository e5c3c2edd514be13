// Idle and slow connections must not keep searches waiting.
#include "RequestFraming.h"
#include "ServiceFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace kalvuno::server;

namespace {

constexpr int kConnections = 200;

// A TCP connection to the service that the test drives byte by byte.
class RawConnection
{
public:
    explicit RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    }
    ~RawConnection() { ::close(m_fd); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return m_connected; }
    int fd() const { return m_fd; }
    bool send(const std::string &bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // True when the service closed the connection within the time (after
    // any answer it gave).
    bool closedWithin(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            const auto now = std::chrono::steady_clock::now();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return false;
            char buffer[256];
            if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
    }

    // What arrives until the service closes the connection, or until the
    // text holds `until`; empty-handed after the time limit.
    std::string receive(std::chrono::milliseconds limit, const std::string &until = std::string())
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (until.empty() || got.find(until) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        return got;
    }

private:
    int m_fd;
    bool m_connected = false;
};

std::vector<Song> songs()
{
    return {makeSong("b000000100000000", "Morning", "Emi", Kind::Mp3, 1),
            makeSong("b000000200000000", "Evening", "Emi", Kind::Mp3, 2)};
}

struct Case
{
    const char *name;
    std::string opening;   // sent once on every connection
    bool dripsOneBytePerSecond;
    bool letGo; // the service closes such a connection after a few seconds
};

TEST(Connections, IdleAndSlowClientsLeaveSearchesAnswered)
{
    const Case cases[] = {
        {"silent connections", "", false, true},
        {"headers never finished", "GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nHost: a\r\n", false, true},
        // Every gap is short, but the headers never end.
        {"headers at one byte a second", "GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nX-Slow: ", true, true},
        // A body may come slowly (for a while: it must keep up a minimum rate
        // once its grace is over, far later than this test looks).
        {"uploads at one byte a second",
         "POST /kalvuno/center2.fws/send HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\n", true, false},
    };
    for (const Case &c : cases) {
        ServiceFixture service(songs());
        // A search must come back well before any idle limit would free a worker.
        service.client->set_read_timeout(3);
        service.client->set_connection_timeout(3);
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < kConnections; ++i) {
            held.push_back(std::make_unique<RawConnection>(service.port));
            ASSERT_TRUE(held.back()->connected()) << c.name;
            if (!c.opening.empty())
                held.back()->send(c.opening);
        }
        std::atomic<bool> done = false;
        std::thread drip([&] {
            while (c.dripsOneBytePerSecond && !done) {
                for (auto &connection : held)
                    connection->send("x");
                for (int i = 0; i < 10 && !done; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the service takes them all in
        int status = 0;
        const std::string answer = service.get("/kalvuno/center2.fws/search?Max=5&Sort=New&Open=1", &status);
        EXPECT_EQ(status, 200) << c.name;
        EXPECT_NE(answer.find("[b000000200000000]"), std::string::npos) << c.name;
        // Held without complete headers, a connection is let go after a few
        // seconds, while its bytes are still coming. The limit only ends the
        // wait of a test whose service never lets go: on a busy machine the
        // service's workers may get the processor late.
        if (c.letGo)
            EXPECT_TRUE(held.front()->closedWithin(std::chrono::seconds(60))) << c.name;
        else
            EXPECT_FALSE(held.front()->closedWithin(std::chrono::seconds(7))) << c.name;
        done = true;
        drip.join();
    }
}

TEST(Connections, HeadersThatRunOutOfTimeEndTheConnection)
{
    ServiceFixture service(songs());
    RawConnection late(service.port);
    ASSERT_TRUE(late.connected());
    late.send("GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nHost: a\r\n");
    const std::string refusal = late.receive(std::chrono::seconds(60), "\r\n\r\n");
    ASSERT_NE(refusal.find(" 400 "), std::string::npos) << refusal;
    // No second term: a request that follows at once is not served.
    late.send("GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_EQ(late.receive(std::chrono::seconds(60)).find("HTTP/1.1 200"), std::string::npos);
}

// A request hidden in the body of another, as a proxy in front would pass it
// on (on a connection of its own, in its own name), is never served.
TEST(Connections, ARequestInAnotherOnesBodyIsNotServed)
{
    ServiceFixture service(songs());
    const std::string hidden = "GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nHost: a\r\n\r\n";
    const std::string last = "GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
    for (const std::string &outer :
         {"GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nHost: a\r\nContent-Length: " +
              std::to_string(hidden.size()) + "\r\n\r\n" + hidden,
          "GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" +
              [&] {
                  char size[16];
                  std::snprintf(size, sizeof size, "%zx", hidden.size());
                  return std::string(size);
              }() + "\r\n" + hidden + "\r\n0\r\n\r\n"}) {
        RawConnection connection(service.port);
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(outer + last));
        // Until the service closes the connection after the last request.
        const std::string got = connection.receive(std::chrono::seconds(60));
        size_t answers = 0;
        for (size_t at = got.find("HTTP/1.1 "); at != std::string::npos; at = got.find("HTTP/1.1 ", at + 1))
            ++answers;
        EXPECT_EQ(answers, 2u) << outer << "\n" << got;
    }
}

// kalvuno-service as a process of its own, started with the open-file
// limits of a system service that sets none: a soft limit of 1,024 and a
// higher hard one.
class LimitedService
{
public:
    LimitedService(const std::string &db, rlim_t soft, rlim_t hard)
    {
        std::string binary = KALVUNO_SERVICE_BINARY;
        std::vector<std::string> args = {binary, "--db", db, "--port", "0", "--no-demo"};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const rlimit limit{soft, hard};
            ::setrlimit(RLIMIT_NOFILE, &limit);
            ::dup2(out[1], 1);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // "kalvuno-service: holds up to N connections ..." and
        // "kalvuno-service: N songs, listening on http://127.0.0.1:PORT/"
        std::string text;
        char c;
        while (m_pid > 0 && text.find("listening on") == std::string::npos && ::read(out[0], &c, 1) == 1)
            text += c;
        while (m_pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            text += c;
        ::close(out[0]);
        if (const size_t at = text.find("127.0.0.1:"); at != std::string::npos)
            m_port = std::atoi(text.c_str() + at + 10);
        if (const size_t at = text.find("holds up to "); at != std::string::npos)
            m_cap = std::atoi(text.c_str() + at + 12);
    }
    ~LimitedService()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    LimitedService(const LimitedService &) = delete;
    LimitedService &operator=(const LimitedService &) = delete;

    int port() const { return m_port; }
    // The connections the service says it holds at once.
    int cap() const { return m_cap; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    int m_cap = 0;
};

// Calls its function every two seconds while it lives.
class Drip
{
public:
    explicit Drip(std::function<void()> once)
        : m_thread([this, once] {
              while (!m_done) {
                  once();
                  for (int i = 0; i < 20 && !m_done; ++i)
                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    ~Drip()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

// The open-file limit this process needs for its own end of the connections.
bool allowOpenFiles(rlim_t wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(Connections, ThousandsOfSlowClientsLeaveSearchesAnswered)
{
    // More connections than the service may hold under its hard limit, half
    // of them uploads that drip a byte every two seconds: with a worker per
    // connection they outlast any pool, and with the soft limit they fill
    // every descriptor while the rest, searches among them, wait unaccepted.
    constexpr int kHeld = 3000;
    constexpr rlim_t kServiceHardLimit = 2048;
    if (!allowOpenFiles(kHeld + 256))
        GTEST_SKIP() << "this process may not open " << kHeld << " connections";
    StoreUnderTest store(StoreKind::Sqlite);
    ASSERT_TRUE(store.insertSongs(songs()));
    LimitedService service(store.location(), 1024, kServiceHardLimit);
    ASSERT_GT(service.port(), 0);
    EXPECT_GT(service.cap(), 1024);
    EXPECT_LT(service.cap(), int(kServiceHardLimit));

    enum Kind { Idle, HeaderDrip, BodyDrip };
    const std::string openings[] = {
        "",
        "GET /kalvuno/center2.fws/search?Max=1 HTTP/1.1\r\nX-Slow: ",
        "POST /kalvuno/center2.fws/send HTTP/1.1\r\nHost: a\r\nContent-Length: 1000000\r\n\r\n",
    };
    const Kind pattern[] = {BodyDrip, HeaderDrip, BodyDrip, Idle};
    std::vector<std::unique_ptr<RawConnection>> held;
    std::vector<Kind> kinds;
    for (int i = 0; i < kHeld; ++i) {
        kinds.push_back(pattern[i % 4]);
        held.push_back(std::make_unique<RawConnection>(service.port()));
        ASSERT_TRUE(held.back()->connected()) << i;
        held.back()->send(openings[kinds.back()]);
    }
    const Drip drip([&] {
        for (int i = 0; i < kHeld; ++i)
            if (kinds[size_t(i)] != Idle)
                held[size_t(i)]->send("x");
    });

    // Searches on new connections all along, each one answered right. The
    // time limits only end a wait for an answer that is not coming.
    const auto searchUntil = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int searches = 0;
    while (std::chrono::steady_clock::now() < searchUntil) {
        httplib::Client client("127.0.0.1", service.port());
        client.set_connection_timeout(30);
        client.set_read_timeout(30);
        const auto res = client.Get("/kalvuno/center2.fws/search?Max=5&Sort=New&Open=1");
        ++searches;
        ASSERT_TRUE(res) << "search " << searches << " got no answer";
        ASSERT_EQ(res->status, 200);
        ASSERT_NE(res->body.find("[b000000200000000]"), std::string::npos) << res->body;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // Every held connection is let go in the end: the idle ones and those
    // whose headers drip after a few seconds, the uploads when they fall
    // behind the minimum rate, the oldest at once when the service is full.
    // A connection is closed without an answer, or after a 400.
    std::vector<bool> closed(size_t(kHeld), false);
    int open = kHeld;
    std::string strange;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (open > 0 && std::chrono::steady_clock::now() < giveUpAt) {
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t i = 0; i < closed.size(); ++i)
            if (!closed[i]) {
                fds.push_back({held[i]->fd(), POLLIN, 0});
                which.push_back(i);
            }
        if (::poll(fds.data(), fds.size(), 1000) <= 0)
            continue;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fds[k].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0 && std::string(buffer, size_t(n)).rfind("HTTP/1.1 400 ", 0) != 0)
                strange = std::string(buffer, size_t(n));
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                closed[which[k]] = true;
                --open;
            }
        }
    }
    EXPECT_EQ(open, 0) << "connections the service still holds";
    EXPECT_EQ(strange, "");
}

// Where a request ends, told from its bytes as they come in pieces.
TEST(Connections, RequestsAreReadWhole)
{
    constexpr size_t kMaxBody = 100;
    const std::string get = "GET /a HTTP/1.1\r\nHost: a\r\n\r\n";
    const std::string post = "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
    const std::string chunked = "POST /a HTTP/1.1\r\ntransfer-encoding: Chunked\r\n\r\n";
    struct Row
    {
        const char *name;
        std::string bytes;
        RequestFraming::Status status;
        std::string request; // what a worker gets
        bool continues = false;
    };
    const Row rows[] = {
        {"a GET and the next one", get + get, RequestFraming::Status::Complete, get},
        {"a GET's body is its own", "GET /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" + get,
         RequestFraming::Status::Complete, "GET /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"},
        {"a GET's chunks are its own", "GET /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + get,
         RequestFraming::Status::Complete, "GET /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
        {"headers not ended", "GET /a HTTP/1.1\r\nHost: a\r\n", RequestFraming::Status::NeedMore, ""},
        {"a bare LF ends no headers", "GET /a HTTP/1.1\nHost: a\n\n", RequestFraming::Status::NeedMore, ""},
        {"a body by length", post + "hello" + get, RequestFraming::Status::Complete, post + "hello"},
        {"a body not all here", post + "hell", RequestFraming::Status::NeedMore, ""},
        {"the first length counts", "POST /a HTTP/1.1\r\ncontent-length:  2 \r\nContent-Length: 9\r\n\r\nhi",
         RequestFraming::Status::Complete, "POST /a HTTP/1.1\r\ncontent-length:  2 \r\nContent-Length: 9\r\n\r\nhi"},
        {"a POST without a length has no body", "POST /a HTTP/1.1\r\n\r\n" + get, RequestFraming::Status::Complete,
         "POST /a HTTP/1.1\r\n\r\n"},
        {"a body too large is dropped", "POST /a HTTP/1.1\r\nContent-Length: 101\r\n\r\n" + std::string(101, 'x') + get,
         RequestFraming::Status::Complete, "POST /a HTTP/1.1\r\nContent-Length: 101\r\n\r\n"},
        {"a negative length is the largest", "POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\nxx",
         RequestFraming::Status::NeedMore, ""},
        {"chunks, chunked before a length", chunked + "5;x=y\r\nhello\r\n0\r\n\r\n" + get,
         RequestFraming::Status::Complete, chunked + "5;x=y\r\nhello\r\n0\r\n\r\n"},
        {"chunks with a trailer", chunked + "3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n", RequestFraming::Status::Complete,
         chunked + "3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n"},
        {"chunks not ended", chunked + "3\r\nabc\r\n0\r\n", RequestFraming::Status::NeedMore, ""},
        {"chunks larger than a body may be", chunked + "40\r\n" + std::string(64, 'x') + "\r\n40\r\n",
         RequestFraming::Status::Invalid, ""},
        {"a chunk size that is none", chunked + "zz\r\n", RequestFraming::Status::Invalid, ""},
        {"headers without end", "GET /a HTTP/1.1\r\nX: " + std::string(300, 'x'), RequestFraming::Status::Invalid, ""},
        {"the client waits to be told to go on",
         "POST /a HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", RequestFraming::Status::NeedMore,
         "", true},
    };
    for (const Row &row : rows) {
        // Byte by byte, and all at once.
        for (const bool drip : {true, false}) {
            RequestFraming framing(kMaxBody, 256);
            std::string buffer;
            RequestFraming::Status status = RequestFraming::Status::NeedMore;
            for (size_t i = 0; i < row.bytes.size() && status == RequestFraming::Status::NeedMore;) {
                const size_t n = drip ? 1 : row.bytes.size();
                buffer += row.bytes.substr(i, n);
                i += n;
                status = framing.scan(buffer);
            }
            EXPECT_EQ(status, row.status) << row.name << (drip ? " (dripped)" : "");
            if (status == RequestFraming::Status::Complete) {
                EXPECT_EQ(buffer.substr(0, framing.requestEnd()), row.request) << row.name;
            }
            EXPECT_EQ(framing.expectsContinue(), row.continues) << row.name;
        }
    }
}

} // namespace
