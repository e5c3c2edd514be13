#pragma once

#include <QApplication>
#include <QPalette>

// A dark desktop while it lives: button face 0x404040, light 0x90A0B0, dark
// 0x102030, light button text. The panels' background grain then stays
// within 60..79 per channel, whatever the noise, so that pixels worked out
// in a test do not depend on it.
struct DarkPalette
{
    QPalette saved = QApplication::palette();
    DarkPalette()
    {
        QPalette dark = saved;
        dark.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
        dark.setColor(QPalette::Light, QColor(0x90, 0xA0, 0xB0));
        dark.setColor(QPalette::Dark, QColor(0x10, 0x20, 0x30));
        dark.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(saved); }
    DarkPalette(const DarkPalette &) = delete;
    DarkPalette &operator=(const DarkPalette &) = delete;
};
