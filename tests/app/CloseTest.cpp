#include "RunningProgram.h"

#include <utime.h>

namespace {

using CloseTest = RunningProgram;

// Nothing can be saved any more (a full or read-only disk): the close
// request of a logout or a kill still ends the program, and what it could
// not save is said on stderr, not in a box that nobody would answer.
TEST_F(CloseTest, ATerminationSignalEndsTheProgramWhenNothingCanBeSaved)
{
    startProgram();
    makeSettingsUnwritable();
    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(kTryLimitMs)) << "still running: a box waits for an answer";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(m_program.readAllStandardError()).contains(profile("Kalvuno.ini に書き込めません")));
    EXPECT_FALSE(QFile::exists(profile("Current.ini"))) << "the close work ran to its end";
}

// A run killed while it saved left temporary files of its saves behind; the
// next start removes them, but not a save in progress of an instance running
// beside it (a file changed after this start), nor the user's own files.
TEST_F(CloseTest, LeftoversOfSavesOfAKilledRunGoAtTheNextStart)
{
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime young = QDateTime::currentDateTime().addSecs(3600);
    const struct
    {
        const char *path;
        QDateTime changed;
        bool gone;
    } rows[] = {
        {"profile/playlists/.saving-SevDQA", old, true},
        {"profile/Kalvuno.ini.nIzCaW", old, true},
        {"profile/playlists/朝.pl.aBcDeF", old, true},
        {"music/Band/Song.mp3.tReWqA", old, true},
        {"profile/playlists/.saving-KpLmNo", young, false},
        {"profile/Kalvuno.ini.ZxYwVu", young, false},
        {"profile/Kalvuno.ini.backup", old, false},
        {"profile/playlists/朝.pl", old, false},
    };
    for (const auto &r : rows) {
        const QString path = m_tmp.path(QString::fromUtf8(r.path));
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeBytes(path, "[k]\r\n");
        const utimbuf times{r.changed.toSecsSinceEpoch(), r.changed.toSecsSinceEpoch()};
        ::utime(QFile::encodeName(path).constData(), &times);
    }
    startProgram();
    for (const auto &r : rows) {
        if (r.gone) {
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_tmp.path(QString::fromUtf8(r.path))), kTryLimitMs);
        }
    }
    for (const auto &r : rows) {
        if (!r.gone) {
            EXPECT_TRUE(QFile::exists(m_tmp.path(QString::fromUtf8(r.path)))) << r.path;
        }
    }
}

} // namespace
