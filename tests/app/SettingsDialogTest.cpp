/*
 * Drives the settings dialog directly through its widgets. It checks both what the dialog writes
 * to a configuration file in a temporary folder and what it hands back through the on-timer and
 * browse fields the fixture owns. Message boxes are answered from a queue each test sets, and the
 * texts they showed are read back in the order they came.
 */
#include "Configuration.h"
#include "MessageBox.h"
#include "SettingsDialog.h"
#include "TempDir.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include "QtTry.h"
#include <gtest/gtest.h>

using namespace kalvuno;

namespace {

struct SettingsDialogTest : ::testing::Test
{
    TempDir tmp;
    Configuration config{tmp.path("Kalvuno.ini")};
    // The dialog's results land in these fields, so a test reads them after OK or Cancel.
    bool onTimerEnabled = false;
    OnTimerSettings onTimer;
    bool browseOnPlay = true;

    // Clears the texts recorded by earlier tests so that answeredTexts holds only this test's
    // boxes.
    void SetUp() override { messagebox::clearAnsweredTexts(); }
    std::unique_ptr<TFo_Setup> dialog(int page = 0)
    {
        auto d = std::make_unique<TFo_Setup>(config, SetupTargets{onTimerEnabled, onTimer, browseOnPlay});
        // StartPage picks the tab shown first; in these tests, 1 is the on-timer page.
        d->StartPage = page;
        // The favourite and playlist boxes are filled here because the on-timer page picks among
        // these names.
        d->Co_Favorite->addItems({"朝", "夜"});
        d->Co_Playlist->addItems({"p1", "p2"});
        d->show();
        return d;
    }
};

TEST_F(SettingsDialogTest, FolderChecksInTheirOrderAndEverythingElseWritten)
{
    QDir().mkpath(tmp.path("music"));
    auto d = dialog();
    EXPECT_EQ(d->PC_Page->currentIndex(), 0);
    d->Ed_DownloadMP3->setText(tmp.path("music"));
    d->Ed_DownloadWAV->setText(tmp.path("none1"));
    d->Ed_DownloadMpeg->clear();
    d->Ed_DownloadMIDI->setText(tmp.path("none2/"));
    d->Ch_OnTimerON->setChecked(true);
    d->Ch_Browse->setChecked(false);
    EXPECT_FALSE(d->Ch_Notify->isChecked()) << "notifications are off until asked for";
    d->Ch_Notify->setChecked(true);
    d->Ed_DomainName->setText("music.example.jp");
    // Two answers cover the two missing folders, with WAV checked before MIDI; the empty Mpeg
    // field raises no box.
    messagebox::setNextAnswers({QMessageBox::Ok, QMessageBox::Ok});
    EXPECT_FALSE(d->Bu_OKClick()) << "the dialog stays open";
    EXPECT_EQ(messagebox::answeredTexts(),
              (QStringList{"指定されたフォルダ \"" + tmp.path("none1/") + "\"は存在しません。",
                           "指定されたフォルダ \"" + tmp.path("none2/") + "\"は存在しません。"}));
    // The folder that exists gains a trailing slash, and so does each folder named in the
    // messages.
    EXPECT_EQ(d->Ed_DownloadMP3->text(), tmp.path("music/"));
    IniFile written(tmp.path("Kalvuno.ini"));
    EXPECT_EQ(written.readString(u"General", u"Download"), tmp.path("music/"));
    EXPECT_EQ(written.readString(u"General", u"DownloadMpeg", "unset"), "");
    // The two fields that failed their check keep their old value, unset here, while every other
    // setting is still written.
    EXPECT_EQ(written.readString(u"General", u"DownloadWAV", "unset"), "unset");
    EXPECT_EQ(written.readString(u"General", u"DownloadMIDI", "unset"), "unset");
    EXPECT_EQ(written.readString(u"General", u"OnTimer_ON"), "1");
    EXPECT_EQ(written.readString(u"General", u"Browse"), "0");
    EXPECT_EQ(written.readString(u"General", u"Notify"), "1");
    EXPECT_EQ(written.readString(u"General", u"DomainName"), "music.example.jp");
    EXPECT_EQ(written.readString(u"General", u"Setup"), "1");
    EXPECT_TRUE(onTimerEnabled);
    EXPECT_FALSE(browseOnPlay);
}

TEST_F(SettingsDialogTest, OnTimerPageInFiveMinuteSteps)
{
    onTimer.time = QTime(7, 32);
    onTimer.target = 3;
    onTimer.favorite = "消えた";
    onTimer.playlist = "p2";
    onTimer.playlistTarget = 1;
    auto d = dialog(1);
    EXPECT_EQ(d->PC_Page->currentIndex(), 1);
    EXPECT_EQ(d->Co_Hour->currentText(), "7");
    // 7:32 shows as 30 in the minute box of five-minute steps, and the time written back is 7:30.
    EXPECT_EQ(d->Co_Minute->currentText(), "30");
    // A favourite no longer in the box leaves it with no selection, and an empty name is written.
    EXPECT_EQ(d->Co_Favorite->currentIndex(), -1) << "a favourite no longer listed";
    EXPECT_EQ(d->Co_Playlist->currentText(), "p2");
    EXPECT_TRUE(d->m_offTimer->button(0)->isChecked()) << "a length never set shows 30 minutes";
    // Ti_CheckTimer sets which groups are enabled; with target 3 and playlistTarget 1, the
    // playlist side is on and the favourite side off.
    d->Ti_CheckTimer();
    EXPECT_FALSE(d->RG_Favorite->isEnabled());
    EXPECT_FALSE(d->Co_Favorite->isEnabled());
    EXPECT_TRUE(d->RG_Playlist->isEnabled());
    EXPECT_TRUE(d->Co_Playlist->isEnabled());
    EXPECT_FALSE(d->RG_OffTimer->isEnabled());
    d->Ch_UseOffTimer->setChecked(true);
    d->Ch_DownloadON->setChecked(false);
    // QTRY waits for the enabling to follow the checkbox, since the change may come later than
    // setChecked.
    QTRY_VERIFY(d->RG_OffTimer->isEnabled());
    QTRY_VERIFY(!d->Pa_DownloadPath->isEnabled());
    EXPECT_FALSE(d->Ch_DownloadKalvunoOnly->isEnabled());

    ASSERT_TRUE(d->Bu_OKClick());
    IniFile written(tmp.path("Kalvuno.ini"));
    EXPECT_EQ(written.readString(u"OnTimer0", u"Time"), "7:30:00");
    // The off-timer length is written in milliseconds: 30 minutes is 1800000.
    EXPECT_EQ(written.readString(u"OnTimer0", u"OffTimer"), "1800000");
    EXPECT_EQ(written.readString(u"OnTimer0", u"Favorite", "unset"), "");
    EXPECT_EQ(written.readString(u"OnTimer0", u"Playlist"), "p2");
    EXPECT_EQ(written.readString(u"OnTimer0", u"UseOffTimer"), "1");
    EXPECT_EQ(onTimer.time, QTime(7, 30));
    EXPECT_TRUE(onTimer.useOffTimer);
}

TEST_F(SettingsDialogTest, CancelWritesNothing)
{
    auto d = dialog();
    d->Ch_OnTimerON->setChecked(true);
    // reject closes the dialog without going through OK, so neither the file nor onTimerEnabled
    // changes.
    d->reject();
    EXPECT_FALSE(QFile::exists(tmp.path("Kalvuno.ini")));
    EXPECT_FALSE(onTimerEnabled);
}

} // namespace
