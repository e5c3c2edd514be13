/*
 * Starts playing a playlist's first song before the main window exists, when the command line and
 * settings show what the window will play first, and later hands that running player to the window
 * or stops it. predictedFirstSong decides the location, forArguments creates the watched player,
 * and takeFor gives it away only for the same location. ChangeRelay sits between the player's
 * change callback and its eventual receiver: before takeFor it only wakes waitWhileOpening,
 * afterwards it also calls the window's callback.
 */
#include "EarlyStart.h"

#include "AppPaths.h"
#include "CommandLine.h"
#include "Configuration.h"
#include "CurrentPlaylist.h"
#include "IniFile.h"
#include "MediaLocation.h"
#include "SingleInstance.h"
#include "TPlayGst.h"

#include <QFileInfo>
#include <utility>

namespace kalvuno {

QString playLocation(const QString &mp3, const QString &copy, const QString &downloadFolder)
{
    if (copy.isEmpty() || downloadFolder.isEmpty())
        return mp3;
    // The folder is prepended without adding a separator, and backslashes become slashes: folder
    // "/home/u/dl/" with copy "x\a.mp3" gives "/home/u/dl/x/a.mp3", used only if that file exists.
    QString path = downloadFolder + copy;
    path.replace(u'\\', u'/');
    return QFileInfo::exists(path) ? path : mp3;
}

QString predictedFirstSong(const QStringList &arguments, const AppPaths &paths, const QString &instanceFolder)
{
    const CommandLine line = parseCommandLine(arguments);
    if (line.runBeside || line.files.isEmpty())
        return {};
    // The toolkit takes its own switches ("-platform", "-style") out of the
    // arguments the window sees: with one here, the two could differ.
    for (const QString &argument : arguments)
        if (argument.startsWith(u'-') && !isSwitch(argument))
            return {};
    // Only a first file that the window would open as a playlist is played early.
    const PendingListAction action = pendingActionForFile(line.files.first());
    if (action.code != PendingListAction::OpenPlaylist)
        return {};
    // A running instance is closed first, and may still be playing.
    if (SingleInstance::mayBeRunning(instanceFolder))
        return {};
    Configuration config(paths.configuration);
    if (config.read(keys::Setup) == 0)
        return {};
    // A list left behind by a run that did not end normally is played first.
    if (!IniFile(paths.currentList).sectionNames().isEmpty())
        return {};
    const IniFile list(action.path);
    const QStringList keys = list.sectionNames();
    if (keys.isEmpty())
        return {};
    // The song's location and its downloaded copy are both looked up by the first section's name,
    // in the list itself and in the settings' DownLoad section.
    const QString location = playLocation(list.readString(keys.first(), u"MP3"),
                                          config.file().readString(keys::kDownloadedCopies, keys.first()), config.read(keys::Download));
    // Video waits for the window it is shown in.
    const QString extension = TPlayGst::extensionOf(location);
    // Anything that is not a local file also waits for the window.
    if (MediaLocation::of(location).kind != MediaLocation::Kind::LocalFile || extension == u".AVI" || extension == u".MPG")
        return {};
    return location;
}

void ChangeRelay::ring()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The callback runs under the lock, so attach cannot swap it mid-call, and waiters are woken
    // whether or not a callback is attached.
    if (m_to)
        m_to();
    m_rung.notify_all();
}

bool ChangeRelay::waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Returns the final value of done: false when the limit passed with it still false.
    return m_rung.wait_for(lock, limit, done);
}

void ChangeRelay::attach(std::function<void()> to)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_to = std::move(to);
}

EarlyStart::EarlyStart(QString location, std::shared_ptr<TPlay> player, std::shared_ptr<ChangeRelay> relay)
    : m_location(std::move(location)), m_player(std::move(player)), m_relay(std::move(relay))
{
}

EarlyStart::~EarlyStart() { drop(); }

EarlyStart &EarlyStart::operator=(EarlyStart &&other)
{
    if (this != &other) {
        // The player held before the move is stopped first rather than left running without an
        // owner.
        drop();
        m_location = std::move(other.m_location);
        m_player = std::move(other.m_player);
        m_relay = std::move(other.m_relay);
    }
    return *this;
}

EarlyStart EarlyStart::forArguments(const QStringList &arguments, const AppPaths &paths, const QString &instanceFolder)
{
    const QString location = predictedFirstSong(arguments, paths, instanceFolder);
    if (location.isEmpty())
        return {};
    // It plays before the window has read the settings: at their volume.
    TPlay::setVolume(Configuration(paths.configuration).read(keys::Volume) / 100.0);
    auto relay = std::make_shared<ChangeRelay>();
    // The callback holds its own share of the relay, so the relay stays alive after this object
    // lets go of it in takeFor.
    auto player = TPlay::createWatched<TPlayGst>([relay] { relay->ring(); }, location);
    return EarlyStart(location, std::move(player), std::move(relay));
}

std::shared_ptr<TPlay> EarlyStart::takeFor(const QString &location, std::function<void()> changed)
{
    // A different location means the prediction was wrong: the early player is stopped and the
    // caller gets null.
    if (!m_player || location != m_location) {
        drop();
        return nullptr;
    }
    // From here on every change the player reports reaches changed; earlier ones only woke
    // waiters.
    m_relay->attach(std::move(changed));
    m_relay.reset();
    return std::exchange(m_player, nullptr);
}

bool EarlyStart::opening() const { return m_player && m_player->opening(); }

void EarlyStart::waitWhileOpening(std::chrono::milliseconds limit) const
{
    // After takeFor the relay is gone and this returns at once; otherwise the predicate is checked
    // each time the player rings, until it stops opening or the limit passes.
    if (m_relay)
        m_relay->waitUntil([this] { return !opening(); }, limit);
}

void EarlyStart::drop()
{
    // Stopped before the pointer is released, so a player still shared elsewhere does not keep
    // playing.
    if (m_player)
        m_player->terminate();
    m_player.reset();
    m_relay.reset();
}

} // namespace kalvuno
