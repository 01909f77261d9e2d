/*
 * Reports whether the interface is dark and builds the dark palette. isInDarkMode reads the
 * application palette on every call, while darkPalette builds a fresh palette from fixed colours
 * each time.
 */
#include "stylekit/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace corvantis {

bool isInDarkMode()
{
    // Lightness runs from 0 to 255, so a window colour at 127 or below counts as dark. The window
    // colour darkPalette sets reads as dark here.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QPalette darkPalette()
{
    QPalette p;
    // Fields are lighter than the window, so their edges stay visible.
    const QColor window(0x2b, 0x2b, 0x2d);
    const QColor base(0x3c, 0x3c, 0x3f);
    const QColor text(0xe6, 0xe6, 0xe6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x36));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x48, 0x48, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x42));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group sets every colour group, so these disabled overrides must come
    // after the lines above or those lines would overwrite them.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7a, 0x7a, 0x7e));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x7e));
    return p;
}

} // namespace corvantis
