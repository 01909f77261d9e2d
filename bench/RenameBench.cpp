// Renaming at the size of a large list: 100,000 files in 1,000 folders of 100, on a disk-backed tree
// (a folder under /var/tmp unless another folder is given as the last argument), logging off.
//
// The rename order and the renames, run as a renaming pipeline on a store that holds the read tree
// and the new names (the preview, not timed), against a bare loop of renameat2 calls over the same kind
// of tree, one folder descriptor per folder, on one thread and shared among four threads, measured in
// the same run: the aim is 1.3 times the one-thread loop, and the run fails beyond 3 times. The stages
// share the folders out among threads; the same stages kept on one thread are measured too, for what
// one thread costs. Processor time (user and system, all threads) is printed beside the wall clock:
// on a shared machine it moves less with the other work on it.
//
// Then `corvantis rename --yes --subfolders` with one "Add to end" step over a third such tree, end to
// end as a child process (the preview included, with the default settings), against the same bare
// loops: the aim is 1.5 times the four-thread loop.
//
// Then a ring: 100,000 files in one folder, each taking the next one's name (the last the first's),
// from a list file; `corvantis rename --yes` against `corvantis preview` of the same list and folder:
// the aim is 3 times the preview. `--ring-only` measures the ring alone, `--without-ring` all but the ring.
// The environment variable CORVANTIS_BINARY names another program to run in place of this build's, to
// compare two builds on one machine.
#include "engine/EngineSnapshot.h"
#include "store/FileMO.h"
#include "engine/HeadlessEngineHost.h"
#include "engine/PerformRenameStage.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "platform/PropertyList.h"

#include "ChildRun.h"
#include "BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
constexpr int kRepeats = 5;

// Wall-clock seconds, and the seconds of processor time (user and system) the process spent meanwhile:
// on a shared machine the second moves less with the other work on it.
struct Seconds {
    double wall = 1e9;
    double cpu = 1e9;

    void keepBest(const Seconds& other)
    {
        wall = std::min(wall, other.wall);
        cpu = std::min(cpu, other.cpu);
    }
};

double processorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <typename F> Seconds secondsFor(F&& work)
{
    const double cpuStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return Seconds{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                   processorSeconds() - cpuStart};
}

// The program measured: this build's unless the environment names another.
QByteArray program()
{
    const QByteArray other = qgetenv("CORVANTIS_BINARY");
    return other.isEmpty() ? QByteArray(CORVANTIS_BINARY) : other;
}

QByteArray folderName(int folder)
{
    return QByteArray("Trip ") + QByteArray::number(folder).rightJustified(4, '0');
}

QByteArray fileName(int file, int generation)
{
    QByteArray name = "IMG_" + QByteArray::number(file).rightJustified(4, '0');
    for (int i = 0; i < generation; ++i)
        name += "_r";
    return name + ".JPG";
}

bool makeTree(const QByteArray& root)
{
    if (::mkdir(root.constData(), 0755) != 0)
        return false;
    for (int folder = 0; folder < kFolders; ++folder) {
        const QByteArray path = QByteArray(root + '/' + folderName(folder));
        if (::mkdir(path.constData(), 0755) != 0)
            return false;
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const int fd = ::open(QByteArray(path + '/' + fileName(file, 0)).constData(),
                                  O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
        }
    }
    ::sync();
    return true;
}

// Renames every file of the tree from generation `generation` to the next; answers the renames made.
long bareRenameLoop(const QByteArray& root, int generation)
{
    long renamed = 0;
    for (int folder = 0; folder < kFolders; ++folder) {
        const int fd =
            ::open(QByteArray(root + '/' + folderName(folder)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        for (int file = 0; file < kFilesPerFolder; ++file) {
            if (::renameat2(fd, fileName(file, generation).constData(), fd,
                            fileName(file, generation + 1).constData(), RENAME_NOREPLACE) == 0)
                ++renamed;
        }
        ::close(fd);
    }
    return renamed;
}

// The same shared among `threads` threads, folder by folder.
long bareRenameLoopOnThreads(const QByteArray& root, int generation, int threads)
{
    std::vector<long> renamed(size_t(threads), 0);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            for (int folder = t; folder < kFolders; folder += threads) {
                const int fd = ::open(QByteArray(root + '/' + folderName(folder)).constData(),
                                      O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                for (int file = 0; file < kFilesPerFolder; ++file) {
                    if (::renameat2(fd, fileName(file, generation).constData(), fd,
                                    fileName(file, generation + 1).constData(), RENAME_NOREPLACE) == 0)
                        ++renamed[size_t(t)];
                }
                ::close(fd);
            }
        });
    }
    for (std::thread& thread : running)
        thread.join();
    long total = 0;
    for (long count : renamed)
        total += count;
    return total;
}

std::shared_ptr<EngineSnapshot> runSettings()
{
    auto snapshot = std::make_shared<EngineSnapshot>();
    snapshot->globalSettings.setValue(u"processSubfolders"_s, qint64(1));
    snapshot->globalSettings.setValue(u"retrieveEXIFInformation"_s, false);
    snapshot->globalSettings.setValue(u"interactiveMode"_s, qint64(0));
    return snapshot;
}

// Reads the tree into a fresh store and gives every file a new name (the preview), then times the
// renaming pipeline; answers its seconds.
Seconds renameWithStages(const QString& tree, const QString& scratch, quint64& renamed)
{
    QDir(scratch).removeRecursively();
    auto opened = StoreStack::open(StoreStack::Options{scratch + u"/support", scratch + u"/runtime", false});
    if (!opened) {
        std::fprintf(stderr, "store: %s\n", qPrintable(opened.error().describe()));
        return Seconds{-1, -1};
    }
    auto stack = std::move(opened).value();
    (void)SourceItemManager::addSourceItem(tree);
    const auto snapshot = runSettings();
    {
        StoreContext worker(stack->persistentStoreCoordinator());
        ReadItemsIntoDatabaseStage reader;
        reader.setSnapshot(snapshot);
        reader.setManagedObjectContext(&worker);
        CurrentContextScope scope(&worker);
        (void)reader.process();
        (void)worker.save();
        worker.reset();

        auto ids = worker.fetchIds(FetchRequest(Entity::File, Predicate::equal(u"treatAsFolder"_s, false)));
        if (!ids)
            return Seconds{-1, -1};
        for (size_t start = 0; start < ids.value().size(); start += 1000) {
            const std::vector<qint64> batch(ids.value().begin() + qsizetype(start),
                                            ids.value().begin() +
                                                qsizetype(std::min(ids.value().size(), start + 1000)));
            auto files = worker.objectsWithIds<FileMO>(Entity::File, batch);
            if (!files)
                return Seconds{-1, -1};
            for (const auto& file : files.value()) {
                const QString name = file->name();
                file->setFinalName(name.left(name.size() - 4) + u"_r.JPG"_s);
                file->setDiff(true);
            }
            (void)worker.save();
            worker.reset();
        }
    }

    HeadlessEngineHost host(stack.get(), *snapshot);
    RenameEngine engine(host);
    ProcessingPipeline pipeline(PipelineKind::Renaming);
    pipeline.setEngine(&engine);
    pipeline.setSnapshot(snapshot);
    pipeline.addStage(std::make_unique<PrepareForRenamingStage>());
    auto perform = std::make_unique<PerformRenameStage>();
    PerformRenameStage* performStage = perform.get();
    pipeline.addStage(std::move(perform));
    const Seconds seconds = secondsFor([&] { (void)pipeline.process(); });
    renamed = performStage->actuallyRenamedCounter();
    return seconds;
}

void report(const char* what, double value, const char* unit, double target)
{
    std::printf("%-62s %9.3f %s  (target %.3f %s: %s)\n", what, value, unit, target, unit,
                value <= target ? "met" : "MISSED");
}

constexpr int kRingFiles = 100'000;

QByteArray ringName(int file)
{
    return "IMG_" + QByteArray::number(file).rightJustified(6, '0');
}

// A folder of `kRingFiles` files and a pair list that gives each the next one's name, the last the
// first's, with the action list that reads it.
bool makeRing(const QString& folder, const QString& listFile, const QString& actions)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0755) != 0)
        return false;
    QByteArray list;
    for (int file = 0; file < kRingFiles; ++file) {
        const int fd = ::open(QByteArray(path + '/' + ringName(file) + ".JPG").constData(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
        list += ringName(file) + ".JPG\t" + ringName((file + 1) % kRingFiles) + '\n';
    }
    QFile out(listFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(list) != list.size())
        return false;
    out.close();
    ::sync();
    const QVariantMap step{{u"action name"_s, u"Rename from list"_s},
                           {u"action parameter list"_s, QVariantMap{{u"listFilePath"_s, listFile}}}};
    return bool(plist::writeFile(actions, QVariantMap{{u"currentActionIndex"_s, qint64(0)},
                                                      {u"composite actions array"_s, QVariantList{step}}}));
}

// The ring's rename against its preview; a rename of the ring leaves a ring, so runs can follow each
// other. Answers NO when a run failed.
bool measureRing(const QString& scratch)
{
    const QString folder = scratch + u"/ring"_s;
    const QString actions = scratch + u"/ring.plist"_s;
    std::printf("making a folder of %d files in %s ...\n", kRingFiles, qPrintable(folder));
    if (!makeRing(folder, scratch + u"/ring.txt"_s, actions)) {
        std::fprintf(stderr, "could not make the ring\n");
        return false;
    }
    const QString output = scratch + u"/ring-preview.txt"_s;
    const bench::ChildRun preview =
        bench::runProgram(program(), scratch + u"/ring-home-preview"_s,
                          {u"preview"_s, u"--subfolders"_s, u"--actions"_s, actions, folder}, output);
    QFile lines(output);
    const qint64 changed = lines.open(QIODevice::ReadOnly) ? lines.readAll().count('\n') : 0;
    const bench::ChildRun rename =
        bench::runProgram(program(), scratch + u"/ring-home-rename"_s,
                          {u"rename"_s, u"--yes"_s, u"--subfolders"_s, u"--actions"_s, actions, folder});
    if (preview.status != 0 || rename.status != 0 || changed < kRingFiles) {
        std::fprintf(stderr, "the ring's preview or rename failed (status %d, %d; %lld lines)\n",
                     preview.status, rename.status, changed);
        return false;
    }
    // Every name is still there: the ring only moved the names round.
    for (int file : {0, 1, kRingFiles / 2, kRingFiles - 1}) {
        struct stat info {};
        if (::stat(
                QFile::encodeName(folder + u'/' + QString::fromLatin1(ringName(file) + ".JPG")).constData(),
                &info) != 0) {
            std::fprintf(stderr, "the ring's rename lost a name\n");
            return false;
        }
    }
    std::printf(
        "corvantis preview of a ring of %d renames in one folder      %9.3f s wall, %9.3f s processor\n",
        kRingFiles, preview.seconds, preview.processorSeconds);
    std::printf(
        "corvantis rename --yes of the ring                              %9.3f s wall, %9.3f s processor\n",
        rename.seconds, rename.processorSeconds);
    report("ring of 100,000 renames, rename / its preview", rename.seconds / preview.seconds, "x", 3.0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool ringOnly = argc > 1 && std::strcmp(argv[1], "--ring-only") == 0;
    const bool withoutRing = argc > 1 && std::strcmp(argv[1], "--without-ring") == 0;
    const int folderArgument = ringOnly || withoutRing ? 2 : 1;
    const QString base = argc > folderArgument ? QString::fromLocal8Bit(argv[folderArgument]) : u"/var/tmp"_s;
    QTemporaryDir scratch(base + u"/corvantis-rename-bench-XXXXXX"_s);
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    struct statfs volume {};
    if (::statfs(QFile::encodeName(scratch.path()).constData(), &volume) == 0 && volume.f_type == TMPFS_MAGIC)
        std::printf("warning: %s is on tmpfs, not on a disk\n", qPrintable(scratch.path()));

    if (ringOnly)
        return measureRing(scratch.path()) ? 0 : 1;

    const QString bareTree = scratch.filePath(u"bare"_s);
    const QString stageTree = scratch.filePath(u"stages"_s);
    std::printf("making two trees of %d files in %s ...\n", kFolders * kFilesPerFolder,
                qPrintable(scratch.path()));
    if (!makeTree(QFile::encodeName(bareTree)) || !makeTree(QFile::encodeName(stageTree))) {
        std::fprintf(stderr, "could not make the trees\n");
        return 1;
    }

    const QString wholeTree = scratch.filePath(u"whole"_s);
    if (!makeTree(QFile::encodeName(wholeTree)) ||
        !makeTree(QFile::encodeName(scratch.filePath(u"bare4"_s)))) {
        std::fprintf(stderr, "could not make the trees\n");
        return 1;
    }
    const QString list = scratch.filePath(u"list.plist"_s);
    bench::writeAddToEndList(list);

    Seconds bare;
    Seconds bareOnThreads;
    Seconds stages;
    Seconds oneThread;
    Seconds whole;
    QString wholeRoot = wholeTree;
    long bareRenamed = 0;
    quint64 stagesRenamed = 0;
    for (int round = 0; round < kRepeats; ++round) {
        bare.keepBest(secondsFor([&] { bareRenamed = bareRenameLoop(QFile::encodeName(bareTree), round); }));
        long bareOnThreadsRenamed = 0;
        bareOnThreads.keepBest(secondsFor([&] {
            bareOnThreadsRenamed =
                bareRenameLoopOnThreads(QFile::encodeName(scratch.filePath(u"bare4"_s)), round, 4);
        }));
        if (bareOnThreadsRenamed != bareRenamed)
            return 1;
        const Seconds seconds = renameWithStages(stageTree, scratch.filePath(u"store"_s), stagesRenamed);
        if (seconds.wall < 0)
            return 1;
        stages.keepBest(seconds);
        PerformRenameStage::setParallelMinimumForTesting(std::numeric_limits<int>::max());
        quint64 oneThreadRenamed = 0;
        oneThread.keepBest(renameWithStages(stageTree, scratch.filePath(u"store"_s), oneThreadRenamed));
        PerformRenameStage::setParallelMinimumForTesting(0);
        if (oneThreadRenamed != stagesRenamed)
            return 1;
        // The root folder takes the new name too; the next round starts from it.
        const bench::ChildRun run =
            bench::runProgram(program(), scratch.filePath(u"home%1"_s.arg(round)),
                              {u"rename"_s, u"--yes"_s, u"--subfolders"_s, u"--actions"_s, list, wholeRoot});
        if (run.seconds < 0 || run.status != 0) {
            std::fprintf(stderr, "corvantis rename failed (status %d)\n", run.status);
            return 1;
        }
        whole.keepBest(Seconds{run.seconds, run.processorSeconds});
        wholeRoot += u"_x"_s;
        std::printf("round %d: bare loop renamed %ld, the stages renamed %llu\n", round + 1, bareRenamed,
                    static_cast<unsigned long long>(stagesRenamed));
    }

    std::printf("bare renameat2 loop over %d files (best of %d)     %9.3f s wall, %9.3f s processor\n",
                kFolders * kFilesPerFolder, kRepeats, bare.wall, bare.cpu);
    std::printf("the same loop on four threads (best of %d)         %9.3f s wall, %9.3f s processor\n",
                kRepeats, bareOnThreads.wall, bareOnThreads.cpu);
    std::printf("rename order and renames (best of %d)             %9.3f s wall, %9.3f s processor\n",
                kRepeats, stages.wall, stages.cpu);
    std::printf("the same on one thread (best of %d)                 %9.3f s wall, %9.3f s processor\n",
                kRepeats, oneThread.wall, oneThread.cpu);
    std::printf("corvantis rename --yes, end to end (best of %d)      %9.3f s wall, %9.3f s processor\n",
                kRepeats, whole.wall, whole.cpu);
    std::printf(
        "stages: %.3f x the one-thread loop's wall, %.3f x the four-thread loop's; processor time %.3f x "
        "the loop's (one thread: %.3f x wall)\n",
        stages.wall / bare.wall, stages.wall / bareOnThreads.wall, stages.cpu / bare.cpu,
        oneThread.wall / bare.wall);
    std::printf(
        "rename --yes end to end: %.3f x the one-thread loop's wall, processor time %.3f x the loop's\n",
        whole.wall / bare.wall, whole.cpu / bare.cpu);
    report("renaming 100,000 files, wall clock, times the bare loop", stages.wall / bare.wall, "x", 1.3);
    report("rename --yes of 100,000 files, times the four-thread loop", whole.wall / bareOnThreads.wall, "x",
           1.5);
    const bool ring = withoutRing || measureRing(scratch.path());
    return stages.wall / bare.wall <= 3.0 && stagesRenamed == quint64(kFolders * kFilesPerFolder) && ring ? 0
                                                                                                          : 2;
}
