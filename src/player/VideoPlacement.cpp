#include "VideoPlacement.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kalvuno {

namespace {

long long areaOf(const QRect &r) { return r.isEmpty() ? 0 : (long long)r.width() * r.height(); }

// The client size made small enough for its frame to fit the work area.
QSize shrunkToFit(QSize client, const QSize &room, bool keepAspect)
{
    client = client.expandedTo(QSize(1, 1));
    if (client.width() <= room.width() && client.height() <= room.height())
        return client;
    if (!keepAspect)
        return client.boundedTo(room);
    // The tighter side fills the room; the other follows, rounded down so
    // the frame never grows past the work area.
    const long long w = client.width();
    const long long h = client.height();
    if ((long long)room.width() * h <= (long long)room.height() * w)
        return QSize(room.width(), std::max(1LL, h * room.width() / w));
    return QSize(std::max(1LL, w * room.height() / h), room.height());
}

// The frame of the given size at `at`, pushed back into the work area.
QRect inside(const QRect &area, QPoint at, const QSize &size)
{
    at.setX(std::clamp(at.x(), area.left(), area.left() + area.width() - size.width()));
    at.setY(std::clamp(at.y(), area.top(), area.top() + area.height() - size.height()));
    return QRect(at, size);
}

} // namespace

QRect workAreaFor(const QList<QRect> &workAreas, const QRect &mainFrame)
{
    if (workAreas.isEmpty())
        return {};
    QRect best = workAreas.first();
    long long bestShare = 0;
    for (const QRect &area : workAreas) {
        const long long share = areaOf(area.intersected(mainFrame));
        if (share > bestShare) {
            best = area;
            bestShare = share;
        }
    }
    return best;
}

QRect placeVideoWindow(const VideoWindowRequest &request)
{
    const QRect area = workAreaFor(request.workAreas, request.mainFrame);
    const QMargins &m = request.frame;
    const QSize room(std::max(1, area.width() - m.left() - m.right()),
                     std::max(1, area.height() - m.top() - m.bottom()));
    const QSize client = shrunkToFit(request.clientSize, room, request.keepAspect);
    const QSize size(client.width() + m.left() + m.right(), client.height() + m.top() + m.bottom());
    const QRect main = request.mainFrame;

    if (request.current) {
        const QRect there(*request.current, size);
        if (area.contains(there) && !there.intersects(main))
            return there;
    }
    if (!main.intersects(area))
        return inside(area, area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                      size);

    // Beside the main window first. Then every position where the covered
    // areas may be least: along each axis on its own, the covered length
    // changes its slope only at the edges of the work area and where an
    // edge of the window meets one of the main window or of the part to
    // keep in view, so the least lies at one of these.
    const QRect keep = request.keepInView;
    const int right = main.left() + main.width();
    const int left = main.left() - size.width();
    const int below = main.top() + main.height();
    const int above = main.top() - size.height();
    std::vector<QPoint> candidates = {{right, main.top()}, {left, main.top()}, {main.left(), below},
                                      {main.left(), above}};
    std::vector<int> xs = {area.left(), area.left() + area.width() - size.width()};
    std::vector<int> ys = {area.top(), area.top() + area.height() - size.height()};
    for (const QRect &r : {main, keep}) {
        if (r.isEmpty())
            continue;
        xs.insert(xs.end(), {r.left() + r.width(), r.left() - size.width(), r.left(), r.left() + r.width() - size.width()});
        ys.insert(ys.end(), {r.top() + r.height(), r.top() - size.height(), r.top(), r.top() + r.height() - size.height()});
    }
    for (const int x : xs)
        for (const int y : ys)
            candidates.emplace_back(x, y);

    QRect best;
    std::pair<long long, long long> bestCover{-1, -1};
    for (const QPoint &at : candidates) {
        const QRect frame = inside(area, at, size);
        const std::pair<long long, long long> cover{areaOf(frame.intersected(keep)), areaOf(frame.intersected(main))};
        if (bestCover.first < 0 || cover < bestCover) {
            best = frame;
            bestCover = cover;
        }
    }
    return best;
}

} // namespace kalvuno
