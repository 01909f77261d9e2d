#pragma once

#include "engine/EngineSnapshot.h"
#include "platform/Result.h"
#include "store/Predicate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace corvantis {

class ProgressInfo;
class StoreStack;
struct PipelineFailure;

// One item that a renaming run gave its new name, as the rename calls answered.
struct RenamedItem {
    quint64 manualOrder = 0; // the item's place in the order in which the run's items were read
    QString folder;          // the path of its folder
    QByteArray oldName;      // its name on disk before the run
    QByteArray newName;      // its new name on disk
};

// The user's answer to a confirmation during a rename.
enum class ConfirmationChoice : int {
    Stop = 0,             // stop renaming
    ThisOne = 1,          // go on with this item
    ThisAndAllLater = 55, // go on with this one and every later one without asking
};

// What the engine needs of the application shell: the store, copies of the settings and of the action
// list, the calls that update the window, and the confirmations during a rename. The main window
// implements it; headless runs use `HeadlessEngineHost`.
//
// Every operation runs on the main thread; the engine's workers reach them by performing on the main
// thread. None of them may take the engine lock or wait for a worker.
class EngineHost {
public:
    virtual ~EngineHost();

    // --- State the engine reads.

    // The store coordinator and main context; none when the store could not be set up.
    [[nodiscard]] virtual StoreStack* storeStack() = 0;
    // The settings and the action list as they are now, for a request made now.
    [[nodiscard]] virtual EngineSnapshot takeSnapshot() = 0;
    [[nodiscard]] virtual bool isSilentDroplet() { return false; }
    [[nodiscard]] virtual bool isInPresetMode() { return false; }

    // --- Calls back from the engine.

    virtual void startProgressWindow() {}
    virtual void stopProgressWindow() {}
    // Re-reads the preview table from the main context.
    virtual void refreshPreview() {}
    // The rows of the preview table, when the host has them read by the worker: a long sorted read
    // then keeps the main thread free. The worker reads the ids and hands them to `showPreviewRows`;
    // with none, it calls `refreshPreview`.
    [[nodiscard]] virtual std::optional<FetchRequest> previewRowsRequest() { return std::nullopt; }
    virtual void showPreviewRows(const FetchRequest& rows, std::vector<qint64> ids)
    {
        (void)rows;
        (void)ids;
        refreshPreview();
    }
    // Shows the counts of the last preview.
    virtual void showStats() {}
    // Forgets what was read (source items and read-only volume cache) and asks for a new preview.
    virtual void reloadPreview() {}
    virtual void clearList() {}
    // Tells how many names changed, or lists the run's processing errors when there are any.
    virtual void showCompletionDialog() {}
    virtual void showFileListSavingCompletionDialog(int format) { (void)format; }
    // Takes the settings state and starts a new preview request.
    virtual void updatePreview() {}
    // The end of a renaming, for the component the application keeps for that purpose.
    virtual void notifyFinishedProcessing() {}
    // "Processing Pipeline Failed." (the store could not be moved into memory); returns when the user
    // has acknowledged it.
    virtual void showGenericErrorMessage() {}
    // A renaming or list-saving run that an internal error stopped: which stage, how many items had
    // been renamed by then.
    virtual void reportPipelineFailure(const PipelineFailure& failure) { (void)failure; }
    // Ends the application.
    virtual void terminate() {}
    // A renaming run stopped before renaming anything: another run took counter numbers its preview
    // showed. The names must be previewed again (and, where the user is asked, asked again).
    virtual void countersMovedSincePreview() {}
    // A renaming run renamed nothing because it could not take the counter numbers its names use
    // (no lock to take them under, a lock another process held too long, a full volume).
    virtual void countersNotReserved(const Error& why) { (void)why; }
    // The items a renaming run renamed since the last call, after each batch. Every item whose
    // `manualOrder` lies below `settledBelow` has been handed over by now (in this call or an earlier
    // one) or is not renamed by this run: what lies below it can be shown in its final order.
    virtual void itemsRenamed(const QList<RenamedItem>& items, quint64 settledBelow)
    {
        (void)items;
        (void)settledBelow;
    }

    // --- Confirmations during a rename: each waits for the user and answers 1, 55 or 0, which is also
    // kept as `confirmationDialogChoice`.

    // "path", "fullPath", "oldName", "newName".
    virtual ConfirmationChoice confirmRename(const QVariantMap& info) = 0;
    // "path", "fullPathFirst", "fullPathSecond", "oldName", "newName".
    virtual ConfirmationChoice confirmSwap(const QVariantMap& info) = 0;
    // "fullPath".
    virtual ConfirmationChoice confirmNameCycle(const QVariantMap& info) = 0;
    // "title", "message", "fullPath", "path".
    virtual ConfirmationChoice reportProblem(const QVariantMap& info) = 0;
    // Warnings before renaming inside a photo or music library: 1 to go on, 0 to stop.
    virtual ConfirmationChoice showITunesWarning() { return remember(ConfirmationChoice::ThisOne); }
    virtual ConfirmationChoice showIPhotoWarning() { return remember(ConfirmationChoice::ThisOne); }
    [[nodiscard]] ConfirmationChoice confirmationDialogChoice() const { return m_confirmationDialogChoice; }

protected:
    ConfirmationChoice remember(ConfirmationChoice choice)
    {
        m_confirmationDialogChoice = choice;
        return choice;
    }

private:
    ConfirmationChoice m_confirmationDialogChoice = ConfirmationChoice::ThisOne;
};

} // namespace corvantis
