#pragma once

#include "core/FlatSet.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>
#include <utility>

namespace corvantis {

class StoreContext;
class TableData;

// The paths the user added, one `SourceItem` record each. Every operation works on the context
// published for the calling thread (the main context on the main thread, the run's context on a
// worker).
class SourceItemManager {
public:
    SourceItemManager() = delete;

    // Shows a failed save of `addSourceItem` or `removeItem` to the user; without one the failure is
    // only logged.
    using ErrorPresenter = std::function<void(const Error& error)>;
    static void setErrorPresenter(ErrorPresenter presenter);

    [[nodiscard]] static StoreContext* managedObjectContextForCurrentThread();

    // The path of every source item, in store order.
    [[nodiscard]] static QStringList pathArray();
    [[nodiscard]] static bool isEmpty();
    // YES when neither the path nor any folder above it, up to "/", is already in the list.
    [[nodiscard]] static bool checkPathValidity(const QString& path);
    // Whether the path names the root folder "/" (also through a link); it cannot be an item, as it
    // has no name to change and no folder above it.
    [[nodiscard]] static bool isRootFolder(const QString& path);
    // Adds the path unless nothing exists there, it is the root folder, it is in the list already, or
    // it is a folder holding items already in the list.
    [[nodiscard]] static bool addSourceItem(const QString& path);
    // Adds each path as `addSourceItem` does, with one read of the list and one save; answers how many
    // were refused.
    static int addSourceItems(const QStringList& paths);
    // Removes the path and the records read from it.
    static void removeItem(const QString& path);
    // The same for many paths, with one read of the records and one save.
    static void removeItems(const QStringList& paths);
    // After a rename: the old path goes, the new one comes.
    static bool change(const QString& oldPath, const QString& newPath);
    // Forgets what was read, so the next preview reads every item again.
    static void resetCache();

    // An item given through another path to a folder read by one path (a link to it) keeps the path
    // the user gave, but hangs under the node of that folder with its neighbours.
    // The full path of the node table's record at `row` when it is such an item; empty otherwise.
    [[nodiscard]] static QString pathApartFromFolder(const TableData& data, int row);
    // Every such item's full path, with its path through its folder's node; read in place from the
    // store as saved.
    [[nodiscard]] static QHash<QString, QString> pathsThroughFolderNodes(StoreContext& context);
};

// Adds a long list of paths to the list of the calling thread's context with one read of the list
// and one save, checking each path as `SourceItemManager` does against the list as read plus what
// the batch added.
class SourceItemBatch {
public:
    SourceItemBatch();
    ~SourceItemBatch();
    SourceItemBatch(const SourceItemBatch&) = delete;
    SourceItemBatch& operator=(const SourceItemBatch&) = delete;

    // What the batch needs to know of what a path leads to: whether it is a folder, and its device
    // and inode, to tell the root folder.
    struct Look {
        quint64 device = 0;
        quint64 inode = 0;
        bool directory = false;
    };
    // The path looked at, links followed; none when nothing is there. Safe on any thread.
    [[nodiscard]] static std::optional<Look> lookAt(const QString& path);
    // What a look found, as the batch tells paths apart: nothing, the root folder (`root` is the look
    // at "/"), another folder, or anything else.
    enum class Found : std::uint8_t { Nothing, Root, Folder, Other };
    [[nodiscard]] static Found found(const std::optional<Look>& look, const std::optional<Look>& root);
    // The path's key for `addSourceItem`. Safe on any thread.
    [[nodiscard]] static quint64 pathKey(const QString& path);
    // Looks at paths as `lookAt` does, keeping the folder of the last one open: a look at a path in
    // the same folder then starts there rather than at "/". One for each thread that looks.
    class Looker {
    public:
        Looker() = default;
        ~Looker();
        Looker(const Looker&) = delete;
        Looker& operator=(const Looker&) = delete;
        [[nodiscard]] std::optional<Look> lookAt(const QString& path);
        // Looks at each of the paths, writing the answers to `looks` (as many). Where many paths in a
        // row share a folder, the folder's plain files are read from its listing rather than looked
        // at one by one.
        void lookAt(std::span<const QString* const> paths, std::optional<Look>* looks);

    private:
        [[nodiscard]] std::optional<Look> lookAtEncoded(const QString& path, const QByteArray& encoded);
        // The folder of the encoded path opened for looks; NO when it cannot be.
        bool openFolderOf(const QByteArray& encoded);

        QByteArray m_folder; // the folder `m_descriptor` was opened for
        int m_descriptor = -1;
    };

    // Makes room for `count` more paths.
    void reserve(qsizetype count);

    [[nodiscard]] bool checkPathValidity(const QString& path) const;
    [[nodiscard]] bool addSourceItem(const QString& path);
    // The same with the path looked at already (`lookAt` and `found`), and its key worked out (on
    // other threads, say).
    [[nodiscard]] bool addSourceItem(const QString& path, Found found, quint64 key);
    // Readies the look-up of a path with this key, to be added soon: in a long list each look-up
    // waits for memory otherwise.
    void prefetch(quint64 key) const { m_paths.prefetch(key); }
    // Saves what was added; a failed save keeps the additions unsaved in the context. Ends the batch:
    // nothing is added to it after.
    [[nodiscard]] Result<void> save();

private:
    // Notes a path of the list, with the folders above it.
    void noteListed(const QString& path);
    // Notes the folders above a path of the list.
    void noteHolders(const QString& path);

    StoreContext* m_context;
    FlatSet<QString> m_paths; // the list as read, and what the batch added, by `pathKey`
    QSet<QString> m_holders; // every folder above a path of the list
    QString m_lastHolder;    // the folder of the path noted last
    // Where what the batch added starts among `m_paths`, for the save.
    size_t m_firstAdded = 0;
    std::optional<Look> m_root; // the look at "/"
};

} // namespace corvantis
