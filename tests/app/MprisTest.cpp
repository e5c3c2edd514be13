#include "IniFile.h"
#include "RunningProgram.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class MprisTest : public RunningProgram
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            startProgram();
    }
};

TEST_F(MprisTest, RemoteControlActsLikeTheButtons)
{
    EXPECT_EQ(ctl({"metadata", "title"}), u"Song 1");
    EXPECT_EQ(ctl({"metadata", "artist"}), u"Band 1");
    ctl({"pause"});
    QTRY_COMPARE(ctl({"status"}), QStringLiteral("Paused"));
    ctl({"play"});
    QTRY_COMPARE(ctl({"status"}), QStringLiteral("Playing"));
    ctl({"next"});
    QTRY_COMPARE(ctl({"metadata", "title"}), QStringLiteral("Song 2"));
    ctl({"position", "10"});
    QTRY_VERIFY(ctl({"position"}).toDouble() >= 10.0);
    EXPECT_LT(ctl({"position"}).toDouble(), 14.0);
    ctl({"previous"});
    QTRY_COMPARE(ctl({"metadata", "title"}), QStringLiteral("Song 1"));
    ctl({"stop"});
    QTRY_COMPARE(ctl({"status"}), QStringLiteral("Stopped"));

    // Re-search (mode 3) reads as Playlist and survives setting Playlist.
    EXPECT_EQ(ctl({"loop"}), u"Playlist");
    ctl({"loop", "Playlist"});
    ctl({"loop", "Track"});
    QTRY_COMPARE(ctl({"loop"}), QStringLiteral("Track"));
    QTRY_COMPARE(kalvuno::IniFile(m_tmp.path("profile/Kalvuno.ini")).readInteger(u"General", u"RepeatMode", -1), 1);

    EXPECT_EQ(call("org.freedesktop.DBus.Properties.Get", {"org.mpris.MediaPlayer2", "Identity"}), u"(<'Kalvuno'>,)");

    // A location handed over by URI joins the list and plays.
    ctl({"open", "file://" + m_tmp.path("s3.wav")});
    QTRY_COMPARE_WITH_TIMEOUT(ctl({"metadata", "title"}), QStringLiteral("s3.wav"), kTryLimitMs);
    EXPECT_EQ(ctl({"status"}), u"Playing");

    // Applets send it the way dbus-send does without --print-reply: as a
    // signal addressed to the player, expecting no answer.
    QFile::copy(m_tmp.path("s1.wav"), m_tmp.path("sent.wav"));
    run("dbus-send", {"--session", "--dest=org.mpris.MediaPlayer2.kalvuno", "/org/mpris/MediaPlayer2",
                      "org.mpris.MediaPlayer2.Player.OpenUri", "string:file://" + m_tmp.path("sent.wav")});
    QTRY_COMPARE_WITH_TIMEOUT(ctl({"metadata", "title"}), QStringLiteral("sent.wav"), kTryLimitMs);
}

TEST_F(MprisTest, VolumeIsWritableKeptAndAnnounced)
{
    const auto volume = [this] { return ctl({"volume"}).toDouble(); };
    const auto kept = [this] {
        return kalvuno::IniFile(m_tmp.path("profile/Kalvuno.ini")).readInteger(u"General", u"Volume", -1);
    };
    EXPECT_EQ(volume(), 1.0);
    QProcess monitor;
    monitor.setProcessEnvironment(m_env);
    monitor.start("gdbus", {"monitor", "--session", "--dest", "org.mpris.MediaPlayer2.kalvuno"});
    ASSERT_TRUE(monitor.waitForStarted());
    // It watches the signals before it looks the name's owner up.
    QByteArray seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen += monitor.readAllStandardOutput()).contains("is owned by"), kTryLimitMs);
    ctl({"volume", "0.25"});
    QTRY_COMPARE(volume(), 0.25);
    QTRY_COMPARE(kept(), 25);
    QTRY_VERIFY_WITH_TIMEOUT((seen += monitor.readAllStandardOutput()).contains("'Volume': <0.25>"), kTryLimitMs);
    monitor.kill();
    monitor.waitForFinished();

    // Values off the scale are held to it.
    const std::pair<const char *, double> asked[] = {{"<2.5>", 1.0}, {"<-1.0>", 0.0}, {"<0.333>", 0.33}};
    for (const auto &[value, reached] : asked) {
        call("org.freedesktop.DBus.Properties.Set", {"org.mpris.MediaPlayer2.Player", "Volume", value});
        QTRY_COMPARE(volume(), reached);
    }
    EXPECT_EQ(kept(), 33);
}

// The program with a stand-in for the desktop's notification service, and
// its notifications setting on.
class NotificationTest : public RunningProgram
{
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_service.setProcessEnvironment(m_env);
        m_service.start(QStringLiteral(KALVUNO_NOTIFICATION_SERVICE), {m_log});
        ASSERT_TRUE(m_service.waitForReadyRead(kTryLimitMs)) << "python3-dbus and python3-gi are needed";
        QFile ini(profile("Kalvuno.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("Notify=1\r\n");
        ini.close();
        startProgram();
    }
    void TearDown() override
    {
        RunningProgram::TearDown();
        m_service.kill();
        m_service.waitForFinished();
    }
    QList<QJsonObject> calls() const
    {
        QList<QJsonObject> seen;
        for (const QByteArray &line : readBytes(m_log).split('\n'))
            if (!line.isEmpty())
                seen.append(QJsonDocument::fromJson(line).object());
        return seen;
    }

    QProcess m_service;
    QString m_log = m_tmp.path("notifications.log");
};

// Every entry that starts is announced, each notification replacing the one before.
TEST_F(NotificationTest, EachStartedEntryReplacesTheLastNotification)
{
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, kTryLimitMs);
    const QJsonObject first = calls().first();
    EXPECT_EQ(first["summary"].toString(), u"Song 1");
    EXPECT_EQ(first["body"].toString(), u"Band 1");
    EXPECT_EQ(first["replaces"].toInt(), 0);
    EXPECT_EQ(first["app"].toString(), u"Kalvuno");
    EXPECT_EQ(first["desktop-entry"].toString(), u"kalvuno");
    EXPECT_TRUE(first["icon"].toString().endsWith(u"/kalvuno.png")) << first["icon"].toString().toStdString();
    EXPECT_TRUE(QFile::exists(first["icon"].toString()));
    ctl({"next"});
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 2, kTryLimitMs);
    EXPECT_EQ(calls()[1]["summary"].toString(), u"Song 2");
    EXPECT_EQ(calls()[1]["replaces"].toInt(), 1);
}

TEST_F(MprisTest, RepeatModeSurvivesAPlaylistRoundTrip)
{
    ctl({"loop", "Playlist"});
    QTest::qWait(300);
    EXPECT_EQ(kalvuno::IniFile(m_tmp.path("profile/Kalvuno.ini")).readInteger(u"General", u"RepeatMode", -1), 3);
    call("org.mpris.MediaPlayer2.Quit");
    EXPECT_TRUE(m_program.waitForFinished(kTryLimitMs));
    EXPECT_EQ(m_program.exitCode(), 0);
}

// A box that a remote call made the program open keeps neither that call nor
// later ones waiting, and Quit still ends the program, although the close
// cannot save the window's placement either.
TEST_F(MprisTest, AnswersWhileABoxIsOpenAndQuitStillEnds)
{
    makeSettingsUnwritable();
    const auto boxShown = [this] {
        // The box bears the program's bare name; the window, the song's too.
        return !run("xdotool", {"search", "--onlyvisible", "--name", "^Kalvuno$"}).isEmpty();
    };
    ASSERT_FALSE(boxShown());
    EXPECT_EQ(call("org.freedesktop.DBus.Properties.Set",
                   {"org.mpris.MediaPlayer2.Player", "LoopStatus", "<'Track'>"}),
              u"()")
        << "answered before the repeat mode is written";
    QTRY_VERIFY_WITH_TIMEOUT(boxShown(), kTryLimitMs);
    EXPECT_EQ(call("org.freedesktop.DBus.Properties.Get", {"org.mpris.MediaPlayer2.Player", "PlaybackStatus"}),
              u"(<'Playing'>,)");
    EXPECT_EQ(ctl({"loop"}), u"Track");
    EXPECT_TRUE(boxShown()) << "all of it while the box was open";
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Quit"), u"()");
    EXPECT_TRUE(m_program.waitForFinished(kTryLimitMs));
    EXPECT_EQ(m_program.exitCode(), 0);
}

} // namespace
