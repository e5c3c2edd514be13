#include "OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>

namespace kalvuno::server {

namespace {

// Descriptors kept back from connections: a fixed part for the few files
// every service opens, and a share that grows with the limit for the
// database connections (up to 1,000 of them) and the files served at once.
constexpr size_t kFixedReserve = 64;
constexpr size_t kReserveShare = 16;

size_t kernelMaximum()
{
    std::ifstream in("/proc/sys/fs/nr_open");
    size_t n = 0;
    return in >> n ? n : 1 << 20;
}

} // namespace

size_t openFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    return limit.rlim_cur == RLIM_INFINITY ? kernelMaximum() : size_t(limit.rlim_cur);
}

size_t raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
        // An unlimited hard limit cannot be the soft one: the kernel's own ceiling can.
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(kernelMaximum()) : limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return openFileLimit();
}

size_t heldConnectionCap(size_t openFiles)
{
    const size_t reserve = kFixedReserve + openFiles / kReserveShare;
    return openFiles > 2 * reserve ? openFiles - reserve : std::max<size_t>(openFiles / 2, 1);
}

} // namespace kalvuno::server
