#pragma once

#include <QObject>
#include <QString>

namespace kalvuno {

// Notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus): each one takes the
// place of the one before. Nothing waits for the service, and without one
// nothing is shown and nothing is said.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(QString iconPath, QObject *parent = nullptr);

    void show(const QString &summary, const QString &body);

private slots:
    void shown(uint id);

private:
    const QString m_iconPath;
    uint m_lastId = 0;
};

} // namespace kalvuno
