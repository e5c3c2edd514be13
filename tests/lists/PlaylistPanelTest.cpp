/*
 * Tests the playlist panel against a real Current.ini in a temporary folder. Each test starts from
 * three entries written to disk and loaded, then drives the list with key presses, mouse clicks
 * and direct calls. It checks the shown lines, the current row, the section order written back to
 * the file, and the informationChanged and playRequested signals. The spies exist before SetUp
 * loads the list, so any emission from that load would be counted; the first test expects none.
 */
#include "PlaylistPanel.h"
#include "TempDir.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kalvuno;

namespace {

// Three sections a, b and c titled A, B and C, with CRLF line ends; only a has an artist and an
// MP3Count of 0, which the first test expects shown as "--".
const QByteArray kThree = "[a]\r\nTitle=A\r\nArtist=x\r\nMP3Count=0\r\n[b]\r\nTitle=B\r\n[c]\r\nTitle=C\r\n";

// Reads each row's column-0 display text from the view's model in row order; an empty model gives
// an empty list.
QStringList shownLines(const QAbstractItemView *list)
{
    QStringList lines;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        lines.append(list->model()->index(i, 0).data().toString());
    return lines;
}

// Gives -1 when the view has no current index.
int currentRow(const QAbstractItemView *list) { return list->currentIndex().row(); }

// Members are built in declaration order: the folder, the path in it, the playlist on that path,
// the panel on the playlist, then the spies on the panel. Moving one up would bind it to a member
// not yet built.
struct PanelFixture : ::testing::Test
{
    TempDir tmp;
    QString path = tmp.path("Current.ini");
    CurrentPlaylist playlist{path};
    PlaylistPanel panel{playlist};
    QSignalSpy shown{&panel, &PlaylistPanel::informationChanged};
    QSignalSpy play{&panel, &PlaylistPanel::playRequested};

    void SetUp() override
    {
        writeBytes(path, kThree);
        // Shown before loading, so visualRect and the simulated clicks land on real lines.
        panel.show();
        panel.LoadCurrentList(-1, true);
    }
};

TEST_F(PanelFixture, OnlyTheUsersSelectionShowsTheEntry)
{
    EXPECT_EQ(shownLines(panel.LB_Play), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(currentRow(panel.LB_Play), 0);
    // The new entry goes below the current row 0 and becomes current at row 1, yet no texts may be
    // emitted for it.
    ASSERT_TRUE(panel.insertEntry("/m/n.mp3", {{"Title", "N"}}));
    EXPECT_EQ(shownLines(panel.LB_Play), (QStringList{"A", "N", "B", "C"}));
    EXPECT_EQ(currentRow(panel.LB_Play), 1);
    EXPECT_EQ(shown.count(), 0) << "code's selections must not refresh the information texts";

    panel.LB_Play->setFocus();
    // Only this user key press, from row 1 to A, emits, and it emits exactly once.
    QTest::keyClick(panel.LB_Play, Qt::Key_Up);
    ASSERT_EQ(shown.count(), 1);
    const auto info = shown.at(0).at(0).value<EntryInfo>();
    EXPECT_EQ(info.title, u"A");
    EXPECT_EQ(info.artist, u"x");
    EXPECT_EQ(info.playCount, u"--");
}

TEST_F(PanelFixture, KeysAndButtons)
{
    // The enabled states are read only after this explicit update; at row 0, Up is off and Down is
    // on.
    panel.UpdateMoveButtons();
    EXPECT_FALSE(panel.Bu_Up->isEnabled());
    EXPECT_TRUE(panel.Bu_Down->isEnabled());

    QTest::mouseClick(panel.Bu_Down, Qt::LeftButton);
    EXPECT_EQ(shownLines(panel.LB_Play), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(currentRow(panel.LB_Play), 1);
    EXPECT_EQ(IniFile(path).sectionNames(), (QStringList{"b", "a", "c"}));
    panel.UpdateMoveButtons();
    EXPECT_TRUE(panel.Bu_Up->isEnabled());

    // Deleting a at row 1 leaves the current row at 1, which is now C.
    QTest::keyClick(panel.LB_Play, Qt::Key_Delete);
    EXPECT_EQ(shownLines(panel.LB_Play), (QStringList{"B", "C"}));
    EXPECT_EQ(currentRow(panel.LB_Play), 1);
    EXPECT_EQ(IniFile(path).sectionNames(), (QStringList{"b", "c"}));

    QTest::keyClick(panel.LB_Play, Qt::Key_Return);
    EXPECT_EQ(play.count(), 1);
    const QRect line = panel.LB_Play->visualRect(panel.LB_Play->model()->index(0, 0));
    // A single click plays nothing; only the double click adds the second request.
    QTest::mouseClick(panel.LB_Play->viewport(), Qt::LeftButton, {}, line.center());
    QTest::mouseDClick(panel.LB_Play->viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_EQ(play.count(), 2);
}

TEST_F(PanelFixture, AClickOnTheSelectedLineShowsItsTextsAgain)
{
    // After a removal the selection moves to the next line without showing
    // it; a click on that line must show it, although the row stays the same.
    panel.LB_Play->setFocus();
    QTest::keyClick(panel.LB_Play, Qt::Key_Delete);
    // The row is unchanged after the removal, so a click cannot rely on a row change to emit.
    ASSERT_EQ(currentRow(panel.LB_Play), 0);
    const QRect line = panel.LB_Play->visualRect(panel.LB_Play->model()->index(0, 0));
    QTest::mouseClick(panel.LB_Play->viewport(), Qt::LeftButton, {}, line.center());
    // A click may emit more than once; only the last emission is checked.
    ASSERT_GE(shown.count(), 1);
    EXPECT_EQ(shown.last().at(0).value<EntryInfo>().title, u"B");
}

TEST_F(PanelFixture, TheTextsNeverNameAnEntryThatHasLeftTheList)
{
    struct Case
    {
        const char *name;
        const char *playing; // key of the playing entry, "" for none
        int shownRow;        // the line the user picked, its texts shown
        const char *expected; // the title shown after Delete, "" for cleared texts
    };
    // Row 1 is B in every case. With a playing, A's texts return. With b playing, nullptr expects
    // no emission. With nothing playing, one emission with an empty title. "zzz" names no section,
    // and C at row 2 is deleted.
    const Case cases[] = {
        {"another entry plays: its texts come back", "a", 1, "A"},
        {"the removed entry plays on: its texts stay", "b", 1, nullptr},
        {"nothing plays: the texts are cleared", "", 1, ""},
        {"the playing entry's line is gone too", "zzz", 2, ""},
    };
    for (const Case &c : cases) {
        // Rewriting and reloading gives each case the same three entries.
        writeBytes(path, kThree);
        panel.LoadCurrentList(-1, true);
        panel.setPlayingKey(c.playing);
        panel.LB_Play->setFocus();
        const QRect line = panel.LB_Play->visualRect(panel.LB_Play->model()->index(c.shownRow, 0));
        QTest::mouseClick(panel.LB_Play->viewport(), Qt::LeftButton, {}, line.center());
        // Cleared after the click, so only what the Delete emits is counted.
        shown.clear();
        QTest::keyClick(panel.LB_Play, Qt::Key_Delete);
        // nullptr means no emission at all, unlike "", which expects one emission with an empty
        // title.
        if (!c.expected) {
            EXPECT_EQ(shown.count(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(shown.count(), 1) << c.name;
        EXPECT_EQ(shown.last().at(0).value<EntryInfo>().title, QString::fromUtf8(c.expected)) << c.name;
    }
    // A list that comes back empty (a search that found nothing) clears the texts.
    writeBytes(path, kThree);
    panel.LoadCurrentList(-1, true);
    panel.LB_PlayClick();
    ASSERT_EQ(shown.last().at(0).value<EntryInfo>().title, u"A");
    // An empty file loads as zero rows.
    writeBytes(path, "");
    panel.LoadCurrentList(-1, true);
    shown.clear();
    // A click on the empty list still emits once, with an empty title.
    panel.LB_PlayClick();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_TRUE(shown.last().at(0).value<EntryInfo>().title.isEmpty());
}

TEST_F(PanelFixture, AppendAndClear)
{
    // After the append, the current row is expected at 2.
    ASSERT_TRUE(panel.appendEntry("http://h/n.mp3", {{"Title", "N"}}));
    EXPECT_EQ(shownLines(panel.LB_Play), (QStringList{"A", "B", "C", "N"}));
    EXPECT_EQ(currentRow(panel.LB_Play), 2);
    panel.clear();
    EXPECT_EQ(panel.LB_Play->model()->rowCount(), 0);
    // Clearing removes the file itself, not just its sections.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PanelFixture, ThePlayingLineIsMarkedWhereverItMoves)
{
    panel.setPlayingKey("b");
    // The key "b" is found at row 1. After Down moves a below it, the mark follows b to row 0.
    EXPECT_EQ(panel.playingRow(), 1);
    panel.UpdateMoveButtons();
    QTest::mouseClick(panel.Bu_Down, Qt::LeftButton); // the selection (a) moves below b
    EXPECT_EQ(panel.playingRow(), 0);
    EXPECT_EQ(shownLines(panel.LB_Play), (QStringList{"B", "A", "C"})) << "the entry's own text stays";
    QStyleOptionViewItem option;
    option.initFrom(panel.LB_Play);
    const QModelIndex playing = panel.LB_Play->model()->index(0, 0);
    EXPECT_GT(panel.LB_Play->itemDelegate()->sizeHint(option, playing).width(),
              panel.LB_Play->itemDelegate()->sizeHint(option, panel.LB_Play->model()->index(1, 0)).width())
        << "the playing line is drawn with its mark";
    // A line added above the playing one moves it down.
    playlist.select(-1);
    ASSERT_TRUE(panel.insertEntry("/m/n.mp3", {{"Title", "N"}}));
    EXPECT_EQ(shownLines(panel.LB_Play), (QStringList{"N", "B", "A", "C"}));
    EXPECT_EQ(panel.playingRow(), 1);
    // An empty key marks no line, so playingRow is -1.
    panel.setPlayingKey(QString());
    EXPECT_EQ(panel.playingRow(), -1);
}

TEST_F(PanelFixture, HeaderAndHints)
{
    EXPECT_EQ(panel.La_PlayList->text(), u"現在のプレイリスト");
    EXPECT_EQ(panel.LB_Play->toolTip(), u"ダブルクリックもしくはEnterキーで再生します。");
    EXPECT_EQ(panel.Bu_Up->toolTip(), u"選択中の曲を上に移動します");
    EXPECT_EQ(panel.Bu_Down->toolTip(), u"選択中の曲を下に移動します");
    // The move buttons sit on Pa_Playlist, not directly on the panel.
    EXPECT_EQ(panel.Bu_Up->parentWidget(), panel.Pa_Playlist);
}

TEST_F(PanelFixture, RefusedWriteIsReported)
{
    QSignalSpy failed(&panel, &PlaylistPanel::writeFailed);
    // A directory at the ini path makes the save after Down fail, and writeFailed must carry that
    // path exactly once.
    QFile::remove(path);
    QDir().mkpath(path);
    panel.UpdateMoveButtons();
    QTest::mouseClick(panel.Bu_Down, Qt::LeftButton);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), path);
}

} // namespace
