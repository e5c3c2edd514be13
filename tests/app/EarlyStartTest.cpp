/*
 * Tests the early start. predictedFirstSong names a song only when the window is certain to open
 * that local audio file first, based on the command line, the profile and other running instances.
 * playLocation prefers a downloaded copy that exists. EarlyStart hands its player over only once,
 * and only for the same song; otherwise it terminates the player. waitWhileOpening is bounded by
 * the song playing, failing or its time limit. EarlyFixture builds a finished profile, a song and
 * a playlist naming that song first.
 */
#include "AppPaths.h"
#include "EarlyStart.h"
#include "SilentPlayer.h"
#include "TempDir.h"
#include "TextCodec.h"

#include <QDir>
#include <gtest/gtest.h>
#include <thread>

using namespace kalvuno;

namespace {

// A profile with its settings done, a song on disk and a saved playlist naming it first.
struct EarlyFixture
{
    TempDir temp;
    // Provides the configuration and current-list paths inside the profile folder.
    AppPaths paths = AppPaths::inFolder(temp.path("profile/"));
    QString instances = temp.path("instances");
    QString song = temp.path("曲.mp3");
    QString playlist = temp.path("list.pl");

    EarlyFixture()
    {
        QDir().mkpath(paths.profile);
        QDir().mkpath(instances);
        // Only the file's presence matters here, so three bytes suffice.
        writeBytes(song, "ID3");
        writeBytes(paths.configuration, "[General]\r\nSetup=1\r\n");
        writeList(song);
    }
    void writeList(const QString &first)
    {
        // The first entry is whatever is passed in; the second is always the song. Entry keys are
        // "first" and "second".
        writeBytes(playlist,
                   *encodeCp932("[first]\r\nTitle=a\r\nMP3=" + first + "\r\n[second]\r\nTitle=b\r\nMP3=" + song + "\r\n"));
    }
    QString predicted(const QStringList &arguments) const { return predictedFirstSong(arguments, paths, instances); }
};

} // namespace

TEST(EarlyStart, PredictsOnlyWhatTheWindowWillCertainlyOpenFirst)
{
    EarlyFixture f;
    // The playlist alone as an argument predicts its first song. /minimize before it and extra
    // arguments after it change nothing.
    EXPECT_EQ(f.predicted({f.playlist}), f.song);
    EXPECT_EQ(f.predicted({"/minimize", f.playlist, "other.mp3"}), f.song);

    // Arguments the window reads otherwise, or that name no saved playlist first.
    const QStringList notCertain[] = {
        {},
        {"/test", f.playlist},
        {"-platform", "offscreen", f.playlist},
        {f.song},
        {f.temp.path("x.fvr")},
        {f.temp.path("missing.pl")},
    };
    // None of these lead to a prediction: no argument, /test, -platform offscreen, a song, a
    // favourite file or a missing playlist.
    for (const QStringList &arguments : notCertain)
        EXPECT_EQ(f.predicted(arguments), QString()) << arguments.join(' ').toStdString();

    // First entries that are no local audio file there now.
    const QString notLocalAudio[] = {"http://example.jp/a.mp3", f.temp.path("gone.mp3"), f.temp.path("v.avi"),
                                     f.temp.path("v.mpg"), QString()};
    // The first entry is in turn a URL, a missing file, two video files that exist, and an empty
    // path.
    for (const QString &first : notLocalAudio) {
        if (first.endsWith(".avi") || first.endsWith(".mpg"))
            writeBytes(first, "x"); // video files that are there
        f.writeList(first);
        EXPECT_EQ(f.predicted({f.playlist}), QString()) << first.toStdString();
    }
}

TEST(EarlyStart, StateOfTheProfileOrAnotherInstanceRulesItOut)
{
    {
        EarlyFixture f;
        writeBytes(f.paths.configuration, "[General]\r\nSetup=0\r\n"); // the first-run dialog comes first
        EXPECT_EQ(f.predicted({f.playlist}), QString());
    }
    {
        EarlyFixture f;
        writeBytes(f.paths.currentList, "[left]\r\nTitle=x\r\nMP3=/x.mp3\r\n"); // played first instead
        EXPECT_EQ(f.predicted({f.playlist}), QString());
        writeBytes(f.paths.currentList, ""); // an empty one is no list
        // An empty current list no longer blocks the prediction.
        EXPECT_EQ(f.predicted({f.playlist}), f.song);
    }
    {
        EarlyFixture f;
        writeBytes(f.instances + "/4242", ""); // a running instance's socket
        EXPECT_EQ(f.predicted({f.playlist}), QString());
    }
}

TEST(EarlyStart, DownloadedCopyIsPlayedInstead)
{
    EarlyFixture f;
    const QString folder = f.temp.path("dl/");
    QDir().mkpath(folder);
    writeBytes(folder + "copy.mp3", "ID3");
    // The [DownLoad] record is keyed "first", the key of the playlist's first entry, so its copy
    // in the download folder wins.
    writeBytes(f.paths.configuration,
               ("[General]\r\nSetup=1\r\nDownload=" + folder + "\r\n[DownLoad]\r\nfirst=copy.mp3\r\n").toLocal8Bit());
    EXPECT_EQ(f.predicted({f.playlist}), folder + "copy.mp3");
    // The copy is chosen only when the record and the folder are both non-empty and the file
    // exists; otherwise the original location is used.
    EXPECT_EQ(playLocation("/a.mp3", "copy.mp3", folder), folder + "copy.mp3");
    EXPECT_EQ(playLocation("/a.mp3", "gone.mp3", folder), "/a.mp3");
    EXPECT_EQ(playLocation("/a.mp3", "copy.mp3", ""), "/a.mp3");
    EXPECT_EQ(playLocation("/a.mp3", "", folder), "/a.mp3");
}

TEST(EarlyStart, PlayerIsTakenOnlyForItsOwnSong)
{
    auto relay = std::make_shared<ChangeRelay>();
    auto player = std::make_shared<SilentPlayer>(QStringLiteral("/a.mp3"));
    int rings = 0;
    {
        EarlyStart early(QStringLiteral("/a.mp3"), player, relay);
        relay->ring(); // before anyone listens: goes nowhere
        // A matching song returns the player and registers the callback, which the next ring
        // reaches exactly once.
        const auto taken = early.takeFor(QStringLiteral("/a.mp3"), [&rings] { ++rings; });
        EXPECT_EQ(taken, player);
        EXPECT_FALSE(early.pending());
        relay->ring();
        EXPECT_EQ(rings, 1);
        EXPECT_EQ(early.takeFor(QStringLiteral("/a.mp3"), [] {}), nullptr); // only once
    }
    EXPECT_FALSE(player->terminated()); // leaving scope does not end a taken player

    auto other = std::make_shared<SilentPlayer>(QStringLiteral("/a.mp3"));
    EarlyStart early(QStringLiteral("/a.mp3"), other, std::make_shared<ChangeRelay>());
    // A different song gets nothing, and the player is terminated at that point, not later.
    EXPECT_EQ(early.takeFor(QStringLiteral("/b.mp3"), [] {}), nullptr);
    EXPECT_TRUE(other->terminated());
    EXPECT_FALSE(early.pending());

    auto unwanted = std::make_shared<SilentPlayer>(QStringLiteral("/a.mp3"));
    {
        // An EarlyStart destroyed untaken terminates its player.
        EarlyStart dropped(QStringLiteral("/a.mp3"), unwanted, std::make_shared<ChangeRelay>());
    }
    EXPECT_TRUE(unwanted->terminated());
}

// The window waits for the early song to play before it builds itself, but
// for a song that fails or takes long only as long as it said.
TEST(EarlyStart, WaitForTheSongEndsWhenItPlaysFailsOrTheTimeIsUp)
{
    using namespace std::chrono;
    // Measures how long waitWhileOpening blocks.
    const auto waited = [](const EarlyStart &early, milliseconds limit) {
        const auto start = steady_clock::now();
        early.waitWhileOpening(limit);
        return duration_cast<milliseconds>(steady_clock::now() - start);
    };
    EXPECT_LT(waited(EarlyStart(), seconds(10)), seconds(5)) << "no early song: nothing to wait for";

    auto relay = std::make_shared<ChangeRelay>();
    auto player = std::make_shared<SilentPlayer>(QStringLiteral("/a.mp3"));
    EarlyStart early(QStringLiteral("/a.mp3"), player, relay);
    EXPECT_TRUE(early.opening());
    // With no ring and a song still opening, the full 60 ms is waited.
    EXPECT_GE(waited(early, milliseconds(60)), milliseconds(60)) << "a song still opening is waited for";

    // After 30 ms the song is marked playing and the relay rings, which should end the wait well
    // inside its 30 s limit.
    std::thread playing([&] {
        std::this_thread::sleep_for(milliseconds(30));
        player->State = 1;
        relay->ring();
    });
    EXPECT_LT(waited(early, seconds(30)), seconds(20)) << "the song plays: the wait ends";
    playing.join();
    EXPECT_FALSE(early.opening());

    auto failing = std::make_shared<SilentPlayer>(QStringLiteral("/b.mp3"));
    // A player that already failed is not opening, so the wait returns at once.
    failing->Failure = OpenFailure::Unplayable;
    EarlyStart failed(QStringLiteral("/b.mp3"), failing, std::make_shared<ChangeRelay>());
    EXPECT_FALSE(failed.opening());
    EXPECT_LT(waited(failed, seconds(30)), seconds(20));
}
