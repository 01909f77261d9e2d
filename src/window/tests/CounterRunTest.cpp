// Renaming from the window with numbers from a persistent counter: what a run takes, gives back and
// refuses, and a settings lock that another process keeps.
#include "actions/classic/CompositeRenameAction.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/RenameEngine.h"
#include "options/AutoIncrementCounterManager.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"
#include "support/ScriptedPrompter.h"
#include "support/ServeUntil.h"
#include "support/TempTree.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/SettingsAlerts.h"
#include "window/ui/PreviewTableArrayController.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// Named: the build puts several test files into one unit.
namespace corvantis::counter_run_test {
namespace {

QVariantMap numberedFromCounter2()
{
    const QVariantMap step{
        {u"action name"_s, u"Add number to start"_s},
        {u"action parameter list"_s, QVariantMap{{u"useAutoincrementCounter"_s, qint64(1)},
                                                 {u"autoIncrementCounterName"_s, u"counter#2"_s},
                                                 {u"sortingMode"_s, qint64(0)}}}};
    return {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{step}}};
}

QStringList previewRows(MainWindow& w)
{
    QStringList names;
    for (int row = 0; row < w.previewRowCount(); ++row)
        names.append(
            w.nodeController().index(row, PreviewTableArrayController::FinalNameColumn).data().toString());
    return names;
}

// Another process that keeps the settings lock, for as long as the test wants (at most half a minute,
// so that a fault shows as a failure, not as a hang).
std::atomic<bool> g_othersHold{false};
std::atomic<bool> g_refused{false};
QDeadlineTimer g_othersLetGo;
QByteArray g_settingsLockPath;

int lockHeldByAnotherProcess(int fd, int operation)
{
    char target[4096] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (g_othersHold.load() && !g_othersLetGo.hasExpired() && length > 0 &&
        QByteArray(target, int(length)) == g_settingsLockPath) {
        g_refused.store(true);
        errno = EWOULDBLOCK;
        return -1;
    }
    return ::flock(fd, operation);
}

class CounterRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::installStandard(new UserDefaults(tree.path(u"settings/domain.plist"_s)));
        controller = std::make_unique<MainController>(
            prompter, UserDefaults::standard(),
            MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
        controller->setTerminateHandler([this] { ++terminations; });
        controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        controller->globalSettings().setValueForKey(u"interactiveMode"_s, qint64(1));
        controller->globalSettings().setShouldContinueAfterRename(true);
        AutoIncrementCounterManager::sharedInstance()->setWithCurrentValue(13, u"counter#2"_s);
        controller->compositeAction().setFlatParameterList(numberedFromCounter2());
        folder = tree.folder(u"files"_s);
        controller->applicationOpenFiles({tree.file(u"files/a.txt"_s), tree.file(u"files/b.txt"_s)});
        settle();
    }

    void TearDown() override
    {
        g_othersHold.store(false);
        setLockFunctionForTesting(nullptr);
        qunsetenv("CORVANTIS_LOCK_WAIT_MS");
        controller.reset();
        UserDefaults::installStandard(nullptr);
    }

    void settle()
    {
        ASSERT_TRUE(test::serveUntil([this] {
            return !controller->isPreviewPending() && !controller->isAddingFiles() &&
                   controller->engine().runningWorkerCount() == 0;
        }));
        controller->engine().waitUntilIdle();
    }

    [[nodiscard]] QVariant counterOnDisk() const
    {
        return UserDefaults(UserDefaults::standard().filePath())
            .dictionary(AutoIncrementCounterManager::kDefaultsKey)
            .value_or(QVariantMap())
            .value(u"counter#2"_s);
    }

    [[nodiscard]] QStringList namesOnDisk() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    test::ScriptedPrompter prompter;
    test::TempTree tree;
    std::unique_ptr<MainController> controller;
    QString folder;
    int terminations = 0;
};

// Stopped at its first question, a rename renamed nothing: the counter keeps its value, and the
// preview numbers from it again.
TEST_F(CounterRunTest, AStopAtTheFirstQuestionGivesTheNumbersBack)
{
    MainWindow& w = controller->window();
    ASSERT_EQ(previewRows(w), (QStringList{u"13a.txt"_s, u"14b.txt"_s}));
    prompter.alertAnswers = {2}; // Stop
    controller->ok();
    settle();
    ASSERT_FALSE(prompter.alerts.isEmpty()) << "the question was asked";
    EXPECT_EQ(namesOnDisk(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    EXPECT_EQ(counterOnDisk(), QVariant(qint64(13)));
    EXPECT_EQ(previewRows(w), (QStringList{u"13a.txt"_s, u"14b.txt"_s}));

    // Renamed now, the files take the numbers shown.
    prompter.alertAnswers = {1}; // all
    controller->ok();
    settle();
    EXPECT_EQ(namesOnDisk(), (QStringList{u"13a.txt"_s, u"14b.txt"_s}));
    EXPECT_EQ(counterOnDisk(), QVariant(qint64(15)));
}

// A rename that cannot reserve its numbers (another process keeps the settings locked past the bound)
// renames nothing and says why, in place of renaming with numbers the next run would use again.
TEST_F(CounterRunTest, NumbersThatCannotBeReservedRenameNothing)
{
    qputenv("CORVANTIS_LOCK_WAIT_MS", "50");
    const auto held = FileLock::acquire(UserDefaults::standard().filePath(), FileLock::Wait::DontWait);
    ASSERT_TRUE(held.ok());
    prompter.alertAnswers = {1}; // all
    controller->ok();
    settle();
    EXPECT_EQ(namesOnDisk(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    EXPECT_EQ(counterOnDisk(), QVariant(qint64(13)));
    ASSERT_FALSE(prompter.alerts.isEmpty());
    const AlertRequest& told = prompter.alerts.last();
    EXPECT_EQ(told.messageText, u"Nothing was renamed: the counter's numbers could not be reserved."_s);
    EXPECT_EQ(told.informativeText, u"The settings are in use by another "_s + applicationName() +
                                        u" process. Rename again once it is done with them."_s);
    EXPECT_EQ(previewRows(controller->window()), (QStringList{u"13a.txt"_s, u"14b.txt"_s}));
}

// While another process keeps the settings locked and a save of the window waits for it, previews
// still show at once (they only read the counters), and Quit ends the program.
TEST_F(CounterRunTest, AHeldSettingsLockHoldsUpNeitherThePreviewNorQuit)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.saveOffOwnThread();
    qputenv("CORVANTIS_LOCK_WAIT_MS", "600000");
    g_settingsLockPath = QFile::encodeName(defaults.filePath() + u".lock"_s);
    g_othersLetGo = QDeadlineTimer(30000);
    g_othersHold.store(true);
    setLockFunctionForTesting(lockHeldByAnotherProcess);
    defaults.setObject(u"showInvisibles"_s, true);
    (void)defaults.synchronize();
    ASSERT_TRUE(test::serveUntil([] { return g_refused.load(); })) << "the save waits for the other process";

    MainWindow& w = controller->window();
    controller->applicationOpenFiles({tree.file(u"files/c.txt"_s)});
    EXPECT_TRUE(test::serveUntil([&] {
        return !controller->isPreviewPending() && !controller->isAddingFiles() &&
               controller->engine().runningWorkerCount() == 0 && previewRows(w).size() == 3;
    }));
    EXPECT_EQ(previewRows(w), (QStringList{u"13a.txt"_s, u"14b.txt"_s, u"15c.txt"_s}));

    // Quit pressed while the next preview runs.
    controller->applicationOpenFiles({tree.file(u"files/d.txt"_s)});
    QTimer::singleShot(0, w.quitAction, &QAction::trigger);
    EXPECT_TRUE(test::serveUntil([&] { return terminations == 1; }));
    EXPECT_FALSE(g_othersLetGo.hasExpired()) << "the window waited for the other process";
    g_othersHold.store(false);
}

// A save that fails because another process keeps the settings locked is told as such, not as a
// volume without room.
TEST_F(CounterRunTest, ASaveFailedForAHeldLockIsToldAsSuch)
{
    qputenv("CORVANTIS_LOCK_WAIT_MS", "50");
    UserDefaults defaults(tree.folder(u"other"_s) + u"/domain.plist"_s);
    const auto held = FileLock::acquire(defaults.filePath(), FileLock::Wait::DontWait);
    ASSERT_TRUE(held.ok());
    QObject context;
    tellFailedSettingsSaves(defaults, &context, prompter);
    defaults.setObject(u"showInvisibles"_s, true);
    EXPECT_FALSE(defaults.synchronize().ok());
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().messageText, u"Your settings could not be saved."_s);
    EXPECT_EQ(prompter.alerts.first().informativeText,
              u"The settings are in use by another "_s + applicationName() +
                  u" process. The settings saved before are kept. Changes are saved again with the next "
                  u"change, once that process is done with them."_s);
}

} // namespace
} // namespace corvantis::counter_run_test
