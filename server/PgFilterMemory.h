#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kalvuno::server {

// What this process knows of the filters searched lately: that one matches
// many songs (for a few seconds), or which songs a rarer one matches, newest
// first, as of a generation of the catalog. A search uses remembered songs
// only in a statement that finds the catalog still at that generation, so
// what it finds never depends on what is remembered; a stale entry costs
// time only.
class PgFilterMemory
{
public:
    struct Songs
    {
        int64_t generation = 0;
        std::shared_ptr<const std::vector<int64_t>> seqs;
    };
    struct Known
    {
        bool common = false;
        Songs songs; // when not common
    };

    std::optional<Known> lookup(const std::string &filter);
    void remember(const std::string &filter, Known known);
    void forget(const std::string &filter);

private:
    struct Entry
    {
        Known known;
        std::chrono::steady_clock::time_point when;
    };
    void erase(std::unordered_map<std::string, Entry>::iterator it);

    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_known;
    size_t m_seqs = 0; // songs remembered over all entries
};

} // namespace kalvuno::server
