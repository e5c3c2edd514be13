// The painted panels on a screen at twice the pixels: run with the scale
// factor 2 (see the main below), so that the widgets see a device pixel
// ratio of 2 as on a HiDPI desktop.
#include "ControlPanel.h"
#include "DarkPalette.h"
#include "FakeControlHost.h"
#include "InformationPanel.h"
#include "PanelOutput.h"
#include "Random.h"

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>

using namespace kalvuno;

namespace {

constexpr int64_t kThreeMinutes = 1800000000; // 100 ns units

const EntryInfo kEntry{QStringLiteral("山田花子"), QStringLiteral("夜の歌"), QStringLiteral("ポップス"),
                       QStringLiteral("12"), QStringLiteral("http://example.jp/yamada"), QStringLiteral("0103FF0A02")};

QImage shown(QWidget &panel)
{
    panel.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QPixmap grabbed = panel.grab();
    EXPECT_EQ(grabbed.devicePixelRatio(), 2.0);
    return grabbed.toImage().convertToFormat(QImage::Format_RGB32);
}

// Share of the 2 x 2 blocks whose four pixels are not all alike: none in a
// drawing made at one pixel and enlarged.
double detailedBlocks(const QImage &image)
{
    int detailed = 0;
    int blocks = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2, ++blocks) {
            const QRgb p = image.pixel(x, y);
            detailed += image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p;
        }
    return blocks ? double(detailed) / blocks : 0;
}

// How far the drawing at scale 2 is from the same drawing at scale 1: the
// logical pixels whose 2 x 2 average is more than `tolerance` away in some
// channel, as a share of the 8 x 8 tile (a quarter of an icon) where they are
// most. Text differs most: glyphs are hinted anew for twice the size.
double farFromScaleOne(const QImage &twice, const QImage &once, int tolerance)
{
    constexpr int kTile = 8;
    double worst = 0;
    for (int ty = 0; ty < once.height(); ty += kTile)
        for (int tx = 0; tx < once.width(); tx += kTile) {
            int far = 0, count = 0;
            for (int y = ty; y < std::min(ty + kTile, once.height()); ++y)
                for (int x = tx; x < std::min(tx + kTile, once.width()); ++x, ++count) {
                    int sum[3] = {};
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i) {
                            const QRgb p = twice.pixel(2 * x + i, 2 * y + j);
                            sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
                        }
                    const QRgb q = once.pixel(x, y);
                    far += std::max({std::abs(sum[0] / 4 - qRed(q)), std::abs(sum[1] / 4 - qGreen(q)),
                                     std::abs(sum[2] / 4 - qBlue(q))}) > tolerance;
                }
            worst = std::max(worst, double(far) / count);
        }
    return worst;
}

QImage scaleOne(const TGUIDIB &frame)
{
    EXPECT_EQ(frame.scale(), 1);
    return frame.opaqueImage().convertToFormat(QImage::Format_RGB32);
}

struct PanelCase
{
    const char *name;
    QSize logical;
    std::function<QImage()> atScaleTwo; // what the widget shows
    std::function<QImage()> atScaleOne; // the same view, drawn by a painter at scale 1
};

TEST(HiDpiPanels, DrawnAtTwiceThePixelsAsTheSameDrawing)
{
    // Faint grain: what differs between the two resolutions is the drawing, not the noise.
    const DarkPalette dark;
    const PanelColours colours = PanelColours::fromPalette(QApplication::palette());

    FakeControlHost host;
    ControlPanelRules rules{host};
    ControlPanel control{rules};
    control.resize(181, 94);
    control.Build();
    host.newPlayer(1, kThreeMinutes, 0.3);
    rules.tick();
    rules.mouseMove(kControlButtons[kStop].centreX(), kControlButtons[kStop].centreY());

    InformationPanel information;
    information.resize(181, 185);
    information.Build();
    information.setTexts(kEntry);

    ControlPanelPainter controlOnce;
    InformationPanelPainter informationOnce;
    const PanelCase cases[] = {
        {"control", {181, 94}, [&] { return shown(control); },
         [&] {
             controlOnce.build(181, 94, colours);
             return scaleOne(controlOnce.paint(controlPanelView(rules)));
         }},
        {"information", {181, 185}, [&] { return shown(information); },
         [&] {
             informationOnce.build(181, 185, colours);
             InformationPanelRules infoRules;
             infoRules.setTexts(kEntry);
             InformationPanelView view;
             for (int i = 0; i < 4; ++i)
                 view.values[size_t(i)] = informationOnce.fitted(infoRules.value(i));
             view.homeIcon = infoRules.homeIcon();
             view.chart = infoRules.rankChart();
             return scaleOne(informationOnce.paint(view));
         }},
    };
    for (const PanelCase &c : cases) {
        seedRandom(7);
        const QImage twice = c.atScaleTwo();
        keepImage(twice, QStringLiteral("%1-scale2").arg(QLatin1String(c.name)));
        ASSERT_EQ(twice.size(), c.logical * 2) << c.name;
        // The frame is two device pixels wide: light top-left, dark bottom-right.
        const int w = twice.width(), h = twice.height();
        EXPECT_EQ(twice.pixel(1, 1), 0xFF90A0B0u) << c.name;
        EXPECT_NE(twice.pixel(2, 2), 0xFF90A0B0u) << c.name;
        EXPECT_EQ(twice.pixel(w - 2, h - 2), 0xFF102030u) << c.name;
        EXPECT_NE(twice.pixel(w - 3, h - 3), 0xFF102030u) << c.name;

        const double detail = detailedBlocks(twice);
        EXPECT_GT(detail, 0.25) << c.name << ": drawn at one pixel and enlarged";
        const double far = farFromScaleOne(twice, c.atScaleOne(), 48);
        EXPECT_LT(far, 0.35) << c.name << ": not the drawing of scale 1";
        std::printf("%s: %.0f%% of 2x2 blocks detailed; at worst %.0f%% of a tile far from scale 1\n", c.name,
                    100 * detail, 100 * far);
    }
}

TEST(HiDpiPanels, ClicksLandOnTheButtonsDrawn)
{
    FakeControlHost host;
    ControlPanelRules rules{host};
    ControlPanel panel{rules};
    panel.resize(181, 94);
    panel.show();
    panel.Build();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    host.newPlayer(1, kThreeMinutes, 0);
    for (int button : {kStop, kNext}) {
        const ControlButton &b = kControlButtons[size_t(button)];
        QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(b.centreX(), b.centreY()));
    }
    EXPECT_EQ(host.calls, (QStringList{"Stop", "step+1"}));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
