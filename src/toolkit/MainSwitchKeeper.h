#pragma once

#include <QObject>
#include <QList>
#include <QPointer>

class QScrollArea;
class QWidget;

namespace corvantis {

// Keeps the main switches of a panel that scrolls sideways in sight: the segmented controls that pick
// the panel's mode sit at its top right, where a narrow column would hide them. While the panel's own
// place for a switch is out of sight, the switch is drawn at the right edge of what the column shows;
// the rest of the panel scrolls as before. It lives as long as the scroll area.
class MainSwitchKeeper : public QObject {
    Q_OBJECT
public:
    explicit MainSwitchKeeper(QScrollArea* area);

    // Places the switches again (after a scroll, a resize or a layout pass).
    void keepInView();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* control);

    QPointer<QScrollArea> m_area;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace corvantis
