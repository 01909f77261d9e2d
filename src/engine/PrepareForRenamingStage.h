#pragma once

#include "engine/ProcessingStage.h"
#include "core/VolumeCaseSensitivity.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace corvantis {

class Node;
class RenameEngine;
class StoreContext;

// A new pass stamp: the engine's when the stage runs in an engine's pipeline, otherwise (a stage run
// on its own) one of a counter kept for such runs.
[[nodiscard]] QString nextPassStampFor(RenameEngine* engine, StoreContext& context);

// Writes onto the nodes what the renaming needs to choose a safe order, and renames nothing: each
// folder's depth, so that the renaming can take the deepest folders first and rename a folder after
// everything inside it; and, among the children of each folder, which item must wait until a sibling
// has given up its current name (`cannotBeRenamedBefore` / `mustBeRenamedBefore`) and which pairs
// exchange their names (`mustBeSwapped`). Rings of three or more are left for the renaming to find.
//
// The renaming reads the depth of folders only, so items that are not folders are not written: a
// list of 100,000 files would otherwise cost as many row writes.
//
// Names are compared case-insensitively only in folders on case-insensitive volumes.
class PrepareForRenamingStage : public ProcessingStage {
public:
    static constexpr int kBatchSize = 1000;

    // Current names of the children of one folder, by their comparison key.
    using SiblingMap = QHash<QString, std::shared_ptr<Node>>;

    PrepareForRenamingStage();
    ~PrepareForRenamingStage() override;

    [[nodiscard]] QString stageDescription() const override;
    // Answers YES unless a save failed, which is raised as a `ProcessingException`: a half-marked store
    // would make the renaming choose a wrong order.
    [[nodiscard]] bool process() override;

    // The number of steps along `parent` until there is none.
    [[nodiscard]] static qint32 getDepthFor(Node& node);
    // The key under which a name is found in a folder's sibling map.
    [[nodiscard]] static QString siblingKey(const QString& name, bool caseInsensitive);
    // The sibling that now holds the item's final name, or none. Only an item whose name changes is
    // ever blocked, and never by itself (a change of case only).
    [[nodiscard]] static std::shared_ptr<Node> cannotBeRenamedBefore(Node& item, const SiblingMap& siblings,
                                                                     bool caseInsensitive);

private:
    // What is read of one folder before it is prepared, on the threads that read many folders.
    struct FolderSurvey {
        QString path;
        qint64 parent = 0;
        // -1 where the walk along the records decides (see `workOutDepths`).
        qint32 depth = -1;
        bool found = false;
        bool stamped = false;
        bool caseInsensitive = false;
        bool mayHoldBlocked = true;
    };

    void prepareFolder(Node& folder, const FolderSurvey& survey);
    // Whether, from the names alone, an item of the folder may want a name a sibling holds; when the
    // names cannot be read, it may.
    [[nodiscard]] static bool mayHoldBlockedItem(StoreContext& store, qint64 folder, bool caseInsensitive);
    // The survey of each of these folders, read on several threads; the calling thread runs
    // `meanwhile` before it takes its share.
    [[nodiscard]] std::vector<FolderSurvey> surveyFolders(const std::vector<qint64>& folders, const QString& stamp,
                                                          const std::function<void()>& meanwhile);
    // The depths that follow from the folders' parents among these folders; the others (a parent that
    // is not among them, a cycle) are left to `getDepthFor`.
    static void workOutDepths(const std::vector<qint64>& folders, std::vector<FolderSurvey>& surveys);

    quint64 m_foldersDone = 0;
    QString m_processingFormat;
    VolumeCaseSensitivity m_volumes;
};

} // namespace corvantis
