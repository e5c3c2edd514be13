/*
 * Rations play-count reports. admit hashes the whole report to a 128-bit Blake2s digest and joins
 * client and song into a window key. Then, under one mutex, it expires both sets against the
 * injected clock, refuses a digest it has seen, records it, and refuses a pair whose window is
 * still open before opening one. withdraw erases both entries so the same report can be admitted
 * again. Each ExpiringSet pairs a key-to-expiry map with a deque in insertion order, and a set
 * built with max 0 stores nothing.
 */
#include "PlayCountGuard.h"

#include <QCryptographicHash>

#include <algorithm>

namespace kalvuno::server {

template <class Key, class Hash> void PlayCountGuard::ExpiringSet<Key, Hash>::insert(const Key &key, int64_t until)
{
    // A set of max 0 never holds a key, so contains is always false; that is how the constructor
    // turns off replay refusal or windows.
    if (m_max == 0)
        return;
    // The cap counts deque entries, which may include erased or overwritten keys, so eviction can
    // start while the map is below the cap.
    while (m_byAge.size() >= m_max)
        dropOldest();
    // Inserting a key again overwrites its expiry; its older deque entry then no longer matches,
    // and dropOldest leaves the map alone.
    m_until[key] = until;
    m_byAge.emplace_back(key, until);
}

template <class Key, class Hash> void PlayCountGuard::ExpiringSet<Key, Hash>::dropOldest()
{
    // Example: key A inserted until 10, then again until 20; popping (A,10) sees 20 in the map and
    // keeps A.
    const auto &[key, until] = m_byAge.front();
    // The key may have been erased, or inserted again later.
    if (const auto it = m_until.find(key); it != m_until.end() && it->second == until)
        m_until.erase(it);
    m_byAge.pop_front();
}

template <class Key, class Hash> void PlayCountGuard::ExpiringSet<Key, Hash>::expire(int64_t now)
{
    // Entries share a lifetime and the clock never goes back, so expiries grow along the deque and
    // the scan stops at the first live one.
    while (!m_byAge.empty() && m_byAge.front().second <= now)
        dropOldest();
}

PlayCountGuard::PlayCountGuard(Rules rules, Clock nowMs)
    : m_rules(rules)
    , m_now(std::move(nowMs))
    , m_tokens(rules.refuseReplays ? rules.maxTokens : 0)
    , m_windows(rules.windowSeconds > 0 ? rules.maxWindows : 0)
{
}

PlayCountGuard::Token PlayCountGuard::reportKey(std::string_view report)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(report.data(), qsizetype(report.size())),
                                                       QCryptographicHash::Blake2s_128);
    Token key {};
    std::copy_n(digest.constData(), std::min(size_t(digest.size()), key.size()), key.begin());
    return key;
}

std::string PlayCountGuard::windowKey(const std::string &client, const std::string &songId)
{
    return client + '\n' + songId;
}

PlayCountGuard::Verdict PlayCountGuard::admit(
    const std::string &client, const std::string &songId, std::string_view report)
{
    // Hashing and key building happen before the lock, keeping the critical section short.
    const Token reportId = reportKey(report);
    const std::string window = windowKey(client, songId);
    std::lock_guard<std::mutex> lock(m_lock);
    const int64_t now = m_now();
    m_tokens.expire(now);
    m_windows.expire(now);
    if (m_tokens.contains(reportId))
        return Verdict::Replayed;
    // Recorded before the window check, so a report refused as TooSoon is refused as Replayed if
    // it comes again.
    m_tokens.insert(reportId, now + kTokenLifetimeMs);
    if (m_windows.contains(window))
        return Verdict::TooSoon;
    // Widened to int64 before multiplying, so a large windowSeconds cannot overflow 32 bits.
    m_windows.insert(window, now + int64_t(m_rules.windowSeconds) * 1000);
    return Verdict::Count;
}

void PlayCountGuard::withdraw(const std::string &client, const std::string &songId, std::string_view report)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Only the maps are erased; the stale deque entries are skipped when they reach the front.
    m_tokens.erase(reportKey(report));
    m_windows.erase(windowKey(client, songId));
}

size_t PlayCountGuard::tokensRemembered() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_tokens.size();
}

size_t PlayCountGuard::windowsRemembered() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_windows.size();
}

} // namespace kalvuno::server
