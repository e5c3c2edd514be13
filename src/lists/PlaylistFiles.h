#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace kalvuno {

// The playlist files other players read and write.
enum class PlaylistFormat { M3u, M3u8, Pls, Xspf };

// The format a file's extension names (in any letter case), or nothing.
std::optional<PlaylistFormat> playlistFormatOf(const QString &path);

// One entry of a playlist file. The location is an http or https URL as
// written, or an absolute, clean local path. Title and artist are empty where
// the file does not give them.
struct PlaylistItem
{
    QString location;
    QString title;
    QString artist;

    friend bool operator==(const PlaylistItem &, const PlaylistItem &) = default;
};

// The entries of a playlist file, in its order. Relative paths and URLs are
// taken from `folder`, the folder the file lies in. What is not a location we
// play from is skipped: another scheme (smb:, javascript:, ...), a path that
// names a directory, a device, a FIFO or a socket, text with control
// characters. A path that does not exist (yet) is kept. M3U is read as UTF-8
// when its bytes are valid UTF-8 and as CP932 otherwise; M3U8 and PLS as
// UTF-8 likewise; XSPF as its XML declaration says. A broken XSPF gives the
// entries before the break.
QList<PlaylistItem> readPlaylist(QByteArrayView bytes, PlaylistFormat format, const QString &folder);

// The file of a playlist in the given format, in UTF-8. Locations are written
// as they are held (absolute paths, URLs); XSPF takes local paths as file:
// URLs. M3U and PLS have one display text an entry: "Artist - Title".
QByteArray writePlaylist(const QList<PlaylistItem> &items, PlaylistFormat format);

} // namespace kalvuno
