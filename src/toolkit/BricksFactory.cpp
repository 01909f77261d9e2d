#include "toolkit/BricksFactory.h"

#include "toolkit/BrickType.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/Walls.h"

namespace corvantis {

namespace {

std::shared_ptr<BricksFactory>& currentFactory()
{
    static std::shared_ptr<BricksFactory> factory;
    return factory;
}

} // namespace

std::shared_ptr<BricksFactory> BricksFactory::create()
{
    std::shared_ptr<BricksFactory> factory(new BricksFactory());
    factory->m_self = factory;
    currentFactory() = factory;
    return factory;
}

std::shared_ptr<BricksFactory> BricksFactory::makeStandardFactory()
{
    auto factory = create();
    factory->horizontalInset = 8;
    factory->verticalInset = 8;
    return factory;
}

std::shared_ptr<BricksFactory> BricksFactory::makeFactory(QWidget* container)
{
    auto factory = create();
    factory->m_containerView = container;
    factory->m_elementCreationTarget = container;
    return factory;
}

const std::shared_ptr<BricksFactory>& BricksFactory::current()
{
    return currentFactory();
}

const std::shared_ptr<BricksFactory>& BricksFactory::defaultFactory()
{
    static const std::shared_ptr<BricksFactory> factory = makeStandardFactory();
    return factory;
}

std::shared_ptr<BricksFactory> BricksFactory::factory(const QWidget* view)
{
    for (const QWidget* v = view; v; v = v->parentWidget())
        if (const auto* wall = qobject_cast<const Wall*>(v))
            return wall->factory();
    return defaultFactory();
}

double BricksFactory::resolvedHorizontalInset() const
{
    if (horizontalInset)
        return *horizontalInset;
    if (m_containerView && m_containerView->parentWidget())
        return factory(m_containerView->parentWidget())->resolvedHorizontalInset();
    return defaultFactory()->resolvedHorizontalInset();
}

double BricksFactory::resolvedVerticalInset() const
{
    if (verticalInset)
        return *verticalInset;
    if (m_containerView && m_containerView->parentWidget())
        return factory(m_containerView->parentWidget())->resolvedVerticalInset();
    return defaultFactory()->resolvedVerticalInset();
}

std::shared_ptr<BricksFactory> BricksFactory::parentFactory() const
{
    if (defaultFactory().get() == this)
        return nullptr;
    if (!m_containerView || !m_containerView->parentWidget())
        return defaultFactory();
    return factory(m_containerView->parentWidget());
}

BrickSize BricksFactory::resolvedBrickSize() const
{
    if (brickSize != BrickSize::inherited)
        return brickSize;
    const auto parent = parentFactory();
    return parent ? parent->resolvedBrickSize() : BrickSize::standard;
}

double BricksFactory::inset(LayoutAttribute attribute) const
{
    switch (attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading:
        return resolvedHorizontalInset();
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
        return -resolvedHorizontalInset();
    case LayoutAttribute::Top:
        return resolvedVerticalInset();
    case LayoutAttribute::Bottom:
        return -resolvedVerticalInset();
    default:
        return 0;
    }
}

BricksFactory& BricksFactory::makeCurrent()
{
    currentFactory() = m_self.lock();
    return *this;
}

void BricksFactory::place(QWidget* view, const LayoutCallback& layout)
{
    setTranslatesAutoresizingMaskIntoConstraints(view, false);
    makeCurrent();
    if (m_currentView)
        m_previous = m_currentView;
    m_currentView = view;
    if (m_elementCreationTarget) {
        addSubview(m_elementCreationTarget, view);
        if (layout)
            addConstraints(m_elementCreationTarget, LayoutConstraintMaker::makeConstraints(view, layout));
    }
    const BrickSize size = brickSize == BrickSize::inherited ? resolvedBrickSize() : brickSize;
    if (auto* brick = dynamic_cast<BrickType*>(view)) {
        // Bricks take the mini size as well as the small one.
        if (size == BrickSize::small)
            brick->small();
        else if (size == BrickSize::mini)
            brick->mini();
    } else if (isControl(view)) {
        if (size == BrickSize::small)
            setControlSize(view, ControlSize::small);
        else if (size == BrickSize::mini)
            setControlSize(view, ControlSize::mini);
    }
}

void BricksFactory::sizeWall(QWidget* wall, std::optional<QSizeF> size)
{
    if (!size || !m_elementCreationTarget)
        return;
    addConstraints(m_elementCreationTarget,
                   LayoutConstraintMaker::makeConstraints(wall, [&](LayoutConstraintMaker& m) {
                       m.widthEqual(size->width());
                       m.heightEqual(size->height());
                   }));
}

Wall* BricksFactory::subWall(std::optional<QSizeF> size, const LayoutCallback& layout)
{
    auto* wall = new Wall();
    place(wall, layout);
    sizeWall(wall, size);
    return wall;
}

WallWithSpecialEffectsView* BricksFactory::effectsWall(std::optional<QSizeF> size,
                                                       const LayoutCallback& layout)
{
    auto* wall = new WallWithSpecialEffectsView();
    place(wall, layout);
    sizeWall(wall, size);
    return wall;
}

WallWithUnconfiguredSpecialEffectsView* BricksFactory::unconfiguredEffectsWall(std::optional<QSizeF> size,
                                                                               const LayoutCallback& layout)
{
    auto* wall = new WallWithUnconfiguredSpecialEffectsView();
    place(wall, layout);
    sizeWall(wall, size);
    return wall;
}

TabWall* BricksFactory::tabWall(const LayoutCallback& layout)
{
    auto* wall = new TabWall();
    place(wall, layout);
    return wall;
}

} // namespace corvantis
