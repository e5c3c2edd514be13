#include "VideoWindow.h"

#include "VideoPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>

using kalvuno::placeVideoWindow;
using kalvuno::VideoWindowRequest;

namespace {

QMargins marginsOf(const QWidget &window)
{
    const QRect client = window.geometry();
    const QRect frame = window.frameGeometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

} // namespace

TFo_Video::TFo_Video(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fo_Video"));
    setAccessibleName(tr("ビデオ"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    // The video sink draws straight into our own native window.
    setAttribute(Qt::WA_NativeWindow);
    resize(320, 240);
    m_window = uintptr_t(winId());
    m_width = width();
    m_height = height();
}

// A player still closing may be calling on us from its thread: cut it off
// before any part of the window goes.
TFo_Video::~TFo_Video() { detachSurface(); }

QSize TFo_Video::clientSize() const { return QSize(m_width, m_height); }

void TFo_Video::showSurface(const QString &caption)
{
    QMetaObject::invokeMethod(
        this,
        [this, caption] {
            setWindowTitle(caption);
            // A window in full screen stays there; one opening goes beside
            // the main window, at the size it has (the fixed size mode keeps it).
            if (!isVisible() && !isFullScreen())
                place(size(), false);
            show();
        },
        Qt::QueuedConnection);
}

void TFo_Video::hideSurface() { QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection); }

void TFo_Video::setClientSize(const QSize &size)
{
    QMetaObject::invokeMethod(
        this,
        [this, size] {
            // Full screen is the user's to leave; the video is fitted to it.
            if (!isFullScreen())
                place(size, true);
        },
        Qt::QueuedConnection);
}

void TFo_Video::place(const QSize &client, bool keepAspect)
{
    VideoWindowRequest request;
    const QWidget *main = m_mainWindow;
    if (main && main->isVisible() && !main->isMinimized()) {
        request.mainFrame = main->frameGeometry();
        if (const QWidget *controls = m_controls; controls && controls->isVisible())
            request.keepInView = QRect(controls->mapToGlobal(QPoint(0, 0)), controls->size());
        for (const QScreen *screen : QGuiApplication::screens())
            request.workAreas.append(screen->availableGeometry());
    } else {
        request.workAreas.append(screen()->availableGeometry());
    }
    request.clientSize = client;
    request.frame = windowFrame();
    request.keepAspect = keepAspect;
    if (m_placed)
        request.current = frameGeometry().topLeft();
    const QRect frame = placeVideoWindow(request);
    move(frame.topLeft());
    resize(frame.marginsRemoved(request.frame).size());
    m_placed = true;
}

// Until the window manager has framed the window, its frame is taken to be
// like the main window's, which the same window manager frames.
QMargins TFo_Video::windowFrame() const
{
    const QMargins own = marginsOf(*this);
    if (!own.isNull() || !m_mainWindow || !m_mainWindow->isVisible())
        return own;
    return marginsOf(*m_mainWindow);
}

void TFo_Video::toggleFullScreen()
{
    if (isFullScreen()) {
        leaveFullScreen();
        return;
    }
    m_normalGeometry = geometry();
    // A window manager covers the screen with a window in full screen;
    // without one, the state alone would leave the window as it was.
    setGeometry(screen()->geometry());
    showFullScreen();
    // Nothing of the main window may stay over the picture, and Escape must
    // reach us.
    raise();
    activateWindow();
}

void TFo_Video::leaveFullScreen()
{
    showNormal();
    // Not every window manager gives the place back, and without one
    // nothing does.
    if (m_normalGeometry.isValid())
        setGeometry(m_normalGeometry);
}

void TFo_Video::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_width = width();
    m_height = height();
    setResizePending();
}

void TFo_Video::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F11) {
        toggleFullScreen();
        return;
    }
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        leaveFullScreen();
        return;
    }
    if (event->key() == Qt::Key_Escape && isMaximized()) {
        showNormal();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFo_Video::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        toggleFullScreen();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TFo_Video::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; a playing video goes on.
    hide();
    event->ignore();
}
