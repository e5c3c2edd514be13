#pragma once

#include "ConnectionReactor.h"
#include "WorkerPool.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace kalvuno::server {

// The HTTP library gives every connection a worker for its whole life: a
// worker waits for a client's next request, for its headers and for its
// body, however slowly they trickle in, and a few thousand slow or idle
// clients leave none for searches. This server takes each accepted
// connection over into a ConnectionReactor, which reads requests whole
// without a worker and hands complete ones to a pool of its own; the library
// still parses, routes and answers each request, from memory.
//
// Limits: a request's line and headers must all come within headerLimit of
// its first byte (a client that misses it gets its 400 and is let go); its
// body must keep up a minimum rate; at most heldConnectionCap() of the
// process's open-file limit connections are held.
class BoundedServer : public httplib::Server
{
public:
    explicit BoundedServer(std::chrono::milliseconds headerLimit) : m_headerLimit(headerLimit) {}
    ~BoundedServer() override;

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionReactor &reactor();
    HeldAnswer answer(const HeldRequest &request);

    std::chrono::milliseconds m_headerLimit;
    std::once_flag m_started;
    // The reactor hands requests to the workers and they hand answers back:
    // it stops first, then they finish, then it goes.
    std::unique_ptr<ConnectionReactor> m_reactor;
    std::unique_ptr<WorkerPool> m_workers;
};

} // namespace kalvuno::server
