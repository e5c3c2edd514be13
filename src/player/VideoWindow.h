#pragma once

#include "VideoSurface.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <atomic>

// The video window: a black window of its own in which the video of the entry
// being played is drawn. Closing it only hides it. It opens beside the main
// window, inside the work area of the main window's screen; F11 or a double
// click toggles full screen, and Escape leaves it.
class TFo_Video : public QWidget, public VideoSurface
{
    Q_OBJECT
public:
    explicit TFo_Video(QWidget *parent = nullptr);
    ~TFo_Video() override;

    // The window to keep clear of, whose screen the video window opens on,
    // and the part of it to leave in view when there is no room beside it.
    void setMainWindow(QWidget *mainWindow, QWidget *controls = nullptr)
    {
        m_mainWindow = mainWindow;
        m_controls = controls;
    }

    uintptr_t nativeWindow() const override { return m_window; }
    QSize clientSize() const override;
    // These may come from a player thread: they run on ours.
    void showSurface(const QString &caption) override;
    void hideSurface() override;
    void setClientSize(const QSize &size) override;

    void toggleFullScreen();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Gives the window this client size where the placement rule puts it.
    void place(const QSize &client, bool keepAspect);
    QMargins windowFrame() const;
    void leaveFullScreen();

    std::atomic<uintptr_t> m_window{0};
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_controls;
    bool m_placed = false;  // placed once: from then on a place the user chose is kept
    QRect m_normalGeometry; // before full screen, given back on leaving it
};
