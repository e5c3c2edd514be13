#pragma once

#include "CurrentPlaylist.h"
#include "PlaylistFiles.h"

#include <QString>

namespace kalvuno {

// A song entry made from a local file.
struct MediaEntry
{
    QString key; // the file's full path, also its MP3
    EntryValues values;
};

// The entry of a local media file: its title, artist and genre from the
// file's ID3v1 tag, else from its other tags, else from its name and, below
// the music folder, from the folder it lies in (music folder/Artist/Title.ext,
// as downloads are stored). The path is made absolute. Only regular files are
// read; anything else is still an entry, named by its path.
MediaEntry mediaEntryFor(const QString &path, const QString &musicFolder);

// The entry of one entry of another player's playlist file: its title and
// artist where the file gives them; else a local file's as above, and a web
// address's as for a clicked link (the address's last part, "Unknown").
MediaEntry mediaEntryFor(const PlaylistItem &item, const QString &musicFolder);

} // namespace kalvuno
