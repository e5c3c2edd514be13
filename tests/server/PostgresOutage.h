#pragma once

// A PostgreSQL server of one test's own, which the test may hang (SIGSTOP of
// the postmaster and every backend) or stop outright and then bring back.
// Not the shared scratch server: the other tests' databases stay reachable.
#include "CommandOutput.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kalvuno::server {

class PostgresOutage
{
public:
    PostgresOutage() { m_url = script("start"); }
    ~PostgresOutage()
    {
        resume(); // never leave a stopped server behind
        if (!m_url.empty() || m_down)
            script("stop");
    }
    PostgresOutage(const PostgresOutage &) = delete;
    PostgresOutage &operator=(const PostgresOutage &) = delete;

    // Empty when the server binaries are missing or it would not start; why() says which.
    const std::string &url() const { return m_url; }
    const std::string &why() const { return m_why; }
    bool binariesMissing() const { return m_missing; }

    // Every process of the server stops where it is, as a machine that
    // froze: connections stay open and nothing answers.
    void hang()
    {
        m_hung = processes();
        for (pid_t pid : m_hung)
            kill(pid, SIGSTOP);
    }
    void resume()
    {
        for (pid_t pid : m_hung)
            kill(pid, SIGCONT);
        m_hung.clear();
    }
    // The server shuts down as for maintenance, and comes back with its data.
    void stop()
    {
        script("stop");
        m_down = true;
    }
    bool start()
    {
        m_down = false;
        return script("start") == m_url;
    }

private:
    std::string dir() const { return m_tmp.path("pg").toStdString(); }

    // The postmaster and its children.
    std::vector<pid_t> processes() const
    {
        std::vector<pid_t> pids;
        std::ifstream pidFile(dir() + "/data/postmaster.pid");
        pid_t postmaster = 0;
        if (!(pidFile >> postmaster) || postmaster <= 0)
            return pids;
        pids.push_back(postmaster);
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            char state = 0;
            pid_t parent = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster)
                pids.push_back(pid_t(std::stol(line)));
        }
        return pids;
    }

    std::string script(const std::string &action)
    {
        const std::string command = KALVUNO_SCRIPTS_DIR "/pg-scratch.sh " + action + " '" + dir() + "' 2>&1";
        const auto [status, text] = test::runCommand(command);
        if (action != "start")
            return {};
        m_missing = WIFEXITED(status) && WEXITSTATUS(status) == 77;
        const size_t at = text.rfind("postgresql://");
        if (status != 0 || at == std::string::npos) {
            m_why = text;
            return {};
        }
        return text.substr(at);
    }

    TempDir m_tmp;
    std::string m_url;
    std::string m_why;
    bool m_missing = false;
    bool m_down = false;
    std::vector<pid_t> m_hung;
};

// The server hangs for the object's lifetime, whatever way the test leaves.
class HungPostgres
{
public:
    explicit HungPostgres(PostgresOutage &server) : m_server(server) { m_server.hang(); }
    ~HungPostgres() { m_server.resume(); }
    HungPostgres(const HungPostgres &) = delete;
    HungPostgres &operator=(const HungPostgres &) = delete;

private:
    PostgresOutage &m_server;
};

#define REQUIRE_OUTAGE_SERVER(server)                                                                                  \
    do {                                                                                                               \
        if ((server).binariesMissing())                                                                                \
            GTEST_SKIP() << "PostgreSQL server binaries missing: " << (server).why();                                  \
        ASSERT_NE((server).url(), "") << (server).why();                                                               \
    } while (false)

} // namespace kalvuno::server
