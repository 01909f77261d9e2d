#pragma once

#include <QVariant>
#include <QWidget>

namespace corvantis {

// A panel that can be narrower than it needs: its host gives it the narrower width when room is short
// and scrolls it sideways instead of squeezing its controls, so the views beside it keep their room.
inline constexpr char kNarrowestPanelWidthProperty[] = "narrowestPanelWidth";

inline void setNarrowestPanelWidth(QWidget* panel, int width)
{
    panel->setProperty(kNarrowestPanelWidthProperty, width);
}

// The narrowest width the panel takes; 0 when it takes no less than its minimum.
[[nodiscard]] inline int narrowestPanelWidth(const QWidget* panel)
{
    return panel ? panel->property(kNarrowestPanelWidthProperty).toInt() : 0;
}

} // namespace corvantis
