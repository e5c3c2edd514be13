// Window titles as the X server holds them: what task bars, window managers
// and xdotool show, which is not always what windowTitle() returns.
#include "HttpTransport.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "RawHttpServer.h"
#include "SearchDialog.h"
#include "TPlay.h"
#include "TempDir.h"
#include "VideoWindow.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include "QtTry.h"
#include <QTimer>
#include <gtest/gtest.h>

using namespace kalvuno;

namespace {

// Asks xprop for the window's _NET_WM_NAME under a UTF-8 C locale and returns the text between the
// first quote and the last character. With no quote in the output, as when the property is
// missing, it returns the trimmed output unchanged.
QString xTitle(const QWidget *window)
{
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_NAME")});
    xprop.waitForFinished(5000);
    // _NET_WM_NAME(UTF8_STRING) = "Kalvuno - ..."
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype quote = out.indexOf(u'"');
    return quote < 0 ? out : out.mid(quote + 1).chopped(1);
}

// Runs gst-launch-1.0 quietly; true only when it exits with code 0.
bool gst(const QStringList &pipeline) { return QProcess::execute(QStringLiteral("gst-launch-1.0"), QStringList{"-q"} + pipeline) == 0; }

TEST(WindowTitles, AsTheXServerShowsThem)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    TempDir home;
    const QString profile = home.path("profile/");
    QDir().mkpath(profile);
    // The sound and video files are made fresh with GStreamer, so the playlist points at real
    // media inside the temporary home.
    ASSERT_TRUE(gst({"audiotestsrc", "num-buffers=2000", "!", "audio/x-raw,rate=22050,channels=1", "!", "wavenc", "!",
                     "filesink", "location=" + home.path("a.wav")}));
    ASSERT_TRUE(gst({"videotestsrc", "num-buffers=500", "!", "video/x-raw,width=160,height=120,framerate=25/1", "!",
                     "videoconvert", "!", "jpegenc", "!", "avimux", "!", "filesink", "location=" + home.path("v.avi")}));
    writeBytes(profile + "Kalvuno.ini", "[General]\r\nSetup=1\r\nBrowse=0\r\n");
    // The working playlist is UTF-8 with a byte-order mark; entry 0 is the sound and entry 1 the
    // video, which select(1) picks below.
    writeBytes(profile + "Current.ini", QStringLiteral("[%1]\r\nTitle=夜の曲\r\nMP3=%1\r\n[%2]\r\nTitle=映像の曲\r\nMP3=%2\r\n")
                                            .arg(home.path("a.wav"), home.path("v.avi"))
                                            .toUtf8()
                                            .prepend("\xEF\xBB\xBF"));
    // Searches go to a service that takes a second and then fails.
    RawHttpServer slow([&](int fd, const std::string &) {
        // The one-second pause keeps the search waiting long enough for the wait hook to read the
        // title.
        slow.pause(1000);
        RawHttpServer::send(fd, "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    qputenv("KALVUNO_SERVICE_HOST", QStringLiteral("127.0.0.1:%1").arg(slow.port()).toUtf8());
    // Synchronised fake sinks play in real time with no sound or video device.
    qputenv("KALVUNO_AUDIO_SINK", "fakesink sync=true");
    qputenv("KALVUNO_VIDEO_SINK", "fakesink sync=true");
    qputenv("HOME", home.dir.path().toUtf8());
    {
        TFo_Video video;
        TFo_Kalvuno w(profile, {});
        w.setVideoWindow(&video);
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(xTitle(&w), QStringLiteral("Kalvuno - 夜の曲"), kTryLimitMs);

        w.StopPlayback();
        // The stopped title keeps a trailing space, and the comparison pins it.
        QTRY_COMPARE(xTitle(&w), QStringLiteral("Kalvuno "));

        w.playlist().select(1);
        w.PlaySelectedEntry();
        QTRY_VERIFY_WITH_TIMEOUT(video.isVisible(), kTryLimitMs);
        QTRY_COMPARE(xTitle(&video), QStringLiteral("映像の曲"));
        w.StopPlayback();

        // While the search waits the window goes on painting, so its title
        // on the X server says so.
        QString whileSearching;
        // Runs while the search blocks. Processing events other than user input lets the window
        // repaint and its new title reach the X server; the title is recorded only on the first
        // call.
        HttpTransport::setWaitHook([&] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (whileSearching.isEmpty())
                whileSearching = xTitle(&w);
        });
        // The failed search raises a message box; queuing Ok answers it so the click returns.
        messagebox::setNextAnswers({QMessageBox::Ok});
        w.findChild<QPushButton *>("Bu_Search")->click();
        // Cleared so later waits don't call xTitle.
        HttpTransport::setWaitHook(nullptr);
        EXPECT_EQ(whileSearching, u"Kalvuno - 検索中...");

        TFo_Search search(profile + "favorites/", &w);
        search.show();
        QTRY_COMPARE(xTitle(&search), QStringLiteral("検索"));
        search.close();

        // Message boxes carry the program's name.
        QString boxTitle;
        // Fires inside the modal box's own event loop, reads the box's title from the X server,
        // then dismisses the box, which makes show return Cancel.
        QTimer::singleShot(100, [&] {
            boxTitle = xTitle(QApplication::activeModalWidget());
            messagebox::dismissAll();
        });
        EXPECT_EQ(messagebox::show(&w, QMessageBox::Question, "?", QMessageBox::Ok | QMessageBox::Cancel),
                  QMessageBox::Cancel);
        EXPECT_EQ(boxTitle, u"Kalvuno");
        QTimer::singleShot(100, [&] {
            boxTitle = xTitle(QApplication::activeModalWidget());
            messagebox::dismissAll();
        });
        messagebox::show(&w, QMessageBox::Question, "?", QMessageBox::Ok | QMessageBox::Cancel,
                         QStringLiteral("プレイリストの削除"));
        EXPECT_EQ(boxTitle, u"プレイリストの削除") << "a box with a caption of its own";
        w.close();
    }
    // Unset so later tests in this process don't inherit this server's address.
    qunsetenv("KALVUNO_SERVICE_HOST");
    // Waits up to kTryLimitMs for TPlay to report everything closed before the temporary home goes
    // away.
    EXPECT_TRUE(TPlay::waitForAllClosed(kTryLimitMs));
}

} // namespace
