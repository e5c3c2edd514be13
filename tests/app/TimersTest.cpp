/*
 * Checks the clock-driven parts of the on-timer and off-timer: when a daily on-time fires, how the
 * off-timer counts down and expires, what RunOnTimer starts through an OnTimerHost, how
 * OnTimerSettings round-trip through the ini file, and how the settings dialog maps times and
 * lengths to list items. No test reads the system clock: OnTimerCheck takes each moment as an
 * argument, and OffTimer reads a ManualClock that the tests set and advance in milliseconds.
 */
#include "IniFile.h"
#include "OffTimer.h"
#include "OnTimer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace kalvuno;

namespace {

// All moments fall in one fixed month, so a case crosses midnight by going from day 10 to day 11.
QDateTime at(int day, int h, int m, int s = 0, int ms = 0) { return QDateTime(QDate(2026, 3, day), QTime(h, m, s, ms)); }

// One moment in the on-timer's day: a tick with the timer on (and whether
// it fires), a tick with it off, or the user switching it on.
struct Step
{
    // On steps call check with the timer enabled and expect fires; Off steps call it disabled and
    // expect false; SwitchedOn only calls switchedOn, and the next On step shows its effect.
    enum Kind { On, Off, SwitchedOn } kind;
    QDateTime now;
    bool fires = false;
};

Step on(const QDateTime &now, bool fires) { return {Step::On, now, fires}; }
Step off(const QDateTime &now) { return {Step::Off, now}; }
Step switchedOn(const QDateTime &now) { return {Step::SwitchedOn, now}; }

// time is the on-timer's daily setting; start is the moment OnTimerCheck is built with.
struct OnTimerCase
{
    const char *name;
    QTime time;
    QDateTime start;
    std::vector<Step> steps;
};

TEST(OnTimerCheck, FiresOncePerPassageOfItsTime)
{
    // With time 5:00, a check built at 5:00:59 fires on its first tick, but one built at 5:01:00
    // or later fires nothing until 5:00 on day 11. So a time passed less than 60 s before the
    // start still counts, across midnight too (23:59:45 with a 0:00:30 start fires). It fires once
    // per passage even when switched off and on again, but a tick that finds the time passed since
    // the last tick fires late, as at 8:00 after the suspension.
    const OnTimerCase cases[] = {
        {"started 59 s after its time", QTime(5, 0), at(10, 5, 0, 59),
         {on(at(10, 5, 0, 59, 50), true), on(at(10, 5, 1), false)}},
        {"started 60 s after its time: the next day", QTime(5, 0), at(10, 5, 1),
         {on(at(10, 5, 1, 0, 50), false), on(at(10, 23, 0), false), on(at(11, 5, 0), true)}},
        {"started 61 s after its time, first tick later", QTime(5, 0), at(10, 5, 1, 1),
         {on(at(10, 5, 1, 30), false), on(at(11, 4, 59, 59, 950), false), on(at(11, 5, 0), true)}},
        {"started hours after its time", QTime(7, 0), at(10, 8, 0), {on(at(10, 8, 0, 0, 50), false)}},
        {"started before its time", QTime(7, 0), at(10, 6, 0),
         {on(at(10, 6, 0, 0, 50), false), on(at(10, 6, 59, 59, 950), false), on(at(10, 7, 0), true),
          on(at(10, 7, 0, 0, 50), false)}},
        {"started after midnight, 45 s after its time the day before", QTime(23, 59, 45), at(11, 0, 0, 30),
         {on(at(11, 0, 0, 30, 50), true), on(at(11, 23, 59, 45), true)}},
        {"started after midnight, 75 s after its time", QTime(23, 59, 45), at(11, 0, 1),
         {on(at(11, 0, 1, 0, 50), false), on(at(11, 23, 59, 44), false), on(at(11, 23, 59, 45), true)}},
        {"midnight: started 30 s after it", QTime(0, 0), at(11, 0, 0, 30), {on(at(11, 0, 0, 30, 50), true)}},
        {"midnight: not at a start by day, when the clock passes it", QTime(0, 0), at(10, 10, 0),
         {on(at(10, 10, 0), false), on(at(10, 23, 59, 59, 950), false), on(at(11, 0, 0), true),
          on(at(11, 0, 0, 0, 50), false)}},
        {"switched on 59 s after its time", QTime(5, 0), at(10, 4, 0),
         {off(at(10, 4, 0, 0, 50)), off(at(10, 5, 0, 30)), switchedOn(at(10, 5, 0, 59)),
          on(at(10, 5, 0, 59, 50), true)}},
        {"switched on 61 s after its time: the next day", QTime(5, 0), at(10, 4, 0),
         {off(at(10, 4, 0, 0, 50)), switchedOn(at(10, 5, 1, 1)), on(at(10, 5, 1, 1, 50), false),
          on(at(11, 5, 0), true)}},
        {"off in the morning, on in the evening: the next day", QTime(12, 0), at(10, 6, 0),
         {on(at(10, 6, 0, 0, 50), false), off(at(10, 6, 0, 1)), switchedOn(at(10, 20, 0)),
          on(at(10, 20, 0, 0, 50), false), on(at(11, 12, 0), true)}},
        {"a tick finding it on again arms it too", QTime(12, 0), at(10, 6, 0),
         {off(at(10, 6, 0, 0, 50)), off(at(10, 12, 0, 10)), on(at(10, 12, 0, 20), true), off(at(10, 15, 0)),
          on(at(10, 20, 0), false)}},
        {"switched off and on again just after firing: not twice", QTime(7, 0), at(10, 6, 0),
         {on(at(10, 7, 0), true), off(at(10, 7, 0, 10)), switchedOn(at(10, 7, 0, 20)),
          on(at(10, 7, 0, 20, 50), false)}},
        {"switched off just before its time, on just after", QTime(7, 0), at(10, 6, 0),
         {on(at(10, 6, 59, 50), false), off(at(10, 6, 59, 55)), switchedOn(at(10, 7, 0, 30)),
          on(at(10, 7, 0, 30, 50), true)}},
        {"on all along: switching it on changes nothing", QTime(7, 0), at(10, 6, 0),
         {on(at(10, 7, 0), true), switchedOn(at(10, 7, 0, 10)), on(at(10, 7, 0, 10, 50), false)}},
        {"not twice on one date", QTime(7, 0), at(10, 6, 0),
         {on(at(10, 6, 0), false), on(at(10, 7, 0), true), on(at(10, 12, 0), false), on(at(10, 23, 0), false)}},
        {"suspended across midnight", QTime(7, 0), at(10, 6, 0),
         {on(at(10, 7, 0), true), on(at(10, 23, 0), false), on(at(11, 8, 0), true), on(at(11, 8, 1), false)}},
        {"a day later again", QTime(7, 0), at(10, 6, 0),
         {on(at(10, 7, 0), true), on(at(11, 6, 59), false), on(at(11, 7, 0), true)}},
    };
    for (const OnTimerCase &c : cases) {
        OnTimerCheck check(c.start);
        for (const Step &step : c.steps) {
            const std::string where = std::string(c.name) + " at " + step.now.toString().toStdString();
            switch (step.kind) {
            case Step::On:
                EXPECT_EQ(check.check(true, step.now, c.time), step.fires) << where;
                break;
            case Step::Off:
                EXPECT_FALSE(check.check(false, step.now, c.time)) << where;
                break;
            case Step::SwitchedOn:
                check.switchedOn(step.now);
                break;
            }
        }
    }
}

// Minutes shown are the whole minutes left plus one: 1800000 ms with 50 ms gone leaves 1799950 ms,
// which is 29 whole minutes, shown as 30; exactly 60000 ms left shows 2; 50 ms left shows 1.
TEST(OffTimer, CaptionCountsTheMinutesLeftPlusOne)
{
    ManualClock clock;
    clock.set(43200000);
    OffTimer timer(clock);
    EXPECT_EQ(timer.caption(), QStringLiteral("ON(&O)"));
    const struct
    {
        uint32_t length, elapsed;
        int minutes;
    } rows[] = {{1800000, 50, 30}, {60000, 50, 1}, {120000, 60000, 2}, {1800000, 1799950, 1}};
    for (const auto &r : rows) {
        // Reset before each arm, so elapsed is counted from that arm.
        clock.set(43200000);
        timer.arm(r.length);
        clock.advance(r.elapsed);
        EXPECT_EQ(timer.caption(), QStringLiteral("ON - あと%1分(&O)").arg(r.minutes)) << r.length << "/" << r.elapsed;
    }
}

// Rows start the uint32_t counter just below its wrap. Armed 600000 ms before the wrap for 1800000
// ms, the deadline lands 1200000 ms after it; armed 1800000 ms before, it lands exactly at 0. Each
// must still expire neither early nor late.
TEST(OffTimer, RunsItsFullLengthAcrossTheCounterWrap)
{
    ManualClock clock;
    const struct
    {
        const char *name;
        uint32_t start;
    } rows[] = {{"ordinary", 43200000}, {"ten minutes before the wrap", 0u - 600000u},
                {"deadline exactly 0", 0u - 1800000u}};
    for (const auto &r : rows) {
        clock.set(r.start);
        OffTimer timer(clock);
        timer.arm(1800000);
        clock.advance(50);
        EXPECT_FALSE(timer.expire()) << r.name;
        EXPECT_TRUE(timer.armed()) << r.name;
        // Computed in uint32_t, so it wraps as the counter does, giving 50 ms before the deadline.
        clock.set(r.start + 1800000 - 50);
        EXPECT_FALSE(timer.expire()) << r.name;
        clock.advance(50);
        // At the deadline expire reports true and disarms, so later calls return false.
        EXPECT_TRUE(timer.expire()) << r.name;
        EXPECT_FALSE(timer.armed()) << r.name;
        EXPECT_FALSE(timer.expire()) << r.name << ": only once";
    }
}

// menuClick(0) arms when unarmed and disarms when armed; a positive length arms from the current
// time, replacing any earlier deadline.
TEST(OffTimer, MenuItems)
{
    ManualClock clock;
    OffTimer timer(clock);
    timer.menuClick(0);
    ASSERT_TRUE(timer.armed());
    clock.advance(59999);
    EXPECT_FALSE(timer.expire());
    timer.menuClick(0);
    EXPECT_FALSE(timer.armed()) << "ON again disarms";
    timer.menuClick(1800000);
    clock.advance(1000000);
    timer.menuClick(3600000); // re-arms from now
    // 3599000 + 1000 ms after the re-arm is exactly its 3600000 ms length; the earlier 1800000 ms
    // deadline had already passed without expiring, so the re-arm replaced it.
    clock.advance(3599000);
    EXPECT_FALSE(timer.expire());
    clock.advance(1000);
    EXPECT_TRUE(timer.expire());
    // Zero and negative lengths fall back to 1800000 ms; positive ones are kept.
    EXPECT_EQ(OffTimer::lengthOrDefault(0), 1800000u);
    EXPECT_EQ(OffTimer::lengthOrDefault(-5), 1800000u);
    EXPECT_EQ(OffTimer::lengthOrDefault(5400000), 5400000u);
}

// Records each call RunOnTimer makes; the rows show list 0 opened for favourites and list 1 for
// playlists.
struct FakeTargets : OnTimerHost
{
    int state = 0; // 0 no player, 1 playing, 2 paused
    QStringList lists[2];
    int selected[2] = {-1, -1};
    QStringList calls;

    bool isPlayingOrPaused() const override { return state > 0; }
    void playSelectedEntry() override { calls << QStringLiteral("selected"); }
    void playFirstEntry() override { calls << QStringLiteral("first"); }
    QStringList names(int list) const override { return lists[list]; }
    int selectedName(int list) const override { return selected[list]; }
    void selectName(int list, int index) override { selected[list] = index; }
    // Logs the name at the selected index, so the expected call shows which entry RunOnTimer
    // selected before opening.
    void openSelected(int list) override { calls << QStringLiteral("open %1 %2").arg(list).arg(lists[list].at(selected[list])); }
    void showCurrentList() override { calls << QStringLiteral("show"); }
    bool isClosing() const override { return false; }
};

// Playing or paused blocks everything, even show, unless priority is set, in which case the
// selected entry plays. Target 1 plays the first entry, 2 opens a favourite and 3 a playlist. By
// selection with none selected, index 0 opens; by name, the match is case-sensitive, so "bb"
// misses "Bb" and nothing opens. When not blocked, show comes last, even for an unknown target.
TEST(RunOnTimer, TargetsAndPriority)
{
    const struct
    {
        const char *name;
        int state, target, byName, preselected;
        bool priority;
        QString wanted;
        QStringList calls;
    } rows[] = {
        {"paused blocks without priority", 2, 0, 0, -1, false, {}, {}},
        {"playing blocks without priority", 1, 3, 0, -1, false, {}, {}},
        {"priority replaces a paused entry", 2, 0, 0, -1, true, {}, {"selected", "show"}},
        {"first entry", 0, 1, 0, -1, false, {}, {"first", "show"}},
        {"selected favourite, none selected", 0, 2, 0, -1, false, {}, {"open 0 a", "show"}},
        {"selected favourite", 0, 2, 0, 1, false, {}, {"open 0 Bb", "show"}},
        {"named favourite", 0, 2, 1, 0, false, "c", {"open 0 c", "show"}},
        {"named favourite compares case", 0, 2, 1, 0, false, "bb", {"show"}},
        {"missing playlist starts nothing", 0, 3, 1, 0, false, "zz", {"show"}},
        {"named playlist", 0, 3, 1, -1, false, "c", {"open 1 c", "show"}},
        {"unknown target", 0, 7, 0, -1, false, {}, {"show"}},
    };
    for (const auto &r : rows) {
        FakeTargets host;
        host.state = r.state;
        host.lists[0] = host.lists[1] = QStringList{"a", "Bb", "c"};
        host.selected[0] = host.selected[1] = r.preselected;
        OnTimerSettings s;
        s.target = r.target;
        // One byName value sets both by-name switches, so each row tests whichever kind its target
        // picks.
        s.favoriteTarget = s.playlistTarget = r.byName;
        s.favorite = s.playlist = r.wanted;
        s.priority = r.priority;
        ManualClock clock;
        OffTimer off(clock);
        RunOnTimer(s, host, off);
        EXPECT_EQ(host.calls, r.calls) << r.name;
        EXPECT_FALSE(off.armed()) << r.name;
    }
}

// With useOffTimer set, the off-timer is armed although there are no favourites and nothing plays.
// 50 ms after arming, 3600000 ms is captioned 60, and a length of 0 falls back to 30 minutes.
TEST(RunOnTimer, ArmsTheOffTimerEvenWhenNothingStarts)
{
    FakeTargets host; // no favourites at all
    OnTimerSettings s;
    s.target = 2;
    s.useOffTimer = true;
    ManualClock clock;
    for (const auto &[length, minutes] : {std::pair{3600000, 60}, std::pair{0, 30}}) {
        s.offTimer = length;
        OffTimer off(clock);
        RunOnTimer(s, host, off);
        clock.advance(50);
        EXPECT_EQ(off.caption(), QStringLiteral("ON - あと%1分(&O)").arg(minutes));
    }
    // Blocked by a paused entry, nothing happens at all.
    host.state = 2;
    OffTimer off(clock);
    RunOnTimer(s, host, off);
    EXPECT_FALSE(off.armed());
}

// Saving writes one section with fixed keys in a fixed order: flags as 0/1, the time as H:MM:SS
// without a leading zero, and the names as the exact bytes shown. An empty file loads as the
// defaults.
TEST(OnTimerSettings, StoredKeyByKey)
{
    TempDir tmp;
    IniFile file(tmp.path("Kalvuno.ini"));
    EXPECT_EQ(LoadOnTimerSettings(file, "OnTimer0"), OnTimerSettings()) << "an empty file gives the defaults";
    OnTimerSettings s;
    s.time = QTime(7, 30);
    s.target = 3;
    s.favoriteTarget = 1;
    s.playlistTarget = 1;
    s.favorite = QStringLiteral("朝");
    s.playlist = QStringLiteral("夜");
    s.useOffTimer = true;
    s.offTimer = 5400000;
    s.priority = true;
    ASSERT_TRUE(SaveOnTimerSettings(file, "OnTimer0", s));
    EXPECT_EQ(file.fileWrites(), 1);
    EXPECT_EQ(readBytes(tmp.path("Kalvuno.ini")),
              QByteArray("[OnTimer0]\r\nTime=7:30:00\r\nTarget=3\r\nFavoriteTarget=1\r\nPlaylistTarget=1\r\n"
                         "Favorite=\x92\xa9\r\nPlaylist=\x96\xe9\r\nUseOffTimer=1\r\nOffTimer=5400000\r\nPriority=1\r\n"));
    // A second IniFile reads the file afresh, so the round trip goes through the disk.
    IniFile again(tmp.path("Kalvuno.ini"));
    EXPECT_EQ(LoadOnTimerSettings(again, "OnTimer0"), s);

    // parseTimeOfDay takes H:MM or HH:MM:SS; empty, non-numeric or out-of-range text gives
    // midnight.
    const struct
    {
        const char *text;
        QTime time;
    } times[] = {{"7:05", QTime(7, 5)}, {"07:05:09", QTime(7, 5, 9)}, {"23:59:59", QTime(23, 59, 59)},
                 {"", QTime(0, 0)}, {"noon", QTime(0, 0)}, {"25:00", QTime(0, 0)}};
    for (const auto &t : times)
        EXPECT_EQ(parseTimeOfDay(QString::fromLatin1(t.text)), t.time) << t.text;
}

} // namespace

#include "SettingsRules.h"

namespace {

// minuteItemOf is the minute divided by 5 and rounded down (32 gives 6, 59 gives 11). timeOfItems
// multiplies back and drops seconds, so 7:32 comes back as 7:30.
TEST(SettingsRules, TimeInFiveMinuteStepsAndOffTimerItems)
{
    const struct
    {
        QTime stored;
        int hour, minute;
        QTime back;
    } times[] = {{QTime(7, 32), 7, 6, QTime(7, 30)}, {QTime(7, 30), 7, 6, QTime(7, 30)},
                 {QTime(0, 0), 0, 0, QTime(0, 0)}, {QTime(23, 59, 59), 23, 11, QTime(23, 55)},
                 {QTime(12, 4, 59), 12, 0, QTime(12, 0)}};
    for (const auto &t : times) {
        EXPECT_EQ(hourItemOf(t.stored), t.hour) << t.stored.toString().toStdString();
        EXPECT_EQ(minuteItemOf(t.stored), t.minute) << t.stored.toString().toStdString();
        EXPECT_EQ(timeOfItems(t.hour, t.minute), t.back);
    }
    EXPECT_EQ(formatTimeOfDay(timeOfItems(7, 6)), "7:30:00");

    // Lengths map to items by hour bands: anything under 3600000 ms, zero and negatives included,
    // is 0; up to 5399999 is 1; up to 7199999 is 2; anything longer is 3.
    const struct
    {
        int length, item;
    } lengths[] = {{0, 0}, {-1, 0}, {1800000, 0}, {3599999, 0}, {3600000, 1}, {5399999, 1},
                   {5400000, 2}, {7199999, 2}, {7200000, 3}, {99999999, 3}};
    for (const auto &l : lengths)
        EXPECT_EQ(offTimerItemOf(l.length), l.item) << l.length;
    for (int item = 0; item < 4; ++item)
        EXPECT_EQ(offTimerItemOf(offTimerLengthOfItem(item)), item);
    EXPECT_EQ(offTimerLengthOfItem(0), 1800000);

    // A separator is added only to non-empty text that lacks one.
    EXPECT_EQ(withTrailingSeparator(""), "");
    EXPECT_EQ(withTrailingSeparator("/music"), "/music/");
    EXPECT_EQ(withTrailingSeparator("/music/"), "/music/");
}

} // namespace
