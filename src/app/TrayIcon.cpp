/*
 * Wraps QSystemTrayIcon: a left-click activation becomes leftClicked, and wheel events become
 * whole-notch wheelTurned signals through the WheelSteps accumulator. On a context activation it
 * pops up the menu itself if the tray has not. show and hide track visibility in m_shown, so a
 * repeated call does nothing.
 */
#include "TrayIcon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWheelEvent>

namespace kalvuno {

TrayIcon::TrayIcon(const QIcon &icon, QObject *parent) : QObject(parent), m_icon(new QSystemTrayIcon(icon, this))
{
    m_icon->setObjectName(QStringLiteral("TrayIcon"));
    m_icon->setToolTip(QStringLiteral("Kalvuno"));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit leftClicked();
        // Embedded icons do not always open their menu themselves.
        if (reason == QSystemTrayIcon::Context && m_menu)
            QTimer::singleShot(0, m_menu, [menu = m_menu] {
                // This runs one event-loop turn later, so a menu the tray already opened is seen
                // as visible and is not popped up twice.
                if (!menu->isVisible())
                    menu->popup(QCursor::pos());
            });
    });
    // The embedded icon's window sends its wheel events to the icon object.
    m_icon->installEventFilter(this);
}

bool TrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_icon || event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    // wheelTurned fires only when take() returns a nonzero count of whole notches.
    if (const int steps = m_wheel.take(static_cast<QWheelEvent *>(event)->angleDelta().y()))
        emit wheelTurned(steps);
    // Every wheel event on the icon is consumed, even one too small to make a step.
    return true;
}

void TrayIcon::setToolTip(const QString &text) { m_icon->setToolTip(text); }

void TrayIcon::setMenu(QMenu *menu)
{
    // m_menu is a QPointer, so it reads null once the menu is deleted elsewhere and the activation
    // handler skips the popup.
    m_menu = menu;
    m_icon->setContextMenu(menu);
}

bool TrayIcon::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::show()
{
    if (m_shown)
        return;
    m_icon->show();
    m_shown = true;
}

void TrayIcon::hide()
{
    if (!m_shown)
        return;
    m_icon->hide();
    m_shown = false;
}

} // namespace kalvuno
