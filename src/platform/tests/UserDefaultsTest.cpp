/*
 * Checks UserDefaults, a key-value store kept in one property-list file. It covers stored values
 * over registered defaults, persistence across instances, recovery from a corrupt file, and typed
 * conversions. It also covers observers on an exact key with delivery on the main thread,
 * write-behind saving flushed by synchronize, and the ordering of concurrent saves. Lock handling
 * is checked too: a save takes a FileLock on the file path, and CORVANTIS_LOCK_WAIT_MS bounds how
 * long it waits.
 */
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(UserDefaults, StoredValuesWinOverRegisteredOnesAndPersistAcrossRelaunch)
{
    test::TempTree tree;
    const QString path = tree.path(u"domain.plist"_s);
    {
        // This instance ends with the scope, before the relaunch below, so its pending changes
        // must reach the file by then.
        UserDefaults defaults(path);
        defaults.registerDefault(u"showVenturaDropletMessage"_s, true);
        EXPECT_TRUE(defaults.boolValue(u"showVenturaDropletMessage"_s));
        EXPECT_TRUE(defaults.hasObject(u"showVenturaDropletMessage"_s));
        // A registered default is seen by boolValue and hasObject but never enters the persisted
        // layer.
        EXPECT_FALSE(defaults.persistedObject(u"showVenturaDropletMessage"_s).isValid());
        defaults.setObject(u"showVenturaDropletMessage"_s, false);
        // -5000000000 does not fit in 32 bits, so reading it back checks the full 64-bit width.
        defaults.setObject(u"counter"_s, -5000000000ll);
        defaults.setObject(u"composite action"_s, QVariantMap{{u"currentActionIndex"_s, 0}});
    }
    UserDefaults relaunched(path);
    // Registered defaults are not stored, so the new instance registers them again; the stored
    // false still wins.
    relaunched.registerDefault(u"showVenturaDropletMessage"_s, true);
    EXPECT_FALSE(relaunched.boolValue(u"showVenturaDropletMessage"_s));
    EXPECT_EQ(relaunched.integer(u"counter"_s), -5000000000ll);
    // An int stored inside a map comes back as a 64-bit integer after the file round trip.
    EXPECT_EQ(relaunched.object(u"composite action"_s).toMap().value(u"currentActionIndex"_s).typeId(),
              QMetaType::LongLong);

    relaunched.removeObject(u"showVenturaDropletMessage"_s);
    // Removing the stored value uncovers the registered default again.
    EXPECT_TRUE(relaunched.boolValue(u"showVenturaDropletMessage"_s));
}

TEST(UserDefaults, CorruptFileIsSetAsideAndTheDomainStartsEmpty)
{
    // Cut off; and a NUL inside a string, on which the property-list library used to abort the program.
    const QByteArray contents[] = {
        "<plist><dict><key>x</key>",
        QByteArray("<plist version=\"1.0\"><dict><key>x</key><string>a\0b</string></dict></plist>", 74),
    };
    for (const QByteArray& content : contents) {
        // A fresh tree per case, so exactly one set-aside copy is counted.
        test::TempTree tree;
        const QString path = tree.fileWithContents(u"domain.plist"_s, content);
        test::LogCapture capture;
        UserDefaults defaults(path);
        defaults.registerDefault(u"b"_s, 2);
        EXPECT_TRUE(defaults.persistentDomain().isEmpty());
        EXPECT_EQ(defaults.integer(u"b"_s), 2);
        EXPECT_TRUE(capture.contains(u"not a readable property list"_s));
        // The unreadable file is renamed aside with a ".corrupt-" suffix, not deleted or
        // overwritten.
        EXPECT_EQ(QDir(tree.root()).entryList({u"domain.plist.corrupt-*"_s}).size(), 1);

        // The emptied domain still saves and reloads normally at the same path.
        defaults.setObject(u"a"_s, 1);
        ASSERT_TRUE(defaults.synchronize().ok());
        EXPECT_EQ(UserDefaults(path).integer(u"a"_s), 1);
    }
}

TEST(UserDefaults, TypedReadsConvertLikeThePlatformAndNeverCrash)
{
    struct Row {
        const char* name;
        QVariant stored;
        std::optional<bool> asBool;
        std::optional<qint64> asInteger;
        std::optional<double> asDouble;
    };
    // Examples: 2.75 reads as integer 2, the text " -1.5e1 " as -15.0 but integer -1, and 1e300
    // clamps to the largest qint64. A nullopt column means the read yields the caller's fallback.
    const Row rows[] = {
        {"Boolean true", true, true, 1, 1.0},
        {"integer 0", 0, false, 0, 0.0},
        {"integer 1 as flag", 1, true, 1, 1.0},
        {"negative integer", -3, true, -3, -3.0},
        {"real", 2.75, true, 2, 2.75},
        {"real zero", 0.0, false, 0, 0.0},
        {"numeric text", u"42abc"_s, true, 42, 42.0},
        {"real text", u" -1.5e1 "_s, true, -1, -15.0},
        {"YES text", u"YES"_s, true, std::nullopt, std::nullopt},
        {"false text", u"false"_s, false, std::nullopt, std::nullopt},
        {"word", u"banana"_s, std::nullopt, std::nullopt, std::nullopt},
        {"array", QVariantList{1, 2}, std::nullopt, std::nullopt, std::nullopt},
        {"date", QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt, std::nullopt},
        {"huge real", 1e300, true, std::numeric_limits<qint64>::max(), 1e300},
    };
    test::TempTree tree;
    UserDefaults defaults(tree.path(u"domain.plist"_s));
    test::LogCapture capture;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults.setObject(u"key"_s, row.stored);
        // Reading with two different fallbacks tells a converted value apart from a fallback that
        // happens to match it.
        EXPECT_EQ(defaults.boolValue(u"key"_s, true), row.asBool.value_or(true));
        EXPECT_EQ(defaults.boolValue(u"key"_s, false), row.asBool.value_or(false));
        EXPECT_EQ(defaults.integer(u"key"_s, 77), row.asInteger.value_or(77));
        EXPECT_DOUBLE_EQ(defaults.doubleValue(u"key"_s, 7.5), row.asDouble.value_or(7.5));
    }
    // At least one unconvertible read is logged with this text.
    EXPECT_TRUE(capture.contains(u"User default key holds a"_s));
}

TEST(UserDefaults, ObservesTheExactKeyIncludingDots)
{
    test::TempTree tree;
    UserDefaults defaults(tree.path(u"domain.plist"_s));
    QObject context;
    QVariantList seen;
    // The key itself contains a dot; a "successfulBatches" entry inside the "reviewPrompter" map
    // must not trigger it.
    defaults.observe(u"reviewPrompter.successfulBatches"_s, &context, [&](const QVariant& v) { seen << v; });
    defaults.setObject(u"reviewPrompter"_s, QVariantMap{{u"successfulBatches"_s, 9}});
    defaults.setObject(u"reviewPrompter.successfulBatches"_s, 3);
    defaults.removeObject(u"reviewPrompter.successfulBatches"_s);
    // Two calls: the set to 3 and the removal, which reports an invalid QVariant; the map write
    // under the shorter key adds none.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].toLongLong(), 3);
    EXPECT_FALSE(seen[1].isValid());
}

TEST(UserDefaults, AWriteFromAWorkerNotifiesOnTheMainThread)
{
    test::TempTree tree;
    UserDefaults defaults(tree.path(u"domain.plist"_s));
    QObject context;
    QEventLoop loop;
    QThread* listenerThread = nullptr;
    qint64 value = 0;
    defaults.observe(u"loggerIsOn"_s, &context, [&](const QVariant& v) {
        listenerThread = QThread::currentThread();
        value = v.toLongLong();
        loop.quit();
    });
    // join waits until setObject has returned, so a delivery on the worker would already have set
    // listenerThread.
    std::thread worker([&] { defaults.setObject(u"loggerIsOn"_s, 1); });
    worker.join();
    // Queued, not delivered on the worker: nothing has arrived before the main loop runs.
    EXPECT_EQ(listenerThread, nullptr);
    // Bounds the wait at five seconds in case the queued notification never arrives.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(listenerThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(value, 1);
}

TEST(UserDefaults, AMainThreadWriteNotifiesAtOnce)
{
    test::TempTree tree;
    UserDefaults defaults(tree.path(u"domain.plist"_s));
    QObject context;
    int calls = 0;
    defaults.observe(u"dynamicDiffSwitch"_s, &context, [&](const QVariant&) { ++calls; });
    defaults.setObject(u"dynamicDiffSwitch"_s, true);
    // From the main thread the observer runs inside setObject, before it returns.
    EXPECT_EQ(calls, 1);
}

TEST(UserDefaults, WritesBehindAndFlushesOnSynchronize)
{
    test::TempTree tree;
    const QString path = tree.path(u"domain.plist"_s);
    UserDefaults defaults(path);
    defaults.setObject(u"a"_s, u"b"_s);
    // setObject changes only memory; nothing is on disk until synchronize writes it.
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(defaults.synchronize().ok());
    auto onDisk = plist::readFile(path);
    ASSERT_TRUE(onDisk.ok());
    EXPECT_EQ(onDisk.value().toMap().value(u"a"_s).toString(), u"b"_s);
}

} // namespace corvantis

namespace corvantis {

// Saves from several threads must never leave an older snapshot on disk after a newer one.
TEST(UserDefaults, ConcurrentSavesKeepTheLastValueOnDisk)
{
    test::TempTree tree;
    const QString path = tree.path(u"domain.plist"_s);
    {
        UserDefaults defaults(path);
        std::vector<std::thread> writers;
        // Four writers each set their own key 50 times and save after every change, so saves race
        // with one another.
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&defaults, t] {
                for (int i = 0; i < 50; ++i) {
                    defaults.setObject(u"writer%1"_s.arg(t), i);
                    (void)defaults.synchronize();
                }
            });
        for (auto& writer : writers)
            writer.join();
        // A final save after every writer has stopped; the reread then expects each key at its
        // last value, 49.
        EXPECT_TRUE(defaults.synchronize().ok());
    }
    const UserDefaults reread(path);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reread.integer(u"writer%1"_s.arg(t)), 49);
}

// Another process holding the file's lock (stopped in a terminal, a stalled home folder): a save
// waits a bounded time and then fails as on a full volume, keeping its changes; on the thread that
// must stay free (the window's), a save never waits at all.
TEST(UserDefaults, AHeldLockNeverHangsASave)
{
    test::TempTree tree;
    const QString path = tree.path(u"domain.plist"_s);
    // Holding the lock here makes every save of this domain contend with it; the optional lets the
    // test release and retake it.
    std::optional<FileLock> held;
    {
        auto taken = FileLock::acquire(path, FileLock::Wait::DontWait);
        ASSERT_TRUE(taken.ok());
        held.emplace(std::move(taken).value());
    }
    // Sets the wait bound for one scope and clears it on exit, even when an assertion returns
    // early.
    struct Bound {
        explicit Bound(const char* milliseconds) { qputenv("CORVANTIS_LOCK_WAIT_MS", milliseconds); }
        ~Bound() { qunsetenv("CORVANTIS_LOCK_WAIT_MS"); }
    };
    {
        const Bound bound("50");
        UserDefaults defaults(path);
        defaults.setObject(u"a"_s, u"b"_s);
        Result<void> saved = Result<void>();
        // Run on another thread, the save waits up to the 50 ms bound and then reports TimedOut.
        std::thread worker([&] { saved = defaults.synchronize(); });
        worker.join();
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().code, ErrorCode::TimedOut);
        EXPECT_TRUE(defaults.lastSaveError().has_value());
        // The failed save wrote nothing, and the change stays pending.
        EXPECT_FALSE(QFileInfo::exists(path));
        held.reset();
        ASSERT_TRUE(defaults.synchronize().ok()) << "the change was kept for the next save";
        EXPECT_EQ(plist::readFile(path).value().toMap().value(u"a"_s), QVariant(u"b"_s));
        // Retakes the lock so the next block starts with it held.
        auto again = FileLock::acquire(path, FileLock::Wait::DontWait);
        ASSERT_TRUE(again.ok());
        held.emplace(std::move(again).value());
    }
    {
        // Far beyond the test's own limit: a wait on this thread would be seen.
        const Bound bound("600000");
        auto defaults = std::make_unique<UserDefaults>(path);
        // With saves moved off this thread, synchronize and update return success at once despite
        // the held lock and the ten-minute bound, while the file keeps its old value.
        defaults->saveOffOwnThread();
        defaults->setObject(u"a"_s, u"c"_s);
        EXPECT_TRUE(defaults->synchronize().ok());
        EXPECT_TRUE(defaults->update(u"n"_s, [](const QVariant&) { return QVariant(qint64(7)); }).ok());
        defaults->refresh();
        EXPECT_EQ(plist::readFile(path).value().toMap().value(u"a"_s), QVariant(u"b"_s)) << "not saved yet";
        held.reset();
        // Going away, it lets its saves end.
        defaults.reset();
        // Both queued changes arrived once the lock was freed: "a" is now c and "n" is 7.
        const QVariantMap onDisk = plist::readFile(path).value().toMap();
        EXPECT_EQ(onDisk.value(u"a"_s), QVariant(u"c"_s));
        EXPECT_EQ(onDisk.value(u"n"_s), QVariant(qint64(7)));
    }
}

} // namespace corvantis
