#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "engine/RenameRefusals.h"
#include "store/Predicate.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QItemSelection;

namespace corvantis {

class Prompter;
class StoreContext;

// What the preview draws of one file record: plain values copied out of the store a page at a time,
// so no record object stays alive per row.
struct PreviewRow {
    qint64 id = 0;
    QString name;
    QString finalName;
    QString fullPath;
    bool hasDiff = false; // the record carries a "diff" value at all
    bool diff = false;
    bool root = false;
    bool slaved = false;
    qint64 exclusionOriginalLocation = 0;
    qint64 exclusionOriginalLength = 0;
    qint64 exclusionFinalLocation = 0;
    qint64 exclusionFinalLength = 0;
    qint64 distinguisherLocation = 0;
    qint64 distinguisherLength = 0;
    QByteArray sourceNameChangeScript;
    QByteArray resultNameChangeScript;
    QByteArray filterChangeScript;
    QByteArray changeScriptSequence;
    std::array<QString, 6> regex;
    // Why the rename will not give the new name (the folder cannot be written, the name is one the
    // volume refuses, ...), in the rename's own words; empty when nothing stands in its way.
    QString refusal;
};

// The preview table's rows: the file records of the main context in the order of a fetch. Only the
// ids are read up front; a page of rows is read in one bulk query the first time one of its rows is
// asked for, and only a bounded number of pages is kept. Main thread only.
//
// It also keeps the table's drag state: rows dragged inside the table are reordered by hand (a dense
// "manualOrder" from 0), rows dragged out of it are removed when the user added them.
class PreviewTableArrayController : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        NameColumn,         // identifier "name": the current name
        IntermediateColumn, // what the selected step did
        FinalNameColumn,
        PathColumn,
        FirstRegExColumn, // "regex1" to "regex6"
        ColumnCount = FirstRegExColumn + 6
    };
    // The row's `PreviewRow` (as a pointer into the page cache, valid until the next query).
    static constexpr int RowRole = Qt::UserRole + 1;
    static constexpr int IdentifierRole = Qt::UserRole + 2;
    static constexpr int kPageSize = 256;
    static constexpr int kMaximumPages = 64;
    static constexpr const char* kRowMimeType = "application/x-corvantis-preview-rows";

    // The height of every row: one line, two for the intermediate column, or one per filter condition
    // plus the result line.
    [[nodiscard]] static int rowHeight(int stepCount, bool showIntermediateResultsColumn,
                                       bool currentStepIsFilter, int filterConditionsCount);

    explicit PreviewTableArrayController(QObject* parent = nullptr);
    ~PreviewTableArrayController() override;

    // Reads the ids of `rows` from `context`. When they are the same as before only the contents are
    // announced as changed, so selection and scroll position stay. A failed read leaves an empty table.
    void refresh(StoreContext& context, const FetchRequest& rows);
    // The same with the ids already read in the request's order (by a worker, for a long list).
    void showRows(StoreContext& context, const FetchRequest& rows, std::vector<qint64> ids);
    void clear();
    // The order of the last read.
    [[nodiscard]] const QList<SortDescriptor>& sortDescriptors() const { return m_request.sortDescriptors; }
    // A click on a column header: the same rows read again in that column's order (the intermediate
    // column has none).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    [[nodiscard]] static std::optional<QString> sortKeyForColumn(int column);

    // Why the rename will refuse the record's new name (display names), as the rename judges before its
    // first move: the rows, the status line and the run all go by this one verdict. Empty when nothing
    // stands in its way.
    [[nodiscard]] static QString refusalOf(RenameRefusals::FolderChecker& checker, const QString& fullPath,
                                           const QString& name, const QString& finalName);
    // How many of the records that `selection` takes and that need renaming the rename will refuse.
    [[nodiscard]] static quint64 refusedCount(StoreContext& context, const Predicate& selection);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row, read from its page; null outside the table or when its record is gone.
    [[nodiscard]] const PreviewRow* rowAt(int row) const;
    [[nodiscard]] qint64 idAt(int row) const;
    // What the last run reported for the row's file, "title: message" each: why a step could not do its
    // work for it, or left its name as it was.
    [[nodiscard]] QStringList problemsOf(const PreviewRow& row) const;
    [[nodiscard]] const std::vector<qint64>& ids() const { return *m_ids; }
    // The rows' ids as they are now, for a worker to read while the table moves on.
    [[nodiscard]] std::shared_ptr<const std::vector<qint64>> sharedIds() const { return m_ids; }
    [[nodiscard]] int pagesRead() const { return m_pagesRead; }

    // --- Removing and reordering.
    // The rows that may be removed one by one: those the user added ("root").
    [[nodiscard]] QList<int> filterOutInappropriateIndexes(const QList<int>& rows) const;
    // Whether the selection holds a row the user added; its ranges are read until the first one, so a
    // large selection is not listed row by row.
    [[nodiscard]] bool canRemove(const QItemSelection& selection) const;
    // Moves `dragged` (in their old order) before row `row` and gives every row a dense "manualOrder"
    // from 0 in one transaction. False when the store refused.
    bool insertManualIndices(const QList<int>& dragged, int row);

    // The main window's side of drags and drops.
    struct Hooks {
        std::function<void(const QStringList& paths)> addFilePaths; // files dropped from outside
        std::function<void(const QList<int>& rows)> removeRows;     // rows dragged out of the table
        std::function<void()> manualOrderChanged;                   // turn sorting off, refresh
    };
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setPrompter(Prompter* prompter) { m_prompter = prompter; }

    // A row drag starts: `mimeData` keeps the dragged rows; a drop on the table accepts it and the end
    // of the drag asks `deleteRowsIfAppropriate`, which removes the dragged rows that the user added
    // when nothing accepted them and answers whether anything was removed.
    [[nodiscard]] QStringList mimeTypes() const override;
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] Qt::DropActions supportedDropActions() const override;
    [[nodiscard]] Qt::DropActions supportedDragActions() const override;
    [[nodiscard]] bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    bool deleteRowsIfAppropriate();
    [[nodiscard]] bool shouldDeleteRows() const { return m_shouldDeleteRows; }
    [[nodiscard]] const QList<int>& draggedIndexes() const { return m_draggedIndexes; }

private:
    struct Page {
        std::vector<PreviewRow> rows;
    };

    StoreContext* m_context = nullptr;
    FetchRequest m_request;
    std::shared_ptr<const std::vector<qint64>> m_ids = std::make_shared<const std::vector<qint64>>();
    mutable QHash<int, Page> m_pages;
    mutable int m_pagesRead = 0;
    // The ids of the rows the user added, sorted; read when first asked for after the rows changed.
    mutable std::optional<std::vector<qint64>> m_addedIds;
    Hooks m_hooks;
    Prompter* m_prompter = nullptr;
    mutable bool m_shouldDeleteRows = false;
    mutable QList<int> m_draggedIndexes;
};

} // namespace corvantis

Q_DECLARE_METATYPE(const corvantis::PreviewRow*)
