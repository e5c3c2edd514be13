#include "ConnectionReactor.h"

#include <fcntl.h>
#include <poll.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace kalvuno::server {

namespace {

using std::chrono::milliseconds;

// How often the reactor looks whether the server has stopped, and how
// often it looks for connections whose time is up.
constexpr milliseconds kTick(100);
constexpr milliseconds kSweep(250);
// Bytes read from one connection in one turn, so that one fast client does
// not keep the others waiting.
constexpr size_t kReadChunk = 16 << 10;
constexpr int kReadsPerTurn = 8;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// How long a worker that has answered waits for the client's next request,
// and how many requests it answers so before the connection goes back to
// the reactor (and the worker to the others).
constexpr milliseconds kLinger(2);
constexpr size_t kRequestsPerTerm = 32;

void closeSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

void address(int sock, bool peer, std::string &ip, int &port)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    sockaddr *a = reinterpret_cast<sockaddr *>(&addr);
    if ((peer ? ::getpeername(sock, a, &length) : ::getsockname(sock, a, &length)) != 0)
        return;
    if (addr.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
    else if (addr.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port);
    else
        return;
    std::array<char, NI_MAXHOST> host{};
    if (::getnameinfo(a, length, host.data(), socklen_t(host.size()), nullptr, 0, NI_NUMERICHOST) == 0)
        ip = host.data();
}

} // namespace

struct ConnectionReactor::Connection
{
    enum class Phase { Waiting, Serving, Writing };

    Connection(int socket, uint64_t id, const ConnectionLimits &limits)
        : fd(socket), serial(id), framing(limits.maxBody, limits.maxHeaders),
          requestsLeft(limits.requestsPerConnection)
    {
    }

    int fd;
    uint64_t serial;
    Phase phase = Phase::Waiting;
    uint32_t watched = 0; // the epoll events asked for; 0: not in the epoll set
    std::string in;
    RequestFraming framing;
    std::string out;
    size_t sent = 0;
    size_t requestsLeft;
    bool requestStarted = false;
    bool continueSent = false;
    bool peerDone = false;   // the client sends no more
    bool closeAfter = false; // once the answer has gone
    uint64_t bodyBytes = 0;
    Clock::time_point waitingSince, requestStart, lastByte, bodyStart, lastWrite;
    bool inWaitingList = false;
    std::list<Connection *>::iterator waitingAt;
    std::string remoteIp, localIp;
    int remotePort = 0, localPort = 0;
};

ConnectionReactor::ConnectionReactor(const ConnectionLimits &limits, httplib::TaskQueue &workers, Answerer answer,
                                     std::function<bool()> stopped)
    : m_limits(limits), m_workers(workers), m_answer(std::move(answer)), m_stopped(std::move(stopped)),
      m_epoll(::epoll_create1(EPOLL_CLOEXEC)), m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = m_wake;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
    m_thread = std::thread([this] { run(); });
}

ConnectionReactor::~ConnectionReactor()
{
    halt();
    closeAll(true);
    ::close(m_wake);
    ::close(m_epoll);
}

void ConnectionReactor::halt()
{
    {
        std::lock_guard lock(m_inboxMutex);
        m_halted = true;
        for (int sock : m_newSockets)
            closeSocket(sock);
        m_newSockets.clear();
    }
    m_quit = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
}

void ConnectionReactor::admit(int sock)
{
    std::unique_lock lock(m_inboxMutex);
    if (m_halted) {
        lock.unlock();
        closeSocket(sock);
        return;
    }
    const bool wake = m_newSockets.empty() && m_answers.empty();
    m_newSockets.push_back(sock);
    lock.unlock();
    const uint64_t one = 1;
    if (wake)
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void ConnectionReactor::deliver(HeldAnswer answer)
{
    std::unique_lock lock(m_inboxMutex);
    if (m_halted)
        return;
    const bool wake = m_newSockets.empty() && m_answers.empty();
    m_answers.push_back(std::move(answer));
    lock.unlock();
    const uint64_t one = 1;
    if (wake)
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void ConnectionReactor::run()
{
    std::array<epoll_event, 256> events{};
    auto lastSweep = Clock::now();
    while (!m_quit) {
        const int n = ::epoll_wait(m_epoll, events.data(), int(events.size()), int(kTick.count()));
        takeInbox();
        for (int i = 0; i < n; ++i) {
            if (events[size_t(i)].data.fd == m_wake) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(m_wake, &count, sizeof count);
            } else {
                onEvent(events[size_t(i)].data.fd, events[size_t(i)].events);
            }
        }
        if (m_stopped()) {
            closeAll(false);
            continue;
        }
        const auto now = Clock::now();
        if (now - lastSweep >= kSweep) {
            lastSweep = now;
            sweep(now);
        }
    }
    takeInbox();
    closeAll(false);
}

void ConnectionReactor::takeInbox()
{
    std::vector<int> sockets;
    std::vector<HeldAnswer> answers;
    {
        std::lock_guard lock(m_inboxMutex);
        sockets.swap(m_newSockets);
        answers.swap(m_answers);
    }
    for (HeldAnswer &answer : answers)
        answered(answer);
    for (int sock : sockets)
        hold(sock);
}

void ConnectionReactor::hold(int sock)
{
    if (m_connections.size() >= m_limits.maxConnections) {
        if (m_waiting.empty()) {
            closeSocket(sock);
            return;
        }
        close(*m_waiting.front());
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    auto owned = std::make_unique<Connection>(sock, ++m_serial, m_limits);
    Connection &c = *owned;
    address(sock, true, c.remoteIp, c.remotePort);
    address(sock, false, c.localIp, c.localPort);
    m_connections[sock] = std::move(owned);
    startWaiting(c);
}

void ConnectionReactor::onEvent(int fd, uint32_t events)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    Connection &c = *it->second;
    if (c.phase == Connection::Phase::Waiting)
        readable(c);
    else if (c.phase == Connection::Phase::Writing && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
        flush(c);
}

bool ConnectionReactor::readable(Connection &c)
{
    std::array<char, kReadChunk> buffer;
    for (int round = 0; round < kReadsPerTurn && c.phase == Connection::Phase::Waiting && !c.peerDone; ++round) {
        const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0) {
            close(c);
            return false;
        }
        const auto now = Clock::now();
        if (n == 0) {
            c.peerDone = true;
        } else {
            if (!c.requestStarted) {
                c.requestStarted = true;
                c.requestStart = now;
            }
            c.lastByte = now;
            c.in.append(buffer.data(), size_t(n));
            if (c.framing.headersDone())
                c.bodyBytes += uint64_t(n);
        }
        if (!advance(c))
            return false;
        if (size_t(n) < buffer.size())
            return true;
    }
    return true;
}

bool ConnectionReactor::advance(Connection &c)
{
    if (c.in.empty()) {
        if (!c.peerDone)
            return true;
        close(c);
        return false;
    }
    const bool hadHeaders = c.framing.headersDone();
    const size_t buffered = c.in.size();
    const RequestFraming::Status status = c.framing.scan(c.in);
    if (!hadHeaders && c.framing.headersDone()) {
        c.bodyStart = Clock::now();
        c.bodyBytes = buffered - c.framing.headerEnd();
    }
    switch (status) {
    case RequestFraming::Status::Complete:
        dispatch(c, c.framing.requestEnd(), 0, false);
        return true;
    case RequestFraming::Status::Invalid:
        dispatch(c, c.in.size(), -1, true);
        return true;
    case RequestFraming::Status::NeedMore:
        break;
    }
    if (c.peerDone)
        return giveUp(c, 0);
    if (c.framing.headersDone() && c.framing.expectsContinue() && !c.continueSent) {
        c.continueSent = true;
        if (::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL) != ssize_t(kContinue.size())) {
            close(c);
            return false;
        }
    }
    return true;
}

bool ConnectionReactor::giveUp(Connection &c, ssize_t afterEnd)
{
    // Without a whole request line the library would answer nothing.
    if (c.in.find('\n') == std::string::npos) {
        close(c);
        return false;
    }
    // What came is answered (400 mostly), and the connection ends: waiting
    // for another request would give the client a second term.
    if (c.framing.headersDone()) {
        dispatch(c, c.in.size(), afterEnd, true);
        return true;
    }
    // Headers that never ended get their 400 here: the library fails them
    // before any handler runs, and thousands of clients whose headers drip
    // would otherwise fill the workers' queue ahead of the searches.
    const auto request = take(c, c.in.size(), afterEnd, true);
    HeldAnswer answer = m_answer(*request);
    answered(answer);
    return false;
}

std::shared_ptr<HeldRequest> ConnectionReactor::take(Connection &c, size_t length, ssize_t afterEnd, bool last)
{
    auto request = std::make_shared<HeldRequest>();
    request->connection = c.serial;
    request->socket = c.fd;
    request->bytes.assign(c.in, 0, length);
    c.in.erase(0, length);
    request->afterEnd = afterEnd;
    --c.requestsLeft;
    request->last = last || c.requestsLeft == 0;
    request->continueSent = c.continueSent;
    request->remoteIp = c.remoteIp;
    request->remotePort = c.remotePort;
    request->localIp = c.localIp;
    request->localPort = c.localPort;
    c.closeAfter = request->last;
    c.framing.reset();
    c.requestStarted = false;
    c.continueSent = false;
    c.bodyBytes = 0;
    c.phase = Connection::Phase::Serving;
    stopWaiting(c);
    watch(c, 0);
    request->requestsLeft = c.requestsLeft;
    return request;
}

void ConnectionReactor::dispatch(Connection &c, size_t length, ssize_t afterEnd, bool last)
{
    const auto request = take(c, length, afterEnd, last);
    // When nothing more is buffered, the worker may wait a moment for the
    // client's next request and answer it too.
    const bool mayLinger = !request->last && c.in.empty() && !c.peerDone;
    m_workers.enqueue([this, request, mayLinger] { serve(*request, mayLinger); });
}

void ConnectionReactor::serve(HeldRequest &request, bool mayLinger)
{
    HeldAnswer answer;
    size_t alsoServed = 0;
    for (size_t round = 1;; ++round) {
        answer = m_answer(request);
        // The worker sends what it can at once: the client has its answer
        // without waiting for the reactor's turn. The connection is the
        // worker's until the reactor has the answer back.
        while (answer.sent < answer.bytes.size()) {
            const ssize_t n = ::send(request.socket, answer.bytes.data() + answer.sent,
                                     answer.bytes.size() - answer.sent, MSG_NOSIGNAL);
            if (n > 0)
                answer.sent += size_t(n);
            else if (!(n < 0 && errno == EINTR))
                break;
        }
        if (!mayLinger || answer.close || request.last || answer.sent < answer.bytes.size() ||
            round == kRequestsPerTerm || !nextRequest(request, answer))
            break;
        alsoServed = round;
    }
    answer.alsoServed = alsoServed;
    deliver(std::move(answer));
}

bool ConnectionReactor::nextRequest(HeldRequest &request, HeldAnswer &answer)
{
    // A client on keep-alive sends its next request as soon as it has the
    // answer: waiting for it here spares the two turns of the reactor and
    // of a worker that it would cost otherwise. A client that takes longer
    // goes back to the reactor, with whatever bytes it sent.
    pollfd p{request.socket, POLLIN, 0};
    if (::poll(&p, 1, int(kLinger.count())) <= 0)
        return false;
    std::string bytes(kReadChunk, '\0');
    ssize_t n = 0;
    do
        n = ::recv(request.socket, bytes.data(), bytes.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            answer.peerDone = true;
        return false;
    }
    bytes.resize(size_t(n));
    RequestFraming framing(m_limits.maxBody, m_limits.maxHeaders);
    if (framing.scan(bytes) != RequestFraming::Status::Complete || framing.requestEnd() != bytes.size()) {
        answer.leftover = std::move(bytes);
        return false;
    }
    request.bytes = std::move(bytes);
    request.continueSent = false;
    request.last = --request.requestsLeft == 0;
    return true;
}

void ConnectionReactor::answered(HeldAnswer &answer)
{
    const auto it = m_connections.find(answer.socket);
    if (it == m_connections.end() || it->second->serial != answer.connection)
        return;
    Connection &c = *it->second;
    c.requestsLeft -= std::min(c.requestsLeft, answer.alsoServed);
    c.closeAfter = c.closeAfter || c.requestsLeft == 0;
    c.peerDone = c.peerDone || answer.peerDone;
    if (!answer.leftover.empty()) {
        c.in = std::move(answer.leftover);
        c.lastByte = Clock::now();
    }
    c.out = std::move(answer.bytes);
    c.sent = answer.sent;
    c.closeAfter = c.closeAfter || answer.close;
    c.phase = Connection::Phase::Writing;
    c.lastWrite = Clock::now();
    flush(c);
}

bool ConnectionReactor::flush(Connection &c)
{
    while (c.sent < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(c, EPOLLOUT);
            return true;
        }
        if (n <= 0) {
            close(c);
            return false;
        }
        c.sent += size_t(n);
        c.lastWrite = Clock::now();
    }
    std::string().swap(c.out); // an answer may have been a media file
    if (c.closeAfter) {
        close(c);
        return false;
    }
    startWaiting(c);
    if (!c.in.empty()) {
        c.requestStarted = true;
        c.requestStart = c.lastByte = Clock::now();
    }
    return advance(c);
}

void ConnectionReactor::startWaiting(Connection &c)
{
    c.phase = Connection::Phase::Waiting;
    c.waitingSince = Clock::now();
    c.waitingAt = m_waiting.insert(m_waiting.end(), &c);
    c.inWaitingList = true;
    watch(c, c.peerDone ? 0u : uint32_t(EPOLLIN));
}

void ConnectionReactor::stopWaiting(Connection &c)
{
    if (c.inWaitingList)
        m_waiting.erase(c.waitingAt);
    c.inWaitingList = false;
}

void ConnectionReactor::watch(Connection &c, uint32_t events)
{
    // Level-triggered: a client whose bytes drip costs one wake-up a byte,
    // nothing more. A connection out of the set (a worker has it) cannot wake
    // the reactor over and over when its client hangs up meanwhile.
    if (events == c.watched)
        return;
    epoll_event e{};
    e.events = events;
    e.data.fd = c.fd;
    const int op = c.watched == 0 ? EPOLL_CTL_ADD : events == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    ::epoll_ctl(m_epoll, op, c.fd, &e);
    c.watched = events;
}

bool ConnectionReactor::overdue(const Connection &c, Clock::time_point now) const
{
    switch (c.phase) {
    case Connection::Phase::Serving:
        return false;
    case Connection::Phase::Writing:
        return now >= c.lastWrite + m_limits.writeGap;
    case Connection::Phase::Waiting:
        break;
    }
    if (!c.requestStarted)
        return now >= c.waitingSince + m_limits.keepAlive;
    if (now >= c.lastByte + m_limits.readGap)
        return true;
    if (!c.framing.headersDone())
        return now >= c.requestStart + m_limits.headerTime;
    const auto earned = milliseconds(c.bodyBytes * 1000 / std::max<size_t>(m_limits.minBodyRate, 1));
    return now >= c.bodyStart + m_limits.bodyGrace + earned;
}

void ConnectionReactor::sweep(Clock::time_point now)
{
    std::vector<Connection *> due;
    for (const auto &[fd, c] : m_connections)
        if (overdue(*c, now))
            due.push_back(c.get());
    for (Connection *c : due) {
        if (c->phase == Connection::Phase::Waiting && c->requestStarted)
            giveUp(*c, -1);
        else
            close(*c);
    }
}

void ConnectionReactor::close(Connection &c)
{
    stopWaiting(c);
    const int fd = c.fd;
    closeSocket(fd); // leaves the epoll set with it
    m_connections.erase(fd);
}

void ConnectionReactor::closeAll(bool servedToo)
{
    // A connection a worker has is the worker's to write to until its answer
    // comes back: closed now, its number could go to a new connection first.
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        Connection &c = *it->second;
        if (c.phase == Connection::Phase::Serving && !servedToo) {
            c.closeAfter = true;
            ++it;
            continue;
        }
        closeSocket(c.fd);
        it = m_connections.erase(it);
    }
    m_waiting.clear();
}

} // namespace kalvuno::server
