/*
 * Runs each player on a detached thread that holds a shared pointer to it until the medium is
 * closed. A process-wide count of open players lets waitForAllClosed wait for them. Other threads
 * reach a player through its command queue, the terminate, release and wake flags, and the shared
 * volume, all guarded by m_lock and signalled through m_wakeUp. Execute may prepare and wait for
 * release, then opens and runs one pass per interval until terminated, closing at the end.
 */
#include "TPlay.h"

#include "SeekText.h"
#include "VideoSurface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>

namespace {

// The players still open. A player's thread is detached and may end after
// main() has returned (one that would not close in time), when objects with
// static storage are gone: so this one is never destroyed.
struct LivePlayers {
    std::mutex lock;
    std::condition_variable changed;
    // Raised in start() before the thread exists, so waitForAllClosed cannot see zero while a
    // started player has yet to run.
    int count = 0;
};

LivePlayers &live()
{
    static LivePlayers *const players = new LivePlayers;
    return *players;
}

} // namespace

// Shared by every player and read again at each wait.
std::atomic<int> TPlay::s_passIntervalMs{kPlayerPassMs};
std::atomic<double> TPlay::s_volume{1.0};

void TPlay::setVolume(double volume)
{
    // A NaN would pass through clamp unchanged, so it is dropped and the volume kept. Otherwise
    // 1.5 becomes 1.0 and -0.2 becomes 0.0.
    if (!std::isnan(volume))
        s_volume = std::clamp(volume, 0.0, 1.0);
}

void TPlay::followVolume()
{
    // ApplyVolume runs only when the shared value differs from the last one applied, not on every
    // pass.
    if (const double volume = s_volume.load(); volume != m_appliedVolume) {
        m_appliedVolume = volume;
        ApplyVolume(volume);
    }
}

TPlay::TPlay(QString fileName) : FileName(std::move(fileName)) {}

TPlay::~TPlay() = default;

void TPlay::start(std::shared_ptr<TPlay> self)
{
    LivePlayers &players = live();
    {
        std::lock_guard<std::mutex> lock(players.lock);
        ++players.count;
    }
    // The thread keeps the player alive until it has closed the medium.
    std::thread([self = std::move(self), &players]() mutable {
        self->Execute();
        // The player is released before the count drops, so it is gone by the time a waiter sees
        // zero.
        self.reset();
        std::lock_guard<std::mutex> lock(players.lock);
        --players.count;
        players.changed.notify_all();
    }).detach();
}

void TPlay::addCommand(const QString &command)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Commands.append(command);
    }
    m_wakeUp.notify_one();
}

void TPlay::terminate()
{
    {
        // Under the lock, so that a thread about to wait cannot miss it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_terminated = true;
    }
    m_wakeUp.notify_one();
}

void TPlay::release()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held = false;
    }
    m_wakeUp.notify_one();
}

bool TPlay::held() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_held;
}

bool TPlay::waitForRelease()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits with no timeout. It returns false when terminated, and Execute then skips Open.
    m_wakeUp.wait(lock, [this] { return m_terminated || !m_held; });
    return !m_terminated;
}

void TPlay::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Makes the pass wait end early. It is cleared after the wait, so one wake ends one wait.
        m_wakeRequested = true;
    }
    m_wakeUp.notify_one();
}

int TPlay::pendingCommands() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(Commands.size());
}

void TPlay::ApplyVideoSize(int) {}

bool TPlay::runNextCommand()
{
    QString command;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (Commands.isEmpty())
            return false;
        // The command is copied and stays queued while it runs, unlocked. pendingCommands
        // therefore counts it until it is removed. An unknown command is removed without effect.
        command = Commands.first();
    }
    double fraction = 0;
    if (command == u"Pause")
        Pause();
    else if (command == u"Resume")
        Resume();
    else if (parseSeekCommand(command, fraction))
        Seek(fraction);
    std::lock_guard<std::mutex> lock(m_lock);
    Commands.removeFirst();
    return true;
}

bool TPlay::opening() const
{
    // Still opening means State is 0, with no failure, no end reached (Position below 1.0), and no
    // termination.
    return State.load() == 0 && Failure.load() == kalvuno::OpenFailure::None && Position.load() < 1.0
        && !m_terminated.load();
}

TPlay::Shown TPlay::shown() const { return {State.load(), Seeked.load(), Position.load() >= 1.0}; }

void TPlay::waitForNextPass()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Waits at most the pass interval. It returns early on terminate, a wake, or a queued command.
    m_wakeUp.wait_for(lock, std::chrono::milliseconds(s_passIntervalMs.load()),
                      [this] { return m_terminated || m_wakeRequested || !Commands.isEmpty(); });
    m_wakeRequested = false;
}

void TPlay::Execute()
{
    Shown before = shown();
    m_appliedVolume = s_volume.load();
    const bool prepared = held();
    if (prepared)
        Prepare();
    if (!prepared || waitForRelease()) {
        // A prepared medium heard nothing yet: it plays at today's volume.
        followVolume();
        Open();
    }
    while (!m_terminated) {
        followVolume();
        if (VideoSurfaceHandle *surface = videoSurface(); surface && surface->takeResizePending())
            ApplyVideoSize(0);
        runNextCommand();
        // What the medium reported first, so that an end it told of shows in this pass.
        DispatchEvents();
        const int64_t duration = Duration;
        // A position of 30 in a Duration of 120 gives 0.25. A zero duration counts as the end,
        // which shown() reports as ended.
        Position = duration == 0 ? 1.0 : double(GetPosition()) / double(duration);
        if (const Shown now = shown(); !(now == before)) {
            before = now;
            if (m_changed)
                m_changed();
        }
        waitForNextPass();
    }
    Close();
    // A last callback after Close lets observers see the closed player.
    if (m_changed)
        m_changed();
}

bool TPlay::waitForAllClosed(int timeoutMs)
{
    LivePlayers &players = live();
    std::unique_lock<std::mutex> lock(players.lock);
    // Returns false when the timeout passes with players still open.
    return players.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&players] { return players.count == 0; });
}

int TPlay::livePlayers()
{
    LivePlayers &players = live();
    std::lock_guard<std::mutex> lock(players.lock);
    return players.count;
}

QString TPlay::seekCommand(double fraction) { return QStringLiteral("Seek") + seekFractionText(fraction); }

bool TPlay::parseSeekCommand(const QString &command, double &fraction)
{
    if (!command.startsWith(u"Seek"))
        return false;
    // "Seek0.5" gives "0.5". At most 100 characters after "Seek" are read, and on failure fraction
    // is left untouched.
    const std::optional<double> value = parseSeekFraction(QStringView(command).mid(4, 100));
    if (!value)
        return false;
    fraction = *value;
    return true;
}
