#pragma once

#include "engine/RenameEngine.h"
#include "core/VolumeCaseSensitivity.h"
#include "engine/tests/StagesTestSupport.h"

#include <optional>
#include <utility>

namespace corvantis::test {

// Stages of name conflicts, pairing and the file list on records made directly in the store.
class ConflictsTest : public StagesTest {
protected:
    void TearDown() override
    {
        VolumeCaseSensitivity::setForcedAnswerForTesting(std::nullopt);
        StagesTest::TearDown();
    }

    // As `run`, with the test's advanced-options step.
    bool runStage(ProcessingStage& stage)
    {
        auto snapshot = std::make_shared<EngineSnapshot>();
        snapshot->globalSettings = settings;
        snapshot->flatParameterList = flatList;
        snapshot->advancedOptions = advanced;
        stage.setSnapshot(snapshot);
        stage.setManagedObjectContext(worker.get());
        CurrentContextScope scope(worker.get());
        const bool answer = stage.process();
        expectOk(worker->save());
        worker->reset();
        return answer;
    }

    void pairWith(const QString& masters = QStringLiteral("jpg, jpeg"),
                  const QString& sideCars = QStringLiteral("cr2, cr3, nef"))
    {
        advanced.emplace();
        advanced->isActive = true;
        advanced->pairingActive = true;
        advanced->pairingIncomingPairs = masters;
        advanced->pairingOutgoingPairs = sideCars;
    }

    // A folder that holds added items.
    std::shared_ptr<Node> folder(const QString& path)
    {
        auto node = addGhost(*worker, path);
        node->setTreatAsFolder(true);
        return node;
    }

    // An added item of the folder whose provisional name is `finalName`.
    std::shared_ptr<FileMO> item(Node& parent, const QString& name, const QString& finalName,
                                 bool isFolder = false)
    {
        auto file = addFile(*worker, parent.fullPath() + u'/' + name, &parent, isFolder);
        file->setRoot(true);
        file->setFinalName(finalName);
        file->setDiff(finalName != name);
        return file;
    }

    // Saves what the test made and asks for conflict resolution, as a preview's reading does.
    void commit()
    {
        RenameEngine::setNeedToRedoConflictResolution(true, *worker);
        expectOk(worker->save());
        worker->reset();
    }

    // The final names of the records, by full path.
    QString finalNameOf(const QString& path) const { return records().value(path).finalName; }

    // (location, length) of the distinguisher recorded on the file.
    std::pair<qint64, qint64> distinguisherRangeOf(const QString& path) const
    {
        auto reader = store.newContext();
        auto files = valueOf(reader->fetch<FileMO>(
            FetchRequest(Entity::File, Predicate::equal(QStringLiteral("fullPath"), path))));
        if (files.empty())
            return {-1, -1};
        return {files.front()->integerAt(NodeAttr::distinguisherRangeLocation),
                files.front()->integerAt(NodeAttr::distinguisherRangeLength)};
    }

    std::optional<AdvancedOptionsSettings> advanced;
};

} // namespace corvantis::test
