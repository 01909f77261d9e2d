/*
 * Implements the toolkit's container walls. A Wall owns its clean-up bag and a bricks factory
 * aimed at itself, lays out sub-walls purely by constraints, and paints a background plus border
 * strips in coordinates that grow upwards unless flipped. The effect-view walls send factory
 * output into an inner wall that fills them. TabWall maps each content wall to the stacked page
 * that holds it. Destroying a Wall destroys its bag, which runs the queued closures.
 */
#include "toolkit/Walls.h"

#include "core/DebugLog.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/LayoutConstraintMaker.h"

#include <QPainter>

namespace corvantis {

EndOfLifeBag::~EndOfLifeBag()
{
    // A debug line, not standard output: headless runs keep their output clean.
    DebugLog("\"disposing of end of life bag\"");
    // The list exists only after the first add, so a bag that never got a closure only logs.
    if (m_closures)
        for (const auto& closure : *m_closures)
            closure();
}

void EndOfLifeBag::add(std::function<void()> closure)
{
    // The vector is created lazily, so a bag that never receives a closure holds none.
    if (!m_closures)
        m_closures.emplace();
    m_closures->push_back(std::move(closure));
}

Wall::Wall(QWidget* parent)
    : QWidget(parent)
    , m_endOfLifeBag(std::make_unique<EndOfLifeBag>())
    , m_factory(BricksFactory::create())
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    // Walls start with a zero frame; their size comes from constraints. A wall shown as a window
    // still takes its layout's size when first shown.
    setGeometry(0, 0, 0, 0);
    // setGeometry marks the widget as explicitly resized and moved; clearing both flags is what
    // lets the layout's size apply on first show.
    setAttribute(Qt::WA_Resized, false);
    setAttribute(Qt::WA_Moved, false);
    // New controls are placed in this wall and constrained against it; the effect-view subclass
    // later redirects only the creation target.
    m_factory->setContainerView(this);
    m_factory->setElementCreationTarget(this);
}

Wall::~Wall() = default;

void Wall::setBackgroundColor(std::optional<QColor> color)
{
    m_backgroundColor = std::move(color);
    update();
}

void Wall::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

Wall* Wall::makeSubWall()
{
    auto* wall = new Wall();
    // Only the vertical edges and the horizontal centre are tied, so the sub-wall's width is left
    // to its content or to later constraints.
    m_factory->place(wall, [](LayoutConstraintMaker& m) {
        m.superview()
            .smartAlign(SmartLayoutDirectionsType::top, 0)
            .smartAlign(SmartLayoutDirectionsType::bottom, 0)
            .smartAlign(SmartLayoutDirectionsType::centerX, 0);
    });
    return wall;
}

void Wall::embed(QWidget* view)
{
    DebugLog("new view subview count: %ld", static_cast<long>(subviews(view).size()));
    addSubview(this, view);
    // Pins all four edges of the embedded view to this wall's edges.
    addConstraints(this, LayoutConstraintMaker::makeConstraints(this, [view](LayoutConstraintMaker& m) {
                       m.relation(view)
                           .smartAlign(SmartLayoutDirectionsType::top, 0)
                           .smartAlign(SmartLayoutDirectionsType::bottom, 0)
                           .smartAlign(SmartLayoutDirectionsType::left, 0)
                           .smartAlign(SmartLayoutDirectionsType::right, 0);
                   }));
}

std::pair<Wall*, Wall*> Wall::split(SplittingSize sizing, SplitDirection direction, double amount)
{
    using D = SmartLayoutDirectionsType;
    auto* a = new Wall();
    auto* b = new Wall();
    addSubview(this, a);
    addSubview(this, b);
    // For top and left the first returned wall is the sized piece; for bottom and right it is the
    // second.
    const bool sizesA = direction == SplitDirection::top || direction == SplitDirection::left;
    Wall* piece = sizesA ? a : b;
    Wall* rest = sizesA ? b : a;
    const bool vertical = direction == SplitDirection::top || direction == SplitDirection::bottom;
    // edge is the container side the piece hugs; across1 and across2 are the two sides
    // perpendicular to it, which both walls pin.
    const D edge = direction == SplitDirection::top      ? D::top
                   : direction == SplitDirection::bottom ? D::bottom
                   : direction == SplitDirection::left   ? D::left
                                                         : D::right;
    const D across1 = vertical ? D::left : D::top;
    const D across2 = vertical ? D::right : D::bottom;
    const auto opposite = [](D d) {
        switch (d) {
        case D::top:
            return D::bottom;
        case D::bottom:
            return D::top;
        case D::left:
            return D::right;
        default:
            return D::left;
        }
    };
    LayoutConstraintList constraints =
        LayoutConstraintMaker::makeConstraints(piece, [&](LayoutConstraintMaker& m) {
            // Proportional sizing relates the piece's height or width to this wall's by amount.
            // Constant sizing sets the length itself: for example, 30 on a vertical split gives a
            // piece 30 points tall.
            if (sizing == SplittingSize::proportional) {
                auto step = m.relation(this);
                vertical ? step.height(amount) : step.width(amount);
            } else {
                vertical ? m.heightEqual(amount) : m.widthEqual(amount);
            }
            m.relation(this).smartAlign(edge, 0).smartAlign(across1, 0).smartAlign(across2, 0);
        });
    const LayoutConstraintList restConstraints =
        LayoutConstraintMaker::makeConstraints(rest, [&](LayoutConstraintMaker& m) {
            // The rest wall's edge facing the piece meets the piece's opposite edge. For example,
            // for a top split the rest's top is aligned to the piece's bottom.
            m.relation(piece).align(layoutAttribute(edge), layoutAttribute(opposite(edge)), 0);
            m.relation(this).smartAlign(opposite(edge), 0).smartAlign(across1, 0).smartAlign(across2, 0);
        });
    constraints.insert(constraints.end(), restConstraints.begin(), restConstraints.end());
    addConstraints(this, constraints);
    return {a, b};
}

std::vector<QRectF> Wall::borderStrips() const
{
    std::vector<QRectF> strips;
    // With no flag set the list is empty and paintEvent draws no border.
    if (!drawRightBorder && !drawLeftBorder && !drawBottomBorder && !drawTopBorder)
        return strips;
    const QRectF bounds(0, 0, width(), height());
    // Vertical strips skip the one-point rows that a top or bottom border takes. For example, a
    // wall 100 high with both borders gets side strips from y 1, 98 long.
    const double start = bounds.y() + (drawBottomBorder ? 1 : 0);
    const double verticalHeight = bounds.height() - (drawTopBorder ? 1 : 0) - (drawBottomBorder ? 1 : 0);
    if (drawRightBorder)
        strips.emplace_back(bounds.right() - 1, start, 1, verticalHeight);
    if (drawLeftBorder)
        strips.emplace_back(bounds.x(), start, 1, verticalHeight);
    // In upward-growing coordinates the top strip sits at height minus 1 and the bottom strip at y
    // 0.
    if (drawTopBorder)
        strips.emplace_back(bounds.x(), bounds.bottom() - 1, bounds.width(), 1);
    if (drawBottomBorder)
        strips.emplace_back(bounds.x(), bounds.y(), bounds.width(), 1);
    return strips;
}

void Wall::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    const QRectF bounds(0, 0, width(), height());
    // A drawing function takes precedence over the background colour; without either, only the
    // strips are painted.
    if (backgroundDrawingFunc) {
        painter.save();
        // An unflipped wall gets a vertically mirrored painter, so the function draws with y
        // growing upwards like the strips.
        if (!m_inheritsFlipped) {
            painter.translate(0, height());
            painter.scale(1, -1);
        }
        backgroundDrawingFunc(painter, bounds);
        painter.restore();
    } else if (m_backgroundColor) {
        painter.fillRect(bounds, *m_backgroundColor);
    }
    for (QRectF strip : borderStrips()) {
        // Strips are in drawing coordinates that grow upwards unless the wall is flipped.
        if (!m_inheritsFlipped)
            strip.moveTop(height() - strip.y() - strip.height());
        painter.fillRect(strip, m_borderColor);
    }
}

WallWithInstrinsicSize::WallWithInstrinsicSize(QSizeF size, QWidget* parent)
    : Wall(parent)
    , m_myIntrinsicSize(size)
{
}

WallWithUnconfiguredSpecialEffectsView::WallWithUnconfiguredSpecialEffectsView(QWidget* parent)
    : Wall(parent)
    , m_effectView(new Wall())
{
    // The factory's container stays the outer wall, but bricks it creates land on the effect view
    // that fills it.
    addSubview(this, m_effectView, [](LayoutConstraintMaker& m) { m.edges(); });
    factory()->setElementCreationTarget(m_effectView);
}

WallWithSpecialEffectsView::WallWithSpecialEffectsView(QWidget* parent)
    : WallWithUnconfiguredSpecialEffectsView(parent)
{
    effectView()->setBackgroundColor(QColor(30, 30, 32, 220));
}

TabWall::TabWall(QWidget* parent)
    : QStackedWidget(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
}

Wall* TabWall::addContentWall()
{
    auto* item = new QWidget();
    item->setProperty("corvantisTabIdentifier", count());
    auto* wall = new Wall();
    // The content wall fills a plain page widget; the hash lets select, isSelected and identifier
    // find that page from the wall.
    addSubview(item, wall, [](LayoutConstraintMaker& m) { m.edges(); });
    m_contentWallToTabViewItem.insert(wall, item);
    addWidget(item);
    return wall;
}

void TabWall::select(Wall* wall)
{
    QWidget* item = m_contentWallToTabViewItem.value(wall);
    // Unknown walls and the page already current are ignored.
    if (!item || currentWidget() == item)
        return;
    setCurrentWidget(item);
    update();
}

bool TabWall::isSelected(Wall* wall) const
{
    QWidget* item = m_contentWallToTabViewItem.value(wall);
    return item && currentWidget() == item;
}

int TabWall::identifier(Wall* wall) const
{
    QWidget* item = m_contentWallToTabViewItem.value(wall);
    // The answer is -1 for a wall this TabWall did not create.
    return item ? item->property("corvantisTabIdentifier").toInt() : -1;
}

} // namespace corvantis
