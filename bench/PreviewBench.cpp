// The preview at the size of a large list: 100,000 files in 1,000 folders of 100, made by
// make_tree.sh (or the tree given as the first argument). `--one-folder` makes the one-folder tree
// instead, 100,000 files in one folder; `--million` makes 1,000,000 files in 10,000 folders and
// `--one-folder-million` 1,000,000 in one folder, and measures each figure once; neither is run by
// default.
//
// Every ratio is the median of interleaved pairs over the same tree: the baseline, then the measured
// work, right after it, five times over (once at a million files); the range of the pairs' ratios is
// printed beside it, and the machine's load before and after.
//
// 1. Reading the tree into the store (the reading stage on a fresh store), against a warm bare walk of
//    the same tree that calls statx on every entry: at most 4 times the walk and under 1.5 s.
// 2. `corvantis preview --subfolders` with one "Add to end" step and the default settings (metadata
//    reading on), end to end as a child process: within 1.5 times a bare walk that statx-es every entry
//    and prints the same lines (2 times on the one-folder tree), and under 60 MB peak resident memory
//    (the largest run). At a million files the targets are 15 s and 400 MB.
//
// 3. A list of 1,000 steps over 1,000 files, end to end: under 1 s (the median of the runs). The steps
//    add two characters and take them off again, 499 times over, then add "_x" twice, so every name
//    stays short and is renamed; the run must succeed and print each item beside its new name.
//
// The environment variable CORVANTIS_BINARY names another program to run in place of this build's, to
// compare two builds on one machine.
#include "engine/EngineSnapshot.h"
#include "engine/ProgressInfo.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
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

constexpr int kPairs = 5;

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
    return bench::runProgram(bench::programUnderTest(CORVANTIS_BINARY), home,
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::printLoad("before");
    const char* const option = argc > 1 && std::strncmp(argv[1], "--", 2) == 0 ? argv[1] : "";
    const bool oneFolder = std::strcmp(option, "--one-folder") == 0;
    const bool makeMillion = std::strcmp(option, "--million") == 0 || std::strcmp(option, "--one-folder-million") == 0;
    const QStringList size = std::strcmp(option, "--million") == 0             ? QStringList{u"10000"_s, u"100"_s}
                             : std::strcmp(option, "--one-folder-million") == 0 ? QStringList{u"1"_s, u"1000000"_s}
                             : oneFolder                                        ? bench::kOneFolderTree
                                                                                : QStringList();
    const int pairs = makeMillion ? 1 : kPairs;
    const QString tree = bench::benchTree(*option ? QString() : bench::givenTree(argc, argv),
                                          scratch.filePath(u"tree"_s), size);
    if (tree.isEmpty())
        return 1;
    const QByteArray encodedTree = QFile::encodeName(tree);
    const QString list = scratch.filePath(u"list.plist"_s);
    bench::writeAddToEndList(list);

    long entries = bareWalk(encodedTree); // warms the caches
    std::FILE* devNull = std::fopen("/dev/null", "w");
    bench::PairedRatio reading;
    bench::PairedRatio preview;
    std::vector<double> peaks;
    quint64 filesRead = 0;
    for (int i = 0; i < pairs; ++i) {
        const double walk = secondsFor([&] { entries = bareWalk(encodedTree); });
        reading.add(readIntoStore(tree, scratch.filePath(u"store"_s), filesRead), walk);
        const double printingWalk = secondsFor([&] {
            std::fprintf(devNull, "%s\ttree_x\n", encodedTree.constData());
            (void)bareWalk(encodedTree, devNull);
            std::fflush(devNull);
        });
        const ChildRun run = runPreview(scratch.filePath(u"home%1"_s.arg(i)), list, tree);
        if (run.seconds < 0 || run.status > 1) {
            std::fprintf(stderr, "corvantis preview failed (status %d)\n", run.status);
            return 1;
        }
        preview.add(run.seconds, printingWalk);
        // The kernel counts kibibytes; the targets are in megabytes.
        peaks.push_back(double(run.peakKilobytes) * 1024.0 / 1e6);
    }
    std::fclose(devNull);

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
    std::vector<double> steps;
    for (int i = 0; i < pairs; ++i) {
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
        steps.push_back(run.seconds);
    }

    const bool million = entries > 500000;
    std::printf("tree: %s, %ld entries; %llu records read; %d interleaved pairs, each baseline run right "
                "before the run it is compared with, on the same tree\n",
                qPrintable(tree), entries, qulonglong(filesRead), pairs);
    std::printf("%-62s %9.3f s\n", "bare walk with statx (warm), median", reading.medianBaseline());
    std::printf("%-62s %9.3f s\n", "bare walk with statx, printing the preview lines, median",
                preview.medianBaseline());
    std::printf("%-62s %9.3f s  (median; target %.3f s: %s)\n", "reading into the store", reading.medianMeasured(),
                million ? 15.0 : 1.5, reading.medianMeasured() <= (million ? 15.0 : 1.5) ? "met" : "MISSED");
    reading.report("reading / bare walk", 4.0, "reading", "bare walk");
    std::printf("%-62s %9.3f s  (median; target %.3f s: %s)\n",
                "corvantis preview, one \"Add to end\" step, metadata on", preview.medianMeasured(),
                million ? 15.0 : 3.0, preview.medianMeasured() <= (million ? 15.0 : 3.0) ? "met" : "MISSED");
    preview.report("preview / printing bare walk", oneFolder ? 2.0 : 1.5, "preview", "printing walk");
    const double peak = *std::max_element(peaks.begin(), peaks.end());
    std::printf("%-62s %9.3f MB  (largest of %zu runs, median %.3f; target %.3f MB: %s)\n",
                "corvantis preview peak resident memory", peak, peaks.size(), bench::medianOf(peaks),
                million ? 400.0 : 60.0, peak <= (million ? 400.0 : 60.0) ? "met" : "MISSED");
    bench::reportMedian("1,000 steps over 1,000 files, every name renamed", steps, "s", 1.0);
    bench::printLoad("after");
    return 0;
}
