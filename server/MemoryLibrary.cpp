/*
 * Keeps the whole catalog in memory behind a shared_mutex and writes each change to the
 * CatalogStore before applying it in memory. When the file refuses a change, StoreUnavailable is
 * thrown and memory is left as the file is. Lookups and searches take the lock shared, while
 * changes and ID issuing take it alone. The constructor loads the songs and every issued ID,
 * building the prefix set that issueId checks and the access-ID map that accessIdByPrefix reads.
 */
#include "MemoryLibrary.h"

#include "RequestToken.h"
#include "ServiceClock.h"
#include "StoreUnavailable.h"

#include <algorithm>
#include <mutex>

namespace kalvuno::server {

namespace {

// The file did not take a change (disk full, read-only, locked by another
// program): the catalog in memory stays as the file is, and the client is
// told to try again rather than that the change failed for good.
[[noreturn]] void fileUnavailable(CatalogStore &disk)
{
    throw StoreUnavailable("cannot write the catalog file: " + disk.lastError());
}

} // namespace

// m_catalog is declared after m_options and m_disk, so both are ready when loadSongs runs. The
// refresh interval is set before the first refreshRanks.
MemoryLibrary::MemoryLibrary(CatalogStore &disk, Options options)
    : m_disk(disk), m_options(std::move(options)), m_catalog(disk.loadSongs())
{
    m_catalog.setRankRefreshSeconds(m_options.rankRefreshSeconds);
    // Work the ranks out now rather than in the first search.
    m_catalog.refreshRanks(weekOfDay(today()), nowSeconds());
    // Prefixes of both ID kinds go into the set, so a new ID never repeats any earlier prefix;
    // only access IDs go into the lookup map.
    for (const std::string &id : m_disk.loadIssuedIds()) {
        m_prefixes.insert(id.substr(0, 8));
        if (m_disk.isAccessId(id))
            m_accessByPrefix.emplace(id.substr(0, 8), id);
    }
}

int32_t MemoryLibrary::today() const { return m_options.today ? m_options.today() : todayDayNumber(); }

size_t MemoryLibrary::songCount()
{
    std::shared_lock lock(m_lock);
    return m_catalog.size();
}

// The week and time are taken once before locking. A stale check under the shared lock is repeated
// under the unique lock, since another thread may have refreshed the ranks between the two locks.
std::optional<std::string> MemoryLibrary::search(const SearchRequest &request, const std::string &hostPort)
{
    const int32_t week = weekOfDay(today());
    const int64_t now = nowSeconds();
    {
        std::shared_lock lock(m_lock);
        if (!m_catalog.ranksStale(week, now))
            return m_catalog.answer(m_catalog.search(request, threadRandom()), hostPort);
    }
    std::unique_lock lock(m_lock);
    if (m_catalog.ranksStale(week, now))
        m_catalog.refreshRanks(week, now);
    return m_catalog.answer(m_catalog.search(request, threadRandom()), hostPort);
}

// Songs are copied out while the shared lock is held, so the caller keeps nothing that points into
// the catalog.
std::vector<Song> MemoryLibrary::newest(Kind kind, int max)
{
    SearchRequest request;
    request.max = max;
    request.order = SearchRequest::Order::New;
    request.kind = kind;
    std::vector<Song> songs;
    std::shared_lock lock(m_lock);
    for (uint32_t i : m_catalog.search(request, threadRandom()))
        songs.push_back(m_catalog.song(i));
    return songs;
}

std::vector<Song> MemoryLibrary::songsWithHome(const std::string &home, int max)
{
    std::vector<Song> songs;
    {
        std::shared_lock lock(m_lock);
        for (uint32_t i : m_catalog.findByHome(home))
            if (m_catalog.song(i).visible())
                songs.push_back(m_catalog.song(i));
    }
    // Newest first. On equal times, library songs come before web ones, since false sorts before
    // true. A negative max is treated as zero and leaves the list empty.
    std::sort(songs.begin(), songs.end(), [](const Song &a, const Song &b) {
        return a.added != b.added ? a.added > b.added : a.web < b.web;
    });
    if (songs.size() > size_t(std::max(max, 0)))
        songs.resize(size_t(std::max(max, 0)));
    return songs;
}

// Draws again until the prefix is new. If the file write fails, the prefix is released so a later
// call can use it, and then the call throws.
std::string MemoryLibrary::issueId(IdKind kind)
{
    std::unique_lock lock(m_lock);
    std::string id;
    do
        id = randomId();
    while (!m_prefixes.insert(id.substr(0, 8)).second);
    if (!(kind == IdKind::Access ? m_disk.addAccessId(id) : m_disk.addSongId(id))) {
        m_prefixes.erase(id.substr(0, 8));
        fileUnavailable(m_disk);
    }
    if (kind == IdKind::Access)
        m_accessByPrefix.emplace(id.substr(0, 8), id);
    return id;
}

std::optional<std::string> MemoryLibrary::accessIdByPrefix(const std::string &prefix)
{
    std::shared_lock lock(m_lock);
    const auto it = m_accessByPrefix.find(prefix);
    return it == m_accessByPrefix.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::string> MemoryLibrary::songIdByPrefix(const std::string &prefix)
{
    std::shared_lock lock(m_lock);
    const int i = m_catalog.findByIdPrefix(prefix);
    return i < 0 ? std::nullopt : std::optional(m_catalog.song(uint32_t(i)).id);
}

// The home and media pair must exist even when all is set; all then widens the change to every
// song of that home. Keys are collected first, and each one is written to disk and then marked in
// memory.
LibraryStore::Outcome MemoryLibrary::hide(const std::string &home, const std::string &media, bool all)
{
    std::unique_lock lock(m_lock);
    const std::vector<uint32_t> found = m_catalog.findByHomeAndMedia(home, media, {});
    if (found.empty())
        return Outcome::NotFound;
    std::vector<std::string> keys;
    for (uint32_t i : all ? m_catalog.findByHome(home) : found)
        keys.push_back(storeKey(m_catalog.song(i)));
    for (const std::string &key : keys) {
        if (!m_disk.setHidden(key))
            fileUnavailable(m_disk);
        m_catalog.setHidden(uint32_t(m_catalog.findByKey(key, {})));
    }
    return Outcome::Done;
}

LibraryStore::Outcome MemoryLibrary::markMissing(const std::string &key)
{
    std::unique_lock lock(m_lock);
    const int i = m_catalog.findByKey(key, {});
    if (i < 0)
        return Outcome::NotFound;
    if (!m_disk.setMissing(storeKey(m_catalog.song(uint32_t(i)))))
        fileUnavailable(m_disk);
    m_catalog.setMissing(uint32_t(i));
    return Outcome::Done;
}

// Web entries answer NotFound, so only library songs collect plays.
LibraryStore::Outcome MemoryLibrary::addPlay(const std::string &songId, int32_t week)
{
    std::unique_lock lock(m_lock);
    const int i = m_catalog.findByKey(songId, {});
    if (i < 0 || m_catalog.song(uint32_t(i)).web)
        return Outcome::NotFound;
    if (!m_disk.addPlay(songId, week))
        fileUnavailable(m_disk);
    m_catalog.addPlay(uint32_t(i), week);
    return Outcome::Done;
}

// Every ID is checked before anything changes. A failed owner lookup means the ID was never
// issued, and an empty owner means it is issued but still unclaimed, which is accepted.
// keepEarlierState then carries plays and marks over from the owner's current songs before the
// write.
LibraryStore::Outcome MemoryLibrary::replaceSongsOf(const std::string &owner, std::vector<Song> songs,
                                                    std::string &refusedId)
{
    std::unique_lock lock(m_lock);
    for (const Song &s : songs) {
        std::string idOwner;
        if (!m_disk.songIdOwner(s.id, idOwner) || (!idOwner.empty() && idOwner != owner)) {
            refusedId = s.id;
            return Outcome::Refused;
        }
    }
    std::vector<Song> earlier;
    for (uint32_t i : m_catalog.songsOf(owner))
        earlier.push_back(m_catalog.song(i));
    keepEarlierState(songs, earlier);
    if (!m_disk.replaceSongsOf(owner, songs))
        fileUnavailable(m_disk);
    m_catalog.replaceSongsOf(owner, std::move(songs));
    return Outcome::Done;
}

} // namespace kalvuno::server
