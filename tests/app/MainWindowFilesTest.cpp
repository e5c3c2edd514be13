/*
 * Tests how the main window takes in files: the Open dialog's filters and starting folder, opening
 * several files or a playlist at once, drops on the list, and a FIFO on the command line. It also
 * covers importing and exporting another player's playlist, and taking over a song started before
 * the window. WindowFilesTest gives each test a temporary HOME whose profile names a music folder
 * as its Download folder, plus a separate folder for files to open. Many actions only leave a
 * pending list action that a later tick of the window carries out, so tests either check the
 * pending code or wait for the tick.
 */
#include "EarlyStart.h"
#include "IniFile.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "PlaylistFiles.h"
#include "PlaylistPanel.h"
#include "SilentPlayer.h"
#include "SilentWav.h"
#include "TPlay.h"
#include "TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QMimeData>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include "QtTry.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kalvuno;

namespace {

// A profile with a music folder, and a folder of files to open.
class WindowFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // HOME points into the temporary folder and playback goes to a fake sink. The recorded
        // message box texts are cleared so each test sees only its own.
        qputenv("HOME", m_tmp.dir.path().toUtf8());
        qputenv("KALVUNO_AUDIO_SINK", "fakesink sync=true");
        messagebox::clearAnsweredTexts();
        QDir().mkpath(m_profile);
        QDir().mkpath(m_music);
        QDir().mkpath(m_files);
        // Download names the music folder, which the Open dialog starts in.
        writeBytes(m_profile + "Kalvuno.ini",
                   ("[General]\r\nSetup=1\r\nBrowse=0\r\nDownload=" + m_music + "\r\n").toUtf8());
    }
    // Waits for every player to close so that none outlives the test and its folders.
    void TearDown() override { EXPECT_TRUE(TPlay::waitForAllClosed(kTryLimitMs)); }
    // Writes a file into the files folder and returns its path. The default bytes are not valid
    // media.
    QString file(const QString &name, const QByteArray &bytes = "not really media") const
    {
        writeBytes(m_files + name, bytes);
        return m_files + name;
    }
    QStringList titles(TFo_Kalvuno &w) const
    {
        QStringList shown;
        // Reads column 0 of the list box's model row by row, which is the text the list shows.
        const QAbstractItemModel *lines = w.playlistPanel()->LB_Play->model();
        for (int i = 0; i < lines->rowCount(); ++i)
            shown.append(lines->index(i, 0).data().toString());
        return shown;
    }

    TempDir m_tmp;
    // These paths are initialised after m_tmp because they are declared after it; moving them
    // above it would read a TempDir not yet built.
    QString m_profile = m_tmp.path("profile/");
    QString m_music = m_tmp.path("music/");
    QString m_files = m_tmp.path("files/");
};

// The file names the dialog offers under its current choice.
QStringList offered(QFileDialog *dialog)
{
    // Reads the dialog's own file system model, so this needs Qt's widget-based dialog. Files the
    // filter rejects may stay listed but disabled, so only enabled files count.
    auto *model = dialog->findChild<QFileSystemModel *>();
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex item = model->index(row, 0, folder);
        if (!model->isDir(item) && (model->flags(item) & Qt::ItemIsEnabled))
            names.append(model->fileName(item));
    }
    names.sort();
    return names;
}

TEST_F(WindowFilesTest, TheOpenDialogOffersItsFourChoicesInTheMusicFolder)
{
    // Nine files with upper- and lower-case extensions: some for each filter, and one that only
    // the last filter takes.
    for (const char *name : {"a.mp3", "LOUD.MP3", "b.Wav", "c.mid", "d.mpg", "e.AVI", "f.fvr", "g.pl", "h.txt"})
        writeBytes(m_music + name, "x");
    TFo_Kalvuno w(m_profile, {});
    w.show();
    auto *open = w.findChild<QAction *>("MF_Open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), u"開く(&O)..."_qs);
    EXPECT_EQ(open->shortcut(), QKeySequence(u"Ctrl+O"_qs));
    const QList<QAction *> items = w.findChild<QMenu *>("MF_File")->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.at(1), open) << "right after 新規検索";

    QStringList filters;
    QString selected;
    QString folder;
    QList<QStringList> offers;
    bool multi = false;
    // trigger() blocks in the modal dialog, so the inspection is queued as a zero-delay timer that
    // runs inside that dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != u"OD_Open")
            return;
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        folder = dialog->directory().absolutePath() + u'/';
        multi = dialog->fileMode() == QFileDialog::ExistingFiles;
        auto *choice = dialog->findChild<QComboBox *>("fileTypeCombo");
        // Steps through the four filters by pressing Down on the type combo box. Choice i is read
        // only after the model shows a non-empty list different from choice i-1's.
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                QTest::keyClick(choice, Qt::Key_Down);
            // Each choice offers files, and other files than the one before:
            // a busy machine may take a while to apply it.
            const QStringList before = offers.isEmpty() ? QStringList() : offers.last();
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    const QStringList now = offered(dialog);
                    return !now.isEmpty() && now != before;
                },
                kTryLimitMs));
            offers.append(offered(dialog));
        }
        // Rejecting the dialog returns control to trigger() below.
        dialog->reject();
    });
    open->trigger();
    EXPECT_EQ(filters, (QStringList{u"全てのメディア(*.mp3,*.mpg,*.avi,*.mid)"_qs, u"お気に入り(*.fvr)"_qs,
                                    u"プレイリスト(*.pl)"_qs, u"全てのファイル(*.*)"_qs}));
    EXPECT_EQ(selected, filters.value(0));
    EXPECT_EQ(folder, m_music);
    EXPECT_TRUE(multi);
    ASSERT_EQ(offers.size(), 4);
    // The media filter matches extensions in any case and also takes b.Wav. QStringList::sort is
    // case-sensitive, so LOUD.MP3 sorts before a.mp3.
    EXPECT_EQ(offers[0], (QStringList{"LOUD.MP3", "a.mp3", "b.Wav", "c.mid", "d.mpg", "e.AVI"}));
    EXPECT_EQ(offers[1], QStringList{"f.fvr"});
    EXPECT_EQ(offers[2], QStringList{"g.pl"});
    // All nine files appear under the last choice.
    EXPECT_EQ(offers[3].size(), 9);
    w.close();
}

TEST_F(WindowFilesTest, OpeningFilesEmptiesTheListAndForgetsTheSavedPlaylist)
{
    const QStringList media{file("one.mp3"), file("two.wav"), file("three.mid")};
    const QString later = file("later.mp3");
    const QString saved = file("saved.pl", ("[" + later + "]\r\nTitle=Later\r\nMP3=" + later + "\r\n").toUtf8());
    // An old entry in the current list, which opening must replace.
    writeBytes(m_profile + "Current.ini", "[old]\r\nTitle=Old\r\nMP3=/nowhere/old.mp3\r\n");
    TFo_Kalvuno w(m_profile, {});
    w.show();
    // Marks the list as a saved playlist and clears any pending action, so the checks see only
    // what opening changes.
    w.playlist().setLoadedPlaylist("/lists/mine.pl", "mine");
    w.playback().pending = {};
    // Queues an answer to the Open dialog before triggering it. The dialog's folder is set from
    // the first file, and the quoted names are typed together so all of them are selected.
    const auto choose = [&](const QStringList &files) {
        QTimer::singleShot(0, [files] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QStringList quoted;
            for (const QString &f : files)
                quoted.append(u'"' + QFileInfo(f).fileName() + u'"');
            dialog->setDirectory(QFileInfo(files.first()).absolutePath());
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(quoted.join(u' '));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w.findChild<QAction *>("MF_Open")->trigger();
    };
    choose(media);
    EXPECT_EQ(w.playlist().keys(), media);
    // Outside the music folder, the title is the file name with its extension.
    EXPECT_EQ(titles(w), (QStringList{"one.mp3", "two.wav", "three.mid"})) << "outside the music folder";
    EXPECT_EQ(IniFile(m_profile + "Current.ini").sectionNames(), media);
    EXPECT_TRUE(w.playlist().loadedPlaylistPath().isEmpty());
    // Opening only stops playback and leaves PlayFirst for the next tick.
    EXPECT_EQ(w.playback().pending.code, int(PendingListAction::PlayFirst));
    EXPECT_FALSE(w.playback().player()) << "playback stopped; the tick starts the first file";

    // Three media files, then a playlist: the playlist replaces them; a file after it is ignored.
    choose({media[0], media[1], media[2], saved, file("ignored.mp3")});
    // The media stay until a tick acts on the pending OpenPlaylist, which QTRY_COMPARE waits for.
    // ignored.mp3, chosen after the playlist, never appears.
    EXPECT_EQ(w.playlist().keys(), media);
    EXPECT_EQ(w.playback().pending.code, int(PendingListAction::OpenPlaylist));
    QTRY_COMPARE(w.playlist().keys(), QStringList{later});
    EXPECT_EQ(w.playlist().caption(), u"saved");
    w.close();
}

// Sends an enter event and, only if the widget accepts it, a drop at the widget's centre; accepted
// reports the enter's answer. The MIME data can live on the stack because sendEvent handles both
// events synchronously.
void sendDrop(QWidget *target, const QList<QUrl> &urls, bool &accepted)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    accepted = enter.isAccepted();
    if (!accepted)
        return;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(WindowFilesTest, ADropAddsAfterTheSelectionInOneWriteInListOrder)
{
    writeBytes(m_profile + "Current.ini", "[first]\r\nTitle=First\r\n[last]\r\nTitle=Last\r\n");
    QDir().mkpath(m_music + "[2001] Band");
    // Inside the music folder, a song takes its title from the base name and its artist from its
    // folder. The brackets in this path are the same characters that frame INI section names.
    const QString inFolder = m_music + "[2001] Band/Song [live].mp3";
    writeBytes(inFolder, "x");
    const QStringList media{file("a.mp3"), inFolder, file("c.avi")};
    const QString list = file("list.pl", "[x]\r\nTitle=X\r\n");
    TFo_Kalvuno w(m_profile, {});
    w.show();
    // Neither entry has media: left playing, they would fail in turn and move the selection.
    w.playback().StopPlayback();
    w.playlist().select(0);
    w.playlistPanel()->showSelection();
    // Counted so the drop can be shown to write the file exactly once.
    const int writesBefore = w.playlist().file()->fileWrites();
    // Ticks would take the list actions the drops leave.
    const Playback::TickHold hold(w.playback());
    QList<QUrl> urls;
    for (const QString &f : media)
        urls.append(QUrl::fromLocalFile(f));
    // A playlist after the three media files, then one more media file. The playlist becomes a
    // pending OpenPlaylist and after.mp3 is not added, so the count goes from 2 to 5.
    urls.append(QUrl::fromLocalFile(list));
    urls.append(QUrl::fromLocalFile(file("after.mp3")));
    bool accepted = false;
    sendDrop(w.playlistPanel()->LB_Play->viewport(), urls, accepted);
    EXPECT_TRUE(accepted);
    QTRY_COMPARE(w.playlist().count(), 5);
    const QStringList keys{"first", media[0], media[1], media[2], "last"};
    EXPECT_EQ(w.playlist().keys(), keys);
    EXPECT_EQ(titles(w), (QStringList{"First", "a.mp3", "Song [live]", "c.avi", "Last"}));
    EXPECT_EQ(w.playlist().value(2, u"Artist"), u"[2001] Band");
    EXPECT_EQ(IniFile(m_profile + "Current.ini").sectionNames(), keys) << "rewritten in list order";
    EXPECT_EQ(w.playlist().file()->fileWrites(), writesBefore + 1) << "one write for the whole drop";
    EXPECT_EQ(w.playback().pending.code, int(PendingListAction::OpenPlaylist));
    EXPECT_EQ(w.playback().pending.path, list);
    // Cleared so the next drop's own pending action can be checked.
    w.playback().pending = {};

    // Dropped on a part that would take a dropped file itself (as the browser
    // pane does): the window takes it instead.
    auto *pane = new QTextEdit(w.centralWidget());
    pane->setAcceptDrops(true);
    pane->show();
    sendDrop(pane, {QUrl::fromLocalFile(file("on the pane.mp3"))}, accepted);
    EXPECT_TRUE(accepted);
    // The pane stays empty, and the file joins the list as the sixth entry with PlayFirst pending.
    QTRY_COMPARE(w.playlist().count(), 6);
    EXPECT_TRUE(pane->toPlainText().isEmpty());
    EXPECT_EQ(w.playback().pending.code, int(PendingListAction::PlayFirst));

    // Only local files count.
    sendDrop(w.playlistPanel()->LB_Play->viewport(), {QUrl("http://example.jp/a.mp3")}, accepted);
    EXPECT_FALSE(accepted);
    w.close();
}

TEST_F(WindowFilesTest, AFifoOnTheCommandLineIsAddedWithoutBlocking)
{
    // Opening a FIFO for reading waits for a writer. Building the window within 5 s shows the
    // entry was added without opening it.
    const QString fifo = m_music + "Band/pipe.mp3";
    QDir().mkpath(m_music + "Band");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    TFo_Kalvuno w(m_profile, {fifo, file("b.mp3")});
    w.show();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(w.playlist().keys(), (QStringList{fifo, m_files + "b.mp3"}));
    // Its title drops .mp3 and its artist is its folder, as for any file in the music folder.
    EXPECT_EQ(titles(w), (QStringList{"pipe", "b.mp3"}));
    EXPECT_EQ(w.playlist().value(0, u"Artist"), u"Band");
    // The tick starts the FIFO, which ends at once as unopenable, and goes on.
    QTest::qWait(300);
    w.close();
    // Ten seconds in all covers the tick's attempt to play the FIFO and the close.
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST_F(WindowFilesTest, AnotherPlayersPlaylistBecomesTheListAndIsExportedBack)
{
    const QString song = file("song.wav", silentWav());
    // Six entries. The EXTINF gives Band and First for song.wav, the smb URL and /dev/null are
    // dropped, the http URL is kept, and later.mp3 is resolved against the list's folder, which
    // leaves three keys.
    const QString list = file("list.m3u8", "#EXTM3U\n#EXTINF:2,Band - First\nsong.wav\n"
                                           "smb://host/share/x.mp3\n/dev/null\n"
                                           "http://127.0.0.1:9/radio.mp3\nlater.mp3\n");
    // A list whose only entry is an smb URL has nothing playable.
    const QString nothing = file("nothing.pls", "[playlist]\nFile1=smb://host/x.mp3\nNumberOfEntries=1\n");
    TFo_Kalvuno w(m_profile, {list});
    w.show();
    // It replaces the list and plays from the top.
    QTRY_VERIFY(w.playback().player() != nullptr);
    EXPECT_EQ(w.playback().currentKey(), song);
    const QStringList keys{song, "http://127.0.0.1:9/radio.mp3", m_files + "later.mp3"};
    EXPECT_EQ(w.playlist().keys(), keys);
    EXPECT_EQ(IniFile(m_profile + "Current.ini").sectionNames(), keys);
    EXPECT_EQ(titles(w), (QStringList{"First", "radio.mp3", "later.mp3"}));
    EXPECT_EQ(w.playlist().value(0, u"Artist"), u"Band");
    EXPECT_EQ(w.playlist().value(1, u"Artist"), u"Unknown");
    EXPECT_TRUE(w.playlist().loadedPlaylistPath().isEmpty()) << "saving must not write over the M3U";

    // A file with nothing to play says so and leaves the list alone.
    messagebox::setNextAnswers({QMessageBox::Ok});
    w.ImportPlaylistFile(nothing);
    EXPECT_EQ(messagebox::answeredTexts(), QStringList{nothing + " には再生できる曲がありません"});
    EXPECT_EQ(w.playlist().keys(), keys);

    // Exported through the menu's save dialog, in the format chosen there.
    auto *exportItem = w.findChild<QAction *>("MF_ExportPlaylist");
    ASSERT_NE(exportItem, nullptr);
    EXPECT_EQ(exportItem->text(), u"プレイリストのエクスポート..."_qs);
    // A tick enables the item, so the test waits for it.
    QTRY_VERIFY(exportItem->isEnabled());
    // The export dialog is answered inside its own event loop. Three Down presses select the
    // fourth format, and the bare name exported gets that format's .xspf suffix.
    QTimer::singleShot(0, [this] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != u"SD_ExportPlaylist")
            return;
        dialog->setDirectory(m_files);
        auto *choice = dialog->findChild<QComboBox *>("fileTypeCombo");
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(choice, Qt::Key_Down);
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText("exported");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    exportItem->trigger();
    const QList<PlaylistItem> expected{{song, "First", "Band"},
                                       {"http://127.0.0.1:9/radio.mp3", "radio.mp3", "Unknown"},
                                       {m_files + "later.mp3", "later.mp3", "Unknown"}};
    // Read back as XSPF relative to the files folder, the file must give each entry's key, title
    // and artist.
    EXPECT_EQ(readPlaylist(readBytes(m_files + "exported.xspf"), PlaylistFormat::Xspf, m_files), expected);

    // A place that cannot be written says so.
    messagebox::setNextAnswers({QMessageBox::Ok});
    // The missing folder makes the export fail, which records a second box after the first.
    EXPECT_FALSE(w.ExportPlaylistTo(m_files + "no folder/list.m3u"));
    EXPECT_EQ(messagebox::answeredTexts().size(), 2);

    // Another list replaces this one.
    w.ImportPlaylistFile(file("two.pls", "[playlist]\nFile1=later.mp3\nTitle1=Later\n"));
    EXPECT_EQ(w.playlist().keys(), QStringList{m_files + "later.mp3"});
    EXPECT_EQ(titles(w), QStringList{"Later"});
    w.close();
}

TEST_F(WindowFilesTest, ASongStartedBeforeTheWindowIsTakenOverOnlyWhenItIsTheFirstTheWindowOpens)
{
    const QString first = file("a.mp3");
    const QString list = file("list.pl", ("[" + first + "]\r\nTitle=A\r\nMP3=" + first + "\r\n").toUtf8());
    // Runs twice: once with the early song equal to the playlist's first entry, once with another
    // file.
    for (const bool same : {true, false}) {
        const QString started = same ? first : m_files + "other.mp3";
        const auto early = std::make_shared<SilentPlayer>(started);
        TFo_Kalvuno w(m_profile, {list});
        // The early start is set before show() so the first tick sees it.
        w.setEarlyStart(EarlyStart(started, early, std::make_shared<ChangeRelay>()));
        w.show();
        // The first tick opens the playlist and plays its first entry.
        QTRY_VERIFY(w.playback().player() != nullptr);
        // The early player is kept only when its file is the first entry. Otherwise it is
        // terminated, and a new player starts the first entry.
        EXPECT_EQ(w.playback().player() == early, same);
        EXPECT_EQ(early->terminated(), !same);
        EXPECT_EQ(w.playback().currentKey(), first);
        w.close();
    }
}

} // namespace
