/*
 * Backs the preview table with file records read from the store only as rows are shown. refresh or
 * showRows stores the ordered record ids and builds a path-to-problem map from every processing
 * error. data and fullPathAt go through rowAt, which reads a whole page of kPageSize records the
 * first time any row in it is asked for and caches it in the mutable page map. Passing the same
 * context and ids emits dataChanged instead of a reset, so views keep their state. After clear,
 * the context is null and rowAt returns nullptr for every row.
 */
#include "app/PreviewTableModel.h"

#include "store/FileMO.h"
#include "store/ProcessingError.h"
#include "store/StoreContext.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {
// Pages kept at most; the table shows a screenful, so older pages are read again when scrolled back.
constexpr int kMaximumPages = 64;
} // namespace

PreviewTableModel::PreviewTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

PreviewTableModel::~PreviewTableModel() = default;

void PreviewTableModel::refresh(StoreContext& context, const FetchRequest& rows)
{
    // A failed id fetch becomes an empty list, which resets the table to no rows.
    auto ids = context.fetchIds(rows);
    showRows(context, ids ? std::move(ids).value() : std::vector<qint64>{});
}

void PreviewTableModel::showRows(StoreContext& context, std::vector<qint64> newIds)
{
    QHash<QString, QString> problems;
    if (auto errors = context.fetch<ProcessingError>(FetchRequest(Entity::ProcessingError))) {
        for (const auto& error : errors.value()) {
            // Several errors for one path are joined with "; " in fetch order. Each contributes
            // its message, or its title when the message is empty.
            QString& text = problems[error->path()];
            const QString line = error->message().isEmpty() ? error->title() : error->message();
            text = text.isEmpty() ? line : text + u"; "_s + line;
        }
    }

    // Compared before m_context is overwritten. The page cache and counter are emptied even for
    // the same rows, so names changed by a run are read again.
    const bool sameRows = m_context == &context && newIds == m_ids;
    m_context = &context;
    m_pages.clear();
    m_pagesRead = 0;
    m_problemsByPath = std::move(problems);
    if (sameRows) {
        if (!m_ids.empty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_ids.size()) - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_ids = std::move(newIds);
    endResetModel();
}

void PreviewTableModel::clear()
{
    beginResetModel();
    m_context = nullptr;
    m_ids.clear();
    m_pages.clear();
    m_problemsByPath.clear();
    endResetModel();
}

int PreviewTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

int PreviewTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const PreviewTableModel::Row* PreviewTableModel::rowAt(int row) const
{
    if (!m_context || row < 0 || row >= int(m_ids.size()))
        return nullptr;
    const int pageNumber = row / kPageSize;
    auto found = m_pages.find(pageNumber);
    if (found == m_pages.end()) {
        // At 64 cached pages the whole cache is dropped, not just one page, so revisited pages are
        // simply read again.
        if (m_pages.size() >= kMaximumPages)
            m_pages.clear();
        // Example: row 600 with a page size of 256 is page 2, holding ids 512 to 767, with the end
        // clipped to m_ids.size().
        const auto first = m_ids.begin() + qsizetype(pageNumber) * kPageSize;
        const auto last = m_ids.begin() + std::min<qsizetype>(qsizetype(m_ids.size()),
                                                               qsizetype(pageNumber + 1) * kPageSize);
        const std::vector<qint64> pageIds(first, last);
        Page page;
        page.rows.resize(pageIds.size());
        if (auto objects = m_context->objectsWithIds<FileMO>(Entity::File, pageIds)) {
            // Objects may come back in another order or with ids missing. positions maps each id
            // to its slot, so rows keep fetch order and missing records stay as empty Rows.
            QHash<qint64, size_t> positions;
            for (size_t i = 0; i < pageIds.size(); ++i)
                positions.insert(pageIds[i], i);
            for (const auto& file : objects.value()) {
                const auto position = positions.find(file->objectId());
                if (position == positions.end())
                    continue;
                page.rows[*position] = Row{file->name(), file->finalName(), file->fullPath()};
            }
        }
        // A page is counted and cached even when reading its objects failed; it then holds only
        // empty Rows.
        ++m_pagesRead;
        found = m_pages.insert(pageNumber, std::move(page));
    }
    const size_t inPage = size_t(row % kPageSize);
    // Example: row 600 is slot 88 of page 2.
    return inPage < found->rows.size() ? &found->rows[inPage] : nullptr;
}

QVariant PreviewTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Row* row = rowAt(index.row());
    if (!row)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case CurrentNameColumn:
            return row->name;
        case NewNameColumn:
            return row->newName;
        case ProblemColumn:
            // Gives an empty string for paths with no recorded problem.
            return m_problemsByPath.value(row->fullPath);
        case PathColumn:
            return row->fullPath;
        default:
            return {};
        }
    }
    // Only new names that differ from the current one get the colour.
    if (role == Qt::ForegroundRole && index.column() == NewNameColumn && row->newName != row->name) {
        // Names that change stand out; the link colour reads well in both palettes.
        return QGuiApplication::palette().color(QPalette::Link);
    }
    if (role == Qt::ForegroundRole && index.column() == ProblemColumn)
        return QColor(0xd0, 0x40, 0x30);
    return {};
}

QVariant PreviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CurrentNameColumn:
        return tr("Current Name");
    case NewNameColumn:
        return tr("New Name");
    case ProblemColumn:
        return tr("Problem");
    case PathColumn:
        return tr("Path");
    default:
        return {};
    }
}

QString PreviewTableModel::fullPathAt(int row) const
{
    const Row* found = rowAt(row);
    return found ? found->fullPath : QString();
}

} // namespace corvantis
