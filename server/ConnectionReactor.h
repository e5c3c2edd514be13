#pragma once

#include "HeldRequest.h"
#include "RequestFraming.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kalvuno::server {

struct ConnectionLimits
{
    std::chrono::milliseconds keepAlive{5000};  // idle, between requests
    std::chrono::milliseconds readGap{5000};    // between the bytes of a request
    std::chrono::milliseconds writeGap{5000};   // sending an answer without progress
    std::chrono::milliseconds headerTime{5000}; // a request's first byte to the end of its headers
    // A body must come at minBodyRate bytes a second on average, counted
    // from bodyGrace after its start: an upload that drips a byte every few
    // seconds is let go, one over a slow line is not.
    std::chrono::milliseconds bodyGrace{20000};
    size_t minBodyRate = 1000;
    size_t maxBody = 1 << 20;     // a larger declared body is read and dropped
    size_t maxHeaders = 64 << 10; // request line and headers together
    size_t requestsPerConnection = 100;
    size_t maxConnections = 1024;
};

// Holds the service's connections on one thread: it waits for their bytes,
// reads each request whole into memory under the limits above, and only
// then gives it to a worker, whose answer it sends back. Waiting for a
// client therefore costs a descriptor and a buffer, never a worker, and
// thousands of idle or dripping clients leave the workers to the requests
// that are complete. When as many connections are held as the limit allows,
// a new one takes the place of the one that has waited longest for its
// request to come; only when every held connection is being answered is the
// new one closed at once.
class ConnectionReactor
{
public:
    // Runs on a worker: answers one request.
    using Answerer = std::function<HeldAnswer(const HeldRequest &)>;

    // stopped() tells whether the server has stopped; held connections are
    // then closed within a tenth of a second.
    ConnectionReactor(const ConnectionLimits &limits, httplib::TaskQueue &workers, Answerer answer,
                      std::function<bool()> stopped);
    ~ConnectionReactor();
    ConnectionReactor(const ConnectionReactor &) = delete;
    ConnectionReactor &operator=(const ConnectionReactor &) = delete;

    // Takes an accepted socket over (any thread).
    void admit(int sock);
    // Ends the reactor's thread and closes every connection but those a
    // worker has (the destructor closes them, once the workers are gone);
    // answers still being made are dropped. The workers must not be gone
    // before this.
    void halt();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;

    void run();
    void deliver(HeldAnswer answer);
    void takeInbox();
    void hold(int sock);
    void onEvent(int fd, uint32_t events);
    bool readable(Connection &c);
    bool advance(Connection &c);
    bool giveUp(Connection &c, ssize_t afterEnd);
    std::shared_ptr<HeldRequest> take(Connection &c, size_t length, ssize_t afterEnd, bool last);
    void dispatch(Connection &c, size_t length, ssize_t afterEnd, bool last);
    void serve(HeldRequest &request, bool mayLinger);
    bool nextRequest(HeldRequest &request, HeldAnswer &answer);
    void answered(HeldAnswer &answer);
    bool flush(Connection &c);
    void startWaiting(Connection &c);
    void stopWaiting(Connection &c);
    void watch(Connection &c, uint32_t events);
    void sweep(Clock::time_point now);
    bool overdue(const Connection &c, Clock::time_point now) const;
    void close(Connection &c);
    void closeAll(bool servedToo);

    const ConnectionLimits m_limits;
    httplib::TaskQueue &m_workers;
    const Answerer m_answer;
    const std::function<bool()> m_stopped;
    int m_epoll = -1;
    int m_wake = -1;

    // Written by any thread, taken by the reactor's.
    std::mutex m_inboxMutex;
    std::vector<int> m_newSockets;
    std::vector<HeldAnswer> m_answers;
    bool m_halted = false;

    // The reactor thread's own.
    std::unordered_map<int, std::unique_ptr<Connection>> m_connections;
    std::list<Connection *> m_waiting; // waiting for a request, longest first
    uint64_t m_serial = 0;

    std::atomic<bool> m_quit = false;
    std::thread m_thread;
};

} // namespace kalvuno::server
