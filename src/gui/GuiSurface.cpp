/*
 * Implements the in-place drawing primitives over the 32-bit pixel rows that row() returns, with
 * alpha in the top byte. Colour operations replace the low 24 bits, or, in BevelFrame, write
 * opaque pixels. Mask operations add to the alpha byte, saturating at 255. Linear and noise
 * gradients share paintGradient, which maps each pixel to a 0..1 position along a line through
 * LineParameter and asks a colour function for that position. The noise gradient's colour function
 * keeps state between calls, so its look depends on paintGradient visiting pixels row by row, left
 * to right.
 */
#include "GuiSurface.h"

#include "Random.h"
#include "Rounding.h"
#include "TextCodec.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Where along the line from (x1, y1) to (x2, y2) the foot of the
// perpendicular from (x, y) lies: 0 at the start, 1 at the end, clamped.
// The steps keep 32-bit floats where the arithmetic is stored.
class LineParameter
{
public:
    LineParameter(int x1, int y1, int x2, int y2) : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2)
    {
        // m_u is the line's slope dy/dx and m_v its inverse dx/dy. An axis-parallel line gets 1e11
        // instead of a division by zero, which leaves the foot formula below nearly exact.
        m_u = x1 == x2 ? 1e11f : float(static_cast<long double>(y2 - y1) / (x2 - x1));
        m_v = y1 == y2 ? 1e11f : float(static_cast<long double>(x2 - x1) / (y2 - y1));
        // The final division uses the axis on which the line is longer, so the denominator is the
        // larger of the two extents. The subtraction is done in long long so that extreme
        // coordinates cannot overflow.
        m_vertical = std::abs(static_cast<long long>(y2) - y1) >= std::abs(static_cast<long long>(x2) - x1);
    }
    float at(int x, int y) const
    {
        const long double u = m_u;
        const long double v = m_v;
        // px is where the line y = y1 + u(x - x1) meets the perpendicular through (x, y). For
        // example, with the line (0,0)-(10,0), u is 0 and v is 1e11, so px is about x, and the
        // point (5,3) gives t = 0.5.
        const float px = float((m_x1 * u + x * v - m_y1 + y) / (u + v));
        const float py = float((px - static_cast<long double>(m_x1)) * u + m_y1);
        const float t = m_vertical ? float((py - static_cast<long double>(m_y1)) / (m_y2 - m_y1))
                                   : float((px - static_cast<long double>(m_x1)) / (m_x2 - m_x1));
        // Written as !(t >= 0) so that a NaN also gives 0.
        if (!(t >= 0))
            return 0;
        return t > 1 ? 1 : t;
    }

private:
    int m_x1, m_y1, m_x2, m_y2;
    float m_u, m_v;
    bool m_vertical;
};

// Dividing by 9999 lets the largest draw below 10000 map to exactly 1.
float randomUnit() { return float(static_cast<long double>(kalvuno::randomBelow(10000)) / 9999); }

} // namespace

void TGUIDIB::AddDiscAlpha(float cx, float cy, float radius, float feather)
{
    const long double r = radius;
    // The bounding box is rounded half to even. right and bottom are exclusive limits, clamped to
    // the surface.
    int left = int(kalvuno::roundHalfEven(cx - r));
    int top = int(kalvuno::roundHalfEven(cy - r));
    int right = int(kalvuno::roundHalfEven(cx + r));
    int bottom = int(kalvuno::roundHalfEven(cy + r));
    // A negative radius gives a reversed box, so the corners are swapped into order.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, Width());
    bottom = std::min(bottom, Height());
    const float slope = float(255.0L / feather);
    for (int y = top; y < bottom; ++y) {
        uint32_t *line = row(y);
        for (int x = left; x < right; ++x) {
            // Distances are measured to pixel centres, hence the 0.5.
            const long double ox = x - static_cast<long double>(cx) + 0.5L;
            const long double oy = y - static_cast<long double>(cy) + 0.5L;
            const float d = float(std::sqrt(ox * ox + oy * oy));
            uint32_t alpha = line[x] >> 24;
            // Inside r - feather, the pixel becomes fully opaque. In the feather ring, a ramp is
            // added to the existing alpha and saturates at 255. Beyond r, the alpha is kept.
            // Example: r = 5.5, feather = 1 and d = 5.2 add trunc(0.3 * 255) = 76. With feather 0,
            // every pixel with d < r takes the first branch, so the ring is never reached.
            if (d < r - feather)
                alpha = 255;
            else if (d < r)
                alpha = std::min<uint32_t>(alpha + uint32_t(std::trunc((r - d) * slope)), 255);
            line[x] = (line[x] & 0x00FFFFFF) | (alpha << 24);
        }
    }
}

void TGUIDIB::AddCentredDiscAlpha(float feather)
{
    // The radius is (W - 1) / 2. For example, W = 10 gives centre 5 and radius 4.5.
    AddDiscAlpha(float(Width() / 2.0L), float(Height() / 2.0L), float((Width() - 1) / 2.0L), feather);
}

void TGUIDIB::MakeOpaque(const QRect &rect)
{
    // QRect's right() and bottom() are inclusive, hence the <= loops. An empty intersection runs
    // no rows.
    const QRect r = rect.intersected(QRect(0, 0, Width(), Height()));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            row(y)[x] |= 0xFF000000;
}

void TGUIDIB::MakeOpaque() { MakeOpaque(QRect(0, 0, Width(), Height())); }

void TGUIDIB::AddTextAlpha(int x, int y, const QString &text, int cellSize, int oversample, int spread)
{
    // Every character cell is as wide as the text's bytes in the interface's
    // code page: a double-byte character gets two cells.
    const auto bytes = kalvuno::encodeCp932(text);
    // When the text cannot be encoded, its UTF-8 byte count sets the cell count instead.
    const int n = int(bytes ? bytes->size() : text.toUtf8().size());
    if (n == 0 || cellSize <= 0 || oversample <= 0)
        return;
    const int o = oversample;
    // White on black: each pixel's blue byte is the text's coverage there.
    QImage scratch(cellSize * n * o, 2 * cellSize * o, QImage::Format_RGB32);
    // Fixing the image's resolution, which QPainter uses to turn the point size into pixels, keeps
    // the text's size independent of the screen.
    scratch.setDotsPerMeterX(3780);
    scratch.setDotsPerMeterY(3780);
    scratch.fill(0u);
    {
        QPainter painter(&scratch);
        QFont f = font();
        f.setPointSizeF(qreal(o) * cellSize);
        painter.setFont(f);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, scratch.width(), scratch.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // The target area is clipped to the surface, with inclusive bounds as in the loops.
    const QRect target = QRect(x, y, cellSize * n, 2 * cellSize).intersected(QRect(0, 0, Width(), Height()));
    const int p = spread;
    // Each target pixel samples scratch rows and columns from -p to o + p - 1 around its own o x o
    // block, and the sum is divided by (o + p) squared. Example: with o = 4 and p = 0, full
    // coverage gives 16 / 16 * 255 = 255.
    const long double divisor = static_cast<long double>(o + p) * (o + p);
    for (int ty = target.top(); ty <= target.bottom(); ++ty) {
        uint32_t *line = row(ty);
        for (int tx = target.left(); tx <= target.right(); ++tx) {
            long double sum = 0;
            for (int j = -p; j < o + p; ++j) {
                const int sy = o * (ty - y) + j;
                // Samples outside the scratch image add nothing, but the divisor does not shrink
                // for them.
                if (sy < 0 || sy >= scratch.height())
                    continue;
                const auto *src = reinterpret_cast<const uint32_t *>(scratch.constScanLine(sy));
                for (int i = -p; i < o + p; ++i) {
                    const int sx = o * (tx - x) + i;
                    if (sx >= 0 && sx < scratch.width())
                        sum += static_cast<long double>(src[sx] & 0xFF) / 255;
                }
            }
            const float value = float(sum / divisor * 255);
            // The coverage is added to the existing alpha, saturating at 255.
            const uint32_t alpha = std::min<uint32_t>((line[tx] >> 24) + uint32_t(std::trunc(value)), 255);
            line[tx] = (line[tx] & 0x00FFFFFF) | (alpha << 24);
        }
    }
}

void TGUIDIB::FillRGB(uint32_t color)
{
    // Replaces the colour of every pixel, keeping each pixel's alpha byte.
    for (int y = 0; y < Height(); ++y) {
        uint32_t *line = row(y);
        for (int x = 0; x < Width(); ++x)
            line[x] = color | (line[x] & 0xFF000000);
    }
}

template <class ColourAt> void TGUIDIB::paintGradient(int x1, int y1, int x2, int y2, ColourAt colourAt)
{
    const LineParameter along(x1, y1, x2, y2);
    // Every pixel of the surface is painted, not only those between the two points. Positions
    // beyond either end clamp to t = 0 or t = 1.
    for (int y = 0; y < Height(); ++y) {
        uint32_t *line = row(y);
        for (int x = 0; x < Width(); ++x)
            line[x] = colourAt(along.at(x, y)) | (line[x] & 0xFF000000);
    }
}

void TGUIDIB::LinearGradient(int x1, int y1, int x2, int y2, uint32_t c1, uint32_t c2)
{
    paintGradient(x1, y1, x2, y2, [&](float t) { return LerpPixel(c1, c2, t); });
}

void TGUIDIB::NoiseGradient(int x1, int y1, int x2, int y2, uint32_t c1, uint32_t c2, uint32_t noise1, uint32_t noise2)
{
    // A random walk of the grain's strength, carried on from row to row.
    float m = randomUnit();
    float target = randomUnit();
    int k = int(kalvuno::randomBelow(50)) + 10;
    float step = float((static_cast<long double>(target) - m) / k);
    paintGradient(x1, y1, x2, y2, [&](float t) {
        const uint32_t e2 = AddNoise(c2, noise2, m);
        const uint32_t e1 = AddNoise(c1, noise1, m);
        const uint32_t colour = LerpPixel(e1, e2, t);
        // m advances once per pixel, after both colours have used its old value.
        m = float(static_cast<long double>(m) + step);
        if (--k == 0) {
            target = randomUnit();
            k = int(kalvuno::randomBelow(100)) + 50;
            step = float((static_cast<long double>(target) - m) / k);
        }
        return colour;
    });
}

void TGUIDIB::RadialGradient(uint32_t c1, uint32_t c2, float cx, float cy, float radius)
{
    for (int y = 0; y < Height(); ++y) {
        uint32_t *line = row(y);
        for (int x = 0; x < Width(); ++x) {
            const long double ox = x - static_cast<long double>(cx);
            const long double oy = y - static_cast<long double>(cy);
            // Unlike AddDiscAlpha, distances here are taken to pixel corners, and d / radius is
            // passed on unclamped.
            const float d = float(std::sqrt(ox * ox + oy * oy));
            line[x] = LerpPixel(c1, c2, float(static_cast<long double>(d) / radius)) | (line[x] & 0xFF000000);
        }
    }
}

void TGUIDIB::BevelFrame(uint32_t light, uint32_t dark, int thickness)
{
    const int w = Width();
    const int h = Height();
    // A thickness below 1 still draws a one-pixel frame.
    const int t = std::max(thickness, 1);
    if (w <= 0 || h <= 0)
        return;
    for (int y = 0; y < h; ++y) {
        uint32_t *line = row(y);
        // The top rows are tested first, so when h < 2t the light rows win where the two bands
        // overlap. In the side columns, the dark fill comes second, so dark wins when w < 2t.
        if (y < t) {
            std::fill(line, line + w, light | 0xFF000000);
        } else if (y >= h - t) {
            std::fill(line, line + w, dark | 0xFF000000);
        } else {
            std::fill(line, line + std::min(t, w), light | 0xFF000000);
            std::fill(line + std::max(w - t, 0), line + w, dark | 0xFF000000);
        }
    }
}
