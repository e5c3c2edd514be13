#pragma once

#include "WheelSteps.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace kalvuno {

// The notification-area icon shown while the program is minimised.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(const QIcon &icon, QObject *parent = nullptr);

    static bool isAvailable();
    bool isShown() const { return m_shown; }
    // Each does nothing when the icon is already in the wanted state.
    void show();
    void hide();
    void setToolTip(const QString &text);
    // The menu of a right click; the icon does not own it.
    void setMenu(QMenu *menu);

signals:
    // A left click on the icon; other clicks are ignored.
    void leftClicked();
    // The wheel turned over the icon by whole notches (positive: away from
    // the user). Trays that embed the icon pass the wheel on; others may not.
    void wheelTurned(int steps);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSystemTrayIcon *m_icon;
    bool m_shown = false;
    WheelSteps m_wheel;
    QPointer<QMenu> m_menu;
};

} // namespace kalvuno
