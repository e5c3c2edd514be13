/*
 * Paints the three widget images, each in its constructor, on a surface scale times the logical
 * size. The display and the slider lane are made opaque and framed with a bevel. The button is
 * composed from four temporary layers in turn: bezel, black rim, shaded face and caption. Each
 * layer gets its alpha from an Add…Alpha call before it gets its colours, then it is blended onto
 * this surface, so each later layer covers the ones before. Insets are multiples of scale, so
 * every layer edge stays on whole device pixels.
 */
#include "Widgets.h"

#include <cmath>

TDisplay::TDisplay(int width, int height, uint32_t centreColor, uint32_t outerColor, uint32_t lightColor,
                   uint32_t darkColor, int scale)
    : TGUIDIB(width * scale, height * scale)
{
    const int w = Width();
    const int h = Height();
    MakeOpaque();
    // The glow sits a third in from the top-left corner.
    RadialGradient(centreColor, outerColor, float(w / 3.0L), float(h / 3.0L), float((w + h) / 2));
    BevelFrame(lightColor, darkColor, scale);
}

TSliderLane::TSliderLane(int width, int height, uint32_t lightColor, uint32_t darkColor, int scale)
    : TGUIDIB(width * scale, height * scale)
{
    // The groove is black before it is made opaque and framed.
    FillRGB(0);
    MakeOpaque();
    BevelFrame(lightColor, darkColor, scale);
}

TGUIButtonC::TGUIButtonC(int width, int height, uint32_t color, uint32_t textColor, bool pressed,
                         const QString &caption, int cellSize, int textDX, int textDY, int scale)
    : TGUIDIB(width * scale, height * scale)
{
    const int s = scale;
    const int fullW = Width();
    const int fullH = Height();
    {
        // The bezel covers the whole square. The rim is inset by s and the face by 2s, each layer
        // 2s narrower than the one before, so a grey ring and a black ring remain visible.
        TGUIDIB bezel(fullW, fullH);
        bezel.AddCentredDiscAlpha(2.0f * float(s));
        bezel.LinearGradient(0, 0, fullW, fullH, 0xC0C0C0, 0x808080);
        bezel.BlendOnto(*this, 0, 0);
    }
    {
        // A black ring inside the grey bezel.
        TGUIDIB rim(fullW - 2 * s, fullH - 2 * s);
        rim.AddCentredDiscAlpha(1.0f * float(s));
        rim.FillRGB(0);
        rim.BlendOnto(*this, s, s);
    }
    {
        const int w = fullW - 4 * s;
        const int h = fullH - 4 * s;
        TGUIDIB face(w, h);
        face.AddCentredDiscAlpha(1.0f * float(s));
        const int inner = 4 * s;
        // The radius is the face's diagonal less inner on each axis. A 40 by 40 face at scale 1
        // gives sqrt(36²+36²), about 50.9.
        const float r = float(std::sqrt(static_cast<long double>((w - inner) * (w - inner) + (h - inner) * (h - inner))));
        if (pressed) // plain in the middle, brighter towards the rim: pushed in
            face.RadialGradient(ScalePixel(color, 1.0f), ScalePixel(color, 1.3f), float(w / 2), float(h / 2), r);
        else // a highlight up left, darker down right: domed
            face.RadialGradient(ScalePixel(color, 1.3f), ScalePixel(color, 0.7f), float(w / 3), float(h / 3), r);
        face.BlendOnto(*this, 2 * s, 2 * s);
    }
    {
        TGUIDIB text(fullW, fullH);
        // The caption's offsets are in logical pixels and are scaled, and 5 of them lift it above
        // the exact centre.
        text.AddTextAlpha(fullW / 2 + textDX * s, fullH / 2 + (textDY - 5) * s, caption, cellSize * s, 4, 2 * s);
        text.FillRGB(textColor);
        text.BlendOnto(*this, 0, 0);
    }
}
