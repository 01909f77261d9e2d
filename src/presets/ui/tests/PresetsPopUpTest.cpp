/*
 * Tests the presets pop-up with GoogleTest and QTest, on top of PresetsUiFixture, which supplies
 * the store, a window with an action list and helpers such as putPresets, click and pressKey.
 * PopUpTest builds a controller on that store that reads its scope from a scope field and writes
 * it back there, counting writes, so each test can see what closing the pop-up saved. The tests
 * advance the countdown by hand with countdownTick and choose rows and scope items. They also
 * check the layout, contrast and focus order, and where placement puts the window.
 */
#include "presets/ui/PresetsPopUpMenu.h"
#include "presets/ui/tests/PresetsUiTestSupport.h"
#include "toolkit/Buttons.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/ProgramStyle.h"
#include "toolkit/SystemAppearance.h"
#include "toolkit/tests/LayoutIssues.h"

#include "support/Contrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;
using Scope = PresetsPopUpMenuController::Scope;

namespace {

class PopUpTest : public PresetsUiFixture {
protected:
    void SetUp() override
    {
        PresetsUiFixture::SetUp();
        popUp = std::make_unique<PresetsPopUpMenuController>(*store);
        // The controller reads its scope from scope and writes it back there; each write adds one
        // to scopeWrites, so a test sees both the saved scope and how often it was saved.
        popUp->readScope = [this] { return scope; };
        popUp->writeScope = [this](const Scope& s) {
            scope = s;
            ++scopeWrites;
        };
    }

    void TearDown() override
    {
        // The controller is destroyed before the fixture tears down, because it was built on the
        // fixture's store.
        popUp.reset();
        PresetsUiFixture::TearDown();
    }

    [[nodiscard]] int scopeIndex() const
    {
        const QAction* item = popUp->scopePopup()->selectedItem();
        // Each item of the scope pop-up carries its index as a tag; -1 means nothing is selected.
        return item != nullptr ? int(MenuButton::tag(item)) : -1;
    }

    // Chooses an item of the scope pop-up as its menu does.
    void chooseScope(int index) const { popUp->scopePopup()->itemWithTag(index)->trigger(); }

    [[nodiscard]] bool confirmationDefault() const
    {
        // Reads the saved confirmation setting; it also gives true when the setting was never
        // written.
        return UserDefaults::standard().boolValue(
            QStringLiteral("shouldShowConfirmationDialogForPresetsMode"), true);
    }

    Scope scope;
    int scopeWrites = 0;
    std::unique_ptr<PresetsPopUpMenuController> popUp;
};

TEST_F(PopUpTest, CountdownTitlesAndRestarts)
{
    // prepareDisplay starts the countdown, and at its first value the button reads just
    // "Continue".
    popUp->prepareDisplay();
    EXPECT_TRUE(popUp->isCountingDown());
    EXPECT_EQ(popUp->continueButton()->text(), QStringLiteral("Continue"));
    // Seven ticks take the countdown from 10 to 3.
    for (int i = 0; i < 7; ++i) {
        popUp->countdownTick();
    }
    EXPECT_EQ(popUp->continueButton()->text(), QStringLiteral("Continue (3 seconds)"));

    // The confirmation box leaves the countdown alone; the scope and the subfolders box restart it.
    QTest::mouseClick(popUp->interactiveCheckbox(), Qt::LeftButton);
    EXPECT_EQ(popUp->continueCountdownSeconds(), 3);
    QTest::keyClick(popUp->scopePopup(), Qt::Key_Down);
    EXPECT_EQ(popUp->continueCountdownSeconds(), 10);
    EXPECT_EQ(popUp->continueButton()->text(), QStringLiteral("Continue"));
    popUp->countdownTick();
    QTest::keyClick(popUp->scopePopup(), Qt::Key_Down);
    // After one tick, the second Down lands on index 2, folders only, and restarts the countdown
    // once more.
    EXPECT_EQ(scopeIndex(), 2);
    EXPECT_EQ(popUp->continueCountdownSeconds(), 10);
    popUp->countdownTick();
    QTest::mouseClick(popUp->subfoldersCheckbox(), Qt::LeftButton);
    EXPECT_EQ(popUp->continueCountdownSeconds(), 10);

    // After the subfolders restart, nine ticks leave 1 second and the tenth closes the window.
    // Presets mode stays off, and the scope is saved once with folders and without files, as index
    // 2 gives.
    for (int i = 0; i < 9; ++i) {
        popUp->countdownTick();
    }
    EXPECT_EQ(popUp->continueButton()->text(), QStringLiteral("Continue (1 seconds)"));
    EXPECT_TRUE(popUp->window()->isVisible());
    popUp->countdownTick();
    EXPECT_FALSE(popUp->window()->isVisible());
    EXPECT_FALSE(popUp->isCountingDown());
    EXPECT_FALSE(popUp->shouldContinueExecutingInPresetsMode);
    EXPECT_EQ(scopeWrites, 1);
    EXPECT_FALSE(scope.processFiles);
    EXPECT_TRUE(scope.processFolders);
}

// The scope pop-up's first item from the global settings, and what each item writes back.
TEST_F(PopUpTest, ScopeIndexFromAndToTheSettings)
{
    struct Case {
        bool files;
        bool folders;
        int index;
    };
    // Files only gives index 0 and folders only gives 2; both and neither give 1. The subfolders
    // flag is set equal to files here, and the box must follow it.
    for (const Case& c :
         {Case{true, false, 0}, Case{true, true, 1}, Case{false, false, 1}, Case{false, true, 2}}) {
        scope = Scope{c.files, c.folders, c.files};
        popUp->prepareDisplay();
        EXPECT_EQ(scopeIndex(), c.index) << c.files << c.folders;
        EXPECT_EQ(popUp->subfoldersCheckbox()->isChecked(), c.files);
        // Each round is closed with continueAndClose, so the next prepareDisplay starts again.
        popUp->continueAndClose();
    }
    // Index 0 writes files only, 1 writes both and 2 writes folders only. The subfolders box
    // starts checked and is clicked off, so every write has subfolders false.
    const Scope written[] = {{true, false, false}, {true, true, false}, {false, true, false}};
    for (int index = 0; index < 3; ++index) {
        scope = Scope{false, false, true};
        popUp->prepareDisplay();
        popUp->window()->show();
        chooseScope(index);
        QTest::mouseClick(popUp->subfoldersCheckbox(), Qt::LeftButton);
        popUp->continueAndClose();
        EXPECT_EQ(scope.processFiles, written[index].processFiles) << index;
        EXPECT_EQ(scope.processFolders, written[index].processFolders) << index;
        EXPECT_FALSE(scope.processSubfolders);
    }
}

TEST_F(PopUpTest, EscapeAndContinueWriteBackWithoutChoosing)
{
    putPresets({QStringLiteral("Work")});
    popUp->prepareDisplay();
    // Never written: the confirmation box starts off.
    EXPECT_FALSE(popUp->interactiveCheckbox()->isChecked());
    // Clicking checks the box. Escape then closes the window and still saves the box and the scope
    // once, but applies no preset, so the action list keeps its marker.
    popUp->interactiveCheckbox()->click();
    pressKey(popUp->window(), Qt::Key_Escape);
    EXPECT_FALSE(popUp->window()->isVisible());
    EXPECT_TRUE(confirmationDefault());
    EXPECT_EQ(scopeWrites, 1);
    EXPECT_FALSE(popUp->shouldContinueExecutingInPresetsMode);
    EXPECT_EQ(window.actionList.value(QStringLiteral("marker")), QStringLiteral("current"));

    popUp->prepareDisplay();
    // The box comes back checked, which shows that Escape saved it.
    EXPECT_TRUE(popUp->interactiveCheckbox()->isChecked());
    popUp->interactiveCheckbox()->click();
    // Unchecking the box and pressing Continue saves false and the scope a second time; no preset
    // was chosen, so presets mode stays off.
    click(popUp->continueButton());
    EXPECT_FALSE(confirmationDefault());
    EXPECT_EQ(scopeWrites, 2);
    EXPECT_FALSE(popUp->shouldContinueExecutingInPresetsMode);

    // Return and Enter press "Continue".
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        popUp->prepareDisplay();
        popUp->window()->show();
        pressKey(popUp->window(), key);
        EXPECT_FALSE(popUp->window()->isVisible()) << key;
        EXPECT_FALSE(popUp->isCountingDown());
    }
    // Return and Enter each save the scope once more: 2 + 2 = 4.
    EXPECT_EQ(scopeWrites, 4);
}

TEST_F(PopUpTest, ClickingARowAppliesItAndOnlyAnAppliedPresetEntersPresetsMode)
{
    putPresets({QStringLiteral("Work"), QStringLiteral("Home")});
    popUp->prepareDisplay();
    QList<PresetsMenuItemWall*> rows = popUp->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->label()->text(), QStringLiteral("Home"));
    // The pointer over a row highlights it, and leaving draws the plain background again.
    const QPoint beside(rows[1]->width() - 20, 12);
    const QColor plain = rows[1]->grab().toImage().pixelColor(beside);
    // Enter and leave events are sent directly, so the highlight must follow mouseIsOver without a
    // real pointer.
    QEnterEvent enter(beside, beside, rows[1]->mapToGlobal(QPointF(beside)));
    QCoreApplication::sendEvent(rows[1], &enter);
    EXPECT_TRUE(rows[1]->mouseIsOver());
    EXPECT_NE(rows[1]->grab().toImage().pixelColor(beside), plain);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rows[1], &leave);
    EXPECT_EQ(rows[1]->grab().toImage().pixelColor(beside), plain);
    // Clicking the row applies its preset, which sets the action list's marker to "Home" and turns
    // presets mode on.
    click(rows[1]);
    EXPECT_TRUE(popUp->shouldContinueExecutingInPresetsMode);
    EXPECT_EQ(window.actionList.value(QStringLiteral("marker")), QStringLiteral("Home"));

    // A later showing starts without a choice; a preset that cannot be read never enters presets mode.
    popUp->prepareDisplay();
    EXPECT_FALSE(popUp->shouldContinueExecutingInPresetsMode);
    rows = popUp->rows();
    // The first row's file is deleted after the rows are built. Clicking that row then closes the
    // window but leaves presets mode off.
    QFile::remove(rows[0]->preset()->path());
    click(rows[0]);
    EXPECT_FALSE(popUp->shouldContinueExecutingInPresetsMode);
    EXPECT_FALSE(popUp->window()->isVisible());
}

// The content stands on a wall filled by the bricks factory. With presets and without, light and dark,
// the layout validator finds nothing in it or in its rows, and the controls keep their places: the title
// and the confirmation box centred, the scope row 8 points apart, "Continue" across the bottom. A long
// preset name widens the window; the subfolders box, not the pop-up, takes the room.
TEST_F(PopUpTest, TheContentPassesTheLayoutValidatorAndKeepsItsPlaces)
{
    // Runs once without presets, then once with a short name and a very long one.
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "no presets" : "presets");
        if (!empty) {
            putPresets(
                {QStringLiteral("Work"),
                 QStringLiteral("Holiday photos from the summer, sorted by the date they were taken")});
        }
        popUp->prepareDisplay();
        popUp->window()->show();
        inLightAndDark([&](bool dark) {
            // layoutIssues checks the main wall and each row separately, in light and in dark.
            QStringList issues = layoutIssues(popUp->mainWall());
            for (PresetsMenuItemWall* row : popUp->rows()) {
                issues += layoutIssues(row);
            }
            EXPECT_TRUE(issues.isEmpty())
                << (dark ? "dark: " : "light: ") << issues.join(u"; ").toStdString();
        });

        const int width = popUp->mainWall()->width();
        // The first QLabel found in the main wall is taken as the title.
        const QRect title = popUp->mainWall()->findChild<QLabel*>()->geometry();
        EXPECT_NEAR(title.center().x(), width / 2, 1);
        EXPECT_EQ(title.top(), 8);
        const QRect scopeButton = popUp->scopePopup()->geometry();
        const QRect subfolders = popUp->subfoldersCheckbox()->geometry();
        // The subfolders box starts 8 after the scope button and ends 8 before the right edge; the
        // +1 is needed because QRect::right is the last pixel inside.
        EXPECT_EQ(subfolders.left(), scopeButton.right() + 1 + 8);
        EXPECT_EQ(subfolders.right() + 1, width - 8);
        EXPECT_NEAR(subfolders.center().y(), scopeButton.center().y(), 1);
        EXPECT_EQ(scopeButton.width(), popUp->scopePopup()->sizeHint().width());
        EXPECT_NEAR(popUp->interactiveCheckbox()->geometry().center().x(), width / 2, 1);
        const QRect continueButton = popUp->continueButton()->geometry();
        // Continue spans the width with 8 on each side and ends 8 above the bottom.
        EXPECT_EQ(continueButton, QRect(8, continueButton.top(), width - 16, continueButton.height()));
        EXPECT_EQ(continueButton.bottom() + 1, popUp->mainWall()->height() - 8);
        // The list is hidden exactly when there are no presets.
        EXPECT_EQ(popUp->rowsScroller()->isHidden(), empty);
        if (empty) {
            EXPECT_TRUE(popUp->rows().isEmpty());
            // Half points of the centred rows round either way.
            EXPECT_NEAR(scopeButton.top(), title.bottom() + 1 + 16, 1);
            continue;
        }
        const QRect list = popUp->rowsScroller()->geometry();
        // The list sits 8 below the title and is the width less 16, and the scope row sits 8 below
        // the list.
        EXPECT_EQ(list, QRect(8, title.bottom() + 1 + 8, width - 16, list.height()));
        EXPECT_NEAR(scopeButton.top(), list.bottom() + 1 + 8, 1);
        for (PresetsMenuItemWall* row : popUp->rows()) {
            // Each row is 24 high and puts its label 28 from its left.
            EXPECT_EQ(row->size(), QSize(list.width(), 24));
            EXPECT_EQ(row->label()->geometry().left(), 28);
        }
        // The long label needs more than 16 of margins plus 28 of indent plus its size hint. The
        // extra room goes to the subfolders box, which grows past its size hint while the scope
        // button keeps its own.
        EXPECT_GT(width, 16 + 28 + popUp->rows().last()->label()->sizeHint().width());
        EXPECT_GT(subfolders.width(), popUp->subfoldersCheckbox()->sizeHint().width());
    }
}

// The keyboard walks the scope, the two boxes and "Continue"; the list of rows takes no stop. Space
// uses the focused control.
// With the program's style the pop-up's check boxes stand out from its ground, light and dark, checked
// or not.
TEST_F(PopUpTest, TheCheckBoxesStandOutFromTheGroundInBothAppearances)
{
    // The application palette is saved here and restored after the loops.
    const QPalette before = QApplication::palette();
    QApplication::setStyle(makeProgramStyle());
    popUp->prepareDisplay();
    popUp->window()->show();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        for (const bool on : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (on ? ", on" : ", off"));
            popUp->interactiveCheckbox()->setChecked(on);
            QApplication::processEvents();
            const QImage picture = popUp->window()->grab().toImage();
            QCheckBox& box = *popUp->interactiveCheckbox();
            QStyleOptionButton option;
            option.initFrom(&box);
            // The style's indicator rectangle is moved into window coordinates. Contrast is
            // measured there against the window colour, and 3.0 is needed.
            const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
            const QRect area = indicator.translated(box.mapTo(popUp->window(), QPoint()));
            const QColor ground = popUp->window()->palette().color(QPalette::Window);
            EXPECT_GE(strongestContrast(picture, area, ground), 3.0);
        }
    }
    QApplication::setPalette(before);
    // Fusion is set back so that the program's style set above does not stay for the tests that
    // follow.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

TEST_F(PopUpTest, TabWalksTheControlsAndSpaceUsesThem)
{
    putPresets({QStringLiteral("Work")});
    popUp->prepareDisplay();
    popUp->window()->activateWindow();
    // The window must be active before focus and Tab can be checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(popUp->window()));
    // The fifth stop repeats the first, so Tab from Continue wraps to the scope pop-up, and the
    // list of rows is never a stop.
    const QList<QWidget*> stops = {popUp->scopePopup(), popUp->subfoldersCheckbox(),
                                   popUp->interactiveCheckbox(), popUp->continueButton(),
                                   popUp->scopePopup()};
    EXPECT_EQ(QApplication::focusWidget(), stops.first());
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stops[i]) << i;
    }
    // Tab moves focus to the subfolders box, where Space checks it. Space on Continue then closes
    // the window and saves processSubfolders true.
    QTest::keyClick(popUp->scopePopup(), Qt::Key_Tab);
    QTest::keyClick(popUp->subfoldersCheckbox(), Qt::Key_Space);
    EXPECT_TRUE(popUp->subfoldersCheckbox()->isChecked());
    popUp->continueButton()->setFocus();
    QTest::keyClick(popUp->continueButton(), Qt::Key_Space);
    EXPECT_FALSE(popUp->window()->isVisible());
    EXPECT_TRUE(scope.processSubfolders);
}

TEST_F(PopUpTest, ALongListScrollsAndContinueStaysOnTheScreen)
{
    // A short list is shown whole, without a scroll bar.
    putPresets({QStringLiteral("Work"), QStringLiteral("Home")});
    popUp->prepareDisplay();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popUp->rowsScroller()->verticalScrollBar()->isVisible());
    // With no scrolling, the list's height matches its content's size hint, within 1.
    EXPECT_NEAR(popUp->rowsScroller()->height(), popUp->rowsScroller()->widget()->sizeHint().height(), 1);

    QStringList names;
    for (int i = 1; i <= 60; ++i) {
        // Names are padded to two digits, "Preset 01" to "Preset 60", so their order as text
        // matches their numbers.
        names += QStringLiteral("Preset %1").arg(i, 2, 10, QLatin1Char('0'));
    }
    putPresets(names);
    popUp->prepareDisplay();
    // Shown by the modal loop from the second showing on.
    popUp->window()->show();
    const QRect screen = popUp->window()->screen()->availableGeometry();
    // Sixty rows at 26 each cannot fit on the screen, so the list has to scroll.
    ASSERT_LT(screen.height(), 60 * 26);
    EXPECT_TRUE(screen.contains(popUp->window()->frameGeometry()));
    QPushButton* continueButton = popUp->continueButton();
    EXPECT_TRUE(screen.contains(QRect(continueButton->mapToGlobal(QPoint()), continueButton->size())));
    QScrollBar* scrollBar = popUp->rowsScroller()->verticalScrollBar();
    EXPECT_TRUE(scrollBar->isVisible());
    EXPECT_GT(scrollBar->maximum(), 0);
    // The last row comes into view by scrolling, and a click on it chooses it.
    pressKey(scrollBar, Qt::Key_End);
    PresetsMenuItemWall* last = popUp->rows().last();
    EXPECT_EQ(last->label()->text(), QStringLiteral("Preset 60"));
    EXPECT_FALSE(last->visibleRegion().isEmpty());
    click(last);
    EXPECT_TRUE(popUp->shouldContinueExecutingInPresetsMode);
    EXPECT_FALSE(popUp->window()->isVisible());
}

TEST_F(PopUpTest, PlacementKeepsTheWindowOnTheScreen)
{
    const QRect visible(0, 30, 1280, 770);
    const QSize size(300, 200);
    // Away from the edges the window sits 22 left of the point and 48 above it: 500 − 22 = 478 and
    // 400 − 48 = 352.
    EXPECT_EQ(PresetsPopUpMenuController::placement({500, 400}, size, visible), QPoint(478, 352));
    // Near the right edge: the right edge sits on the visible frame's.
    EXPECT_EQ(PresetsPopUpMenuController::placement({1270, 400}, size, visible).x(), 980);
    // At the top: the top sits on the visible frame's top.
    EXPECT_EQ(PresetsPopUpMenuController::placement({500, 31}, size, visible).y(), 30);
    // Near the bottom and left: kept inside.
    EXPECT_EQ(PresetsPopUpMenuController::placement({5, 790}, size, visible), QPoint(0, 600));
    // With an empty frame nothing is clamped: 5 − 22 = −17 and 5 − 48 = −43.
    EXPECT_EQ(PresetsPopUpMenuController::placement({5, 5}, size, QRect()), QPoint(-17, -43));
}

} // namespace
