/*
 * Checks a playlist kept in an INI-style file whose sections are its entries. Most cases run
 * through one table: each row writes bytes to a temporary Current.ini, builds CurrentPlaylist on
 * that path, loads it, selects a line and runs one step. The test then compares the shown titles,
 * the selection and the section order read back from disk. Separate tests cover byte-exact moves,
 * when moving is allowed, the texts handed to the information panel, and the saved playlist name.
 * Others cover what happens before the first load, failed rewrites, and how a file handed to the
 * program maps to a pending action.
 */
#include "CurrentPlaylist.h"
#include "TempDir.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kalvuno;

namespace {

// Three sections for most cases: "a" has an extra key Odd that moves must carry along, "b" has
// MP3Count=0, and "c" has both a play count and a Rank.
const QByteArray kThree = "[a]\r\nTitle=A\r\nArtist=x\r\nOdd=kept\r\n"
                          "[b]\r\nTitle=B\r\nMP3Count=0\r\n"
                          "[c]\r\nTitle=C\r\nMP3Count=12\r\nRank=01FF\r\n";

// The MP3 value is "/m/" plus the title, so song("N") matches the key "/m/N" that the cases pass
// to insertEntry.
EntryValues song(const QString &title) { return {{"Title", title}, {"Artist", "Unknown"}, {"MP3", "/m/" + title}}; }

// One table row: the starting file, the line to select, the step to run and the expected titles,
// selection and file order afterwards.
struct Case
{
    // Becomes the test's name through the name generator at the end of the instantiation, so it
    // must contain only letters, digits and underscores.
    const char *name;
    // A null array means no file is written, which covers the missing-file cases; an empty but
    // non-null array would still write one.
    QByteArray file;
    // Line selected after loading, where -1 means no selection.
    int select;
    // Returning false fails the case before any of the comparisons run.
    std::function<bool(CurrentPlaylist &)> step;
    QStringList titles; // LB_Play afterwards
    // Expected selection afterwards, where -1 means none.
    int selected;
    QStringList fileOrder; // sections of the file afterwards
};

class PlaylistCase : public ::testing::TestWithParam<Case>
{
};

TEST_P(PlaylistCase, ListAndFileStayInStep)
{
    const Case &c = GetParam();
    TempDir tmp;
    const QString path = tmp.path("Current.ini");
    // Only a null QByteArray skips the write; the string literals in the table are never null.
    if (!c.file.isNull())
        writeBytes(path, c.file);
    CurrentPlaylist list(path);
    // The true flag forgets any saved playlist name, as ForgetFlagResetsTheSavedPlaylistName
    // shows.
    list.load(-1, true);
    list.select(c.select);
    // ASSERT, so a step that fails stops the case before the state is compared.
    ASSERT_TRUE(c.step(list));
    EXPECT_EQ(list.titles(), c.titles);
    EXPECT_EQ(list.selected(), c.selected);
    // Reads the file again through IniFile, so this checks what is on disk rather than the list
    // held in memory.
    EXPECT_EQ(IniFile(path).sectionNames(), c.fileOrder);
    // Keys and shown lines must stay one to one, whatever the step did.
    EXPECT_EQ(list.keys().size(), list.titles().size());
}

const auto reload = [](CurrentPlaylist &l) {
    l.load(l.selected(), false);
    return true;
};

// Each step returns bool, so several calls are chained with && or, for calls with no useful
// result, with the comma operator.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistCase,
    ::testing::Values(
        Case{"LoadSelectsTheFirstLine", kThree, 2, reload, {"A", "B", "C"}, 2, {"a", "b", "c"}},
        Case{"RemoveMiddleSelectsTheNext", kThree, 1, [](CurrentPlaylist &l) { return l.removeSelected(); },
             {"A", "C"}, 1, {"a", "c"}},
        Case{"RemoveLastSelectsTheFirst", kThree, 2, [](CurrentPlaylist &l) { return l.removeSelected(); },
             {"A", "B"}, 0, {"a", "b"}},
        Case{"RemoveTheOnlyEntry", "[a]\r\nTitle=A\r\n", 0, [](CurrentPlaylist &l) { return l.removeSelected(); },
             {}, -1, {}},
        Case{"RemoveWithNothingSelected", kThree, -1, [](CurrentPlaylist &l) { return l.removeSelected(); },
             {"A", "B", "C"}, -1, {"a", "b", "c"}},
        Case{"MoveDownKeepsTheSelection", kThree, 0, [](CurrentPlaylist &l) { return l.moveSelectedDown(); },
             {"B", "A", "C"}, 1, {"b", "a", "c"}},
        Case{"MoveUpFromTheLastLine", kThree, 2, [](CurrentPlaylist &l) { return l.moveSelectedUp(); },
             {"A", "C", "B"}, 1, {"a", "c", "b"}},
        Case{"MoveUpOnTheFirstLineDoesNothing", kThree, 0, [](CurrentPlaylist &l) { return l.moveSelectedUp(); },
             {"A", "B", "C"}, 0, {"a", "b", "c"}},
        Case{"InsertWithNothingSelectedGoesOnTop", kThree, -1,
             [](CurrentPlaylist &l) { return l.insertEntry("/m/N", song("N")); }, {"N", "A", "B", "C"}, 0,
             {"a", "b", "c", "/m/N"}},
        Case{"InsertsLandInOrderAfterTheSelection", kThree, 0,
             [](CurrentPlaylist &l) { return l.insertEntry("/m/N", song("N")) && l.insertEntry("/m/O", song("O")); },
             {"A", "N", "O", "B", "C"}, 2, {"a", "b", "c", "/m/N", "/m/O"}},
        Case{"ReloadShowsTheFileOrder", kThree, 0,
             [](CurrentPlaylist &l) { return l.insertEntry("/m/N", song("N")) && reload(l); }, {"A", "B", "C", "N"},
             1, {"a", "b", "c", "/m/N"}},
        // Both lines are the one entry, and show its title as the file now has it.
        Case{"KnownKeyShowsTwiceUntilReload", kThree, 2,
             [](CurrentPlaylist &l) { return l.insertEntry("a", song("A2")); }, {"A2", "B", "C", "A2"}, 3,
             {"a", "b", "c"}},
        Case{"KnownKeyShowsOnceAfterReload", kThree, 2,
             [](CurrentPlaylist &l) { return l.insertEntry("A", song("A2")) && reload(l); }, {"A2", "B", "C"}, 0,
             {"a", "b", "c"}},
        Case{"RemoveAfterUnsavedInsertsShowsThemAtTheEnd", kThree, 0,
             [](CurrentPlaylist &l) {
                 // Inserting after A gives A,N,B,C and appends /m/N to the file. Selecting 2 (B)
                 // and removing it leaves the file as a,c,/m/N. The list then follows the file
                 // order, so N moves to the end and the selection stays at index 2.
                 return l.insertEntry("/m/N", song("N")) && (l.select(2), l.removeSelected());
             },
             {"A", "C", "N"}, 2, {"a", "c", "/m/N"}},
        // An entry's key may be empty; a selected line still has a key, if an empty one.
        Case{"EntryWithAnEmptyKeyIsSelectedAndRemoved", "[]\r\nTitle=E\r\n[b]\r\nTitle=B\r\n", 0,
             [](CurrentPlaylist &l) { return !l.selectedKey().isNull() && l.removeSelected(); }, {"B"}, 0, {"b"}},
        Case{"MissingFileIsAnEmptyList", QByteArray(), -1,
             [](CurrentPlaylist &l) { return l.insertEntry("/m/N", song("N")); }, {"N"}, 0, {"/m/N"}},
        Case{"AppendGoesToTheEndAndLeavesTheSelectionOnTheLastBefore", kThree, 0,
             [](CurrentPlaylist &l) { return l.appendEntry("http://h/n.mp3", song("N")); }, {"A", "B", "C", "N"}, 2,
             {"a", "b", "c", "http://h/n.mp3"}},
        Case{"AppendToAnEmptyList", QByteArray(), -1,
             [](CurrentPlaylist &l) { return l.appendEntry("http://h/n.mp3", song("N")); }, {"N"}, -1,
             {"http://h/n.mp3"}},
        Case{"ClearThenAdd", kThree, 1,
             [](CurrentPlaylist &l) { return (l.clear(), l.insertEntry("/m/N", song("N"))); }, {"N"}, 0, {"/m/N"}},
        Case{"ClearDeletesTheFile", kThree, 1, [](CurrentPlaylist &l) { return (l.clear(), true); }, {}, -1, {}}),
    [](const auto &row) { return std::string(row.param.name); });

// Two moves take "a" from first to last; the file must keep every key, Odd included, with its CRLF
// endings, and the selection follows the entry.
TEST(CurrentPlaylist, MovingKeepsEveryKeyOfEverySection)
{
    TempDir tmp;
    const QString path = tmp.path("Current.ini");
    writeBytes(path, kThree);
    CurrentPlaylist list(path);
    list.load(0, true);
    ASSERT_TRUE(list.moveSelectedDown());
    ASSERT_TRUE(list.moveSelectedDown());
    EXPECT_EQ(readBytes(path), "[b]\r\nTitle=B\r\nMP3Count=0\r\n"
                               "[c]\r\nTitle=C\r\nMP3Count=12\r\nRank=01FF\r\n"
                               "[a]\r\nTitle=A\r\nArtist=x\r\nOdd=kept\r\n");
    EXPECT_EQ(list.selected(), 2);
}

// Before any load nothing can move; after it, the first line cannot go up, the last cannot go
// down, and no selection allows neither.
TEST(CurrentPlaylist, MoveButtonsFollowTheSelection)
{
    TempDir tmp;
    writeBytes(tmp.path("Current.ini"), kThree);
    CurrentPlaylist list(tmp.path("Current.ini"));
    EXPECT_FALSE(list.canMoveUp());
    EXPECT_FALSE(list.canMoveDown());
    list.load(-1, true);
    const std::pair<int, std::pair<bool, bool>> rows[] = {{-1, {false, false}}, {0, {false, true}},
                                                          {1, {true, true}}, {2, {true, false}}};
    for (const auto &[line, expected] : rows) {
        list.select(line);
        EXPECT_EQ(list.canMoveUp(), expected.first) << line;
        EXPECT_EQ(list.canMoveDown(), expected.second) << line;
    }
}

// A play count of 0 is shown as "--", a missing MP3Count as an empty text, and no selection gives
// no info at all.
TEST(CurrentPlaylist, PanelTexts)
{
    TempDir tmp;
    writeBytes(tmp.path("Current.ini"), kThree);
    CurrentPlaylist list(tmp.path("Current.ini"));
    list.load(-1, true);
    list.select(1);
    EXPECT_EQ(list.selectedInfo()->playCount, u"--");
    list.select(2);
    const EntryInfo info = *list.selectedInfo();
    EXPECT_EQ(info.title, u"C");
    EXPECT_EQ(info.playCount, u"12");
    EXPECT_EQ(info.rank, u"01FF");
    list.select(0);
    EXPECT_EQ(list.selectedInfo()->playCount, u"");
    EXPECT_EQ(list.selectedInfo()->artist, u"x");
    list.select(-1);
    EXPECT_FALSE(list.selectedInfo().has_value());
}

// insertEntry reports success here, yet the list stays empty and no file is created until load has
// run.
TEST(CurrentPlaylist, NothingIsAddedBeforeTheFirstLoad)
{
    TempDir tmp;
    CurrentPlaylist list(tmp.path("Current.ini"));
    EXPECT_TRUE(list.insertEntry("/m/N", song("N")));
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(QFile::exists(tmp.path("Current.ini")));
}

// A load with false keeps the name set by setLoadedPlaylist as the caption; a load with true
// resets it to the default caption and empties the path.
TEST(CurrentPlaylist, ForgetFlagResetsTheSavedPlaylistName)
{
    TempDir tmp;
    CurrentPlaylist list(tmp.path("Current.ini"));
    list.setLoadedPlaylist("/p/夜.pl", "夜");
    list.load(-1, false);
    EXPECT_EQ(list.caption(), u"夜");
    list.load(-1, true);
    EXPECT_EQ(list.caption(), u"現在のプレイリスト");
    EXPECT_TRUE(list.loadedPlaylistPath().isEmpty());
}

TEST(CurrentPlaylist, ClearingForgetsTheSavedPlaylist)
{
    // Otherwise a later save would overwrite that playlist with other songs.
    TempDir tmp;
    writeBytes(tmp.path("Current.ini"), kThree);
    CurrentPlaylist list(tmp.path("Current.ini"));
    list.load(-1, true);
    list.setLoadedPlaylist(tmp.path("夜.pl"), "夜");
    list.clear();
    EXPECT_FALSE(QFile::exists(tmp.path("Current.ini")));
    EXPECT_TRUE(list.loadedPlaylistPath().isEmpty());
    EXPECT_EQ(list.caption(), u"現在のプレイリスト");
    // The list stays open after its file is deleted, which is why ClearThenAdd can insert straight
    // away.
    EXPECT_TRUE(list.isOpen());
}

TEST(CurrentPlaylist, RewriteReplacesALeftoverTemporaryAndFailsSafely)
{
    TempDir tmp;
    const QString path = tmp.path("Current.ini");
    writeBytes(path, kThree);
    // A stale temporary sits next to the file under the name Current.in~; a successful rewrite
    // must leave none behind.
    writeBytes(tmp.path("Current.in~"), "[stale]\r\n");
    CurrentPlaylist list(path);
    list.load(0, true);
    ASSERT_TRUE(list.moveSelectedDown());
    EXPECT_FALSE(QFile::exists(tmp.path("Current.in~")));

    // A file that cannot be replaced: the move fails and the playlist is intact.
    const QByteArray before = readBytes(path);
    // A folder under the file's name makes the rewrite unable to replace the file, so the move has
    // to report failure.
    QFile::remove(path);
    QDir().mkpath(path); // a folder where the file was
    EXPECT_FALSE(list.moveSelectedDown());
    QDir(path).removeRecursively();
    writeBytes(path, before);
    // Reloading the restored bytes shows the order left by the first, successful move.
    list.load(1, false);
    EXPECT_EQ(list.titles(), (QStringList{"B", "A", "C"}));
}

// Extensions match in any case: .fvr opens a favourite, .pl and .plf open a playlist, and .pls,
// .m3u8 and .xspf are imported. A bare "fvr" or ".plsx" gives None, and None carries an empty
// path.
TEST(CurrentPlaylist, FilesHandedToTheProgram)
{
    const std::pair<const char *, int> rows[] = {{"/f/a.fvr", PendingListAction::OpenFavorite},
                                                 {"/f/A.FVR", PendingListAction::OpenFavorite},
                                                 {"/p/list.pl", PendingListAction::OpenPlaylist},
                                                 {"/p/old.PLF", PendingListAction::OpenPlaylist},
                                                 {"/m/song.mp3", PendingListAction::None},
                                                 {"/m/fvr", PendingListAction::None},
                                                 {"/m/x.pls", PendingListAction::ImportPlaylist},
                                                 {"/m/x.M3U8", PendingListAction::ImportPlaylist},
                                                 {"/m/x.xspf", PendingListAction::ImportPlaylist},
                                                 {"/m/x.plsx", PendingListAction::None}};
    for (const auto &[path, code] : rows) {
        const PendingListAction action = pendingActionForFile(QString::fromLatin1(path));
        EXPECT_EQ(action.code, code) << path;
        EXPECT_EQ(action.path, code == PendingListAction::None ? QString() : QString::fromLatin1(path)) << path;
    }
}

} // namespace
