// The do-not-show-again notice and the droplet roads of the main window: creating, editing, saving.
#include "droplets/DropletFile.h"
#include "app/DropletManager.h"
#include "app/GenericDontShowAgainDialogController.h"
#include "engine/GlobalSettings.h"
#include "platform/UserDefaults.h"
#include "support/ScriptedPrompter.h"
#include "toolkit/commons/DefaultsStorage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::app;
using namespace Qt::StringLiterals;

namespace {

using Dialog = GenericDontShowAgainDialogController;

// Runs the dialog and does `act` once its modal loop runs.
int runWith(Dialog& dialog, std::function<void()> act)
{
    // A queued call runs only once the event loop turns, which happens inside run()'s modal loop.
    // Called directly, `act` would act on a dialog that is not yet running.
    QMetaObject::invokeMethod(&dialog, std::move(act), Qt::QueuedConnection);
    return dialog.run();
}

// Each button's object name is "button" followed by its choice code. run() returns the clicked
// code, and choice() keeps it afterwards.
TEST(DontShowAgainDialog, RunAnswersTheButtonAndClosingCountsAsCancel)
{
    const struct {
        const char* what;
        int code;
    } buttons[] = {{"ok", Dialog::OkChoice}, {"cancel", Dialog::CancelChoice}, {"help", Dialog::HelpChoice}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.what);
        Dialog dialog(Dialog::kDropletInformation);
        // The lookup depends on that naming rule. A renamed button fails here and not in the
        // click.
        auto* button = dialog.findChild<QPushButton*>(u"button%1"_s.arg(b.code));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(runWith(dialog, [button] { button->click(); }), b.code);
        EXPECT_EQ(dialog.choice(), b.code);
    }
    // Escape and the window's close button never let the caller go on.
    Dialog escaped(Dialog::kDropletInformation);
    EXPECT_EQ(runWith(escaped, [&] {
                  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                  QApplication::sendEvent(&escaped, &escape);
              }),
              Dialog::CancelChoice);
    Dialog closed(Dialog::kDropletEditModeInformation);
    EXPECT_EQ(runWith(closed, [&] { closed.close(); }), Dialog::CancelChoice);

    // The box's state reads 0 while unticked and 1 once ticked.
    Dialog ticked(Dialog::kNoFilesSelectedInfoDialog);
    EXPECT_EQ(ticked.showAgainCheckBoxState(), 0);
    ticked.checkbox()->setChecked(true);
    EXPECT_EQ(ticked.showAgainCheckBoxState(), 1);
}

// Shows three notices under the light palette and then under a dark one. Each visible direct child
// must lie inside the dialog, and the corner pixel must match the palette's Window colour.
TEST(DontShowAgainDialog, LooksRightInLightAndDark)
{
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    // When this variable is empty or unset, no screenshots are written.
    const QByteArray folder = qgetenv("CORVANTIS_SCREENSHOTS");
    for (const auto& [name, palette] : {std::pair{"light", original}, std::pair{"dark", dark}}) {
        QApplication::setPalette(palette);
        for (const QString& notice : {Dialog::kDropletInformation, Dialog::kDropletEditModeInformation,
                                      Dialog::kInconsistentSettingsDialog}) {
            Dialog dialog(notice);
            dialog.show();
            const QImage image = dialog.grab().toImage();
            // Every control lies wholly inside the window.
            for (const QWidget* child : dialog.findChildren<QWidget*>()) {
                // Only direct children are checked, because a nested widget's geometry is relative
                // to its own parent and not to the dialog.
                if (child->isVisible() && child->parentWidget() == &dialog) {
                    EXPECT_TRUE(dialog.rect().contains(child->geometry())) << child->metaObject()->className();
                }
            }
            // Pixel (2, 2) lies just inside the corner, so it shows the window background rather
            // than a control.
            EXPECT_EQ(image.pixelColor(2, 2), palette.color(QPalette::Window));
            if (!folder.isEmpty())
                image.save(QDir(QString::fromLocal8Bit(folder)).filePath(notice + u'-' + QLatin1StringView(name) + u".png"_s));
        }
    }
    // Restores the palette so that later tests do not inherit the dark one.
    QApplication::setPalette(original);
}

// The smallest composite action that still forms a valid list: one "Add to end" step, with index 0
// as the current one.
QVariantMap flatList()
{
    const QVariantMap step{{u"action name"_s, u"Add to end"_s}, {u"action parameter list"_s, QVariantMap{}}};
    return {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{step}}};
}

// Replaces every dialog and the help viewer with hooks that return the scripted member values and
// record what was asked. The tests can then drive DropletManager without showing any window.
class DropletRoadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        hooks.chooseDropletPath = [this]() -> std::optional<QString> { return chosenPath; };
        // Records the notice's name, and reports the box as ticked or not through the pointer.
        hooks.runNotice = [this](const QString& name, bool* ticked) {
            notices.append(name);
            *ticked = tickNotice;
            return noticeAnswer;
        };
        hooks.runLaunchNote = [this](const QString&, const QString&, bool* suppress) {
            ++launchNotes;
            *suppress = suppressLaunchNote;
            return launchNoteButton;
        };
        hooks.showHelpAnchor = [this](const QString& anchor) { anchors.append(anchor); };
        hooks.hostExecutable = u"/usr/bin/corvantis"_s;
    }

    QTemporaryDir dir;
    // Declared after `dir`, so the temporary folder exists before this file path is taken from it.
    UserDefaults defaults{dir.filePath(u"defaults.plist"_s)};
    // The note's key in the same domain, through the typed storage.
    StandardUserDefaultsStorage noteDefaults{
        [this](const std::function<void(UserDefaults&)>& body) { body(defaults); },
        [this](const std::function<QVariant(UserDefaults&)>& body) { return body(defaults); }};
    test::ScriptedPrompter prompter;
    DropletManager::Hooks hooks;
    std::optional<QString> chosenPath;
    QStringList notices;
    QStringList anchors;
    bool tickNotice = false;
    int noticeAnswer = Dialog::OkChoice;
    int launchNotes = 0;
    bool suppressLaunchNote = false;
    int launchNoteButton = 0;
};

// The chosen "Renamer.app" is written as "Renamer.desktop", and the composite action is stored
// under Host Application Settings. A silent droplet adds one alert, on top of the information
// notice and the launch note.
TEST_F(DropletRoadsTest, CreatingADropletWritesItAndTellsAboutLaunching)
{
    DropletManager manager(defaults, prompter, hooks, noteDefaults);
    chosenPath = dir.filePath(u"Renamer.app"_s);
    GlobalSettings silent;
    silent.setValue(u"silentDroplet"_s, qint64(1));
    ASSERT_EQ(manager.createDroplet(flatList(), silent), DropletManager::Created::Created);
    const auto written = DropletFile::readDroplet(dir.filePath(u"Renamer.desktop"_s));
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value().value(u"Host Application Settings"_s).toMap().value(u"composite action"_s).toMap(),
              flatList());
    EXPECT_EQ(notices, QStringList{Dialog::kDropletInformation});
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].messageText, u"You have created a silent mode droplet."_s);
    EXPECT_EQ(launchNotes, 1);

    // Ticked boxes: neither the notice nor the launch note comes again; the note's second button
    // still opens its help.
    tickNotice = true;
    // The second creation still shows both dialogs, records the ticks, and uses button 1 to open
    // the "DropletsInSequoia" help. Only the third creation is silent, which is why both counts
    // stay at 2.
    suppressLaunchNote = true;
    launchNoteButton = 1;
    ASSERT_EQ(manager.createDroplet(flatList(), GlobalSettings()), DropletManager::Created::Created);
    EXPECT_EQ(anchors, QStringList{u"DropletsInSequoia"_s});
    ASSERT_EQ(manager.createDroplet(flatList(), GlobalSettings()), DropletManager::Created::Created);
    EXPECT_EQ(notices.size(), 2);
    EXPECT_EQ(launchNotes, 2);
    // The ticks are kept in the user defaults under these two keys.
    EXPECT_TRUE(defaults.boolValue(DropletManager::kDropletInformationShownKey));
    EXPECT_FALSE(defaults.boolValue(DropletManager::kShowLaunchMessageKey));
}

// Cancel and Help on the notice both end in Cancelled, and Help also opens "CreatingDroplets". A
// chooser that returns no path cancels as well. None of the three writes a file.
TEST_F(DropletRoadsTest, CancelHelpAndFailureWriteNothing)
{
    DropletManager manager(defaults, prompter, hooks, noteDefaults);
    // A name without an extension maps to the same "Renamer.desktop".
    chosenPath = dir.filePath(u"Renamer"_s);
    noticeAnswer = Dialog::CancelChoice;
    EXPECT_EQ(manager.createDroplet(flatList(), GlobalSettings()), DropletManager::Created::Cancelled);
    noticeAnswer = Dialog::HelpChoice;
    EXPECT_EQ(manager.createDroplet(flatList(), GlobalSettings()), DropletManager::Created::Cancelled);
    EXPECT_EQ(anchors, QStringList{u"CreatingDroplets"_s});
    noticeAnswer = Dialog::OkChoice;
    chosenPath.reset();
    EXPECT_EQ(manager.createDroplet(flatList(), GlobalSettings()), DropletManager::Created::Cancelled);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"Renamer.desktop"_s)));

    // A file of that name that is no droplet stays, and the user learns why.
    QFile other(dir.filePath(u"Renamer.desktop"_s));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("mine");
    other.close();
    chosenPath = dir.filePath(u"Renamer"_s);
    // The existing non-droplet file makes creation fail with one alert. No launch note is shown in
    // this whole test.
    EXPECT_EQ(manager.createDroplet(flatList(), GlobalSettings()), DropletManager::Created::Failed);
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].messageText, u"Cannot create droplet."_s);
    EXPECT_TRUE(prompter.alerts[0].informativeText.contains(u"not a droplet"_s));
    EXPECT_EQ(launchNotes, 0);
}

// A locked droplet gets a Quit-only alert and no notice. For editing, Help opens "EditingDroplets"
// and still starts editing, whereas the same answer cancels creation.
TEST_F(DropletRoadsTest, EditingALockedDropletQuitsAndSavingNeverLosesTheEdits)
{
    DropletManager manager(defaults, prompter, hooks, noteDefaults);
    GlobalSettings locked;
    locked.setValue(u"lockedDroplet"_s, true);
    EXPECT_FALSE(manager.startEditing(locked));
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].messageText, u"This droplet has been locked by its author."_s);
    EXPECT_EQ(prompter.alerts[0].buttons, QStringList{u"Quit"_s});
    EXPECT_TRUE(notices.isEmpty()) << "the settings are not shown";

    noticeAnswer = Dialog::CancelChoice;
    EXPECT_FALSE(manager.startEditing(GlobalSettings()));
    noticeAnswer = Dialog::HelpChoice;
    EXPECT_TRUE(manager.startEditing(GlobalSettings()));
    EXPECT_EQ(anchors, QStringList{u"EditingDroplets"_s});

    const QString droplet = dir.filePath(u"D.desktop"_s);
    // Writes a plain droplet directly, so that saveEdits has a real droplet to update.
    ASSERT_TRUE(manager.writeDropletWithDictionary(
        DropletFile::createDropletPropertyList(flatList(), {}, hooks.hostExecutable), droplet));
    GlobalSettings edited;
    edited.setValue(u"silentDroplet"_s, qint64(1));
    // The edited global settings land under Host Application Settings, "global settings".
    EXPECT_TRUE(manager.saveEdits(droplet, flatList(), edited));
    EXPECT_EQ(DropletFile::readDroplet(droplet)
                  .value()
                  .value(u"Host Application Settings"_s)
                  .toMap()
                  .value(u"global settings"_s)
                  .toMap()
                  .value(u"silentDroplet"_s),
              qint64(1));
    // Saving into something that is no droplet fails aloud; the window stays.
    EXPECT_FALSE(manager.saveEdits(dir.filePath(u"defaults.plist"_s), flatList(), edited));
    // The failed save adds the second alert, after the locked-droplet alert.
    EXPECT_EQ(prompter.alerts.size(), 2);
}

} // namespace
