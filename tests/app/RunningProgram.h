#pragma once

#include "TempDir.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include "QtTry.h"
#include <gtest/gtest.h>

// The real program on a private session bus, with a profile of its own whose
// current playlist of three songs plays from the start; driven by playerctl,
// gdbus and signals.
class RunningProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(m_bus.waitForReadyRead(5000)) << "dbus-daemon is needed";
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        m_env.insert("KALVUNO_HOME", m_tmp.path("profile"));
        m_env.insert("HOME", m_tmp.dir.path());
        m_env.insert("KALVUNO_AUDIO_SINK", "fakesink sync=true");
        m_env.remove("KALVUNO_VERBOSE");
        // No web view: its start page would go to a service no test started.
        m_env.insert("KALVUNO_NO_BROWSER", "1");
        QDir().mkpath(m_tmp.path("profile"));
        writeBytes(profile("Kalvuno.ini"), "[General]\r\nSetup=1\r\nBrowse=0\r\nRepeatMode=3\r\nDownload="
                                               + m_tmp.path("music/").toUtf8() + "\r\n");
        // A list left from before: it loads at start and its first song plays.
        QByteArray list;
        for (int i = 1; i <= 3; ++i) {
            const QString song = m_tmp.path(QStringLiteral("s%1.wav").arg(i));
            QProcess::execute("gst-launch-1.0", {"-q", "audiotestsrc", "num-buffers=400", "!",
                                                 "audio/x-raw,rate=22050,channels=1", "!", "wavenc", "!", "filesink",
                                                 "location=" + song});
            list += QStringLiteral("[%1]\r\nTitle=Song %2\r\nArtist=Band %2\r\nMP3=%1\r\n").arg(song).arg(i).toUtf8();
        }
        writeBytes(profile("Current.ini"), list);
    }
    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        m_bus.kill();
        m_bus.waitForFinished();
    }
    // Starts the program and waits until its first song plays.
    void startProgram()
    {
        m_program.setProcessEnvironment(m_env);
        m_program.start(QStringLiteral(KALVUNO_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(ctl({"status"}), QStringLiteral("Playing"), kTryLimitMs);
    }
    QString profile(const QString &name) const { return m_tmp.path("profile/" + name); }
    // Runs a tool to its end, or for five seconds at most: what it printed.
    QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString ctl(const QStringList &args) { return run("playerctl", QStringList{"-p", "kalvuno"} + args); }
    QString call(const QString &method, const QStringList &args = {})
    {
        return run("gdbus", QStringList{"call", "--session", "--dest", "org.mpris.MediaPlayer2.kalvuno",
                                        "--object-path", "/org/mpris/MediaPlayer2", "--method", method}
                                + args);
    }
    // From now on the program can write nothing to its configuration: a
    // folder in the file's place stops every process, root included.
    void makeSettingsUnwritable()
    {
        ASSERT_TRUE(QFile::rename(profile("Kalvuno.ini"), profile("Kalvuno.ini.saved")));
        ASSERT_TRUE(QDir().mkpath(profile("Kalvuno.ini")));
    }

    TempDir m_tmp;
    QProcess m_bus;
    QProcess m_program;
    QProcessEnvironment m_env;
};
