#pragma once

#include "engine/AddFileSortingDataStage.h"
#include "core/FlatSet.h"
#include "engine/FileIdentity.h"
#include "engine/ProcessingStage.h"
#include "platform/WorkerPool.h"
#include "store/SavedRecords.h"
#include "store/StoreTables.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class FileMO;
class FolderListingAhead;
class Node;
class SourceItem;
struct ItemLook;

// Turns the source items into `File` records: the added paths themselves and, when subfolders are
// processed, everything visible inside the added folders. Every record is linked to the node of its
// folder, a `GhostNode` when the folder itself was not read. Items read once stay in the store until
// their read flags are cleared.
//
// The folders are walked on their raw byte names, so a name that is not valid UTF-8 is noticed: such
// an item (with everything below it) is left out with a processing error naming its folder, as is a
// folder that cannot be opened.
//
// Each record keeps the device and inode its item had, so that the renaming can tell that a path still
// names it. An item reached twice (a folder given directly and through a link, given twice, or lying
// inside another given folder through a mount) is read once: the same name in the same folder, the
// folder known by its device and inode. Items that still have a temporary name
// of a rename that was interrupted are reported, with their original names.
class ReadItemsIntoDatabaseStage : public ProcessingStage {
public:
    static constexpr quint64 kSaveInterval = 5000;

    ReadItemsIntoDatabaseStage();
    ~ReadItemsIntoDatabaseStage() override;

    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override { return QStringLiteral("ReadItemsIntoDatabaseStage"); }
    // NO when there are no source items (nothing to preview) or a save failed.
    [[nodiscard]] bool process() override;

    // Inserts one record for the path: `root` for an added item itself, `folder` for a folder; with
    // the item's dates and size when the walk took them, its sort values too.
    // Answers NO when the periodic save failed.
    bool createOneFileWithPath(const QString& path, bool root, bool folder, FileIdentity identity = {},
                               const AddFileSortingDataStage::Look* looked = nullptr);

    // Files inserted during the current run.
    [[nodiscard]] quint64 filesRead() const { return m_filesRead; }

    // Makes every record through a record object of the context, as the reading did before records
    // went to the store folder by folder; the two give the same records.
    void setUsesRecordObjects(bool use) { m_usesRecordObjects = use; }

    // Folders of `entries` entries or more count as large: their records are made `share` at a time.
    // Zeros restore the usual sizes.
    static void setLargeFolderForTesting(size_t entries, size_t share);

private:
    enum class WalkResult { Done, SaveFailed };

    // createOneFileWithPath() with the path's last component, as found on disk, given.
    bool insertRecord(const QString& path, const QString& fileSystemName, bool root, bool folder,
                      FileIdentity identity, const AddFileSortingDataStage::Look* looked);

    // An added item as the reading takes it: its record's id, its path and what was read of it.
    struct GivenItem {
        qint64 id = 0;
        QString path;
        bool readInRoot = false;
        bool readInSubfolders = false;
    };
    // The added items in the list's order; their record objects too when records are made through
    // them, otherwise the values are read straight from the saved records. NO when there are none.
    [[nodiscard]] bool readGivenItems(std::vector<GivenItem>& items,
                                      std::vector<std::shared_ptr<SourceItem>>& objects);
    // Notes what was read of the item `index` (its flags changed): on its record object, or as
    // writes that go to the saved record with the next rows.
    void noteItemRead(const GivenItem& item, const std::vector<std::shared_ptr<SourceItem>>& objects,
                      size_t index, const GivenItem& before);
    // Reads the item as `look` found it on disk.
    void readSourceItem(GivenItem& item, bool processSubfolders, ItemLook& look);
    // Reads everything below the folder, depth first, each folder before its contents.
    // `followLink`: the folder may be reached through a link (an added folder may be one).
    // `identity`: what the folder was when it was listed in its parent; a folder that is not that any
    // more is not read.
    [[nodiscard]] WalkResult walkFolder(const QString& folderPath, const QByteArray& encodedFolderPath,
                                        bool followLink, FileIdentity identity);
    void noteItemsAlreadyRead();
    // Notes a record made with a name that a rename gives for a moment.
    void noteTemporaryName(const QString& name);
    [[nodiscard]] FileIdentity rootIdentity();
    [[nodiscard]] FileIdentity identityOfItemFolder(QStringView folderPath);
    // The path by which the folder with this identity was read first (by an earlier run, or this one);
    // `folderPath` for a folder not read yet, which is then noted as read by it.
    [[nodiscard]] QString spellingOfFolder(const QString& folderPath, FileIdentity identity);
    // Whether the entry `name` of the folder with identity `folder` was read already into the store;
    // notes it when not. `nameKey`: the part of its key the name gives, when it was worked out ahead.
    [[nodiscard]] bool isReadAlready(FileIdentity folder, const QByteArray& name, const QString& path,
                                     std::optional<quint64> nameKey = std::nullopt);
    void reportUnreadableFolder(const QString& folderPath, int error);
    void reportLeftoverTemporaryNames();
    [[nodiscard]] std::shared_ptr<Node> folderNodeFor(const QString& folderPath);

    // Records made without record objects: kept as rows, in id order, until the next periodic save,
    // after which they are appended to the store.
    // Adds a new file record made but for its id, parent and manual order (`temporaryName`: its name
    // is one that a rename gives for a moment).
    bool appendRecord(NewNodeRow&& row, bool temporaryName);
    // The id of the node of the folder: a record with the path, or a new ghost.
    [[nodiscard]] qint64 nodeIdFor(const QString& folderPath);
    // The rows made since the last save with exactly this path (file records only, or any).
    [[nodiscard]] std::vector<int> rowsWithPath(const QString& path, bool filesOnly);
    // Appends the rows to the store, after saving the context when `saveFirst`; answers NO (the rows
    // dropped) when that save failed. A periodic save (`saveFirst`) appends them on a thread of the
    // shared pool while the reading goes on (see `finishAppending`).
    bool appendRowsToStore(bool saveFirst);
    void forgetRows();
    // Waits until the rows being appended are in the store; the reading asks the store only after.
    void finishAppending();
    // The folders of the next added items, looked up in the store while no rows are being appended.
    void lookUpNextItemFolders();
    // The ids of the rows being appended (or appended last) with exactly this path.
    [[nodiscard]] std::vector<qint64> sentRowsWithPath(const QString& path);
    // Counts a record made; every few thousand, saves (answers NO when that failed, and notes it).
    [[nodiscard]] bool countRecordAndSaveWhenDue();
    void reportUndecodableNames(const QString& folderPath, int count);

    // The manual order of the next record: grows for every file record inserted in the process.
    static std::atomic<quint64> s_manualOrderCounter;

    std::shared_ptr<FileMO> m_file;
    std::shared_ptr<Node> m_lastParentFolder;
    qint64 m_lastParentId = 0; // the same when records are rows
    QString m_lastParentFolderPath;
    bool m_usesRecordObjects = false;
    bool m_appendsRows = false;
    std::vector<NewNodeRow> m_rows;
    // The rows of the last periodic save, appended by `m_appending` while the next ones are made: their
    // paths, kinds and ids, for the look-ups of folders until the next save.
    struct SentRow {
        QString fullPath;
        qint64 id = 0;
        quint64 pathKey = 0;
    };
    std::vector<SentRow> m_sentRows;
    KeyIndex<int> m_sentByPath;
    size_t m_sentIndexed = 0;
    // What `m_appending` appends; emptied there, so that its room serves the rows after next.
    struct Sending {
        std::vector<NewNodeRow> rows;
        std::vector<SavedWrite> itemWrites;
    };
    std::unique_ptr<Sending> m_sending;
    WorkerPool::Handle m_appending; // a job of the shared pool
    // The ids the store held, when the last rows were sent, for the folders of the added items that
    // come next, by path.
    QHash<QString, std::vector<qint64>> m_storedFolderIds;
    // The added items being read (while `process` runs) and the one being read.
    const std::vector<GivenItem>* m_givenItems = nullptr;
    size_t m_givenAt = 0;
    // What was read of the added items whose records are not loaded, written with the rows.
    std::vector<SavedWrite> m_itemWrites;
    KeyIndex<int> m_rowsByPath;
    size_t m_rowsIndexed = 0;
    quint64 m_filesRead = 0;
    bool m_saveFailed = false;
    // Whether the folder being walked holds more entries after this one than a save takes.
    bool m_folderGoesOn = false;
    // An entry of a folder noted one by one: its folder's number among `m_entryFolders` and its name,
    // kept among `names` (a length, then the bytes) from `at`, so that a million entries hold no heap
    // block each.
    struct NotedEntry {
        const std::vector<char>* names = nullptr;
        quint32 folder = 0;
        quint32 at = 0;
        friend bool operator==(const NotedEntry& a, const NotedEntry& b)
        {
            if (a.folder != b.folder)
                return false;
            quint32 aLength = 0;
            quint32 bLength = 0;
            std::memcpy(&aLength, a.names->data() + a.at, sizeof aLength);
            std::memcpy(&bLength, b.names->data() + b.at, sizeof bLength);
            return aLength == bLength && std::memcmp(a.names->data() + a.at + sizeof aLength,
                                                     b.names->data() + b.at + sizeof bLength, aLength) == 0;
        }
    };
    // Notes the entry `name` of `folder` (`key` by `entryKeyOf`); NO when it was noted already.
    bool noteEntry(FileIdentity folder, const QByteArray& name, quint64 key);
    [[nodiscard]] bool entryIsNoted(FileIdentity folder, const QByteArray& name, quint64 key);
    // Puts the name after the names noted; answers where it begins.
    quint32 appendEntryName(const QByteArray& name);
    // Makes room for noting `count` more entries.
    void makeRoomForEntries(size_t count);
    void forgetNotedEntries();
    // Entries noted one by one: the added items themselves and those of earlier previews.
    FlatSet<NotedEntry> m_entriesRead; // by `entryKeyOf`
    std::vector<char> m_entryNames;    // its first `m_entryNamesUsed` bytes
    size_t m_entryNamesUsed = 0;
    QHash<FileIdentity, quint32> m_entryFolders; // the folders of those entries, numbered
    std::optional<std::pair<FileIdentity, quint32>> m_lastEntryFolder; // the last one noted there
    // The folders walked this run, by identity, with the paths they were walked by: their visible
    // entries are read through those paths.
    QHash<FileIdentity, QStringList> m_walkedFolders;
    int m_repeatedWalks = 0;          // walks of a folder walked before
    bool m_filesBefore = true;        // whether the store held file records when the run began
    bool m_madeTemporaryName = false; // whether a record of this run has a temporary name
    // Notes a walk of the folder; answers whether its entries need a look each (it was walked before,
    // or its identity is unknown).
    [[nodiscard]] bool noteWalk(FileIdentity folder, const QString& folderPath);
    // What the folders of the added items and "/" were when this run first looked.
    QHash<QString, FileIdentity> m_itemFolderIdentities;
    // The first path each folder was read by: items given through another path to it are read by that one.
    QHash<FileIdentity, QString> m_folderSpellings;
    // While an added item's own record is made: the path of the node it hangs under, when that is not
    // the folder of its path (it was given through another path to a folder read already).
    QString m_itemFolder;
    std::optional<std::pair<QString, FileIdentity>> m_lastItemFolder;
    std::optional<FileIdentity> m_rootIdentity;
    QString m_processingFormat;
    AddFileSortingDataStage::Needs m_sortValueNeeds;
    // Lists the next folders of the walk on helper threads while this one inserts; owned by process().
    FolderListingAhead* m_listingAhead = nullptr;
};

} // namespace corvantis
