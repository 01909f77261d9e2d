/*
 * Gives the application the Fusion style and one of two palettes built here, light or dark.
 * applyAppearance first reads the CORVANTIS_APPEARANCE environment variable. When the variable
 * names neither "dark" nor "light", it judges the desktop's current palette instead. It then sets
 * the style and the chosen palette on the application. Each palette builder starts from a default
 * QPalette on every call and is used only from here.
 */
#include "app/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace corvantis {

namespace {

// Roles not set here, such as Light, Mid, Dark and Shadow, keep the values of a
// default-constructed QPalette. The three Disabled entries grey out the text of disabled widgets.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf6, 0xf8));
    palette.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Button, QColor(0xfa, 0xfa, 0xfa));
    palette.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x1a, 0x5f, 0xc8));
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe8));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x86));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0x9a, 0x9e));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0x9a, 0x9e));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0x9a, 0x9e));
    return palette;
}

// Unlike the light palette, this one also sets the bevel roles from Light to Shadow, so they fit
// the dark window colour rather than keeping a default QPalette's values.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x29));
    palette.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7b, 0xe0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
    palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4f));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
    palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x76, 0x76, 0x7a));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x76, 0x76, 0x7a));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x76, 0x76, 0x7a));
    return palette;
}

} // namespace

void applyAppearance(QApplication& application)
{
    // The comparisons are exact and case-sensitive: "Dark", an empty value and an unset variable
    // all fall through to the desktop check.
    const QByteArray choice = qgetenv("CORVANTIS_APPEARANCE");
    bool dark = false;
    if (choice == "dark")
        dark = true;
    else if (choice != "light")
        // The desktop's palette tells its colour scheme.
        dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // The desktop palette has to be read before setPalette below, because setPalette replaces what
    // QGuiApplication::palette() returns. Lightness runs from 0 to 255, so a window colour of
    // lightness 40 picks the dark palette and one of lightness 240 picks the light one.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(dark ? darkPalette() : lightPalette());
}

} // namespace corvantis
