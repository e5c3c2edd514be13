// Requests that wait for one of the service's database connections.
#include "PgConnection.h"
#include "StoreUnderTest.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace kalvuno::server;

namespace {

// A connection that frees up goes to the request that has waited longest,
// even when a new request comes at that very moment: under load, one that
// lost every race would wait for many that came after it.
TEST(PgPool, WaitingRequestsAreServedInTheOrderTheyCame)
{
    StoreUnderTest store(StoreKind::Postgres);
    REQUIRE_STORE(store);
    PgPool pool(store.location(), 1);
    ASSERT_TRUE(pool.ok()) << pool.error();
    std::mutex mutex;
    std::vector<int> served;
    const auto serve = [&](int who) {
        PgPool::Lease lease = pool.take();
        std::lock_guard lock(mutex);
        served.push_back(who);
    };
    std::vector<std::thread> waiters;
    {
        const PgPool::Lease held = pool.take();
        for (int who = 0; who < 3; ++who) {
            waiters.emplace_back(serve, who);
            while (pool.waiting() != size_t(who) + 1)
                std::this_thread::yield();
        }
    }
    serve(3); // comes as the connection frees up
    for (std::thread &t : waiters)
        t.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3}));
}

} // namespace
