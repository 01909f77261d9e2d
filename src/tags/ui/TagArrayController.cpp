/*
 * Fills a two-column table of tag names and descriptions with the library's visible tags in the
 * category of the tab whose index is stored in user defaults, and lets a row be dragged out as
 * plain text. The panel builds the tab bar and table, hands the table to the controller, then
 * calls awakeFromNib, which sets up dragging, subscribes to the defaults and loads the rows.
 * Picking a tab writes the index to the defaults. The defaults' valueChanged signal then resets
 * the rows, and the panel's modelReset handler moves the tab bar to the stored index.
 */
#include "tags/ui/TagArrayController.h"

#include "platform/UserDefaults.h"
#include "tags/TagLibraryHelper.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Every category gets this width from widthOfFirstColumnForCategory; the description column
// stretches over the rest.
constexpr int kFirstColumnWidth = 220;
// The part of a dragged row that travels with the pointer.
constexpr int kDragImageWidth = 190;
const auto kPlainText = u"text/plain"_s;

// Draws rows as if never selected: a selection only marks what a drag takes.
class UnhighlightedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base fill sets both flags. Clearing them afterwards also drops the focus frame, so a
    // selected row looks like any other.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    }
};

} // namespace

TagArrayController::TagArrayController(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TagArrayController::setTableView(QTableView* table)
{
    m_table = table;
}

void TagArrayController::awakeFromNib()
{
    // Dragging is set up only if setTableView came first; otherwise the flags and mimeData still
    // allow drags but the table never starts them.
    if (m_table && shouldRegisterAsDragSource()) {
        m_table->setDragEnabled(true);
        m_table->setDragDropMode(QAbstractItemView::DragOnly);
        m_table->setDefaultDropAction(Qt::CopyAction);
    }
    // Observing starts before the first fill, so a tab change from then on refills the rows.
    registerAsObserver();
    // The reset around the swap makes views drop every index into the old list.
    beginResetModel();
    m_content = filteredArray();
    endResetModel();
    resizeFirstColumnAppropriately();
}

QString TagArrayController::tabIndexDefaultsKey() const
{
    return u"tagLibraryTabIndex"_s;
}

QString TagArrayController::categoryStringFromTabIndex(qint64 index) const
{
    static const QStringList categories{u"all"_s,   u"image"_s,     u"camera"_s, u"date"_s,
                                        u"music"_s, u"spotlight"_s, u"misc"_s};
    // Any index outside 0 to 6, such as -1 or 7, gives a null text, which filteredArray turns into
    // no rows at all.
    return index >= 0 && index < categories.size() ? categories.at(index) : QString();
}

int TagArrayController::widthOfFirstColumnForCategory(const QString&) const
{
    return kFirstColumnWidth;
}

qint64 TagArrayController::tabIndex() const
{
    // The default is read again on every call, so currentCategory always follows the stored tab.
    return UserDefaults::standard().integer(tabIndexDefaultsKey(), 0);
}

QString TagArrayController::currentCategory() const
{
    return categoryStringFromTabIndex(tabIndex());
}

QList<const TagItem*> TagArrayController::filteredArray() const
{
    const QString category = currentCategory();
    // The rows point into the vector from getAvailableTags, so they hold only while its elements
    // stay in place.
    QList<const TagItem*> shown;
    if (category.isNull())
        return shown;
    // "all" keeps every tag that isn't hidden; any other category must match the tag's category
    // exactly.
    const bool all = category == u"all"_s;
    for (const TagItem& item : getAvailableTags()) {
        if (!item.hidden() && (all || item.category() == category))
            shown.append(&item);
    }
    return shown;
}

const std::vector<TagItem>& TagArrayController::getAvailableTags() const
{
    return TagLibraryHelper::sharedInstance().availableTags();
}

void TagArrayController::registerAsObserver()
{
    // The flag keeps a second awakeFromNib from connecting the handler twice and refilling twice
    // per change.
    if (m_observing)
        return;
    m_observing = true;
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        // The key is fetched through the virtual call, so an MP3TagArrayController refills only on
        // its own key and the two panels keep separate tabs.
        if (key == tabIndexDefaultsKey())
            updateTableData();
    });
}

void TagArrayController::updateTableData()
{
    beginResetModel();
    m_content = filteredArray();
    endResetModel();
    resizeFirstColumnAppropriately();
}

void TagArrayController::resizeFirstColumnAppropriately()
{
    // m_table is a QPointer, so it reads as null once the table is destroyed.
    if (!m_table)
        return;
    m_table->setColumnWidth(NameColumn, widthOfFirstColumnForCategory(currentCategory()));
    m_table->horizontalHeader()->setStretchLastSection(true);
}

int TagArrayController::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_content.size());
}

int TagArrayController::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TagArrayController::data(const QModelIndex& index, int role) const
{
    // Guards an index that outlived a reset that shortened the rows.
    if (!index.isValid() || index.row() >= m_content.size())
        return {};
    const TagItem* item = m_content.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() == NameColumn ? item->name() : item->description();
    return {};
}

QVariant TagArrayController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? tr("Tag") : tr("Description");
}

Qt::ItemFlags TagArrayController::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (shouldRegisterAsDragSource())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TagArrayController::mimeTypes() const
{
    return {kPlainText};
}

QMimeData* TagArrayController::mimeData(const QModelIndexList& indexes) const
{
    // Only the lowest row is taken: with rows 5 and 2 selected, row 2's name is sent, and the
    // other selected rows are dropped.
    if (!shouldRegisterAsDragSource() || indexes.isEmpty())
        return nullptr;
    const auto first = std::min_element(indexes.cbegin(), indexes.cend(),
                                        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    if (!first->isValid() || first->row() >= m_content.size())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData(kPlainText, m_content.at(first->row())->name().toUtf8());
    return mime;
}

QString MP3TagArrayController::tabIndexDefaultsKey() const
{
    // A key of its own, so this panel's tab is stored apart from the general one.
    return u"mp3TagLibraryTabIndex2"_s;
}

TagTableView::TagTableView(QWidget* parent)
    : QTableView(parent)
{
    setItemDelegate(new UnhighlightedDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(false);
    // One stop of the window's Tab chain: Tab goes on, the arrows move inside.
    setTabKeyNavigation(false);
}

// The passed actions are ignored; selectedRows lists each fully selected row, which SelectRows
// makes every selected row.
void TagTableView::startDrag(Qt::DropActions)
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty() || !model())
        return;
    QMimeData* mime = model()->mimeData(rows);
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The picture of the first dragged row, cut to its left part.
    const QModelIndex first = *std::min_element(
        rows.cbegin(), rows.cend(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // Joining the first and last cells gives the whole row in viewport coordinates.
    const QRect row = visualRect(first).united(visualRect(first.siblingAtColumn(model()->columnCount() - 1)));
    QPixmap picture = viewport()->grab(QRect(row.topLeft(), QSize(kDragImageWidth, row.height())));
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        // The hot spot is the pointer's offset inside the row, so the picture stays where it was
        // grabbed.
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - row.topLeft());
    }
    // A tag is copied wherever it goes, also into other programs.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

TagLibraryPanel::TagLibraryPanel(std::unique_ptr<TagArrayController> controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_tabs(new QTabBar(this))
    , m_table(new TagTableView(this))
{
    setObjectName(u"tagLibrary:"_s + m_controller->tabIndexDefaultsKey());
    // The seven titles follow the order of categoryStringFromTabIndex: "Metadata" is "spotlight"
    // and "Other" is "misc".
    for (const QString& title :
         {tr("All"), tr("Image"), tr("Camera"), tr("Date"), tr("Music"), tr("Metadata"), tr("Other")})
        m_tabs->addTab(title);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);

    // The model must be set before awakeFromNib, because that call resizes the table's first
    // column and sets up its drag mode.
    m_table->setModel(m_controller.get());
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_controller->setTableView(m_table);
    m_controller->awakeFromNib();

    showStoredTab();
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // The write happens only when the index differs. It sets off valueChanged, a refill and
        // modelReset, and then showStoredTab finds the bar already there. The -1 of an emptied bar
        // is ignored.
        if (index >= 0 && index != m_controller->tabIndex())
            UserDefaults::standard().setObject(m_controller->tabIndexDefaultsKey(), qint64(index));
    });
    // A change of the default made elsewhere also moves the bar, because every refill ends in
    // modelReset.
    connect(m_controller.get(), &QAbstractItemModel::modelReset, this, &TagLibraryPanel::showStoredTab);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(m_tabs);
    layout->addWidget(m_table, 1);
    setMinimumHeight(110);
}

// Members are destroyed before the QWidget base deletes its children, so without this delete the
// controller would go before the table that uses it as its model.
TagLibraryPanel::~TagLibraryPanel()
{
    // The table goes before the rows it shows.
    delete m_table;
}

std::unique_ptr<TagLibraryPanel> TagLibraryPanel::makeTagLibraryView()
{
    return std::make_unique<TagLibraryPanel>(std::make_unique<TagArrayController>());
}

std::unique_ptr<TagLibraryPanel> TagLibraryPanel::makeMP3TagLibraryView()
{
    return std::make_unique<TagLibraryPanel>(std::make_unique<MP3TagArrayController>());
}

void TagLibraryPanel::showStoredTab()
{
    const qint64 stored = m_controller->tabIndex();
    // A stored index beyond the seven tabs leaves the bar as it is, while the table shows no rows.
    if (stored >= 0 && stored < m_tabs->count() && stored != m_tabs->currentIndex()) {
        // Blocking the signals keeps this change from reaching the currentChanged handler and
        // being written back.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(int(stored));
    }
}

} // namespace corvantis
