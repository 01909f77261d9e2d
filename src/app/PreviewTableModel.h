#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <vector>

namespace corvantis {

class StoreContext;
struct FetchRequest;

// The rows of the preview table: the file records a fetch selects, in its order. Only the ids are
// read up front; names are read a page at a time when a row is first shown, so a list of 100,000
// files costs 100,000 ids and a few pages, never a record object per row. Main thread only.
class PreviewTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { CurrentNameColumn, NewNameColumn, ProblemColumn, PathColumn, ColumnCount };
    static constexpr int kPageSize = 256;

    explicit PreviewTableModel(QObject* parent = nullptr);
    ~PreviewTableModel() override;

    // Reads the ids of the rows and the problems of the last run from `context`. When the rows are the
    // same as before, only their contents are announced as changed, so selection and scroll position
    // stay. A failed read leaves an empty table.
    void refresh(StoreContext& context, const FetchRequest& rows);
    // The same with the ids already read (by a worker, for a long list).
    void showRows(StoreContext& context, std::vector<qint64> ids);
    // Forgets every row (the store is about to go away).
    void clear();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

    // The full path of a row, read from the store when needed.
    [[nodiscard]] QString fullPathAt(int row) const;
    // The record id of a row; 0 for none.
    [[nodiscard]] qint64 idAt(int row) const
    {
        return row >= 0 && row < int(m_ids.size()) ? m_ids[size_t(row)] : 0;
    }
    // Pages read since the last refresh (for tests of the lazy reading).
    [[nodiscard]] int pagesRead() const { return m_pagesRead; }

private:
    struct Row {
        QString name;
        QString newName;
        QString fullPath;
    };
    struct Page {
        std::vector<Row> rows;
    };
    [[nodiscard]] const Row* rowAt(int row) const;

    StoreContext* m_context = nullptr;
    std::vector<qint64> m_ids;
    QHash<QString, QString> m_problemsByPath;
    mutable QHash<int, Page> m_pages;
    mutable int m_pagesRead = 0;
};

} // namespace corvantis
