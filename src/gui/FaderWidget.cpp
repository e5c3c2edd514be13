/*
 * Renders the slider thumb at a given scale: an opaque bevelled square shaded light to dark, with
 * a round dimple of the reversed gradient blended into its middle.
 */
#include "FaderWidget.h"

TFaderTV::TFaderTV(int scale) : TGUIDIB(13 * scale, 13 * scale)
{
    const int s = scale;
    MakeOpaque();
    LinearGradient(0, 0, 12 * s, 13 * s, 0xE0E0E0, 0x606060);
    BevelFrame(0xFFFFFF, 0x404040, s);
    TGUIDIB dimple(10 * s, 11 * s);
    const float f = float(s);
    dimple.AddDiscAlpha(5.5f * f, 5.5f * f, 5.5f * f, 1.0f * f);
    dimple.LinearGradient(s, s, 9 * s, 10 * s, 0x606060, 0xE0E0E0);
    dimple.BlendOnto(*this, s, s);
}
