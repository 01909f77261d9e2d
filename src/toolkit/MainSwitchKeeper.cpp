#include "toolkit/MainSwitchKeeper.h"

#include "toolkit/SegmentedControl.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>

namespace corvantis {

namespace {

// Where the panel's layout put a switch, and where the keeper moved it: a move to anywhere else comes
// from a layout pass.
constexpr char kLaidOutX[] = "corvantisLaidOutX";
constexpr char kPlacedX[] = "corvantisPlacedX";
// The room a switch keeps from the visible edge, as from the panel's edge.
constexpr int kEdgeRoom = 8;

} // namespace

MainSwitchKeeper::MainSwitchKeeper(QScrollArea* area)
    : QObject(area)
    , m_area(area)
{
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &MainSwitchKeeper::keepInView);
    connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &MainSwitchKeeper::keepInView);
    area->viewport()->installEventFilter(this);
    keepInView();
}

void MainSwitchKeeper::keepInView()
{
    if (!m_area || !m_area->widget())
        return;
    for (SegmentedControlBrick* control : m_area->widget()->findChildren<SegmentedControlBrick*>()) {
        if (!m_watched.contains(control)) {
            // A switch that an earlier host moved keeps the place its layout gave it.
            if (!control->property(kLaidOutX).isValid())
                control->setProperty(kLaidOutX, control->x());
            control->installEventFilter(this);
            m_watched.append(control);
        }
        place(control);
    }
}

void MainSwitchKeeper::place(QWidget* control)
{
    QWidget* parent = control->parentWidget();
    if (!m_area || !parent || !control->isVisibleTo(m_area))
        return;
    const int laidOut = control->property(kLaidOutX).toInt();
    const int visibleLeft = parent->mapFrom(m_area->viewport(), QPoint(0, 0)).x();
    const int visibleRight = visibleLeft + m_area->viewport()->width();
    int x = laidOut;
    if (x + control->width() > visibleRight - kEdgeRoom)
        x = std::max({visibleRight - kEdgeRoom - control->width(), visibleLeft, 0});
    control->setProperty(kPlacedX, x);
    if (control->x() != x)
        control->move(x, control->y());
}

bool MainSwitchKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (m_area && watched == m_area->viewport() && event->type() == QEvent::Resize) {
        keepInView();
    } else if (auto* control = qobject_cast<SegmentedControlBrick*>(watched)) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move && control->x() != control->property(kPlacedX).toInt()) {
            control->setProperty(kLaidOutX, control->x());
            place(control);
        } else if (type == QEvent::Resize || type == QEvent::Show) {
            place(control);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvantis
