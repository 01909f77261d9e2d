/*
 * Drives the command pop-up. PopUpWindowContentViewController builds a search label, a fixed set
 * of result rows, a group trail and two paging arrows into the content Wall. It opens either as a
 * pop-up under a hosting button or as a floating tool window, and while open it feeds keys and
 * clicks to its MatchingItemList through an application-wide event filter. Each list change is
 * debounced into one refreshDisplay that repaints from the list's page and selection.
 * CommandPopUpWindow::make wires the window, the controller and the delegate before build runs,
 * and the window's activate, deactivate and hide events start and stop the filter.
 */
#include "commandwindow/ui/CommandPopUpWindow.h"

#include "commandwindow/MatchingItemList.h"
#include "commandwindow/ui/MatchingLineFragment.h"

#include "presets/Key.h"
#include "presets/KeyEventAdapter.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/Label.h"
#include "toolkit/Walls.h"
#include "toolkit/commons/Reactive.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace corvantis {

namespace {

// Margin in pixels used for the side insets, the gap under the search line and the spacing around
// the arrows.
constexpr int kInset = 8;

// Keeps the application's font family and changes only its size and weight.
QFont systemFont(double pointSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

// Colours the label's text through its palette's WindowText role.
void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The application-wide monitor of key presses and left clicks; it runs only while the pop-up is up.
class LocalEventMonitor : public QObject {
public:
    // The controller is not owned; build creates the monitor with the controller as its owner, so
    // the controller outlives it.
    explicit LocalEventMonitor(PopUpWindowContentViewController* controller)
        : m_controller(controller)
    {
    }

    // The flag keeps the install and the removal paired, so repeated start or stop calls have no
    // further effect.
    void start()
    {
        if (!m_started)
            qApp->installEventFilter(this);
        m_started = true;
    }
    void stop()
    {
        if (m_started)
            qApp->removeEventFilter(this);
        m_started = false;
    }
    ~LocalEventMonitor() override { stop(); }

protected:
    // Returning true swallows the event for the whole application, so nothing else sees a key
    // while the pop-up handles it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return m_controller->handleMonitoredEvent(watched, event);
    }

private:
    PopUpWindowContentViewController* m_controller;
    bool m_started = false;
};

// The member is held as a QObject; build stores a LocalEventMonitor in it, which is what this cast
// relies on.
LocalEventMonitor* monitorOf(const std::unique_ptr<QObject>& object)
{
    return static_cast<LocalEventMonitor*>(object.get());
}

// Judges only the first code point. Space, tab, letters, marks, numbers, symbols and punctuation
// type text; empty text, as from a lone Shift, and control characters do not. For example, é is
// Letter_Lowercase and types, while a no-break space is a separator other than U+0020 and does
// not.
bool isTypable(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Converting to UCS-4 turns a surrogate pair into a single code point, so characters outside
    // the BMP are classified correctly.
    const char32_t first = text.toUcs4().value(0);
    if (first == U' ' || first == U'\t')
        return true;
    switch (QChar::category(first)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// Changing the flags hides a window; an open pop-up that is opened afresh keeps its flags.
void setFlags(QWidget* window, Qt::WindowFlags flags)
{
    if (window->windowFlags() != flags)
        window->setWindowFlags(flags);
    // Resizes the window to its content whether or not the flags changed.
    window->adjustSize();
}

} // namespace

// Returns a new, unparented row; build places it in the Wall.
MatchingLineFragment* MatchingLineFragmentFactory::makeFragment()
{
    return new MatchingLineFragment;
}

// The default list and fragment factory are replaced by make. The keystroke debouncer (1 s) ends a
// typing run. The update debouncer (0.05 s) merges a burst of list changes into one repaint.
PopUpWindowContentViewController::PopUpWindowContentViewController(QObject* parent)
    : QObject(parent)
    , matchingFragmentFactory(std::make_shared<MatchingLineFragmentFactory>())
    , matchingItemList(std::make_shared<MatchingItemList>())
    , placeholderFont(systemFont(16, QFont::DemiBold))
    , actionFont(systemFont(16, QFont::DemiBold))
    , m_keystrokeDebouncer(std::make_unique<Debouncer>(1.0))
    , m_updateSubscriptionDebouncer(std::make_unique<Debouncer>(0.05))
{
}

PopUpWindowContentViewController::~PopUpWindowContentViewController() = default;

// Replaces the debouncer, so later keystrokes use the new interval.
void PopUpWindowContentViewController::setCustomKeystrokeDebouncerInterval(double seconds)
{
    m_keystrokeDebouncer = std::make_unique<Debouncer>(seconds);
}

// Must run once, after contentWall, the list and the delegate are set. Constraints refer back to
// earlier widgets, so the order is fixed: search line, rows, down arrow, up arrow, then the trail
// label that ends at the up arrow.
void PopUpWindowContentViewController::build()
{
    using A = LayoutAttribute;
    Wall* wall = contentWall;
    wall->setObjectName(QStringLiteral("PopUpWindowContentViewController:ContentView"));
    BricksFactory& bricks = *wall->factory();

    // The search line: in a strip of its own across the top when the delegate asks for one, else
    // inset like everything else.
    const std::optional<double> searchHeight = delegate ? delegate->searchAreaHeight() : std::nullopt;
    QWidget* above = nullptr;
    // The caller passes the vertical constraint, so the field either centres in the strip or sits
    // kInset below the top.
    const auto placeSearchField = [this](BricksFactory& factory, const LayoutCallback& vertical) {
        m_searchField = factory.label(placeholderText, [&vertical](LayoutConstraintMaker& m) {
            m.superview().align(A::Left, A::Left, kInset).align(A::Right, A::Right, -kInset);
            vertical(m);
        });
        m_searchField->setFont(systemFont(16, QFont::DemiBold));
        // The typed text never widens the pop-up.
        setContentCompressionResistancePriority(m_searchField, Qt::Horizontal,
                                                LayoutPriority::fittingSizeCompression);
    };
    if (searchHeight) {
        Wall* strip = bricks.subWall(std::nullopt, [height = *searchHeight](LayoutConstraintMaker& m) {
            m.superview().align(A::Top, A::Top, 0).align(A::Left, A::Left, 0).align(A::Right, A::Right, 0);
            m.heightEqual(height);
        });
        placeSearchField(*strip->factory(),
                         [](LayoutConstraintMaker& m) { m.superview().align(A::CenterY, A::CenterY, 0); });
        above = strip;
    } else {
        placeSearchField(bricks, [](LayoutConstraintMaker& m) { m.superview().align(A::Top, A::Top, kInset); });
        above = m_searchField;
    }

    // The rows, one under the other, a gap under the search line.
    const qint64 count = matchingItemList->numberOfDisplayedMatches();
    for (qint64 i = 0; i < count; ++i) {
        MatchingLineFragment* row = matchingFragmentFactory->makeFragment();
        // Only the first row keeps a gap from the search line; later rows sit directly under the
        // one before.
        const double gap = i == 0 ? kInset : 0;
        bricks.place(row, [above, gap](LayoutConstraintMaker& m) {
            m.relation(above).align(A::Top, A::Bottom, gap);
            m.superview().align(A::Left, A::Left, kInset).align(A::Right, A::Right, -kInset);
        });
        row->setUpRow();
        row->topFragment = i == 0;
        row->setIsHighlighted(false);
        m_matchingFragments.push_back(row);
        above = row;
    }

    // The bottom line: the groups drilled into, then the two paging arrows at the right.
    auto makeArrow = [&](const QString& title, void (MatchingItemList::*scroll)(), const LayoutCallback& across) {
        auto* arrow = new QToolButton;
        bricks.place(arrow, [&across, above](LayoutConstraintMaker& m) {
            across(m);
            m.relation(above).align(A::Top, A::Bottom, kInset);
            // Low: a window taller than its content leaves the room under the arrows, not in the rows.
            m.superview().align(A::Bottom, A::Bottom, -kInset).lowPriority();
            // Large enough to hit with the pointer.
            m.widthEqual(24).heightEqual(24);
        });
        arrow->setText(title);
        arrow->setAutoRaise(true);
        arrow->setFont(systemFont(14, QFont::Normal));
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setGraphicsEffect(new QGraphicsOpacityEffect(arrow));
        // The weak pointer makes a click after the list is gone do nothing; scroll is a pointer to
        // scrollDown or scrollUp.
        std::weak_ptr<MatchingItemList> list = matchingItemList;
        connect(arrow, &QToolButton::clicked, this, [list, scroll] {
            if (auto strong = list.lock())
                (strong.get()->*scroll)();
        });
        return arrow;
    };
    m_downArrow = makeArrow(QStringLiteral("↓"), &MatchingItemList::scrollDown, [](LayoutConstraintMaker& m) {
        m.superview().align(A::Right, A::Right, -kInset);
    });
    m_upArrow = makeArrow(QStringLiteral("↑"), &MatchingItemList::scrollUp, [this](LayoutConstraintMaker& m) {
        m.relation(m_downArrow).align(A::Right, A::Left, -kInset);
    });
    // A long trail of groups ends in an ellipsis before the arrows.
    m_drillDownLabel = bricks.singleLineLabel(QString(), [this](LayoutConstraintMaker& m) {
        m.superview().align(A::Left, A::Left, kInset);
        m.relation(m_upArrow).align(A::Right, A::Left, -kInset).align(A::CenterY, A::CenterY, 0);
    });
    m_drillDownLabel->textColor = (delegate ? delegate->drillDownLabelTextColor() : std::nullopt)
                                      .value_or(commandcolors::disabledControlTextColor());

    // A Wall that draws its own background keeps it; otherwise it gets the palette's window
    // colour.
    if (!wall->backgroundDrawingFunc)
        wall->setBackgroundColor(QApplication::palette().color(QPalette::Window));

    // Created here but not started; run and window activation start it.
    m_localEventMonitor = std::make_unique<LocalEventMonitor>(this);

    // The QPointer guards both the listener and the debounced call, which runs later and may
    // outlive the controller.
    QPointer<PopUpWindowContentViewController> self(this);
    matchingItemList->updatePublisher()->addColdListener(
        [self](const MatchingItemListChange&) {
            if (self)
                self->m_updateSubscriptionDebouncer->debounce([self] {
                    if (self)
                        self->refreshDisplay();
                });
        },
        this);
}

// Decides between toggling and showing. With bringToFrontIfNecessary, an active application with
// the pop-up up closes it, and an inactive one activates the button's window and stops there if
// the pop-up is already up. Without it, an inactive application with the pop-up up closes it.
// Every other case prepares the list and shows the pop-up.
void PopUpWindowContentViewController::run(bool asPopUp, QAbstractButton* hostingButton,
                                           bool bringToFrontIfNecessary)
{
    if (hostingButton)
        m_hostingButton = hostingButton;
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (bringToFrontIfNecessary) {
        if (active && m_isRunning) {
            close();
            return;
        }
        if (!active) {
            if (m_hostingButton && m_hostingButton->window())
                m_hostingButton->window()->activateWindow();
            if (m_isRunning)
                return;
        }
    } else if (!active && m_isRunning) {
        close();
        return;
    }
    m_isRunning = true;
    m_drillDownLabel->setStringValue(QString());
    if (delegate)
        delegate->popUpWillRun();
    // Items before evaluators before resetSearch, then an immediate repaint rather than waiting
    // for the debounced one.
    matchingItemList->prepareMatchingItems();
    matchingItemList->prepareEvaluators();
    matchingItemList->resetSearch();
    refreshDisplay();

    QWidget* window = m_window;
    // Without a window the list is prepared and the method returns.
    if (!window)
        return;
    m_asPopUp = asPopUp;
    window->adjustSize();
    if (asPopUp) {
        // Without a button in a window there is nothing to point at.
        QAbstractButton* button = hostingButton;
        // With no visible button in a window the pop-up is not shown, and the running flag is
        // cleared again.
        if (!button || !button->window() || !button->isVisible()) {
            m_isRunning = false;
            return;
        }
        setFlags(window, Qt::Popup | Qt::FramelessWindowHint);
        m_isRunning = true;
        // The point under the button's bottom centre, moved left by half the window width. A
        // button at global x 400 and 40 wide gives 420, and a 300-wide window then starts at 270.
        QPoint below = button->mapToGlobal(QPoint(button->width() / 2, button->height()));
        below.rx() -= window->width() / 2;
        // Kept on the button's screen.
        if (const QScreen* screen = button->screen()) {
            const QRect area = screen->availableGeometry();
            // std::max keeps the upper bound at or above the left edge when the window is wider
            // than the screen area, as std::clamp requires lo <= hi.
            below.setX(std::clamp(below.x(), area.left(), std::max(area.left(), area.right() - window->width())));
        }
        window->move(below);
        // Tied to the button's window, so that a compositor that places pop-ups itself puts it there.
        window->winId();
        if (QWindow* handle = window->windowHandle())
            handle->setTransientParent(button->window()->windowHandle());
        startMonitor();
        window->show();
        window->raise();
        window->activateWindow();
    } else {
        setFlags(window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_isRunning = true;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // The centre at two thirds of the height counted from the bottom.
            const int x = area.x() + int(std::lround(area.width() * 0.5 - window->width() * 0.5));
            const int y = area.y() + int(std::lround(area.height() / 3.0 - window->height() * 0.5));
            window->move(x, y);
        }
        window->show();
        window->raise();
        window->activateWindow();
        startMonitor();
    }
}

// Repaints everything from the list. Row v shows item indexOfFirstResultBeingShown + v, or nothing
// when that index is past the end: with the first shown index at 12 and 20 items, row 7 shows 19.
// With no matches every row is cleared, and highlights are left as they were.
void PopUpWindowContentViewController::refreshDisplay()
{
    MatchingItemList& list = *matchingItemList;
    if (!list.currentSearchString().isEmpty()) {
        m_searchField->setText(list.currentSearchString());
        m_searchField->setFont(actionFont);
        setLabelColor(m_searchField,
                      (delegate ? delegate->searchTextColor() : std::nullopt).value_or(QColor(Qt::blue)));
    } else {
        m_searchField->setText(placeholderText);
        m_searchField->setFont(placeholderFont);
        setLabelColor(m_searchField, (delegate ? delegate->placeholderTextColor() : std::nullopt)
                                         .value_or(commandcolors::disabledControlTextColor()));
    }
    const auto& items = list.matchingItems();
    for (std::size_t v = 0; v < m_matchingFragments.size(); ++v) {
        MatchingLineFragment* row = m_matchingFragments[v];
        if (items.empty()) {
            row->setMatchingItem(nullptr);
            continue;
        }
        const qint64 index = list.indexOfFirstResultBeingShown() + qint64(v);
        row->setIsHighlighted(index == list.selectedMatchedItemIndex());
        row->setMatchingItem(index >= 0 && index < qint64(items.size()) ? items[std::size_t(index)] : nullptr);
    }
    QString crumbs;
    for (const QString& crumb : list.currentlyActiveBreadCrumbs())
        crumbs += QStringLiteral(" → ") + crumb;
    m_drillDownLabel->setStringValue(crumbs);
    auto showArrow = [](QAbstractButton* arrow, bool enabled) {
        arrow->setEnabled(enabled);
        // The cast holds because makeArrow gave each arrow an opacity effect; a disabled arrow is
        // drawn at half opacity.
        static_cast<QGraphicsOpacityEffect*>(arrow->graphicsEffect())->setOpacity(enabled ? 1.0 : 0.5);
    };
    showArrow(m_upArrow, list.canScrollUp());
    showArrow(m_downArrow, list.canScrollDown());
}

// The return value decides whether the event is swallowed application-wide.
bool PopUpWindowContentViewController::handleMonitoredEvent(QObject* receiver, QEvent* event)
{
    // Only widgets: a window system event reaches the window first and its widget after.
    if (!receiver->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKeyDown(static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride: {
        // A shortcut of the application: close and let it act, once; the shortcut map is kept out so
        // that it does not act a second time.
        auto* key = static_cast<QKeyEvent*>(event);
        // Unmodified keys are not consumed here, so they arrive as an ordinary KeyPress. Once
        // handleKeyDown has closed the pop-up, the monitor is gone, so the KeyPress that follows
        // the accepted override is not handled a second time.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        handleKeyDown(key);
        key->accept();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button is handled; other buttons pass through.
        return mouse->button() == Qt::LeftButton && handleMouseDown(mouse);
    }
    default:
        return false;
    }
}

bool PopUpWindowContentViewController::handleKeyDown(QKeyEvent* event)
{
    // The key is nullopt when the scan code maps to no known key; such keys still reach the
    // default branch.
    const std::optional<quint32> code =
        keyevents::carbonKeyCode(event->nativeScanCode(), event->key(), event->modifiers());
    const std::optional<Key> key = code ? keys::keyFromCarbonKeyCode(*code) : std::nullopt;
    // Any Ctrl, Alt or Meta chord closes the pop-up and passes the chord to the application's own
    // shortcuts.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        close();
        passShortcutOn(*event);
        return event->type() == QEvent::KeyPress;
    }
    if (key == Key::escape) {
        stopMonitor();
        close();
        return true;
    }
    // The first key handled after the debouncer has fired starts a new search before it acts: type
    // ad, pause past the interval, type r, and the search is r.
    if (m_continuousTypingIntervalHasExpired) {
        matchingItemList->clearSearchString();
        m_continuousTypingIntervalHasExpired = false;
    }
    QPointer<PopUpWindowContentViewController> self(this);
    m_keystrokeDebouncer->debounce([self] {
        if (self)
            self->m_continuousTypingIntervalHasExpired = true;
    });

    MatchingItemList& list = *matchingItemList;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // An unknown key falls back to mute, which has no case here, so it reaches the default branch.
    switch (key.value_or(Key::mute)) {
    case Key::return_:
    case Key::keypadEnter:
        // Return with no matches is still swallowed but executes nothing.
        if (list.hasMatches())
            executeSelected(shift);
        return true;
    case Key::downArrow:
        list.selectNext();
        return true;
    case Key::upArrow:
        list.selectPrevious();
        return true;
    case Key::leftArrow:
        list.drillOut();
        return true;
    case Key::rightArrow:
        list.drillIn();
        return true;
    case Key::delete_:
        if (!list.currentSearchString().isEmpty())
            list.deleteLastSearchCharacter();
        else
            list.clearSearchString();
        return true;
    default:
        // Keys the keyboard model does not know still type their characters.
        if (isTypable(event->text()))
            list.appendToSearchString(event->text());
        return true;
    }
}

// A group is drilled into instead of executed. The pop-up closes before execution when the item
// asks for it or autoHideApp is set; otherwise it stays open and the rows are redrawn from their
// items afterwards.
void PopUpWindowContentViewController::executeSelected(bool shiftPressed)
{
    MatchingItemList& list = *matchingItemList;
    const MatchingItemPtr selected = list.selectedItem();
    if (selected && selected->kind() == MatchingItemKind::group) {
        list.drillIn();
        return;
    }
    const bool dismisses = list.selectedItemShouldDismissBeforeExecution();
    // There is no hiding of the whole application here; leaving the pop-up is the nearest thing.
    if (dismisses || autoHideApp)
        close();
    list.executeSelectedItem(shiftPressed);
    if (!dismisses) {
        for (MatchingLineFragment* row : m_matchingFragments)
            row->showItem(row->matchingItem());
    }
}

// A press on a visible row selects its item and, 100 ms later, drills into a group or executes the
// item; the QPointers drop that delayed step if the controller or row is gone by then. A press
// elsewhere outside the window closes the pop-up.
bool PopUpWindowContentViewController::handleMouseDown(QMouseEvent* event)
{
    QWidget* window = m_window;
    if (!window)
        return false;
    const QPoint global = event->globalPosition().toPoint();
    for (std::size_t i = 0; i < m_matchingFragments.size(); ++i) {
        MatchingLineFragment* row = m_matchingFragments[i];
        const QRect rect(row->mapToGlobal(QPoint(0, 0)), row->size());
        if (!row->isVisible() || !rect.contains(global))
            continue;
        MatchingItemList& list = *matchingItemList;
        const qint64 index = list.indexOfFirstResultBeingShown() + qint64(i);
        // A press on an empty row selects nothing but is still swallowed.
        if (list.isValidIndex(index)) {
            list.setSelectedMatchedItemIndex(index);
            const bool shift = event->modifiers() & Qt::ShiftModifier;
            QPointer<PopUpWindowContentViewController> self(this);
            QPointer<MatchingLineFragment> clicked(row);
            QTimer::singleShot(100, this, [self, clicked, shift] {
                if (!self || !clicked)
                    return;
                const MatchingItemPtr item = clicked->matchingItem();
                if (item && item->kind() == MatchingItemKind::group)
                    self->matchingItemList->drillIn();
                else
                    self->executeSelected(shift);
            });
        }
        return true;
    }
    if (!window->isVisible() || !window->frameGeometry().contains(global))
        close();
    QAbstractButton* button = m_hostingButton;
    // The press on the hosting button is swallowed, so the button does not also act on the press
    // that closed the pop-up.
    if (button && button->window() && QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(global))
        return true;
    return false;
}

// Searches the other top-level windows for an enabled action with this shortcut, among their child
// actions and their own, and triggers the first one on the next event-loop turn. The Quit fallback
// runs only when no action claims the chord.
void PopUpWindowContentViewController::passShortcutOn(const QKeyEvent& event)
{
    const QKeySequence sequence(event.keyCombination());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == m_window)
            continue;
        QList<QAction*> actions = top->findChildren<QAction*>();
        actions += top->actions();
        for (QAction* action : actions) {
            if (action->isEnabled() && action->shortcuts().contains(sequence)) {
                QTimer::singleShot(0, action, &QAction::trigger);
                return;
            }
        }
    }
    // Quitting works even where no menu offers it; each window may still refuse to close.
    if (sequence == QKeySequence(Qt::CTRL | Qt::Key_Q) || QKeySequence::keyBindings(QKeySequence::Quit).contains(sequence))
        QTimer::singleShot(0, qApp, [] {
            QApplication::closeAllWindows();
            QCoreApplication::quit();
        });
}

// Safe to call repeatedly: it stops the monitor, clears the running flag and hides only a visible
// window.
void PopUpWindowContentViewController::close()
{
    stopMonitor();
    m_isRunning = false;
    if (m_window && m_window->isVisible())
        m_window->hide();
}

void PopUpWindowContentViewController::windowDidBecomeKey()
{
    startMonitor();
}

void PopUpWindowContentViewController::windowDidResignKey()
{
    // Losing key status closes the pop-up; CommandPopUpWindow::event sends this only when the
    // window is not a Qt::Popup.
    stopMonitor();
    close();
}

// Any hide resets the state, including one Qt performs itself, such as closing a Qt::Popup on an
// outside click.
void PopUpWindowContentViewController::windowDidHide()
{
    stopMonitor();
    m_isRunning = false;
}

void PopUpWindowContentViewController::startMonitor()
{
    if (m_localEventMonitor)
        monitorOf(m_localEventMonitor)->start();
}

void PopUpWindowContentViewController::stopMonitor()
{
    if (m_localEventMonitor)
        monitorOf(m_localEventMonitor)->stop();
}

// Starts as a frameless pop-up; run sets the flags again for the chosen mode.
CommandPopUpWindow::CommandPopUpWindow()
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
}

// The controller is parented to the window and deleted with it, and the delegate gets a
// back-pointer to the controller. The Wall fills the window with no margins, and build comes last,
// once every field is set.
CommandPopUpWindow* CommandPopUpWindow::make(Wall* contentWall,
                                             std::shared_ptr<MatchingLineFragmentFactory> fragmentFactory,
                                             std::shared_ptr<MatchingItemList> matchingItemList,
                                             std::shared_ptr<PopUpWindowContentViewControllerDelegate> delegate)
{
    auto* window = new CommandPopUpWindow;
    auto* controller = new PopUpWindowContentViewController(window);
    window->m_controller = controller;
    controller->contentWall = contentWall;
    controller->matchingFragmentFactory = std::move(fragmentFactory);
    controller->matchingItemList = std::move(matchingItemList);
    controller->delegate = std::move(delegate);
    if (controller->delegate)
        controller->delegate->controller = controller;
    controller->setWindow(window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentWall);
    controller->build();
    // Closing hides rather than deletes, so the same window is reused on the next run.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setObjectName(QStringLiteral("CommandPopUpWindow"));
    return window;
}

// Deactivation closes only a tool window that is running; a Qt::Popup window is closed by the
// outside-click path in handleMouseDown instead.
bool CommandPopUpWindow::event(QEvent* event)
{
    // An activation that arrives after the pop-up was hidden must not leave the key monitor running:
    // it would take every key typed into the window.
    if (event->type() == QEvent::WindowActivate && isVisible())
        m_controller->windowDidBecomeKey();
    else if (event->type() == QEvent::WindowDeactivate && m_controller->isRunning() &&
             !windowFlags().testFlag(Qt::Popup))
        m_controller->windowDidResignKey();
    return QWidget::event(event);
}

void CommandPopUpWindow::hideEvent(QHideEvent* event)
{
    // Reset before Qt processes the hide, so the controller never counts a hidden window as
    // running.
    m_controller->windowDidHide();
    QWidget::hideEvent(event);
}

} // namespace corvantis
