/*
 * Renders the information panel. build() draws, at the device scale, a noise-shaded bevelled
 * background with the heading and labels, the value boxes and the Home button up. It also draws a
 * strip of the top rows with the button pushed in. paint() copies the background into the frame
 * and, when the button is pressed, patches in the pushed-in button from the strip. It then blends
 * the Home icon and writes the four values and the rank chart through a QPainter in logical
 * pixels. Until build() has run, paint() returns the empty frame.
 */
#include "InformationPanelPainter.h"

#include "InformationPanelRules.h"
#include "TextFit.h"
#include "Widgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

using namespace kalvuno;

namespace {

// 32 rows cover the Home button, which spans rows 4 to 28.
constexpr int kStripRows = 32;
const char *const kLabels[] = {"Artist:", "Title:", "Genre:", "Count:", "Rank:"};

// Label rows are 21 pixels apart. The value boxes start one pixel higher and the value texts one
// pixel lower.
int labelY(int i) { return 32 + 21 * i; }

void copyRows(const TFDIB &from, TFDIB &to, int rows)
{
    // Only the overlap is copied: the narrower width and the fewest rows.
    const int w = std::min(from.Width(), to.Width());
    for (int y = 0; y < std::min({rows, from.Height(), to.Height()}); ++y)
        std::copy(from.row(y), from.row(y) + w, to.row(y));
}

TDisplay valueBox(int height, int scale)
{
    return TDisplay(128, height, 0x001860, 0x001040, 0x000000, 0x002080, scale);
}

} // namespace

InformationPanelPainter::InformationPanelPainter() : m_font(panelFont()) {}

void InformationPanelPainter::build(int width, int height, const PanelColours &colours, int scale)
{
    // The scale is at least 1, so the sizes below are never zero or negative.
    const int s = m_scale = std::max(scale, 1);
    const int w = width * s;
    const int h = height * s;
    const uint32_t f = colours.face;
    m_base = TGUIDIB(w, h);
    m_base.NoiseGradient(0, 0, w, h, ScalePixel(f, 1.05f), ScalePixel(f, 0.95f), ScalePixel(f, 0.21f),
                         ScalePixel(f, 0.19f));
    m_base.BevelFrame(colours.light, colours.shadow, s);

    // The labels in the panel's narrow face: each must end before its box at 45.
    TGUIDIB text(w, h);
    text.font() = panelFont();
    text.AddTextAlpha(8 * s, 6 * s, QStringLiteral("Information"), 9 * s, 4, 0);
    for (int i = 0; i < 5; ++i)
        text.AddTextAlpha(8 * s, labelY(i) * s, QString::fromLatin1(kLabels[i]), 9 * s, 4, 0);
    text.FillRGB(colours.ink);
    text.BlendOnto(m_base, 0, 0);

    // Four 15-pixel boxes at 31, 52, 73 and 94 hold the values, and a 63-pixel box at 115 holds
    // the chart.
    for (int i = 0; i < 4; ++i)
        valueBox(15, s).BlendOnto(m_base, 45 * s, (31 + 21 * i) * s);
    valueBox(63, s).BlendOnto(m_base, 45 * s, 115 * s);
    TGUIButtonC(25, 25, f, 0, false, QString(), 10, -8, -1, s).BlendOnto(m_base, kHomeButtonX * s, kHomeButtonY * s);

    m_strip = TGUIDIB(w, kStripRows * s);
    // The strip starts as a copy of the finished background, so outside the button it matches
    // m_base pixel for pixel.
    copyRows(m_base, m_strip, kStripRows * s);
    TGUIButtonC(25, 25, f, 0, true, QString(), 10, -8, -1, s).BlendOnto(m_strip, kHomeButtonX * s, kHomeButtonY * s);

    m_icons = ButtonIcons(0, false, s);
    m_frame = TGUIDIB(w, h);
    m_frame.setScale(s); // the values and the chart are drawn in logical pixels
    m_built = true;
}

QString InformationPanelPainter::fitted(const QString &text) const
{
    const QFontMetrics metrics(m_font);
    // Measured with the same font that paint() writes with, so a fitted value fits when drawn.
    return fitWithEllipsis(text, kValueTextWidth, [&](const QString &s) { return metrics.horizontalAdvance(s); });
}

const TGUIDIB &InformationPanelPainter::paint(const InformationPanelView &view)
{
    if (!m_built)
        return m_frame;
    const int s = m_scale;
    // The full copy also wipes the previous paint's texts and chart.
    copyRows(m_base, m_frame, m_base.Height());
    int offset = 0;
    if (view.homePressed) {
        // The button's square, from its pushed-in copy.
        const int left = (kHomeButtonX + 1) * s;
        const int right = std::min((kHomeButtonX + 25) * s, m_frame.Width());
        for (int y = (kHomeButtonY + 1) * s; y < (kHomeButtonY + 25) * s && y < m_frame.Height(); ++y)
            std::copy(m_strip.row(y) + left, m_strip.row(y) + right, m_frame.row(y) + left);
        // The icon shifts one logical pixel right and down, so it looks pushed in.
        offset = 1;
    }
    m_icons.home(view.homeIcon).BlendOnto(m_frame, (kHomeIconX + offset) * s, (kHomeIconY + offset) * s);

    QPainter painter(&m_frame.image());
    painter.setFont(m_font);
    painter.setPen(colourFromToolkit(kPanelTextToolkitColour));
    // drawText takes a baseline, so adding the ascent puts each text's top at 33 + 21i.
    const int ascent = painter.fontMetrics().ascent();
    for (int i = 0; i < 4; ++i)
        painter.drawText(48, 33 + 21 * i + ascent, view.values[size_t(i)]);
    paintChart(painter, view.chart);
    return m_frame;
}

void InformationPanelPainter::paintChart(QPainter &painter, const RankChart &chart) const
{
    if (!chart.drawn())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    const QColor textColour = colourFromToolkit(kPanelTextToolkitColour);
    const auto scaled = [](float factor) { return colourFromToolkit(ScalePixel(kPanelTextToolkitColour, factor)); };
    for (int k = 0; k < chart.count; ++k) {
        const QString label = chart.label(k);
        painter.setPen(textColour);
        // Each label is centred on its column, with its top at row 120.
        painter.drawText(RankChart::x(k) - metrics.horizontalAdvance(label) / 2 + 1, 120 + metrics.ascent(), label);
        if (chart.lineTo(k)) {
            painter.setPen(QPen(scaled(RankChart::lineFactor(k)), 1));
            painter.drawLine(RankChart::x(k - 1), chart.y(chart.values[size_t(k - 1)].rank), RankChart::x(k),
                             chart.y(chart.values[size_t(k)].rank));
        }
    }
    // The dots are drawn in a second pass, so they sit on top of every line.
    for (int k = 0; k < chart.count; ++k) {
        // Invalid entries get no dot.
        if (!chart.values[size_t(k)].valid)
            continue;
        const QColor colour = scaled(RankChart::dotFactor(k));
        painter.setPen(colour);
        painter.setBrush(colour);
        const int x = RankChart::x(k);
        const int y = chart.y(chart.values[size_t(k)].rank);
        painter.drawEllipse(QRect(x - 2, y - 2, 4, 4));
    }
}
