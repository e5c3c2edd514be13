// The main window's part in the desktop: the tray icon's menu (the playback
// controls, showing the window and ending the program, each doing what the
// same control of the window does) and a notification as an entry starts.
#include "MainWindow.h"

#include "DesktopNotifier.h"
#include "ProfilePaths.h"
#include "TPlay.h"
#include "TrayIcon.h"

#include <QMenu>

using namespace kalvuno;

void TFo_Kalvuno::createTrayMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PM_Tray"));
    const auto add = [this, menu](const char *name, const QString &caption, std::function<void()> command) {
        QAction *item = menu->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, std::move(command));
    };
    // Like remote commands, playback waits for a tick or a box on the stack;
    // showing the window and ending act at once, as the icon's click and the
    // window's own 終了 do.
    add("TM_PlayPause", tr("再生/一時停止"), [this] { whenIdle([this] { m_playback.playOrPause(); }); });
    add("TM_Next", tr("次の曲"), [this] { whenIdle([this] { m_playback.stepSelection(+1); }); });
    add("TM_Previous", tr("前の曲"), [this] { whenIdle([this] { m_playback.stepSelection(-1); }); });
    add("TM_Stop", tr("停止"), [this] { whenIdle([this] { m_playback.StopPlayback(); }); });
    menu->addSeparator();
    add("TM_Show", tr("表示"), [this] { restoreFromTray(); });
    add("TM_Exit", tr("終了"), [this] { MF_ExitClick(); });
    m_tray->setMenu(menu);
}

void TFo_Kalvuno::notifyEntryStarted()
{
    // Once an entry plays: one that never opens is not announced.
    const std::shared_ptr<TPlay> player = m_playback.player();
    const QString key = player && player->State == 1 ? m_playback.currentKey() : QString();
    if (key == m_notifiedKey)
        return;
    m_notifiedKey = key;
    const int line = m_playlist.indexOf(key);
    if (key.isEmpty() || line < 0 || !m_config->read(keys::Notify))
        return;
    if (!m_notifier)
        m_notifier = new DesktopNotifier(dataFolder() + QStringLiteral("icons/kalvuno.png"), this);
    m_notifier->show(m_playlist.value(line, u"Title"), m_playlist.value(line, u"Artist"));
}
