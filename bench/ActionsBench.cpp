// The five text-insertion actions as one list over 100,000 names in memory, run the way the compute
// stage runs a list: step by step over every name, each step's marks appended to the name's stored
// change scripts. Prints the time against a bare loop that only builds the same new names with plain
// string operations, measured in the same run, and what the generic JSON encoder would have cost.
//
// Then the name and conflict stages of a preview over the store of 100,000 empty files in 1,000
// folders made by make_tree.sh (or the tree given as the first argument), one "Add to end" step, on
// one thread and on as many as the stages take: the name stage under 0.15 s, conflicts under 0.05 s.
#include "actions/ChangeScript.h"
#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "actions/classic/CompositeActionBackend.h"
#include "core/QVStringUtilities.h"
#include "engine/ComputeProvisionalNamesStage.h"
#include "engine/EngineSnapshot.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/RenameEngine.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "engine/SourceItemManager.h"
#include "store/StoreContext.h"
#include "store/StoreStack.h"

#include "BenchNames.h"
#include "BenchTree.h"
#include "BenchRatio.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace corvantis;
using corvantis::bench::makeNames;
using corvantis::bench::secondsFor;
using namespace Qt::StringLiterals;

namespace {

constexpr int kNames = 100'000;
constexpr double kTargetSeconds = 0.5;

QVariantMap insertionList()
{
    auto step = [](const QString& name, const QVariantMap& parameters) {
        return FlatParameterListStep{name, parameters};
    };
    return FlatParameterList::make(
        {
            step(u"Add to front"_s, {{u"string"_s, u"2024 "_s}}),
            step(u"Add to end"_s, {{u"string"_s, u" (edited)"_s}}),
            step(u"Insert at position"_s, {{u"text"_s, u"-"_s}, {u"position"_s, 3}, {u"mode"_s, 1}}),
            step(u"Insert in front of text"_s, {{u"text"_s, u"["_s}, {u"searchTerm"_s, u"0"_s}}),
            step(u"Insert at end of text"_s,
                 {{u"text"_s, u"]"_s}, {u"searchTerm"_s, u"e"_s}, {u"mode"_s, 6}}),
        },
        0);
}

constexpr int kStageRepeats = 3;
constexpr double kNamesTargetSeconds = 0.15;
constexpr double kConflictsTargetSeconds = 0.05;

// The best of a few runs of the stage over the store, each on a context of its own that is saved and
// reset after it, as the pipeline runs a stage.
double bestStageSeconds(StoreStack& stack, const std::shared_ptr<const EngineSnapshot>& snapshot,
                        const std::function<std::unique_ptr<ProcessingStage>()>& make, bool redoConflicts)
{
    double best = 1e9;
    for (int i = 0; i < kStageRepeats; ++i) {
        StoreContext worker(stack.persistentStoreCoordinator());
        CurrentContextScope scope(&worker);
        if (redoConflicts) {
            RenameEngine::setNeedToRedoConflictResolution(true, worker);
            (void)worker.save();
            worker.reset();
        }
        std::unique_ptr<ProcessingStage> stage = make();
        stage->setSnapshot(snapshot);
        stage->setManagedObjectContext(&worker);
        best = std::min(best, secondsFor([&] {
                            (void)stage->process();
                            (void)worker.save();
                            worker.reset();
                        }));
    }
    return best;
}

// The name and conflict stages over the tree read into a fresh store. Answers false when the store
// could not be made.
bool measureStages(const QString& tree, const QString& scratch)
{
    auto opened = StoreStack::open(StoreStack::Options{scratch + u"/support", scratch + u"/runtime", false});
    if (!opened) {
        std::fprintf(stderr, "store: %s\n", qPrintable(opened.error().describe()));
        return false;
    }
    auto stack = std::move(opened).value();
    (void)SourceItemManager::addSourceItem(tree);
    auto snapshot = std::make_shared<EngineSnapshot>();
    snapshot->globalSettings.setValue(u"processSubfolders"_s, qint64(1));
    snapshot->globalSettings.setValue(u"retrieveEXIFInformation"_s, false);
    snapshot->flatParameterList =
        FlatParameterList::make({FlatParameterListStep{u"Add to end"_s, {{u"string"_s, u"_x"_s}}}}, 0);
    // As the headless preview runs it.
    snapshot->keepsChangeScripts = false;
    {
        StoreContext worker(stack->persistentStoreCoordinator());
        CurrentContextScope scope(&worker);
        ReadItemsIntoDatabaseStage reading;
        reading.setSnapshot(snapshot);
        reading.setManagedObjectContext(&worker);
        (void)reading.process();
        (void)worker.save();
        worker.reset();
    }
    const auto names = [&](size_t threads) {
        return bestStageSeconds(*stack, snapshot, [threads] {
            auto stage = std::make_unique<ComputeProvisionalNamesStage>();
            stage->setThreadLimit(threads);
            return std::unique_ptr<ProcessingStage>(std::move(stage));
        }, false);
    };
    const auto conflicts = [&](size_t threads) {
        return bestStageSeconds(*stack, snapshot, [threads] {
            auto stage = std::make_unique<ResolveFileNameConflictsStage>();
            stage->setThreadLimit(threads);
            return std::unique_ptr<ProcessingStage>(std::move(stage));
        }, true);
    };
    const double namesAlone = names(1);
    const double namesShared = names(ComputeProvisionalNamesStage::kMaximumThreads);
    const double conflictsAlone = conflicts(1);
    const double conflictsShared = conflicts(ResolveFileNameConflictsStage::kMaximumThreads);
    StoreContext reader(stack->persistentStoreCoordinator());
    const qint64 files = reader.count(FetchRequest(Entity::File)).valueOr(0);
    std::printf("stages: %lld records of %s, %u processors\n", qlonglong(files), qPrintable(tree),
                std::thread::hardware_concurrency());
    std::printf("stages: new names, one thread (best of %d): %.3f s\n", kStageRepeats, namesAlone);
    std::printf("stages: new names, up to %zu threads (best of %d): %.3f s (target %.3f s: %s)\n",
                ComputeProvisionalNamesStage::kMaximumThreads, kStageRepeats, namesShared, kNamesTargetSeconds,
                namesShared <= kNamesTargetSeconds ? "met" : "missed");
    std::printf("stages: name conflicts, one thread (best of %d): %.3f s\n", kStageRepeats, conflictsAlone);
    std::printf("stages: name conflicts, up to %zu threads (best of %d): %.3f s (target %.3f s: %s)\n",
                ResolveFileNameConflictsStage::kMaximumThreads, kStageRepeats, conflictsShared,
                kConflictsTargetSeconds, conflictsShared <= kConflictsTargetSeconds ? "met" : "missed");
    return true;
}

struct StoredScripts {
    QByteArray source;
    QByteArray result;
    QByteArray filter;
    QByteArray sequence;
};

} // namespace

int main(int argc, char** argv)
{
    const bench::LoadReport load;
    QCoreApplication app(argc, argv);
    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    const std::vector<QString> originals = makeNames(kNames);

    // Bare loop: the same kind of new names from plain string operations, no framework.
    std::vector<QString> bare = originals;
    const double baseline = secondsFor([&] {
        for (const QString& text : {u"2024 "_s, u" (edited)"_s, u"-"_s, u"["_s, u"]"_s}) {
            for (QString& name : bare) {
                const qsizetype dot = name.lastIndexOf(u'.');
                name = dot < 0 ? text + name : QString(text + name.left(dot) + name.mid(dot));
                benchmark::DoNotOptimize(name);
            }
        }
    });

    // The list over every name, the way the compute stage runs it: step by step over all names. With
    // `keep` each step's scripts are appended to the name's stored scripts; without it they are
    // written into buffers reused from name to name, which measures the framework alone.
    std::vector<StoredScripts> stored(originals.size());
    std::vector<QString> names;
    auto runList = [&](bool keep) {
        names = originals;
        CompositeActionBackend backend(registry);
        const FlatParameterListReport report =
            backend.initializeBackendWithFlatParameterList(insertionList());
        if (!report.allStepsRead() || backend.count() != 5)
            std::fprintf(stderr, "actions: the list did not load\n");
        InputContext input;
        OutputContext output;
        StoredScripts reused;
        for (int index = 0; index < backend.count(); ++index) {
            Action& action = *backend.actionAtIndex(index);
            for (std::size_t i = 0; i < names.size(); ++i) {
                input.inputPath = names[i];
                input.currentName = names[i];
                input.rank = qint64(i) + 1;
                output.clear();
                action.executeWithInputContext(input, output);
                StoredScripts& scripts = keep ? stored[i] : reused;
                if (!keep) {
                    for (QByteArray* buffer :
                         {&scripts.source, &scripts.result, &scripts.filter, &scripts.sequence})
                        buffer->resize(0);
                }
                appendChangeScriptStep(scripts.source, names[i], output.sourceNameChangeScript);
                appendFilterScriptStep(scripts.filter, names[i], nullptr);
                appendChangeScriptStep(scripts.result, output.newName, output.resultNameChangeScript);
                appendChangeScriptSequenceStep(scripts.sequence, index);
                names[i] = output.newName;
            }
        }
    };
    const double measured = secondsFor([&] { runList(false); });
    const double kept = secondsFor([&] { runList(true); });

    // What the generic encoder costs for the same scripts: decode what is stored and encode it again
    // with one more step, for every name and step (measured on a tenth of the names, then scaled).
    const double generic =
        10.0 * secondsFor([&] {
            for (std::size_t i = 0; i < stored.size(); i += 10) {
                for (const QByteArray* json :
                     {&stored[i].source, &stored[i].result, &stored[i].filter, &stored[i].sequence}) {
                    QVariantList steps = QVStringUtilities::decodeJSON(*json).value_or(QVariant()).toList();
                    for (int step = 0; step < 5; ++step) {
                        steps.append(steps.isEmpty() ? QVariant() : steps.constLast());
                        benchmark::DoNotOptimize(QVStringUtilities::encodeJSON(steps));
                    }
                }
            }
        });

    std::printf(
        "actions: 5 insertion steps over %d names, change scripts encoded: %.3f s (target %.3f s: %s)\n",
        kNames, measured, kTargetSeconds, measured <= kTargetSeconds ? "met" : "missed");
    std::printf("actions: the same, every name keeping its scripts of all steps in memory: %.3f s\n", kept);
    std::printf("actions: the generic JSON round trip per step would add about %.3f s\n", generic);
    std::printf("actions: ratio to a bare string loop building the same names (%.3f s): %.1fx\n", baseline,
                baseline > 0 ? measured / baseline : 0.0);
    std::printf("actions: %s -> %s\n", qPrintable(originals[1]), qPrintable(names[1]));
    std::printf("actions: stored result scripts of that name: %s\n", stored[1].result.constData());

    QTemporaryDir scratch;
    const QString tree = bench::benchTree(bench::givenTree(argc, argv), scratch.filePath(u"tree"_s));
    if (tree.isEmpty())
        return 1;
    return measureStages(tree, scratch.filePath(u"store"_s)) ? 0 : 1;
}
