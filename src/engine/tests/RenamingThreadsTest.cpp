// The renaming stages on several threads, in slices of a folder, and killed at any moment.

#include "engine/tests/RenamingStagesTestSupport.h"

#include "store/EngineControl.h"
#include "store/ProcessingError.h"
#include "engine/PerformRenameStage.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "core/CaseFolding.h"
#include "core/VolumeCaseSensitivity.h"
#include "engine/tests/RenameTestSupport.h"
#include "engine/tests/StagesTestSupport.h"
#include "platform/Folders.h"
#include "platform/WorkerThreads.h"
#include "support/FuseFatVolume.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class SharedRenamingTest : public RenamingStagesTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        RenamingStagesTest::SetUp();
        PerformRenameStage::setParallelMinimumForTesting(GetParam());
        // Five folders with a swap and a plain rename each, a chain in d1, names that are taken in d2 and
        // d3; d4 itself is renamed after its contents.
        Contents files;
        QMap<QString, QString> finalNames;
        for (int i = 0; i < 5; ++i) {
            const QString folder = u"top/d"_s + QString::number(i) + u'/';
            for (const char* name : {"a", "b", "c"})
                files.insert(folder + QString::fromLatin1(name),
                             (folder + QString::fromLatin1(name)).toUtf8());
            finalNames.insert(folder + u"a"_s, u"b"_s);
            finalNames.insert(folder + u"b"_s, u"a"_s);
            finalNames.insert(folder + u"c"_s, u"c2"_s);
        }
        files.insert(u"top/d1/p"_s, "top/d1/p");
        files.insert(u"top/d1/q"_s, "top/d1/q");
        finalNames.insert(u"top/d1/p"_s, u"q"_s);
        finalNames.insert(u"top/d1/q"_s, u"r"_s);
        for (const char* name : {"x", "y"}) {
            const QString folder = name[0] == 'x' ? u"top/d2/"_s : u"top/d3/"_s;
            files.insert(folder + QString::fromLatin1(name), (folder + QString::fromLatin1(name)).toUtf8());
            files.insert(folder + QString::fromLatin1(name) + u"-taken"_s, "outside");
            finalNames.insert(folder + QString::fromLatin1(name), QString::fromLatin1(name) + u"-taken"_s);
        }
        finalNames.insert(u"top/d4"_s, u"e4"_s);
        readTree(files, {u"top"_s});
        rename(finalNames);
    }
    void TearDown() override
    {
        PerformRenameStage::setParallelMinimumForTesting(0);
        RenamingStagesTest::TearDown();
    }
};

TEST_P(SharedRenamingTest, ThreadsGiveTheOutcomeOfOneThread)
{
    // As `rename --yes` answers: the first question and the first failure turn asking off.
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    EXPECT_EQ(host.requests, (QStringList{u"swap a"_s, u"problem Could not change a file name"_s}));
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"top/d3/y"_s)});
    EXPECT_EQ(renamedCount(), 18u);
    const Contents after = contents();
    for (const QString& folder : {u"top/d0/"_s, u"top/d1/"_s, u"top/d2/"_s, u"top/d3/"_s, u"top/e4/"_s}) {
        const QString was = folder == u"top/e4/"_s ? u"top/d4/"_s : folder;
        EXPECT_EQ(after.value(folder + u"a"_s), (was + u"b"_s).toUtf8());
        EXPECT_EQ(after.value(folder + u"b"_s), (was + u"a"_s).toUtf8());
        EXPECT_EQ(after.value(folder + u"c2"_s), (was + u"c"_s).toUtf8());
    }
    EXPECT_EQ(after.value(u"top/d1/q"_s), "top/d1/p");
    EXPECT_EQ(after.value(u"top/d1/r"_s), "top/d1/q");
    EXPECT_EQ(after.value(u"top/d2/x"_s), "top/d2/x");
    EXPECT_EQ(after.value(u"top/d3/y"_s), "top/d3/y");
    EXPECT_EQ(SourceItemManager::pathArray(), QStringList{tree.path(u"top"_s)});
}

TEST_P(SharedRenamingTest, AStopAtAFailureEndsTheRunAtThatItem)
{
    host.answer = [](const QString& request) {
        return request.startsWith(u"problem"_s) ? ConfirmationChoice::Stop
                                                : ConfirmationChoice::ThisAndAllLater;
    };
    const QMap<QByteArray, int> before = [this] {
        QMap<QByteArray, int> counts;
        for (const QByteArray& value : contents())
            ++counts[value];
        return counts;
    }();
    renameOnDisk();

    EXPECT_EQ(host.requests, (QStringList{u"swap a"_s, u"problem Could not change a file name"_s}));
    const Contents after = contents();
    // A failure another thread met after the stopping one is kept on record, never shown.
    const QStringList errors = errorPaths();
    EXPECT_TRUE(errors.isEmpty() || errors == QStringList{tree.path(u"top/d3/y"_s)})
        << errors.join(u' ').toStdString();
    // Everything before the failure in the run's order is renamed, the failed item and the folders'
    // own renames are not; folders that other threads had reached may be renamed too.
    EXPECT_EQ(after.value(u"top/d1/r"_s), "top/d1/q");
    EXPECT_EQ(after.value(u"top/d2/a"_s), "top/d2/b");
    EXPECT_EQ(after.value(u"top/d2/c2"_s), "top/d2/c");
    EXPECT_EQ(after.value(u"top/d2/x"_s), "top/d2/x");
    EXPECT_TRUE(after.contains(u"top/d4/a"_s));
    quint64 renamedOnDisk = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() != "<dir>" && it.value() != "outside" && it.key().toUtf8() != it.value())
            ++renamedOnDisk;
    }
    EXPECT_EQ(renamedCount(), renamedOnDisk) << "the count follows what the threads did";
    QMap<QByteArray, int> counts;
    for (const QByteArray& value : after)
        ++counts[value];
    EXPECT_EQ(counts, before) << "no file lost";
}

INSTANTIATE_TEST_SUITE_P(OneAndSeveralThreads, SharedRenamingTest, ::testing::Values(0, 1));

// --- The items of one large folder renamed on several threads (parameter: the items a folder needs
// for that; 0 keeps the default, which these small folders never reach, so one thread renames them).

// Notes on which thread each move of the renamer was made.
struct MoveThreads {
    static inline std::mutex mutex;
    static inline QList<std::pair<std::thread::id, QByteArray>> moves; // the thread, "from->to"

    static int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned flags)
    {
        {
            const std::lock_guard lock(mutex);
            moves.append({std::this_thread::get_id(), QByteArray(oldpath) + "->" + newpath});
        }
        return ItemRenamer::realSystemCalls().renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
    }
};

class SlicedRenamingTest : public RenamingStagesTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        RenamingStagesTest::SetUp();
        if (GetParam() > 0 && workerThreadCount(4) < 2)
            GTEST_SKIP() << "one processor: nothing is shared out";
        PerformRenameStage::setSliceMinimumForTesting(GetParam());
        PerformRenameStage::setParallelMinimumForTesting(GetParam());
        // Asked first, the way `rename --yes` answers: for all later questions.
        settings.setValue(u"interactiveMode"_s, 1);
        host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
        MoveThreads::moves.clear();
        m_calls = ItemRenamer::realSystemCalls();
        m_calls.renameat2 = &MoveThreads::renameat2;
        ItemRenamer::setSystemCallsForTesting(&m_calls);
    }
    void TearDown() override
    {
        ItemRenamer::setSystemCallsForTesting(nullptr);
        PerformRenameStage::setSliceMinimumForTesting(0);
        PerformRenameStage::setParallelMinimumForTesting(0);
        RenamingStagesTest::TearDown();
    }
    // The name of the plain item i: "p07" (or with another prefix, "n07").
    static QString plain(int i, const char16_t* prefix = u"p")
    {
        return QString::fromUtf16(prefix) + QString::number(i).rightJustified(2, u'0');
    }
    // The plain items p00.. in `folder`, each to be named n00..
    static void addPlainItems(const QString& folder, Contents& files, QMap<QString, QString>& finalNames)
    {
        for (int i = 0; i < kPlain; ++i) {
            files.insert(folder + plain(i), plain(i).toUtf8());
            finalNames.insert(folder + plain(i), plain(i, u"n"));
        }
    }
    // Whether moves of items other than those named were made on another thread than the run's.
    static bool sharedOut()
    {
        return std::any_of(MoveThreads::moves.cbegin(), MoveThreads::moves.cend(),
                           [](const auto& move) { return move.first != std::this_thread::get_id(); });
    }

    static constexpr int kPlain = 30;

private:
    ItemRenamer::SystemCalls m_calls{};
};

TEST_P(SlicedRenamingTest, SlicesGiveTheOutcomeOfOneThread)
{
    // Around plain items: a swap, a chain (c1 waits for c2), a ring, a refused name, a name taken by
    // a file left alone, two items given one name, and two given names that meet when case is folded.
    Contents files;
    QMap<QString, QString> finalNames;
    addPlainItems(u"top/big/"_s, files, finalNames);
    const QList<std::pair<const char*, const char*>> others{
        {"s1", "s2"},   {"s2", "s1"}, {"c1", "c2"},    {"c2", "c3"},     {"r1", "r2"},
        {"r2", "r3"},   {"r3", "r1"}, {"bad", ".bad"}, {"t", "t-taken"}, {"d1", "same"},
        {"d2", "same"}, {"e1", "E"},  {"e2", "e"}};
    for (const auto& [from, to] : others) {
        files.insert(u"top/big/"_s + QString::fromLatin1(from), from);
        finalNames.insert(u"top/big/"_s + QString::fromLatin1(from), QString::fromLatin1(to));
    }
    files.insert(u"top/big/t-taken"_s, "outside");
    // A question and a failure in a deeper folder come first; both answered for all later ones, the
    // rest of the failures are recorded.
    files.insert(u"top/big/sub/x"_s, "x");
    files.insert(u"top/big/sub/x-taken"_s, "outside");
    finalNames.insert(u"top/big/sub/x"_s, u"x-taken"_s);
    // Two small folders beside it, shared out among threads before it.
    for (const QString& folder : {u"top/a1/"_s, u"top/a2/"_s}) {
        files.insert(folder + u"f"_s, folder.toUtf8());
        finalNames.insert(folder + u"f"_s, u"g"_s);
    }
    readTree(files, {u"top"_s});
    rename(finalNames);
    renameOnDisk();

    EXPECT_EQ(host.requests, (QStringList{u"rename x"_s, u"problem Could not change a file name"_s}));
    EXPECT_EQ(errorPaths(), (QStringList{tree.path(u"top/big/bad"_s), tree.path(u"top/big/d2"_s),
                                         tree.path(u"top/big/t"_s)}));
    // The small folders; then in "big" the swap, the items that go at once by name (a chain's head
    // brings its waiter), and the ring.
    QStringList order{u"f->g"_s,   u"f->g"_s,     u"s1->s2"_s, u"s2->s1"_s, u"c2->c3"_s,
                      u"c1->c2"_s, u"d1->same"_s, u"e1->E"_s,  u"e2->e"_s};
    for (int i = 0; i < kPlain; ++i)
        order.append(plain(i) + u"->"_s + plain(i, u"n"));
    order += QStringList{u"r1->r2"_s, u"r2->r3"_s, u"r3->r1"_s};
    EXPECT_EQ(host.renamed, order);
    EXPECT_EQ(renamedCount(), quint64(order.size()));

    const Contents after = contents();
    for (int i = 0; i < kPlain; ++i)
        EXPECT_EQ(after.value(u"top/big/"_s + plain(i, u"n")), plain(i).toUtf8());
    // Each name in "big" and what it held before.
    const QList<std::pair<const char*, const char*>> held{
        {"s1", "s2"},   {"s2", "s1"}, {"c2", "c1"},   {"c3", "c2"}, {"r1", "r3"}, {"r2", "r1"}, {"r3", "r2"},
        {"bad", "bad"}, {"t", "t"},   {"same", "d1"}, {"d2", "d2"}, {"E", "e1"},  {"e", "e2"}};
    for (const auto& [name, was] : held)
        EXPECT_EQ(after.value(u"top/big/"_s + QString::fromLatin1(name)), QByteArray(was)) << name;
    EXPECT_EQ(after.value(u"top/a1/g"_s), "top/a1/");
    EXPECT_EQ(after.value(u"top/a2/g"_s), "top/a2/");

    // Only the items whose names no other item touches ever leave the run's thread.
    const QRegularExpression plainMove(u"^(p\\d\\d->n\\d\\d|t->t-taken|f->g)$"_s);
    for (const auto& [thread, move] : std::as_const(MoveThreads::moves)) {
        if (thread != std::this_thread::get_id()) {
            EXPECT_TRUE(plainMove.match(QString::fromUtf8(move)).hasMatch()) << move.toStdString();
        }
    }
    EXPECT_EQ(sharedOut(), GetParam() > 0);
}

TEST_P(SlicedRenamingTest, AFileChangedSinceThePreviewIsReportedAndTheRestRenamed)
{
    Contents files;
    QMap<QString, QString> finalNames;
    addPlainItems(u"big/"_s, files, finalNames);
    readTree(files, {u"big"_s});
    rename(finalNames);
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    // Made again while the first is kept elsewhere, so it cannot have the first one's inode.
    ASSERT_TRUE(QFile::rename(tree.path(u"big/p17"_s), tree.path(u"p17-before"_s)));
    tree.fileWithContents(u"big/p17"_s, "made again");
    PerformRenameStage perform;
    perform.setEngine(&engine);
    ASSERT_TRUE(run(perform));

    // The answer to the first question lets the rest of the folder go to the threads.
    EXPECT_EQ(host.requests, (QStringList{u"rename p00"_s, u"problem Could not change a file name"_s}));
    EXPECT_EQ(host.messages, QStringList{ItemRenamer::changedSinceThePreviewReasonText()});
    QStringList order;
    for (int i = 0; i < kPlain; ++i) {
        if (i != 17)
            order.append(plain(i) + u"->"_s + plain(i, u"n"));
    }
    EXPECT_EQ(host.renamed, order);
    EXPECT_EQ(renamedCount(), quint64(kPlain - 1));
    const Contents after = contents();
    EXPECT_EQ(after.value(u"big/p17"_s), "made again");
    EXPECT_FALSE(after.contains(u"big/n17"_s));
    for (int i = 0; i < kPlain; ++i) {
        if (i != 17) {
            EXPECT_EQ(after.value(u"big/"_s + plain(i, u"n")), plain(i).toUtf8());
        }
    }
    EXPECT_EQ(sharedOut(), GetParam() > 0);
}

INSTANTIATE_TEST_SUITE_P(OneAndSeveralThreads, SlicedRenamingTest, ::testing::Values(0, 1));

// Swaps, rings, chains, case changes, plain renames and renamed nested folders; every file's contents
// are its original relative path.
struct KillPlan {
    Contents files;
    QMap<QString, QString> finalNames;

    KillPlan()
    {
        const auto file = [this](const QString& path, const QString& finalName) {
            files.insert(path, path.toUtf8());
            finalNames.insert(path, finalName);
        };
        for (int i = 0; i < 10; ++i) {
            const QString n = QString::number(i);
            file(u"pairs/s"_s + n + u'a', u"s"_s + n + u'b');
            file(u"pairs/s"_s + n + u'b', u"s"_s + n + u'a');
            file(u"case/file"_s + n, u"FILE"_s + n);
            file(u"plain/p"_s + n, u"q"_s + n);
        }
        for (int i = 0; i < 5; ++i) {
            const QString n = QString::number(i);
            for (const char16_t* step : {u"x|y", u"y|z", u"z|x"}) {
                const QString pair = QString::fromUtf16(step);
                file(u"rings/r"_s + n + pair.left(1), u"r"_s + n + pair.right(1));
            }
            for (int link = 1; link <= 4; ++link)
                file(u"chains/c"_s + n + u'_' + QString::number(link),
                     u"c"_s + n + u'_' + QString::number(link + 1));
        }
        for (int i = 0; i < 5; ++i)
            file(u"n1/n2/f"_s + QString::number(i), u"g"_s + QString::number(i));
        finalNames.insert(u"n1/n2"_s, u"m2"_s);
        finalNames.insert(u"n1"_s, u"m1"_s);
    }
};

// The contents of every regular file below `folder`, each with the number of files holding it.
QMap<QByteArray, int> contentCounts(const QString& folder)
{
    QMap<QByteArray, int> counts;
    const Contents all = treeContents(folder);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value() != "<dir>")
            ++counts[it.value()];
    }
    return counts;
}

// Runs in the child process: a store of its own, the folder read with its contents, the plan's new
// names, the rename order and the renames. Every change call writes a byte to `progressFd`; after the
// `killAfter`-th the process kills itself.
int renameInChild(const QString& folder, const KillPlan& plan, int killAfter, int progressFd)
{
    try {
        FakeDiskScope disk;
        int changes = 0;
        FakeDisk::afterChange = [&] {
            const char byte = 'x';
            (void)!::write(progressFd, &byte, 1);
            if (++changes == killAfter)
                ::kill(::getpid(), SIGKILL);
        };
        // A killed child cannot remove its store: it goes into the test's tree, which the parent removes.
        const QString storeParent = folder + u"-store"_s;
        if (!QDir().mkpath(storeParent))
            return 2;
        qputenv("TMPDIR", QFile::encodeName(storeParent));
        StoreFixture childStore;
        if (!childStore.stack || !SourceItemManager::addSourceItem(folder))
            return 2;
        auto worker = childStore.newContext();
        auto snapshot = std::make_shared<EngineSnapshot>();
        snapshot->globalSettings.setValue(u"processSubfolders"_s, 1);
        const auto runStage = [&](ProcessingStage& stage) {
            stage.setSnapshot(snapshot);
            stage.setManagedObjectContext(worker.get());
            CurrentContextScope scope(worker.get());
            (void)stage.process();
            (void)worker->save();
            worker->reset();
        };
        ReadItemsIntoDatabaseStage reader;
        runStage(reader);
        for (auto it = plan.finalNames.cbegin(); it != plan.finalNames.cend(); ++it) {
            auto nodes = worker->fetch<Node>(FetchRequest(
                Entity::Node, Predicate::equal(u"fullPath"_s, QString(folder + u'/' + it.key()))));
            if (!nodes || nodes.value().size() != 1)
                return 3;
            nodes.value().front()->setFinalName(it.value());
            nodes.value().front()->setDiff(true);
        }
        if (!worker->save())
            return 4;
        PrepareForRenamingStage prepare;
        runStage(prepare);
        PerformRenameStage perform;
        runStage(perform);
        return perform.actuallyRenamedCounter() == quint64(plan.finalNames.size()) ? 0 : 5;
    } catch (...) {
        return 6;
    }
}

TEST(RenamingKillTest, ARunKilledAtAnyMomentLosesNoFile)
{
    const KillPlan plan;
    TempTree tree;
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int totalChanges = 0;

    for (int run = 0; run < 12; ++run) {
        const QString folder = tree.path(u"run"_s + QString::number(run));
        for (auto it = plan.files.cbegin(); it != plan.files.cend(); ++it)
            tree.fileWithContents(folder.section(u'/', -1) + u'/' + it.key(), it.value());
        const QMap<QByteArray, int> before = contentCounts(folder);
        // The first run goes to its end and counts the change calls; the others die after a random one.
        const int killAfter =
            run == 0 ? -1 : std::uniform_int_distribution<int>(1, std::max(1, totalChanges))(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after change " + std::to_string(killAfter));

        int progress[2];
        ASSERT_EQ(::pipe2(progress, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            ::_exit(renameInChild(folder, plan, killAfter, progress[1]));
        }
        ::close(progress[1]);
        int changes = 0;
        char buffer[256];
        for (ssize_t got; (got = ::read(progress[0], buffer, sizeof buffer)) != 0;) {
            if (got > 0)
                changes += int(got);
        }
        ::close(progress[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        if (run == 0) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            totalChanges = changes;
            const Contents renamed = treeContents(folder);
            EXPECT_EQ(renamed.value(u"m1/m2/g3"_s), "n1/n2/f3");
            EXPECT_EQ(renamed.value(u"rings/r0y"_s), "rings/r0x");
            EXPECT_EQ(renamed.value(u"pairs/s0b"_s), "pairs/s0a");
            EXPECT_EQ(renamed.value(u"chains/c0_5"_s), "chains/c0_4");
            EXPECT_EQ(renamed.value(u"case/FILE0"_s), "case/file0");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
            EXPECT_EQ(changes, killAfter);
        }
        // Every original file's contents exist, under exactly one name.
        EXPECT_EQ(contentCounts(folder), before);
    }
    EXPECT_GT(totalChanges, 80);
}

} // namespace
