// Renaming at the size of a large list: 100,000 files in 1,000 folders of 100, on a disk-backed tree
// (a folder under /var/tmp unless another folder is given as the last argument), logging off.
//
// Every ratio is the median of the rounds' ratios: each round runs the baseline and the measured work one
// right after the other, each on a tree of its own made the same way, five rounds; the range of the
// rounds' ratios and the machine's load before and after are printed beside it.
//
// The rename order and the renames, run as a renaming pipeline on a store that holds the read tree
// and the new names (the preview, not timed), against a bare loop of renameat2 calls over the same kind
// of tree, one folder descriptor per folder, on one thread and shared among four threads. The stages'
// ratio to the four-thread loop pairs, in each round, the stages with the four-thread loop run just
// before them: the aim is 1.4 times. Their ratio to the one-thread loop, paired the same way, aims at
// 1.3 times, and the run fails beyond 3 times. The stages share the folders out among threads; the
// same stages kept on one thread are measured too, for what one thread costs. Processor time (user and
// system, all threads) is printed beside the wall clock: on a shared machine it moves less with the
// other work on it.
//
// Then `corvantis rename --yes --subfolders` with one "Add to end" step over a third such tree, end to
// end as a child process (the preview included, with the default settings). In each round
// `corvantis preview` of the same list on that same tree runs just before it, and the four-thread loop
// earlier in the round: the ratio is the rename's time over the preview's time plus 1.3 times the
// loop's, each round's three figures taken together, and the aim is at most 1.
//
// Then a ring: 100,000 files in one folder, each taking the next one's name (the last the first's),
// from a list file; `corvantis rename --yes` against `corvantis preview` of the same list and folder:
// the aim is 3 times the preview. `--ring-only` measures the ring alone, `--without-ring` all but the ring.
//
// `--one-folder` measures the one-folder tree instead: 100,000 files in one folder, each round
// renaming all of them (adding "_x") with `corvantis rename --yes --subfolders` and, on folders of
// their own, a bare one-thread renameat2 loop, a Python loop of os.rename over os.listdir, and mmv
// when it is installed: the aims are 1.5 times the bare loop and less than Python's and mmv's time.
//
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
#include "BenchRatio.h"
#include "BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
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

QByteArray program()
{
    return bench::programUnderTest(CORVANTIS_BINARY);
}

QByteArray folderName(int folder)
{
    return QByteArray("Trip ") + QByteArray::number(folder).rightJustified(4, '0');
}

// "IMG_" and the number in `digits` digits, `added` once for each generation, ".JPG".
QByteArray numberedName(int file, int digits, int generation, const char* added)
{
    QByteArray name = "IMG_" + QByteArray::number(file).rightJustified(digits, '0');
    for (int i = 0; i < generation; ++i)
        name += added;
    return name + ".JPG";
}

QByteArray fileName(int file, int generation)
{
    return numberedName(file, 4, generation, "_r");
}

// Makes `count` empty files of the first generation in the folder, which exists.
template <class NameOf> bool makeFiles(const QByteArray& folder, int count, const NameOf& nameOf)
{
    for (int file = 0; file < count; ++file) {
        const int fd = ::open(QByteArray(folder + '/' + nameOf(file, 0)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC,
                              0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

bool makeTree(const QByteArray& root)
{
    if (::mkdir(root.constData(), 0755) != 0)
        return false;
    for (int folder = 0; folder < kFolders; ++folder) {
        const QByteArray path = QByteArray(root + '/' + folderName(folder));
        if (::mkdir(path.constData(), 0755) != 0 || !makeFiles(path, kFilesPerFolder, fileName))
            return false;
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

constexpr int kOneFolderFiles = 100'000;

QByteArray oneFolderName(int file, int generation)
{
    return numberedName(file, 5, generation, "_x");
}

bool makeOneFolder(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0755) == 0 && makeFiles(path, kOneFolderFiles, oneFolderName);
}

// Every file of the folder from generation `generation` to the next on one thread; answers the renames.
long bareOneFolderLoop(const QByteArray& folder, int generation)
{
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    long renamed = 0;
    for (int file = 0; file < kOneFolderFiles; ++file) {
        if (::renameat2(fd, oneFolderName(file, generation).constData(), fd,
                        oneFolderName(file, generation + 1).constData(), RENAME_NOREPLACE) == 0)
            ++renamed;
    }
    ::close(fd);
    return renamed;
}

// The number of files of the folder whose names end in `ending`.
long countEnding(const QString& folder, const QString& ending)
{
    return QDir(folder).entryList({u"*"_s + ending}, QDir::Files).size();
}

// The one-folder tree renamed by the program, a bare loop, Python and mmv, round by round, each on a
// folder of its own; answers NO when a run failed or renamed too few.
bool measureOneFolder(const QString& scratch)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    const QString mmv = QStandardPaths::findExecutable(u"mmv"_s);
    std::printf("making four folders of %d files in %s ...\n", kOneFolderFiles, qPrintable(scratch));
    const QString bareFolder = scratch + u"/bare"_s;
    const QString pythonFolder = scratch + u"/python"_s;
    const QString mmvFolder = scratch + u"/mmv"_s;
    QString programFolder = scratch + u"/program"_s;
    for (const QString& folder : {bareFolder, pythonFolder, mmvFolder, programFolder}) {
        if (!makeOneFolder(QFile::encodeName(folder))) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(folder));
            return false;
        }
    }
    ::sync();
    const QString list = scratch + u"/list.plist"_s;
    bench::writeAddToEndList(list);
    const QString pythonLoop = uR"(import os, sys
d = sys.argv[1]
for n in os.listdir(d):
    s, e = os.path.splitext(n)
    os.rename(os.path.join(d, n), os.path.join(d, s + "_x" + e))
)"_s;
    bench::PairedRatio toLoop;
    bench::PairedRatio toPython;
    bench::PairedRatio toMmv;
    std::vector<double> peaks;
    QString ending = u".JPG"_s;
    for (int round = 0; round < kRepeats; ++round) {
        ending = u"_x"_s + ending;
        long bareRenamed = 0;
        const Seconds loop =
            secondsFor([&] { bareRenamed = bareOneFolderLoop(QFile::encodeName(bareFolder), round); });
        const bench::ChildRun run = bench::runProgram(
            program(), scratch + u"/home%1"_s.arg(round),
            {u"rename"_s, u"--yes"_s, u"--subfolders"_s, u"--actions"_s, list, programFolder});
        // The folder takes the new name too.
        programFolder += u"_x"_s;
        const long programRenamed = countEnding(programFolder, ending);
        if (run.status != 0 || bareRenamed != kOneFolderFiles || programRenamed != kOneFolderFiles) {
            std::fprintf(stderr, "round %d: the loop renamed %ld, corvantis rename (status %d) %ld\n", round + 1,
                         bareRenamed, run.status, programRenamed);
            return false;
        }
        toLoop.add(run.seconds, loop.wall);
        peaks.push_back(double(run.peakKilobytes) * 1024.0 / 1e6);
        if (!python.isEmpty()) {
            const bench::ChildRun looped = bench::runProgram(
                QFile::encodeName(python), scratch + u"/python-home"_s, {u"-c"_s, pythonLoop, pythonFolder});
            if (looped.status != 0 || countEnding(pythonFolder, ending) != kOneFolderFiles) {
                std::fprintf(stderr, "the Python loop failed (status %d)\n", looped.status);
                return false;
            }
            toPython.add(run.seconds, looped.seconds);
        }
        if (!mmv.isEmpty()) {
            const bench::ChildRun moved =
                bench::runProgram(QFile::encodeName(mmv), scratch + u"/mmv-home"_s,
                                  {u"--"_s, mmvFolder + u"/*.JPG"_s, mmvFolder + u"/#1_x.JPG"_s});
            if (moved.status != 0 || countEnding(mmvFolder, ending) != kOneFolderFiles) {
                std::fprintf(stderr, "mmv failed (status %d)\n", moved.status);
                return false;
            }
            toMmv.add(run.seconds, moved.seconds);
        }
    }
    std::printf("%d files in one folder, %d rounds; in each the bare loop ran right before corvantis rename, "
                "Python and mmv right after it, each on a folder of its own\n",
                kOneFolderFiles, kRepeats);
    toLoop.report("one folder: rename --yes, times the one-thread bare loop", 1.5, "corvantis rename --yes",
                  "one-thread loop");
    if (python.isEmpty())
        std::printf("one folder: python3 not found, its loop was left out\n");
    else
        toPython.report("one folder: rename --yes, times a Python os.rename loop", 1.0, "corvantis rename --yes",
                        "Python loop");
    if (mmv.isEmpty())
        std::printf("one folder: mmv not installed, left out\n");
    else
        toMmv.report("one folder: rename --yes, times mmv", 1.0, "corvantis rename --yes", "mmv");
    std::printf("%-62s %9.3f MB  (largest of %zu runs)\n", "one folder: rename --yes peak resident memory",
                *std::max_element(peaks.begin(), peaks.end()), peaks.size());
    return true;
}

} // namespace

int main(
int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::printLoad("before");
    const bool ringOnly = argc > 1 && std::strcmp(argv[1], "--ring-only") == 0;
    const bool withoutRing = argc > 1 && std::strcmp(argv[1], "--without-ring") == 0;
    const bool oneFolder = argc > 1 && std::strcmp(argv[1], "--one-folder") == 0;
    const int folderArgument = ringOnly || withoutRing || oneFolder ? 2 : 1;
    const QString base = argc > folderArgument ? QString::fromLocal8Bit(argv[folderArgument]) : u"/var/tmp"_s;
    QTemporaryDir scratch(base + u"/corvantis-rename-bench-XXXXXX"_s);
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    struct statfs volume {};
    if (::statfs(QFile::encodeName(scratch.path()).constData(), &volume) == 0 && volume.f_type == TMPFS_MAGIC)
        std::printf("warning: %s is on tmpfs, not on a disk\n", qPrintable(scratch.path()));

    if (ringOnly || oneFolder) {
        const bool done = ringOnly ? measureRing(scratch.path()) : measureOneFolder(scratch.path());
        bench::printLoad("after");
        return done ? 0 : 1;
    }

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
    bench::PairedRatio stagesToLoop;
    bench::PairedRatio stagesToFourThreadLoop;
    bench::PairedRatio oneThreadToLoop;
    bench::PairedRatio wholeToPreviewAndLoop;
    QString wholeRoot = wholeTree;
    long bareRenamed = 0;
    quint64 stagesRenamed = 0;
    std::vector<double> previews;
    for (int round = 0; round < kRepeats; ++round) {
        const Seconds bareRound =
            secondsFor([&] { bareRenamed = bareRenameLoop(QFile::encodeName(bareTree), round); });
        bare.keepBest(bareRound);
        long bareOnThreadsRenamed = 0;
        const Seconds bareOnThreadsRound = secondsFor([&] {
            bareOnThreadsRenamed =
                bareRenameLoopOnThreads(QFile::encodeName(scratch.filePath(u"bare4"_s)), round, 4);
        });
        bareOnThreads.keepBest(bareOnThreadsRound);
        if (bareOnThreadsRenamed != bareRenamed)
            return 1;
        const Seconds seconds = renameWithStages(stageTree, scratch.filePath(u"store"_s), stagesRenamed);
        if (seconds.wall < 0)
            return 1;
        stages.keepBest(seconds);
        stagesToLoop.add(seconds.wall, bareRound.wall);
        stagesToFourThreadLoop.add(seconds.wall, bareOnThreadsRound.wall);
        PerformRenameStage::setParallelMinimumForTesting(std::numeric_limits<int>::max());
        quint64 oneThreadRenamed = 0;
        const Seconds oneThreadRound =
            renameWithStages(stageTree, scratch.filePath(u"store"_s), oneThreadRenamed);
        oneThread.keepBest(oneThreadRound);
        oneThreadToLoop.add(oneThreadRound.wall, bareRound.wall);
        PerformRenameStage::setParallelMinimumForTesting(0);
        if (oneThreadRenamed != stagesRenamed)
            return 1;
        // The preview of what the rename then does, on the same tree.
        const bench::ChildRun preview =
            bench::runProgram(program(), scratch.filePath(u"preview-home%1"_s.arg(round)),
                              {u"preview"_s, u"--subfolders"_s, u"--actions"_s, list, wholeRoot},
                              scratch.filePath(u"preview.txt"_s));
        if (preview.seconds < 0 || preview.status != 0) {
            std::fprintf(stderr, "corvantis preview failed (status %d)\n", preview.status);
            return 1;
        }
        previews.push_back(preview.seconds);
        // The root folder takes the new name too; the next round starts from it.
        const bench::ChildRun run =
            bench::runProgram(program(), scratch.filePath(u"home%1"_s.arg(round)),
                              {u"rename"_s, u"--yes"_s, u"--subfolders"_s, u"--actions"_s, list, wholeRoot});
        if (run.seconds < 0 || run.status != 0) {
            std::fprintf(stderr, "corvantis rename failed (status %d)\n", run.status);
            return 1;
        }
        whole.keepBest(Seconds{run.seconds, run.processorSeconds});
        wholeToPreviewAndLoop.add(run.seconds, preview.seconds + 1.3 * bareOnThreadsRound.wall);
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
    std::printf("stages: processor time %.3f x the one-thread loop's (best of each)\n", stages.cpu / bare.cpu);
    std::printf("rename --yes end to end: processor time %.3f x the one-thread loop's (best of each)\n",
                whole.cpu / bare.cpu);
    std::printf("corvantis preview of the same list and tree (median of %d)   %9.3f s wall\n", kRepeats,
                bench::medianOf(previews));
    std::printf(
        "%d rounds; in each the one-thread loop, the four-thread loop, the stages, the stages on one "
        "thread, corvantis preview and rename --yes ran one after the other, each loop and the stages "
        "on a tree of their own, the preview and the rename on the same one\n",
        kRepeats);
    oneThreadToLoop.report("the stages on one thread, times the one-thread loop", 3.0, "stages on one thread",
                           "one-thread loop");
    stagesToLoop.report("renaming 100,000 files, wall clock, times the bare loop", 1.3, "stages",
                        "one-thread loop");
    stagesToFourThreadLoop.report("the stages, times the four-thread loop", 1.4, "stages",
                                  "four-thread loop");
    wholeToPreviewAndLoop.report("rename --yes, times (its preview + 1.3 x the four-thread loop)", 1.0,
                                 "rename --yes", "preview + 1.3 x four-thread loop");
    const bool ring = withoutRing || measureRing(scratch.path());
    bench::printLoad("after");
    return stagesToLoop.median() <= 3.0 && stagesRenamed == quint64(kFolders * kFilesPerFolder) && ring ? 0
                                                                                                          : 2;
}
