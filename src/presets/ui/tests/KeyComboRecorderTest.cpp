/*
 * Tests the key-combination recorder and the drawing kit behind it, using GoogleTest under Qt.
 * RecorderTest puts a recorder in a shown window, sends it synthetic key and mouse events, and
 * logs every combination its change handler reports. Most tests start recording by clicking the
 * combination box, act, then check the state, title, buttons and that log. Other tests bind the
 * recorder to a variable and measure the contrast of the drawn title. The rest render the style
 * kit's boxes and icons into images and read back gray levels, clipping and icon extent.
 */
#include "presets/ui/KeyComboRecorderView.h"
#include "presets/ui/KeyboardShortcutsStyleKit.h"
#include "presets/ui/MenuKeyCombos.h"
#include "toolkit/SystemAppearance.h"
#include "toolkit/commons/StraightVariable.h"
#include "support/Contrast.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace corvantis;
using State = KeyComboRecorderView::RecorderState;

namespace {

// A recorder in a shown window, with a record of what its change handler was told.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In a 300 by 80 window the recorder sits at 10,10 and elsewhere sits below it at 10,50,
        // so a click on elsewhere lands outside the recorder.
        window = std::make_unique<QWidget>();
        window->resize(300, 80);
        recorder = new KeyComboRecorderView(KeyComboRecorderView::Size::regular, window.get());
        recorder->move(10, 10);
        elsewhere = new QWidget(window.get());
        elsewhere->setGeometry(10, 50, 100, 20);
        // Every report is appended to told, so a test can check both what was reported and how
        // many times.
        recorder->keyComboChangeClientHandler = [this](const std::optional<KeyCombo>& k) {
            told.push_back(k);
        };
        // Shown so that the visibility of the undo and delete buttons means something and focus
        // can move between windows.
        window->show();
    }

    void key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Key events go to the window, not the recorder; the tests show the recorder still
        // receives them while it records.
        QKeyEvent event(type, qtKey, modifiers);
        QApplication::sendEvent(window.get(), &event);
    }
    void press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A press followed by a release with the same modifiers, as one keystroke.
        key(QEvent::KeyPress, qtKey, modifiers);
        key(QEvent::KeyRelease, qtKey, modifiers);
    }
    void click(QWidget* target, QPoint at = {2, 2})
    {
        // Only a press is sent, with no release; the point defaults to 2,2 in the target and its
        // global point is mapped from it.
        const QPointF global = target->mapToGlobal(QPointF(at));
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void expectShown(State state, const QString& title, bool undo, bool del)
    {
        EXPECT_EQ(recorder->recorderState(), state);
        EXPECT_EQ(recorder->title().value_or(QStringLiteral("<none>")), title);
        EXPECT_EQ(recorder->undoButtonBrick()->isVisible(), undo) << title.toStdString();
        EXPECT_EQ(recorder->deleteButtonBrick()->isVisible(), del) << title.toStdString();
    }

    std::unique_ptr<QWidget> window;
    KeyComboRecorderView* recorder = nullptr;
    QWidget* elsewhere = nullptr;
    std::vector<std::optional<KeyCombo>> told;
    // K with command, which the recorder shows as "Ctrl+K".
    const KeyCombo cmdK{Key::k, modifiers::command};
};

TEST_F(RecorderTest, RecordingShowsModifiersAndEndsWithTheFirstValidCombination)
{
    expectShown(State::notRecordingPreviousShortcutDoesNotExist, QStringLiteral("Click to Record Shortcut"),
                false, false);
    recorder->keyComboButtonBrick()->click();
    EXPECT_TRUE(recorder->isRecording()->value());
    expectShown(State::recordingNoKeyPressedPreviousShortcutDoesNotExist, QStringLiteral("Type Shortcut"),
                false, true);

    // The Ctrl press carries no modifier yet, while the Alt press carries Ctrl, as a second key
    // held down would.
    key(QEvent::KeyPress, Qt::Key_Control);
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier);
    expectShown(State::recordingModifiersDownWaitingForKeyPress, QStringLiteral("Ctrl+Alt"), true, false);
    // Release events carry the modifier being let go; it counts as released all the same.
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(recorder->title(), QStringLiteral("Ctrl"));
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    expectShown(State::recordingNoKeyPressedPreviousShortcutDoesNotExist, QStringLiteral("Type Shortcut"),
                false, true);

    // Refused: no modifier, shift alone.
    press(Qt::Key_K);
    // K alone and Shift+K are both refused, so recording goes on and nothing is reported.
    press(Qt::Key_K, Qt::ShiftModifier);
    EXPECT_TRUE(recorder->isRecording()->value());
    EXPECT_TRUE(told.empty());

    // The first accepted combination ends recording and is reported exactly once; Ctrl on the
    // keyboard is recorded as command.
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(recorder->isRecording()->value());
    EXPECT_EQ(recorder->currentKeyCombo(), cmdK);
    EXPECT_EQ(told, (std::vector<std::optional<KeyCombo>>{cmdK}));
    expectShown(State::notRecordingPreviousShortcutExists, QStringLiteral("Ctrl+K"), false, true);

    // With a combination before, the prompt asks for a new one; modifiers let go bring it back.
    recorder->keyComboButtonBrick()->click();
    expectShown(State::recordingNoKeyPressedPreviousShortcutExists, QStringLiteral("Type New Shortcut"), true,
                true);
    // Shift pressed and released on its own does not change the state.
    key(QEvent::KeyPress, Qt::Key_Shift);
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(recorder->recorderState(), State::recordingNoKeyPressedPreviousShortcutExists);

    // A function key needs no modifier.
    press(Qt::Key_F5);
    // F5 is accepted with no modifier, so its combination holds modifiers 0.
    EXPECT_EQ(recorder->currentKeyCombo(), KeyCombo(Key::f5, 0));
    expectShown(State::notRecordingPreviousShortcutExists, QStringLiteral("F5"), false, true);
}

TEST_F(RecorderTest, EscapeClicksAndUndoKeepTheCombinationOnlyDeleteRemovesIt)
{
    recorder->setCurrentKeyCombo(cmdK);
    // Only recording reports a change; setCurrentKeyCombo does not call the handler.
    EXPECT_TRUE(told.empty()) << "setting the combination tells nobody";

    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // Each ending runs on a fresh recording session, and every ending must stop recording, keep
    // cmdK and report it once.
    const std::vector<Case> endings{
        {"escape", [&] { press(Qt::Key_Escape); }},
        {"click elsewhere", [&] { click(elsewhere); }},
        {"click on the box", [&] { click(recorder->keyComboButtonBrick()); }},
        {"undo", [&] { click(recorder, recorder->undoButtonBrick()->geometry().center()); }},
    };
    for (const Case& ending : endings) {
        told.clear();
        recorder->keyComboButtonBrick()->click();
        ASSERT_TRUE(recorder->isRecording()->value()) << ending.name;
        ending.act();
        EXPECT_FALSE(recorder->isRecording()->value()) << ending.name;
        EXPECT_EQ(recorder->currentKeyCombo(), cmdK) << ending.name;
        EXPECT_EQ(told, (std::vector<std::optional<KeyCombo>>{cmdK})) << ending.name;
    }

    // Undo while idle does nothing.
    told.clear();
    recorder->undo();
    EXPECT_TRUE(told.empty());

    // Escape with option held is a combination like any other.
    recorder->keyComboButtonBrick()->click();
    // Escape ends recording only when no modifier is held; with Alt it is recorded as escape with
    // option.
    press(Qt::Key_Escape, Qt::AltModifier);
    EXPECT_EQ(recorder->currentKeyCombo(), KeyCombo(Key::escape, modifiers::option));

    told.clear();
    recorder->keyComboButtonBrick()->click();
    // The delete button, clicked during a recording, removes the combination and reports nullopt,
    // and the box goes back to its empty prompt.
    click(recorder, recorder->deleteButtonBrick()->geometry().center());
    EXPECT_EQ(recorder->currentKeyCombo(), std::nullopt);
    EXPECT_EQ(told, (std::vector<std::optional<KeyCombo>>{std::nullopt}));
    expectShown(State::notRecordingPreviousShortcutDoesNotExist, QStringLiteral("Click to Record Shortcut"),
                false, false);
}

TEST_F(RecorderTest, AnotherWindowTakingTheKeyboardEndsTheRecordingAndKeepsTheCombination)
{
    // The test window must hold the keyboard first, so that activating another window below is a
    // real change of focus.
    window->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
    recorder->setCurrentKeyCombo(cmdK);
    recorder->keyComboButtonBrick()->click();
    ASSERT_TRUE(recorder->isRecording()->value());

    // other is a separate top-level window; activating it takes the focus window away from the
    // recorder's window.
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), other.windowHandle());
    EXPECT_FALSE(recorder->isRecording()->value());
    EXPECT_EQ(recorder->currentKeyCombo(), cmdK);
    EXPECT_EQ(told, (std::vector<std::optional<KeyCombo>>{cmdK}));
}

TEST_F(RecorderTest, CombinationsOfTheMainMenuAndThoseTheOwnerRefusesAreRejected)
{
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Preferences"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QMenu* sub = file->addMenu(QStringLiteral("More"));
    sub->addAction(QStringLiteral("K"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // Shortcuts are collected from submenus too, in menu order: Ctrl+, from File, then Ctrl+K from
    // More.
    EXPECT_EQ(mainMenuKeyCombos(), (QList<KeyCombo>{KeyCombo(Key::comma, modifiers::command), cmdK}));

    recorder->keyComboButtonBrick()->click();
    // Ctrl+K is used by the menu, so it is refused and recording goes on.
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(recorder->isRecording()->value());

    // The owner's check runs on each candidate, so refusing J keeps the recording going.
    recorder->keyComboValidClientHandler = [](const KeyCombo& k) { return k.key() != Key::j; };
    press(Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(recorder->isRecording()->value());

    // With menu combinations allowed, Ctrl+K is accepted although the menu uses it; the owner's
    // check still lets K through.
    recorder->acceptKeyCombosAlreadyUsedInMenu = true;
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(recorder->currentKeyCombo(), cmdK);
}

TEST_F(RecorderTest, ADisabledRecorderShowsNothingAndDoesNotStart)
{
    recorder->setRecorderEnabled(false);
    // A disabled recorder shows an empty title and neither button, and startRecordingSession
    // leaves it idle.
    expectShown(State::notRecordingPreviousShortcutDoesNotExist, QString(), false, false);
    recorder->startRecordingSession();
    EXPECT_FALSE(recorder->isRecording()->value());
    recorder->setCurrentKeyCombo(cmdK);
    expectShown(State::notRecordingPreviousShortcutExists, QStringLiteral("Ctrl+K"), false, false);
    // The title is drawn in the palette's disabled window-text colour.
    EXPECT_EQ(recorder->titleColor(), recorder->palette().color(QPalette::Disabled, QPalette::WindowText));
}

// The recorded combination and the prompt without one read at 4.5:1 on the box, light and dark.
TEST_F(RecorderTest, TheTitleReadsOnTheBoxInBothAppearances)
{
    for (const bool dark : {false, true}) {
        // The appearance is changed on a shared singleton, so the line after the loops sets it
        // back to light for the tests that follow.
        MacOSVersion::singleton().setAppearanceSetting(dark ? AppearanceSetting::dark
                                                            : AppearanceSetting::light);
        for (const std::optional<KeyCombo>& combo :
             {std::optional<KeyCombo>(cmdK), std::optional<KeyCombo>()}) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (combo ? "with a combination" : "without"));
            recorder->setCurrentKeyCombo(combo);
            const QImage drawn = recorder->grab().toImage();
            const QColor fill = KeyboardShortcutsStyleKit::boxFillColor(dark, true);
            // Inside the box's outline, left of the buttons.
            const QRect title = recorder->rect().adjusted(3, 3, -2 * 18, -3);
            EXPECT_GE(test::strongestContrast(drawn, title, fill), 4.5);
        }
    }
    MacOSVersion::singleton().setAppearanceSetting(AppearanceSetting::light);
}

TEST_F(RecorderTest, TheBindingShowsTheVariableAndWritesWhatIsRecorded)
{
    auto variable = std::make_shared<StraightVariable<std::optional<KeyCombo>>>(std::nullopt);
    int writes = 0;
    // The cold listener counts each change of the variable, so setValue counts 1 by itself and any
    // write back from the recorder would make it 2.
    variable->addColdListener([&](const std::optional<KeyCombo>&) { ++writes; });
    KeyComboRecorderViewBinding binding(recorder, AnyReadWriteVariable<std::optional<KeyCombo>>(variable));
    binding.bind();

    variable->setValue(cmdK);
    EXPECT_EQ(recorder->recorderState(), State::notRecordingPreviousShortcutExists);
    EXPECT_EQ(writes, 1) << "showing the value writes nothing back";

    recorder->keyComboButtonBrick()->click();
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Shift+F on the keyboard reaches the variable as F with command and shift.
    EXPECT_EQ(variable->value(), KeyCombo(Key::f, modifiers::command | modifiers::shift));
}

// The drawing, read back from rendered images.
QImage render(int width, int height, const std::function<void(QPainter&)>& draw)
{
    // Premultiplied ARGB cleared to transparent, so unpainted pixels keep alpha 0, which the icon
    // test counts on.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    YUpPainterScope yUp(painter, height);
    draw(painter);
    return image;
}

TEST(KeyboardShortcutsStyleKit, BoxesUseTheirGrayLevels)
{
    namespace kit = KeyboardShortcutsStyleKit;
    using Draw =
        void (*)(QPainter&, const QRectF&, const QColor&, const QColor&, const QString&, qreal, bool);
    struct Case {
        Draw draw;
        int height;
        QColor border;
        bool enabled;
        int stroke;
        int fill;
    };
    // Each case gives a drawing function, the box height, the enabled flag and the gray levels
    // expected at the left edge and at the centre. For the same function the flag alone changes
    // the levels, 189 and 255 against 217 and 250.
    const Case cases[] = {
        {kit::drawBoxWithFrame, 22, kit::disabledBorderColor(), true, 189, 255},
        {kit::drawBoxWithFrame, 22, kit::disabledBorderColor(), false, 217, 250},
        {kit::drawSmallBoxWithFrame, 20, kit::disabledBorderColor(), true, 189, 255},
        {kit::drawBoxDarkModeWithFrame, 22, kit::disabledBorderDarkModeColor(), true, 120, 87},
        {kit::drawSmallBoxDarkModeWithFrame, 20, kit::disabledBorderDarkModeColor(), false, 74, 59},
    };
    for (const Case& c : cases) {
        const QImage image = render(220, c.height, [&](QPainter& p) {
            c.draw(p, QRectF(0, 0, 220, c.height), c.border, Qt::black, QString(), 220, c.enabled);
        });
        // The stroke is read at column 0 and the fill at column 110, both on the middle row; red
        // equal to blue at the edge means the stroke is gray.
        const QColor edge = image.pixelColor(0, c.height / 2);
        const QColor inside = image.pixelColor(110, c.height / 2);
        EXPECT_NEAR(edge.red(), c.stroke, 1);
        EXPECT_EQ(edge.red(), edge.blue());
        EXPECT_NEAR(inside.red(), c.fill, 1);
    }
}

TEST(KeyboardShortcutsStyleKit, ATitleWiderThanItsAreaIsClipped)
{
    const QImage image = render(220, 22, [](QPainter& p) {
        // The title is drawn in red with a title width of 60, inside a box 220 wide.
        KeyboardShortcutsStyleKit::drawBoxWithFrame(p, QRectF(0, 0, 220, 22), QColor(), Qt::red,
                                                    QStringLiteral("A rather long title that does not fit"),
                                                    60, true);
    });
    // A column counts as red when any of its 22 pixels has red above green by more than 40, so
    // gray frame and fill pixels never count.
    auto reddish = [&](int x) {
        for (int y = 0; y < 22; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 40)
                return true;
        }
        return false;
    };
    bool inside = false;
    // Columns 0 to 59 must show red and columns 61 to 218 none; columns 60 and 219 are left out of
    // both checks.
    for (int x = 0; x < 60; ++x)
        inside = inside || reddish(x);
    bool outside = false;
    for (int x = 61; x < 219; ++x)
        outside = outside || reddish(x);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
}

TEST(KeyboardShortcutsStyleKit, IconsFitTheirFrameByTheResizingBehaviour)
{
    // Returns the first and last columns holding any alpha; when nothing is painted the pair stays
    // 36, -1.
    auto paintedColumns = [](int resizing) {
        const QImage image = render(36, 20, [&](QPainter& p) {
            KeyboardShortcutsStyleKit::drawClearWithFrame(p, QRectF(0, 0, 36, 20), resizing);
        });
        int first = 36;
        int last = -1;
        for (int x = 0; x < 36; ++x)
            for (int y = 0; y < 20; ++y)
                if (image.pixelColor(x, y).alpha() > 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair(first, last);
    };
    const auto fit = paintedColumns(static_cast<int>(ResizingBehavior::AspectFit));
    const auto stretched = paintedColumns(static_cast<int>(ResizingBehavior::Stretch));
    // In a 36 by 20 frame the aspect-fit icon stays within columns 9 to 26, and the stretched icon
    // reaches further on both sides.
    EXPECT_GE(fit.first, 9);
    EXPECT_LE(fit.second, 26);
    EXPECT_LT(stretched.first, fit.first);
    EXPECT_GT(stretched.second, fit.second);
    EXPECT_EQ(paintedColumns(4), std::pair(36, -1)) << "a raw value above 3 draws nothing";

    // The same address on both calls: the image is kept, not built again.
    EXPECT_EQ(&KeyboardShortcutsStyleKit::imageOfUndo(), &KeyboardShortcutsStyleKit::imageOfUndo());
    EXPECT_EQ(KeyboardShortcutsStyleKit::imageOfClear().deviceIndependentSize(), QSizeF(18, 20));
    // The character in front of "F5" is removed from the drawable title.
    EXPECT_EQ(KeyboardShortcutsStyleKit::drawableTitle(QString(QChar(0xF860)) + QStringLiteral("F5")),
              QStringLiteral("F5"));
}

} // namespace
