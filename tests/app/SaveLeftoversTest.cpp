#include "SaveLeftovers.h"
#include "TempDir.h"

#include <QDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

using namespace kalvuno;

namespace {

void setChanged(const QString &path, const QDateTime &when)
{
    const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    ::utime(QFile::encodeName(path).constData(), &times);
}

// What a run killed in the middle of its saves left, what a save in progress
// of another instance has made since this one started, and the user's own
// files that look alike: only the first kind goes.
TEST(SaveLeftovers, OnlyOldTemporaryFilesOfOurOwnSavesGo)
{
    TempDir tmp;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const QDateTime before = start.addSecs(-3600);
    const QDateTime after = start.addSecs(60);
    const SavePlaces places{tmp.path("p/"), tmp.path("p/favorites/"), tmp.path("p/playlists/"),
                            {tmp.path("music/"), QString(), tmp.path("video/")}};
    const struct
    {
        const char *path;
        QDateTime changed;
        bool gone;
    } rows[] = {
        {"p/playlists/.saving-SevDQA", before, true},
        {"p/playlists/.saving-yZZwBV", before, true}, // the random part may be of one case here
        {"p/playlists/.saving-SevDQA.nIzCaW", before, true},
        {"p/playlists/朝.pl.nIzCaW", before, true},
        {"p/Kalvuno.ini.nIzCaW", before, true},
        {"p/Current.ini.aBcDeF", before, true},
        {"p/MySongs.dat.QwErTy", before, true},
        {"p/default.fvr.xYzzYx", before, true},
        {"p/favorites/ロック.fvr.HgFdSa", before, true},
        {"music/Band/Song.mp3.nIzCaW", before, true},
        {"music/Song.MP3.nIzCaW", before, true},
        {"video/Band/Clip.mpg.tReWqA", before, true},
        // Younger than the oldest instance: a save in progress.
        {"p/playlists/.saving-KpLmNo", after, false},
        {"p/Kalvuno.ini.ZxYwVu", after, false},
        {"music/Band/Song.mp3.ZxYwVu", after, false},
        // The user's.
        {"p/Kalvuno.ini.backup", before, false},
        {"p/Kalvuno.ini.BACKUP", before, false},
        {"p/Kalvuno.ini.Backup", before, false},
        {"p/Kalvuno.ini.bAck1p", before, false},
        {"p/Kalvuno.ini.nIzCaWx", before, false},
        {"p/Kalvuno.ini", before, false},
        {"p/notes.txt.nIzCaW", before, false},
        {"p/.saving-SevDQA", before, false}, // not in the playlist folder
        {"p/playlists/.saving-SevDQ", before, false},
        {"p/playlists/x.saving-SevDQA", before, false},
        {"p/playlists/朝.pl", before, false},
        {"p/favorites/a.txt.nIzCaW", before, false},
        {"music/Band/Song.mp3", before, false},
        {"music/Band/Song.txt.nIzCaW", before, false},
        {"music/Band/Deeper/Song.mp3.nIzCaW", before, false}, // copies are one folder deep
        {"elsewhere/Song.mp3.nIzCaW", before, false},
    };
    for (const auto &r : rows) {
        const QString path = tmp.path(QString::fromUtf8(r.path));
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeBytes(path, "[k]\r\n");
        setChanged(path, r.changed);
    }
    // A folder and a link under a temporary name are no file of a save.
    QDir().mkpath(tmp.path("p/Current.ini.dIrEcT"));
    setChanged(tmp.path("p/Current.ini.dIrEcT"), before);
    QFile::link(tmp.path("p/notes.txt.nIzCaW"), tmp.path("p/Kalvuno.ini.lInKed"));

    const QStringList removed = removeSaveLeftovers(places, start);
    for (const auto &r : rows)
        EXPECT_EQ(QFile::exists(tmp.path(QString::fromUtf8(r.path))), !r.gone) << r.path;
    EXPECT_EQ(removed.size(), std::count_if(std::begin(rows), std::end(rows), [](const auto &r) { return r.gone; }));
    EXPECT_TRUE(QFileInfo(tmp.path("p/Current.ini.dIrEcT")).isDir());
    EXPECT_TRUE(QFileInfo(tmp.path("p/Kalvuno.ini.lInKed")).isSymLink());
    EXPECT_TRUE(removeSaveLeftovers(places, QDateTime()).isEmpty()) << "no start known, nothing removed";

    // A program that ends does not wait for the walk through the artists.
    const QString late = tmp.path("music/Band/Late.mp3.nIzCaW");
    writeBytes(late, "");
    setChanged(late, before);
    const std::atomic<bool> stop{true};
    removeSaveLeftovers(places, start, &stop);
    EXPECT_TRUE(QFile::exists(late));
}

// A running instance started before us keeps the files it made since its own start.
TEST(SaveLeftovers, TheOldestRunningInstanceSetsTheLimit)
{
    TempDir tmp;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime own = oldestInstanceStart(tmp.path("none"));
    ASSERT_TRUE(own.isValid());
    EXPECT_LE(own, now);
    EXPECT_GT(own, now.addSecs(-3600)) << "this test's own start";

    // The first process of the machine started long before us; a socket
    // named by its number stands for an instance running beside us. A name
    // that is no number, or the number of no process, changes nothing.
    QDir().mkpath(tmp.path("instances"));
    writeBytes(tmp.path("instances/not-a-pid"), "");
    writeBytes(tmp.path("instances/999999999"), "");
    // Two readings of the clocks may differ by a millisecond.
    EXPECT_LE(std::abs(oldestInstanceStart(tmp.path("instances")).msecsTo(own)), 50);
    writeBytes(tmp.path("instances/1"), "");
    EXPECT_LT(oldestInstanceStart(tmp.path("instances")), own.addSecs(-1));
}

} // namespace
