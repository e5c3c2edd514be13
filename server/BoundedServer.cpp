#include "BoundedServer.h"

#include "OpenFileLimit.h"

#include <algorithm>

namespace kalvuno::server {

namespace {

// Workers only ever answer complete requests from memory, so a few keep
// up with searches; more come for requests that wait on the database.
constexpr size_t kMinWorkers = 4;
constexpr size_t kMaxWorkers = 128;

std::chrono::milliseconds toMilliseconds(time_t sec, time_t usec)
{
    return std::chrono::milliseconds(std::min<time_t>(sec * 1000 + usec / 1000, 1 << 30));
}

} // namespace

BoundedServer::~BoundedServer()
{
    if (m_reactor)
        m_reactor->halt();
    m_workers.reset();
    m_reactor.reset();
}

ConnectionReactor &BoundedServer::reactor()
{
    // Made with the first connection: by then the server's timeouts are set,
    // and a stopped server (no listening socket) means what it says.
    std::call_once(m_started, [this] {
        ConnectionLimits limits;
        limits.keepAlive = toMilliseconds(keep_alive_timeout_sec_, 0);
        limits.readGap = toMilliseconds(read_timeout_sec_, read_timeout_usec_);
        limits.writeGap = toMilliseconds(write_timeout_sec_, write_timeout_usec_);
        limits.headerTime = m_headerLimit;
        limits.maxBody = payload_max_length_;
        limits.requestsPerConnection = std::max<size_t>(keep_alive_max_count_, 1);
        limits.maxConnections = heldConnectionCap(openFileLimit());
        m_workers = std::make_unique<WorkerPool>(kMinWorkers, kMaxWorkers);
        m_reactor = std::make_unique<ConnectionReactor>(
            limits, *m_workers, [this](const HeldRequest &request) { return answer(request); },
            [this] { return svr_sock_ == INVALID_SOCKET; });
    });
    return *m_reactor;
}

bool BoundedServer::process_and_close_socket(socket_t sock)
{
    reactor().admit(sock);
    return true;
}

HeldAnswer BoundedServer::answer(const HeldRequest &request)
{
    HeldAnswer answer;
    answer.connection = request.connection;
    answer.socket = request.socket;
    HeldRequestStream stream(request, answer.bytes);
    bool closed = false;
    const bool ok = process_request(stream, request.last, closed, nullptr);
    answer.close = !ok || closed;
    return answer;
}

} // namespace kalvuno::server
