/*
 * Grows a thread pool on demand: enqueue starts a detached worker when queued jobs outnumber idle
 * ones, and workers above the minimum exit after kIdleLifetime without work. One mutex guards the
 * queue and the counters; shutdown waits on m_gone until every worker has exited, and workers
 * finish the queued jobs before leaving.
 */
#include "WorkerPool.h"

#include <chrono>
#include <thread>

namespace kalvuno::server {

namespace {

// A worker beyond the minimum ends after this long without a job.
constexpr auto kIdleLifetime = std::chrono::seconds(10);

} // namespace

WorkerPool::WorkerPool(size_t minWorkers, size_t maxWorkers)
    : m_minWorkers(minWorkers), m_maxWorkers(std::max(minWorkers, maxWorkers))
{
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> job)
{
    std::unique_lock lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // Queued jobs beyond the idle workers would wait for a running one to end.
    if (m_jobs.size() > m_idle && m_workers < m_maxWorkers) {
        ++m_workers;
        // Counted as idle before the thread runs, so a second enqueue does not start another
        // worker for the same job.
        ++m_idle;
        std::thread([this] { work(); }).detach();
    }
    m_wake.notify_one();
}

void WorkerPool::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        // wait_for returns false only when the timeout passed with the queue still empty and no
        // shutdown.
        const bool woken = m_wake.wait_for(lock, kIdleLifetime, [this] { return !m_jobs.empty() || m_shutdown; });
        if (m_jobs.empty() && (m_shutdown || (!woken && m_workers > m_minWorkers)))
            break;
        if (m_jobs.empty())
            continue;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        --m_idle;
        lock.unlock();
        job();
        // The job and its captures are destroyed before the lock is taken again.
        job = nullptr;
        lock.lock();
        ++m_idle;
    }
    --m_idle;
    --m_workers;
    m_gone.notify_all();
}

void WorkerPool::shutdown()
{
    std::unique_lock lock(m_mutex);
    m_shutdown = true;
    m_wake.notify_all();
    m_gone.wait(lock, [this] { return m_workers == 0; });
}

} // namespace kalvuno::server
