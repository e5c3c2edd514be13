/*
 * Exercises the video window, first on any platform and then, where the X server is available,
 * against what that server really holds. The first test checks that a resize raises a pending flag
 * that is taken once, that a requested client size and title are applied, that Escape leaves the
 * maximised state and that closing only hides. XServer asks a connection of its own for the
 * outermost frames and their stacking. With it, the later tests check that a player in double size
 * opens beside the main window, and that full screen via F11, a double click and Escape comes and
 * goes at the same place.
 */
#include "GstLaunch.h"
#include "QtTry.h"
#include "TPlayGst.h"
#include "TempDir.h"
#include "VideoWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <xcb/xcb.h>

// Declared in Qt's namespace so that gtest finds it by argument-dependent lookup and prints
// rectangles in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

namespace {

TEST(VideoWindow, ResizeAsksForAFitCloseOnlyHidesEscapeLeavesMaximised)
{
    TFo_Video video;
    EXPECT_NE(video.nativeWindow(), 0u);
    video.show();
    // The result is discarded so that a flag raised by showing the window does not count as the
    // resize that follows.
    video.takeResizePending();
    video.resize(500, 300);
    EXPECT_TRUE(video.takeResizePending());
    EXPECT_EQ(video.clientSize(), QSize(500, 300));
    // The flag is cleared by the take before, so a second take without a new resize reports none.
    EXPECT_FALSE(video.takeResizePending());

    // Asked from another thread, done on ours.
    video.setClientSize(QSize(352, 240));
    video.showSurface(QStringLiteral("夜明けの歌"));
    // QTRY_COMPARE keeps processing events until the size requested above has been applied to the
    // window.
    QTRY_COMPARE(video.size(), QSize(352, 240));
    EXPECT_EQ(video.windowTitle(), QStringLiteral("夜明けの歌"));

    video.showMaximized();
    ASSERT_TRUE(video.isMaximized());
    QTest::keyClick(&video, Qt::Key_Escape);
    EXPECT_FALSE(video.isMaximized());

    // close() returns false, meaning the close was refused and the window was only hidden.
    EXPECT_FALSE(video.close());
    EXPECT_FALSE(video.isVisible());
    video.hideSurface();
    // Lets queued events run, so a delayed show would be seen by the check below.
    QTest::qWait(50);
    EXPECT_FALSE(video.isVisible());
}

// What the X server holds, asked on a connection of our own: the outermost
// window under the root (a window manager's frame, or the window itself
// without one), whether it is on the screen, and the order they are stacked in.
class XServer
{
public:
    XServer() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XServer() { xcb_disconnect(m_connection); }
    bool ok() const { return !xcb_connection_has_error(m_connection); }

    QRect frameOf(const QWidget &window) const
    {
        // The outermost window is queried so that a window manager's frame, title bar included, is
        // measured rather than the client window.
        const xcb_window_t w = outermost(window);
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, w), nullptr), &free);
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, w), nullptr), &free);
        // An unmapped window or a failed reply gives an empty rectangle.
        if (!attributes || !g || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return {};
        // The outermost window's parent is the root, so x and y are already in root coordinates;
        // the border counts on both sides, so 640 x 480 with a border of 1 gives 642 x 482.
        return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    }

    // Whether `upper` is stacked over `lower`.
    bool isAbove(const QWidget &upper, const QWidget &lower) const
    {
        const xcb_window_t u = outermost(upper);
        const xcb_window_t l = outermost(lower);
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, u), nullptr), &free);
        if (!tree)
            return false;
        Reply<xcb_query_tree_reply_t> top(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, tree->root), nullptr), &free);
        if (!top)
            return false;
        // Bottom first.
        const xcb_window_t *children = xcb_query_tree_children(top.get());
        const int count = xcb_query_tree_children_length(top.get());
        const auto at = [&](xcb_window_t w) { return int(std::find(children, children + count, w) - children); };
        // at() returns count for a window missing from the list, so a missing upper window gives
        // false, and a missing lower one cannot compare below it.
        return at(l) < at(u) && at(u) < count;
    }

private:
    // xcb replies are malloc'ed and must be released with free.
    template <class T> using Reply = std::unique_ptr<T, decltype(&free)>;

    xcb_window_t outermost(const QWidget &window) const
    {
        xcb_window_t w = xcb_window_t(window.winId());
        for (;;) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, w), nullptr), &free);
            // A failed query stops the walk at the window reached so far.
            if (!tree || tree->parent == tree->root)
                return w;
            w = tree->parent;
        }
    }

private:
    xcb_connection_t *m_connection;
};

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Real input through the X server's test extension, as a user's.
bool xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    return kalvuno::server::runProgram(std::move(args));
}

TEST(VideoWindow, OpensInDoubleSizeBesideTheMainWindowInsideTheWorkArea)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    XServer x;
    ASSERT_TRUE(x.ok());
    TempDir tmp;
    const QString avi = tmp.path("v.avi");
    ASSERT_TRUE(gstLaunch({"videotestsrc", "num-buffers=250", "!", "video/x-raw,width=320,height=240,framerate=25/1",
                           "!", "jpegenc", "!", "avimux", "!", "filesink", "location=" + avi.toStdString()}));
    qputenv("KALVUNO_AUDIO_SINK", "fakesink sync=true");
    qputenv("KALVUNO_VIDEO_SINK", "fakesink sync=true");

    // Where the main window stands, the video window in double size (640 x
    // 480) has room only to its right.
    QWidget mainWindow;
    mainWindow.setGeometry(0, 300, 620, 500);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    TFo_Video video;
    video.setMainWindow(&mainWindow);

    const int modeBefore = TPlayGst::videoMode();
    // Mode 2 is only needed while the player opens; the old mode is restored once the window has
    // its size, so later tests see it unchanged.
    TPlayGst::setVideoMode(2);
    auto player = TPlay::create<TPlayGst>(avi, &video, QStringLiteral("映像の曲"));
    // 640 x 480 is the 320 x 240 video doubled.
    QTRY_VERIFY_WITH_TIMEOUT(video.isVisible() && video.size() == QSize(640, 480), kTryLimitMs);
    TPlayGst::setVideoMode(modeBefore);

    const QRect available = video.screen()->availableGeometry();
    const QRect mainFrame = x.frameOf(mainWindow);
    ASSERT_FALSE(mainFrame.isEmpty());
    // The window manager may place the frame after Qt moves it, so the test waits until the two
    // agree.
    QTRY_COMPARE(x.frameOf(video), video.frameGeometry());
    const QRect frame = x.frameOf(video);
    EXPECT_TRUE(available.contains(frame)) << testing::PrintToString(frame);
    EXPECT_FALSE(frame.intersects(mainFrame)) << testing::PrintToString(frame);

    player->terminate();
    EXPECT_TRUE(TPlay::waitForAllClosed(30000));
}

TEST(VideoWindow, F11AndDoubleClickToggleFullScreenEscapeLeavesItAndThePlaceComesBack)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    XServer x;
    ASSERT_TRUE(x.ok());
    TFo_Video video;
    video.setGeometry(200, 150, 400, 300);
    video.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&video));
    // A main window over part of it, which full screen must not leave on top.
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 300, 200);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    // Shown last, the main window starts above the video, so fullScreen() below proves that full
    // screen raises it.
    QTRY_VERIFY(x.isAbove(mainWindow, video));
    video.activateWindow();
    QTRY_VERIFY(video.isActiveWindow());
    const QRect normal = x.frameOf(video);
    const QRect screen = video.screen()->geometry();
    // Both views must agree before toggling, so that backInPlace compares with the real starting
    // frame.
    ASSERT_EQ(normal, video.frameGeometry());

    const auto doubleClick = [&] {
        const QPoint middle = video.mapToGlobal(video.rect().center());
        // --sync waits until the pointer is at the window's centre, then button 1 is clicked
        // twice, 60 ms apart.
        return xdotool({"mousemove", "--sync", std::to_string(middle.x()), std::to_string(middle.y()), "click",
                        "--repeat", "2", "--delay", "60", "1"});
    };
    const auto fullScreen = [&] {
        // Full screen counts only when Qt's state, the real frame covering the whole screen and
        // the stacking all hold.
        return video.isFullScreen() && x.frameOf(video) == screen && x.isAbove(video, mainWindow);
    };
    const auto backInPlace = [&] { return !video.isFullScreen() && x.frameOf(video) == normal; };

    ASSERT_TRUE(xdotool({"key", "F11"}));
    QTRY_VERIFY(fullScreen());
    ASSERT_TRUE(xdotool({"key", "F11"}));
    QTRY_VERIFY(backInPlace());

    ASSERT_TRUE(doubleClick());
    QTRY_VERIFY(fullScreen());
    ASSERT_TRUE(doubleClick());
    QTRY_VERIFY(backInPlace());

    ASSERT_TRUE(doubleClick());
    QTRY_VERIFY(fullScreen());
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    QTRY_VERIFY(backInPlace());
    // The client geometry set before full screen comes back unchanged.
    EXPECT_EQ(video.geometry(), QRect(200, 150, 400, 300));
}

} // namespace
