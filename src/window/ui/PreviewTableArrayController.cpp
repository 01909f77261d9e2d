/*
 * Serves the preview table as a Qt table model over an ordered list of file record ids, reading
 * each row's values from the store only when asked for, one query per page of ids, and keeping a
 * bounded number of pages. showRows and refresh swap in new ids, or only repaint when the ids are
 * unchanged; sort refetches by one column's key. data and headerData answer from the cached rows,
 * with tooltips for refusals, processing errors and distinguishers. A drag inside the table ends
 * in insertManualIndices, which saves a new manual order; dropped local files go to a hook, and
 * deleteRowsIfAppropriate removes dragged added rows.
 */
#include "window/ui/PreviewTableArrayController.h"

#include "engine/RenameRefusals.h"

#include "platform/DisplayName.h"
#include "platform/Prompter.h"
#include "store/FileMO.h"
#include "store/ProcessingError.h"
#include "store/StoreContext.h"
#include "store/StoreSchema.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QItemSelection>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Copies every value the table draws out of one record, so the record object need not outlive the
// page read.
PreviewRow rowOf(FileMO& file)
{
    PreviewRow row;
    row.id = file.objectId();
    // The records hold names with "/" where the disk has ":"; the table shows them, and what the
    // captures took of them, as the disk does (and the headless preview prints them). The swap keeps every character in its place, so the
    // marks and ranges still fit.
    row.name = fileSystemNameFromDisplayName(file.name());
    row.finalName = fileSystemNameFromDisplayName(file.finalName());
    row.fullPath = file.fullPath();
    // hasDiff tells whether the diff attribute is set at all, while diff holds its value.
    row.hasDiff = file.valueAt(NodeAttr::diff).isValid();
    row.diff = file.diff();
    row.root = file.root();
    row.slaved = file.slaved();
    row.exclusionOriginalLocation = file.integerAt(NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly);
    row.exclusionOriginalLength = file.integerAt(NodeAttr::exclusionRangeOriginalLengthForSingleActionScenarioOnly);
    row.exclusionFinalLocation = file.integerAt(NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly);
    row.exclusionFinalLength = file.integerAt(NodeAttr::exclusionRangeFinalLengthForSingleActionScenarioOnly);
    row.distinguisherLocation = file.integerAt(NodeAttr::distinguisherRangeLocation);
    row.distinguisherLength = file.integerAt(NodeAttr::distinguisherRangeLength);
    row.sourceNameChangeScript = file.sourceNameChangeScript();
    row.resultNameChangeScript = file.resultNameChangeScript();
    row.filterChangeScript = file.filterChangeScript();
    row.changeScriptSequence = file.changeScriptSequence();
    // Slot i takes capture i + 1, so the first slot is $1, matching the header titles.
    for (int i = 0; i < int(row.regex.size()); ++i)
        row.regex[size_t(i)] = fileSystemNameFromDisplayName(file.regex(i + 1));
    return row;
}

// Sorting first lets unique drop every duplicate; callers rely on the ascending order for
// binary_search.
QList<int> sortedUnique(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

// One step, or the intermediate column hidden, gives 20; several steps with a non-filter step
// selected gives 40; a filter step with 3 conditions gives 24 + 60 = 84, and a negative count
// counts as 0.
int PreviewTableArrayController::rowHeight(int stepCount, bool showIntermediateResultsColumn,
                                           bool currentStepIsFilter, int filterConditionsCount)
{
    if (stepCount < 2 || !showIntermediateResultsColumn)
        return 20;
    if (!currentStepIsFilter)
        return 40;
    return 24 + 20 * std::max(filterConditionsCount, 0);
}

PreviewTableArrayController::PreviewTableArrayController(QObject* parent)
    : QAbstractTableModel(parent)
{
}

PreviewTableArrayController::~PreviewTableArrayController() = default;

void PreviewTableArrayController::refresh(StoreContext& context, const FetchRequest& rows)
{
    // A failed fetch shows an empty table rather than keeping the old rows.
    auto ids = context.fetchIds(rows);
    showRows(context, rows, ids ? std::move(ids).value() : std::vector<qint64>{});
}

void PreviewTableArrayController::showRows(StoreContext& context, const FetchRequest& rows,
                                           std::vector<qint64> newIds)
{
    // The same context and identical ids only mark every cell changed instead of resetting the
    // model, which would drop the views' selection.
    const bool sameRows = m_context == &context && newIds == *m_ids;
    m_context = &context;
    m_request = rows;
    // The page cache is emptied in both cases, so the next reads pick up changed record values;
    // the cached added-row ids are dropped too.
    m_pages.clear();
    m_pagesRead = 0;
    m_addedIds.reset();
    if (sameRows) {
        if (!ids().empty())
            Q_EMIT dataChanged(index(0, 0), index(int(ids().size()) - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_ids = std::make_shared<const std::vector<qint64>>(std::move(newIds));
    endResetModel();
}

// Without a context, rowAt answers null and sorting and reordering do nothing until showRows gives
// a new one.
void PreviewTableArrayController::clear()
{
    beginResetModel();
    m_context = nullptr;
    m_request.sortDescriptors.clear();
    m_ids = std::make_shared<const std::vector<qint64>>();
    m_pages.clear();
    m_addedIds.reset();
    endResetModel();
}

// The intermediate column has no stored value to sort on; capture columns map to regex1, regex2
// and so on by their offset, e.g. FirstRegExColumn + 2 gives regex3.
std::optional<QString> PreviewTableArrayController::sortKeyForColumn(int column)
{
    switch (column) {
    case NameColumn:
        return u"name"_s;
    case IntermediateColumn:
        return std::nullopt;
    case FinalNameColumn:
        return u"finalName"_s;
    case PathColumn:
        return u"fullPath"_s;
    default:
        if (column >= FirstRegExColumn && column < ColumnCount)
            return u"regex%1"_s.arg(column - FirstRegExColumn + 1);
        return std::nullopt;
    }
}

void PreviewTableArrayController::sort(int column, Qt::SortOrder order)
{
    const std::optional<QString> key = sortKeyForColumn(column);
    if (!m_context || !key)
        return;
    FetchRequest request = m_request;
    // The new request keeps the old predicate and replaces any earlier sort with this one column.
    request.sortDescriptors = {SortDescriptor::by(*key, order == Qt::AscendingOrder, true)};
    refresh(*m_context, request);
}

int PreviewTableArrayController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ids().size());
}

int PreviewTableArrayController::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Row r lives in page r / kPageSize at offset r % kPageSize. A missing page is read with one
// query; when kMaximumPages pages are cached already, the whole cache is dropped rather than one
// page evicted.
const PreviewRow* PreviewTableArrayController::rowAt(int row) const
{
    if (!m_context || row < 0 || row >= int(ids().size()))
        return nullptr;
    const int pageNumber = row / kPageSize;
    auto found = m_pages.find(pageNumber);
    if (found == m_pages.end()) {
        if (m_pages.size() >= kMaximumPages)
            m_pages.clear();
        // The last page may be short: it ends at the id count, not at a full page.
        const auto first = ids().begin() + qsizetype(pageNumber) * kPageSize;
        const auto last =
            ids().begin() + std::min<qsizetype>(qsizetype(ids().size()), qsizetype(pageNumber + 1) * kPageSize);
        const std::vector<qint64> pageIds(first, last);
        Page page;
        // A slot that no fetched record fills keeps its default row, and the id test below answers
        // null for it when that id is 0.
        page.rows.resize(pageIds.size());
        // One query for the page; the record objects live only while their values are copied.
        if (auto objects = m_context->objectsWithIds<FileMO>(Entity::File, pageIds)) {
            // Records are placed by looking up their id's position, so the fetch need not return
            // them in page order.
            QHash<qint64, size_t> positions;
            positions.reserve(qsizetype(pageIds.size()));
            for (size_t i = 0; i < pageIds.size(); ++i)
                positions.insert(pageIds[i], i);
            RenameRefusals::FolderChecker refusals;
            for (const auto& file : objects.value()) {
                auto position = positions.constFind(file->objectId());
                if (position == positions.cend())
                    continue;
                PreviewRow& read = page.rows[*position] = rowOf(*file);
                // Only rows whose diff is set are checked for a refusal; the others keep an empty
                // reason.
                if (read.diff)
                    read.refusal = refusalOf(refusals, read.fullPath, file->name(), file->finalName());
            }
        }
        ++m_pagesRead;
        found = m_pages.insert(pageNumber, std::move(page));
    }
    // The offset can fall outside a short page's rows, so it is checked before use.
    const size_t inPage = size_t(row % kPageSize);
    if (inPage >= found->rows.size() || found->rows[inPage].id == 0)
        return nullptr;
    return &found->rows[inPage];
}

QString PreviewTableArrayController::refusalOf(RenameRefusals::FolderChecker& checker,
                                               const QString& fullPath, const QString& name,
                                               const QString& finalName)
{
    // What the name and the folder tell, as the rename's plan checks every item: no listing of the
    // folder on this thread.
    if (finalName.isEmpty() || !fullPath.contains(u'/'))
        return {};
    // The folder is everything before the last '/', kept at least one character long: "/a/b.txt"
    // gives "/a", and "/b.txt" gives "/".
    const QString folder = fullPath.left(std::max<qsizetype>(1, fullPath.lastIndexOf(u'/')));
    return checker.check(folder, name, finalName, false).reason;
}

// Counts, among the selected records whose diff is true, those the folder check refuses. The field
// values reach the callback in the listed order (path, name, new name); the fetch's own result is
// ignored, so a failed fetch counts only what was seen.
quint64 PreviewTableArrayController::refusedCount(StoreContext& context, const Predicate& selection)
{
    // In the order of their paths, so that each folder is opened once.
    RenameRefusals::FolderChecker checker;
    quint64 refused = 0;
    (void)context.fetchTexts(FetchRequest(Entity::File, selection && Predicate::equal(u"diff"_s, true),
                                          {SortDescriptor::by(u"fullPath"_s)}),
                             {u"fullPath"_s, u"name"_s, u"finalName"_s}, [&](const QStringList& values) {
                                 if (!refusalOf(checker, values[0], values[1], values[2]).isEmpty())
                                     ++refused;
                             });
    return refused;
}

// Each processing error stored for the row's path becomes one "title: message" line; without a
// context, or when the fetch fails, the list is empty. The store is queried on every call.
QStringList PreviewTableArrayController::problemsOf(const PreviewRow& row) const
{
    QStringList problems;
    if (!m_context)
        return problems;
    const auto errors = m_context->fetch<ProcessingError>(
        FetchRequest(Entity::ProcessingError, Predicate::equal(u"path"_s, row.fullPath)));
    if (errors) {
        for (const auto& error : errors.value())
            problems.append(error->title() + u": "_s + error->message());
    }
    return problems;
}

// Out-of-range rows answer 0.
qint64 PreviewTableArrayController::idAt(int row) const
{
    return row >= 0 && row < int(ids().size()) ? ids()[size_t(row)] : 0;
}

QVariant PreviewTableArrayController::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const PreviewRow* row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case RowRole:
        // Delegates receive a pointer into the page cache rather than a copy of the row.
        return QVariant::fromValue(row);
    // A refusal wins over processing errors, which win over the cell's own text; only the new-name
    // column adds the refusal, the errors or the distinguisher note.
    case Qt::ToolTipRole: {
        // A reason is a sentence or two: rich text, so that it wraps, escaped, so that a name in it
        // shows as it is.
        if (index.column() == FinalNameColumn && !row->refusal.isEmpty())
            return QString(u"<p>"_s +
                           tr("Will not be renamed: %1").arg(displayedMessage(row->refusal)).toHtmlEscaped() +
                           u"</p>"_s);
        // Reached only when there is no refusal: the tip shows the new name, then one line per
        // processing error.
        if (index.column() == FinalNameColumn) {
            // A name left as it was says why.
            if (const QStringList why = problemsOf(*row); !why.isEmpty())
                return plainToolTip(displayedName(row->finalName) + u'\n' + displayedMessage(why.join(u'\n')));
        }
        // Other columns, and the new-name column without a refusal or errors, show the cell's own
        // text.
        QString tip = displayedText(data(index, Qt::DisplayRole).toString());
        // The boxed letters of a new name are not the step's work: say where they come from.
        const qint64 at = row->distinguisherLocation;
        const qint64 length = row->distinguisherLength;
        // The note is added only when the range lies wholly inside the new name: location 5 and
        // length 3 need a name of at least 8 units.
        if (index.column() == FinalNameColumn && length > 0 && at >= 0 && at + length <= row->finalName.size())
            tip += u"\n\n"_s +
                   tr("“%1” was added to tell this name apart from another item in the folder that would "
                      "get the same name.")
                       .arg(displayedText(row->finalName.mid(at, length)));
        return plainToolTip(tip);
    }
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return row->name;
        case IntermediateColumn:
            // The intermediate column has no text of its own.
            return {};
        case FinalNameColumn:
            return row->finalName;
        case PathColumn:
            return row->fullPath;
        default:
            // Any other column is read as a capture, indexed by its offset from the first capture
            // column.
            return row->regex[size_t(index.column() - FirstRegExColumn)];
        }
    default:
        return {};
    }
}

QVariant PreviewTableArrayController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // IdentifierRole names the columns with fixed, untranslated words, unlike the display titles
    // below.
    if (role == IdentifierRole) {
        switch (section) {
        case NameColumn:
            return u"name"_s;
        case IntermediateColumn:
            return u"intermediate"_s;
        case FinalNameColumn:
            return u"finalName"_s;
        case PathColumn:
            return u"path"_s;
        default:
            return u"regex%1"_s.arg(section - FirstRegExColumn + 1);
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Current Name");
    case IntermediateColumn:
        return tr("Selected Step");
    case FinalNameColumn:
        return tr("New Name");
    case PathColumn:
        return tr("Path");
    default:
        // Capture headers read $1, $2 and so on, the same numbering as the capture slots in rowOf.
        return tr("$%1").arg(section - FirstRegExColumn + 1);
    }
}

Qt::ItemFlags PreviewTableArrayController::flags(const QModelIndex& index) const
{
    // An invalid index stands for the space outside the rows, which takes drops; rows are drag
    // sources but not drop targets.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// Keeps only rows whose record is an added item (root), in ascending order without duplicates;
// rows that cannot be read are left out.
QList<int> PreviewTableArrayController::filterOutInappropriateIndexes(const QList<int>& rows) const
{
    QList<int> allowed;
    for (int row : sortedUnique(rows)) {
        const PreviewRow* found = rowAt(row);
        if (found && found->root)
            allowed.append(row);
    }
    return allowed;
}

bool PreviewTableArrayController::canRemove(const QItemSelection& selection) const
{
    // A few rows are read from their pages, which are mostly at hand already; a selection longer than
    // that is matched by id against the added rows, which are few when the rows come from folders,
    // rather than read page by page on this thread.
    constexpr int kRowsRead = 64;
    int read = 0;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom() && read < kRowsRead; ++row, ++read) {
            const PreviewRow* found = rowAt(row);
            if (found && found->root)
                return true;
        }
    }
    // Fewer than 64 rows read means the whole selection was checked and none was an added item;
    // otherwise the rest is checked by id.
    if (read < kRowsRead || !m_context)
        return false;
    // The sorted root ids stay cached until showRows or clear resets them.
    if (!m_addedIds) {
        auto added = m_context->fetchIds(FetchRequest(Entity::File, Predicate::equal(u"root"_s, true)));
        if (!added)
            return false;
        std::vector<qint64> sorted = std::move(added).value();
        std::sort(sorted.begin(), sorted.end());
        m_addedIds = std::move(sorted);
    }
    const std::vector<qint64>& addedIds = *m_addedIds;
    if (addedIds.empty())
        return false;
    const int count = int(ids().size());
    for (const QItemSelectionRange& range : selection) {
        // Ranges are clipped to the table, and this pass reads only ids, never pages.
        for (int row = std::max(0, range.top()); row <= std::min(range.bottom(), count - 1); ++row) {
            if (std::binary_search(addedIds.cbegin(), addedIds.cend(), ids()[size_t(row)]))
                return true;
        }
    }
    return false;
}

// The new order is the rows before the drop point that are not moved, then the moved rows in
// ascending order, then the remaining rows: with rows 0 to 4, dragging 1 and 3 to row 4 gives 0,
// 2, 1, 3, 4.
bool PreviewTableArrayController::insertManualIndices(const QList<int>& dragged, int row)
{
    if (!m_context)
        return false;
    const QList<int> moved = sortedUnique(dragged);
    const int count = int(ids().size());
    // A drop point past the end is clamped to the count, so it appends.
    row = std::clamp(row, 0, count);
    std::vector<qint64> order;
    order.reserve(ids().size());
    auto isMoved = [&](int i) { return std::binary_search(moved.begin(), moved.end(), i); };
    for (int i = 0; i < row; ++i)
        if (!isMoved(i))
            order.push_back(ids()[size_t(i)]);
    for (int i : moved)
        if (i >= 0 && i < count)
            order.push_back(ids()[size_t(i)]);
    for (int i = row; i < count; ++i)
        if (!isMoved(i))
            order.push_back(ids()[size_t(i)]);

    // One page of records at a time, all in the context's one transaction, saved once.
    bool written = true;
    for (size_t first = 0; first < order.size(); first += kPageSize) {
        const size_t last = std::min(order.size(), first + kPageSize);
        const std::vector<qint64> pageIds(order.begin() + qsizetype(first), order.begin() + qsizetype(last));
        auto objects = m_context->objectsWithIds<FileMO>(Entity::File, pageIds);
        if (!objects) {
            written = false;
            break;
        }
        // Each record's manual order is its index in the whole new order, not within its page: the
        // third id of the second page gets kPageSize + 2.
        QHash<qint64, quint64> places;
        for (size_t i = 0; i < pageIds.size(); ++i)
            places.insert(pageIds[i], quint64(first + i));
        for (const auto& file : objects.value())
            file->setManualOrder(places.value(file->objectId()));
    }
    // A failed save leaves the old order; nothing is shown.
    written = written && m_context->save().ok();
    if (!written)
        m_context->reset();
    // The hook runs whether or not the write succeeded, so the caller hears of both outcomes.
    if (m_hooks.manualOrderChanged)
        m_hooks.manualOrderChanged();
    return written;
}

QStringList PreviewTableArrayController::mimeTypes() const
{
    return {QString::fromLatin1(kRowMimeType), u"text/uri-list"_s};
}

// The dragged rows and the deletion flag are kept on the model; a drop on this table and
// deleteRowsIfAppropriate read these, not the payload, which is the sorted row list written with
// QDataStream.
QMimeData* PreviewTableArrayController::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        rows.append(index.row());
    rows = sortedUnique(rows);
    if (rows.isEmpty())
        return nullptr;
    m_shouldDeleteRows = true;
    m_draggedIndexes = rows;
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    stream << rows;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowMimeType), encoded);
    return data;
}

Qt::DropActions PreviewTableArrayController::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions PreviewTableArrayController::supportedDragActions() const
{
    return Qt::MoveAction;
}

bool PreviewTableArrayController::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                                  int column, const QModelIndex& parent) const
{
    Q_UNUSED(action)
    Q_UNUSED(column)
    if (!data)
        return false;
    if (data->hasFormat(QString::fromLatin1(kRowMimeType)))
        return !parent.isValid() || row >= 0; // between rows only, never onto one
    // Anything else is accepted only when it carries URLs; non-local ones are skipped at the drop.
    return data->hasUrls();
}

bool PreviewTableArrayController::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                               const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    if (data->hasFormat(QString::fromLatin1(kRowMimeType))) {
        // The drop uses the rows this drag started with, not what the drag carries.
        const QList<int> dragged = m_draggedIndexes;
        m_shouldDeleteRows = false;
        m_draggedIndexes.clear();
        // A drop below the last row comes with row -1 and appends.
        insertManualIndices(dragged, row < 0 ? rowCount() : row);
        return false; // the rows were reordered in the store; the view must not remove them
    }
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    m_shouldDeleteRows = false;
    m_draggedIndexes.clear();
    if (!paths.isEmpty() && m_hooks.addFilePaths)
        m_hooks.addFilePaths(paths); // files always land at the end
    return true;
}

// Acts only while the flag set in mimeData is still on, that is when no drop on this table cleared
// it. Dragged rows that are added items go to the removeRows hook, the others stay; the dragged
// rows are forgotten in every case.
bool PreviewTableArrayController::deleteRowsIfAppropriate()
{
    if (m_shouldDeleteRows) {
        const QList<int> allowed = filterOutInappropriateIndexes(m_draggedIndexes);
        const QList<int> dragged = m_draggedIndexes;
        if (!allowed.isEmpty() && m_hooks.removeRows)
            m_hooks.removeRows(allowed);
        // Compared with the full dragged list, so a single row in a subfolder among added rows
        // still brings up the alert.
        if (allowed.size() != dragged.size() && m_prompter) {
            AlertRequest alert;
            alert.style = AlertRequest::Style::Informational;
            alert.messageText = QCoreApplication::translate("PreviewTable", "Some items could not be removed.");
            alert.informativeText =
                QCoreApplication::translate("PreviewTable", "Items in subfolders cannot be removed individually.");
            alert.buttons = {QCoreApplication::translate("PreviewTable", "OK")};
            m_prompter->runAlert(alert);
        }
        // The answer is true only when some dragged rows were allowed to be removed.
        m_shouldDeleteRows = !allowed.isEmpty();
    }
    m_draggedIndexes.clear();
    return m_shouldDeleteRows;
}

} // namespace corvantis
