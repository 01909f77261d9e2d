// The preview at the size of a large list: 100,000 files in 1,000 folders of 100, made by
// make_tree.sh (or the tree given as the first argument). `--million` makes a tree of 1,000,000
// files in 10,000 folders instead and measures each figure once; it is never run by default.
//
// 1. Reading the tree into the store (the reading stage on a fresh store), against a warm bare walk of
//    the same tree that calls statx on every entry, measured in the same run: at most 4 times the walk
//    and under 1.5 s.
// 2. `corvantis preview --subfolders` with one "Add to end" step and the default settings (metadata
//    reading on), end to end as a child process: within 1.5 times a bare walk that statx-es every entry
//    and prints the same lines, and under 60 MB peak resident memory. With a tree of 1,000,000 files
//    given as the argument the targets are 15 s and 400 MB.
// 3. A list of 1,000 steps over 1,000 files, end to end: under 1 s. The steps add two characters and
//    take them off again, 499 times over, then add "_x" twice, so every name stays short and is renamed;
//    the run must succeed and print each item beside its new name.
#include "engine/EngineSnapshot.h"
#include "engine/ProgressInfo.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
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

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRepeats = 3;

template <typename F> double secondsFor(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every entry below the folder, each examined with statx; answers the number of entries. With
// `out`, prints a preview line for each ("path<TAB>name_x.ext") as the program does.
long bareWalk(const QByteArray& folder, std::FILE* out = nullptr)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    long entries = 0;
    std::vector<QByteArray> folders;
    while (const struct ::dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct ::statx info {};
        if (::statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_MTIME, &info) ==
            0) {
            ++entries;
            if (out) {
                const char* name = entry->d_name;
                const char* dot = S_ISDIR(info.stx_mode) ? nullptr : std::strrchr(name, '.');
                if (dot == name)
                    dot = nullptr;
                const int stem = dot ? int(dot - name) : int(std::strlen(name));
                std::fprintf(out, "%s/%s\t%.*s_x%s\n", folder.constData(), name, stem, name, dot ? dot : "");
            }
            if (S_ISDIR(info.stx_mode))
                folders.push_back(folder + '/' + entry->d_name);
        }
    }
    ::closedir(dir);
    for (const QByteArray& inner : folders)
        entries += bareWalk(inner, out);
    return entries;
}

// Reads the tree into a fresh store; answers the seconds the stage took, with its final save.
double readIntoStore(const QString& tree, const QString& scratch, quint64& filesRead)
{
    QDir(scratch).removeRecursively();
    auto opened = StoreStack::open(StoreStack::Options{scratch + u"/support", scratch + u"/runtime", false});
    if (!opened) {
        std::fprintf(stderr, "store: %s\n", qPrintable(opened.error().describe()));
        return -1;
    }
    auto stack = std::move(opened).value();
    (void)SourceItemManager::addSourceItem(tree);
    StoreContext worker(stack->persistentStoreCoordinator());
    auto snapshot = std::make_shared<EngineSnapshot>();
    snapshot->globalSettings.setValue(u"processSubfolders"_s, qint64(1));
    snapshot->globalSettings.setValue(u"retrieveEXIFInformation"_s, false);
    ProgressInfo progress; // as in a real run, the stage reports every item
    ReadItemsIntoDatabaseStage stage;
    stage.setProgressInfo(&progress);
    stage.setSnapshot(snapshot);
    stage.setManagedObjectContext(&worker);
    const double seconds = secondsFor([&] {
        CurrentContextScope scope(&worker);
        (void)stage.process();
        (void)worker.save();
        worker.reset();
    });
    filesRead = stage.filesRead();
    return seconds;
}

using bench::ChildRun;

// Runs the program with its folders in `home` and its output thrown away.
ChildRun runPreview(const QString& home, const QString& list, const QString& tree, const QString& output = {})
{
    return bench::runProgram(CORVANTIS_BINARY, home,
                             {u"preview"_s, u"--subfolders"_s, u"--actions"_s, list, tree}, output);
}

// Writes to `path` the list of 1,000 steps: 499 pairs of "Add to end" "_a" and "Remove from end" two
// characters, then "Add to end" "_x" twice.
void writeManyStepsList(const QString& path)
{
    const auto step = [](const QString& name, const QVariantMap& parameters) {
        return QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
    };
    QVariantList steps;
    for (int i = 0; i < 499; ++i) {
        steps.append(step(u"Add to end"_s, {{u"string"_s, u"_a"_s}}));
        steps.append(step(u"Remove from end"_s, {{u"numberOfCharacters"_s, qint64(2)}}));
    }
    steps.append(step(u"Add to end"_s, {{u"string"_s, u"_x"_s}}));
    steps.append(step(u"Add to end"_s, {{u"string"_s, u"_x"_s}}));
    (void)plist::writeFile(
        path, QVariantMap{{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, steps}});
}

void report(const char* what, double value, const char* unit, double target)
{
    std::printf("%-62s %9.3f %s  (target %.3f %s: %s)\n", what, value, unit, target, unit,
                value <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const bool makeMillion = argc > 1 && std::strcmp(argv[1], "--million") == 0;
    const int repeats = makeMillion ? 1 : kRepeats;
    const QString tree =
        bench::benchTree(makeMillion ? QString() : bench::givenTree(argc, argv), scratch.filePath(u"tree"_s),
                         makeMillion ? QStringList{u"10000"_s, u"100"_s} : QStringList());
    if (tree.isEmpty())
        return 1;
    const QByteArray encodedTree = QFile::encodeName(tree);

    long entries = bareWalk(encodedTree); // warms the caches
    double walk = 1e9;
    for (int i = 0; i < repeats; ++i)
        walk = std::min(walk, secondsFor([&] { entries = bareWalk(encodedTree); }));
    std::FILE* devNull = std::fopen("/dev/null", "w");
    double printingWalk = 1e9;
    for (int i = 0; i < repeats; ++i)
        printingWalk = std::min(printingWalk, secondsFor([&] {
                                    std::fprintf(devNull, "%s\ttree_x\n", encodedTree.constData());
                                    (void)bareWalk(encodedTree, devNull);
                                    std::fflush(devNull);
                                }));
    std::fclose(devNull);

    double reading = 1e9;
    quint64 filesRead = 0;
    for (int i = 0; i < repeats; ++i)
        reading = std::min(reading, readIntoStore(tree, scratch.filePath(u"store"_s), filesRead));

    const QString list = scratch.filePath(u"list.plist"_s);
    bench::writeAddToEndList(list);
    ChildRun best;
    long peak = 0;
    for (int i = 0; i < repeats; ++i) {
        const ChildRun run = runPreview(scratch.filePath(u"home%1"_s.arg(i)), list, tree);
        if (run.seconds < 0 || run.status > 1) {
            std::fprintf(stderr, "corvantis preview failed (status %d)\n", run.status);
            return 1;
        }
        if (best.seconds < 0 || run.seconds < best.seconds)
            best = run;
        peak = std::max(peak, run.peakKilobytes);
    }

    // Many steps: 1,000 steps over 1,000 files of a folder of their own.
    const QString small = scratch.filePath(u"steps"_s);
    QDir().mkpath(small);
    // The folder itself is an item of the list too.
    QByteArrayList expected{QFile::encodeName(small + u"\tsteps_x_x"_s)};
    for (int i = 0; i < 1000; ++i) {
        const QString stem = u"f"_s + QString::number(i).rightJustified(4, u'0');
        QFile file(small + u'/' + stem + u".txt"_s);
        (void)file.open(QIODevice::WriteOnly);
        expected.append(QFile::encodeName(small + u'/' + stem + u".txt\t"_s + stem + u"_x_x.txt"_s));
    }
    std::sort(expected.begin(), expected.end());
    const QString longList = scratch.filePath(u"steps.plist"_s);
    writeManyStepsList(longList);
    ChildRun steps;
    for (int i = 0; i < repeats; ++i) {
        const QString output = scratch.filePath(u"steps-output%1.txt"_s.arg(i));
        const ChildRun run = runPreview(scratch.filePath(u"steps-home%1"_s.arg(i)), longList, small, output);
        QFile printed(output);
        QByteArrayList lines =
            printed.open(QIODevice::ReadOnly) ? printed.readAll().split('\n') : QByteArrayList();
        lines.removeAll(QByteArray());
        std::sort(lines.begin(), lines.end());
        if (run.seconds < 0 || run.status != 0 || lines != expected) {
            std::fprintf(stderr, "corvantis preview of many steps failed (status %d, %lld lines)\n",
                         run.status, qlonglong(lines.size()));
            return 1;
        }
        if (steps.seconds < 0 || run.seconds < steps.seconds)
            steps = run;
    }

    const bool million = entries > 500000;
    std::printf("tree: %s, %ld entries; %llu records read; the best of %d runs each\n", qPrintable(tree), entries,
                qulonglong(filesRead), repeats);
    std::printf("%-62s %9.3f s\n", "bare walk with statx (warm)", walk);
    std::printf("%-62s %9.3f s\n", "bare walk with statx, printing the preview lines", printingWalk);
    report("reading into the store", reading, "s", million ? 15.0 : 1.5);
    report("reading / bare walk", reading / walk, "x", 4.0);
    report("corvantis preview, one \"Add to end\" step, metadata on", best.seconds, "s",
           million ? 15.0 : 3.0);
    report("preview / printing bare walk", best.seconds / printingWalk, "x", 1.5);
    // The kernel counts kibibytes; the targets are in megabytes.
    report("corvantis preview peak resident memory (largest)", double(peak) * 1024.0 / 1e6, "MB",
           million ? 400.0 : 60.0);
    report("1,000 steps over 1,000 files, every name renamed", steps.seconds, "s", 1.0);
    return 0;
}
