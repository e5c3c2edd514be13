/*
 * Reads and writes the on-timer's settings as nine keys of one section, decides on each check
 * whether the set time of day has come round since the previous check, and starts the chosen
 * target through an OnTimerHost. OnTimerCheck keeps the date-time of its last check in m_last;
 * check compares that with the latest occurrence of the set time and then moves m_last to now.
 * RunOnTimer starts the target and, once the start is done, can arm the off-timer.
 */
#include "OnTimer.h"

#include "IniFile.h"
#include "OffTimer.h"

namespace kalvuno {

namespace {
constexpr char16_t kTime[] = u"Time";
constexpr char16_t kTarget[] = u"Target";
constexpr char16_t kFavoriteTarget[] = u"FavoriteTarget";
constexpr char16_t kPlaylistTarget[] = u"PlaylistTarget";
constexpr char16_t kFavorite[] = u"Favorite";
constexpr char16_t kPlaylist[] = u"Playlist";
constexpr char16_t kUseOffTimer[] = u"UseOffTimer";
constexpr char16_t kOffTimer[] = u"OffTimer";
constexpr char16_t kPriority[] = u"Priority";
// How late a start or a switch may be and still fire the timer.
constexpr qint64 kLateStartSeconds = 60;
} // namespace

QTime parseTimeOfDay(const QString &text)
{
    // Formats are tried in order: "7:30" fails H:mm:ss and reads as 07:30:00, while "25:00" or an
    // empty string falls back to midnight.
    const QString trimmed = text.trimmed();
    for (const QString &format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(trimmed, format);
        if (time.isValid())
            return time;
    }
    return QTime(0, 0);
}

QString formatTimeOfDay(const QTime &time) { return time.toString(QStringLiteral("H:mm:ss")); }

OnTimerSettings LoadOnTimerSettings(const IniFile &file, const QString &section)
{
    OnTimerSettings s;
    // A missing key reads "00:00", midnight; the target defaults to 2, a favourite.
    s.time = parseTimeOfDay(file.readString(section, kTime, QStringLiteral("00:00")));
    s.target = file.readInteger(section, kTarget, 2);
    s.favoriteTarget = file.readInteger(section, kFavoriteTarget, 0);
    s.playlistTarget = file.readInteger(section, kPlaylistTarget, 0);
    s.favorite = file.readString(section, kFavorite);
    s.playlist = file.readString(section, kPlaylist);
    s.useOffTimer = file.readInteger(section, kUseOffTimer, 0) != 0;
    s.offTimer = file.readInteger(section, kOffTimer, 0);
    s.priority = file.readInteger(section, kPriority, 0) != 0;
    return s;
}

bool SaveOnTimerSettings(IniFile &file, const QString &section, const OnTimerSettings &s)
{
    // The nine writes go through the batch, and only commit's result reports success.
    IniBatch batch(file);
    file.writeString(section, kTime, formatTimeOfDay(s.time));
    file.writeInteger(section, kTarget, s.target);
    file.writeInteger(section, kFavoriteTarget, s.favoriteTarget);
    file.writeInteger(section, kPlaylistTarget, s.playlistTarget);
    file.writeString(section, kFavorite, s.favorite);
    file.writeString(section, kPlaylist, s.playlist);
    file.writeBool(section, kUseOffTimer, s.useOffTimer);
    file.writeInteger(section, kOffTimer, s.offTimer);
    file.writeBool(section, kPriority, s.priority);
    return batch.commit();
}

OnTimerCheck::OnTimerCheck(const QDateTime &start) { arm(start); }

void OnTimerCheck::arm(const QDateTime &now)
{
    // A check made less than a minute ago stays (the timer on all along, or
    // switched off and on again), so nothing it has seen fires twice; a clock
    // set back meanwhile does not keep the timer silent.
    const QDateTime lateStart = now.addSecs(-kLateStartSeconds);
    // Now 08:00:30: a last check at 07:59:50 stays, one at 07:00 moves to 07:59:30, so a time of
    // 07:59:45 still fires and 07:30 waits for tomorrow; a last check later than now is reset too.
    if (!m_last.isValid() || m_last < lateStart || m_last > now)
        m_last = lateStart;
    m_on = true;
}

void OnTimerCheck::switchedOn(const QDateTime &now) { arm(now); }

bool OnTimerCheck::check(bool enabled, const QDateTime &now, const QTime &time)
{
    if (!enabled) {
        // Recording off makes the next enabled check re-arm.
        m_on = false;
        return false;
    }
    if (!m_on)
        arm(now);
    QDateTime latest(now.date(), time);
    // A time still ahead today means its latest occurrence was yesterday: at 00:10 a time of 23:00
    // gives yesterday 23:00.
    if (latest > now)
        latest = QDateTime(now.date().addDays(-1), time);
    // Last check 06:59:58 and now 07:00:01 with time 07:00 fires; the next check starts from
    // 07:00:01 and does not fire again.
    const bool fire = latest > m_last;
    m_last = now;
    return fire;
}

void RunOnTimer(const OnTimerSettings &settings, OnTimerHost &host, OffTimer &offTimer)
{
    // This return comes before everything else, so the off-timer is not armed either.
    if (!settings.priority && host.isPlayingOrPaused())
        return;
    switch (settings.target) {
    case 0:
        host.playSelectedEntry();
        break;
    case 1:
        host.playFirstEntry();
        break;
    case 2:
    case 3: {
        // Targets 2 and 3 map to list 0, the favourites, and list 1, the saved playlists.
        const int list = settings.target - 2;
        const bool named = (list == 0 ? settings.favoriteTarget : settings.playlistTarget) != 0;
        const QStringList names = host.names(list);
        if (named) {
            const qsizetype at = names.indexOf(list == 0 ? settings.favorite : settings.playlist);
            // This break leaves only the switch: the current list is still shown and the off-timer
            // still armed.
            if (at < 0)
                break;
            host.selectName(list, int(at));
        } else {
            if (names.isEmpty())
                break;
            // An existing selection is kept; only when none is selected is the first name taken.
            if (host.selectedName(list) < 0)
                host.selectName(list, 0);
        }
        host.openSelected(list);
        break;
    }
    default:
        break;
    }
    // If the start led the window to close, nothing more is shown or armed.
    if (host.isClosing())
        return;
    host.showCurrentList();
    if (settings.useOffTimer)
        offTimer.arm(OffTimer::lengthOrDefault(settings.offTimer));
}

} // namespace kalvuno
