/*
 * Lists the names of saved lists, cuts a name to a CP932 byte budget, and saves the current
 * playlist as a copy with its play counts reset. saveListCopy makes the folder if needed and
 * copies the list's bytes into a hidden ".saving-" temporary file in that folder. It rewrites
 * MP3Count in that copy through an IniFile batch, then hands the file to copyFileOver, whose
 * replaceFileContent puts the bytes over the target. The temporary file is deleted when it goes
 * out of scope, on success and on every failure path.
 */
#include "SavedLists.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "TextCodec.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace kalvuno {

QStringList listSavedNames(const QString &folder, const QString &suffix)
{
    // Entries of any kind, hidden ones included, are matched by name alone.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList names;
    for (const QString &entry : entries) {
        // Case-sensitive match: "Song.pl" gives "Song", and an entry named just ".pl" gives an
        // empty name.
        if (entry.endsWith(suffix, Qt::CaseSensitive))
            names.append(entry.chopped(suffix.size()));
    }
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    // stable_sort keeps the directory's order between names the collator counts equal.
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

QString fitToCp932Bytes(const QString &name, int maxBytes)
{
    int bytes = 0;
    QString fitted;
    for (qsizetype i = 0; i < name.size();) {
        // A surrogate pair is one character, so it is kept or dropped whole; a lone high surrogate
        // at the end counts alone.
        const qsizetype len = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QStringView ch = QStringView(name).mid(i, len);
        const std::optional<QByteArray> encoded = encodeCp932(ch);
        const int size = encoded ? int(encoded->size()) : 2;
        // The walk stops at the first character that does not fit, even if a later, narrower one
        // would: "abcあ" with maxBytes 4 gives "abc" (3 bytes, then あ would make 5).
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        fitted += ch;
        i += len;
    }
    return fitted;
}

bool copyFileOver(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // A read error after a successful open also fails, so a partly read source is never written
    // over the target.
    if (in.error() != QFileDevice::NoError)
        return false;
    return replaceFileContent(target, bytes);
}

SaveListResult saveListCopy(const QString &currentList, const QString &path, int *folderError)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // Only the last folder level is made; 0777 is narrowed by the umask. errno is read before
    // anything else can change it.
    if (!QFileInfo::exists(folder) && ::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        if (folderError)
            *folderError = errno;
        return SaveListResult::FolderFailed;
    }

    QFile in(currentList);
    // A current list that cannot be opened reports WriteFailed; there is no separate result for
    // it.
    if (!in.open(QIODevice::ReadOnly))
        return SaveListResult::WriteFailed;
    const QByteArray bytes = in.readAll();

    QTemporaryFile temporary(folder + QStringLiteral("/.saving-XXXXXX"));
    // The write is checked for its full size and flushed, so the IniFile below reads every byte
    // from disk.
    if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush())
        return SaveListResult::WriteFailed;
    // Closing leaves the file in place under its name; QTemporaryFile still removes it at the end
    // of this function.
    temporary.close();
    bool written = true;
    {
        IniFile copy(temporary.fileName());
        if (!copy.reload())
            return SaveListResult::WriteFailed;
        IniBatch batch(copy);
        // Every section the copy names gets MP3Count "--".
        for (const QString &section : copy.sectionNames())
            copy.writeString(section, u"MP3Count", u"--");
        // A failed commit stops here, before the target is touched.
        written = batch.commit();
    }
    // The temporary file is private to us (0600); renamed into place it would
    // take that mode to the list. The copy replaces the target as atomically
    // and keeps the mode of the list it saves over, or gives a new one the
    // mode the user's umask asks for.
    if (!written || !copyFileOver(temporary.fileName(), path))
        return SaveListResult::WriteFailed;
    return SaveListResult::Saved;
}

} // namespace kalvuno
