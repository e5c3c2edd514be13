// The main window's on-timer and off-timer: their menus, their steps of the
// tick, and what the on-timer starts.
#include "MainWindow.h"

#include "MessageBox.h"
#include "PlaylistPanel.h"
#include "SettingsDialog.h"
#include "TPlay.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

using namespace kalvuno;

// Builds the on-timer submenu, a checkable ON item and the setup entry, and the off-timer submenu
// under the given menu; updateTimerMenus dereferences MSF_ON and MSO_ON, so this runs before it.
void TFo_Kalvuno::createTimerMenus(QMenu *settings)
{
    MS_OnTimer = settings->addMenu(tr("オンタイマー(&O)"));
    MS_OnTimer->setObjectName(QStringLiteral("MS_OnTimer"));
    MSO_ON = MS_OnTimer->addAction(tr("ON(&O)"));
    MSO_ON->setObjectName(QStringLiteral("MSO_ON"));
    MSO_ON->setCheckable(true);
    connect(MSO_ON, &QAction::triggered, this, &TFo_Kalvuno::MSO_ONClick);
    MS_OnTimer->addSeparator();
    QAction *setup = MS_OnTimer->addAction(tr("オンタイマーの設定(&S)..."));
    setup->setObjectName(QStringLiteral("MSO_Setup"));
    connect(setup, &QAction::triggered, this, &TFo_Kalvuno::MSO_SetupClick);

    MS_OffTimer = settings->addMenu(tr("オフタイマー(&F)"));
    MS_OffTimer->setObjectName(QStringLiteral("MS_OffTimer"));
    // Each off-timer item carries its length in milliseconds as tag, e.g. 1800000 is 30 minutes;
    // tag 0 marks the ON item, which toggles instead.
    const struct
    {
        const char *name;
        QString caption;
        uint32_t tag;
    } items[] = {{"MSF_ON", QStringLiteral("ON(&O)"), 0},
                 {"MSF_30", tr("30分(&t)"), 1800000},
                 {"MSF_60", tr("60分(&6)"), 3600000},
                 {"MSF_90", tr("90分(&9)"), 5400000},
                 {"MSF_120", tr("120分(&1)"), 7200000}};
    for (const auto &item : items) {
        QAction *a = MS_OffTimer->addAction(item.caption);
        a->setObjectName(QString::fromLatin1(item.name));
        a->setData(item.tag);
        // The tag is captured by value, so each item forwards its own length.
        connect(a, &QAction::triggered, this, [this, tag = item.tag] { MS_OffTimerClick(tag); });
        // Only the ON item is checkable and kept; being first in the table, it gets the separator
        // below it.
        if (item.tag == 0) {
            MSF_ON = a;
            a->setCheckable(true);
            MS_OffTimer->addSeparator();
        }
    }
}

void TFo_Kalvuno::MS_OffTimerClick(uint32_t tag) { m_offTimer.menuClick(tag); }

void TFo_Kalvuno::MSO_ONClick()
{
    // The stored flag is toggled, not read from the action; updateTimerMenus later brings the
    // check mark in line with it.
    m_onTimerEnabled = !m_onTimerEnabled;
    if (m_onTimerEnabled)
        m_onTimerCheck.switchedOn(QDateTime::currentDateTime());
    checkWrite(m_config->write(keys::OnTimer_ON, m_onTimerEnabled));
}

void TFo_Kalvuno::checkTimers()
{
    // Expiry only stops the player; the program goes on running.
    if (m_offTimer.expire())
        m_playback.StopPlayback();
    // The check has already taken this moment as seen, so the ticks inside a
    // message box the start opens cannot fire the timer again.
    if (m_onTimerCheck.check(m_onTimerEnabled, QDateTime::currentDateTime(), m_onTimerSettings.time))
        RunOnTimer(m_onTimerSettings, *this, m_offTimer);
}

void TFo_Kalvuno::updateTimerMenus()
{
    // Each property is compared before setting; the caption carries the minutes left, so it
    // changes while the off-timer runs.
    if (MSF_ON->isChecked() != m_offTimer.armed())
        MSF_ON->setChecked(m_offTimer.armed());
    const QString caption = m_offTimer.caption();
    if (MSF_ON->text() != caption)
        MSF_ON->setText(caption);
    if (MSO_ON->isChecked() != m_onTimerEnabled)
        MSO_ON->setChecked(m_onTimerEnabled);
}

bool TFo_Kalvuno::isPlayingOrPaused() const
{
    const auto player = m_playback.player();
    // A State above 0 counts as playing or paused; no player counts as neither.
    return player && player->State > 0;
}

void TFo_Kalvuno::playFirstEntry()
{
    // An empty playlist leaves everything as it was, so this target then starts nothing.
    if (m_playlist.count() == 0)
        return;
    m_playlist.select(0);
    m_playlistPanel->refresh();
    m_playback.PlaySelectedEntry();
}

// The on-timer menu opens the dialog at page 1, the configuration item at page 0.
void TFo_Kalvuno::MSO_SetupClick() { OpenSetupDialog(1); }

void TFo_Kalvuno::MF_ConfigClick() { OpenSetupDialog(0); }

void TFo_Kalvuno::OpenSetupDialog(int page)
{
    TFo_Setup dialog(*m_config, {m_onTimerEnabled, m_onTimerSettings, m_playback.browseOnPlay}, this);
    dialog.StartPage = page;
    dialog.Co_Favorite->addItems(names(0));
    dialog.Co_Playlist->addItems(names(1));
    dialog.exec();
    // After the dialog, an enabled timer is re-armed, so a newly set time passed over a minute ago
    // waits for the next day instead of firing on the next tick.
    if (m_onTimerEnabled)
        m_onTimerCheck.switchedOn(QDateTime::currentDateTime());
}
