#pragma once

#include <cstddef>

namespace kalvuno {

// A char16_t text constant written as a narrow (UTF-8) literal, for texts that
// are translated: lupdate finds only narrow literals.
//   inline constexpr char kHintSource[] = QT_TRANSLATE_NOOP("Context", "...");
//   inline constexpr auto kHint = utf16(kHintSource);
// kHint then converts to const char16_t * as a u"..." array would.
template <std::size_t N>
struct Utf16Text
{
    char16_t units[N]{}; // a UTF-8 literal never has more UTF-16 units than bytes
    constexpr operator const char16_t *() const { return units; }
};

template <std::size_t N>
consteval Utf16Text<N> utf16(const char (&utf8)[N])
{
    Utf16Text<N> text;
    std::size_t out = 0;
    for (std::size_t i = 0; i < N && utf8[i] != 0;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            c -= 0x10000;
            text.units[out++] = char16_t(0xD800 + (c >> 10));
            text.units[out++] = char16_t(0xDC00 + (c & 0x3FF));
        } else {
            text.units[out++] = char16_t(c);
        }
    }
    return text;
}

} // namespace kalvuno
