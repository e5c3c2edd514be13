// The registration dialog and the maintenance menu against the real service.
#include "Configuration.h"
#include "DemoMedia.h"
#include "HttpTransport.h"
#include "InProcessService.h"
#include "IniFile.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "PlaylistPanel.h"
#include "RawHttpServer.h"
#include "Registration.h"
#include "RegistrationDialog.h"
#include "TPlay.h"
#include "TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include "QtTry.h"
#include <gtest/gtest.h>

using namespace kalvuno;
using kalvuno::server::makeTune;
using kalvuno::server::writeWav;

namespace {

const QString kSent = QStringLiteral("送信に成功しました。");
const QString kNotSent = QStringLiteral("送信に失敗しました。");

// Each test gets its own in-process service, a temporary folder with its own configuration, and a
// transport aimed at that service, so the dialog's ID requests and sends go over HTTP to a real
// service. listPath is the song list the dialog edits; it does not exist until a test writes it or
// the dialog saves.
struct RegistrationTest : ::testing::Test
{
    InProcessService library;
    TempDir tmp;
    Configuration config{tmp.path("Kalvuno.ini")};
    SystemClock clock;
    HttpTransport transport{clock};
    QString listPath = tmp.path("MySongs.dat");

    void SetUp() override
    {
        library.start();
        // The transport is pointed at this test's service host, so nothing reaches a default host.
        transport.setAddressing(ServiceAddressing::forHost(library.host(), QString::fromUtf16(kServiceScriptPath)));
        // Cleared so each test's checks on answeredTexts() see only the message boxes it caused.
        messagebox::clearAnsweredTexts();
    }
    // A fresh dialog over listPath, shown so that key and mouse events reach its widgets and
    // isVisible() reflects closing; the last argument is a callback that always answers false.
    std::unique_ptr<TFo_Regist> dialog()
    {
        auto d = std::make_unique<TFo_Regist>(listPath, config, transport, [] { return false; });
        d->show();
        return d;
    }
    // Reads the file afresh, not the dialog, and gives each section's Open value in section order,
    // with "-" for a song that has no Open key; for example {"0", "-"} means the first song was
    // made private and the second never had the flag written.
    QStringList openValues()
    {
        IniFile file(listPath);
        QStringList out;
        for (const QString &id : file.sectionNames())
            out.append(file.readString(id, u"Open", "-"));
        return out;
    }
};

TEST_F(RegistrationTest, NewSaveChecksAndDelete)
{
    auto d = dialog();
    EXPECT_EQ(d->LB_Songs->count(), 0);
    EXPECT_FALSE(d->Ed_Title->isEnabled());
    EXPECT_FALSE(d->Bu_Delete->isEnabled());

    // New asks for an ID and adds one song with default fields. Save stays disabled until a field
    // changes, and the title holds the selection, so the typed keys append to the artist's
    // "Unknown".
    d->Bu_New->click();
    ASSERT_EQ(d->LB_Songs->count(), 1);
    EXPECT_EQ(d->LB_Songs->item(0)->text(), u"No Title");
    EXPECT_EQ(d->Ed_Artist->text(), u"Unknown");
    EXPECT_EQ(d->Ed_MP3->text(), u"http://");
    EXPECT_EQ(d->Ed_Title->selectedText(), u"No Title");
    EXPECT_FALSE(d->Bu_Save->isEnabled());

    QTest::keyClicks(d->Ed_Artist, " Mina");
    EXPECT_EQ(d->Ed_Artist->text(), u"Unknown Mina");
    EXPECT_TRUE(d->Bu_Save->isEnabled());
    d->Ed_Title->setText("朝の歌");
    d->Ed_Genre->setEditText("Folk");
    d->Bu_Save->click();
    // A successful save disables Save again and renames the list item to the saved title.
    EXPECT_FALSE(d->Bu_Save->isEnabled());
    EXPECT_EQ(d->LB_Songs->item(0)->text(), u"朝の歌");

    d->Bu_New->click(); // copies the shown artist, genre and URLs
    ASSERT_EQ(d->LB_Songs->count(), 2);
    EXPECT_EQ(d->LB_Songs->currentRow(), 1);
    EXPECT_EQ(d->Ed_Artist->text(), u"Unknown Mina");
    EXPECT_EQ(d->Ed_Genre->currentText(), u"Folk");
    EXPECT_EQ(d->Ed_Title->text(), u"No Title");

    // Unchecking the first item, while the second is selected, makes the first private.
    d->LB_Songs->item(0)->setCheckState(Qt::Unchecked);
    // Unchecking writes Open=0 at once for that song only, without a Save, and the unselected
    // state of that item is enough.
    EXPECT_EQ(openValues(), (QStringList{"0", "-"}));
    const QByteArray before = readBytes(listPath);
    // RefreshSongs reloads from the file. The bytes are compared to show the reload only reads,
    // and the check box is rebuilt from the stored Open=0.
    d->RefreshSongs(QString());
    EXPECT_EQ(readBytes(listPath), before) << "a refresh writes nothing";
    EXPECT_EQ(d->LB_Songs->item(0)->checkState(), Qt::Unchecked);
    // Open all and close all write Open to every song, including the second one that was never
    // saved, and the check boxes follow the written value.
    d->PM_OpenAll->trigger();
    EXPECT_EQ(openValues(), (QStringList{"1", "1"}));
    d->PM_CloseAll->trigger();
    EXPECT_EQ(openValues(), (QStringList{"0", "0"}));
    EXPECT_EQ(d->LB_Songs->item(1)->checkState(), Qt::Unchecked);

    // A click selects and shows another song; unsaved edits are dropped.
    d->Ed_Title->setText("unsaved");
    // A real click on the item's centre, as a user would make; QTRY waits until the event has been
    // handled and the fields show the clicked song.
    QTest::mouseClick(d->LB_Songs->viewport(), Qt::LeftButton, {},
                      d->LB_Songs->visualItemRect(d->LB_Songs->item(0)).center());
    QTRY_COMPARE(d->Ed_Title->text(), QStringLiteral("朝の歌"));
    EXPECT_EQ(d->LB_Songs->item(1)->text(), u"No Title");
    EXPECT_FALSE(d->Bu_Save->isEnabled());

    // Delete key: Cancel keeps the song, OK removes it.
    d->LB_Songs->setFocus();
    // Answers are used in order: the first Delete press meets Cancel, the second meets OK.
    messagebox::setNextAnswers({QMessageBox::Cancel, QMessageBox::Ok});
    QTest::keyClick(d->LB_Songs, Qt::Key_Delete);
    EXPECT_EQ(d->LB_Songs->count(), 2);
    QTest::keyClick(d->LB_Songs, Qt::Key_Delete);
    EXPECT_EQ(d->LB_Songs->count(), 1);
    EXPECT_EQ(messagebox::answeredTexts().last(), u"この曲を曲リストから削除します。よろしいですか？");
    messagebox::setNextAnswers({QMessageBox::Ok});
    // Deleting the only song left leaves no selection, so the fields are emptied and disabled.
    d->Bu_Delete->click();
    EXPECT_EQ(d->LB_Songs->count(), 0);
    EXPECT_FALSE(d->Ed_Artist->isEnabled());
    EXPECT_TRUE(d->Ed_Artist->text().isEmpty());
}

// Keys move the selection without a click; the fields must follow, or 保存
// writes one song's fields into another and Delete removes a song not shown.
TEST_F(RegistrationTest, KeyboardSelectionShowsTheSongThatSaveAndDeleteActOn)
{
    // Three songs whose every field differs, so a value written into the wrong section shows up in
    // the file.
    writeBytes(listPath, "[a000000000000001]\r\nArtist=AA\r\nTitle=Song A\r\nMP3=http://a.example.jp/a.mp3\r\n"
                         "[b000000000000002]\r\nArtist=BB\r\nTitle=Song B\r\nMP3=http://b.example.jp/b.mp3\r\n"
                         "[c000000000000003]\r\nArtist=CC\r\nTitle=Song C\r\nMP3=http://c.example.jp/c.mp3\r\n");
    // Reads one field straight from the file, "absent" when the key is missing, so checks see what
    // was saved rather than what the dialog shows.
    const auto stored = [&](const char *id, const char16_t *key) {
        return IniFile(listPath).readString(QString::fromLatin1(id), key, "absent");
    };
    auto d = dialog();
    QTest::mouseClick(d->LB_Songs->viewport(), Qt::LeftButton, {},
                      d->LB_Songs->visualItemRect(d->LB_Songs->item(0)).center());
    QTRY_COMPARE(d->Ed_Title->text(), QStringLiteral("Song A"));
    d->Ed_Title->setText("A edited");
    // The arrow key moves the selection with no click; Save must then write B's own fields to B,
    // the edit made to A being dropped by the move.
    QTest::keyClick(d->LB_Songs, Qt::Key_Down);
    d->Bu_Save->click();
    EXPECT_EQ(stored("b000000000000002", u"Title"), QStringLiteral("Song B")) << "B overwritten by A's unsaved fields";
    EXPECT_EQ(stored("a000000000000001", u"Title"), QStringLiteral("Song A"));
    EXPECT_EQ(d->LB_Songs->currentRow(), 1);
    EXPECT_EQ(d->Ed_Title->text(), QStringLiteral("Song B"));
    EXPECT_EQ(d->Ed_Artist->text(), QStringLiteral("BB"));
    EXPECT_EQ(d->Ed_MP3->text(), QStringLiteral("http://b.example.jp/b.mp3"));
    EXPECT_FALSE(d->Bu_Save->isEnabled());

    // An edit after the move goes to the song moved to.
    d->Ed_Artist->setText("BB edited");
    d->Bu_Save->click();
    EXPECT_EQ(stored("b000000000000002", u"Artist"), QStringLiteral("BB edited"));
    EXPECT_EQ(stored("a000000000000001", u"Artist"), QStringLiteral("AA"));

    // Delete after moving removes the song shown, not the one shown before.
    messagebox::setNextAnswers({QMessageBox::Ok});
    // End selects the last song; the OK queued above answers the confirmation asked by the Delete
    // key.
    QTest::keyClick(d->LB_Songs, Qt::Key_End);
    const QString shown = d->Ed_Title->text();
    EXPECT_EQ(shown, QStringLiteral("Song C"));
    QTest::keyClick(d->LB_Songs, Qt::Key_Delete);
    EXPECT_EQ(IniFile(listPath).sectionNames(), (QStringList{"a000000000000001", "b000000000000002"}));
    EXPECT_EQ(d->LB_Songs->count(), 2);
    QTest::keyClick(d->LB_Songs, Qt::Key_Down);
    EXPECT_EQ(d->Ed_Title->text(), QStringLiteral("Song B"));
    EXPECT_TRUE(d->Bu_Delete->isEnabled());
}

TEST_F(RegistrationTest, EscapeAnywhereClosesAsCancel)
{
    writeBytes(listPath, "[0123456789abcdef]\r\nTitle=A\r\n");
    const auto widgets = [](TFo_Regist &d) {
        QList<QWidget *> all;
        all << d.LB_Songs << d.Ed_Artist << d.Ed_Title << d.Ed_Genre->lineEdit() << d.Ed_MP3 << d.Ed_Home << d.Memo1;
        return all;
    };
    // One dialog per widget, because Escape closes it; a Rejected result shows it closed as a
    // cancel from whichever widget had focus.
    for (int i = 0; i < 7; ++i) {
        auto d = dialog();
        QWidget *target = widgets(*d).at(i);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible()) << target->objectName().toStdString();
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
}

TEST_F(RegistrationTest, SendReusesTheStoredAccessIdAndReportsRefusals)
{
    QStringList lines;
    // An access ID taken from the service's "/aid" path and stored, so the dialog's send can use
    // it without asking for one.
    ASSERT_TRUE(transport.GetLines(lines, transport.addressing().baseUrl + "/aid"));
    const QString access = lines.value(0);
    config.write(keys::AccessID, access);
    auto d = dialog();
    d->Bu_New->click();
    d->Ed_Title->setText("公開");
    d->Ed_MP3->setText("http://mina.example.jp/a.mp3");
    d->Bu_Save->click();

    // One OK for the confirmation and one for the result message, whose text is the last answered.
    messagebox::setNextAnswers({QMessageBox::Ok, QMessageBox::Ok});
    d->PM_Send->trigger();
    EXPECT_EQ(messagebox::answeredTexts().last(), kSent);
    // Had the program asked for a new access ID, the service's songs would
    // belong to that one and this one would be gone from the file.
    EXPECT_EQ(config.read(keys::AccessID), access);
    // Searches the service itself for open songs to show the sent song arrived.
    const std::string found = library.service->search("Max=5&Sort=New&Open=3", "h").body;
    EXPECT_NE(found.find("Title=\x8c\xf6\x8a\x4a"), std::string::npos) << found; // 公開 in CP932

    // A token the service refuses: the failure, and the stored ID stays.
    config.write(keys::AccessID, u"ffffffff00000000");
    messagebox::setNextAnswers({QMessageBox::Ok, QMessageBox::Ok});
    d->PM_Send->trigger();
    EXPECT_EQ(messagebox::answeredTexts().last(), kNotSent);
    EXPECT_EQ(config.read(keys::AccessID), u"ffffffff00000000");

    // A stored value that cannot be an access ID (an older program kept an
    // error page's first line) is replaced by a fresh ID. The songs already
    // belong to the first one, so the service refuses this list.
    config.write(keys::AccessID, u"Not Found");
    messagebox::setNextAnswers({QMessageBox::Ok, QMessageBox::Ok});
    d->PM_Send->trigger();
    EXPECT_EQ(messagebox::answeredTexts().last(), kNotSent);
    // The replacement has to pass isAccessId, whatever value the service handed out.
    EXPECT_TRUE(isAccessId(config.read(keys::AccessID))) << config.read(keys::AccessID).toStdString();

    // Cancel sends nothing.
    messagebox::clearAnsweredTexts();
    // Cancel at the confirmation ends the send, so exactly one message box is answered.
    messagebox::setNextAnswers({QMessageBox::Cancel});
    d->PM_Send->trigger();
    EXPECT_EQ(messagebox::answeredTexts().size(), 1);
}

TEST_F(RegistrationTest, AnErrorPageNeverBecomesAnId)
{
    // A raw server answering 404 to every request, so any ID request receives an error page.
    RawHttpServer broken([](int fd, const std::string &) {
        RawHttpServer::send(fd, httpAnswer(404, "<html>Not Found</html>\r\n"));
    });
    transport.setAddressing(ServiceAddressing::forHost(QStringLiteral("127.0.0.1:%1").arg(broken.port()),
                                                       QString::fromUtf16(kServiceScriptPath)));
    auto d = dialog();
    messagebox::setNextAnswers({QMessageBox::Ok});
    // Without an ID, New adds no song and shows the ID failure.
    d->Bu_New->click();
    EXPECT_EQ(d->LB_Songs->count(), 0);
    EXPECT_TRUE(messagebox::answeredTexts().last().startsWith(u"IDの取得に失敗しました。"));

    // A song written directly to the file so the send has something to send; it too stops at the
    // ID request and nothing is stored as an ID.
    writeBytes(listPath, "[0123456789abcdef]\r\nTitle=A\r\n");
    d->RefreshSongs(QString());
    messagebox::setNextAnswers({QMessageBox::Ok, QMessageBox::Ok});
    d->PM_Send->trigger();
    EXPECT_TRUE(messagebox::answeredTexts().last().startsWith(u"IDの取得に失敗しました。"));
    EXPECT_TRUE(config.read(keys::AccessID).isEmpty());
}

// The window with the service as a development server ("/develop"), whose
// maintenance menu is there.
struct WindowTest : ::testing::Test
{
    InProcessService library;
    TempDir home;
    QString profile = home.path("profile/");

    void SetUp() override
    {
        // HOME moves into the temporary folder so the window reads and writes nothing in the real
        // home.
        qputenv("HOME", home.dir.path().toUtf8());
        qputenv("KALVUNO_AUDIO_SINK", "fakesink sync=true");
        QDir().mkpath(profile);
        // The profile's configuration exists before any window reads it.
        writeBytes(profile + "Kalvuno.ini", "[General]\r\nSetup=1\r\nBrowse=0\r\n");
        messagebox::clearAnsweredTexts();
    }
    // Unsetting the host keeps it from leaking into later tests; every player must have closed
    // within the limit.
    void TearDown() override
    {
        qunsetenv("KALVUNO_SERVICE_HOST");
        EXPECT_TRUE(TPlay::waitForAllClosed(kTryLimitMs));
    }
    // Songs are inserted before the service starts, so they are there from its first answer.
    void startService(std::vector<kalvuno::server::Song> songs)
    {
        library.store.insertSongs(songs);
        library.start();
        // The default host by name: "/develop" reaches the same service by address.
        qputenv("KALVUNO_SERVICE_HOST", QStringLiteral("localhost:%1").arg(library.port).toUtf8());
    }
    // Asks the service for up to ten new songs with Open=3 and reads MP3Count for the id; "absent"
    // means the song is not in the answer, which the tests read as hidden or marked missing.
    QString playCount(const QString &id)
    {
        IniFile answer{QString()};
        answer.loadBytes(QByteArray::fromStdString(library.service->search("Max=10&Sort=New&Open=3", "h").body));
        return answer.readString(id, u"MP3Count", "absent");
    }
};

// An empty id makes a web song, keyed by its media URL in the lists below.
kalvuno::server::Song songOf(const std::string &id, const std::string &title, const std::string &media)
{
    kalvuno::server::Song s;
    s.id = id;
    s.title = title;
    s.artist = "Band";
    s.media = media;
    s.home = "http://example.jp/";
    s.web = id.empty();
    return s;
}

// Without "/develop" there is no maintenance menu, and the list keeps its default context menu.
TEST_F(WindowTest, MaintenanceMenuOnlyForAnotherServer)
{
    startService({});
    TFo_Kalvuno plain(profile, {});
    plain.show();
    EXPECT_FALSE(plain.findChild<QMenu *>("PM_Mente"));
    EXPECT_EQ(plain.playlistPanel()->LB_Play->contextMenuPolicy(), Qt::DefaultContextMenu);
    plain.close();
}

TEST_F(WindowTest, HideNoFileAndTheCleanupRun)
{
    const std::string media = library.mediaFolder();
    ASSERT_TRUE(writeWav(media + "/ok.wav", makeTune(1, 1500)));
    startService({songOf("f000000100000000", "Playable", "/kalvuno/media/ok.wav"),
                  songOf("", "Gone", "http://127.0.0.1:1/gone.mp3"),
                  songOf("f000000200000000", "Hidden soon", "/kalvuno/media/missing.wav"),
                  songOf("f000000300000000", "No file soon", "/kalvuno/media/missing2.wav")});
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(library.port);
    // The web entry that cannot be reached first, then a library song that
    // cannot be opened, then one that plays.
    writeBytes(profile + "Current.ini",
               ("[http://127.0.0.1:1/gone.mp3]\r\nTitle=Gone\r\nMP3=http://127.0.0.1:1/gone.mp3\r\n"
                "[f000000200000000]\r\nTitle=Hidden soon\r\nHome=http://example.jp/\r\nMP3=" + base
                + "/kalvuno/media/missing.wav\r\n[f000000300000000]\r\nTitle=No file soon\r\nMP3=" + base
                + "/kalvuno/media/missing2.wav\r\n[f000000100000000]\r\nTitle=Playable\r\nMP3=" + base
                + "/kalvuno/media/ok.wav\r\n")
                   .toUtf8());
    // "/develop" is what brings the maintenance menu and its actions.
    TFo_Kalvuno w(profile, {"/develop"});
    w.show();
    auto *menu = w.findChild<QMenu *>("PM_Mente");
    ASSERT_TRUE(menu);
    QAction *hide = w.findChild<QAction *>("MZ_Hide");
    QAction *noFile = w.findChild<QAction *>("MZ_NoFile");
    QAction *cleanup = w.findChild<QAction *>("MZ_Cleanup");
    ASSERT_TRUE(hide && noFile && cleanup);

    // Hide and NoFile act on the selected entry.
    w.StopPlayback();
    w.playlist().select(1);
    hide->trigger();
    w.playlist().select(2);
    noFile->trigger();
    // Hidden and no-file songs drop out of the search answer; the two others have never been
    // played, so they show 0.
    EXPECT_EQ(playCount("f000000200000000"), u"absent");
    EXPECT_EQ(playCount("f000000300000000"), u"absent");
    EXPECT_EQ(playCount("f000000100000000"), u"0");
    EXPECT_EQ(playCount("http://127.0.0.1:1/gone.mp3"), u"0");

    // The clean-up action is checkable; once checked, playing from the first entry probes the
    // list.
    cleanup->trigger();
    EXPECT_TRUE(cleanup->isChecked());
    w.playlist().select(0);
    w.playlistPanel()->showSelection();
    w.PlaySelectedEntry();
    QMenu *help = w.findChild<QMenu *>("M_Help");
    // The Help menu title carries the run's progress; "1 / 4  25%" at the end is one reported
    // entry out of four probed, 1 / 4 = 25%, matching total() and the single line in the log.
    QTRY_COMPARE_WITH_TIMEOUT(help->title(), QStringLiteral("1 / 1  100%"), kTryLimitMs);
    // A long wait covers entries that have to wait out their opening before the run moves on.
    QTRY_VERIFY_WITH_TIMEOUT(!w.playback().player(), 40000);
    EXPECT_EQ(help->title(), QStringLiteral("1 / 4  25%"));
    EXPECT_EQ(w.cleanupRun().total(), 4);
    // Only the unreachable web entry is logged; the library songs that failed to open are not.
    EXPECT_EQ(readBytes(profile + "cleanup.log"), "http://127.0.0.1:1/gone.mp3\r\n");
    EXPECT_EQ(playCount("f000000100000000"), u"0") << "a probe is no play";
    // The report reached the service: the web entry is marked missing.
    EXPECT_EQ(playCount("http://127.0.0.1:1/gone.mp3"), u"absent");
    w.close();
}

TEST_F(WindowTest, TestingTheSongListPlaysIt)
{
    const std::string media = library.mediaFolder();
    ASSERT_TRUE(writeWav(media + "/mine.wav", makeTune(2, 3000)));
    startService({});
    const QString mine = QStringLiteral("http://127.0.0.1:%1/kalvuno/media/mine.wav").arg(library.port);
    const QByteArray list = ("[0123456789abcdef]\r\nArtist=Me\r\nTitle=私の曲\r\nMP3=" + mine + "\r\nOpen=0\r\n").toUtf8();
    // The song list is written with a UTF-8 byte order mark, which the check below expects copied
    // as it is.
    writeBytes(profile + "MySongs.dat", "\xEF\xBB\xBF" + list);
    writeBytes(profile + "Current.ini", "[k]\r\nTitle=before\r\n");
    TFo_Kalvuno w(profile, {});
    w.show();
    // MF_RegistClick opens the dialog modally and does not return until it closes, so its Test
    // action is triggered from a timer that fires inside the dialog's event loop.
    QTimer::singleShot(100, [] {
        if (auto *d = qobject_cast<TFo_Regist *>(QApplication::activeModalWidget()))
            d->PM_Test->trigger();
    });
    w.MF_RegistClick();
    // Testing replaces the current list byte for byte with the song list, BOM included.
    EXPECT_EQ(readBytes(profile + "Current.ini"), "\xEF\xBB\xBF" + list);
    EXPECT_EQ(w.playlist().keys(), QStringList{"0123456789abcdef"});
    EXPECT_EQ(w.activeSection(), 2);
    // The title changes once the song from the list is playing, so the wait ends only when
    // playback has started.
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), QStringLiteral("Kalvuno - 私の曲"), kTryLimitMs);
    w.close();
}

} // namespace
