/*
 * A row of labelled segments is painted as one capsule, and one index is kept selected. Labels and
 * tags live in m_segments and the selection in m_selected, where -1 means none. Segment widths,
 * positions and the overall size are recomputed from the current font on every call rather than
 * cached. Clicks and the left and right arrow keys go through choose, which selects and then calls
 * selectionChangedFunction. setSelectedSegment and selectSegmentWithTag only repaint and never
 * call it.
 */
#include "toolkit/SegmentedControl.h"

#include "toolkit/ConstraintLayout.h"
#include "toolkit/ProgramStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <limits>

namespace corvantis {

namespace {
// Horizontal space on each side of a label, in pixels. A segment is therefore its label's width
// plus 24.
constexpr int segmentPadding = 12;
}

SegmentedControlBrick::SegmentedControlBrick(QWidget* parent)
    : QWidget(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    // Strong focus lets the widget receive the arrow keys that keyPressEvent handles.
    setFocusPolicy(Qt::StrongFocus);
    // The size is fixed, so layouts give the widget exactly its sizeHint. minimumSizeHint returns
    // the same size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The selected index is passed widened to qint64. Nothing happens when no function is set.
void SegmentedControlBrick::selectionChangedCallBack()
{
    if (selectionChangedFunction)
        selectionChangedFunction(indexOfSelectedItem());
}

SegmentedControlBrick& SegmentedControlBrick::small()
{
    // The control shrinks; its font stays.
    setProperty("corvantisControlSize", static_cast<int>(ControlSize::small));
    updateGeometry();
    return *this;
}

SegmentedControlBrick& SegmentedControlBrick::mini()
{
    // Only the height chosen in sizeHint depends on the control size. updateGeometry makes layouts
    // ask for the new size.
    setProperty("corvantisControlSize", static_cast<int>(ControlSize::mini));
    updateGeometry();
    return *this;
}

void SegmentedControlBrick::setSegmentCount(int count)
{
    // A negative count or INT_MAX ends the process through programmingError instead of resizing.
    if (count < 0 || count == std::numeric_limits<int>::max())
        programmingError("SegmentedControl", QStringLiteral("segment count out of range"));
    // Resizing keeps the existing segments. New ones start with an empty label and tag 0.
    m_segments.resize(static_cast<std::size_t>(count));
    // A selection past the new end is cleared without calling selectionChangedFunction.
    if (m_selected >= count)
        m_selected = -1;
    updateGeometry();
    update();
}

void SegmentedControlBrick::setLabel(const QString& label, int segment)
{
    // An out-of-range segment is ignored silently.
    if (segment < 0 || segment >= segmentCount())
        return;
    m_segments[static_cast<std::size_t>(segment)].label = label;
    updateGeometry();
    update();
}

QString SegmentedControlBrick::label(int segment) const
{
    // An out-of-range index yields an empty label, so segmentWidth for it is only the padding.
    return segment >= 0 && segment < segmentCount() ? m_segments[static_cast<std::size_t>(segment)].label : QString();
}

void SegmentedControlBrick::setTag(qint64 tag, int segment)
{
    if (segment >= 0 && segment < segmentCount())
        m_segments[static_cast<std::size_t>(segment)].tag = tag;
}

qint64 SegmentedControlBrick::tag(int segment) const
{
    // An out-of-range index yields 0, the same value as a segment whose tag was never set.
    return segment >= 0 && segment < segmentCount() ? m_segments[static_cast<std::size_t>(segment)].tag : 0;
}

void SegmentedControlBrick::setSelectedSegment(int segment)
{
    // Any out-of-range value, -1 included, clears the selection.
    m_selected = segment >= 0 && segment < segmentCount() ? segment : -1;
    update();
}

bool SegmentedControlBrick::selectSegmentWithTag(qint64 tag)
{
    // When tags repeat, the lowest index with a match is selected.
    for (int i = 0; i < segmentCount(); ++i) {
        if (m_segments[static_cast<std::size_t>(i)].tag == tag) {
            setSelectedSegment(i);
            return true;
        }
    }
    return false;
}

int SegmentedControlBrick::segmentWidth(int segment) const
{
    return fontMetrics().horizontalAdvance(label(segment)) + 2 * segmentPadding;
}

QRect SegmentedControlBrick::segmentRect(int segment) const
{
    int x = 0;
    // Each segment starts where the widths of all earlier segments end. This costs one pass per
    // call, and paintEvent calls it for every segment.
    for (int i = 0; i < segment; ++i)
        x += segmentWidth(i);
    return {x, 0, segmentWidth(segment), height()};
}

QSize SegmentedControlBrick::sizeHint() const
{
    int width = 0;
    for (int i = 0; i < segmentCount(); ++i)
        width += segmentWidth(i);
    const ControlSize size = controlSize(this);
    // Font height plus 10, 6 or 3 pixels for the regular, small and mini sizes.
    const int height = fontMetrics().height() + (size == ControlSize::regular ? 10 : size == ControlSize::small ? 6 : 3);
    // With no segments, the width is still 24, one padding pair.
    return {std::max(width, 2 * segmentPadding), height};
}

void SegmentedControlBrick::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    // The half-pixel inset centres the 1-pixel stroke on pixel centres, so it stays sharp and
    // inside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height gives fully round ends.
    const double radius = outline.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(outline, radius, radius);
    painter.fillPath(capsule, p.color(QPalette::Button));
    // Clipping to the capsule makes the selected fill of the first and last segments follow the
    // rounded ends.
    painter.setClipPath(capsule);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRect r = segmentRect(i);
        const bool selected = i == m_selected;
        if (selected)
            painter.fillRect(r, p.color(QPalette::Highlight));
        // A divider is drawn only between two unselected segments, so none shows beside the
        // highlight.
        if (i > 0 && !selected && i - 1 != m_selected) {
            painter.setPen(p.color(QPalette::Mid));
            painter.drawLine(QPointF(r.left() + 0.5, r.top() + 4), QPointF(r.left() + 0.5, r.bottom() - 3));
        }
        painter.setPen(p.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                               selected ? QPalette::HighlightedText : QPalette::ButtonText));
        painter.drawText(r, Qt::AlignCenter, label(i));
    }
    // Clipping is switched off before the outline is stroked, so its outer half is not cut away.
    painter.setClipping(false);
    painter.setPen(QPen(hasFocus() ? p.color(QPalette::Highlight) : controlOutlineColor(p), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule);
}

void SegmentedControlBrick::choose(int segment)
{
    // choose ignores out-of-range indices. An in-range one fires the callback even when it is
    // already selected.
    if (segment < 0 || segment >= segmentCount())
        return;
    setSelectedSegment(segment);
    selectionChangedCallBack();
}

void SegmentedControlBrick::mousePressEvent(QMouseEvent* event)
{
    for (int i = 0; i < segmentCount(); ++i) {
        // A press outside every segment is ignored, for example below the segments or past the
        // last one.
        if (segmentRect(i).contains(event->position().toPoint())) {
            choose(i);
            return;
        }
    }
}

void SegmentedControlBrick::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected, both arrows select segment 0. With no segments, Right computes
    // min(-1, 0) = -1, which choose ignores. At either end the same segment is chosen again and
    // the callback fires once more.
    if (event->key() == Qt::Key_Left)
        choose(std::max(0, m_selected - 1));
    else if (event->key() == Qt::Key_Right)
        choose(std::min(segmentCount() - 1, m_selected + 1));
    else
        QWidget::keyPressEvent(event);
}

} // namespace corvantis
