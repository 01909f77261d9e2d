/*
 * Builds the counter strip shown beside a rename step's start-value label, and the pop-over that
 * chooses the step's counter. The strip holds two faces in a tab wall: a manual face (start-value
 * field, gear trigger, stepper) and a counter face (a disabled "auto" field and its trigger); the
 * step's use-counter value picks the face. Everything reaches the step through the
 * CounterStepLink: `step` for reading and observing, `write` for storing, `showHelp` for the help
 * button. installNextTo must run before the strip follows a step: it drops the old observers,
 * refreshes the faces and observes two keys. One pop-over content is built once and moved into a
 * new popup frame at each opening, after prepareForPopover loads the step's current values into
 * it.
 */
#include "options/ui/AutoIncrementCounterControls.h"

#include "actions/ActionRoles.h"
#include "options/AutoIncrementCounterManager.h"
#include "platform/UserDefaults.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/Walls.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QtMath>

#include <limits>
#include <tuple>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

namespace kit = CVTSVersion10StyleKit;

// Keys of the step's values, read through m_link.step and written through m_link.write; the help
// anchor is passed to showHelp.
const QString kStartValueKey = u"startValue"_s;
const QString kUseCounterKey = u"useAutoincrementCounter"_s;
const QString kCounterNameKey = u"autoIncrementCounterName"_s;
const QString kHelpAnchor = u"AutoIncrementCounters"_s;
// The current-value field accepts the whole non-negative qint64 range.
constexpr qint64 kLargestCounterValue = std::numeric_limits<qint64>::max();
// Strip and field sizes in points: a 22-point field in a 27-point strip gives a top offset of (27
// - 22) / 2 = 2 in integer division.
constexpr int kStripWidth = 126;
constexpr int kStripHeight = 27;
constexpr int kFieldHeight = 22;

// Whether the step numbers from a counter: the stored flag reads as 1.
bool usesCounter(const QVariant& value)
{
    // A value converting to 1 (integer 1, the string "1") or a bool true means the counter; 0, 2,
    // an absent or invalid value all read as manual.
    return value.toLongLong() == 1 || (value.typeId() == QMetaType::Bool && value.toBool());
}

// An eight-toothed gear with a hole, in a 14-point box: the template shape the trigger tints.
QPainterPath gearPath()
{
    // 32 points, four per tooth; each step turns 2π/32 = 11.25°.
    constexpr int kTeeth = 8;
    constexpr qreal kTip = 6.5;
    constexpr qreal kRoot = 4.6;
    QPainterPath gear;
    for (int i = 0; i < kTeeth * 4; ++i) {
        // Each tooth: rise, tip, fall, root, a quarter of the pitch each.
        const qreal angle = (i - 0.5) * M_PI * 2 / (kTeeth * 4);
        // Points 0 and 1 of each tooth, at -5.625° and +5.625° for the first, lie on the tip
        // circle, so every tip is centred on its tooth's angle.
        const qreal radius = (i % 4 == 0 || i % 4 == 1) ? kTip : kRoot;
        // Centred at (7, 7): with a tip radius of 6.5 the shape stays within 0.5…13.5 of the
        // 14-point box.
        const QPointF point(7 + radius * std::cos(angle), 7 + radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    // Under the odd-even rule the inner circle, radius 2, is drawn as a hole rather than filled.
    gear.addEllipse(QPointF(7, 7), 2, 2);
    gear.setFillRule(Qt::OddEvenFill);
    return gear;
}

// Draws the kit's field segment behind a trigger: light or dark, double-density at a ratio of 2.
void drawMiddleBit(QPainter& painter, const QWidget& judge, bool withRightBorder)
{
    // Only a ratio of exactly 2.0 picks the double-density shapes; 1.5 or 3 draw the
    // single-density ones.
    const bool retina = judge.devicePixelRatioF() == 2.0;
    const bool dark = isInDarkMode();
    if (withRightBorder) {
        if (dark)
            retina ? kit::drawRetinaMiddleBitWithRightBorderInDarkMode(painter)
                   : kit::drawMiddleBitWithRightBorderInDarkMode(painter);
        else
            retina ? kit::drawRetinaMiddleBitWithRightBorder(painter) : kit::drawMiddleBitWithRightBorder(painter);
        // The right-bordered segment is asked for only by the counter face, where no stepper
        // follows the trigger.
        return;
    }
    if (dark)
        retina ? kit::drawRetinaMiddleBitInDarkMode(painter) : kit::drawMiddleBitInDarkMode(painter);
    else
        retina ? kit::drawRetinaMiddleBit(painter) : kit::drawMiddleBit(painter);
}

} // namespace

// --- Trigger

TriggerButton::TriggerButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // No focus, so a click on the trigger leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setFixedSize(sizeHint());
}

QColor TriggerButton::tintColor() const
{
    // A pressed trigger shows the kit's selection blue; otherwise the palette's button text colour
    // of the active or disabled group.
    if (isDown())
        return kit::selectionBlue();
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
}

void TriggerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gear sits 2 points in and centred in height; only its shape takes the colour.
    painter.translate(qreal(width() - 14) / 2 + 2, qreal(height() - 14) / 2);
    painter.fillPath(gearPath(), tintColor());
}

// --- Stepper

MyStepper::MyStepper(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    setUpStepping();
}

void MyStepper::setUpStepping()
{
    m_value = 0;
}

// Any value other than 1 (0, -1, 2) steps the field down; without a field nothing happens, and
// m_value goes back to 0 so each call is one step.
void MyStepper::myValueHasChanged(int value)
{
    m_value = value;
    if (textField) {
        if (m_value == 1)
            textField->incrementValue();
        else
            textField->decrementValue();
    }
    m_value = 0;
}

void MyStepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool retina = devicePixelRatioF() == 2.0;
    // The kit's box stands a point higher than the field it belongs to: one point down, they line up.
    painter.translate(0, 1);
    const YUpPainterScope yUp(painter, height());
    if (isInDarkMode())
        retina ? kit::drawRetinaStepperInDarkModeWithHighlighted(painter, m_highlighted)
               : kit::drawStepperInDarkModeWithHighlighted(painter, m_highlighted);
    else
        retina ? kit::drawRetinaStepperWithHighlighted(painter, m_highlighted)
               : kit::drawStepperWithHighlighted(painter, m_highlighted);
}

void MyStepper::mousePressEvent(QMouseEvent* event)
{
    // Other buttons and a disabled stepper fall to QWidget's handling, with no highlight and no
    // step.
    if (event->button() != Qt::LeftButton || !isEnabled())
        return QWidget::mousePressEvent(event);
    m_highlighted = true;
    update();
    // The arrows meet 15 points above the bottom edge.
    if (event->position().y() < height() - 15)
        stepUp();
    else
        stepDown();
}

void MyStepper::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release clears the highlight, whichever button it was.
    m_highlighted = false;
    update();
    QWidget::mouseReleaseEvent(event);
}

// --- Pop-over content

AutoIncrementCounterPopUpController::AutoIncrementCounterPopUpController()
    : NiblessViewController(true)
{
    build();
}

AutoIncrementCounterPopUpController::~AutoIncrementCounterPopUpController() = default;

void AutoIncrementCounterPopUpController::build()
{
    using A = LayoutAttribute;
    auto* wall = new Wall();
    wall->setObjectName(u"counterPopover"_s);
    mainWall = wall;
    BricksFactory& bricks = *wall->factory();

    auto* manual = new QRadioButton(QObject::tr("Manual", "radio button title"));
    manual->setObjectName(u"manualRadioButton"_s);
    bricks.place(manual, [](LayoutConstraintMaker& m) {
        m.superview().align(A::Left, A::Left, 16).align(A::Top, A::Top, 16);
    });
    auto* use =
        new QRadioButton(QObject::tr("Use", "Beginning of label: Use {manual/auto increment counter}"));
    use->setObjectName(u"autoIncrementRadioButton"_s);
    bricks.place(use, [manual](LayoutConstraintMaker& m) {
        m.relation(manual).align(A::Top, A::Bottom, 12).align(A::Left, A::Left, 0);
    });
    // Ids 0 and 1 are what a click writes to the step.
    auto* group = new QButtonGroup(wall);
    group->addButton(manual, 0);
    group->addButton(use, 1);
    manualRadioButton = manual;
    autoIncrementRadioButton = use;
    // A click stores qint64 0 or 1; usesCounter reads that 1 back as the counter face.
    QObject::connect(group, &QButtonGroup::idClicked, wall, [this](int id) {
        // Without a write function a click only changes the buttons.
        if (m_link.write)
            m_link.write(kUseCounterKey, qint64(id));
    });

    PushButtonBrick* help = bricks.helpButton(
        [this] {
            if (m_link.showHelp)
                m_link.showHelp(kHelpAnchor);
        },
        [use](LayoutConstraintMaker& m) {
            m.superview().smartAlign(SmartLayoutDirectionsType::right);
            m.relation(use).align(A::CenterY, A::CenterY, 0);
        });
    help->setObjectName(u"counterHelpButton"_s);
    // The round button keeps its size; the menu takes the room left.
    addLayoutConstraints(help, [help](LayoutConstraintMaker& m) {
        m.widthEqual(help->sizeHint().width()).heightEqual(help->sizeHint().height());
    });

    PopUpButtonBrick* menu = bricks.popUpButton([use, help](LayoutConstraintMaker& m) {
        m.relation(use).align(A::Left, A::Right, 8).align(A::CenterY, A::CenterY, 0);
        m.relation(help).align(A::Right, A::Left, -8);
    });
    menu->setObjectName(u"counterPopUpButton"_s);
    // Tags 1…kCounterCount match indexFromName of the counter names, so prepareForPopover can find
    // the chosen item by tag.
    for (int n = 1; n <= kCounterCount; ++n) {
        auto* item = menu->menu()->addAction(
            QObject::tr("Auto-Increment Counter #%1", "counter name template for popup button menu").arg(n));
        MenuButton::setTag(item, n);
        // Connected with the wall as context, so the connection ends when the wall is destroyed.
        QObject::connect(item, &QAction::triggered, wall, [this, n] { chooseCounter(n); });
    }
    popupButton = menu;

    // The label stands 18 points in from the radio buttons.
    QLabel* label = bricks.label(QObject::tr("Current Value:", "label for number text field"),
                                 [use](LayoutConstraintMaker& m) {
                                     m.relation(use).align(A::Top, A::Bottom, 16).align(A::Left, A::Left, 18);
                                 });
    IntegerTextField* field =
        bricks.integerField(0, 0, kLargestCounterValue, [label, menu](LayoutConstraintMaker& m) {
            m.relation(label).align(A::Left, A::Right, 8).align(A::CenterY, A::CenterY, 0);
            m.relation(menu).align(A::Right, A::Right, 0);
            // Low, so that a pop-over a point taller than its content leaves no tie to settle.
            m.superview().align(A::Bottom, A::Bottom, -20).lowPriority();
        });
    field->setObjectName(u"currentValueIntegerField"_s);
    field->setAllowedRange(0, kLargestCounterValue);
    // storeCurrentValue runs on each text change and on leaving the field, so a typed value is
    // stored without pressing Return.
    field->callsReturnKeyFunctionOnTextHasChanged = true;
    field->callsReturnKeyFunctionOnResigningFirstResponder = true;
    field->returnKeyActionFunction = [this] { storeCurrentValue(); };
    currentValueIntegerField = field;
    label->setBuddy(field);
    // The menu is as wide as its longest entry; the field follows it.
    addLayoutConstraints(menu,
                         [menu](LayoutConstraintMaker& m) { m.widthAtLeast(menu->sizeHint().width()); });
    setView(wall);
}

void AutoIncrementCounterPopUpController::setStep(const CounterStepLink& link)
{
    // Only stores the link; the controls show its values at the next prepareForPopover.
    m_link = link;
}

std::optional<QString> AutoIncrementCounterPopUpController::counterName() const
{
    // Without a step, or with a name that is no string (absent, a number), there is no name, and
    // chooseCounter and storeCurrentValue do nothing.
    if (!m_link.step)
        return std::nullopt;
    const QVariant name = m_link.step->valueForKey(kCounterNameKey);
    if (name.typeId() != QMetaType::QString)
        return std::nullopt;
    return name.toString();
}

void AutoIncrementCounterPopUpController::prepareForPopover()
{
    if (!m_link.step)
        return;
    // The radio buttons are set even when the step has no counter name.
    const bool counter = usesCounter(m_link.step->valueForKey(kUseCounterKey));
    manualRadioButton->setChecked(!counter);
    autoIncrementRadioButton->setChecked(counter);
    const std::optional<QString> name = counterName();
    if (!name)
        return;
    AutoIncrementCounterManager& counters = *AutoIncrementCounterManager::sharedInstance();
    const qint64 index = AutoIncrementCounterManager::indexFromName(*name);
    // A name with no menu item, such as "counter#x" (index 0), clears the selection, yet the field
    // still shows that name's stored value.
    popupButton->selectItem(index >= 1 && index <= kCounterCount ? popupButton->itemWithTag(index) : nullptr);
    currentValueIntegerField->setIntegerValue(counters.getCurrentValueForName(*name));
}

void AutoIncrementCounterPopUpController::chooseCounter(int n)
{
    // A counter is chosen only for a step that already names one as a string.
    if (!counterName() || !m_link.write)
        return;
    const QString name = AutoIncrementCounterManager::nameForIndex(n);
    // The step is written first; the menu and field then show the new counter and its stored
    // value.
    m_link.write(kCounterNameKey, name);
    popupButton->selectItem(popupButton->itemWithTag(n));
    currentValueIntegerField->setIntegerValue(
        AutoIncrementCounterManager::sharedInstance()->getCurrentValueForName(name));
}

void AutoIncrementCounterPopUpController::storeCurrentValue()
{
    // Only what the user typed is stored: the field shows the value read at opening, and leaving it
    // after a rename moved the counter on must not set the counter back.
    if (!currentValueIntegerField->isModified())
        return;
    const std::optional<QString> name = counterName();
    const std::optional<qint64> value = currentValueIntegerField->integerValue();
    // Nothing is stored when the step has no name or the field holds no integer.
    if (!name || !value)
        return;
    // Clamping keeps the stored value within the field's allowed range of 0 to the largest qint64.
    AutoIncrementCounterManager::sharedInstance()->setWithCurrentValue(currentValueIntegerField->clamped(*value),
                                                                       *name);
}

// --- Strip

AutoIncrementCounterMainUI::AutoIncrementCounterMainUI()
    : NiblessViewController(true)
{
    build();
}

AutoIncrementCounterMainUI::~AutoIncrementCounterMainUI()
{
    // Removing the observers keeps the step from calling back into a destroyed strip.
    stopObserving();
}

void AutoIncrementCounterMainUI::stopObserving()
{
    // Tokens belong to the step they came from, so this must run before m_link changes, as
    // installNextTo does.
    if (m_link.step) {
        for (int token : m_tokens)
            m_link.step->removeObserver(token);
    }
    m_tokens.clear();
}

void AutoIncrementCounterMainUI::build()
{
    using A = LayoutAttribute;
    auto* wall = new Wall();
    wall->setObjectName(u"counterStrip"_s);
    wall->setFixedSize(kStripWidth, kStripHeight);
    mainWall = wall;
    // Two content walls: the manual face and the counter face, one shown at a time.
    TabWall* tabs = wall->factory()->tabWall([](LayoutConstraintMaker& m) { m.edges(); });
    tabWall = tabs;
    manualWall = tabs->addContentWall();
    autoIncrementWall = tabs->addContentWall();
    const int top = (kStripHeight - kFieldHeight) / 2;
    // A field of a face: at its left edge, centred in the strip's height.
    const auto fieldPlace = [top](double width) {
        return [top, width](LayoutConstraintMaker& m) {
            m.superview().align(A::Left, A::Left, 0).align(A::Top, A::Top, top);
            m.widthEqual(width).heightEqual(kFieldHeight);
        };
    };

    // Manual face: the start value, the trigger on its drawn segment, the stepper.
    IntegerTextField* field = manualWall->factory()->integerField(0, 0, kLargestStartValue, fieldPlace(73));
    // Named after the parameter it edits, like the panels' other fields.
    field->setObjectName(kStartValueKey);
    field->setAllowedRange(0, kLargestStartValue);
    field->callsReturnKeyFunctionOnTextHasChanged = true;
    field->callsReturnKeyFunctionOnResigningFirstResponder = true;
    // Writes the clamped start value on each change and on leaving the field; text that is no
    // integer writes nothing.
    field->returnKeyActionFunction = [this] {
        const std::optional<qint64> value = startWithValueTextField->integerValue();
        if (value && m_link.write)
            m_link.write(kStartValueKey, startWithValueTextField->clamped(*value));
    };
    startWithValueTextField = field;

    // The trigger of a face on the kit's drawn segment that joins it to the field before it.
    const auto addTrigger = [this, wall](Wall* face, QWidget* before, bool withRightBorder,
                                         const QString& name) {
        Wall* segment =
            face->factory()->subWall(QSizeF(34, kFieldHeight), [before](LayoutConstraintMaker& m) {
                // One point of overlap, so the field's border and the segment's meet as one line.
                m.relation(before).align(A::Left, A::Right, -1).align(A::Top, A::Top, 0);
            });
        // The segment's background is the kit's drawn piece; the right border only where nothing
        // follows it.
        segment->backgroundDrawingFunc = [segment, withRightBorder](QPainter& painter, const QRectF&) {
            drawMiddleBit(painter, *segment, withRightBorder);
        };
        auto* trigger = new TriggerButton();
        segment->factory()->place(trigger, [](LayoutConstraintMaker& m) { m.edges(); });
        trigger->setObjectName(name);
        trigger->setToolTip(QObject::tr("Auto-increment counter"));
        // Each trigger opens the pop-over below itself, or closes it if shown.
        QObject::connect(trigger, &QAbstractButton::clicked, wall, [this, trigger] { togglePopover(trigger); });
        return std::pair{segment, trigger};
    };
    std::tie(fakeButtonWall, triggerButton) = addTrigger(manualWall, field, false, u"triggerButton"_s);

    auto* arrows = new MyStepper();
    // The stepper follows the manual segment, full strip height from the top.
    manualWall->factory()->place(arrows, [segment = fakeButtonWall.data()](LayoutConstraintMaker& m) {
        m.relation(segment).align(A::Left, A::Right, 0);
        m.superview().align(A::Top, A::Top, 0);
        m.widthEqual(19).heightEqual(kStripHeight);
    });
    arrows->setObjectName(u"stepper"_s);
    // The stepper steps this field through its increment and decrement.
    arrows->textField = field;
    stepper = arrows;

    // Counter face: the disabled "auto" field and its trigger.
    auto* autoField = new QLineEdit(
        QObject::tr("auto", "text visible in disabled text field when auto-increment counters are used"));
    autoIncrementWall->factory()->place(autoField, fieldPlace(92));
    autoField->setObjectName(u"autoField"_s);
    // Disabled and read-only: the field only shows its text.
    autoField->setEnabled(false);
    autoField->setReadOnly(true);
    autoField->setToolTip(QObject::tr("Using auto-increment counter mode, click on advanced icon to the right of "
                                      "the label to configure.",
                                      "tool tip"));
    std::tie(fakeButtonWall2, triggerButton2) =
        addTrigger(autoIncrementWall, autoField, true, u"triggerButton2"_s);

    // Manual is the face until refresh reads the step's value.
    tabs->select(manualWall);
}

void AutoIncrementCounterMainUI::installNextTo(QLabel* anchor, const CounterStepLink& link)
{
    // The old step's observers go first, while m_link still names it.
    stopObserving();
    m_link = link;
    popUpWindowController.setStep(link);
    // The strip moves into the label's parent only when it is elsewhere.
    if (anchor && anchor->parentWidget() && mainWall->parentWidget() != anchor->parentWidget())
        mainWall->setParent(anchor->parentWidget());
    if (anchor)
        anchor->setBuddy(startWithValueTextField);
    // Without a step the strip keeps its last values and observes nothing.
    if (!m_link.step)
        return;
    refresh();
    m_tokens.push_back(m_link.step->addObserver(
        kUseCounterKey, [this](const QString&, const QVariant&, const QVariant& value) { showFace(value); }));
    m_tokens.push_back(m_link.step->addObserver(
        kStartValueKey, [this](const QString&, const QVariant&, const QVariant& value) {
            const std::optional<qint64> start = UserDefaults::toInteger(value);
            // Set only when different: a write that echoes the field's own value sets nothing.
            if (start && startWithValueTextField->integerValue() != start)
                startWithValueTextField->setIntegerValue(*start);
        }));
}

void AutoIncrementCounterMainUI::refresh()
{
    if (!m_link.step)
        return;
    // Any whole number of 64 bits loads; a value that is no number leaves the field as it was.
    const std::optional<qint64> start = UserDefaults::toInteger(m_link.step->valueForKey(kStartValueKey));
    if (start && startWithValueTextField->integerValue() != start)
        startWithValueTextField->setIntegerValue(*start);
    showFace(m_link.step->valueForKey(kUseCounterKey));
}

void AutoIncrementCounterMainUI::showFace(const QVariant& useCounter)
{
    tabWall->select(usesCounter(useCounter) ? autoIncrementWall.data() : manualWall.data());
}

void AutoIncrementCounterMainUI::focusNormalInputFieldIfAppropriate()
{
    // Only a flag reading 0 (absent or invalid too) focuses the field; a flag of 2 shows the
    // manual face but focuses nothing.
    if (m_link.step && m_link.step->valueForKey(kUseCounterKey).toLongLong() == 0)
        startWithValueTextField->setFocus(Qt::OtherFocusReason);
}

bool AutoIncrementCounterMainUI::isPopoverShown() const
{
    // A closed popup is hidden, so a frame that still exists counts as shown only while visible.
    return popover && popover->isVisible();
}

void AutoIncrementCounterMainUI::clearPopover()
{
    if (popover) {
        // The content outlives the frame: it is shown again at the next opening.
        if (QWidget* content = popUpWindowController.view(); content && content->parentWidget() == popover)
            content->setParent(nullptr);
        // deleteLater deletes the frame once the current event is handled, not from inside it.
        popover->deleteLater();
    }
    popover = nullptr;
}

void AutoIncrementCounterMainUI::togglePopover(QWidget* relativeTo)
{
    // A second click on a trigger while open closes the pop-over instead of reopening it.
    if (isPopoverShown()) {
        popover->close();
        clearPopover();
        return;
    }
    // A frame left hidden by an outside click is let go before a new one is made.
    clearPopover();
    // A transient frame: a click elsewhere closes it, and the next press opens a new one.
    auto* frame = new QFrame(mainWall, Qt::Popup);
    frame->setObjectName(u"counterPopoverFrame"_s);
    frame->setFrameShape(QFrame::StyledPanel);
    // The click that closes it must not reach the trigger again and reopen it.
    frame->setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // Values are loaded before the content is shown, so it reflects the step as it is now.
    popUpWindowController.prepareForPopover();
    layout->addWidget(popUpWindowController.view());
    // A widget taken out of a parent stays hidden, so the reused content must be shown again.
    popUpWindowController.view()->show();
    popover = frame;
    // Sized first: the position below uses the frame's width.
    frame->adjustSize();
    const QPoint below = relativeTo->mapToGlobal(QPoint(relativeTo->width() / 2, relativeTo->height()));
    // E.g. a 34 by 22 trigger at global (100, 200) gives below = (117, 222); a 200-point-wide
    // frame lands at (17, 224).
    frame->move(below.x() - frame->width() / 2, below.y() + 2);
    frame->show();
    // Focus goes to the current-value field; leaving it stores a typed value through
    // storeCurrentValue.
    popUpWindowController.currentValueIntegerField->setFocus(Qt::PopupFocusReason);
}

} // namespace corvantis
