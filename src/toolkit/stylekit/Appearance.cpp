/*
 * Reports dark mode when the application palette's window colour has a lightness below 128 of 255.
 */
#include "toolkit/stylekit/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace corvantis {

bool isInDarkMode()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace corvantis
