// What the window tells of a run: its table in both appearances, the refusals it foresees and how
// every part of the window tells them, the questions of a run and the counts of the status line.

#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/RenameEngine.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "store/StoreStack.h"
#include "toolkit/SystemAppearance.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/ProcessingErrorDialog.h"
#include "window/WidgetPrompter.h"
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableView.h"

#include "support/Contrast.h"
#include "support/FuseFatVolume.h"
#include "support/ServeUntil.h"
#include "support/TempTree.h"
#include "support/UnwritableFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::serveUntil;

QVariantMap stepList(const QString& name, const QVariantMap& parameters = {})
{
    const QVariantMap step{{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
    return {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{step}}};
}

// Answers alerts by what they ask, and keeps them.
class AnsweringPrompter : public Prompter {
public:
    std::function<int(const AlertRequest&)> answer;
    QList<AlertRequest> alerts;

    int runAlert(const AlertRequest& request) override
    {
        alerts.append(request);
        return answer ? answer(request) : 0;
    }
    std::optional<QStringList> runOpenPanel(const OpenPanelRequest&) override { return std::nullopt; }
};

class RefusalsTellingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        controller.reset();
        MacOSVersion::singleton().setAppearanceSetting(AppearanceSetting::system);
        UserDefaults::standard().removePersistentDomain();
    }

    void start(Prompter& prompter, const QVariantMap& steps)
    {
        controller.reset();
        controller = std::make_unique<MainController>(
            prompter, UserDefaults::standard(),
            MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
        controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        controller->compositeAction().setFlatParameterList(steps);
        settle();
    }

    void settle()
    {
        ASSERT_TRUE(
            serveUntil([this] { return !controller->isPreviewPending() && !controller->isAddingFiles(); }));
        controller->engine().waitUntilIdle();
    }

    // Renames and waits for the run's end, its last dialog answered.
    void renameAndWait()
    {
        controller->ok();
        ASSERT_TRUE(serveUntil([this] {
            return controller->engine().runningWorkerCount() == 0 && !controller->isPreviewPending() &&
                   !QApplication::activeModalWidget();
        }));
        controller->engine().waitUntilIdle();
    }

    // The row of the table showing `name` as its current name.
    int rowNamed(const QString& name) const
    {
        const PreviewTableArrayController& rows = controller->window().nodeController();
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.index(row, PreviewTableArrayController::NameColumn).data().toString() == name)
                return row;
        }
        return -1;
    }

    test::TempTree tree;
    std::unique_ptr<MainController> controller;
};

// Every text of the table reads at 4.5:1 on its own ground: a new name that changes, one that stays,
// one the rename will refuse, each selected and not, in the light and the dark appearance, whether the
// window started dark or switched. Names are written with solid glyphs, so that their colour shows
// unblended.
TEST_F(RefusalsTellingTest, TheTableReadsInBothAppearances)
{
    const QString solid = u"\u2588\u2588\u2588\u2588"_s;
    const QString changed = tree.file(u"A"_s + solid + u".txt"_s);
    const QString unchanged = tree.file(solid + u".txt"_s);
    const QString refused = tree.file(u"locked/B"_s + solid + u".txt"_s);
    const test::UnwritableFolder unwritable(tree.path(u"locked"_s));
    if (!unwritable.isUnwritable())
        GTEST_SKIP() << "this user may write in every folder here";
    MacOSVersion& appearance = MacOSVersion::singleton();
    AnsweringPrompter prompter;
    for (const bool startedDark : {false, true}) {
        SCOPED_TRACE(startedDark ? "started dark" : "started light");
        appearance.setAppearanceSetting(startedDark ? AppearanceSetting::dark : AppearanceSetting::light);
        start(prompter, stepList(u"Make lowercase"_s));
        controller->applicationOpenFiles({changed, unchanged, refused});
        settle();
        MainWindow& w = controller->window();
        w.resize(1280, 760);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTableView& table = *w.previewTableView;
        ASSERT_EQ(table.model()->rowCount(), 3);
        const int refusedRow = rowNamed(u"B"_s + solid + u".txt"_s);
        ASSERT_GE(refusedRow, 0);
        ASSERT_FALSE(w.nodeController().rowAt(refusedRow)->refusal.isEmpty());

        const QList<AppearanceSetting> settings =
            startedDark ? QList{AppearanceSetting::dark, AppearanceSetting::light, AppearanceSetting::dark}
                        : QList{AppearanceSetting::light, AppearanceSetting::dark, AppearanceSetting::light};
        for (const AppearanceSetting setting : settings) {
            const bool dark = setting == AppearanceSetting::dark;
            appearance.setAppearanceSetting(setting);
            QApplication::processEvents();
            ASSERT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, dark);
            for (const bool selected : {false, true}) {
                if (selected)
                    table.selectAll();
                else
                    table.clearSelection();
                QApplication::processEvents();
                const QImage picture = w.grab().toImage();
                for (int row = 0; row < 3; ++row) {
                    for (const int column : {int(PreviewTableArrayController::NameColumn),
                                             int(PreviewTableArrayController::FinalNameColumn)}) {
                        const QString name = table.model()->index(row, 0).data().toString();
                        SCOPED_TRACE(QString((dark ? u"dark, "_s : u"light, "_s) +
                                             (selected ? u"selected, "_s : QString()) + name + u", column "_s +
                                             QString::number(column))
                                         .toStdString());
                        // The text's start: a refused name's warning sign at the cell's end is no text.
                        QRect cell = table.visualRect(table.model()->index(row, column));
                        ASSERT_FALSE(cell.isEmpty());
                        cell.setWidth(std::min(cell.width(), 48));
                        const QRect area = cell.translated(table.viewport()->mapTo(&w, QPoint()));
                        EXPECT_GE(test::inkContrast(picture, area), 4.5);
                    }
                }
            }
        }
        w.hide();
    }
}

// A refused item is told the same way everywhere: its row, the status line, the run's questions (none
// asks to rename it), the problems it reports and the list after the run, which names every failure,
// also after "Continue Without Asking". In a folder made immutable and in one on a read-only volume.
TEST_F(RefusalsTellingTest, EveryPartOfTheWindowTellsTheSameRefusals)
{
    test::FuseFatVolume fat;
    std::unique_ptr<test::UnwritableFolder> unwritable;
    const struct {
        const char* what;
        std::function<std::optional<QString>(QStringList& refused)> make; // the reason to skip, if any
    } cases[] = {
        {"an immutable folder",
         [&](QStringList& refused) -> std::optional<QString> {
             refused = {tree.file(u"locked/b.txt"_s), tree.file(u"locked/c.txt"_s)};
             unwritable = std::make_unique<test::UnwritableFolder>(tree.path(u"locked"_s));
             if (!unwritable->isUnwritable())
                 return u"this user may write in every folder here"_s;
             return std::nullopt;
         }},
        {"a read-only volume",
         [&](QStringList& refused) -> std::optional<QString> {
             if (!fat.isMounted())
                 return fat.skipReason();
             for (const QString& name : {u"b.txt"_s, u"c.txt"_s}) {
                 QFile file(fat.path(name));
                 if (!file.open(QIODevice::WriteOnly))
                     return u"the volume takes no file"_s;
                 refused.append(file.fileName());
             }
             if (!fat.remountReadOnly())
                 return fat.skipReason();
             return std::nullopt;
         }},
    };
    int tried = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        QStringList refused;
        if (const auto skip = entry.make(refused)) {
            std::printf("skipped %s: %s\n", entry.what, qPrintable(*skip));
            continue;
        }
        ++tried;
        const QString free = tree.file(u"free/a.txt"_s);
        QFile::remove(tree.path(u"free/x_a.txt"_s));
        AnsweringPrompter prompter;
        bool stoppedAsking = false;
        prompter.answer = [&](const AlertRequest& alert) {
            // "Rename", and "Continue Without Asking" at the first problem.
            if (alert.buttons.contains(u"Continue Without Asking"_s) && !stoppedAsking) {
                stoppedAsking = true;
                return 1;
            }
            return 0;
        };
        start(prompter, stepList(u"Add to front"_s, {{u"string"_s, u"x_"_s}}));
        controller->globalSettings().setValueForKey(u"interactiveMode"_s, qint64(1));
        // Items of read-only volumes are listed only when the user asks for them.
        controller->globalSettings().setValueForKey(u"allowFilesOnReadOnlyVolumes"_s, true);
        controller->applicationOpenFiles(QStringList{free} + refused);
        settle();

        // The rows and the status line.
        const PreviewTableArrayController& rows = controller->window().nodeController();
        ASSERT_EQ(rows.rowCount(), 3);
        QMap<QString, QString> reasons;
        QMap<QString, QString> shownNewPaths; // each row's path and the path its new name gives
        for (int row = 0; row < rows.rowCount(); ++row) {
            const PreviewRow* shown = rows.rowAt(row);
            reasons.insert(shown->fullPath, shown->refusal);
            shownNewPaths.insert(shown->fullPath,
                                 QFileInfo(shown->fullPath).path() + u'/' + shown->finalName);
        }
        EXPECT_TRUE(reasons.value(free).isEmpty());
        for (const QString& path : refused)
            EXPECT_FALSE(reasons.value(path).isEmpty()) << path.toStdString();
        EXPECT_EQ(controller->statsText(),
                  u"1 out of 3 items needs renaming. 2 items will not be renamed."_s);
        EXPECT_EQ(controller->window().statsLabel->text(), controller->statsText());

        // The run.
        QStringList listed;
        QString heading;
        controller->setModalRunner([&](QDialog& dialog) {
            auto* errors = qobject_cast<ProcessingErrorDialog*>(&dialog);
            ASSERT_NE(errors, nullptr);
            for (int row = 0; row < errors->table()->rowCount(); ++row)
                listed.append(errors->table()->item(row, 2)->text() + u": "_s +
                              errors->table()->item(row, 1)->text());
            heading = errors->findChild<QLabel*>()->text();
            errors->ok();
        });
        renameAndWait();
        QStringList questions;
        QStringList problems;
        for (const AlertRequest& alert : prompter.alerts) {
            if (alert.buttons.contains(u"Rename All"_s))
                questions.append(alert.messageText);
            else if (alert.buttons.contains(u"Continue Without Asking"_s))
                problems.append(alert.informativeText);
        }
        EXPECT_EQ(questions, QStringList{u"Rename \u201ca.txt\u201d to \u201cx_a.txt\u201d?"_s});
        ASSERT_EQ(problems.size(), 1) << "asked once, then told in the list";
        QStringList expected;
        for (const QString& path : refused)
            expected.append(path + u": "_s + reasons.value(path));
        listed.sort();
        expected.sort();
        EXPECT_EQ(listed, expected);
        EXPECT_TRUE(heading.startsWith(u"1 file name was changed."_s)) << heading.toStdString();
        // The disk holds what the rows showed: the new name where no refusal stood, the old one where
        // one did.
        for (auto shown = shownNewPaths.cbegin(); shown != shownNewPaths.cend(); ++shown) {
            const bool renamed = reasons.value(shown.key()).isEmpty();
            EXPECT_EQ(QFileInfo::exists(shown.value()), renamed) << shown.value().toStdString();
            EXPECT_EQ(QFileInfo::exists(shown.key()), !renamed) << shown.key().toStdString();
        }
        EXPECT_EQ(shownNewPaths.value(free), tree.path(u"free/x_a.txt"_s));
        EXPECT_TRUE(QFileInfo::exists(tree.path(u"free/x_a.txt"_s)));
        for (const QString& path : refused)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        controller.reset();
        unwritable.reset();
    }
    if (tried == 0)
        GTEST_SKIP() << "neither an immutable folder nor a read-only volume can be made here";
}

// A list too long to judge while the window waits is judged on a worker: the status line tells its
// refusals once they are known.
TEST_F(RefusalsTellingTest, ALongListTellsItsRefusalsToo)
{
    QStringList paths{tree.file(u"locked/a.txt"_s), tree.file(u"locked/b.txt"_s)};
    const test::UnwritableFolder unwritable(tree.path(u"locked"_s));
    if (!unwritable.isUnwritable())
        GTEST_SKIP() << "this user may write in every folder here";
    const QString many = tree.folder(u"many"_s);
    for (int i = 0; i < 2100; ++i) {
        QFile file(many + u"/f"_s + QString::number(i) + u".txt"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        paths.append(file.fileName());
    }
    AnsweringPrompter prompter;
    start(prompter, stepList(u"Add to front"_s, {{u"string"_s, u"x_"_s}}));
    controller->applicationOpenFiles(paths);
    settle();
    const QString told = u"2100 out of 2102 items need renaming. 2 items will not be renamed."_s;
    EXPECT_TRUE(serveUntil([&] { return controller->statsText() == told; })) << controller->statsText().toStdString();
}

// The questions of one run keep their place and size whatever the names they ask about, so that a
// click meant for one question's "Rename" never lands on the next one's "Rename All".
TEST_F(RefusalsTellingTest, TheQuestionsOfARunKeepTheirPlaceAndSize)
{
    WidgetPrompter prompter;
    start(prompter, stepList(u"Add to front"_s, {{u"string"_s, u"x_"_s}}));
    prompter.setParentWindow(&controller->window());
    controller->globalSettings().setValueForKey(u"interactiveMode"_s, qint64(1));
    const QStringList names{u"a.txt"_s,
                            u"a name of many words, long enough to take several lines in a question.txt"_s,
                            QString(120, u'b') + u".txt"_s, u"c.txt"_s};
    QStringList paths;
    for (const QString& name : names)
        paths.append(tree.file(u"files/"_s + name));
    controller->applicationOpenFiles(paths);
    settle();
    MainWindow& w = controller->window();
    w.resize(1280, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    QList<QRect> frames;
    QList<QRect> renameButtons;
    QList<QRect> allButtons;
    QTimer answering;
    answering.setInterval(5);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        QWidget* question = QApplication::activeModalWidget();
        if (!question || !question->isVisible() || question->property("answered").toBool())
            return;
        question->setProperty("answered", true);
        QPushButton* rename = nullptr;
        QPushButton* all = nullptr;
        for (QPushButton* button : question->findChildren<QPushButton*>()) {
            if (button->text() == u"Rename"_s)
                rename = button;
            if (button->text() == u"Rename All"_s)
                all = button;
        }
        auto* box = qobject_cast<QMessageBox*>(question);
        if ((!rename || !all) && box) {
            box->defaultButton()->click(); // the summary at the end
            return;
        }
        if (!rename || !all) {
            ADD_FAILURE() << "a question without Rename and Rename All";
            question->close();
            return;
        }
        frames.append(question->frameGeometry());
        renameButtons.append(QRect(rename->mapToGlobal(QPoint()), rename->size()));
        allButtons.append(QRect(all->mapToGlobal(QPoint()), all->size()));
        QTest::mouseClick(rename, Qt::LeftButton);
    });
    answering.start();
    renameAndWait();
    answering.stop();

    ASSERT_EQ(frames.size(), names.size());
    for (qsizetype i = 1; i < frames.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(frames[i], frames[0]);
        EXPECT_EQ(renameButtons[i], renameButtons[0]);
        EXPECT_EQ(allButtons[i], allButtons[0]);
    }
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo::exists(tree.path(u"files/x_"_s + name))) << name.toStdString();
}

// The status line counts in good English: the verb follows the items that need renaming, "item"
// follows the total.
TEST_F(RefusalsTellingTest, TheStatusLineCountsInGoodEnglish)
{
    AnsweringPrompter prompter;
    const struct {
        QStringList files;
        const char16_t* stats;
    } cases[] = {
        {{u"A.txt"_s}, u"1 out of 1 item needs renaming."},
        {{u"a.txt"_s}, u"0 out of 1 item need renaming."},
        {{u"A.txt"_s, u"b.txt"_s}, u"1 out of 2 items needs renaming."},
        {{u"A.txt"_s, u"B.txt"_s}, u"2 out of 2 items need renaming."},
        {{u"a.txt"_s, u"b.txt"_s}, u"0 out of 2 items need renaming."},
    };
    int round = 0;
    for (const auto& entry : cases) {
        const QString stats = QString::fromUtf16(entry.stats);
        SCOPED_TRACE(stats.toStdString());
        start(prompter, stepList(u"Make lowercase"_s));
        QStringList paths;
        for (const QString& file : entry.files)
            paths.append(tree.file(QString::number(round) + u'/' + file));
        ++round;
        controller->applicationOpenFiles(paths);
        settle();
        EXPECT_EQ(controller->statsText(), stats);
    }
}

} // namespace
} // namespace corvantis
