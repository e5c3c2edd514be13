#include "VideoPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <utility>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

using kalvuno::placeVideoWindow;
using kalvuno::VideoWindowRequest;

namespace {

// A 1280 x 1024 screen with a 40-pixel panel at its foot, and a 1920 x 1080
// screen to its right with its panel at the top.
const QRect kLeftScreen(0, 0, 1280, 984);
const QRect kRightScreen(1280, 40, 1920, 1040);
// A title bar and thin borders.
const QMargins kFrame(4, 28, 4, 4);

struct Case
{
    const char *name;
    QList<QRect> workAreas;
    QRect mainFrame;
    QSize clientSize;
    bool keepAspect;
    std::optional<QPoint> current;
    QRect expected;
    QRect keepInView = {};
};

long long overlap(const QRect &a, const QRect &b)
{
    const QRect r = a.intersected(b);
    return r.isEmpty() ? 0 : (long long)r.width() * r.height();
}

// What a frame covers of the main window's part to keep in view, then of
// the main window.
using Cover = std::pair<long long, long long>;
Cover coverOf(const QRect &frame, const Case &c)
{
    return {overlap(frame, c.keepInView), overlap(frame, c.mainFrame)};
}

// The least any position of the frame inside the area covers.
Cover leastCover(const QRect &area, const QSize &size, const Case &c)
{
    Cover least{LLONG_MAX, LLONG_MAX};
    for (int y = area.top(); y + size.height() <= area.top() + area.height(); ++y)
        for (int x = area.left(); x + size.width() <= area.left() + area.width(); ++x)
            least = std::min(least, coverOf(QRect(QPoint(x, y), size), c));
    return least;
}

TEST(VideoPlacement, BesideTheMainWindowInsideItsScreensWorkArea)
{
    const QList<QRect> one = {kLeftScreen};
    const QList<QRect> two = {kLeftScreen, kRightScreen};
    const QSize video(320, 240); // framed: 328 x 272
    const Case cases[] = {
        {"room right", one, QRect(100, 100, 600, 500), video, true, {}, QRect(700, 100, 328, 272)},
        {"room left only", one, QRect(700, 100, 560, 500), video, true, {}, QRect(372, 100, 328, 272)},
        {"room below only", one, QRect(200, 0, 1000, 500), video, true, {}, QRect(200, 500, 328, 272)},
        {"room above only", one, QRect(200, 600, 1000, 384), video, true, {}, QRect(200, 328, 328, 272)},
        // The main window low on the screen: beside it, but not past the foot.
        {"right, held above the panel", one, QRect(100, 800, 600, 184), video, true, {}, QRect(700, 712, 328, 272)},
        // Double size of 320 x 240 beside a main window at the screen's foot.
        {"double size, room left", one, QRect(660, 560, 620, 424), QSize(640, 480), true, {},
         QRect(12, 472, 648, 512)},
        // No room on any side: in the corner that covers least of it.
        {"no room anywhere", one, QRect(100, 100, 1100, 800), video, true, {}, QRect(0, 0, 328, 272)},
        // Double size and a main window of its design size near the middle
        // of the screen: the corner that covers least of the main window,
        // bottom right, would cover all of its playback controls.
        {"no room, the controls stay in view", one, QRect(227, 200, 786, 583), QSize(640, 480), true, {},
         QRect(0, 472, 648, 512), QRect(832, 504, 181, 279)},
        {"no room, controls that cannot be cleared", one, QRect(100, 100, 1100, 800), QSize(1000, 700), true, {},
         QRect(0, 0, 1008, 732), QRect(150, 150, 1000, 750)},
        // 1920 x 1080 shrinks to the work area's width with its aspect
        // (1272 x 715), and covers as little of the main window as it can.
        {"larger than the work area", one, QRect(100, 100, 600, 500), QSize(1920, 1080), true, {},
         QRect(0, 237, 1280, 747)},
        {"larger, fixed size keeps no aspect", one, QRect(100, 100, 600, 500), QSize(1500, 600), false, {},
         QRect(0, 352, 1280, 632)},
        {"larger than the work area, no main window", one, QRect(), QSize(2000, 2000), true, {},
         QRect(160, 0, 960, 984)},
        // Room right of the main window lies on the other screen: the main
        // window's own screen counts.
        {"two screens, main window on the left one", two, QRect(680, 100, 600, 500), video, true, {},
         QRect(352, 100, 328, 272)},
        {"two screens, main window mostly on the right one", two, QRect(1100, 300, 600, 500), video, true, {},
         QRect(1700, 300, 328, 272)},
        {"two screens, main window off both", two, QRect(-2000, 0, 600, 500), video, true, {},
         QRect(476, 356, 328, 272)},
        {"main window not shown: centred", one, QRect(), video, true, {}, QRect(476, 356, 328, 272)},
        // Where the user put the window it stays, while it fits and keeps clear.
        {"kept where it is", one, QRect(100, 100, 600, 500), video, true, QPoint(900, 600), QRect(900, 600, 328, 272)},
        {"moved off the main window", one, QRect(100, 100, 600, 500), video, true, QPoint(300, 300),
         QRect(700, 100, 328, 272)},
        {"grown past the foot: placed anew", one, QRect(0, 0, 500, 400), QSize(640, 480), true, QPoint(600, 600),
         QRect(500, 0, 648, 512)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VideoWindowRequest request;
        request.workAreas = c.workAreas;
        request.mainFrame = c.mainFrame;
        request.clientSize = c.clientSize;
        request.frame = kFrame;
        request.keepAspect = c.keepAspect;
        request.current = c.current;
        request.keepInView = c.keepInView;
        const QRect placed = placeVideoWindow(request);
        EXPECT_EQ(placed, c.expected);

        const QRect area = kalvuno::workAreaFor(c.workAreas, c.mainFrame);
        EXPECT_TRUE(area.contains(placed));
        if (c.keepAspect) {
            // A client area shrunk with the video's aspect, to the pixel.
            const QRect client = placed.marginsRemoved(kFrame);
            const double wanted = double(c.clientSize.width()) / c.clientSize.height();
            EXPECT_LE(std::abs(client.width() / wanted - client.height()), 1.0) << client.width() << "x" << client.height();
        }
        if (!c.mainFrame.isEmpty() && !c.current) {
            EXPECT_EQ(coverOf(placed, c), leastCover(area, placed.size(), c));
        }
    }
}

} // namespace
