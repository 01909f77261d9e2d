/*
 * Builds toolkit views and places them. Each maker constructs a view, configures it and passes it
 * to place. place adds the view to the factory's target, turns its layout callback into
 * constraints, and applies the resolved brick size. Factories form a chain through walls: an unset
 * inset or brick size is looked up in the factory of the nearest enclosing wall, and in the end in
 * the default factory. A single process-wide slot holds the current factory; create and place both
 * set it, so it holds whichever factory was made or used last.
 */
#include "toolkit/BricksFactory.h"

#include "toolkit/BrickType.h"
#include "toolkit/Buttons.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/Label.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/SegmentedControl.h"
#include "toolkit/TextField.h"
#include "toolkit/ValueBricks.h"

#include <QLabel>
#include "toolkit/ConstraintLayout.h"
#include "toolkit/Walls.h"

namespace corvantis {

namespace {

// A function-local static is created on first use, so the slot exists before any factory is made.
// It is empty until the first create.
std::shared_ptr<BricksFactory>& currentFactory()
{
    static std::shared_ptr<BricksFactory> factory;
    return factory;
}

} // namespace

std::shared_ptr<BricksFactory> BricksFactory::create()
{
    // The constructor is private, so the shared_ptr is built directly. m_self lets makeCurrent
    // later hand out a pointer that shares this same ownership rather than starting a second
    // owner.
    std::shared_ptr<BricksFactory> factory(new BricksFactory());
    factory->m_self = factory;
    // Every new factory becomes current, the default factory included.
    currentFactory() = factory;
    return factory;
}

std::shared_ptr<BricksFactory> BricksFactory::makeStandardFactory()
{
    auto factory = create();
    // The standard factory sets both insets, so every inset lookup that reaches the default
    // factory ends there with 8 and 8.
    factory->horizontalInset = 8;
    factory->verticalInset = 8;
    return factory;
}

std::shared_ptr<BricksFactory> BricksFactory::makeFactory(QWidget* container)
{
    auto factory = create();
    // Container and target are the same widget, so placed views go into the container, and inset
    // lookup climbs upward from the container's parent.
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
    // Built once, on the first call; because that goes through create, the first call also makes
    // it the current factory.
    static const std::shared_ptr<BricksFactory> factory = makeStandardFactory();
    return factory;
}

std::shared_ptr<BricksFactory> BricksFactory::factory(const QWidget* view)
{
    // The walk starts at the view itself, so a wall resolves to its own factory; a button inside
    // an inner Wall inside an outer Wall gets the inner wall's factory.
    for (const QWidget* v = view; v; v = v->parentWidget())
        if (const auto* wall = qobject_cast<const Wall*>(v))
            return wall->factory();
    return defaultFactory();
}

double BricksFactory::resolvedHorizontalInset() const
{
    // Own value first, then the factory of the nearest wall above the container, then the default.
    // Example: a factory with no insets inside a wall whose factory sets horizontalInset to 12
    // resolves 12 here, while its vertical inset climbs on to the default's 8.
    if (horizontalInset)
        return *horizontalInset;
    if (m_containerView && m_containerView->parentWidget())
        return factory(m_containerView->parentWidget())->resolvedHorizontalInset();
    return defaultFactory()->resolvedHorizontalInset();
}

double BricksFactory::resolvedVerticalInset() const
{
    // Same lookup as the horizontal inset but on its own field, so the two insets can come from
    // different factories.
    if (verticalInset)
        return *verticalInset;
    if (m_containerView && m_containerView->parentWidget())
        return factory(m_containerView->parentWidget())->resolvedVerticalInset();
    return defaultFactory()->resolvedVerticalInset();
}

std::shared_ptr<BricksFactory> BricksFactory::parentFactory() const
{
    // The default factory is the root of the chain; returning null is what ends
    // resolvedBrickSize's climb.
    if (defaultFactory().get() == this)
        return nullptr;
    // A factory with no container, or whose container has no parent, falls back to the default
    // factory.
    if (!m_containerView || !m_containerView->parentWidget())
        return defaultFactory();
    return factory(m_containerView->parentWidget());
}

BrickSize BricksFactory::resolvedBrickSize() const
{
    // Example: an inherited factory under a wall whose factory is small resolves small. If every
    // factory up to the default is inherited, parentFactory returns null at the default and the
    // result is standard.
    if (brickSize != BrickSize::inherited)
        return brickSize;
    const auto parent = parentFactory();
    return parent ? parent->resolvedBrickSize() : BrickSize::standard;
}

// Leading and left edges get a positive inset, while trailing, right and bottom edges get a
// negative one. With a horizontal inset of 8, a right-edge constraint becomes subject.right =
// other.right - 8. Any other attribute gets 0.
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
    // Goes through the weak self pointer so that the current slot shares ownership with the
    // factory's other owners.
    currentFactory() = m_self.lock();
    return *this;
}

void BricksFactory::place(QWidget* view, const LayoutCallback& layout)
{
    // Turned off first, so that only the constraints added below position the view.
    setTranslatesAutoresizingMaskIntoConstraints(view, false);
    makeCurrent();
    // The view placed before this one becomes previous(). If that view has since been destroyed,
    // the QPointer reads null and previous keeps its older value.
    if (m_currentView)
        m_previous = m_currentView;
    m_currentView = view;
    // A factory without a target still records the view and sizes it, but adds it nowhere and
    // ignores the layout callback.
    if (m_elementCreationTarget) {
        addSubview(m_elementCreationTarget, view);
        if (layout)
            addConstraints(m_elementCreationTarget, LayoutConstraintMaker::makeConstraints(view, layout));
    }
    const BrickSize size = brickSize == BrickSize::inherited ? resolvedBrickSize() : brickSize;
    // Bricks size themselves through their own small and mini methods, plain Qt controls get a
    // font from setControlSize, and any other view is left alone. The standard size changes
    // nothing in either branch.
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
    // Nothing is added when no size is given, or when there is no target to hold the constraints.
    if (!size || !m_elementCreationTarget)
        return;
    addConstraints(m_elementCreationTarget,
                   LayoutConstraintMaker::makeConstraints(wall, [&](LayoutConstraintMaker& m) {
                       m.widthEqual(size->width());
                       m.heightEqual(size->height());
                   }));
}

namespace {
// Keeps the view's concrete type through place, so each maker returns its own pointer type, such
// as CheckBoxBrick*, rather than QWidget*.
template <typename V> V* placed(BricksFactory& factory, V* view, const LayoutCallback& layout)
{
    factory.place(view, layout);
    return view;
}
} // namespace

CheckBoxBrick* BricksFactory::checkBox(const QString& title, std::function<void(bool)> action,
                                       const LayoutCallback& layout)
{
    return placed(*this, new CheckBoxBrick(title, std::move(action)), layout);
}

PushButtonBrick* BricksFactory::pushButton(const std::optional<QString>& title, std::function<void()> action,
                                           const LayoutCallback& layout)
{
    return placed(*this, new PushButtonBrick(title, std::move(action)), layout);
}

SegmentedControlBrick* BricksFactory::segmentedControl(const QStringList& titles,
                                                       std::function<void(qint64)> selectionChanged,
                                                       const LayoutCallback& layout)
{
    auto* control = new SegmentedControlBrick();
    // The segment count is set before the labels go on by position, so titles {A, B, C} label
    // segments 0, 1 and 2.
    control->setSegmentCount(static_cast<int>(titles.size()));
    for (int i = 0; i < titles.size(); ++i)
        control->setLabel(titles[i], i);
    control->selectionChangedFunction = std::move(selectionChanged);
    return placed(*this, control, layout);
}

PushButtonBrick* BricksFactory::borderlessButton(const std::optional<QString>& title, std::function<void()> action,
                                                 const LayoutCallback& layout)
{
    auto* button = new PushButtonBrick(title, std::move(action));
    button->setFlat(true);
    return placed(*this, button, layout);
}

PushButtonBrick* BricksFactory::helpButton(std::function<void()> action, const LayoutCallback& layout)
{
    // Built with no title; its look comes entirely from the help bezel style.
    auto* button = new PushButtonBrick(std::nullopt, std::move(action));
    button->setBezelStyle(BezelStyle::helpButton);
    return placed(*this, button, layout);
}

SmartTextField* BricksFactory::textField(const std::optional<QString>& text, const LayoutCallback& layout)
{
    auto* field = new SmartTextField();
    // An absent text leaves the field as constructed, while an empty string is still set.
    if (text)
        field->setText(*text);
    return placed(*this, field, layout);
}

IntegerTextField* BricksFactory::integerField(qint64 value, std::optional<qint64> minimum,
                                              std::optional<qint64> maximum, const LayoutCallback& layout)
{
    return placed(*this, makeIntegerTextField(value, minimum, maximum), layout);
}

DatePickerBrick* BricksFactory::datePicker(const LayoutCallback& layout)
{
    return placed(*this, new DatePickerBrick(), layout);
}

QLabel* BricksFactory::label(const QString& text, const LayoutCallback& layout)
{
    return placed(*this, makeStaticLabel(text), layout);
}

SingleLineLabel* BricksFactory::singleLineLabel(const QString& text, const LayoutCallback& layout)
{
    return placed(*this, new SingleLineLabel(text), layout);
}

PopUpButtonBrick* BricksFactory::popUpButton(const LayoutCallback& layout)
{
    return placed(*this, new PopUpButtonBrick(), layout);
}

QPushButton* BricksFactory::pullDownMenuButton(const QString& title, const LayoutCallback& layout)
{
    return placed(*this, makePullDownButton(title), layout);
}

PullDownButtonBrick* BricksFactory::pullDownButton(const QString& title, const LayoutCallback& layout)
{
    return placed(*this, new PullDownButtonBrick(title), layout);
}

PullDownButtonBrick* BricksFactory::pullDownButton(const QIcon& image, const LayoutCallback& layout)
{
    return placed(*this, new PullDownButtonBrick(image), layout);
}

ViewWithInstrinsicSize* BricksFactory::fixedSizeView(double width, double height, const LayoutCallback& layout)
{
    return placed(*this, new ViewWithInstrinsicSize(QSizeF(width, height)), layout);
}

SliderBrick* BricksFactory::slider(std::function<float(float)> valueChanged, bool returnZeroRectForTickMarks,
                                   const LayoutCallback& layout)
{
    auto* slider = new SliderBrick(std::move(valueChanged));
    // Set before placing, like every other option here, so the slider is fully configured when
    // place sizes it.
    slider->returnZeroRectForTickMarks = returnZeroRectForTickMarks;
    return placed(*this, slider, layout);
}

Wall* BricksFactory::subWall(std::optional<QSizeF> size, const LayoutCallback& layout)
{
    auto* wall = new Wall();
    // Placed first, so the width and height constraints from sizeWall go to the same target as the
    // wall's layout constraints.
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
    // Takes no size argument, so only the layout callback's constraints size a tab wall.
    auto* wall = new TabWall();
    place(wall, layout);
    return wall;
}

} // namespace corvantis
