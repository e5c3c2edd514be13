#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace kalvuno::server {

// The rows of one statement, in text form; ok() is false on an error.
class PgResult
{
public:
    explicit PgResult(pg_result *result = nullptr) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult &&other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    PgResult &operator=(PgResult &&other) noexcept;
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;

    bool ok() const;
    std::string error() const;
    // The error's SQLSTATE code; "" when there is none.
    std::string sqlState() const;
    int rows() const;
    int columns() const;
    // Rows an UPDATE, INSERT or DELETE touched.
    int64_t affected() const;
    std::string text(int row, int column) const;
    int64_t integer(int row, int column) const;
    bool boolean(int row, int column) const;

private:
    pg_result *m_result;
};

// How long the service waits for the database. A server that is stopped or
// cut off answers nothing at all, so these are kept on this side: a wait that
// runs out gives up the connection instead of the request waiting for ever.
struct PgTimeouts
{
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds statement{5000}; // also the longest wait for a free connection
};

// One connection. Statements take their values as parameters, never as text
// pasted into the statement.
//
// exec, execPrepared and copyIn throw StoreUnavailable when the server cannot
// be reached, gives no answer within the statement timeout or is going away;
// a connection that timed out or broke is closed then, and reconnect() makes
// it again. Other errors come back as a result that is not ok().
class PgConnection
{
public:
    explicit PgConnection(const std::string &conninfo, PgTimeouts timeouts = {});
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    bool connected() const;
    std::string error() const;
    // Without params, sql may hold several statements.
    PgResult exec(const std::string &sql, const std::vector<std::optional<std::string>> &params = {});
    // The same, planned once per connection and kept: for statements whose
    // best plan does not hang on the values (planning costs as much as
    // running a short search).
    PgResult execPrepared(const std::string &sql, const std::vector<std::optional<std::string>> &params);
    // Rows in PostgreSQL's COPY text format into "table(columns)".
    bool copyIn(const std::string &target, const std::string &rows);
    // Connects again when the connection was lost; throws StoreUnavailable
    // when that fails.
    void reconnectIfLost();
    // From now on statements may take this long; returns the earlier limit.
    std::chrono::milliseconds setStatementTimeout(std::chrono::milliseconds timeout);

private:
    using Deadline = std::chrono::steady_clock::time_point;
    bool connect();
    void setUp();
    // Sends what libpq holds and collects the statement's results until the
    // deadline, as PQexec would have returned them.
    PgResult finish(Deadline deadline);
    // Waits until the socket can be read (or written too); false at the deadline.
    bool waitSocket(bool write, Deadline deadline) const;
    [[noreturn]] void lose(const std::string &why);
    void checkUsable() const;

    std::string m_conninfo;
    PgTimeouts m_timeouts;
    pg_conn *m_conn = nullptr;
    std::string m_error;
    std::unordered_map<std::string, std::string> m_prepared; // statement text to its name
};

// A fixed number of connections shared by the service's workers; a worker
// waits for a free one, as long as one statement may take.
class PgPool
{
public:
    PgPool(const std::string &conninfo, size_t size, PgTimeouts timeouts = {});
    bool ok() const { return m_error.empty(); }
    const std::string &error() const { return m_error; }

    class Lease
    {
    public:
        Lease(PgPool &pool, PgConnection *conn) : m_pool(pool), m_conn(conn) {}
        ~Lease() { m_pool.giveBack(m_conn); }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        PgConnection *operator->() const { return m_conn; }
        PgConnection &operator*() const { return *m_conn; }

    private:
        PgPool &m_pool;
        PgConnection *m_conn;
    };
    // A free connection, or the next one that frees up: requests that wait
    // are served in the order they came, so that none waits for many others
    // that came after it. Throws StoreUnavailable when no connection frees
    // up in time, or a lost one cannot be made again.
    Lease take();
    // Requests waiting for a connection now.
    size_t waiting();

private:
    void giveBack(PgConnection *conn);
    // Logs when the database goes away and when it is back, once each; under m_mutex.
    void noteReachable(bool reachable, const std::string &why);

    // A request waiting for a connection; it gets one handed over.
    struct Waiter
    {
        std::condition_variable handedOver;
        PgConnection *conn = nullptr;
    };

    PgTimeouts m_timeouts;
    bool m_unreachable = false;
    std::vector<std::unique_ptr<PgConnection>> m_all;
    std::vector<PgConnection *> m_free;
    std::deque<Waiter *> m_waiters; // first come, first served
    std::mutex m_mutex;
    std::string m_error;
};

// Work that is long by nature, a schema migration or a bulk load into a large
// catalog, gets up to an hour rather than the seconds a request may wait.
class PgLongWork
{
public:
    explicit PgLongWork(PgConnection &db);
    ~PgLongWork();
    PgLongWork(const PgLongWork &) = delete;
    PgLongWork &operator=(const PgLongWork &) = delete;

private:
    PgConnection &m_db;
    std::chrono::milliseconds m_earlier;
};

// Escapes a text for a LIKE pattern whose escape character is the backslash.
std::string likeEscape(const std::string &text);

} // namespace kalvuno::server
