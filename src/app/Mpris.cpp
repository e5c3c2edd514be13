/*
 * Exposes the player on the session bus at the MPRIS 2 object path. Mpris owns two adaptors,
 * MprisRoot for the media-player interface and MprisPlayer for the player interface, created as
 * its children so that registering this one object publishes both. Property reads go straight to
 * the window's playback and playlist, while commands that change state are queued through the
 * window's whenIdle instead of running inside the bus call. publishChanges compares status, loop
 * mode, track key, length and volume with what it last announced and sends one PropertiesChanged
 * signal holding only what differs. Bus positions are microseconds, got by dividing the player's
 * Duration by 10.
 */
#include "Mpris.h"

#include "PlaylistPanel.h"
#include "TPlay.h"
#include "MainWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

using namespace kalvuno;

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

Mpris::Mpris(TFo_Kalvuno &window) : QObject(&window), m_window(window)
{
    // The adaptors are children of this object; findChild later reaches the player adaptor, and
    // QDBusAbstractAdaptor exposes both on whatever path this object is registered at.
    new MprisRoot(this);
    new MprisPlayer(this);
}

Mpris::~Mpris()
{
    // Only an instance that registered removes its path and name, so a failed start leaves another
    // instance's name alone.
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kObjectPath);
        bus.unregisterService(m_busName);
    }
}

bool Mpris::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    m_busName = QStringLiteral("org.mpris.MediaPlayer2.kalvuno");
    // A "/test" instance running beside another takes a name of its own.
    if (bus.interface()->isServiceRegistered(m_busName))
        m_busName += QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    // A failed name registration leaves m_registered false, so publishChanges stays silent and the
    // destructor unregisters nothing.
    if (!bus.registerService(m_busName))
        return false;
    m_registered = bus.registerObject(kObjectPath, this);
    // The empty service string matches OpenUri signals from any sender on that path and interface.
    if (m_registered)
        bus.connect(QString(), kObjectPath, kPlayerInterface, QStringLiteral("OpenUri"), this,
                    SLOT(openUriSignal(QString)));
    return m_registered;
}

void Mpris::openUriSignal(const QString &uri)
{
    if (auto *player = findChild<MprisPlayer *>())
        player->OpenUri(uri);
}

bool Mpris::hasPlayer() const { return bool(m_window.playback().player()); }

QString Mpris::playbackStatus() const
{
    const auto player = m_window.playback().player();
    if (!player)
        return QStringLiteral("Stopped");
    // Any existing player not in State 2 reports Playing, including one in state 0 that is still
    // opening.
    return player->State == 2 ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

QString Mpris::loopStatus() const { return loopStatusOf(m_window.playback().repeatMode); }

void Mpris::setLoopStatus(const QString &status)
{
    // Writing the setting may fail and say so in a box: as a command.
    m_window.whenIdle([this, status] {
        // The mode is read when the command runs, not when the property was written, so a change
        // made in between is taken into account.
        const int current = m_window.playback().repeatMode;
        // An unknown status string makes repeatModeForLoopStatus return the current mode, so
        // nothing is clicked.
        if (const int wanted = repeatModeForLoopStatus(status, current); wanted != current)
            m_window.MS_RepeatClick(wanted);
    });
}

double Mpris::volume() const { return m_window.playback().volumePercent() / 100.0; }

void Mpris::setVolume(double volume)
{
    // Writing the setting may fail and say so in a box: as a command.
    m_window.whenIdle([this, volume] {
        // The bus value is clamped to 0..1 and rounded, e.g. 0.456 becomes 46 percent; NaN keeps
        // the current volume.
        m_window.changeVolume(volumePercentFor(volume, m_window.playback().volumePercent()));
    });
}

QVariantMap Mpris::metadata() const
{
    const QString key = m_window.playback().currentKey();
    const CurrentPlaylist &list = m_window.playlist();
    const int index = key.isEmpty() ? -1 : list.indexOf(key);
    // Without a player or without the current key in the list, only the NoTrack id is sent.
    if (index < 0 || !hasPlayer())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"))}};
    // The MD5 hex of the entry key gives the same object path for the same entry each time, and
    // its characters are all valid in a D-Bus path.
    const QByteArray id = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex();
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/kalvuno/Track/t") + QString::fromLatin1(id))));
    m.insert(QStringLiteral("xesam:title"), list.value(index, u"Title"));
    // Artist and genre go out as lists with one value each.
    m.insert(QStringLiteral("xesam:artist"), QStringList{list.value(index, u"Artist")});
    m.insert(QStringLiteral("xesam:genre"), QStringList{list.value(index, u"Genre")});
    m.insert(QStringLiteral("xesam:url"), list.value(index, u"MP3"));
    if (const auto player = m_window.playback().player(); player && player->Duration > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(player->Duration / 10));
    return m;
}

qlonglong Mpris::positionUs() const
{
    const auto player = m_window.playback().player();
    if (!player || player->Duration <= 0)
        return 0;
    // Position is a fraction of the length: 0.25 of Duration 1,800,000,000 gives 45,000,000 µs.
    return qlonglong(player->Position.load() * double(player->Duration.load()) / 10.0);
}

void Mpris::publishChanges()
{
    if (!m_registered)
        return;
    // Cheap to gather every tick; the metadata is built only when these moved.
    const auto player = m_window.playback().player();
    const QString status = playbackStatus();
    const QString loop = loopStatus();
    const QString key = player ? m_window.playback().currentKey() : QString();
    // The length is tracked so the metadata is sent again once an opening player learns its
    // duration.
    const qint64 length = player ? qint64(player->Duration.load()) : 0;
    const int volume = m_window.playback().volumePercent();
    // The starting values -1 for length and volume never match, so the first registered call
    // always publishes.
    if (status == m_status && loop == m_loop && key == m_key && length == m_length && volume == m_volume)
        return;
    QVariantMap changed;
    if (status != m_status)
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    if (loop != m_loop)
        changed.insert(QStringLiteral("LoopStatus"), loop);
    if (key != m_key || length != m_length)
        changed.insert(QStringLiteral("Metadata"), metadata());
    if (volume != m_volume)
        changed.insert(QStringLiteral("Volume"), volume / 100.0);
    // The new values are stored before sending, so a change is announced once.
    m_status = status;
    m_loop = loop;
    m_key = key;
    m_length = length;
    m_volume = volume;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The three arguments are the interface, the changed properties and an empty list of
    // invalidated ones.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void Mpris::announceSeek(qlonglong positionUs)
{
    if (auto *player = findChild<MprisPlayer *>())
        emit player->Seeked(positionUs);
}

MprisRoot::MprisRoot(Mpris *mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

QStringList MprisRoot::supportedMimeTypes() const
{
    return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"), QStringLiteral("audio/midi"),
            QStringLiteral("video/mpeg"), QStringLiteral("video/x-msvideo")};
}

void MprisRoot::Raise() { m_mpris->window().restoreFromTray(); }

// The close runs once the call has been answered, so the caller never waits
// for the close work.
void MprisRoot::Quit() { QTimer::singleShot(0, &m_mpris->window(), &TFo_Kalvuno::requestClose); }

MprisPlayer::MprisPlayer(Mpris *mpris) : QDBusAbstractAdaptor(mpris), m_mpris(mpris) {}

// Commands act like the program's own buttons, but never under a tick, a
// message box or a request that is still on the stack: they wait for those.
void MprisPlayer::Next()
{
    // The lambda captures the Mpris pointer, and the step runs only when the window is idle.
    m_mpris->window().whenIdle([m = m_mpris] { m->window().playback().stepSelection(+1); });
}

void MprisPlayer::Previous()
{
    m_mpris->window().whenIdle([m = m_mpris] { m->window().playback().stepSelection(-1); });
}

void MprisPlayer::Pause()
{
    m_mpris->window().whenIdle([m = m_mpris] {
        // The status is read when the command runs; a stopped or already paused player is left
        // alone.
        if (m->playbackStatus() == u"Playing")
            m->window().playback().PausePlayback();
    });
}

void MprisPlayer::PlayPause()
{
    m_mpris->window().whenIdle([m = m_mpris] { m->window().playback().playOrPause(); });
}

void MprisPlayer::Stop()
{
    m_mpris->window().whenIdle([m = m_mpris] { m->window().playback().StopPlayback(); });
}

void MprisPlayer::Play()
{
    m_mpris->window().whenIdle([m = m_mpris] {
        // Only when not playing: a paused entry resumes, a stopped one starts the selected entry,
        // a playing one is untouched.
        if (m->playbackStatus() != u"Playing")
            m->window().playback().playOrPause();
    });
}

void MprisPlayer::seekTo(qlonglong positionUs)
{
    const auto player = m_mpris->window().playback().player();
    if (!player || player->Duration <= 0)
        return;
    // The request becomes a fraction of the length, e.g. 90,000,000 µs of 180,000,000 seeks to
    // 0.5; this runs at once, not through whenIdle.
    const double lengthUs = double(player->Duration.load()) / 10.0;
    player->addCommand(TPlay::seekCommand(std::clamp(double(positionUs) / lengthUs, 0.0, 1.0)));
    emit Seeked(positionUs);
}

void MprisPlayer::Seek(qlonglong offsetUs)
{
    const auto player = m_mpris->window().playback().player();
    if (!player || player->Duration <= 0)
        return;
    // A negative result starts from 0: at 10 s with an offset of -30 s the target is 0.
    const qlonglong target = std::max<qlonglong>(0, m_mpris->positionUs() + offsetUs);
    if (target > player->Duration / 10) {
        Next(); // past the end: as the next button
        return;
    }
    seekTo(target);
}

void MprisPlayer::SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs)
{
    const QVariantMap now = m_mpris->metadata();
    const auto player = m_mpris->window().playback().player();
    // A position out of range or a track id differing from the current metadata makes the request
    // ignored.
    if (!player || positionUs < 0 || positionUs > player->Duration / 10
        || now.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>() != trackId)
        return;
    seekTo(positionUs);
}

void MprisPlayer::OpenUri(const QString &uri)
{
    const QUrl url(uri);
    // A file URL becomes a local path; other URIs pass on unchanged, and an empty one is ignored.
    const QString location = url.isLocalFile() ? url.toLocalFile() : uri;
    if (location.isEmpty())
        return;
    // The title is the last part of the URL's path, taken now, before the command waits.
    m_mpris->window().whenIdle([m = m_mpris, location, title = QFileInfo(url.path()).fileName()] {
        TFo_Kalvuno &w = m->window();
        // The location joins the end of the list and plays on the next tick.
        w.playlistPanel()->appendEntry(location, {{QStringLiteral("Title"), title},
                                                  {QStringLiteral("Artist"), QStringLiteral("Unknown")},
                                                  {QStringLiteral("MP3"), location}});
        // Playback's tick handles PlayLast by selecting and playing the last entry, the one just
        // appended.
        w.playback().pending = {PendingListAction::PlayLast, {}};
        w.tickSoon();
    });
}
