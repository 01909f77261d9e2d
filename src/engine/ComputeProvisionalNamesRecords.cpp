// One record in a pass: reading it from the store, running the steps on it, and writing back what the
// pass gives it.

#include "engine/ComputeProvisionalNamesStage.h"
#include "engine/ComputeProvisionalNamesPass.h"

#include "actions/ActionRoles.h"
#include "actions/ActionStrings.h"
#include "actions/ChangeScript.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/CompositeActionBackend.h"
#include "actions/classic/SortBasedAction.h"
#include "options/AutoIncrementCounterManager.h"
#include "core/CVTSFileManager.h"
#include "toolkit/commons/Clock.h"
#include "store/FileMO.h"
#include "store/FileMetadataSource.h"
#include "store/ProcessingError.h"
#include "metadata/ExifToolHelper.h"
#include "engine/FilterManager.h"
#include "core/QVStringUtilities.h"
#include "store/RecordBatches.h"
#include "store/SavedRecords.h"
#include "engine/ItemRenamer.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "store/StageFlagCounter.h"
#include "store/StoreContext.h"
#include "platform/Log.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <limits>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

void ComputeProvisionalNamesStage::clearChangeScripts(RecordInPass& record)
{
    for (size_t script = 0; script < RecordInPass::kScriptCount; ++script) {
        // Removing a value that is not there changes nothing.
        if (!record.scripts[script].isNull()) {
            record.scripts[script] = QByteArray();
            record.scriptWritten[script] = true;
        }
    }
}

void ComputeProvisionalNamesStage::readRecord(FileMO& file, RecordInPass& record) const
{
    record.id = file.objectId();
    record.file = &file;
    record.path = file.fullPath();
    record.name = file.name();
    record.first = isFirstAppliedAction(file.stringRefAt(NodeAttr::stageFlag));
    if (!record.first)
        record.finalName = file.finalName();
    record.folder = file.treatAsFolder();
    record.passedFilter = file.passedFilter();
    record.scripts = {file.sourceNameChangeScript(), file.resultNameChangeScript(), file.filterChangeScript(),
                      file.changeScriptSequence()};
}

void ComputeProvisionalNamesStage::readRecord(qint64 id, const FieldSource& fields,
                                              RecordInPass& record) const
{
    const auto text = [&fields](int index) {
        FieldRef field = fields.field(index);
        if (field.kind != FieldRef::Kind::Text)
            return QString();
        return field.text == &field.derived ? std::move(field.derived) : *field.text;
    };
    const auto flag = [&fields](int index) { return savedFlag(fields.field(index)); };
    record.id = id;
    record.path = text(NodeAttr::fullPath);
    record.name = text(NodeAttr::name);
    const FieldRef stamp = fields.field(NodeAttr::stageFlag);
    record.first = isFirstAppliedAction(stamp.textValue());
    // A record first visited in this run starts its scripts afresh: only whether it has them counts.
    const auto data = [&fields, first = record.first](int index) {
        const FieldRef field = fields.field(index);
        if (first)
            return field.hasBytes() ? QByteArray("", 0) : QByteArray();
        return field.bytes();
    };
    if (!record.first)
        record.finalName = text(NodeAttr::finalName);
    record.folder = flag(NodeAttr::treatAsFolder);
    record.passedFilter = flag(NodeAttr::passedFilter);
    record.scripts = {data(NodeAttr::sourceNameChangeScript), data(NodeAttr::resultNameChangeScript),
                      data(NodeAttr::filterChangeScript), data(NodeAttr::changeScriptSequence)};
}

void ComputeProvisionalNamesStage::writeRecord(RecordInPass& record, FileMO& file)
{
    if (record.finalNameWritten)
        file.setFinalName(record.finalName);
    if (record.diff)
        file.setDiff(*record.diff);
    if (record.passedFilterWritten)
        file.setPassedFilter(record.passedFilter);
    if (record.stamp)
        file.setStageFlag(*record.stamp);
    if (record.scriptWritten[RecordInPass::SourceScript])
        file.setSourceNameChangeScript(record.scripts[RecordInPass::SourceScript]);
    if (record.scriptWritten[RecordInPass::ResultScript])
        file.setResultNameChangeScript(record.scripts[RecordInPass::ResultScript]);
    if (record.scriptWritten[RecordInPass::FilterScript])
        file.setFilterChangeScript(record.scripts[RecordInPass::FilterScript]);
    if (record.scriptWritten[RecordInPass::ScriptSequence])
        file.setChangeScriptSequence(record.scripts[RecordInPass::ScriptSequence]);
    if (record.regex) {
        for (int column = 1; column <= OutputContext::kRegexColumnCount; ++column)
            file.setRegex(column, (*record.regex)[size_t(column - 1)]);
    }
    for (size_t i = 0; i < record.rangeCount; ++i)
        file.setIntegerAt(record.ranges[i].attribute, record.ranges[i].value);
}

void ComputeProvisionalNamesStage::writeRecord(RecordInPass& record, std::vector<SavedWrite>& writes,
                                               std::string& packed)
{
    const qint64 id = record.id;
    const auto text = [](QString&& value) {
        return value.isNull() ? StoredValue() : StoredValue(std::move(value));
    };
    if (record.finalNameWritten) {
        // The name stays in the store for the rest of the run: it keeps no room to grow.
        if (record.finalName.capacity() - record.finalName.size() >= kSpareNameRoom)
            record.finalName = QString(record.finalName.constData(), record.finalName.size());
        writes.push_back({id, NodeAttr::finalName, text(QString(record.finalName))});
    }
    if (record.diff)
        writes.push_back({id, NodeAttr::diff, qint64(*record.diff ? 1 : 0)});
    if (record.passedFilterWritten)
        writes.push_back({id, NodeAttr::passedFilter, qint64(record.passedFilter ? 1 : 0)});
    if (record.stamp)
        writes.push_back({id, NodeAttr::stageFlag, text(QString(*record.stamp))});
    static constexpr std::array<int, RecordInPass::kScriptCount> kScriptAttributes{
        NodeAttr::sourceNameChangeScript, NodeAttr::resultNameChangeScript, NodeAttr::filterChangeScript,
        NodeAttr::changeScriptSequence};
    for (size_t script = 0; script < RecordInPass::kScriptCount; ++script) {
        if (!record.scriptWritten[script])
            continue;
        QByteArray& value = record.scripts[script];
        if (value.isNull()) {
            writes.push_back({id, kScriptAttributes[script], StoredValue()});
            continue;
        }
        // Packed here rather than under the store's lock; the result script may name the new name.
        writes.push_back(SavedWrite::changeScript(
            id, kScriptAttributes[script], std::move(value),
            script == RecordInPass::ResultScript ? record.finalName : record.name, packed));
    }
    if (record.regex) {
        for (int column = 1; column <= OutputContext::kRegexColumnCount; ++column)
            writes.push_back(
                {id, NodeAttr::regex1 + column - 1, text(std::move((*record.regex)[size_t(column - 1)]))});
    }
    for (size_t i = 0; i < record.rangeCount; ++i)
        writes.push_back({id, record.ranges[i].attribute, record.ranges[i].value});
}

void ComputeProvisionalNamesStage::visitRecord(Lane& lane, RecordInPass& record,
                                               const std::vector<int>& indexes,
                                               std::vector<PassState>& passes, bool filterLeads)
{
    if (!lane.offStageThread)
        updateCurrentActionDescription(passes.front().processingFormat, record.path);
    // The ranges the steps set are held for the record, each as last set. A record shows only the
    // ranges the last pass's steps set: one left by an earlier step of another kind would grey
    // characters the new step never marked.
    HeldRangeWrites ranges;
    ranges.attach(record.file);
    for (const int attribute : {NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeOriginalLengthForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeFinalLengthForSingleActionScenarioOnly})
        ranges.set(attribute, 0);
    if (lane.objects)
        lane.objects->ranges = &ranges;
    for (size_t step = 0; step < indexes.size(); ++step) {
        // The steps behind a filter take only the records that passed it; for the others the filter's
        // visit is the last. The filter marks the record object, or the record when it loaded none.
        if (step > 0 && filterLeads && !(record.file ? record.file->passedFilter() : record.passedFilter))
            break;
        const bool last = step + 1 == indexes.size() || (filterLeads && step == 0);
        // Every step of the pass stamps the record, so only the first can find it unvisited.
        visit(lane, record, *lane.steps->actionAtIndex(indexes[step]), indexes[step], passes[step],
              record.first && step == 0, last);
    }
    if (lane.objects)
        lane.objects->ranges = nullptr;
    record.rangeCount = 0;
    for (const HeldRangeWrites::Write& write : ranges) {
        if (record.rangeCount < record.ranges.size())
            record.ranges[record.rangeCount++] = write;
    }
}

void ComputeProvisionalNamesStage::reportProblem(Lane& lane, const QString& title, const QString& message,
                                                 const QString& path)
{
    if (lane.offStageThread)
        lane.problems.push_back(Problem{title, message, path});
    else
        addErrorWithTitle(title, message, path);
}

void ComputeProvisionalNamesStage::visit(Lane& lane, RecordInPass& record, Action& action, int index,
                                         PassState& pass, bool first, bool last)
{
    // A name carried from the previous step is the record's new name, already in display form.
    const bool carried = record.carried;
    // The carried name moves out of the record: the step's result takes its place.
    const QString currentName = carried ? std::move(record.carriedName)
                                : first ? record.name
                                        : record.finalName;
    record.carried = false;

    // A record first visited in this run starts with fresh script lists.
    QByteArray sourceScripts;
    QByteArray resultScripts;
    QByteArray filterScripts;
    QByteArray sequence;
    if (m_keepChangeScripts && !first && index >= 1) {
        sourceScripts = record.scripts[RecordInPass::SourceScript];
        if (!sourceScripts.isEmpty())
            sequence = record.scripts[RecordInPass::ScriptSequence];
        resultScripts = record.scripts[RecordInPass::ResultScript];
        filterScripts = record.scripts[RecordInPass::FilterScript];
    }

    QString newName;
    const bool applies = record.folder ? m_processFolders : m_processFiles;
    if (applies) {
        bool mayHoldSurrogates = false;
        OutputContext& output = lane.output;
        RecordLoader* loader = record.file ? nullptr : lane.objects;
        if (carried)
            runStep(record.path, currentName, record.composed, NameFacts{false, record.surrogate}, action,
                    pass.rank, record.file, loader, record.folder, output, mayHoldSurrogates);
        else
            runStep(record.path, currentName, false, std::nullopt, action, pass.rank, record.file, loader,
                    record.folder, output, mayHoldSurrogates);
        // A filter that read only the name and kind leaves its verdict here, the object not loaded.
        if (output.passedFilter && !record.file) {
            record.passedFilter = *output.passedFilter;
            record.passedFilterWritten = true;
        }
        // Names are stored as UTF-8, where half a surrogate pair would silently become a "?": such a
        // result is refused here, with the renamer's reason, and the step leaves the name as it was.
        if (mayHoldSurrogates && !output.newName.isValidUtf16()) {
            reportProblem(lane, localized("Could not change a file name"),
                          ItemRenamer::reasonAgainstNewName(output.newName), record.path);
            output.newName = currentName;
            output.sourceNameChangeScript.clear();
            output.resultNameChangeScript.clear();
            newName = currentName;
        } else {
            newName = std::move(output.newName);
            record.carriedName = newName;
            record.carried = true;
            record.composed = output.newNameIsComposed;
            record.surrogate = mayHoldSurrogates;
        }
        if (m_keepChangeScripts) {
            // The filter script stays short while it only names the steps (see FileMO); the first
            // step that marks something in it writes it out in full.
            const FilterScript* filter =
                output.filterChangeScript && !output.filterChangeScript->entries.empty()
                    ? &*output.filterChangeScript
                    : nullptr;
            const QByteArray& namesOnly = FileMO::namesOnlyFilterScript();
            if (!filter &&
                (filterScripts == namesOnly || (filterScripts.isEmpty() && sourceScripts.isEmpty()))) {
                filterScripts = namesOnly;
            } else {
                if (filterScripts == namesOnly)
                    filterScripts = FileMO::filterScriptNamingSteps(sourceScripts);
                appendFilterScriptStep(filterScripts, currentName, filter);
            }
            appendChangeScriptStep(sourceScripts, currentName, output.sourceNameChangeScript);
            appendChangeScriptStep(resultScripts, newName, output.resultNameChangeScript);
            appendChangeScriptSequenceStep(sequence, index);
            record.scripts = {std::move(sourceScripts), std::move(resultScripts), std::move(filterScripts),
                              std::move(sequence)};
            record.scriptWritten.fill(true);
        } else if (first) {
            clearChangeScripts(record);
        }
        if (!output.problem.isEmpty())
            reportProblem(lane, action.actionName(), output.problem, record.path);
        if (!output.unchangedReason.isEmpty())
            reportProblem(lane, ProcessingError::leftUnchangedTitle(), output.unchangedReason, record.path);
        if (output.regex)
            record.regex = *output.regex;
        ++pass.rank;
        ++pass.processed;
        if (!lane.offStageThread)
            updateCurrentItemNumber(pass.processed);
    } else {
        newName = currentName;
        if (first)
            clearChangeScripts(record);
    }

    // No step reads the new name or the stamp from the record: between the steps of a pass the name
    // is carried in memory, and the record takes what the last step leaves. A name not carried on
    // (a refused result, an item of a kind not renamed) is read back by the next step.
    if (last || !record.carried) {
        record.finalName = newName;
        record.finalNameWritten = true;
    }
    if (last) {
        const bool composed = record.carried && record.composed;
        record.diff = (composed ? newName : composedForm(newName)) != composedForm(record.name);
        record.stamp = &pass.stamp;
    }

    // A thread's lane saves between its batches.
    if (applies && !lane.offStageThread && pass.processed % kRefaultInterval == 0)
        record.saveDue = pass.processed;
}

} // namespace corvantis
