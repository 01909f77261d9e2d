#pragma once

#include "actions/ActionContext.h"
#include "core/CVTSFileManager.h"
#include "engine/ProcessingStage.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class Action;
class ActionList;
class CompositeActionBackend;
class FieldSource;
class FileMO;
class Predicate;
class RecordLoader;
struct SortDescriptor;
struct FetchRequest;
struct SavedWrite;

// Applies the run's action list to every selected record and leaves in each `File` record its
// provisional new name (`finalName`), whether it differs from the current name (`diff`), and the
// change scripts of every step that touched it (when the run keeps them). Steps run one after another
// over all records; each later step of the run starts from the name the earlier one produced. Once a
// filter has run, the later steps only touch records that passed it. Steps that depend on order see
// the records sorted by their sorting modes, across all folders or folder by folder. Consecutive steps
// that depend on no order run as one pass (behind a filter too): each record takes them all, in order,
// while it is in memory, and the pass saves once. A long list taken by such a pass (led by a filter or
// not) is split among a few threads, each with its own context and its own copies of the steps; the
// records, the problems reported and the numbers that steps read come out as they would on one thread.
// (Behind a filter the steps' numbers in the pass are not known up front; only steps that depend on
// order read them, and those never share a pass.) A long list taken by a step that depends on order is
// fetched in that order once, grouped by folder when the step numbers folder by folder, and each
// record's number is known from its place; when the step's names follow from the record and its
// number alone, the list is split among the threads the same way.
class ComputeProvisionalNamesStage : public ProcessingStage {
public:
    static constexpr quint64 kRefaultInterval = 10000;
    static constexpr int kCopyBatchSize = 1000;
    // A pass over fewer records runs on one thread; a longer one on at most this many.
    static constexpr size_t kParallelMinimum = 4096;
    static constexpr size_t kMaximumThreads = 4;

    // The steps are made by `registry` (the shared registry unless given).
    explicit ComputeProvisionalNamesStage(const ActionList* registry = nullptr);
    ~ComputeProvisionalNamesStage() override;

    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override
    {
        return QStringLiteral("ComputeProvisionalNamesStage");
    }
    // YES.
    [[nodiscard]] bool process() override;

    // One pass of the step at the index over the records. NO when a save failed during the pass.
    bool processForActionIndex(int index);
    // One pass of the steps at the indexes (in order) over the records; a step that depends on order
    // must be alone. When a filter leads, the steps after it take only the records that passed it.
    // NO when a save failed during the pass.
    bool processForActionIndexes(const std::vector<int>& indexes);
    // Gives every selected record its current name as new name.
    void copyCurrentToNewName();
    // At most this many threads for a pass (kMaximumThreads unless set; 1 keeps every pass on the
    // stage's thread).
    void setThreadLimit(size_t threads) { m_threadLimit = std::clamp<size_t>(threads, 1, kMaximumThreads); }
    // Whether no earlier step of this run visited the record that carries the stamp.
    [[nodiscard]] bool isFirstAppliedAction(const QString& stamp) const
    {
        return !m_usedStageFlagDic.contains(stamp);
    }
    // Runs the step on one name, kept as the store keeps it (every ":" of the name on disk as "/"):
    // the name reaches the step as the disk holds it, and the new name comes back as the store keeps it.
    // `rank` is 0-based.
    [[nodiscard]] OutputContext processAndReturnOutputContextFor(const QString& path,
                                                                 const QString& currentName, Action& action,
                                                                 qint64 rank, FileMO* file);

private:
    struct PassState;
    struct RecordInPass;
    struct BatchObjects;
    struct Lane;
    struct Problem;

    [[nodiscard]] QString nextStamp();
    // Applies the step to one record (or leaves it alone); `first` when no earlier step of the run
    // visited the record, `last` when no further step of the pass follows, which leaves the new name,
    // `diff` and the stamp for the record.
    void visit(Lane& lane, RecordInPass& record, Action& action, int index, PassState& pass, bool first,
               bool last);
    // Runs the steps of the pass on one record; what they leave for it stays in `record` until the
    // caller writes it.
    void visitRecord(Lane& lane, RecordInPass& record, const std::vector<int>& indexes,
                     std::vector<PassState>& passes, bool filterLeads);
    // What the steps read of a record, from its object or from its saved fields.
    void readRecord(FileMO& file, RecordInPass& record) const;
    void readRecord(qint64 id, const FieldSource& fields, RecordInPass& record) const;
    // What the pass left for the record, into its object or (taking the values) as writes of its
    // saved fields, the change scripts' packed forms appended to `packed`.
    static void writeRecord(RecordInPass& record, FileMO& file);
    static void writeRecord(RecordInPass& record, std::vector<SavedWrite>& writes, std::string& packed);
    // A problem with a record, straight into the stage's context or kept by a lane off the stage's
    // thread until the pass is over.
    void reportProblem(Lane& lane, const QString& title, const QString& message, const QString& path);
    // The records a sorted step visits, with their ranks and their places in the step's order: the
    // matches of `query` sorted by `order`, grouped by parent in the order of `folders` when it is given
    // (and then those folders marked as visited by the pass `stamp`). None for a step of another kind,
    // or a list too short to share; `saved` false when saving what the stage held failed.
    struct SortedShares {
        // In id order when the step may be shared (records near each other in the store are visited
        // together), in the step's order otherwise.
        std::vector<qint64> ids;
        std::vector<qint64> ranks;
        std::vector<std::uint32_t> places;
        // The step's names follow from the record and its place alone, so copies of it may share
        // the records.
        bool alone = true;
    };
    [[nodiscard]] std::optional<SortedShares> placesForSharing(Action& action, const Predicate& query,
                                                               const QList<SortDescriptor>& order,
                                                               const std::vector<qint64>* folders,
                                                               const QString& stamp, bool& saved);
    // The pass of order-free steps over `ids` (the matches of `query`, in id order) on `threads`
    // threads, behind a leading filter when `filterLeads`; or of a sorted step over the ids of
    // `sorted`, each record taking its rank and its problems going where its place puts them. NO
    // when a save failed.
    bool processOnThreads(const std::vector<int>& indexes, std::vector<PassState>& passes,
                          const std::vector<qint64>& ids, const Predicate& query, size_t threads,
                          bool filterLeads, const SortedShares* sorted = nullptr);
    // The matches of `query` in each of `folders`, sorted by `order`. None when a fetch failed.
    [[nodiscard]] std::optional<std::vector<std::vector<qint64>>>
    sortedByFolder(const Predicate& query, const QList<SortDescriptor>& order,
                   const std::vector<qint64>& folders);
    // The shares with their places filled in, in the order they are visited in.
    [[nodiscard]] static SortedShares inVisitingOrder(SortedShares shares);
    // The end of a pass (or of one folder's part of it): a last save. NO when this or an earlier save
    // failed.
    bool endPass(bool saved, quint64 processed);
    // The run's steps, made afresh from the snapshot.
    [[nodiscard]] std::unique_ptr<CompositeActionBackend> makeSteps() const;
    // `processAndReturnOutputContextFor` for a name already in display form, into `output`;
    // `composed` when the name is known to be in canonical composition, `facts` what is known of it
    // (its display form holds no ":"). The step finds the record in `file`, or has `loader` load it
    // when it asks; `folder` is whether the record is a folder, when known. `mayHoldSurrogates` tells
    // whether the new name has a code unit of a surrogate pair (and so may be broken UTF-16).
    void runStep(const QString& path, const QString& displayName, bool composed,
                 std::optional<NameFacts> facts, Action& action, qint64 rank, FileMO* file,
                 RecordLoader* loader, std::optional<bool> folder, OutputContext& output,
                 bool& mayHoldSurrogates);
    // Gives the matching records their shooting dates (for an order that compares them), saving
    // batch by batch. NO when a save failed.
    bool obtainShootingDates(const FetchRequest& request);
    // Drops the scripts an earlier run left on the record.
    static void clearChangeScripts(RecordInPass& record);
    // Whether the step can share a pass with its neighbours: it neither filters nor depends on order.
    [[nodiscard]] static bool runsInSharedPass(Action& action);

    const ActionList* m_registry;
    // Made at the start of each run, so "today" is one moment for the whole batch and fresh for the next.
    std::optional<CVTSFileManager> m_runFileManager;
    bool m_processFolders = true;
    bool m_processFiles = true;
    std::unique_ptr<CompositeActionBackend> m_compositeBackend;
    QSet<QString> m_usedStageFlagDic;
    bool m_aFilterWasAlreadyAppliedInThisSession = false;
    bool m_keepChangeScripts = true;
    size_t m_threadLimit = kMaximumThreads;
    // The stage thread's lane: its context and steps are the stage's own.
    std::unique_ptr<Lane> m_lane;
};

} // namespace corvantis
