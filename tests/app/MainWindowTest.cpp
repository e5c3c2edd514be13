/*
 * Drives the main window in-process and checks what reaches the settings file, the status bar, the
 * playlist and the playback state. Each test builds a fresh window on a temporary profile, with
 * the home and config folders pointed at a temporary folder, then shows it and works its actions,
 * widgets and timer ticks. A fixture timer cancels any settings dialog that opens modally, and
 * records its page and download field. Message boxes are answered through the messagebox hooks,
 * which keep the texts shown. Some tests start a local HTTP server or a tray process.
 */
#include "MessageBox.h"
#include "RawHttpServer.h"
#include "TPlay.h"
#include "SilentWav.h"
#include "TempDir.h"
#include "MainWindow.h"
#include "SettingsDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QMenu>
#include <QSlider>
#include <QWheelEvent>
#include "IniFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <QProcess>
#include <QAction>
#include <QStatusBar>
#include <QTimer>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include "QtTry.h"
#include <gtest/gtest.h>

using namespace kalvuno;

namespace {

// The next modal dialog, once it shows, tells its title and is closed by Escape.
void escapeNextModal(QString &title)
{
    // The 100 ms delay lets the caller trigger the dialog first, so the lambda runs inside the
    // dialog's own event loop. The title is captured by reference, so it must outlive the timer.
    // If no modal widget is up by then, the title is set empty.
    QTimer::singleShot(100, [&title] {
        QWidget *dialog = QApplication::activeModalWidget();
        title = dialog ? dialog->windowTitle() : QString();
        if (dialog)
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
}

// A profile folder and home of its own for every test.
class MainWindowTest : public ::testing::Test
{
protected:
    // The environment is redirected before any window exists, so the Documents and config lookups
    // land under the temporary folder.
    void SetUp() override
    {
        qputenv("HOME", m_tmp.dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_tmp.path("config").toUtf8());
        m_profile = m_tmp.path("profile/");
        // Texts answered in an earlier test would otherwise show up in this test's checks.
        messagebox::clearAnsweredTexts();
        // A first run opens the settings dialog inside the first show: it is
        // cancelled here, as a user who is not ready to choose would.
        QObject::connect(&m_setupCloser, &QTimer::timeout, [this] {
            // The cast yields null for other modal widgets, such as message boxes and the about
            // dialog, so those are left to their own handlers.
            if (auto *setup = qobject_cast<TFo_Setup *>(QApplication::activeModalWidget())) {
                // Page and download field are read before the reject, so tests can tell how often
                // the dialog opened and in what state.
                m_setupPages.append(setup->PC_Page->currentIndex());
                m_setupDownload.append(setup->Ed_DownloadMP3->text());
                setup->reject();
            }
        });
        // The timer fires only while an event loop runs, which includes the nested loop of the
        // modal dialog.
        m_setupCloser.start(20);
    }
    // The profile path ends with a slash, so file names are appended to it directly.
    QString ini() const { return m_profile + QStringLiteral("Kalvuno.ini"); }

    // Declared first so it exists before m_profile is taken from it, and is destroyed after the
    // timer.
    TempDir m_tmp;
    QString m_profile;
    QTimer m_setupCloser;
    QList<int> m_setupPages;
    QStringList m_setupDownload;
};

TEST_F(MainWindowTest, FirstRunWritesTheDownloadFolderAndLaterRunsDoNot)
{
    {
        // Scoped so the window is destroyed before the settings file is read back.
        TFo_Kalvuno w(m_profile, {});
        w.show();
        // Once show has returned, the first show is over.
        EXPECT_FALSE(w.isFirstShow());
        w.close();
    }
    // Documents/mp3/ under the redirected home is the folder the first run is expected to create
    // and record.
    const QString mp3 = m_tmp.path("Documents/mp3/");
    EXPECT_TRUE(QDir(mp3).exists());
    // A single recorded page means the dialog opened once, at index 0.
    EXPECT_EQ(m_setupPages, QList<int>{0}) << "the settings dialog opens once, on its first page";
    // The field already held the folder, so the folder was written before the dialog opened.
    EXPECT_EQ(m_setupDownload, QStringList{mp3}) << "after the folder was written";
    IniFile written(ini());
    EXPECT_EQ(written.readString(u"General", u"Download"), mp3);
    EXPECT_EQ(written.readString(u"General", u"DL"), u"1");

    // Confirmed once (the settings dialog writes Setup=1): the folder is left alone.
    written.writeInteger(u"General", u"Setup", 1);
    // A value the first run would never write: if it survives the second run, nothing rewrote
    // Download.
    written.writeString(u"General", u"Download", u"/elsewhere/");
    {
        TFo_Kalvuno w(m_profile, {});
        w.show();
        w.close();
    }
    EXPECT_EQ(IniFile(ini()).readString(u"General", u"Download"), u"/elsewhere/");
    // Still one recorded page, so the dialog did not open on the second run.
    EXPECT_EQ(m_setupPages.size(), 1) << "not once confirmed";
}

TEST_F(MainWindowTest, FirstRunWithoutADocumentsFolderWritesAnEmptyFolder)
{
    // A plain file named Documents means no mp3 folder can be made under it.
    writeBytes(m_tmp.path("Documents"), "a file where the folder should be");
    {
        TFo_Kalvuno w(m_profile, {});
        w.show();
        w.close();
    }
    IniFile written(ini());
    // The "unset" default tells a missing key from one written empty; the test expects the key
    // present with an empty value.
    EXPECT_TRUE(written.readString(u"General", u"Download", u"unset"_qs).isEmpty());
    EXPECT_EQ(written.readString(u"General", u"DL"), u"1");
}

TEST_F(MainWindowTest, PlacementAndStatusBarSurviveARestart)
{
    QDir().mkpath(m_profile);
    // Setup=1 keeps the settings dialog from opening; the modes read here are checked straight
    // after show.
    writeBytes(ini(), "[General]\r\nSetup=1\r\nVideoMode=2\r\nRepeatMode=3\r\n");
    {
        TFo_Kalvuno w(m_profile, {});
        w.show();
        EXPECT_EQ(w.videoMode(), 2);
        EXPECT_EQ(w.repeatMode(), 3);
        w.setGeometry(40, 50, 700, 560); // the column's headers and panels need about 510 pixels
        w.statusBar()->hide();
        w.close();
    }
    IniFile saved(ini());
    // A default of -1 shows whether the key was written at all.
    EXPECT_EQ(saved.readInteger(u"Window", u"Left", -1), 40);
    EXPECT_EQ(saved.readInteger(u"Window", u"Width", -1), 700);
    EXPECT_EQ(saved.readString(u"Window", u"StatusBar"), u"0");
    TFo_Kalvuno again(m_profile, {});
    again.show();
    // The whole rectangle comes back exactly as it was set before the close.
    EXPECT_EQ(again.geometry(), QRect(40, 50, 700, 560));
    EXPECT_FALSE(again.statusBar()->isVisible());
    again.close();
}

TEST_F(MainWindowTest, SwitchesChooseTheServiceAddresses)
{
    struct Case
    {
        QStringList args;
        QString host;
        QString scriptPath;
    };
    // Cleared so that only the switches decide the host.
    qunsetenv("KALVUNO_SERVICE_HOST");
    const Case cases[] = {
        {{}, "localhost:8563", "/kalvuno/center2.fws"},
        {{"/DEVELOP"}, "127.0.0.1:8563", "/test/center2.fws"},
        {{"x.mp3", "--test"}, "192.168.10.20", "/kalvuno/center2.fws"},
    };
    for (const Case &c : cases) {
        TFo_Kalvuno w(m_profile, c.args);
        EXPECT_EQ(w.service().host, c.host);
        EXPECT_EQ(w.service().scriptPath, c.scriptPath);
        // In all three cases the base URL keeps /kalvuno/center2.fws, even when scriptPath is
        // /test/.
        EXPECT_EQ(w.service().baseUrl, QStringLiteral("http://") + c.host + QStringLiteral("/kalvuno/center2.fws"));
    }
}

TEST_F(MainWindowTest, DestroyDeletesTheWorkingPlaylist)
{
    QDir().mkpath(m_profile);
    // Current.ini is the working playlist that the destructor is expected to remove.
    writeBytes(m_profile + QStringLiteral("Current.ini"), "[k]\r\nTitle=t\r\n");
    {
        TFo_Kalvuno w(m_profile, {});
        w.show();
        w.close();
        EXPECT_TRUE(QFile::exists(m_profile + QStringLiteral("Current.ini"))) << "only destruction deletes it";
    }
    // Checked after the scope has ended, so after the destructor has run.
    EXPECT_FALSE(QFile::exists(m_profile + QStringLiteral("Current.ini")));
}

// A write that fails while the window is open is shown; one that fails
// while it closes is only logged: a box then would keep the program from
// ending, however the close was asked for.
TEST_F(MainWindowTest, UnwritableSettingsShowTheErrorWhileOpenAndNeverHoldUpTheClose)
{
    // A folder in the place of the file: no process, root included, can replace it.
    QDir().mkpath(ini());
    // The text has to match exactly: the ini path followed by the fixed message.
    const QString expected = ini() + QStringLiteral(" に書き込めません");
    const struct
    {
        const char *how;
        // Each way of closing is applied to a fresh window, so one way's box cannot hide
        // another's.
        std::function<void(TFo_Kalvuno &)> close;
    } ways[] = {
        {"window close", [](TFo_Kalvuno &w) { w.close(); }},
        {"File menu", [](TFo_Kalvuno &w) { w.findChild<QAction *>(QStringLiteral("MF_Exit"))->trigger(); }},
        {"close request", [](TFo_Kalvuno &w) { w.requestClose(); }},
    };
    for (const auto &way : ways) {
        messagebox::clearAnsweredTexts();
        // Two answers are queued: one for the first-run box, and one to spare. If the close showed
        // a box too, the check at the end would see a second text.
        messagebox::setNextAnswers({QMessageBox::Ok, QMessageBox::Ok});
        TFo_Kalvuno w(m_profile, {});
        w.show(); // the first-run set-up cannot write
        EXPECT_FALSE(w.isFirstShow());
        EXPECT_EQ(messagebox::answeredTexts(), QStringList{expected}) << way.how;
        way.close(w); // nor can the placement be saved
        // Polled, so a close that completes later in the event loop also passes.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kTryLimitMs);
        EXPECT_EQ(messagebox::answeredTexts(), QStringList{expected}) << way.how << ": no box at the close";
    }
    // Clears the leftover answer so later tests start with none queued.
    messagebox::setNextAnswers({});
}

TEST_F(MainWindowTest, ExitMenuClosesTheWindow)
{
    TFo_Kalvuno w(m_profile, {});
    w.show();
    auto *exit = w.findChild<QAction *>(QStringLiteral("MF_Exit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), u"終了(&X)");
    exit->trigger();
    EXPECT_FALSE(w.isVisible());
    // After the exit isFirstShow reads true again, unlike straight after show.
    EXPECT_TRUE(w.isFirstShow());
    // The settings file exists, so the exit wrote the settings.
    EXPECT_TRUE(QFile::exists(ini()));
}

// Without a notification area the window minimises as usual; with one it
// goes to the tray and a left click brings it back.
TEST_F(MainWindowTest, MinimiseToTrayAndBack)
{
    // Tray availability and minimising both need a real X display.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    {
        TFo_Kalvuno w(m_profile, {"/minimize"});
        w.show();
        // Gives the window manager time to apply the minimise before it is checked.
        QTest::qWait(200);
        EXPECT_TRUE(w.isMinimized());
        EXPECT_TRUE(w.isVisible()) << "no tray: the window stays";
        EXPECT_FALSE(w.isTrayIconShown());
        w.close();
    }

    // With trayer running, a notification area is present, so the second and third windows are
    // expected to go to the tray.
    QProcess trayer;
    trayer.start(QStringLiteral("trayer"), {});
    ASSERT_TRUE(trayer.waitForStarted()) << "trayer is needed for this test";
    // The tray shows up some time after the process starts, so it is polled.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kTryLimitMs);
    {
        TFo_Kalvuno w(m_profile, {"/minimize"});
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kTryLimitMs);
        EXPECT_TRUE(w.isTrayIconShown());
        w.restoreFromTray();
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.isMinimized());
        EXPECT_FALSE(w.isTrayIconShown());
        w.close();
    }

    // The icon's menu does what the window's controls do.
    for (const char *name : {"a.wav", "b.wav"})
        writeBytes(m_tmp.path(name), silentWav());
    // Two entries pointing at silent WAV files, so players can open and run.
    writeBytes(m_profile + "Current.ini", ("[a]\r\nTitle=A\r\nMP3=" + m_tmp.path("a.wav") + "\r\n[b]\r\nTitle=B\r\nMP3="
                                           + m_tmp.path("b.wav") + "\r\n").toUtf8());
    {
        // Set for this window only, and unset before the scope ends.
        qputenv("KALVUNO_AUDIO_SINK", "fakesink sync=true");
        TFo_Kalvuno w(m_profile, {"/minimize"});
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), kTryLimitMs);
        EXPECT_TRUE(w.isTrayIconShown());
        // Each menu action below starts from no player.
        w.StopPlayback();
        const QMenu *menu = w.findChild<QSystemTrayIcon *>("TrayIcon")->contextMenu();
        ASSERT_NE(menu, nullptr);
        QStringList captions;
        for (const QAction *item : menu->actions())
            captions.append(item->text());
        // The empty caption is the separator between the playback items and the window items.
        EXPECT_EQ(captions, (QStringList{"再生/一時停止", "次の曲", "前の曲", "停止", "", "表示", "終了"}));
        const auto choose = [&w](const char *name) { w.findChild<QAction *>(name)->trigger(); };
        choose("TM_Next");
        // Next only moves the selection from 0 to 1; playback is checked separately after
        // PlayPause.
        QTRY_COMPARE(w.playlist().selected(), 1);
        choose("TM_PlayPause");
        QTRY_COMPARE(w.playback().currentKey(), u"b"_qs);
        // The ternary yields 0 while there is no player, so the poll waits for one to exist. Then
        // State 1 is expected after the first PlayPause and 2 after the second.
        QTRY_COMPARE(w.playback().player() ? w.playback().player()->State.load() : 0, 1);
        choose("TM_PlayPause");
        QTRY_COMPARE(w.playback().player() ? w.playback().player()->State.load() : 0, 2);
        choose("TM_Stop");
        // Stop leaves no player at all, not merely a stopped one.
        QTRY_VERIFY(w.playback().player() == nullptr);
        choose("TM_Previous");
        QTRY_COMPARE(w.playlist().selected(), 0);
        choose("TM_Show");
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.isMinimized());
        EXPECT_FALSE(w.isTrayIconShown());
        choose("TM_Exit");
        // Exit from the tray menu is polled, since closing may finish later in the event loop.
        QTRY_VERIFY(w.isClosing());
        qunsetenv("KALVUNO_AUDIO_SINK");
    }
    trayer.kill();
    trayer.waitForFinished();
}

TEST_F(MainWindowTest, ATickInsideAMessageBoxOfATickStartsNothing)
{
    // Three entries that cannot be opened; at the end of the list the repeat
    // mode searches again, the service fails, and the tick shows the failure.
    RawHttpServer failing([](int fd, const std::string &) {
        // Every request gets a 500 with no body, so any search through the service fails.
        RawHttpServer::send(fd, "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    // Points the service host at this server; it is unset again at the end.
    qputenv("KALVUNO_SERVICE_HOST", QStringLiteral("127.0.0.1:%1").arg(failing.port()).toUtf8());
    QDir().mkpath(m_profile);
    // RepeatMode=3 makes the end of the list search again, which is what reaches the failing
    // service.
    writeBytes(ini(), "[General]\r\nSetup=1\r\nBrowse=0\r\nRepeatMode=3\r\n");
    QByteArray list;
    // All three keys point at the same missing file, so none of them can be opened.
    for (const char *key : {"aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb", "cccccccccccccccc"})
        list += QStringLiteral("[%1]\r\nTitle=%1\r\nMP3=%2\r\n").arg(key, m_tmp.path("missing.mp3")).toUtf8();
    writeBytes(m_profile + "Current.ini", list);
    {
        TFo_Kalvuno w(m_profile, {});
        w.show();
        // Gives the re-search a query to send.
        w.playback().currentQuery = QStringLiteral("Max=3");
        // Selecting index 2, the last of three, means the failure runs into the end of the list.
        w.playlist().select(2);
        w.PlaySelectedEntry();

        // Ticks keep coming while the box is open; a deferred action is due.
        bool playerDuringBox = true;
        int pendingAfterTicks = -1;
        messagebox::setNextAnswers({QMessageBox::Ok});
        messagebox::setWhileOpen([&] {
            // The deferred action is made due while the box is open. The three nested ticks must
            // neither start a player nor consume it.
            w.playback().pending = {PendingListAction::PlayFirst, {}};
            for (int i = 0; i < 3; ++i)
                w.Ti_CheckTimer();
            playerDuringBox = bool(w.playback().player());
            pendingAfterTicks = w.playback().pending.code;
        });
        // Waits until the single box has been answered; the hook ran while it was open.
        QTRY_COMPARE_WITH_TIMEOUT(messagebox::answeredTexts().size(), 1, kTryLimitMs);
        // Cleared so that later boxes run no hook.
        messagebox::setWhileOpen(nullptr);
        EXPECT_TRUE(messagebox::answeredTexts().constFirst().startsWith(u"検索に失敗しました。"));
        EXPECT_FALSE(playerDuringBox) << "a nested tick started a player";
        EXPECT_EQ(pendingAfterTicks, int(PendingListAction::PlayFirst)) << "a nested tick ran the deferred action";
        w.close();
    }
    qunsetenv("KALVUNO_SERVICE_HOST");
    // Players opened for the missing entries must all have closed before the test ends.
    EXPECT_TRUE(TPlay::waitForAllClosed(kTryLimitMs));
}

TEST_F(MainWindowTest, APendingActionRunsWithoutWaitingForTheTimerAndOnlyOnce)
{
    // A service that takes the request and never answers: the player stays opening.
    std::atomic<bool> release{false};
    // Holds each connection for up to 500 × 20 ms = 10 s unless released, and never answers.
    RawHttpServer silent([&release](int, const std::string &) {
        for (int i = 0; i < 500 && !release; ++i)
            QThread::msleep(20);
    });
    QDir().mkpath(m_profile);
    writeBytes(ini(), "[General]\r\nSetup=1\r\nBrowse=0\r\n");
    QByteArray list;
    for (const char *key : {"a", "b"})
        list += QStringLiteral("[%1]\r\nTitle=%1\r\nMP3=http://127.0.0.1:%2/%1.mp3\r\n").arg(key).arg(silent.port()).toUtf8();
    writeBytes(m_profile + "Current.ini", list);
    {
        TFo_Kalvuno w(m_profile, {});
        w.show();
        // Stopping the player and then the timer leaves tickSoon as the only thing that can run
        // the action.
        w.playback().StopPlayback();
        auto *timer = w.findChild<QTimer *>(QStringLiteral("Ti_Check"));
        timer->stop();
        w.playback().pending = {PendingListAction::PlayLast, {}};
        // Rung twice on purpose: the pending action must run only once.
        w.tickSoon();
        w.tickSoon();
        QTRY_VERIFY(w.playback().player());
        const std::shared_ptr<TPlay> started = w.playback().player();
        // PlayLast selects index 1, the last of two entries.
        EXPECT_EQ(w.playlist().selected(), 1);
        EXPECT_EQ(w.playback().pending.code, int(PendingListAction::None));

        // Neither the second ring nor the timer's ticks run it again.
        timer->start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The same shared pointer means no second player was made.
        EXPECT_EQ(w.playback().player(), started);
        w.close();
    }
    // Lets the server handlers return, so the opening players can close.
    release = true;
    EXPECT_TRUE(TPlay::waitForAllClosed(kTryLimitMs));
}

TEST_F(MainWindowTest, ListSectionsAndTheStatusBar)
{
    QDir().mkpath(m_profile);
    writeBytes(ini(), "[General]\r\nSetup=1\r\n");
    writeBytes(m_profile + "Current.ini", "[a]\r\nTitle=A\r\n[b]\r\nTitle=B\r\n");
    TFo_Kalvuno w(m_profile, {});
    w.resize(786, 583);
    w.show();
    // One character per list, in the order favourites, playlists, play list, with "1" for visible.
    const auto shown = [&] {
        QString out;
        for (const char *name : {"LB_Favorites", "LB_PlayLists", "LB_Play"})
            out += w.findChild<QWidget *>(name)->isVisible() ? u'1' : u'0';
        return out;
    };
    EXPECT_EQ(w.activeSection(), 0);
    EXPECT_EQ(shown(), u"100");
    // Clicking the selection header shows the playlists list alone.
    QTest::mouseClick(w.findChild<QWidget *>("La_Selection"), Qt::LeftButton);
    EXPECT_EQ(shown(), u"010");
    // Clicks near the corner of the play panel, away from its child controls.
    QTest::mouseClick(w.findChild<QWidget *>("Pa_Playlist"), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(shown(), u"001");
    QTest::mouseClick(w.findChild<QWidget *>("Pa_Playlist"), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(shown(), u"001") << "the active header again changes nothing";
    // The active list takes what the headers and the panels leave.
    const int column = w.findChild<QWidget *>("Pa_Base")->height();
    // For example, a 600 pixel column leaves 600 − 25 − 25 − 279 = 271 for the active list.
    QTRY_COMPARE(w.findChild<QWidget *>("Pa_PlayListBase")->height(), column - 25 - 25 - 279);

    // The hint of the control under the pointer, painted panels included.
    for (const char *name : {"PB_Control", "PB_Information", "LB_Play"}) {
        QWidget *control = w.findChild<QWidget *>(name);
        // Sends the event that hovering would send, so painted panels are checked the same way as
        // real widgets.
        QStatusTipEvent tip(control->statusTip());
        QCoreApplication::sendEvent(control, &tip);
        EXPECT_EQ(w.statusBar()->currentMessage(), control->statusTip()) << name;
        EXPECT_FALSE(control->statusTip().isEmpty()) << name;
    }
    EXPECT_EQ(w.findChild<QWidget *>("PB_Control")->statusTip(), u"再生をコントロールします");

    // The help menu's version dialog, modal, closed by Escape.
    QAction *about = w.findChild<QAction *>("MH_About");
    EXPECT_EQ(about->text(), u"バージョン情報(&A)...");
    EXPECT_EQ(about->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    // Filled in by the modal timer while the about dialog's event loop runs inside trigger.
    QString aboutTitle;
    escapeNextModal(aboutTitle);
    about->trigger();
    EXPECT_EQ(aboutTitle, u"バージョン情報");

    QAction *toggle = w.findChild<QAction *>("MV_StatusBar");
    toggle->trigger();
    EXPECT_FALSE(w.statusBar()->isVisible());
    // The check state of the action follows the status bar only once a tick has run.
    w.Ti_CheckTimer();
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    w.Ti_CheckTimer();
    EXPECT_TRUE(toggle->isChecked());
    w.close();
}

TEST_F(MainWindowTest, PlaybackKeysOnlyWhenTheFocusedControlLeavesThem)
{
    QDir().mkpath(m_profile);
    writeBytes(ini(), "[General]\r\nSetup=1\r\nBrowse=0\r\n");
    // Locations that do not exist: nothing sounds, but players are made.
    writeBytes(m_profile + "Current.ini", "[a]\r\nTitle=A\r\nMP3=/nonexistent/a.mp3\r\n"
                                          "[b]\r\nTitle=B\r\nMP3=/nonexistent/b.mp3\r\n");
    {
        TFo_Kalvuno w(m_profile, {});
        w.show();
        w.StopPlayback();
        // A panel that lets Ctrl+arrows and Space through to the window.
        QWidget *plain = w.findChild<QWidget *>("Pa_Playlist");
        QWidget *edit = w.findChild<QWidget *>("Ed_Artist");

        // The line edit keeps Ctrl+Right for moving by word, so the selection stays at 0.
        QTest::keyClick(edit, Qt::Key_Right, Qt::ControlModifier); // moves by word in the box
        EXPECT_EQ(w.playlist().selected(), 0);
        QTest::keyClick(plain, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(w.playlist().selected(), 1);
        QTest::keyClick(plain, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(w.playlist().selected(), 0);

        QTest::keyClick(edit, Qt::Key_Space);
        EXPECT_FALSE(w.playback().player()) << "a blank typed into the search bar started playback";
        QTest::keyClick(plain, Qt::Key_Space);
        // The entries point at missing locations, yet a player is still made.
        EXPECT_TRUE(w.playback().player());

        // Space is the window's wherever the focus is, but in a text box: a
        // list does not select with it, a button clicked last does not press
        // itself again.
        w.StopPlayback();
        QWidget *list = w.findChild<QWidget *>("LB_Play");
        auto *search = w.findChild<QPushButton *>("Bu_Search");
        QSignalSpy searched(search, &QPushButton::clicked);
        for (QWidget *focus : {list, static_cast<QWidget *>(search)}) {
            // Mouse focus is the case where a button would take Space as a press.
            focus->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(focus, Qt::Key_Space);
            EXPECT_TRUE(w.playback().player()) << focus->objectName().toStdString();
            w.StopPlayback();
        }
        // The spy counts every click of the search button during both loops.
        EXPECT_EQ(searched.count(), 0) << "Space pressed the search button again";
        w.close();
    }
    EXPECT_TRUE(TPlay::waitForAllClosed(kTryLimitMs));
}

TEST_F(MainWindowTest, TheMenusCtrlAWinsOverTheSearchBox)
{
    QDir().mkpath(m_profile);
    writeBytes(ini(), "[General]\r\nSetup=1\r\n");
    TFo_Kalvuno w(m_profile, {});
    w.show();
    w.activateWindow();
    // Shortcuts reach the menu only while the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *edit = w.findChild<QLineEdit *>("Ed_Artist");
    edit->setText(QStringLiteral("abc"));
    edit->setFocus();
    QString aboutTitle;
    escapeNextModal(aboutTitle);
    // Ctrl+A opens the about dialog; the line edit's select-all must not take it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(aboutTitle, QStringLiteral("バージョン情報"));
    EXPECT_EQ(edit->selectedText(), QString()) << "the box selected its text instead";
    w.close();
}

TEST_F(MainWindowTest, TheVolumeFollowsWheelKeysAndMenuAndIsKept)
{
    QDir().mkpath(m_profile);
    // Browse=0 and Volume=40 are read at start; the checks below show the slider and players
    // starting at 40.
    writeBytes(ini(), "[General]\r\nSetup=1\r\nBrowse=0\r\nVolume=40\r\n");
    TFo_Kalvuno w(m_profile, {});
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.playback().volumePercent(), 40);
    EXPECT_DOUBLE_EQ(TPlay::volume(), 0.4) << "players start at the kept volume";
    QWidget *panel = w.findChild<QWidget *>("PB_Control");
    QWidget *list = w.findChild<QWidget *>("LB_Play");
    auto *slider = w.findChild<QSlider *>("MSV_Slider");
    ASSERT_TRUE(panel && list && slider);
    EXPECT_EQ(slider->value(), 40);
    // Sends a vertical wheel event to the panel's centre; 120 is one notch.
    const auto wheel = [panel](int delta) {
        const QPointF at = QPointF(panel->rect().center());
        QWheelEvent event(at, panel->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &event);
    };
    const struct
    {
        const char *input;
        std::function<void()> act;
        int volume;
    } steps[] = {
        {"a notch away", [&] { wheel(120); }, 45},
        {"two notches back", [&] { wheel(-240); }, 35},
        {"half a notch", [&] { wheel(60); }, 35},
        {"the other half", [&] { wheel(60); }, 40},
        {"Ctrl+Up", [&] { QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier); }, 45},
        {"Ctrl+Down twice", [&] { for (int i = 0; i < 2; ++i) QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier); }, 35},
        {"the menu's slider", [&] { slider->setValue(97); }, 97},
        {"past the top", [&] { wheel(3 * 120); }, 100},
        {"the menu's quieter item", [&] { w.findChild<QAction *>("MSV_Down")->trigger(); }, 95},
        {"down past silence", [&] { wheel(-30 * 120); }, 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.input);
        step.act();
        EXPECT_EQ(w.playback().volumePercent(), step.volume);
        EXPECT_DOUBLE_EQ(TPlay::volume(), step.volume / 100.0);
        // Every change is written to the settings file at once, not only at close.
        EXPECT_EQ(IniFile(ini()).readInteger(u"General", u"Volume", -1), step.volume);
        EXPECT_EQ(slider->value(), step.volume);
        EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("音量: %1%").arg(step.volume));
    }
    // The tray tooltip carries the final volume too.
    EXPECT_EQ(w.findChild<QSystemTrayIcon *>("TrayIcon")->toolTip(), u"Kalvuno\n音量: 0%"_qs);
    w.close();
    // TPlay's volume is shared by all players, so it is put back to full for the tests that
    // follow.
    TPlay::setVolume(1.0);
}

TEST_F(MainWindowTest, SwitchingSectionsKeepsTheWindowsSize)
{
    QDir().mkpath(m_profile);
    writeBytes(ini(), "[General]\r\nSetup=1\r\n");
    writeBytes(m_profile + "Current.ini", "[a]\r\nTitle=A\r\n[b]\r\nTitle=B\r\n");
    TFo_Kalvuno w(m_profile, {});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // As small as the user may make it: no room for a second list.
    w.resize(786, w.minimumSizeHint().height());
    QTest::qWait(100);
    const QSize size = w.size();
    // The order covers every switch between the three sections, plus repeats.
    for (const int section : {2, 0, 1, 2, 1, 0, 2}) {
        w.Pa_ChangeList(section);
        QTest::qWait(50); // the layouts settle, and the window would grow here
        EXPECT_EQ(w.size(), size) << "after switching to section " << section;
        EXPECT_EQ(w.activeSection(), section);
    }
    w.close();
}

} // namespace
