#pragma once

// What a pass of the naming stage carries from record to record and from thread to thread, shared by
// the files that implement the stage.

#include "engine/ComputeProvisionalNamesStage.h"

#include "actions/ActionContext.h"
#include "actions/ChangeScript.h"
#include "actions/RenameActionHelper.h"
#include "actions/classic/CompositeActionBackend.h"
#include "store/FileMO.h"
#include "store/StoreContext.h"
#include "store/StoreTables.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace corvantis {

// Records of a whole-list pass are loaded this many at a time.
inline constexpr int kLoadBatchSize = 1000;
// A thread of a shared pass loads fewer at a time and writes back after every batch: what it allocates
// stays in a heap of its own, which other threads do not reuse, so it keeps little at once. Each batch
// takes the store's lock twice (to read, to write); much smaller batches hand the lock from thread to
// thread so often that the hand-offs cost more than the writes.
inline constexpr size_t kThreadBatchSize = 500;
// A new name with this much room to grow (in UTF-16 code units) is copied before it is stored: a
// name grown by appending keeps up to twice its size.
inline constexpr qsizetype kSpareNameRoom = 8;

// A saved Boolean, as the store may hold it.
inline bool savedFlag(const FieldRef& field)
{
    return field.kind == FieldRef::Kind::Integer
               ? field.integer != 0
               : field.kind == FieldRef::Kind::Real && qint64(field.real) != 0;
}

struct ComputeProvisionalNamesStage::PassState {
    QString stamp;
    qint64 rank = 0;
    quint64 processed = 0;
    QString processingFormat;
};

// What one record carries through the steps of a pass: what the steps read of it, the name the last
// step gave it, and what the pass leaves in it, which is written once the pass is done with the
// record (no step reads back what the stage writes). Its record object is only for steps that read
// more of the record: a pass over the store's columns loads it when a step first asks for it.
struct ComputeProvisionalNamesStage::RecordInPass {
    enum Script : size_t { SourceScript, ResultScript, FilterScript, ScriptSequence, kScriptCount };
    static constexpr size_t kRangeCount = 6;

    qint64 id = 0;
    FileMO* file = nullptr;
    QString path;
    QString name;      // the name on disk, as stored
    QString finalName; // the stored new name (read only for a record an earlier step visited)
    std::array<QByteArray, kScriptCount> scripts;
    bool first = false; // no earlier step of the run visited the record
    bool folder = false;
    bool passedFilter = false;        // as stored, for a record without its object
    bool passedFilterWritten = false; // a filter gave `passedFilter` while the object was not loaded

    // The name the last step gave it, already in display form, so the next step takes it without
    // converting it again.
    QString carriedName;
    bool carried = false;  // `carriedName` holds the last step's result
    bool composed = false; // ... known to be in canonical composition
    bool surrogate = true; // ... may hold a code unit of a surrogate pair

    // What the pass leaves in the record.
    bool finalNameWritten = false;
    std::optional<bool> diff;
    const QString* stamp = nullptr;
    std::array<bool, kScriptCount> scriptWritten{};
    std::optional<std::array<QString, OutputContext::kRegexColumnCount>> regex;
    std::array<HeldRangeWrites::Write, kRangeCount> ranges{};
    size_t rangeCount = 0;
    // The count of records a step had named when a periodic save fell due; 0 for none.
    quint64 saveDue = 0;
};

// The records of a thread's batch as objects, loaded only when a step first asks for one.
struct ComputeProvisionalNamesStage::BatchObjects final : RecordLoader {
    StoreContext* store = nullptr;
    quint64 deferred = 0;
    std::span<const qint64> ids;
    std::vector<std::shared_ptr<FileMO>> loaded;
    bool tried = false;
    size_t cursor = 0;
    RecordInPass* current = nullptr;
    HeldRangeWrites* ranges = nullptr;

    void start(std::span<const qint64> batch)
    {
        ids = batch;
        loaded.clear();
        tried = false;
        cursor = 0;
    }
    FileMO* load() override
    {
        if (!current)
            return nullptr;
        if (current->file)
            return current->file;
        if (!tried) {
            tried = true;
            auto objects = store->objectsWithIds<FileMO>(
                Entity::File, std::vector<qint64>(ids.begin(), ids.end()), deferred);
            if (objects)
                loaded = std::move(objects).value();
        }
        // The records are visited in the order they were loaded in.
        for (size_t i = 0; i < loaded.size(); ++i) {
            const size_t at = (cursor + i) % loaded.size();
            if (loaded[at]->objectId() != current->id)
                continue;
            cursor = at + 1;
            current->file = loaded[at].get();
            // A verdict the filter gave before the object was loaded is the object's from now on.
            if (current->passedFilterWritten)
                current->file->setPassedFilter(current->passedFilter);
            if (ranges)
                ranges->attach(current->file);
            return current->file;
        }
        return nullptr;
    }
};

// A problem a step had with a record, kept until it can go into the stage's context.
struct ComputeProvisionalNamesStage::Problem {
    QString title;
    QString message;
    QString path;
};

// Where a run of records is worked: the context that holds them, the steps that name them, and the
// output context every visit reuses (so its scripts keep their storage). The stage's own lane uses
// the stage's context and steps; a thread's lane has its own of both and keeps its problems.
struct ComputeProvisionalNamesStage::Lane {
    StoreContext* store = nullptr;
    CompositeActionBackend* steps = nullptr;
    OutputContext output;
    bool offStageThread = false;
    std::vector<Problem> problems;
    // A thread's lane: the objects of its batch, for the steps that ask for them.
    BatchObjects* objects = nullptr;
};

} // namespace corvantis
