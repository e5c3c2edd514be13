#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <utility>

namespace kalvuno {

DesktopNotifier::DesktopNotifier(QString iconPath, QObject *parent)
    : QObject(parent), m_iconPath(std::move(iconPath))
{
}

void DesktopNotifier::show(const QString &summary, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kalvuno")}};
    // A service may read the body as markup: a title's "<" or "&" stays text.
    call << QStringLiteral("Kalvuno") << m_lastId << m_iconPath << summary << body.toHtmlEscaped() << QStringList()
         << hints << -1;
    // The answer, the notification's number, comes back later; an error
    // (no service) is not answered at all.
    QDBusConnection::sessionBus().callWithCallback(call, this, SLOT(shown(uint)));
}

void DesktopNotifier::shown(uint id) { m_lastId = id; }

} // namespace kalvuno
