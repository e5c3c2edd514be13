#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>

namespace kalvuno::server {

// One request read whole from a connection, for a worker to answer.
struct HeldRequest
{
    uint64_t connection = 0;
    int socket = -1; // read and written by the reactor only
    std::string bytes;
    // What a read past the bytes gets: 0 when they are the whole request (or
    // the client stopped sending), -1 when its time ran out with bytes missing.
    ssize_t afterEnd = 0;
    // The answer must close the connection: the last request it may carry,
    // or one whose time ran out.
    bool last = false;
    // The reactor has told the client "100 Continue" already.
    bool continueSent = false;
    size_t requestsLeft = 0; // on the connection, this one included
    std::string remoteIp;
    int remotePort = 0;
    std::string localIp;
    int localPort = 0;
};

// What the worker wrote back, for the reactor to send.
struct HeldAnswer
{
    uint64_t connection = 0;
    int socket = -1;
    std::string bytes;
    size_t sent = 0; // of the bytes, already sent by the worker
    bool close = false;
    // The worker answered this many requests more that came meanwhile; the
    // bytes are the last answer.
    size_t alsoServed = 0;
    std::string leftover; // the start of the next request
    bool peerDone = false; // the client sends no more
};

// A held request as the HTTP library reads it, its answer going into memory.
class HeldRequestStream : public httplib::Stream
{
public:
    HeldRequestStream(const HeldRequest &request, std::string &answer) : m_request(request), m_answer(answer) {}

    bool is_readable() const override { return m_at < m_request.bytes.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return m_request.socket; }

private:
    const HeldRequest &m_request;
    std::string &m_answer;
    size_t m_at = 0;
};

} // namespace kalvuno::server
