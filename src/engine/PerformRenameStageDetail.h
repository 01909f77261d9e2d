#pragma once

// What a rename run keeps while it renames (its items, their folders, the plan that orders them, the
// lanes that rename them) and the small helpers that the files implementing the stage share.

#include "engine/PerformRenameStage.h"

#include "engine/ItemRenamer.h"
#include "engine/RenameRefusals.h"
#include "platform/DisplayName.h"
#include "store/StoreContext.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvantis {

namespace renamestage {

inline QString folderOf(const QString& fullPath)
{
    const qsizetype slash = fullPath.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : fullPath.left(slash);
}

// Whether `path` holds `part` (which begins with "/i") anywhere, ignoring case. Both library folders
// begin with "i": only the places where a name begins with "i" are compared, which spares the
// case-insensitive search of the whole path for most files.
inline bool holdsIgnoringCase(const QString& path, QStringView part)
{
    const QStringView view(path);
    for (qsizetype i = 0; i + part.size() <= view.size(); ++i) {
        if (view[i] == u'/' && (view[i + 1] == u'i' || view[i + 1] == u'I') &&
            view.sliced(i, part.size()).compare(part, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

inline constexpr QStringView kIPhotoLibrary = u"/iPhoto Library";
inline constexpr QStringView kITunes = u"/iTunes";

// Whether a file-system name is the library's, or begins with its name.
inline bool nameHolds(const QByteArray& name, QStringView library)
{
    // Both names begin with "i" and an ASCII letter: most names are told apart by two bytes.
    const auto lower = [](char c) { return char(c | 0x20); };
    return name.size() >= 2 && lower(name[0]) == 'i' && lower(name[1]) == lower(char(library[2].unicode())) &&
           holdsIgnoringCase(u'/' + fileSystemNameFromBytes(name), library);
}

// A name as the program shows it, from its file-system form.
inline QString shownName(const QByteArray& name)
{
    return displayNameFromFileSystemName(fileSystemNameFromBytes(name));
}

// The most threads that the plan's folders, the reading of one folder or the slices of one folder take.
inline constexpr unsigned kMaximumThreads = 4;

// Folders with fewer items than this are renamed whole, on one lane.
[[nodiscard]] size_t sliceMinimum();

} // namespace renamestage

// One item to rename: its folder (the group it belongs to) and its place in the order of reading and
// its marks, known once the plan is made; its names as the file system has them and its identity,
// known once its folder is read, on the thread that renames it.
struct PerformRenameStage::Entry {
    qint64 id = 0;
    QByteArray name;
    QByteArray finalName;
    FileIdentity identity;
    int group = -1;
    int blocker = -1; // the planned sibling that holds the final name now
    int waiter = -1;  // the planned sibling that waits for this item's name
    int refusal = -1; // why the item will not be renamed (in its group's `refusals`), found before its
                      // folder's first move
    bool root = false;
    bool mustBeSwapped = false;
    bool independent = true;

    // The item as the store holds it: its names as shown, and its identity as text.
    void read(qint64 record, int inGroup, const QString& shownName, const QString& shownFinalName,
              const QString& identityText)
    {
        id = record;
        group = inGroup;
        name = QFile::encodeName(fileSystemNameFromDisplayName(shownName));
        finalName = QFile::encodeName(fileSystemNameFromDisplayName(shownFinalName));
        identity = FileIdentity::fromText(identityText);
    }
};

// The items of one folder, in the order they are renamed.
struct PerformRenameStage::Group {
    QString path;
    FileIdentity identity;
    bool mayBeLink = false;
    bool isFolder = true; // false for the items without a parent
    qint64 id = 0;
    qint64 depth = 0;
    // The folder's items are `Plan::entries[firstEntry, firstEntry + count)`, in the order of `ids`
    // (as the store lists them); `entries` holds them in the order of renaming once they are read.
    int firstEntry = 0;
    std::vector<qint64> ids;
    std::vector<Entry> items;
    std::vector<int> entries;
    bool loaded = false;
    std::vector<QString> refusals;
    // The final names (as shown) that the file system form does not give back: those holding ":".
    QHash<int, QString> shownFinalNames;
    // Worked out once the plan is made: whether the folder may be renamed on another thread, whether
    // a library warning could arise in it, and the items from it to the end of its level.
    bool mayShareOut = false;
    bool holdsIPhotoLibrary = false;
    bool holdsITunes = false;
    // Whether the folder's own path holds one of the libraries.
    bool pathHoldsIPhotoLibrary = false;
    bool pathHoldsITunes = false;
    size_t itemsToLevelEnd = 0;
};

// An item's marks, for the few items that wait, are waited for, or are source items.
struct PerformRenameStage::Marks {
    int blocker = -1;
    int waiter = -1;
    bool root = false;
    bool mustBeSwapped = false;
    bool independent = true;
};

// Each entry is known by its index: its folder's `firstEntry` plus its place in the folder's `ids`.
struct PerformRenameStage::Plan {
    Predicate candidates;
    std::vector<Group> groups; // deepest first
    std::vector<int> groupOf;
    std::vector<quint32> readOrder; // the place of each item in the order the items were read
    // The items by their place in that order, when every item has one; and the folders whose items
    // were all handled. Every item before `settledPlace` belongs to such a folder.
    std::vector<int> entryAtPlace;
    std::vector<char> groupSettled;
    size_t settledPlace = 0;
    QHash<int, Marks> marks; // only read once the plan is made
    // The folders of the added items whose paths spell their folders another way than the folders'
    // nodes, by entry.
    QHash<int, QString> givenFolders;
    std::vector<char> done;
    // For entries that another thread handled first: which of its group's operations.
    std::vector<int> operationOf;
    bool singleSourceItem = false;
};

// A failure met on another thread, to be reported in order.
struct PerformRenameStage::Event {
    QString title;
    QString message;
    QString path;
};

// What another thread did in one folder, taken in order by the run's thread once the folder is done.
struct PerformRenameStage::Record {
    // One renaming, swap or ring: its outcomes are `outcomes[firstOutcome, endOutcome)`.
    struct Operation {
        quint32 firstOutcome = 0;
        quint32 endOutcome = 0;
        quint32 renamed = 0;
        qint32 changes = -1; // its source-item changes in `changes`; -1 for none
    };

    // Each outcome is an entry renamed (its index) or a failure (-1 - its index in `problems`).
    std::vector<int> outcomes;
    std::vector<Event> problems;
    std::vector<Operation> operations;
    std::vector<ItemRenamer::SourceItemChanges> changes;
};

// One thread's renamer, the view of the store it reads folders with and, on another thread than the
// run's, where what it does is recorded.
struct PerformRenameStage::Lane {
    ItemRenamer* renamer = nullptr;
    StoreContext* store = nullptr;
    RenameRefusals::FolderChecker checker;
    int index = -1; // -1 for the run's own thread
    Record* record = nullptr;
    quint64 renamedBefore = 0;
    bool mustStop = false;       // a failure that would be shown was met
    bool stopsAtFailure = false; // whether a failure would be shown to the user
    std::atomic<bool>* stopAll = nullptr;

    [[nodiscard]] bool deferred() const { return index >= 0; }
};

// Tasks taken in turn by lanes on threads of their own, each lane with its own renamer (and a view of
// the store when one is given); each task's outcomes go to its record. The run's thread waits for the
// tasks one by one, in order. Leaving early (a save that failed) stops the lanes before they are
// waited for.
struct PerformRenameStage::Lanes {
    std::vector<Record> records;
    std::vector<char> finished;
    std::mutex mutex;
    std::condition_variable settled;
    unsigned running = 0;
    std::atomic<bool> stopAll{false};
    std::atomic<size_t> nextTask{0};
    std::function<void(Lane&, size_t)> work;
    std::vector<std::jthread> workers;

    Lanes(const PerformRenameStage& stage, size_t tasks, unsigned threads,
          const std::shared_ptr<ObjectStore>& store, std::function<void(Lane&, size_t)> doTask)
        : records(tasks)
        , finished(tasks, 0)
        , running(threads)
        , work(std::move(doTask))
    {
        const bool stopsAtFailure = stage.m_showErrorDialog && stage.engine() != nullptr;
        const int renameMode = stage.m_renamer->renameMode();
        workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([this, i, store, stopsAtFailure, renameMode] {
                ItemRenamer renamer(renameMode);
                std::optional<StoreContext> view;
                if (store)
                    view.emplace(store);
                Lane lane;
                lane.renamer = &renamer;
                lane.store = view ? &*view : nullptr;
                lane.index = int(i);
                lane.stopAll = &stopAll;
                lane.stopsAtFailure = stopsAtFailure;
                for (size_t task; !stopAll.load(std::memory_order_relaxed) &&
                                  (task = nextTask.fetch_add(1)) < records.size();) {
                    lane.record = &records[task];
                    work(lane, task);
                    {
                        const std::lock_guard lock(mutex);
                        finished[task] = 1;
                    }
                    settled.notify_all();
                }
                {
                    const std::lock_guard lock(mutex);
                    --running;
                }
                settled.notify_all();
            });
        }
    }
    ~Lanes()
    {
        stopAll.store(true);
        workers.clear();
    }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // Waits until the task is done, or no lane is left to do it.
    void waitFor(size_t task)
    {
        std::unique_lock lock(mutex);
        settled.wait(lock, [&] { return finished[task] || running == 0; });
    }
};

} // namespace corvantis
