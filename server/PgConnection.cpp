#include "PgConnection.h"

#include "StoreUnavailable.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kalvuno::server {

PgResult::~PgResult() { PQclear(m_result); }

PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    if (this != &other) {
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

bool PgResult::ok() const
{
    const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN;
}

std::string PgResult::error() const { return m_result ? PQresultErrorMessage(m_result) : "no result"; }

std::string PgResult::sqlState() const
{
    const char *state = m_result ? PQresultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

int PgResult::rows() const { return m_result ? PQntuples(m_result) : 0; }

int PgResult::columns() const { return m_result ? PQnfields(m_result) : 0; }

int64_t PgResult::affected() const
{
    const char *n = m_result ? PQcmdTuples(m_result) : "";
    return *n ? std::stoll(n) : 0;
}

std::string PgResult::text(int row, int column) const
{
    return std::string(PQgetvalue(m_result, row, column), size_t(PQgetlength(m_result, row, column)));
}

int64_t PgResult::integer(int row, int column) const
{
    return std::strtoll(PQgetvalue(m_result, row, column), nullptr, 10);
}

bool PgResult::boolean(int row, int column) const { return PQgetvalue(m_result, row, column)[0] == 't'; }

namespace {

struct Values
{
    explicit Values(const std::vector<std::optional<std::string>> &params)
    {
        for (const auto &p : params) {
            values.push_back(p ? p->c_str() : nullptr);
            lengths.push_back(p ? int(p->size()) : 0);
        }
    }
    std::vector<const char *> values;
    std::vector<int> lengths;
};

// Errors that say the server, not the statement, is the trouble: it is
// going away or not yet up, out of room, timed the statement out, or lost a
// race that a second try wins. The same statement may well work later.
bool outageState(const std::string &state)
{
    static const char *const kClasses[] = {"08", "53", "58"}; // connection, resources, system (I/O)
    static const char *const kStates[] = {"57P01", "57P02", "57P03", "57014", "40001", "40P01", "25006"};
    return std::any_of(std::begin(kClasses), std::end(kClasses), [&](const char *c) { return state.rfind(c, 0) == 0; })
        || std::find(std::begin(kStates), std::end(kStates), state) != std::end(kStates);
}

// libpq's messages run over several lines; a log line is one.
std::string trimmed(const std::string &text)
{
    std::string out;
    for (char c : text) {
        const bool space = c == '\n' || c == '\t' || c == ' ';
        if (!space)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The server's farewell to a session ("FATAL: terminating connection due to
// administrator command") would go to stderr once a connection: the pool
// says once that the database went away. Warnings still show.
void logNotice(void *, const char *message)
{
    if (std::strncmp(message, "FATAL", 5) != 0)
        std::fprintf(stderr, "kalvuno-service: PostgreSQL: %s\n", trimmed(message).c_str());
}

std::string milliseconds(std::chrono::milliseconds ms) { return std::to_string(ms.count()) + " ms"; }

} // namespace

PgConnection::PgConnection(const std::string &conninfo, PgTimeouts timeouts)
    : m_conninfo(conninfo), m_timeouts(timeouts)
{
    try {
        connect();
    } catch (const StoreUnavailable &) {
        // m_error says why; connected() is false
    }
}

PgConnection::~PgConnection() { PQfinish(m_conn); }

bool PgConnection::connect()
{
    m_prepared.clear(); // a new session knows none of them
    // The URL's own settings come after these and win. Keepalives and the
    // TCP user timeout notice a server whose machine vanished; they do not
    // apply to Unix sockets, where the deadline below does the work.
    const std::string unacknowledged = std::to_string(m_timeouts.statement.count());
    const char *const keys[] = {"keepalives",       "keepalives_idle",  "keepalives_interval",
                                "keepalives_count", "tcp_user_timeout", "dbname", nullptr};
    const char *const values[] = {"1", "10", "3", "3", unacknowledged.c_str(), m_conninfo.c_str(), nullptr};
    m_conn = PQconnectStartParams(keys, values, 1);
    // libpq's own connect_timeout holds only for a blocking connect: the
    // wait is bounded here, for the whole of it.
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeouts.connect;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (m_conn && PQstatus(m_conn) != CONNECTION_BAD && state != PGRES_POLLING_OK
           && state != PGRES_POLLING_FAILED) {
        if (!waitSocket(state == PGRES_POLLING_WRITING, deadline)) {
            m_error = "the database server did not answer within " + milliseconds(m_timeouts.connect)
                + " of connecting";
            PQfinish(m_conn);
            m_conn = nullptr;
            return false;
        }
        state = PQconnectPoll(m_conn);
    }
    if (!m_conn || state != PGRES_POLLING_OK) {
        m_error = m_conn ? trimmed(PQerrorMessage(m_conn)) : "out of memory";
        PQfinish(m_conn);
        m_conn = nullptr;
        return false;
    }
    // Never block in a write either: a stopped server stops reading.
    PQsetnonblocking(m_conn, 1);
    PQsetNoticeProcessor(m_conn, logNotice, nullptr);
    setUp();
    return true;
}

void PgConnection::setUp()
{
    // Parallel workers take milliseconds to start: more than a search that
    // walks an index should take, so every statement runs in this process.
    // The server gives up a statement by itself when we stop waiting for it:
    // otherwise it would run on for nobody.
    // Statements prepared by execPrepared are those whose best plan does not
    // hang on their values: each is planned once, not at every run. JIT
    // compiling takes tens of milliseconds, where such a statement takes one
    // or two; it would set in on the estimates of the plans made for all values.
    exec("SET client_min_messages = warning; SET max_parallel_workers_per_gather = 0; SET jit = off;"
         " SET plan_cache_mode = force_generic_plan; SET statement_timeout = "
         + std::to_string(m_timeouts.statement.count()));
}

bool PgConnection::connected() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

std::string PgConnection::error() const { return m_conn ? trimmed(PQerrorMessage(m_conn)) : m_error; }

void PgConnection::checkUsable() const
{
    if (!connected())
        throw StoreUnavailable("no connection to the database: " + error());
}

void PgConnection::lose(const std::string &why)
{
    m_error = trimmed(why);
    PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear();
    throw StoreUnavailable(m_error);
}

bool PgConnection::waitSocket(bool write, Deadline deadline) const
{
    pollfd fd{PQsocket(m_conn), short(POLLIN | (write ? POLLOUT : 0)), 0};
    if (fd.fd < 0)
        return true; // nothing to wait on: libpq reports the failure itself
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const int n = ::poll(&fd, 1, int(std::min<int64_t>(left.count() + 1, 60000)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true; // let libpq meet the same error and say what it is
    }
}

PgResult PgConnection::finish(Deadline deadline)
{
    const auto noAnswer = [this] {
        lose("the database server did not answer within " + milliseconds(m_timeouts.statement));
    };
    // What did not fit in the socket goes out as the server reads it.
    for (int left; (left = PQflush(m_conn)) != 0;) {
        if (left < 0)
            lose(PQerrorMessage(m_conn));
        if (!waitSocket(true, deadline))
            noAnswer();
        if (!PQconsumeInput(m_conn))
            lose(PQerrorMessage(m_conn));
    }
    // As PQexec: the last result, where an error ends a script early.
    PgResult last;
    for (bool done = false; !done;) {
        while (!PQisBusy(m_conn)) {
            pg_result *r = PQgetResult(m_conn);
            if (!r) {
                done = true;
                break;
            }
            const ExecStatusType status = PQresultStatus(r);
            last = PgResult(r);
            if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH)
                return last;
        }
        if (done)
            break;
        if (!waitSocket(false, deadline))
            noAnswer();
        if (!PQconsumeInput(m_conn))
            lose(PQerrorMessage(m_conn));
    }
    if (PQstatus(m_conn) == CONNECTION_BAD)
        lose(last.ok() ? PQerrorMessage(m_conn) : last.error());
    if (!last.ok() && outageState(last.sqlState()))
        throw StoreUnavailable(trimmed(last.error()));
    return last;
}

PgResult PgConnection::exec(const std::string &sql, const std::vector<std::optional<std::string>> &params)
{
    checkUsable();
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeouts.statement;
    // Without values the statement may be a script of several.
    const Values v(params);
    const int sent = params.empty() ? PQsendQuery(m_conn, sql.c_str())
                                    : PQsendQueryParams(m_conn, sql.c_str(), int(params.size()), nullptr,
                                                        v.values.data(), v.lengths.data(), nullptr, 0);
    if (!sent)
        lose(PQerrorMessage(m_conn));
    return finish(deadline);
}

PgResult PgConnection::execPrepared(const std::string &sql, const std::vector<std::optional<std::string>> &params)
{
    checkUsable();
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeouts.statement;
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        const std::string name = "k" + std::to_string(m_prepared.size());
        if (!PQsendPrepare(m_conn, name.c_str(), sql.c_str(), int(params.size()), nullptr))
            lose(PQerrorMessage(m_conn));
        PgResult made = finish(deadline);
        if (!made.ok())
            return made;
        it = m_prepared.emplace(sql, name).first;
    }
    const Values v(params);
    if (!PQsendQueryPrepared(m_conn, it->second.c_str(), int(params.size()), v.values.data(), v.lengths.data(),
                             nullptr, 0))
        lose(PQerrorMessage(m_conn));
    return finish(deadline);
}

bool PgConnection::copyIn(const std::string &target, const std::string &rows)
{
    checkUsable();
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeouts.statement;
    if (!PQsendQuery(m_conn, ("COPY " + target + " FROM STDIN").c_str()))
        lose(PQerrorMessage(m_conn));
    if (PgResult start = finish(deadline); !start.ok())
        return false;
    int queued;
    while ((queued = PQputCopyData(m_conn, rows.data(), int(rows.size()))) == 0)
        if (!waitSocket(true, deadline))
            lose("the database server did not take the rows within " + milliseconds(m_timeouts.statement));
    while (queued > 0 && (queued = PQputCopyEnd(m_conn, nullptr)) == 0)
        if (!waitSocket(true, deadline))
            lose("the database server did not take the rows within " + milliseconds(m_timeouts.statement));
    if (queued < 0)
        lose(PQerrorMessage(m_conn));
    return finish(deadline).ok();
}

void PgConnection::reconnectIfLost()
{
    // An idle session hears nothing from its server unless the server is
    // leaving (a restart, a terminated backend): read that now, so that the
    // first request after the database came back does not fail on a
    // connection that was already gone.
    pollfd fd{m_conn ? PQsocket(m_conn) : -1, POLLIN, 0};
    for (int i = 0; i < 4 && connected() && fd.fd >= 0 && ::poll(&fd, 1, 0) > 0; ++i)
        if (PQconsumeInput(m_conn))
            PQisBusy(m_conn); // takes in what came, a farewell notice included
    if (connected())
        return;
    PQfinish(m_conn);
    m_conn = nullptr;
    if (!connect())
        throw StoreUnavailable("cannot connect to the database: " + m_error);
}

std::chrono::milliseconds PgConnection::setStatementTimeout(std::chrono::milliseconds timeout)
{
    const auto earlier = m_timeouts.statement;
    m_timeouts.statement = timeout;
    if (connected())
        exec("SET statement_timeout = " + std::to_string(timeout.count()));
    return earlier;
}

PgLongWork::PgLongWork(PgConnection &db) : m_db(db), m_earlier(db.setStatementTimeout(std::chrono::hours(1))) {}

PgLongWork::~PgLongWork()
{
    try {
        m_db.setStatementTimeout(m_earlier);
    } catch (const StoreUnavailable &) {
        // the connection is gone; a new one starts with the earlier limit
    }
}

PgPool::PgPool(const std::string &conninfo, size_t size, PgTimeouts timeouts) : m_timeouts(timeouts)
{
    for (size_t i = 0; i < size; ++i) {
        auto conn = std::make_unique<PgConnection>(conninfo, timeouts);
        if (!conn->connected()) {
            m_error = conn->error();
            return;
        }
        m_free.push_back(conn.get());
        m_all.push_back(std::move(conn));
    }
}

PgPool::Lease PgPool::take()
{
    std::unique_lock lock(m_mutex);
    PgConnection *conn = nullptr;
    if (!m_free.empty() && m_waiters.empty()) {
        conn = m_free.back();
        m_free.pop_back();
    } else {
        Waiter me;
        m_waiters.push_back(&me);
        // Every connection stuck in a statement means the database is stuck too.
        if (!me.handedOver.wait_for(lock, m_timeouts.statement, [&] { return me.conn != nullptr; })) {
            m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &me));
            throw StoreUnavailable("no database connection came free within " + milliseconds(m_timeouts.statement));
        }
        conn = me.conn;
    }
    lock.unlock();
    try {
        conn->reconnectIfLost();
    } catch (const StoreUnavailable &) {
        giveBack(conn);
        throw;
    }
    return Lease(*this, conn);
}

size_t PgPool::waiting()
{
    std::lock_guard lock(m_mutex);
    return m_waiters.size();
}

void PgPool::giveBack(PgConnection *conn)
{
    const bool reachable = conn->connected();
    const std::string why = reachable ? std::string() : conn->error();
    std::lock_guard lock(m_mutex);
    noteReachable(reachable, why);
    if (m_waiters.empty()) {
        m_free.push_back(conn);
        return;
    }
    Waiter *next = m_waiters.front();
    m_waiters.pop_front();
    next->conn = conn;
    next->handedOver.notify_one();
}

void PgPool::noteReachable(bool reachable, const std::string &why)
{
    if (m_unreachable == !reachable)
        return;
    m_unreachable = !reachable;
    if (reachable)
        std::fprintf(stderr, "kalvuno-service: PostgreSQL: reachable again\n");
    else
        std::fprintf(stderr, "kalvuno-service: PostgreSQL: unavailable, requests are answered 503 until it is back: %s\n",
                     why.c_str());
}

std::string likeEscape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace kalvuno::server
