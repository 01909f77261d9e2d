/*
 * Gathers the files that pass the current filter in batches sorted by `smartName`, builds one line
 * per file with `lineFor`, and writes the whole text in one atomic step at the end. Each file
 * handled is stamped with this pass's stamp, and the query leaves out files that already carry it.
 * After every batch the changes are saved and the store is reset; a failed save or a failed read
 * stops the run before anything is written.
 */
#include "engine/SaveAsFileListStage.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"
#include "core/DebugLog.h"
#include "store/FileMO.h"
#include "engine/FilterManager.h"
#include "engine/PrepareForRenamingStage.h"
#include "store/RecordBatches.h"
#include "engine/RenameEngine.h"
#include "store/StoreContext.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString SaveAsFileListStage::stageDescription() const
{
    return localized("Saving file list...");
}

QString SaveAsFileListStage::lineFor(int format, const QString& name, const QString& finalName,
                                     const QString& fullPath)
{
    switch (format) {
    case 0:
        return name + u'\t' + finalName + u'\n';
    case 1:
        return finalName + u'\n';
    case 2:
        return fullPath + u'\t' + finalName + u'\n';
    default:
        return {};
    }
}

void SaveAsFileListStage::reportFailure(const QString& message)
{
    DebugLog("the file list was not saved: %@", message);
    addErrorWithTitle(localized("Could not save the file list"), message, m_path);
}

bool SaveAsFileListStage::process()
{
    StoreContext* store = context();
    if (!store)
        return false;
    updateCurrentActionDescription(localized("Preparing.."));
    updateCurrentItemNumber(0);
    setNumberOfItems(RenameEngine::totalNumberOfFiles(*store));
    updateIsIndeterminate(false);
    // The stamp is set on every file visited, including those that write no line, so it does not
    // depend on the format or the affected-only setting.
    const QString stamp = nextPassStampFor(engine(), *store);

    QString text;
    text.reserve(1024);
    const Predicate query =
        FilterManager::currentFilterPredicate(globalSettings()) && Predicate::notEqual(u"stageFlag"_s, stamp);
    RecordBatches<FileMO> files(
        *store, FetchRequest(Entity::File, query, {SortDescriptor::by(u"smartName"_s)}), kBatchSize);
    const QString savingFormat = localized("Saving %@");
    quint64 count = 0;
    std::vector<std::shared_ptr<FileMO>> batch;
    bool saved = true;
    while (saved && files.next(batch)) {
        for (const auto& file : batch) {
            // Composed (NFC) forms are used both for output and for the comparison below, so names
            // that differ only in Unicode normalization count as unchanged.
            const QString fullPath = composedForm(file->fullPath());
            updateCurrentActionDescription(ActionStrings::format(savingFormat, {fullPath}));
            const QString name = composedForm(file->name());
            const QString finalName = composedForm(file->finalName());
            // With only affected files, "a.jpg" renamed to "a.jpg" writes no line but is still
            // stamped and counted in the progress.
            if (!m_shouldIncludeOnlyAffectedFiles || finalName != name)
                text += lineFor(m_format, name, finalName, fullPath);
            file->setStageFlag(stamp);
            updateCurrentItemNumber(++count);
        }
        batch.clear();
        updateCurrentActionDescription(
            localizedFormat("Saved information for %lu files. Committing..", {QString::number(count)}));
        // A failed save ends the loop, and the check below then reports it instead of writing a
        // partial list.
        saved = saveAndRefaultObjects();
        store->reset();
    }
    // A list cut short by a store failure must not be written as if it were the whole list.
    if (!saved || files.error()) {
        reportFailure(files.error() ? files.error()->describe()
                                    : localized("The list of files could not be read completely."));
        return false;
    }

    // The old list stays in place until the new one is complete.
    if (auto written = writeFileAtomically(m_path, text.toUtf8()); !written) {
        reportFailure(written.error().message);
        return false;
    }
    return true;
}

} // namespace corvantis
