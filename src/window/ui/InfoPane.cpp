/*
 * Builds the details pane shown below the preview table. InfoPaneValuesModel turns the current
 * file, tab and Advanced Options state into name/value rows. FilePreviewView paints a thumbnail,
 * the file type's icon or a page outline. InfoPane lays both out beside a PathPopUpButton. Each
 * change of file, tab or Advanced Options state rebuilds all rows through a model reset, and the
 * pane resizes the first column on every reset. Thumbnails load on a single-thread pool; a shared
 * generation counter, bumped on each new path and in the destructor, lets stale work drop itself.
 * showSelection feeds the same path to all three parts.
 */
#include "window/ui/InfoPane.h"

#include "shootingdate/TavinShootingDateHelper.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/stylekit/GradientDrawingHelper.h"
#include "platform/UserDefaults.h"
#include "store/FileMO.h"
#include "tags/TagItem.h"
#include "tags/TagLibraryHelper.h"
#include "toolkit/commons/StringHelpers.h"
#include "window/ui/PathPopUpButton.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace corvantis {

// --- Values.

InfoPaneValuesModel::InfoPaneValuesModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_tabIndex(int(UserDefaults::standard().integer(QString::fromLatin1(kTabIndexKey), 0)))
{
    // The constructor rebuilds once, so the restored tab already has its rows before any file
    // arrives; on the first tab without a file these are four n/a lines.
    rebuild();
}

// The path feeds the first tab and the record feeds the tag tabs. rebuild recomputes only the
// current tab's rows.
void InfoPaneValuesModel::setFile(const QString& fullPath, std::shared_ptr<FileMO> record)
{
    m_path = fullPath;
    m_record = std::move(record);
    rebuild();
}

void InfoPaneValuesModel::clearFile()
{
    // Resetting the optional path, rather than setting it to an empty string, is what turns every
    // first-tab value back to n/a, because filteredArray tests for presence and not for emptiness.
    m_path.reset();
    m_record.reset();
    rebuild();
}

void InfoPaneValuesModel::setAdvancedOptionsSelected(bool selected)
{
    m_advancedOptionsSelected = selected;
    rebuild();
}

void InfoPaneValuesModel::setTabIndex(int index)
{
    m_tabIndex = index;
    // Stored under the same key the constructor reads, so the next model opens on this tab.
    UserDefaults::standard().setObject(QString::fromLatin1(kTabIndexKey), qint64(index));
    rebuild();
}

QString InfoPaneValuesModel::categoryStringFromTabIndex(int index)
{
    // Index 0 is the fixed first tab. Indexes 1 to 6 name tag categories, in the same order as the
    // pane's tab titles.
    static const QStringList categories{u"subclass_decides"_s, u"image"_s, u"camera"_s, u"date"_s,
                                        u"music"_s,            u"spotlight"_s, u"misc"_s};
    // Any index outside 0..6 yields a null string, which filteredArray answers with no rows.
    return index >= 0 && index < categories.size() ? categories[index] : QString();
}

int InfoPaneValuesModel::widthOfFirstColumnForCategory(const QString& category)
{
    // The first tab's labels are short, and tag names get more room. InfoPane may still widen
    // either width to fit a longer label.
    return category == u"subclass_decides"_s ? 90 : 220;
}

QString InfoPaneValuesModel::formatDate(const QDateTime& date)
{
    const QLocale locale;
    // Long localised date, then the time in 24-hour form, for example the date followed by ",
    // 14:05:09".
    return locale.toString(date.date(), QLocale::LongFormat) + u", "_s + locale.toString(date.time(), u"HH:mm:ss"_s);
}

QList<InfoPaneRow> InfoPaneValuesModel::filteredArray() const
{
    // Every value starts as this text and is replaced only when a real value is found.
    const QString notAvailable = tr("n/a");
    const QString category = categoryStringFromTabIndex(m_tabIndex);
    QList<InfoPaneRow> rows;
    if (category == u"subclass_decides"_s) {
        QString path = notAvailable;
        QString created = notAvailable;
        QString modified = notAvailable;
        QString shotOn = notAvailable;
        if (m_path) {
            path = *m_path;
            const QFileInfo info(*m_path);
            // A missing file keeps n/a for both dates, and so does an invalid birth or
            // modification time.
            if (info.exists()) {
                if (const QDateTime birth = info.birthTime(); birth.isValid())
                    created = formatDate(birth);
                if (const QDateTime changed = info.lastModified(); changed.isValid())
                    modified = formatDate(changed);
            }
            // The shooting date needs the helper given through setSources. Without it, the line
            // stays n/a even for an existing file.
            if (m_sources.shootingDates) {
                if (const auto best = m_sources.shootingDates->getBestDate(*m_path); best && best->isValid())
                    shotOn = formatDate(*best);
            }
        }
        rows.append({tr("Path"), path});
        rows.append({tr("Created"), created});
        rows.append({tr("Modified"), modified});
        rows.append({tr("Shot on"), shotOn});
        // The source lines are asked for with `path`, which still holds the n/a text when no file
        // is set.
        if (m_advancedOptionsSelected && m_sources.shootingDates) {
            for (const auto& pair : m_sources.shootingDates->nameValuePairsPreparedForInfoPane(path))
                rows.append({pair.name, pair.value});
        }
        return rows;
    }
    // A tab past the known categories, or a model without a tag library, shows an empty table.
    if (category.isNull() || !m_sources.tags)
        return rows;
    for (const TagItem& tag : m_sources.tags->availableTags()) {
        // Only visible tags of the tab's own category become rows, in the library's order.
        if (tag.hidden() || tag.category() != category)
            continue;
        std::optional<QString> value;
        // Without a record every matching tag still gets a row, showing n/a.
        if (m_record)
            value = tag.extractStringFromFile(m_record.get());
        // An empty extracted string counts as missing too, so a row never shows a blank value.
        rows.append({tag.name(), value && !value->isEmpty() ? *value : notAvailable});
    }
    return rows;
}

void InfoPaneValuesModel::rebuild()
{
    // This is a full reset rather than row signals, because the row set can change entirely
    // between tabs. InfoPane listens to modelReset to size its first column.
    beginResetModel();
    m_rows = filteredArray();
    endResetModel();
}

int InfoPaneValuesModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InfoPaneValuesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant InfoPaneValuesModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end give an empty variant instead of reading out of range.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // Names, paths and metadata are outside text.
    if (role == Qt::DisplayRole)
        return displayedText(index.column() == 0 ? m_rows[index.row()].name : m_rows[index.row()].description);
    // The tooltip repeats the displayed text, so a value the table cuts in the middle can still be
    // read in full.
    if (role == Qt::ToolTipRole)
        return plainToolTip(data(index, Qt::DisplayRole).toString());
    // Only names are right-aligned, so they line up against the values column.
    if (role == Qt::TextAlignmentRole && index.column() == 0)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// --- Picture.

FilePreviewView::FilePreviewView(QWidget* parent)
    : QWidget(parent)
    , m_generation(std::make_shared<std::atomic<quint64>>(0))
    , m_pool(new QThreadPool(this))
{
    // One thread, together with clearing queued tasks on every new path, means at most one decode
    // runs while only the newest request waits.
    m_pool->setMaxThreadCount(1);
    setMinimumSize(64, 64);
}

FilePreviewView::~FilePreviewView()
{
    // Bumping the generation first makes a running task discard its result. clear drops queued
    // tasks. Waiting keeps the captured `this` valid until the running task has returned.
    ++*m_generation;
    m_pool->clear();
    m_pool->waitForDone();
}

void FilePreviewView::setPath(const QString& path)
{
    m_path = path;
    // The old picture is dropped at once, so the previous file's thumbnail never shows beside the
    // new path.
    m_thumbnail = QImage();
    ++*m_generation;
    m_pool->clear(); // only the latest request is worked on
    // With thumbnails off or no path, paintEvent falls back to the type icon or the outline.
    if (!path.isEmpty() && m_showsThumbnails)
        requestThumbnail();
    // The hand cursor shows only with a path and outside a pop-over; enterEvent and leaveEvent
    // apply the same rule.
    setCursor(!path.isEmpty() && !m_livesInsideOfPopOver ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QImage FilePreviewView::cachedThumbnail(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded();
    // The cache key is the hex MD5 of the file's absolute file URI. It is looked up as a PNG in
    // the large folder, then in the normal folder.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/thumbnails/"_s;
    for (const QString& size : {u"large"_s, u"normal"_s}) {
        QImageReader reader(cache + size + u'/' + hash + u".png"_s);
        if (!reader.canRead())
            continue;
        // A thumbnail made before the file last changed is stale.
        const QString mtime = reader.text(u"Thumb::MTime"_s);
        // A thumbnail without an MTime text is accepted as it is. A differing value rejects that
        // size, and the next one is tried.
        if (!mtime.isEmpty() && mtime.toLongLong() != info.lastModified().toSecsSinceEpoch())
            continue;
        QImage image = reader.read();
        // An undecodable cache file also falls through to the next size, and finally to an empty
        // image.
        if (!image.isNull())
            return image;
    }
    return {};
}

void FilePreviewView::requestThumbnail()
{
    // The generation, path and bounds are captured now, because the task runs later and must
    // compare against this request rather than the view's state at that time.
    const quint64 generation = *m_generation;
    const auto current = m_generation;
    const QString path = m_path;
    // Two pixels are kept for the frame drawn around the thumbnail, with a 16 by 16 floor. For
    // example, a 120 by 90 view gives bounds of 118 by 88.
    const QSize bounds = (size() - QSize(2, 2)).expandedTo(QSize(16, 16));
    m_pool->start([this, current, generation, path, bounds] {
        // A request superseded while it waited in the queue costs nothing.
        if (*current != generation)
            return;
        QImage image = cachedThumbnail(path);
        // On a cache miss the file itself is decoded, with the image's stored orientation applied.
        if (image.isNull()) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            if (reader.canRead()) {
                const QSize full = reader.size();
                if (full.isValid())
                    reader.setScaledSize(full.scaled(bounds, Qt::KeepAspectRatio).boundedTo(full));
                image = reader.read();
            }
        }
        // Cached thumbnails can be larger than the bounds, so they are scaled down here as well.
        if (!image.isNull() && (image.width() > bounds.width() || image.height() > bounds.height()))
            image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The generation is checked again after the slow decode, so an outdated image is never
        // posted.
        if (image.isNull() || *current != generation)
            return;
        // The view waits for this pool in its destructor, so it is alive here; a late answer for an
        // older path is dropped on arrival.
        QMetaObject::invokeMethod(this, [this, current, generation, image] {
            // A third check, now on the GUI thread: setPath may have run between posting and
            // delivery.
            if (*current != generation)
                return;
            m_thumbnail = image;
            update();
            // Emitted after the image is in place, so listeners already see hasThumbnail() as
            // true.
            Q_EMIT thumbnailArrived();
        }, Qt::QueuedConnection);
    });
}

void FilePreviewView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const QRectF bounds = rect();
    const QColor border = CVTSVersion10StyleKit::darkerBorder();
    if (!m_thumbnail.isNull()) {
        // Centred at its own size with a one-point frame.
        const qreal w = m_thumbnail.width() / m_thumbnail.devicePixelRatio();
        const qreal h = m_thumbnail.height() / m_thumbnail.devicePixelRatio();
        const QPointF at(std::round(bounds.center().x() - w / 2), std::round(bounds.center().y() - h / 2));
        painter.drawImage(at, m_thumbnail);
        painter.setPen(QPen(border, 1));
        // The half-point offset puts the one-pixel frame line on pixel centres, just outside the
        // image.
        painter.drawRect(QRectF(at.x() - 0.5, at.y() - 0.5, w + 1, h + 1));
        return;
    }
    QIcon icon;
    if (!m_path.isEmpty()) {
        // Tries the theme icon for the file's MIME type, then the generic icon for its family.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(m_path);
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
    }
    if (!icon.isNull()) {
        // Square, as high as the view, centred horizontally.
        const qreal side = bounds.height();
        // The side equals the view's height. In a 120 wide, 90 high view, the icon covers x from
        // 15 to 105.
        icon.paint(&painter, QRectF(bounds.x() + std::round((bounds.width() - side) / 2), bounds.y(), side, side).toRect());
        return;
    }
    // The dashed outline of a page with its top right corner rounded, in a 68 by 89 design box
    // centred in the view.
    const QPointF origin(std::round(bounds.center().x() - 48.5), std::round(bounds.center().y() - 48));
    QPainterPath page;
    page.moveTo(14.5, 92.5);
    page.lineTo(82.5, 92.5);
    page.lineTo(82.5, 16.5);
    // The 90-degree arc from angle 0 rounds the top right corner with a 13-point radius. It runs
    // from the right edge at y 16.5 to the top edge at x 69.5.
    page.arcTo(QRectF(56.5, 3.5, 26, 26), 0, 90);
    page.lineTo(14.5, 3.5);
    page.closeSubpath();
    QPen pen(border, 1);
    // Five units on, three off, measured in pen widths.
    pen.setDashPattern({5, 3});
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    painter.setPen(pen);
    painter.drawPath(page);
}

void FilePreviewView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button asks for the larger preview; the base handler still runs for every
    // button.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    QWidget::mousePressEvent(event);
}

void FilePreviewView::enterEvent(QEnterEvent* event)
{
    if (!m_path.isEmpty() && !m_livesInsideOfPopOver)
        setCursor(Qt::PointingHandCursor);
    QWidget::enterEvent(event);
}

void FilePreviewView::leaveEvent(QEvent* event)
{
    // Outside a pop-over the cursor was set by setPath or enterEvent; unsetting it returns to the
    // parent's cursor.
    if (!m_livesInsideOfPopOver)
        unsetCursor();
    QWidget::leaveEvent(event);
}

// --- Pane.

InfoPane::InfoPane(QWidget* parent)
    : QWidget(parent)
    , m_tabs(new QTabBar(this))
    , m_table(new QTableView(this))
    , m_values(new InfoPaneValuesModel(this))
    , m_picture(new FilePreviewView(this))
    , m_pathPopUp(new PathPopUpButton(this))
{
    // Seven titles in the order of categoryStringFromTabIndex, so a tab's index is also its
    // category index.
    for (const QString& title : {tr("General"), tr("Image"), tr("Camera"), tr("Date"), tr("Music"),
                                 tr("Metadata"), tr("Other")})
        m_tabs->addTab(title);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // The restored tab is selected before currentChanged is connected, so restoring it does not
    // write the index back.
    m_tabs->setCurrentIndex(m_values->tabIndex());
    m_table->setModel(m_values);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab goes on to the next control, as from the preview table.
    m_table->setTabKeyNavigation(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setWordWrap(false);
    // Long values are cut in the middle; the model's tooltip shows them whole.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Column 0 gets the category's base width, or more when a label plus the style's focus-frame
    // margin and one point on each side needs it. With a 2-point margin, a 150-point label needs
    // 156.
    auto sizeFirstColumn = [this] {
        int width = InfoPaneValuesModel::widthOfFirstColumnForCategory(
            InfoPaneValuesModel::categoryStringFromTabIndex(m_values->tabIndex()));
        // A label wider than the column ("Additional Info" of the shooting-date sources) widens it
        // rather than losing its middle.
        const QFontMetrics metrics(m_table->font());
        const int margins =
            2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1);
        for (int row = 0; row < m_values->rowCount(); ++row)
            width = std::max(width,
                             metrics.horizontalAdvance(m_values->index(row, 0).data().toString()) + margins);
        m_table->setColumnWidth(0, width);
    };
    sizeFirstColumn();
    // Every model reset, whether from a new file, Advanced Options or a tab change, sizes the
    // column again, since source lines can bring longer labels.
    connect(m_values, &QAbstractItemModel::modelReset, this, sizeFirstColumn);
    // A tab change stores the index on the model and in the user defaults, then sizes the column
    // for the new category.
    connect(m_tabs, &QTabBar::currentChanged, this, [this, sizeFirstColumn](int index) {
        m_values->setTabIndex(index);
        sizeFirstColumn();
    });

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(1);
    left->addWidget(m_tabs);
    left->addWidget(m_table, 1);
    auto* layout = new QHBoxLayout(this);
    // At its smallest the pane still shows the four lines of the first tab.
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(10);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    // The right column is fixed at 120 wide, so the tabs and table take all the remaining width.
    m_picture->setFixedWidth(120);
    m_pathPopUp->setFixedWidth(120);
    // As narrow as the picture: the name in the small size.
    QFont small = m_pathPopUp->font();
    small.setPixelSize(11);
    m_pathPopUp->setFont(small);
    m_pathPopUp->setObjectName(u"pathPopUp"_s);
    // The picture takes the column's spare height; the pop-up keeps its own height.
    right->addWidget(m_picture, 1);
    right->addWidget(m_pathPopUp);
    layout->addLayout(right);
    setMinimumHeight(110);
}

void InfoPane::showSelection(const QStringList& fullPaths, std::shared_ptr<FileMO> singleRecord)
{
    // Only exactly one path counts. None or several paths clear all three parts, and the record is
    // then not used.
    if (fullPaths.size() == 1) {
        m_values->setFile(fullPaths.front(), std::move(singleRecord));
        m_picture->setPath(fullPaths.front());
        m_pathPopUp->setPath(fullPaths.front());
    } else {
        m_values->clearFile();
        m_picture->setPath(QString());
        m_pathPopUp->setPath(QString());
    }
}

void InfoPane::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The pane paints its own background across its full rect.
    GradientDrawingHelper::drawPreviewPaneRect(painter, rect());
}

} // namespace corvantis
