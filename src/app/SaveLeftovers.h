#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>

namespace kalvuno {

// Where the program's own saves put their temporary files. Every save writes
// a temporary file beside its target and renames it into place; a process
// killed in between leaves the temporary file behind for good.
struct SavePlaces
{
    QString profile;   // Kalvuno.ini, Current.ini, MySongs.dat, default.fvr
    QString favorites; // *.fvr
    QString playlists; // *.pl, and the copies made while a list is saved
    QStringList downloadFolders; // copies of songs, one folder per artist
};

// Removes the temporary files of our own saves in those places whose last
// change is older than `before`, and nothing else: a file must be named as
// the save that made it names its temporary files, be a regular file of ours,
// and be older than `before`. Returns the paths removed. The walk ends early
// once `stop` is set.
QStringList removeSaveLeftovers(const SavePlaces &places, const QDateTime &before,
                                const std::atomic<bool> *stop = nullptr);

// When the oldest of this profile's running instances started, this one
// included: a temporary file older than that is nobody's save in progress.
// instanceFolder is the rendezvous folder of the profile, where each
// instance listens on a socket named by its process id. Invalid when even
// this process's start cannot be told.
QDateTime oldestInstanceStart(const QString &instanceFolder);

} // namespace kalvuno
