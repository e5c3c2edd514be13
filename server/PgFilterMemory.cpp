/*
 * Keeps, under one mutex, a map from filter text to what was last learned of it and when. lookup
 * drops and misses an entry older than 10 seconds if common, 60 otherwise; remember replaces any
 * old entry, first clearing everything once 10,000 filters or 4,000,000 song seqs would be passed.
 * m_seqs holds the seq total, kept in step by erase.
 */
#include "PgFilterMemory.h"

namespace kalvuno::server {

namespace {

// A filter's commonness changes slowly; its songs are checked at every use.
constexpr auto kRememberCommon = std::chrono::seconds(10);
constexpr auto kRememberSongs = std::chrono::seconds(60);
constexpr size_t kRememberedFilters = 10000;
constexpr size_t kRememberedSeqs = 4'000'000; // 32 MB

} // namespace

std::optional<PgFilterMemory::Known> PgFilterMemory::lookup(const std::string &filter)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_known.find(filter);
    if (it == m_known.end())
        return std::nullopt;
    const Entry &e = it->second;
    // An entry stored 15 seconds ago is dropped here if common, returned otherwise.
    if (std::chrono::steady_clock::now() - e.when > (e.known.common ? kRememberCommon : kRememberSongs)) {
        erase(it);
        return std::nullopt;
    }
    return e.known;
}

void PgFilterMemory::forget(const std::string &filter)
{
    std::lock_guard lock(m_mutex);
    if (const auto it = m_known.find(filter); it != m_known.end())
        erase(it);
}

void PgFilterMemory::erase(std::unordered_map<std::string, Entry>::iterator it)
{
    // A null seqs pointer counts as zero songs, matching what remember added.
    m_seqs -= it->second.known.songs.seqs ? it->second.known.songs.seqs->size() : 0;
    m_known.erase(it);
}

void PgFilterMemory::remember(const std::string &filter, Known known)
{
    std::lock_guard lock(m_mutex);
    if (const auto it = m_known.find(filter); it != m_known.end())
        erase(it);
    const size_t seqs = known.songs.seqs ? known.songs.seqs->size() : 0;
    // Bounded: when full, everything is forgotten and read again as needed.
    if (m_known.size() >= kRememberedFilters || m_seqs + seqs > kRememberedSeqs) {
        // Clearing comes before adding, so an entry over 4,000,000 seqs is still stored, alone.
        m_known.clear();
        m_seqs = 0;
    }
    m_seqs += seqs;
    m_known[filter] = {std::move(known), std::chrono::steady_clock::now()};
}

} // namespace kalvuno::server
