/*
 * Hosts the panel area of the selected step. activateWithActionFrontEnd picks the step's parameter
 * widget, an optional tag library centre view and one of three fragment controls, and
 * configureWithViews lays them out. Without a fragment control the parameters scroll vertically.
 * Otherwise each view sits in a Wall container in the host's vertical layout. The views belong to
 * their steps and the main window, so removeAllViews detaches them before deleting what holds
 * them. The containers last laid out are kept in QPointer fields managed by store. A menu delegate
 * turns placeholder items into separators and hides two titles.
 */
#include "processing/ui/StackedView.h"

#include "actions/ActionRoles.h"
#include "actions/ui/ParameterPanel.h"
#include "platform/Log.h"
#include "toolkit/MainSwitchKeeper.h"
#include "toolkit/NarrowPanel.h"
#include "toolkit/stylekit/GradientDrawingHelper.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {
// Each change of the selected step rebuilds the panel: its lines are off unless asked for.
Q_LOGGING_CATEGORY(lcPanelHost, "corvantis.window.panels", QtInfoMsg)
} // namespace

namespace {

// The containers keep 2 points free on the right, beside the host's edge.
constexpr int kRightInset = 2;

// Holds a panel that may be narrower than it needs: below its width it scrolls sideways, and it is as
// high as the panel plus the scroll bar while the bar shows, so nothing is cut off at the bottom.
class SidewaysScrollArea : public QScrollArea {
public:
    // The panel is resized to the viewport's width when there is room. The area takes the panel's
    // height through its fixed vertical policy rather than scrolling up and down.
    explicit SidewaysScrollArea(QWidget* panel)
    {
        setObjectName(u"stackview->sidewaysScrollView"_s);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setWidget(panel);
        panel->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        new MainSwitchKeeper(this);
    }

    [[nodiscard]] QSize sizeHint() const override { return {panelWidth(), heightShown()}; }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // The area may shrink to the panel's narrowest width, below which it scrolls; a 560-wide
        // panel with a narrowest width of 360 gives a minimum of 360.
        return {std::min(panelWidth(), narrowestPanelWidth(widget())), heightShown()};
    }

protected:
    bool viewportEvent(QEvent* event) override
    {
        // The panel's height changes as its rows show and hide.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::viewportEvent(event);
    }
    // The width decides whether the scroll bar shows, which changes heightShown, so the hint is
    // refreshed after every resize.
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        updateGeometry();
    }

private:
    [[nodiscard]] int panelWidth() const
    {
        const QWidget* panel = widget();
        // The larger of the explicit minimum and the layout's minimum hint: a minimum width of 560
        // with a hint of 500 gives 560.
        return panel ? std::max(panel->minimumWidth(), panel->minimumSizeHint().width()) : 0;
    }
    [[nodiscard]] int heightShown() const
    {
        const QWidget* panel = widget();
        if (!panel)
            return 0;
        // The bar's height is added only while the area is narrower than the panel, e.g. 400 wide
        // against a 560-wide panel.
        const int bar = width() < panelWidth() ? horizontalScrollBar()->sizeHint().height() : 0;
        return std::max(panel->minimumHeight(), panel->sizeHint().height()) + bar;
    }
};

// Menu items with exactly this text are placeholders, replaced by real separators in
// menuNeedsUpdate.
const auto kSeparatorToken = u"<doNotTranslateSeparatorToken>"_s;

QString describe(const QWidget* view)
{
    if (!view)
        return u"(null)"_s;
    // Trace lines use the form class name, colon, object name, and "(null)" for no view.
    return QString::fromLatin1(view->metaObject()->className()) + u':' + view->objectName();
}

// A layout that holds its content on all four edges, without margins.
QVBoxLayout* fillingLayout(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

std::optional<StackViewParameterViewConfiguration> stackViewParameterViewConfiguration(int raw)
{
    // Only raw values 0 through 4 give a configuration; any other gives none. The fragment variant
    // below uses the same range.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return StackViewParameterViewConfiguration(raw);
}

std::optional<StackViewFragmentViewConfiguration> stackViewFragmentViewConfiguration(int raw)
{
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return StackViewFragmentViewConfiguration(raw);
}

FlippedWall::FlippedWall(QWidget* parent)
    : Wall(parent)
{
    setInheritsFlipped(true);
}

// Draws nothing of its own, so whatever lies behind shows through.
void MultiStepContainerView::paintEvent(QPaintEvent*) {}

StackedView::StackedView(QWidget* parent)
    : Wall(parent)
{
    auto* layout = fillingLayout(this);
    layout->setContentsMargins(0, 0, kRightInset, 0);
}

StackedView::~StackedView()
{
    // The views shown belong to their steps and to the main window, not to the containers.
    removeAllViews();
    // removeAllViews detached the stored containers from this widget, so they are deleted here.
    // storedContainers lists each only once, so none is deleted twice.
    for (QWidget* stored : storedContainers())
        delete stored;
}

QList<QWidget*> StackedView::storedContainers() const
{
    QList<QWidget*> stored;
    for (QWidget* container :
         {m_controlView.data(), m_parameterView.data(), m_centerView.data(), m_fragmentView.data()}) {
        if (container && !stored.contains(container))
            stored.append(container);
    }
    return stored;
}

void StackedView::store(QPointer<QWidget>& field, QWidget* container)
{
    // The old container is deleted only if no widget holds it as parent and no other field still
    // keeps it. One still inside the host is left to its parent.
    QWidget* old = field;
    field = container;
    // A container taken out of the host lives on only while a field holds it.
    if (old && old != container && !old->parentWidget() && !storedContainers().contains(old))
        delete old;
}

void StackedView::removeAllViews()
{
    for (const QPointer<QWidget>& guest : std::as_const(m_guests)) {
        if (guest) {
            // Views are hidden and detached first, so deleting the containers and scroll areas
            // below does not delete them too.
            guest->hide();
            guest->setParent(nullptr);
        }
    }
    m_guests.clear();
    QLayout* own = layout();
    // takeAt only removes the layout items: widgets are not deleted here, and stretch items are
    // freed with them.
    while (QLayoutItem* item = own->takeAt(0))
        delete item;
    const QList<QWidget*> stored = storedContainers();
    // Stored containers are detached and kept for store; any other direct child, such as the
    // scroll area built by installScrollingLayout, is deleted with its contents.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (stored.contains(child)) {
            child->hide();
            child->setParent(nullptr);
        } else {
            delete child;
        }
    }
}

Wall* StackedView::makeContainer(QWidget* view, const char* identifier)
{
    auto* container = new Wall(this);
    if (identifier)
        container->setObjectName(QString::fromLatin1(identifier));
    // Panels with a narrowest width get a sideways-scrolling area; others go straight into the
    // container.
    if (narrowestPanelWidth(view) > 0)
        fillingLayout(container)->addWidget(new SidewaysScrollArea(view));
    else
        fillingLayout(container)->addWidget(view);
    // Recorded as a guest so removeAllViews detaches it before its container is deleted.
    m_guests.append(view);
    view->show();
    container->show();
    return container;
}

void StackedView::installScrollingLayout(QWidget* parameterView)
{
    // The stretch under the panel keeps it at the top of the document rather than spreading it
    // over the height.
    auto* document = new FlippedWall;
    auto* content = fillingLayout(document);
    content->addWidget(parameterView);
    content->addStretch(1);
    m_guests.append(parameterView);
    parameterView->show();

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"stackview->scrollView"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // A panel that may be given less than its width scrolls sideways then; the others never do.
    scroll->setHorizontalScrollBarPolicy(narrowestPanelWidth(parameterView) > 0 ? Qt::ScrollBarAsNeeded
                                                                                : Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->verticalScrollBar()->setAttribute(Qt::WA_MacMiniSize);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // No background of its own: the host's gradient shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(document);
    // Set after `setWidget`, which turns it on.
    document->setAutoFillBackground(false);
    if (narrowestPanelWidth(parameterView) > 0)
        new MainSwitchKeeper(scroll);
    layout()->addWidget(scroll);
    scroll->show();
}

QScrollArea* StackedView::scrollView() const
{
    // Only installScrollingLayout puts a scroll area directly under the host, because the sideways
    // areas sit inside containers. Null under the container layouts.
    return findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
}

void StackedView::configureWithViews(QWidget* parameterView, QWidget* centerView, QWidget* fragmentView,
                                     QWidget* advancedControlView)
{
    traceLine(lcPanelHost(), "configureWith [start] %@ %@ %@ %@", describe(parameterView), describe(centerView),
            describe(fragmentView), describe(advancedControlView));
    // Every layout starts from an empty host, and a null parameterView leaves it empty.
    removeAllViews();
    if (!parameterView)
        return;
    // The constructor installed a QVBoxLayout, so the cast holds.
    auto* stack = static_cast<QVBoxLayout*>(layout());

    if (!fragmentView) {
        installScrollingLayout(parameterView);
    } else if (centerView) {
        // Parameters on top, the fragment control on the bottom edge, the centre view filling the rest.
        Wall* parameters = makeContainer(parameterView, nullptr);
        Wall* center = makeContainer(centerView, nullptr);
        Wall* fragment = makeContainer(fragmentView, nullptr);
        stack->addWidget(parameters);
        stack->addWidget(center, 1);
        stack->addWidget(fragment);
        store(m_parameterView, parameters);
        store(m_centerView, center);
        store(m_fragmentView, fragment);
    } else {
        // Nothing pins the last container's bottom: the content above sets the height.
        if (advancedControlView) {
            Wall* control = makeContainer(advancedControlView, nullptr);
            stack->addWidget(control);
            store(m_controlView, control);
        }
        Wall* parameters = makeContainer(
            parameterView,
            advancedControlView ? nullptr : "stackview->containerForParameterViewReturnedFromAction");
        Wall* fragment = makeContainer(
            fragmentView,
            advancedControlView ? nullptr : "stackview->containerForFragmentViewSelectedByStackView");
        stack->addWidget(parameters);
        stack->addWidget(fragment);
        stack->addStretch(1);
        store(m_parameterView, parameters);
        store(m_fragmentView, fragment);
    }
    traceLine(lcPanelHost(), "configureWith [end]");
}

void StackedView::activateWithActionFrontEnd(ActionFrontend& step)
{
    traceLine(lcPanelHost(), "StackedView - activate [start]");
    QWidget* parameters = parameterWidgetOf(step);
    traceLine(lcPanelHost(), "got paramView");

    QWidget* center = nullptr;
    // A step using both tag libraries gets the general one.
    if (step.usesTagLibrary())
        center = m_sources.tagLibraryView;
    else if (step.usesMP3TagLibrary())
        center = m_sources.mp3TagLibraryView;

    QWidget* fragment = nullptr;
    // A step that draws its own fragment control gets none here. Long parameter lists get a
    // condensed form, in small type with mini buttons.
    if (step.isFragmentSelectionSupported() && !step.hasCustomFragmentSelectionControl()) {
        if (step.hasLongParameterList())
            fragment = step.usesMiniButtons() ? m_sources.condensedMiniFragmentSelectionView
                                              : m_sources.condensedFragmentSelectionView;
        else
            fragment = m_sources.fragmentSelectionView;
    }

    configureWithViews(parameters, center, fragment, nullptr);
    updateGeometry();
    // The layout is applied at once, so the new views have their geometry before the step is
    // activated.
    if (layout())
        layout()->activate();
    traceLine(lcPanelHost(), "StackedView - activate - about to activate frontend action");
    step.activate();
    traceLine(lcPanelHost(), "StackedView - activate [end]");
}

void StackedView::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        // The painter ends with this scope, before Wall::paintEvent draws over the gradient.
        GradientDrawingHelper::drawStackedView(painter, QRectF(rect()));
    }
    Wall::paintEvent(event);
}

ActionPopUpMenuSeparatorAwareMenuDelegate::ActionPopUpMenuSeparatorAwareMenuDelegate(QObject* parent)
    : QObject(parent)
    , m_advancedOptionsTitle(QCoreApplication::translate("action title for action list", "Advanced Options"))
    , m_filterTitle(QCoreApplication::translate("action title for action list", "Filter"))
{
}

void ActionPopUpMenuSeparatorAwareMenuDelegate::attachTo(QMenu* menu)
{
    // The menu is reworked each time just before it shows.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

void ActionPopUpMenuSeparatorAwareMenuDelegate::menuNeedsUpdate(QMenu* menu) const
{
    // The placeholders are collected first, and the replacement loop below works on that fixed
    // list.
    QList<QAction*> placeholders;
    for (QAction* item : menu->actions()) {
        if (item->text() == kSeparatorToken)
            placeholders.append(item);
    }
    for (QAction* placeholder : std::as_const(placeholders)) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        // The separator takes the placeholder's position; the placeholder is deleted only when the
        // menu is its parent.
        menu->insertAction(placeholder, separator);
        menu->removeAction(placeholder);
        if (placeholder->parent() == menu)
            placeholder->deleteLater();
    }
    for (QAction* item : menu->actions()) {
        const QString title = item->text();
        // Each non-separator item titled Advanced Options or Filter is hidden; every other item,
        // separators included, is enabled.
        if (!item->isSeparator() && (title == m_advancedOptionsTitle || title == m_filterTitle))
            item->setVisible(false);
        else
            item->setEnabled(true);
    }
}

} // namespace corvantis
