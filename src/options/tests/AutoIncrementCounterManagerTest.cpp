#include "options/AutoIncrementCounterManager.h"

#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <functional>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

class AutoIncrementCounterManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        openDefaults();
    }
    void TearDown() override { UserDefaults::installStandard(nullptr); }

    // Opens the defaults file again, as the next launch would.
    void openDefaults() { UserDefaults::installStandard(new UserDefaults(m_folder.filePath(u"d.plist"_s))); }

    static QVariant storedCounters()
    {
        return UserDefaults::standard().object(AutoIncrementCounterManager::kDefaultsKey);
    }
    static void storeCounters(const QVariantMap& counters)
    {
        UserDefaults::standard().setObject(AutoIncrementCounterManager::kDefaultsKey, counters);
    }

    // A preview that numbers `files` files from counter#1; answers the number of the first.
    qint64 preview(qint64 files)
    {
        manager.resetHighestCounterIndex();
        const qint64 base = manager.previewBaseForName(u"counter#1"_s);
        manager.registerCounterIndexForName(u"counter#1"_s, base + files);
        return base;
    }
    // counter#1 as another process reads it.
    static QVariant onDisk()
    {
        return UserDefaults(UserDefaults::standard().filePath())
            .dictionary(AutoIncrementCounterManager::kDefaultsKey)
            ->value(u"counter#1"_s);
    }

    AutoIncrementCounterManager& manager = *AutoIncrementCounterManager::sharedInstance();

private:
    QTemporaryDir m_folder;
};

TEST_F(AutoIncrementCounterManagerTest, AFreshInstallationReadsZeroAndStoresAnEmptyDictionary)
{
    EXPECT_FALSE(storedCounters().isValid());
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#3"_s), 0);
    EXPECT_EQ(storedCounters(), QVariant(QVariantMap()));

    // Only integers count.
    storeCounters({{u"counter#1"_s, u"12"_s}, {u"counter#2"_s, 2.5}, {u"counter#3"_s, qint64(7)}});
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#1"_s), 0);
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#2"_s), 0);
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#3"_s), 7);
}

TEST_F(AutoIncrementCounterManagerTest, TheRenameStoresTheHighestValueRegisteredSinceTheReset)
{
    manager.setWithCurrentValue(5, u"counter#1"_s);
    manager.setWithCurrentValue(41, u"counter#2"_s);
    manager.resetHighestCounterIndex();

    // Three files numbered 5, 6, 7 register 6, 7, 8, in any order.
    for (const qint64 value : {7, 6, 8})
        manager.registerCounterIndexForName(u"counter#1"_s, value);
    manager.registerCounterIndexForName(u"counter#1"_s, 5); // not above the stored value
    EXPECT_EQ(manager.highestCounterIndexForName().value(u"counter#1"_s), 8);
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#1"_s), 5) << "registering never changes the store";

    manager.incrementAllAutoIncrementCounters();
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#1"_s), 8);
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#2"_s), 41);

    // The values were written to disk at once: the next launch sees them.
    openDefaults();
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#1"_s), 8);
}

TEST_F(AutoIncrementCounterManagerTest, ARenameWithoutNumberingWritesEveryCounterUnchanged)
{
    storeCounters({{u"counter#4"_s, qint64(3)}, {u"counter#12"_s, qint64(9)}});
    manager.resetHighestCounterIndex();
    manager.incrementAllAutoIncrementCounters();

    const QVariantMap counters = storedCounters().toMap();
    EXPECT_EQ(counters.size(), 11);
    for (qint64 index = 1; index <= 10; ++index)
        EXPECT_EQ(counters.value(AutoIncrementCounterManager::nameForIndex(index)), index == 4 ? 3 : 0);
    EXPECT_EQ(counters.value(u"counter#12"_s), 9) << "other counters stay as they are";
}

TEST_F(AutoIncrementCounterManagerTest, ACollectedValueIsNeverLowered)
{
    manager.resetHighestCounterIndex();
    manager.registerCounterIndexForName(u"counter#5"_s, 10);
    manager.registerCounterIndexForName(u"counter#5"_s, 8);
    EXPECT_EQ(manager.highestCounterIndexForName().value(u"counter#5"_s), 10);

    // The next reset starts from the stored value again.
    manager.resetHighestCounterIndex();
    EXPECT_EQ(manager.highestCounterIndexForName().value(u"counter#5"_s), 0);
}

TEST_F(AutoIncrementCounterManagerTest, IndexFromName)
{
    const struct {
        QString name;
        qint64 index;
    } cases[] = {
        {u"counter#1"_s, 1},   {u"counter#12"_s, 12},
        {u"counter#"_s, 0},    {u"counter#+3"_s, 3},
        {u"counter#-2"_s, -2}, {u"counter#x"_s, 0},
        {QString(), 0},        {u"counter# 1"_s, 0},
        {u"counter#+"_s, 0},   {u"counter#99999999999999999999"_s, 0},
        {u"Counter#1"_s, 0},   {u"counter#1counter#2"_s, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoIncrementCounterManager::indexFromName(c.name), c.index) << c.name.toStdString();
}

// The counter controls write on the main thread while a renaming stores its counters on a worker, and
// several windows may write at once: every write must survive.
TEST_F(AutoIncrementCounterManagerTest, WritesFromSeveralThreadsAreNeverLost)
{
    constexpr int kThreads = 4;
    constexpr int kWrites = 60;
    std::latch start(kThreads + 1);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kWrites; ++i)
                manager.setWithCurrentValue(i, u"counter#"_s + QString::number(100 + t * kWrites + i));
        });
    }
    start.arrive_and_wait();
    for (int round = 1; round <= kWrites; ++round) {
        manager.resetHighestCounterIndex();
        manager.registerCounterIndexForName(u"counter#1"_s, round);
        manager.incrementAllAutoIncrementCounters();
    }
    for (std::thread& writer : writers)
        writer.join();

    const QVariantMap counters = storedCounters().toMap();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(counters.value(u"counter#"_s + QString::number(100 + t * kWrites + i)), i)
                << t << " " << i;
    }
    EXPECT_EQ(counters.value(u"counter#1"_s), kWrites);
}

// A run takes the numbers its preview showed only where no other run took them since: then the
// names are made again from the counter as it stands, and that run takes its own.
TEST_F(AutoIncrementCounterManagerTest, ARunTakesOnlyTheNumbersNoOtherRunTookSinceItsPreview)
{
    using Take = AutoIncrementCounterManager::Take;
    const QString path = UserDefaults::standard().filePath();
    manager.setWithCurrentValue(10, u"counter#1"_s);
    EXPECT_EQ(preview(3), 10);
    // Another process takes five numbers meanwhile.
    ASSERT_TRUE(UserDefaults(path)
                    .update(AutoIncrementCounterManager::kDefaultsKey,
                            [](const QVariant&) { return QVariant(QVariantMap{{u"counter#1"_s, qint64(15)}}); })
                    .ok());
    EXPECT_EQ(manager.takeNumbersForRun().outcome, Take::MovedSincePreview);
    EXPECT_EQ(onDisk(), qint64(15)) << "nothing was taken";
    EXPECT_EQ(preview(3), 15);
    EXPECT_EQ(manager.takeNumbersForRun().outcome, Take::Taken);
    EXPECT_EQ(onDisk(), qint64(18));
    EXPECT_EQ(manager.takeNumbersForRun().outcome, Take::Taken);
    EXPECT_EQ(onDisk(), qint64(18)) << "a preview's numbers are taken once";
}

// A run that renamed nothing (stopped at its first question) gives back the numbers it took, but
// only to a counter that still holds what it set: numbers another run took since stay taken.
TEST_F(AutoIncrementCounterManagerTest, ARunThatRenamedNothingGivesBackWhatNoOtherRunTookSince)
{
    using Take = AutoIncrementCounterManager::Take;
    const QString path = UserDefaults::standard().filePath();
    manager.setWithCurrentValue(13, u"counter#1"_s);
    EXPECT_EQ(preview(2), 13);
    ASSERT_EQ(manager.takeNumbersForRun().outcome, Take::Taken);
    EXPECT_EQ(onDisk(), qint64(15));
    manager.endRun(0);
    EXPECT_EQ(onDisk(), qint64(13));
    // The same names may be renamed again: their numbers are free.
    ASSERT_EQ(manager.takeNumbersForRun().outcome, Take::Taken);
    EXPECT_EQ(onDisk(), qint64(15));

    // Another process takes three numbers before the run ends: giving back would hand them out twice.
    manager.endRun(0);
    EXPECT_EQ(preview(2), 13);
    ASSERT_EQ(manager.takeNumbersForRun().outcome, Take::Taken);
    ASSERT_TRUE(UserDefaults(path)
                    .update(AutoIncrementCounterManager::kDefaultsKey,
                            [](const QVariant&) {
                                return QVariant(QVariantMap{{u"counter#1"_s, qint64(18)}});
                            })
                    .ok());
    manager.endRun(0);
    EXPECT_EQ(onDisk(), qint64(18));

    // A run that renamed something keeps its numbers.
    EXPECT_EQ(preview(2), 18);
    ASSERT_EQ(manager.takeNumbersForRun().outcome, Take::Taken);
    manager.endRun(1);
    EXPECT_EQ(onDisk(), qint64(20));
    manager.endRun(0);
    EXPECT_EQ(onDisk(), qint64(20)) << "what a run took is given back once at most";
}

// Numbers are taken only under the settings lock. Where it cannot be had (no lock service, as on a
// home over NFS; a folder in the lock file's place; another process keeping it), none are taken and
// the run hears why; the other settings are still saved where the lock cannot be had at all.
TEST_F(AutoIncrementCounterManagerTest, NoNumberIsTakenWithoutTheSettingsLock)
{
    using Take = AutoIncrementCounterManager::Take;
    const QString path = UserDefaults::standard().filePath();
    const QString lockPath = path + u".lock"_s;
    qputenv("CORVANTIS_LOCK_WAIT_MS", "50");
    std::optional<FileLock> held;
    const struct {
        const char* name;
        std::function<void()> breakLock;
        std::function<void()> mend;
        bool otherSettingsSaved;
    } cases[] = {
        {"no lock service",
         [] {
             setLockFunctionForTesting([](int, int) {
                 errno = ENOLCK;
                 return -1;
             });
         },
         [] { setLockFunctionForTesting(nullptr); }, true},
        {"a folder in the lock file's place",
         [&] {
             (void)QFile::remove(lockPath);
             (void)QDir().mkdir(lockPath);
         },
         [&] { (void)QDir(lockPath).removeRecursively(); }, true},
        {"held by another process",
         [&] { held.emplace(FileLock::acquire(path, FileLock::Wait::DontWait).value()); },
         [&] { held.reset(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.setWithCurrentValue(13, u"counter#1"_s);
        manager.resetHighestCounterIndex();
        manager.registerCounterIndexForName(u"counter#1"_s, 15);
        c.breakLock();
        const auto taking = manager.takeNumbersForRun();
        EXPECT_EQ(taking.outcome, Take::NotSaved);
        ASSERT_TRUE(taking.why.has_value());
        EXPECT_TRUE(taking.why->message.startsWith(c.otherSettingsSaved ? u"Cannot lock the file"_s
                                                                        : u"another process kept the file"_s))
            << taking.why->message.toStdString();
        EXPECT_FALSE(UserDefaults::standard().lastSaveError().has_value())
            << "the run tells it, not the settings";
        UserDefaults::standard().setObject(u"showInvisibles"_s, true);
        EXPECT_EQ(UserDefaults::standard().synchronize().ok(), c.otherSettingsSaved);
        c.mend();
        EXPECT_EQ(onDisk(), qint64(13));
        ASSERT_TRUE(UserDefaults::standard().synchronize().ok());
        UserDefaults::standard().removeObject(u"showInvisibles"_s);
    }
    qunsetenv("CORVANTIS_LOCK_WAIT_MS");
}

constexpr char kChildFileVariable[] = "CORVANTIS_COUNTER_CHILD_FILE";

// What one renaming process does a hundred times: a preview numbers one file from counter#1, the
// rename moves the counter on. Run by the test below in processes of their own.
TEST(AutoIncrementCounterChildProcess, AdvancesCounterOneHundredTimes)
{
    const QByteArray file = qgetenv(kChildFileVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by ConcurrentProcessesNeverLoseAStep";
    UserDefaults::installStandard(new UserDefaults(QString::fromLocal8Bit(file)));
    AutoIncrementCounterManager& manager = *AutoIncrementCounterManager::sharedInstance();
    for (int batch = 0; batch < 100; ++batch) {
        manager.resetHighestCounterIndex();
        manager.registerCounterIndexForName(u"counter#1"_s,
                                            manager.getCurrentValueForName(u"counter#1"_s) + 1);
        manager.incrementAllAutoIncrementCounters();
    }
    UserDefaults::installStandard(nullptr);
}

TEST_F(AutoIncrementCounterManagerTest, ConcurrentProcessesNeverLoseAStep)
{
    const QString path = UserDefaults::standard().filePath();
    const QByteArray variable = QByteArray(kChildFileVariable) + '=' + QFile::encodeName(path);
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(const_cast<char*>(variable.constData()));
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=AutoIncrementCounterChildProcess.*";
    char* arguments[] = {program, filter, nullptr};
    pid_t children[2] = {};
    for (pid_t& child : children)
        ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()), 0);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    UserDefaults::standard().refresh();
    EXPECT_EQ(manager.getCurrentValueForName(u"counter#1"_s), 200);
}

// A window that saves between two command runs never puts a counter back.
TEST_F(AutoIncrementCounterManagerTest, AWindowSaveBetweenCommandRunsNeverMovesACounterBack)
{
    const QString path = UserDefaults::standard().filePath();
    manager.setWithCurrentValue(52, u"counter#1"_s);
    UserDefaults& window = UserDefaults::standard();
    for (const qint64 expected : {55, 58}) {
        {
            // A command run in a process of its own numbers three files.
            UserDefaults command(path);
            ASSERT_TRUE(command
                            .update(AutoIncrementCounterManager::kDefaultsKey,
                                    [](const QVariant& stored) {
                                        QVariantMap counters = stored.toMap();
                                        counters.insert(u"counter#1"_s,
                                                        counters.value(u"counter#1"_s).toLongLong() + 3);
                                        return QVariant(counters);
                                    })
                            .ok());
        }
        window.setObject(u"showInvisibles"_s, expected == 55);
        ASSERT_TRUE(window.synchronize().ok());
        EXPECT_EQ(
            UserDefaults(path).dictionary(AutoIncrementCounterManager::kDefaultsKey)->value(u"counter#1"_s),
            expected);
        // The window's next preview numbers from there.
        manager.resetHighestCounterIndex();
        EXPECT_EQ(manager.highestCounterIndexForName().value(u"counter#1"_s), expected);
    }
    // And its own rename moves on from there.
    manager.registerCounterIndexForName(u"counter#1"_s, 60);
    manager.incrementAllAutoIncrementCounters();
    EXPECT_EQ(UserDefaults(path).dictionary(AutoIncrementCounterManager::kDefaultsKey)->value(u"counter#1"_s),
              60);
}

} // namespace
} // namespace corvantis
