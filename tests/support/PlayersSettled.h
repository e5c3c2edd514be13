#pragma once

// The end of a test program that ran real players. A player's thread is
// detached, and GStreamer keeps pools of threads of its own; the leak check
// at exit stops every thread to scan it, and a thread that ends at that
// moment makes the check itself crash. So the program ends only once every
// player has closed, GStreamer has joined its threads and the number of
// threads has held still.
#include "TPlay.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace kalvuno::test {

inline int threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

inline int endAfterPlayersSettled(int result)
{
    using namespace std::chrono;
    if (!TPlay::waitForAllClosed(30000)) {
        // Leave GStreamer alone: a player is still using it.
        std::fprintf(stderr, "players still open at the end of the tests\n");
        return result == 0 ? 1 : result;
    }
    if (gst_is_initialized())
        gst_deinit();
    // Settled: the same count three looks in a row, 50 ms apart; at most 10 s.
    const auto end = steady_clock::now() + seconds(10);
    int same = 0;
    for (int last = threadCount(); same < 3 && steady_clock::now() < end;) {
        std::this_thread::sleep_for(milliseconds(50));
        const int now = threadCount();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return result;
}

} // namespace kalvuno::test
