#include "HttpFrontEnd.h"

#include "BoundedServer.h"
#include "ClientKey.h"
#include "QueryText.h"
#include "StoreUnavailable.h"
#include "WorkerPool.h"

#include <httplib.h>
#include <algorithm>
#include <cstdlib>
#include <sys/socket.h>

#include <cstdio>

namespace kalvuno::server {

namespace {

// The library's own queue only hands each accepted connection over to the
// reactor, which takes a moment: one thread does, a second one on a burst.
constexpr size_t kHandOverThreads = 2;
constexpr time_t kIdleSeconds = 5; // between requests, and between the bytes of one
// From a request's first byte to the end of its headers, however the bytes trickle in.
constexpr std::chrono::seconds kHeaderTime(5);

// How soon a client may try again while the catalog's store is unavailable.
constexpr const char *kRetryAfterSeconds = "5";

constexpr const char *kCommandPath = R"(/(?:kalvuno|test)/center2\.fws/([A-Za-z0-9]+))";

void send(httplib::Response &res, const Reply &reply)
{
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
}

// Every X-Forwarded-For header of the request, in order, as one list. Read
// from the headers themselves: get_header_value() ends a value at a NUL.
std::string forwardedFor(const httplib::Request &req)
{
    std::string list;
    const auto [first, end] = req.headers.equal_range("X-Forwarded-For");
    for (auto it = first; it != end; ++it)
        list += (it == first ? "" : ",") + it->second;
    return list;
}

// A proxy that passes these on lets a client's bytes through unchecked, and
// an address cut short at a NUL would be believed.
bool hasControlCharacters(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

HttpFrontEnd::HttpFrontEnd(LibraryService &service, const std::string &mediaDir)
    : m_service(service), m_server(std::make_unique<BoundedServer>(kHeaderTime)),
      m_guards(std::make_unique<RequestGuards>(GuardOptions{}))
{
    httplib::Server &s = *m_server;
    // Connections are held by the server's reactor, not by workers; idle or
    // stalled ones are let go after a few seconds. Connections per client
    // address are not capped: behind a proxy or NAT many listeners share one.
    s.new_task_queue = [] { return new WorkerPool(1, kHandOverThreads); };
    s.set_socket_options([this](int sock) {
        httplib::default_socket_options(sock);
        m_listenSocket = sock;
    });
    s.set_keep_alive_max_count(100000);
    s.set_tcp_nodelay(true); // headers and body go out in two writes: no Nagle delay between them
    s.set_keep_alive_timeout(kIdleSeconds);
    s.set_payload_max_length(kMaxUploadBytes);
    s.set_read_timeout(kIdleSeconds);
    s.set_write_timeout(kIdleSeconds);

    const auto hostOf = [this](const httplib::Request &req) {
        const std::string host = req.get_header_value("Host");
        return host.empty() ? m_address + ":" + std::to_string(m_port) : host;
    };

    const auto badForwarding = [this](const httplib::Request &req, httplib::Response &res) {
        if (!m_maintenance.trustsPeer(req.remote_addr) || !hasControlCharacters(forwardedFor(req)))
            return false;
        send(res, {400, "control characters in X-Forwarded-For\r\n"});
        return true;
    };
    // Every request, before anything else; one with a body only once the body
    // has been read (by the command's handler): answered before, its body
    // would be read as the proxy's next request on the connection.
    s.set_pre_routing_handler([badForwarding](const httplib::Request &req, httplib::Response &res) {
        const bool body = req.has_header("Transfer-Encoding")
            || std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > 0;
        return !body && badForwarding(req, res) ? httplib::Server::HandlerResponse::Handled
                                                : httplib::Server::HandlerResponse::Unhandled;
    });
    // Answers 429 when the client has had its share of this command.
    const auto refused = [this](const std::string &command, const std::string &client, httplib::Response &res) {
        if (m_guards->allow(command, client))
            return false;
        res.set_header("Retry-After", std::to_string(m_guards->retryAfterSeconds(command)));
        send(res, {429, "too many requests\r\n"});
        return true;
    };
    const auto clientOf = [this](const httplib::Request &req) {
        return clientKeyOf(m_maintenance.clientAddress(req.remote_addr, forwardedFor(req)));
    };

    s.Get(kCommandPath, [this, hostOf, refused, clientOf](const httplib::Request &req, httplib::Response &res) {
        const std::string command = req.matches[1];
        const std::string_view query = queryOf(req.target);
        if ((command == "aid" || command == "sid") && refused(command, clientOf(req), res))
            return;
        if (command == "search")
            send(res, m_service.search(query, hostOf(req)));
        else if (command == "aid")
            send(res, m_service.accessId());
        else if (command == "sid")
            send(res, m_service.songId());
        else if (command != "hide" && command != "nofile" && command != "nofileall")
            send(res, {404, "unknown command\r\n"});
        else if (!m_maintenance.allows(req.remote_addr, forwardedFor(req)))
            send(res, {403, "maintenance commands are not allowed from this address\r\n"});
        else if (command == "hide")
            send(res, m_service.hide(query));
        else
            send(res, m_service.noFile(query));
    });
    s.Post(kCommandPath, [this, badForwarding, refused, clientOf](const httplib::Request &req, httplib::Response &res) {
        if (badForwarding(req, res))
            return;
        const std::string command = req.matches[1];
        const std::string client = clientOf(req);
        if (refused(command, client, res))
            return;
        if (command == "mp3count")
            send(res, m_service.playCount(req.body, &m_guards->plays(), client));
        else if (command == "send")
            send(res, m_service.sendSongList(req.body));
        else
            send(res, {404, "unknown command\r\n"});
    });
    s.Get("/kalvuno/top.html",
          [this, hostOf](const httplib::Request &req, httplib::Response &res) { send(res, m_service.topPage(hostOf(req))); });
    s.Get(std::string(kArtistPagePath) + "[0-9A-Za-z_-]+",
          [this, hostOf](const httplib::Request &req, httplib::Response &res) {
              send(res, m_service.artistPage(req.path, hostOf(req)));
          });
    // The mount refuses paths that leave the folder ("..").
    s.set_mount_point("/kalvuno/media", mediaDir);
    s.set_file_extension_and_mimetype_mapping("mid", "audio/midi");
    s.set_file_extension_and_mimetype_mapping("mpg", "video/mpeg");
    s.set_file_extension_and_mimetype_mapping("avi", "video/x-msvideo");
    // A store that cannot be reached says nothing about what was asked for:
    // the client hears to come back later, never "not found".
    s.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const StoreUnavailable &) {
            // The store logs the outage once, not once a request.
            res.status = 503;
            res.set_header("Retry-After", kRetryAfterSeconds);
            res.set_content("the catalog is unavailable just now, try again later\r\n", "text/plain");
        } catch (const std::exception &e) {
            std::fprintf(stderr, "kalvuno-service: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
            res.status = 500;
            res.set_content("internal error\r\n", "text/plain");
        }
    });
    s.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            res.set_content("error " + std::to_string(res.status) + "\r\n", "text/plain");
    });
}

HttpFrontEnd::~HttpFrontEnd() = default;

void HttpFrontEnd::setGuards(const GuardOptions &options, RateLimiter::Clock nowMs)
{
    m_guards = std::make_unique<RequestGuards>(options, std::move(nowMs));
}

int HttpFrontEnd::bind(const std::string &address, int port)
{
    m_address = address;
    if (port == 0)
        m_port = m_server->bind_to_any_port(address);
    else
        m_port = m_server->bind_to_port(address, port) ? port : -1;
    // The HTTP library listens with a tiny backlog: a burst of new connections
    // would wait for SYN retries (seconds). Listening again only raises it.
    if (m_port >= 0 && m_listenSocket >= 0)
        ::listen(m_listenSocket, SOMAXCONN);
    return m_port;
}

bool HttpFrontEnd::run() { return m_server->listen_after_bind(); }

void HttpFrontEnd::stop() { m_server->stop(); }

} // namespace kalvuno::server
