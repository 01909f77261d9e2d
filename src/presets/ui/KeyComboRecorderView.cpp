/*
 * A shortcut recorder: a box that, once clicked, captures the next key combination typed and
 * reports it. Clicking the wide button calls startRecordingSession, which flips the RecorderState,
 * starts an event monitor and watches the focused window. From then on, handle takes key and mouse
 * events until one of these calls endRecordingSession: a valid combination, Escape, a click, the
 * undo or delete button, or a change of focus. endRecordingSession stops the monitor, stores the
 * combination, calls keyComboChangeClientHandler and flips the state back. Painting reads title(),
 * titleColor() and which icon buttons updateButtonVisibility has shown.
 * KeyComboRecorderViewBinding links the view and a read-write variable in both directions.
 */
#include "presets/ui/KeyComboRecorderView.h"

#include "presets/KeyCombosInUse.h"
#include "presets/KeyEventAdapter.h"
#include "presets/ui/KeyboardShortcutsStyleKit.h"
#include "presets/ui/MenuKeyCombos.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/LocalEventMonitor.h"
#include "toolkit/commons/StraightVariable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QWindow>

#include <cstdio>

namespace corvantis {
namespace {

// Width of each icon button. The wide button gets the rest: 220 - 2 × 18 = 184 at the regular
// size, 150 - 36 = 114 at the small size.
constexpr int kButtonWidth = 18;

// Diagnostic lines go to standard output; nothing reads them.
void debugLine(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString describe(const std::optional<KeyCombo>& keyCombo)
{
    // An absent combination prints as "nil".
    return keyCombo ? keyCombo->description() : QStringLiteral("nil");
}

QString describe(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// The modifier a modifier key holds down, or none for other keys.
Qt::KeyboardModifier modifierOfKey(int key)
{
    // AltGr counts as Alt, and the Super and Hyper keys count as Meta.
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

bool isModifierKey(int key)
{
    // Caps Lock and Num Lock map to no modifier but still count as modifier keys, so handle never
    // tries to build a combination from them.
    return modifierOfKey(key) != Qt::NoModifier || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// The colour mixed towards white on a dark ground, or towards black on a light one, just far enough that
// text in it reads at 4.5:1 on the ground.
QColor readableOn(const QColor& color, const QColor& ground)
{
    // Grounds with relative luminance under 0.18 count as dark and push the colour towards white;
    // other grounds push it towards black.
    const bool darkGround = relativeLuminance(ground) < 0.18;
    const QColor end = darkGround ? QColor(Qt::white) : QColor(Qt::black);
    // Mixes in 5% steps from the colour itself (step 0) to the end colour (step 20). The first mix
    // reaching 4.5:1 is returned, so a colour already readable comes back unchanged. If no mix
    // reaches 4.5:1, the pure end colour is returned.
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(float(color.redF() + (end.redF() - color.redF()) * t),
                                              float(color.greenF() + (end.greenF() - color.greenF()) * t),
                                              float(color.blueF() + (end.blueF() - color.blueF()) * t));
        if (contrastRatio(mixed, ground) >= 4.5)
            return mixed;
    }
    return end;
}

// The icons follow the text colour, as template images do.
QIcon tinted(const QImage& image, const QColor& color)
{
    QImage copy = image;
    QPainter painter(&copy);
    // SourceIn keeps each pixel's alpha and takes the colour from the fill, so only the drawn
    // shape is coloured. The device-independent size covers the whole image at any pixel ratio.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), copy.deviceIndependentSize()), color);
    painter.end();
    return QIcon(QPixmap::fromImage(copy));
}

QToolButton* makeIconButton(QWidget* parent, const QImage& image)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // With no focus, a click on an icon button leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(image.deviceIndependentSize().toSize());
    // Tinted with the parent's ButtonText at creation; changeEvent tints again when the palette
    // changes.
    button->setIcon(tinted(image, parent->palette().color(QPalette::ButtonText)));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

} // namespace

KeyComboRecorderButton::KeyComboRecorderButton(QWidget* parent)
    : QPushButton(parent)
{
    // Flat, so the style draws no button face; the box comes from the view's background drawing.
    setFlat(true);
}

void KeyComboRecorderButton::paintEvent(QPaintEvent* /*event*/)
{
    // The wall behind draws the box; only keyboard focus is shown here.
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = palette().color(QPalette::Highlight);
    ring.setAlphaF(0.6F);
    painter.setPen(QPen(ring, 2));
    // The 1-pixel inset keeps the 2-pixel pen inside the widget, so the ring is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

KeyComboRecorderView::KeyComboRecorderView(Size size, QWidget* parent)
    : Wall(parent)
    , m_size(size)
    , m_isRecording(std::make_shared<StraightVariable<bool>>(false))
{
    // The regular size is 220 × 22; any other Size gives 150 × 20.
    const QSize fixed = size == Size::regular ? QSize(220, 22) : QSize(150, 20);
    setFixedSize(fixed);
    backgroundDrawingFunc = [this](QPainter& painter, const QRectF& bounds) { draw(painter, bounds); };

    m_keyComboButtonBrick = new KeyComboRecorderButton(this);
    // The wide button covers everything left of the two icon buttons and starts a recording when
    // clicked.
    m_keyComboButtonBrick->setGeometry(0, 0, fixed.width() - 2 * kButtonWidth, fixed.height());
    connect(m_keyComboButtonBrick, &QPushButton::clicked, this, [this] { startRecordingSession(); });

    // The monitor receives mouse presses, double clicks, key presses and releases, and shortcut
    // overrides, all routed to handle; startRecordingSession starts it.
    m_localEventMonitor = std::make_unique<LocalEventMonitor>(
        QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::KeyPress,
                            QEvent::KeyRelease, QEvent::ShortcutOverride},
        [this](QObject* receiver, QEvent* event) { return handle(receiver, event); });

    m_undoButtonBrick = makeIconButton(this, KeyboardShortcutsStyleKit::imageOfUndo());
    m_undoButtonBrick->setGeometry(fixed.width() - 2 * kButtonWidth, 0, kButtonWidth, fixed.height());
    connect(m_undoButtonBrick, &QToolButton::clicked, this, [this] { undo(); });
    m_deleteButtonBrick = makeIconButton(this, KeyboardShortcutsStyleKit::imageOfClear());
    m_deleteButtonBrick->setGeometry(fixed.width() - kButtonWidth, 0, kButtonWidth, fixed.height());
    connect(m_deleteButtonBrick, &QToolButton::clicked, this, [this] { deleteKeyCombo(); });

    // Sets no combination at first, so the state can settle on the "does not exist" side, and the
    // icon buttons match the state from the start.
    setCurrentKeyCombo(std::nullopt);
    updateButtonVisibility(m_recorderState);
}

void KeyComboRecorderView::changeEvent(QEvent* event)
{
    Wall::changeEvent(event);
    // Only a palette change retints the icons, keeping them in step with the new text colour.
    if (event->type() == QEvent::PaletteChange) {
        const QColor tint = palette().color(QPalette::ButtonText);
        m_undoButtonBrick->setIcon(tinted(KeyboardShortcutsStyleKit::imageOfUndo(), tint));
        m_deleteButtonBrick->setIcon(tinted(KeyboardShortcutsStyleKit::imageOfClear(), tint));
    }
}

KeyComboRecorderView::~KeyComboRecorderView()
{
    // Drops the focus-window connection startRecordingSession may have made, so its lambda cannot
    // run on a view being destroyed.
    disconnect(m_observerToBeRemoved);
}

void KeyComboRecorderView::setRecorderState(RecorderState state)
{
    // Every state change repaints the title and resets which icon buttons are shown.
    m_recorderState = state;
    update();
    updateButtonVisibility(state);
}

void KeyComboRecorderView::setDisplayTitle(const QString& title)
{
    m_displayTitle = title;
    update();
}

void KeyComboRecorderView::setRecorderEnabled(bool enabled)
{
    m_isEnabled = enabled;
    m_keyComboButtonBrick->setEnabled(enabled);
    update();
    updateButtonVisibility(m_recorderState);
}

void KeyComboRecorderView::setCurrentKeyCombo(const std::optional<KeyCombo>& keyCombo)
{
    m_currentKeyCombo = keyCombo;
    // Only the two not-recording states are switched, so that "exists" tracks whether a
    // combination is set. During a recording the state stays as it is and the view only repaints;
    // the toggle in endRecordingSession picks the right side later.
    if (!keyCombo && m_recorderState == RecorderState::notRecordingPreviousShortcutExists) {
        setRecorderState(RecorderState::notRecordingPreviousShortcutDoesNotExist);
    } else if (keyCombo && m_recorderState == RecorderState::notRecordingPreviousShortcutDoesNotExist) {
        setRecorderState(RecorderState::notRecordingPreviousShortcutExists);
    } else {
        update();
    }
}

bool KeyComboRecorderView::isRecordingState() const
{
    // These three states are the recording ones; the other two are idle.
    return m_recorderState == RecorderState::recordingNoKeyPressedPreviousShortcutDoesNotExist ||
           m_recorderState == RecorderState::recordingNoKeyPressedPreviousShortcutExists ||
           m_recorderState == RecorderState::recordingModifiersDownWaitingForKeyPress;
}

void KeyComboRecorderView::toggleRecorderState()
{
    // Leaving a recording chooses the idle state by whether a combination is set. From idle, the
    // recording state matches the idle side, and the else branch covers
    // notRecordingPreviousShortcutExists. m_isRecording follows each change.
    if (isRecordingState()) {
        setRecorderState(m_currentKeyCombo ? RecorderState::notRecordingPreviousShortcutExists
                                           : RecorderState::notRecordingPreviousShortcutDoesNotExist);
        m_isRecording->setValue(false);
    } else if (m_recorderState == RecorderState::notRecordingPreviousShortcutDoesNotExist) {
        setRecorderState(RecorderState::recordingNoKeyPressedPreviousShortcutDoesNotExist);
        m_isRecording->setValue(true);
    } else {
        setRecorderState(RecorderState::recordingNoKeyPressedPreviousShortcutExists);
        m_isRecording->setValue(true);
    }
}

void KeyComboRecorderView::updateButtonVisibility(RecorderState state)
{
    bool undoShown = false;
    bool deleteShown = false;
    // A disabled recorder shows neither button. Otherwise delete shows when there is something to
    // clear or a fresh recording, and undo shows while a previous combination or held modifiers
    // could be abandoned.
    if (m_isEnabled) {
        switch (state) {
        case RecorderState::recordingNoKeyPressedPreviousShortcutDoesNotExist:
            deleteShown = true;
            break;
        case RecorderState::recordingNoKeyPressedPreviousShortcutExists:
            undoShown = true;
            deleteShown = true;
            break;
        case RecorderState::recordingModifiersDownWaitingForKeyPress:
            undoShown = true;
            break;
        case RecorderState::notRecordingPreviousShortcutDoesNotExist:
            break;
        case RecorderState::notRecordingPreviousShortcutExists:
            deleteShown = true;
            break;
        }
    }
    m_undoButtonBrick->setVisible(undoShown);
    m_deleteButtonBrick->setVisible(deleteShown);
}

void KeyComboRecorderView::startRecordingSession()
{
    if (!m_isEnabled) {
        return;
    }
    // A click during a recording toggles it off, and the session then ends keeping the current
    // combination.
    toggleRecorderState();
    if (!m_isRecording->value()) {
        endRecordingSession(m_currentKeyCombo);
        return;
    }
    m_localEventMonitor->start();
    setDisplayTitle(tr("Type Shortcut"));
    updateButtonVisibility(m_recorderState);
    // Any earlier focus connection is dropped first, so only one observer is live.
    disconnect(m_observerToBeRemoved);
    // Losing the keyboard to another window ends the recording.
    m_observerToBeRemoved =
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            // Focus moving within the recorder's own window is ignored; any other window, or none,
            // ends the session keeping the combination.
            const QWindow* own = window()->windowHandle();
            if (own && focus == own) {
                return;
            }
            debugLine(QStringLiteral("from didResignKeyNotification: endRecordingSession"));
            endRecordingSession(m_currentKeyCombo);
        });
}

void KeyComboRecorderView::endRecordingSession(const std::optional<KeyCombo>& keyCombo)
{
    // The order matters. The monitor is stopped only if a recording is under way, the combination
    // is stored while still in a recording state so the state is left alone, and the client is
    // told. The final toggle then picks the idle state from the new combination. Called when idle,
    // as delete can be, it stores and reports without toggling.
    disconnect(m_observerToBeRemoved);
    if (m_isRecording->value()) {
        m_localEventMonitor->stop();
    }
    debugLine(QStringLiteral("endRecordingSession: ") + describe(keyCombo));
    setCurrentKeyCombo(keyCombo);
    notifyKeyComboChange(keyCombo);
    if (m_isRecording->value()) {
        toggleRecorderState();
    }
}

void KeyComboRecorderView::undo()
{
    // Outside a recording the undo button is hidden, so there is nothing to abandon.
    if (!isRecordingState()) {
        return;
    }
    debugLine(QStringLiteral("from undo(): endRecordingSession"));
    endRecordingSession(m_currentKeyCombo);
}

void KeyComboRecorderView::deleteKeyCombo()
{
    debugLine(QStringLiteral("from delete(): endRecordingSession"));
    // Clearing first moves an idle "exists" state to "does not exist" before the end and the
    // report.
    setCurrentKeyCombo(std::nullopt);
    endRecordingSession(std::nullopt);
}

void KeyComboRecorderView::notifyKeyComboChange(const std::optional<KeyCombo>& keyCombo)
{
    // No handler set means nobody is told.
    if (keyComboChangeClientHandler) {
        keyComboChangeClientHandler(keyCombo);
    }
}

bool KeyComboRecorderView::isValid(const KeyCombo& keyCombo) const
{
    const auto key = keyCombo.key();
    if (!key) {
        return false;
    }
    // F1 to F20 may stand alone. Any other key needs Command, Control or Option; Shift alone is
    // not enough. For example Shift+A is refused, while Control+A goes on to the other checks.
    const bool functionKey = *key >= Key::f1 && *key <= Key::f20;
    const ModifierFlags needed = modifiers::command | modifiers::control | modifiers::option;
    if (!functionKey && (keyCombo.modifiers() & needed) == 0) {
        return false;
    }
    if (systemKeyCombos().contains(keyCombo)) {
        return false;
    }
    // Menu combinations are refused unless acceptKeyCombosAlreadyUsedInMenu is set. The client
    // handler, if any, has the last word.
    if (!acceptKeyCombosAlreadyUsedInMenu && mainMenuKeyCombos().contains(keyCombo)) {
        return false;
    }
    return keyComboValidClientHandler ? keyComboValidClientHandler(keyCombo) : true;
}

bool KeyComboRecorderView::handle(QObject* /*receiver*/, QEvent* event)
{
    // Returning true claims the event; any type not listed is passed on untouched.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut of the window fires while a combination is typed.
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The global position is mapped into this view, the same space as the icon buttons'
        // geometry, since they are its children.
        const QPoint location = mapFromGlobal(mouse->globalPosition()).toPoint();
        debugLine(
            QStringLiteral("mouseLocation: (%1, %2) ownFrame: %3 undoButtonFrame: %4 deleteButtonFrame: %5")
                .arg(location.x())
                .arg(location.y())
                .arg(describe(rect()), describe(m_undoButtonBrick->geometry()),
                     describe(m_deleteButtonBrick->geometry())));
        // A left click inside a visible icon button runs that button's action here.
        if (mouse->button() == Qt::LeftButton && m_undoButtonBrick->isVisible() &&
            m_undoButtonBrick->geometry().contains(location)) {
            undo();
        } else if (mouse->button() == Qt::LeftButton && m_deleteButtonBrick->isVisible() &&
                   m_deleteButtonBrick->geometry().contains(location)) {
            deleteKeyCombo();
        } else {
            // Any other click, on the box too, ends the recording and keeps what there was.
            debugLine(QStringLiteral("from handle -> escaping: endRecordingSession"));
            endRecordingSession(m_currentKeyCombo);
        }
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isModifierKey(key->key())) {
            // The event's modifiers may or may not count the key itself: set it by what happened.
            Qt::KeyboardModifiers held = key->modifiers();
            // The flag for the key itself is set on a press and cleared on a release, whatever the
            // event reports. For example, releasing Shift while Control stays down leaves only
            // Control.
            held.setFlag(modifierOfKey(key->key()), event->type() == QEvent::KeyPress);
            handleModifiers(held);
            return true;
        }
        // Releases of other keys are claimed and ignored; a combination is taken on the press.
        if (event->type() == QEvent::KeyRelease) {
            return true;
        }
        const ModifierFlags flags = keyevents::modifierFlags(key->modifiers());
        const ModifierFlags chosen =
            modifiers::command | modifiers::shift | modifiers::control | modifiers::option;
        const auto code = keyevents::carbonKeyCode(key->nativeScanCode(), key->key(), key->modifiers());
        // Escape ends the session keeping the combination only when no modifier is held.
        // Shift+Escape is instead checked as a combination; Shift alone fails isValid, so it
        // beeps.
        if (code && *code == keys::carbonKeyCode(Key::escape) && (flags & chosen) == 0) {
            debugLine(QStringLiteral("escaping"));
            endRecordingSession(m_currentKeyCombo);
            return true;
        }
        if (code) {
            const KeyCombo keyCombo(*code, modifiers::carbonModifiers(flags));
            if (isValid(keyCombo)) {
                endRecordingSession(keyCombo);
                return true;
            }
        }
        // A key with no key code, or an invalid combination, beeps and the recording goes on.
        QApplication::beep();
        return true;
    }
    default:
        return false;
    }
}

void KeyComboRecorderView::handleModifiers(Qt::KeyboardModifiers held)
{
    // Only Shift, Control, Option and Command count; Caps Lock, for example, is dropped here.
    const ModifierFlags flags = keyevents::modifierFlags(held) & (modifiers::shift | modifiers::control |
                                                                  modifiers::option | modifiers::command);
    if (flags != 0) {
        setRecorderState(RecorderState::recordingModifiersDownWaitingForKeyPress);
        setDisplayTitle(modifiers::desktopText(flags));
    } else {
        // With all modifiers released, the recording returns to its no-key state, whose side
        // depends on whether a combination is set.
        setRecorderState(m_currentKeyCombo
                             ? RecorderState::recordingNoKeyPressedPreviousShortcutExists
                             : RecorderState::recordingNoKeyPressedPreviousShortcutDoesNotExist);
    }
}

std::optional<QString> KeyComboRecorderView::title() const
{
    switch (m_recorderState) {
    case RecorderState::recordingNoKeyPressedPreviousShortcutDoesNotExist:
        //: button label
        return tr("Type Shortcut");
    case RecorderState::recordingNoKeyPressedPreviousShortcutExists:
        //: button label
        return tr("Type New Shortcut");
    case RecorderState::recordingModifiersDownWaitingForKeyPress:
        return m_displayTitle;
    case RecorderState::notRecordingPreviousShortcutDoesNotExist:
        //: button label
        return m_isEnabled ? tr("Click to Record Shortcut") : QString();
    case RecorderState::notRecordingPreviousShortcutExists:
        // An "exists" state with no combination draws nothing.
        if (!m_currentKeyCombo) {
            return std::nullopt;
        }
        return m_currentKeyCombo->desktopText();
    }
    return std::nullopt;
}

QColor KeyComboRecorderView::titleColor() const
{
    const bool dark = isInDarkMode();
    switch (m_recorderState) {
    case RecorderState::notRecordingPreviousShortcutDoesNotExist:
        // The placeholder gray is adjusted against the box fill until it reads at 4.5:1.
        return readableOn(dark ? QColor(Qt::lightGray) : QColor(Qt::darkGray),
                          KeyboardShortcutsStyleKit::boxFillColor(dark, m_isEnabled));
    case RecorderState::notRecordingPreviousShortcutExists:
        if (!m_isEnabled) {
            // A disabled recorder draws its combination in the palette's disabled text colour.
            return palette().color(QPalette::Disabled, QPalette::WindowText);
        }
        // The accent tinted until it reads on the box's gray.
        return readableOn(palette().color(QPalette::Highlight),
                          KeyboardShortcutsStyleKit::boxFillColor(dark, m_isEnabled));
    default:
        return palette().color(QPalette::WindowText);
    }
}

void KeyComboRecorderView::draw(QPainter& painter, const QRectF& bounds) const
{
    const std::optional<QString> text = title();
    if (!text) {
        return;
    }
    // The title is centred in the room the shown buttons leave, so that it never runs under them.
    qreal textWidth = bounds.width();
    if (!m_undoButtonBrick->isHidden() || !m_deleteButtonBrick->isHidden()) {
        textWidth = m_keyComboButtonBrick->width();
        if (m_undoButtonBrick->isHidden()) {
            textWidth += kButtonWidth;
        }
    }
    const QColor color = titleColor();
    namespace kit = KeyboardShortcutsStyleKit;
    // Dark mode, and the regular or small size, choose among four style-kit drawings, all given
    // the same text, colour and width.
    if (isInDarkMode()) {
        const QColor border = kit::disabledBorderDarkModeColor();
        if (m_size == Size::regular) {
            kit::drawBoxDarkModeWithFrame(painter, bounds, border, color, *text, textWidth, m_isEnabled);
        } else {
            kit::drawSmallBoxDarkModeWithFrame(painter, bounds, border, color, *text, textWidth, m_isEnabled);
        }
    } else {
        const QColor border = kit::disabledBorderColor();
        if (m_size == Size::regular) {
            kit::drawBoxWithFrame(painter, bounds, border, color, *text, textWidth, m_isEnabled);
        } else {
            kit::drawSmallBoxWithFrame(painter, bounds, border, color, *text, textWidth, m_isEnabled);
        }
    }
}

KeyComboRecorderViewBinding::KeyComboRecorderViewBinding(
    KeyComboRecorderView* brick, AnyReadWriteVariable<std::optional<KeyCombo>> variable)
    : m_brick(brick)
    , m_variable(std::move(variable))
{
}

KeyComboRecorderViewBinding& KeyComboRecorderViewBinding::bind()
{
    // A binding without a view does nothing.
    if (!m_brick) {
        return *this;
    }
    auto variable = m_variable;
    // The handler writes each recorded or cleared combination into its own copy of the variable.
    m_brick->keyComboChangeClientHandler = [variable](const std::optional<KeyCombo>& keyCombo) mutable {
        variable.setValue(keyCombo);
    };
    // The listener holds a QPointer, so after the view is destroyed a change of the variable is
    // skipped instead of reaching it.
    QPointer<KeyComboRecorderView> brick = m_brick;
    m_variable.addHotListener(
        [brick](const std::optional<KeyCombo>& keyCombo) {
            if (brick) {
                brick->setCurrentKeyCombo(keyCombo);
            }
        },
        m_brick);
    return *this;
}

} // namespace corvantis
