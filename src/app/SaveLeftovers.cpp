#include "SaveLeftovers.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvuno {

namespace {

bool isLetters(QStringView part)
{
    for (const QChar c : part)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}

// Our atomic saves (QSaveFile, QTemporaryFile) replace the six X of their
// name template by random letters of both cases. A user's own copy with a
// word in that place ("Kalvuno.ini.backup", "Song.mp3.BACKUP", ".Before")
// is written in one case, or capitalised: such a name is never taken for
// ours, at the price of leaving one leftover in twenty behind.
bool isRandomPart(QStringView part)
{
    if (part.size() != 6 || !isLetters(part))
        return false;
    const auto upper = std::count_if(part.begin(), part.end(), [](QChar c) { return c.isUpper(); });
    const bool capitalised = upper == 1 && part.at(0).isUpper();
    return upper > 0 && upper < 6 && !capitalised;
}

// The copy of a saved playlist is made under ".saving-" + six letters, and
// its play counts are written over it through a save of its own.
bool isPlaylistCopyName(QStringView name)
{
    constexpr QStringView prefix = u".saving-";
    if (!name.startsWith(prefix))
        return false;
    const QStringView rest = name.sliced(prefix.size());
    if (rest.size() == 6)
        return isLetters(rest);
    return rest.size() == 13 && rest.at(6) == u'.' && isLetters(rest.first(6)) && isLetters(rest.sliced(7));
}

// The target a temporary name stands for: the name without its last
// "." + six letters, or nothing.
QString targetOf(const QString &name)
{
    const qsizetype dot = name.size() - 7;
    if (dot <= 0 || name.at(dot) != u'.' || !isRandomPart(QStringView(name).sliced(dot + 1)))
        return {};
    return name.first(dot);
}

bool endsWithAny(const QString &name, std::initializer_list<const char16_t *> suffixes)
{
    for (const char16_t *suffix : suffixes)
        if (name.endsWith(QStringView(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isProfileTemporary(const QString &name)
{
    const QString target = targetOf(name);
    for (const char16_t *ours : {u"Kalvuno.ini", u"Current.ini", u"MySongs.dat", u"default.fvr"})
        if (target == QStringView(ours))
            return true;
    return false;
}

bool isFavoriteTemporary(const QString &name) { return targetOf(name).endsWith(u".fvr"); }

bool isPlaylistTemporary(const QString &name)
{
    return isPlaylistCopyName(name) || targetOf(name).endsWith(u".pl");
}

bool isDownloadTemporary(const QString &name)
{
    return endsWithAny(targetOf(name), {u".mp3", u".wav", u".mpg", u".mpeg", u".mid"});
}

// A regular file of ours, not touched since `before`.
bool isStale(const QString &path, const QDateTime &before)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    const qint64 changedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return changedMs < before.toMSecsSinceEpoch();
}

void sweep(const QString &folder, bool (*matches)(const QString &), const QDateTime &before, QStringList &removed)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (!matches(name))
            continue;
        const QString path = dir.filePath(name);
        if (isStale(path, before) && QFile::remove(path))
            removed.append(path);
    }
}

// Seconds since the boot of the machine, as /proc counts process starts.
double secondsSinceBoot()
{
    timespec now = {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// When a process started, or invalid when it is not there.
QDateTime processStart(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name may hold blanks and ")": the fields follow its last ")".
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 of the whole line, the start in clock ticks after boot, is the
    // 20th after the name.
    bool ok = false;
    const qulonglong ticks = fields.value(19).toULongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ok || perSecond <= 0)
        return {};
    const double ago = secondsSinceBoot() - double(ticks) / double(perSecond);
    return QDateTime::currentDateTimeUtc().addMSecs(-qint64(ago * 1000.0));
}

} // namespace

QStringList removeSaveLeftovers(const SavePlaces &places, const QDateTime &before, const std::atomic<bool> *stop)
{
    QStringList removed;
    if (!before.isValid())
        return removed;
    sweep(places.profile, isProfileTemporary, before, removed);
    sweep(places.favorites, isFavoriteTemporary, before, removed);
    sweep(places.playlists, isPlaylistTemporary, before, removed);
    for (const QString &folder : places.downloadFolders) {
        if (folder.isEmpty())
            continue;
        // A copy lands in the folder of its artist.
        sweep(folder, isDownloadTemporary, before, removed);
        const QDir dir(folder);
        for (const QString &artist : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort)) {
            if (stop && *stop)
                return removed;
            sweep(dir.filePath(artist), isDownloadTemporary, before, removed);
        }
    }
    return removed;
}

QDateTime oldestInstanceStart(const QString &instanceFolder)
{
    QDateTime oldest = processStart(QStringLiteral("self"));
    if (!oldest.isValid())
        return {};
    // A socket whose process has gone, or whose number another program has
    // taken since, can only make the time earlier, never later.
    const QStringList sockets = QDir(instanceFolder).entryList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QString &name : sockets) {
        bool number = false;
        name.toLongLong(&number);
        if (!number)
            continue;
        const QDateTime start = processStart(name);
        if (start.isValid() && start < oldest)
            oldest = start;
    }
    // Process starts are known to a clock tick, file times to a few
    // milliseconds of the clock: a margin keeps a file made at once by a
    // starting instance on the safe side.
    return oldest.addSecs(-2);
}

} // namespace kalvuno
