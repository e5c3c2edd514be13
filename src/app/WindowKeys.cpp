#include "WindowKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kalvuno {

WindowKeys::WindowKeys(QWidget *window, QWidget *browserArea, std::function<void()> playOrPause)
    : QObject(window), m_window(window), m_browserArea(browserArea), m_playOrPause(std::move(playOrPause))
{
    qApp->installEventFilter(this);
}

bool WindowKeys::takesText(const QWidget *control)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->isEditable();
    if (const auto *edit = qobject_cast<const QTextEdit *>(control))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(control))
        return !edit->isReadOnly();
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *control = qobject_cast<QWidget *>(watched);
    // Dialogs and menus are windows of their own, with their own keys.
    if (!control || control->window() != m_window || (m_browserArea && m_browserArea->isAncestorOf(control)))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // Taken here, the override is not accepted, so the shortcut runs
        // instead of the text box's own use of the keys.
        return key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_A);
    }
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier || takesText(control))
        return false;
    if (!key->isAutoRepeat())
        m_playOrPause();
    return true;
}

} // namespace kalvuno
