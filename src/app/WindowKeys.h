#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace kalvuno {

// Keys that belong to the main window, whichever of its controls has the
// focus: Space plays and pauses unless the focus is in a text box (a list
// would select with it, a button clicked last would press itself again), and
// the menu's Ctrl+A wins over a text box's select-all. The web page keeps
// every key of its own.
class WindowKeys : public QObject
{
public:
    // Watches the application's key events for window; nothing inside
    // browserArea is taken.
    WindowKeys(QWidget *window, QWidget *browserArea, std::function<void()> playOrPause);

    // Whether typing into this control writes text, so Space is a blank there.
    static bool takesText(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QWidget *m_browserArea;
    std::function<void()> m_playOrPause;
};

} // namespace kalvuno
