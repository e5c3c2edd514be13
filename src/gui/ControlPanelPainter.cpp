/*
 * Renders the control panel into a pixel surface at a given device scale. build prepares two full
 * backgrounds, one with every button face raised and one with every face pressed, plus the icons,
 * the thumb and an output frame. paint starts each frame from the raised background and copies a
 * pressed button's square from the other background. It then blends the icons, the thumb and the
 * times over it and returns the frame for the widget to draw.
 */
#include "ControlPanelPainter.h"

#include "Widgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

using namespace kalvuno;

namespace {

// The widgets' places and sizes on the panel.
struct ButtonFace
{
    int size, left, top;
};
constexpr ButtonFace kFaces[kControlButtonCount] = {
    {24, 6, 63}, {24, 30, 63}, {41, 55, 46}, {29, 95, 58}, {24, 125, 63}, {24, 149, 63},
};
constexpr int kPauseIcon = 6;
constexpr int kHighlightIcons = 7;

void copyRows(const TFDIB &from, TFDIB &to)
{
    const int w = std::min(from.Width(), to.Width());
    for (int y = 0; y < std::min(from.Height(), to.Height()); ++y)
        std::copy(from.row(y), from.row(y) + w, to.row(y));
}

} // namespace

// The elapsed time starts at 88 and must end before the "/" at 125.
ControlPanelPainter::ControlPanelPainter() : m_font(panelTimeFont(36)), m_ascent(QFontMetrics(m_font).ascent()) {}

void ControlPanelPainter::build(int width, int height, const PanelColours &colours, int scale)
{
    // Every logical coordinate below is multiplied by s; at scale 2, a 181 x 94 panel becomes a
    // 362 x 188 surface.
    const int s = m_scale = std::max(scale, 1);
    const int w = width * s;
    const int h = height * s;
    const uint32_t f = colours.face;
    m_pressed = TGUIDIB(w, h);
    m_pressed.NoiseGradient(0, 0, w, h, ScalePixel(f, 1.05f), ScalePixel(f, 0.95f), ScalePixel(f, 0.21f),
                            ScalePixel(f, 0.19f));
    m_pressed.BevelFrame(colours.light, colours.shadow, s);

    // Tall enough for the label's whole text cell, so that no face has its letters cut off.
    TGUIDIB label(w, (6 + 2 * 9) * s);
    label.font() = panelFont(); // the label's size is its own; the face is the panel's
    label.AddTextAlpha(8 * s, 6 * s, QStringLiteral("Control"), 9 * s, 4, 0);
    label.FillRGB(colours.ink);
    label.BlendOnto(m_pressed, 0, 0);
    TDisplay(90, 15, 0x001860, 0x001040, 0x000000, 0x002080, s).BlendOnto(m_pressed, 83 * s, 8 * s);
    TSliderLane(153, 3, 0x606060, 0xE0E0E0, s).BlendOnto(m_pressed, 13 * s, 34 * s);

    m_normal = TGUIDIB(w, h);
    // The copy is taken after the label, display and lane are on m_pressed but before any button
    // face, so both backgrounds share everything except the faces.
    copyRows(m_pressed, m_normal);
    for (const ButtonFace &b : kFaces) {
        TGUIButtonC(b.size, b.size, f, 0, true, QString(), 10, -8, -1, s).BlendOnto(m_pressed, b.left * s, b.top * s);
        TGUIButtonC(b.size, b.size, f, 0, false, QString(), 10, -8, -1, s).BlendOnto(m_normal, b.left * s, b.top * s);
    }
    m_icons = ButtonIcons(colours.ink, colours.darkFace(), s);
    m_thumb = TFaderTV(s);
    m_frame = TGUIDIB(w, h);
    m_frame.setScale(s); // the times are written in logical pixels
    m_built = true;
}

void ControlPanelPainter::copySquare(int left, int top, int right, int bottom)
{
    const int s = m_scale;
    // The logical rectangle is scaled and clamped to the frame: at scale 2, a left of -1 becomes
    // 0, and a right beyond the width is cut to it.
    left = std::max(left * s, 0);
    top = std::max(top * s, 0);
    right = std::min(right * s, m_frame.Width());
    bottom = std::min(bottom * s, m_frame.Height());
    for (int y = top; y < bottom; ++y)
        std::copy(m_pressed.row(y) + left, m_pressed.row(y) + right, m_frame.row(y) + left);
}

void ControlPanelPainter::writeText(QPainter &painter, int x, int y, const QString &text) const
{
    // y is the top of the text cell; the ascent taken in the constructor turns it into the
    // baseline that drawText expects.
    painter.drawText(x, y + m_ascent, text);
}

const TGUIDIB &ControlPanelPainter::paint(const ControlPanelView &view)
{
    if (!m_built)
        return m_frame;
    // Starting from the raised background erases the icons, the thumb and the times of the
    // previous frame.
    copyRows(m_normal, m_frame);
    for (int i = 0; i < kControlButtonCount; ++i) {
        const ControlButton &b = kControlButtons[size_t(i)];
        int offset = 0;
        if (view.pressed[size_t(i)]) {
            copySquare(b.centreX() - b.radius, b.centreY() - b.radius, b.centreX() + b.radius, b.centreY() + b.radius);
            // A pressed button's icon moves one logical pixel right and down, so it appears to
            // sink with the face.
            offset = 1;
        }
        int icon = i;
        int x = b.iconX;
        if (i == kPlay && view.pauseIcon) {
            icon = kPauseIcon;
            --x;
        }
        if (view.hover == i)
            icon += kHighlightIcons;
        m_icons.control(icon).BlendOnto(m_frame, (x + offset) * m_scale, (b.iconY + offset) * m_scale);
    }
    if (view.thumb)
        m_thumb.BlendOnto(m_frame, view.thumbLeft * m_scale, kThumbTop * m_scale);
    if (view.times) {
        QPainter painter(&m_frame.image());
        painter.setFont(m_font);
        painter.setPen(colourFromToolkit(kPanelTextToolkitColour));
        writeText(painter, 88, 10, view.elapsed());
        writeText(painter, 125, 10, QStringLiteral("/"));
        writeText(painter, 135, 10, view.total());
    }
    return m_frame;
}
