// Side-car pairing and name conflicts at the size of a large list, on a disk-backed store with the
// debug log off:
//   - 50,000 raw files beside their 50,000 JPEG masters (500 folders of 100 pairs): marking the
//     side-cars, then giving each its master's new name (target for the naming: 2 s);
//   - one folder of 100,000 files that all get the same new name: one conflict group resolved
//     (target: 5 s).
// Each figure is printed with its target and its ratio to a bare pass over the same records in the
// same run (every record loaded in batches, one attribute written, saved per batch), so the ratios
// hold on a busy machine.
//
// Then, end to end as a child process with the default settings (metadata reading on, groups ordered
// by shooting date first), `corvantis preview --subfolders` of a step that gives every file of a
// folder the same new name, over the tree of make_tree.sh (1,000 folders of 100) and over one folder
// of 100,000, each against the same preview with one "Add to end" step, which clashes nowhere. The
// metadata of every member of a group is read; the figures with `--no-metadata` show what the
// resolution itself adds. `--no-preview` leaves this part out; a tree given as the first argument
// is used instead of making the tree of 1,000 folders.
#include "engine/CopyNewNamesToSlavedFiles.h"
#include "core/DebugLog.h"
#include "store/FileMO.h"
#include "engine/PrepareSlavingStage.h"
#include "store/RecordBatches.h"
#include "engine/RenameEngine.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"
#include "platform/Folders.h"

#include "BenchTree.h"
#include "ChildRun.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

constexpr int kPairFolders = 500;
constexpr int kPairsPerFolder = 100;
constexpr int kPairs = kPairFolders * kPairsPerFolder;
constexpr int kGroupSize = 100000;
constexpr int kSaveEvery = 10000;

template <typename F> double secondsFor(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void saveOrDie(StoreContext& context)
{
    if (auto saved = context.save(); !saved) {
        std::fprintf(stderr, "store: %s\n", qPrintable(saved.error().describe()));
        std::exit(1);
    }
}

std::unique_ptr<StoreStack> openStore(const QString& folder)
{
    auto stack = StoreStack::open({folder + u"/support", folder + u"/runtime", false});
    if (!stack) {
        std::fprintf(stderr, "store: %s\n", qPrintable(stack.error().describe()));
        std::exit(1);
    }
    return std::move(stack).value();
}

std::shared_ptr<FileMO> addFile(StoreContext& context, Node& folder, const QString& name,
                                const QString& finalName)
{
    auto file = context.insertFile();
    file->setFullPath(folder.fullPath() + u'/' + name);
    file->setName(name);
    file->setFinalName(finalName);
    file->setDiff(name != finalName);
    file->setRoot(true);
    file->setParent(&folder);
    return file;
}

void makePairs(StoreContext& context)
{
    int made = 0;
    for (int f = 0; f < kPairFolders; ++f) {
        auto folder = context.insertGhostNode();
        folder->setFullPath(u"/media/card/DCIM/"_s + QString::number(100 + f) + u"CANON"_s);
        folder->setTreatAsFolder(true);
        for (int i = 0; i < kPairsPerFolder; ++i) {
            const QString number = QString::number(f * kPairsPerFolder + i).rightJustified(5, u'0');
            addFile(context, *folder, u"IMG_"_s + number + u".JPG"_s, u"Holiday "_s + number + u".jpg"_s);
            addFile(context, *folder, u"IMG_"_s + number + u".CR2"_s, u"IMG_"_s + number + u".CR2"_s);
            if (++made % kSaveEvery == 0)
                saveOrDie(context);
        }
    }
    saveOrDie(context);
    context.reset();
}

void makeGroup(StoreContext& context)
{
    auto folder = context.insertGhostNode();
    folder->setFullPath(u"/home/user/Pictures/export"_s);
    folder->setTreatAsFolder(true);
    for (int i = 0; i < kGroupSize; ++i) {
        addFile(context, *folder, u"DSC"_s + QString::number(i) + u".jpg"_s, u"photo.jpg"_s);
        if ((i + 1) % kSaveEvery == 0)
            saveOrDie(context);
    }
    RenameEngine::setNeedToRedoConflictResolution(true, context);
    saveOrDie(context);
    context.reset();
}

// The least a pass over every file costs: load, write one attribute, save per batch.
double barePass(StoreContext& context)
{
    return secondsFor([&] {
        RecordBatches<FileMO> files(context, FetchRequest(Entity::File), 1000);
        std::vector<std::shared_ptr<FileMO>> batch;
        while (files.next(batch)) {
            for (const auto& file : batch)
                file->setSecondaryStageFlag(u"bare"_s);
            batch.clear();
            saveOrDie(context);
            context.refaultAll(Entity::File);
        }
    });
}

bool run(ProcessingStage& stage, StoreContext& context, const std::shared_ptr<const EngineSnapshot>& snapshot)
{
    stage.setSnapshot(snapshot);
    stage.setManagedObjectContext(&context);
    const bool answer = stage.process();
    saveOrDie(context);
    context.reset();
    return answer;
}

void report(const char* what, double seconds, double bare, double target)
{
    std::printf("  %-52s %7.3f s  (target %.1f s, %s; %.1fx a bare pass of %.3f s)\n", what, seconds, target,
                seconds <= target ? "met" : "MISSED", bare > 0 ? seconds / bare : 0.0, bare);
}

// Writes an action list of one step without parameters.
void writeOneStepList(const QString& path, const QString& step)
{
    (void)plist::writeFile(path, QVariantMap{{u"currentActionIndex"_s, qint64(0)},
                                             {u"composite actions array"_s,
                                              QVariantList{QVariantMap{{u"action name"_s, step},
                                                                       {u"action parameter list"_s, QVariantMap()}}}}});
}

// One preview of `tree`: its seconds, or -1 when it fails; the lines it printed.
double previewSeconds(const QString& scratch, const QString& name, const QString& list, const QString& tree,
                      bool metadata, qint64& printedLines)
{
    const QString output = scratch + u'/' + name + u".txt"_s;
    QStringList arguments{u"preview"_s, u"--subfolders"_s};
    if (!metadata)
        arguments.append(u"--no-metadata"_s);
    arguments += QStringList{u"--actions"_s, list, tree};
    const bench::ChildRun run = bench::runProgram(CORVANTIS_BINARY, scratch + u"/home-"_s + name, arguments, output);
    QFile printed(output);
    printedLines = 0;
    if (printed.open(QIODevice::ReadOnly)) {
        while (!printed.atEnd()) {
            (void)printed.readLine();
            ++printedLines;
        }
    }
    printed.remove();
    if (run.status != 0 || printedLines == 0) {
        std::fprintf(stderr, "preview %s failed (status %d, %lld lines)\n", qPrintable(name), run.status,
                     printedLines);
        return -1;
    }
    return run.seconds;
}

// Every name clashing against the preview without a clash, on one tree; false when a run failed.
bool compareClashingPreviews(const QString& scratch, const QString& label, const QString& tree)
{
    const QString plain = scratch + u"/plain.plist"_s;
    const QString clashing = scratch + u"/clashing.plist"_s;
    bench::writeAddToEndList(plain);
    writeOneStepList(clashing, u"Remove numbers"_s);
    std::printf("every new name clashing, %s\n", qPrintable(label));
    bool ok = true;
    for (const bool metadata : {true, false}) {
        const QString suffix = metadata ? QString() : u"-no-metadata"_s;
        qint64 plainLines = 0;
        qint64 clashingLines = 0;
        const double alone = previewSeconds(scratch, u"plain"_s + suffix, plain, tree, metadata, plainLines);
        const double clashed =
            previewSeconds(scratch, u"clashing"_s + suffix, clashing, tree, metadata, clashingLines);
        // Every item is printed with its new name either way.
        ok = ok && alone > 0 && clashed > 0 && plainLines == clashingLines;
        std::printf("  %-52s %7.3f s  (%.1fx the preview without a clash, %.3f s)\n",
                    metadata ? "preview, metadata read" : "preview, --no-metadata", clashed,
                    alone > 0 ? clashed / alone : 0.0, alone);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    QCoreApplication app(argc, argv);
    const bool previews = !(argc > 1 && std::strcmp(argv[1], "--no-preview") == 0);
    QTemporaryDir folder;
    setFolderOverrideRoot(folder.path() + u"/home"_s);
    debuglog::g_loggingEnabled = false;

    auto snapshot = std::make_shared<EngineSnapshot>();
    snapshot->advancedOptions.emplace();
    snapshot->advancedOptions->isActive = true;
    snapshot->advancedOptions->pairingActive = true;

    bool ok = true;
    std::printf("side-car pairing, %d pairs (%d folders of %d)\n", kPairs, kPairFolders, kPairsPerFolder);
    {
        auto stack = openStore(folder.path() + u"/pairs"_s);
        StoreContext context(stack->persistentStoreCoordinator());
        makePairs(context);
        const double bare = barePass(context);
        PrepareSlavingStage marking;
        const double marked = secondsFor([&] { ok = run(marking, context, snapshot) && ok; });
        CopyNewNamesToSlavedFiles naming;
        const double named = secondsFor([&] { ok = run(naming, context, snapshot) && ok; });
        report("mark the side-cars (all 100,000 files)", marked, bare, 2.0);
        report("give each side-car its master's name", named, bare, 2.0);
        auto check = context.fetch<FileMO>(
            FetchRequest(Entity::File, Predicate::equal(u"finalName"_s, u"Holiday 49999.CR2"_s)));
        const bool matched = check && check.value().size() == 1;
        std::printf("  last side-car named after its master: %s\n", matched ? "yes" : "NO");
        ok = ok && matched && named <= 2.0;
    }

    std::printf("name conflicts, one group of %d equal new names\n", kGroupSize);
    {
        auto stack = openStore(folder.path() + u"/group"_s);
        StoreContext context(stack->persistentStoreCoordinator());
        makeGroup(context);
        const double bare = barePass(context);
        ResolveFileNameConflictsStage resolving;
        const double resolved = secondsFor([&] { ok = run(resolving, context, snapshot) && ok; });
        report("resolve the group", resolved, bare, 5.0);
        auto last =
            context.fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"name"_s, u"DSC99999.jpg"_s)));
        const QString name = last && !last.value().empty() ? last.value().front()->finalName() : QString();
        std::printf("  the last member's new name: %s\n", qPrintable(name));
        ok = ok && name == u"photofryd.jpg"_s && resolved <= 5.0;
    }

    if (previews) {
        const QString tree = bench::benchTree(bench::givenTree(argc, argv), folder.filePath(u"tree"_s));
        const QString wide = bench::benchTree({}, folder.filePath(u"wide"_s), {u"1"_s, u"100000"_s});
        if (tree.isEmpty() || wide.isEmpty())
            return 1;
        ok = compareClashingPreviews(folder.path(), u"1,000 folders of 100 files"_s, tree) && ok;
        ok = compareClashingPreviews(folder.path(), u"one folder of 100,000 files"_s, wide) && ok;
    }
    return ok ? 0 : 1;
}
