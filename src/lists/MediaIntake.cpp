/*
 * Builds the entry of a song: its key, the Title and Artist values, Genre when known, and MP3
 * last. Its texts come from the first source that gives any: an ID3v1 tag, other tags, or the
 * file's place below the music folder, with the file name as the starting title. An artist or
 * title that is still empty becomes "Unknown" or "No Title". For a playlist item, the file is read
 * only for an absolute location that lacks a title or an artist, and the item's own non-empty
 * title and artist always win.
 */
#include "MediaIntake.h"

#include "Id3v1.h"
#include "OtherTags.h"

#include <QDir>
#include <QFileInfo>

namespace kalvuno {

namespace {

// The name up to the last "." of the file name.
QString withoutExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A name without a dot is kept whole. "a.b.mp3" gives "a.b", and ".hidden" gives an empty
    // title, which later becomes "No Title".
    return dot >= 0 ? fileName.first(dot) : fileName;
}

// Title and artist from where the file lies below the music folder.
void nameFromFolder(const QString &path, QString folder, TagText &text)
{
    if (folder.isEmpty())
        return;
    // cleanPath strips the trailing slash, so one is added back; without it a folder "/m" would
    // also match "/m2/x.mp3".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!path.startsWith(folder, Qt::CaseInsensitive))
        return;
    const QStringView rest = QStringView(path).sliced(folder.size());
    const QString fileName = QFileInfo(path).fileName();
    // The count of '/' in the rest chooses the case. With folder "/m", the file "/m/Band/Song.mp3"
    // has one, so the artist is "Band" and the title "Song". Files two or more levels down keep
    // their file name as the title.
    switch (rest.count(u'/')) {
    case 0:
        text.title = withoutExtension(fileName);
        break;
    case 1:
        text.artist = rest.first(rest.indexOf(u'/')).toString();
        text.title = withoutExtension(fileName);
        break;
    default:
        break;
    }
}

} // namespace

MediaEntry mediaEntryFor(const QString &path, const QString &musicFolder)
{
    // A cleaned absolute path makes the same file get the same key whichever relative form it was
    // given in.
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    TagText text{QFileInfo(full).fileName(), QString(), QString()};
    // A tag that is found replaces all three texts, including the file-name title.
    if (auto tag = ReadID3v1(full))
        text = *tag;
    else if (auto other = readOtherTags(full))
        text = *other;
    else
        nameFromFolder(full, QDir::cleanPath(musicFolder), text);
    if (text.artist.isEmpty())
        text.artist = QStringLiteral("Unknown");
    if (text.title.isEmpty())
        text.title = QStringLiteral("No Title");
    MediaEntry entry{full, {{QStringLiteral("Title"), text.title}, {QStringLiteral("Artist"), text.artist}}};
    if (!text.genre.isEmpty())
        entry.values.append({QStringLiteral("Genre"), text.genre});
    entry.values.append({QStringLiteral("MP3"), full});
    return entry;
}

MediaEntry mediaEntryFor(const PlaylistItem &item, const QString &musicFolder)
{
    // A location that is not absolute, such as a web address, is never read from disk.
    const bool local = QDir::isAbsolutePath(item.location);
    MediaEntry entry;
    if (local && (item.title.isEmpty() || item.artist.isEmpty())) {
        entry = mediaEntryFor(item.location, musicFolder);
    } else {
        // When there is no '/', lastIndexOf gives -1 and mid(0) gives the whole location;
        // "x/y/z.mp3" gives "z.mp3", with its extension kept.
        const QString lastPart = item.location.mid(item.location.lastIndexOf(u'/') + 1);
        entry = {item.location,
                 {{QStringLiteral("Title"), lastPart}, {QStringLiteral("Artist"), QStringLiteral("Unknown")},
                  {QStringLiteral("MP3"), item.location}}};
    }
    // The item's own texts overwrite whatever was derived, in either branch.
    for (auto &[key, value] : entry.values) {
        if (key == u"Title" && !item.title.isEmpty())
            value = item.title;
        else if (key == u"Artist" && !item.artist.isEmpty())
            value = item.artist;
    }
    return entry;
}

} // namespace kalvuno
