#include "presets/ui/PresetsPopUpMenu.h"
#include "presets/ui/tests/PresetsUiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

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
        popUp->readScope = [this] { return scope; };
        popUp->writeScope = [this](const Scope& s) {
            scope = s;
            ++scopeWrites;
        };
    }

    void TearDown() override
    {
        popUp.reset();
        PresetsUiFixture::TearDown();
    }

    [[nodiscard]] bool confirmationDefault() const
    {
        return UserDefaults::standard().boolValue(QStringLiteral("shouldShowConfirmationDialogForPresetsMode"), true);
    }

    Scope scope;
    int scopeWrites = 0;
    std::unique_ptr<PresetsPopUpMenuController> popUp;
};

TEST_F(PopUpTest, CountdownTitlesAndRestarts)
{
    popUp->prepareDisplay();
    EXPECT_TRUE(popUp->isCountingDown());
    EXPECT_EQ(popUp->continueButton()->text(), QStringLiteral("Continue"));
    for (int i = 0; i < 7; ++i) {
        popUp->countdownTick();
    }
    EXPECT_EQ(popUp->continueButton()->text(), QStringLiteral("Continue (3 seconds)"));

    // The confirmation box leaves the countdown alone; the scope restarts it.
    popUp->interactiveCheckbox()->click();
    EXPECT_EQ(popUp->continueCountdownSeconds(), 3);
    popUp->scopePopup()->setCurrentIndex(2);
    Q_EMIT popUp->scopePopup()->activated(2);
    EXPECT_EQ(popUp->continueCountdownSeconds(), 10);
    EXPECT_EQ(popUp->continueButton()->text(), QStringLiteral("Continue"));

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
    for (const Case& c : {Case{true, false, 0}, Case{true, true, 1}, Case{false, false, 1}, Case{false, true, 2}}) {
        scope = Scope{c.files, c.folders, c.files};
        popUp->prepareDisplay();
        EXPECT_EQ(popUp->scopePopup()->currentIndex(), c.index) << c.files << c.folders;
        EXPECT_EQ(popUp->subfoldersCheckbox()->isChecked(), c.files);
        popUp->continueAndClose();
    }
    const Scope written[] = {{true, false, false}, {true, true, false}, {false, true, false}};
    for (int index = 0; index < 3; ++index) {
        scope = Scope{false, false, true};
        popUp->prepareDisplay();
        popUp->scopePopup()->setCurrentIndex(index);
        popUp->subfoldersCheckbox()->setChecked(false);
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
    popUp->interactiveCheckbox()->click();
    pressKey(popUp->window(), Qt::Key_Escape);
    EXPECT_FALSE(popUp->window()->isVisible());
    EXPECT_TRUE(confirmationDefault());
    EXPECT_EQ(scopeWrites, 1);
    EXPECT_FALSE(popUp->shouldContinueExecutingInPresetsMode);
    EXPECT_EQ(window.actionList.value(QStringLiteral("marker")), QStringLiteral("current"));

    popUp->prepareDisplay();
    EXPECT_TRUE(popUp->interactiveCheckbox()->isChecked());
    popUp->interactiveCheckbox()->click();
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
    EXPECT_EQ(scopeWrites, 4);
}

TEST_F(PopUpTest, ClickingARowAppliesItAndOnlyAnAppliedPresetEntersPresetsMode)
{
    putPresets({QStringLiteral("Work"), QStringLiteral("Home")});
    popUp->prepareDisplay();
    QList<PresetsMenuItemWall*> rows = popUp->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->label()->text(), QStringLiteral("Home"));
    click(rows[1]);
    EXPECT_TRUE(popUp->shouldContinueExecutingInPresetsMode);
    EXPECT_EQ(window.actionList.value(QStringLiteral("marker")), QStringLiteral("Home"));

    // A later showing starts without a choice; a preset that cannot be read never enters presets mode.
    popUp->prepareDisplay();
    EXPECT_FALSE(popUp->shouldContinueExecutingInPresetsMode);
    rows = popUp->rows();
    QFile::remove(rows[0]->preset()->path());
    click(rows[0]);
    EXPECT_FALSE(popUp->shouldContinueExecutingInPresetsMode);
    EXPECT_FALSE(popUp->window()->isVisible());
}

TEST_F(PopUpTest, EmptyListStillLaysOutTheControls)
{
    popUp->prepareDisplay();
    EXPECT_TRUE(popUp->rows().isEmpty());
    EXPECT_TRUE(popUp->continueButton()->isVisible());
    EXPECT_GT(popUp->window()->height(), popUp->continueButton()->height() * 3);
}

TEST_F(PopUpTest, ALongListScrollsAndContinueStaysOnTheScreen)
{
    // A short list is shown whole, without a scroll bar.
    putPresets({QStringLiteral("Work"), QStringLiteral("Home")});
    popUp->prepareDisplay();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popUp->rowsScroller()->verticalScrollBar()->isVisible());
    EXPECT_EQ(popUp->rowsScroller()->height(), popUp->rowsScroller()->widget()->sizeHint().height());

    QStringList names;
    for (int i = 1; i <= 60; ++i) {
        names += QStringLiteral("Preset %1").arg(i, 2, 10, QLatin1Char('0'));
    }
    putPresets(names);
    popUp->prepareDisplay();
    // Shown by the modal loop from the second showing on.
    popUp->window()->show();
    const QRect screen = popUp->window()->screen()->availableGeometry();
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
    EXPECT_EQ(PresetsPopUpMenuController::placement({500, 400}, size, visible), QPoint(478, 352));
    // Near the right edge: the right edge sits on the visible frame's.
    EXPECT_EQ(PresetsPopUpMenuController::placement({1270, 400}, size, visible).x(), 980);
    // At the top: the top sits on the visible frame's top.
    EXPECT_EQ(PresetsPopUpMenuController::placement({500, 31}, size, visible).y(), 30);
    // Near the bottom and left: kept inside.
    EXPECT_EQ(PresetsPopUpMenuController::placement({5, 790}, size, visible), QPoint(0, 600));
    EXPECT_EQ(PresetsPopUpMenuController::placement({5, 5}, size, QRect()), QPoint(-17, -43));
}

} // namespace
