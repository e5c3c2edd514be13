#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace kalvuno {

// What is known when the video window is to be shown or given a size.
struct VideoWindowRequest
{
    QList<QRect> workAreas; // the available area of every screen
    QRect mainFrame;        // the main window with its frame; empty when it is not shown
    // The part of the main window to leave in view above all (its playback
    // controls) when the video window has to cover some of it; may be empty.
    QRect keepInView;
    QSize clientSize;       // the client area wanted for the video
    QMargins frame;         // what the window manager adds around the client area
    bool keepAspect = true; // a size taken from the video shrinks with the video's aspect
    // Where the window stands now, its frame's top-left; it stays there when
    // it still fits beside the main window, so a place the user chose is kept.
    std::optional<QPoint> current;
};

// The work area of the screen holding most of the main window: the video
// window belongs on that screen, whichever screen the pointer is on. The
// first area when the main window is on none.
QRect workAreaFor(const QList<QRect> &workAreas, const QRect &mainFrame);

// The video window's frame rectangle: inside the work area of the main
// window's screen, shrunk to fit when it is larger, and beside the main
// window (right, left, below, above, in that order of choice) where there is
// room; with no room anywhere, where it covers the least of the part to keep
// in view, and then the least of the main window.
// Centred when no main window on the screens is to be kept clear of. The
// client area is the result less the request's frame margins.
QRect placeVideoWindow(const VideoWindowRequest &request);

} // namespace kalvuno
