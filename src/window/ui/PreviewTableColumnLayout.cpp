/*
 * Fits the preview table's column widths to its viewport, split into regular columns and a number
 * of regex capture columns shown after them. `updateWithRegExColumnCount` is the entry point: with
 * the same visible regular columns and capture count it only re-fits every width in proportion;
 * otherwise it shows or hides capture columns, saves the regular widths when captures first appear
 * and restores them when the last one goes, then fits with a capture share. Once it has run, each
 * viewport resize runs it again with the current count. A user's column resize schedules an
 * equalization of the capture columns for after the mouse is released. `m_isAdjustingWidths` marks
 * the layout's own width changes so they schedule nothing.
 */
#include "window/ui/PreviewTableColumnLayout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace corvantis {

namespace {

double sum(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

std::vector<double> widthsOf(const std::vector<PreviewTableColumnLayout::ColumnSpec>& specs)
{
    std::vector<double> widths;
    widths.reserve(specs.size());
    for (const auto& spec : specs)
        widths.push_back(spec.width);
    return widths;
}

} // namespace

// The minimum is applied before the maximum, so a spec whose minimum exceeds its maximum yields
// the maximum.
double PreviewTableColumnLayout::clamp(double value, const ColumnSpec& spec)
{
    if (value < spec.minWidth)
        value = spec.minWidth;
    if (value > spec.maxWidth)
        value = spec.maxWidth;
    return value;
}

// Grows columns by `amount` without passing their maxima. Example: widths {100, 100}, maxima {150,
// 101}, amount 3.5: the first pass takes column 1 to 101 and column 0 to 101, the second takes
// only column 0 to 102, and the 0.5 fraction goes to column 0, giving {102.5, 101}.
std::vector<double> PreviewTableColumnLayout::handOutLeftover(std::vector<double> widths,
                                                              const std::vector<ColumnSpec>& specs, double amount)
{
    // The negated comparison also turns away NaN; zero or negative amounts leave the widths as
    // they are.
    if (!(amount > 0) || widths.empty())
        return widths;
    // Whole points first, one per column from the right, pass by pass.
    double whole = std::floor(amount);
    while (whole >= 1) {
        bool took = false;
        for (size_t i = widths.size(); i-- > 0 && whole >= 1;) {
            const double grown = clamp(widths[i] + 1, specs[i]);
            if (grown > widths[i]) {
                widths[i] = grown;
                amount -= 1;
                whole -= 1;
                took = true;
            }
        }
        // Every column is at its maximum, so whatever is left of the amount is not spent.
        if (!took)
            break;
    }
    // The fraction goes to the rightmost column that can still grow.
    if (amount > 0) {
        for (size_t i = widths.size(); i-- > 0;) {
            const double grown = clamp(widths[i] + amount, specs[i]);
            if (grown > widths[i]) {
                widths[i] = grown;
                break;
            }
        }
    }
    return widths;
}

namespace {

// Hands the leftover of a fit to the regular columns first and what they cannot absorb to the capture
// columns.
std::vector<double> distributeLeftover(std::vector<double> regularWidths, std::vector<double> captureWidths,
                                       const std::vector<PreviewTableColumnLayout::ColumnSpec>& regular,
                                       const std::vector<PreviewTableColumnLayout::ColumnSpec>& captures,
                                       double available)
{
    // The leftover is negative when clamped minimums overrun the available width;
    // `handOutLeftover` then changes nothing.
    const double leftover = available - sum(regularWidths) - sum(captureWidths);
    const double before = sum(regularWidths);
    regularWidths = PreviewTableColumnLayout::handOutLeftover(std::move(regularWidths), regular, leftover);
    const double absorbed = sum(regularWidths) - before;
    if (leftover > absorbed)
        captureWidths =
            PreviewTableColumnLayout::handOutLeftover(std::move(captureWidths), captures, leftover - absorbed);
    // Regular widths come first, then capture widths, the order in which the callers list the
    // columns for `applyWidths`.
    regularWidths.insert(regularWidths.end(), captureWidths.begin(), captureWidths.end());
    return regularWidths;
}

} // namespace

std::vector<double> PreviewTableColumnLayout::fitProportionally(const std::vector<ColumnSpec>& regular,
                                                                const std::vector<ColumnSpec>& captures,
                                                                double available)
{
    available = std::max(available, 0.0);
    const double total = sum(widthsOf(regular)) + sum(widthsOf(captures));
    // With no width at all the factor is 0, so every column starts at its minimum and the leftover
    // is spread from there.
    const double factor = total > 0 ? available / total : 0;
    auto scaled = [factor](const std::vector<ColumnSpec>& specs) {
        std::vector<double> widths;
        for (const auto& spec : specs)
            widths.push_back(clamp(std::floor(spec.width * factor), spec));
        return widths;
    };
    return distributeLeftover(scaled(regular), scaled(captures), regular, captures, available);
}

std::vector<double> PreviewTableColumnLayout::fitWithCaptureShare(const std::vector<ColumnSpec>& regular,
                                                                  const std::vector<ColumnSpec>& captures,
                                                                  double available)
{
    available = std::max(available, 0.0);
    if (captures.empty())
        return fitProportionally(regular, {}, available);
    const double regularCount = double(regular.size());
    const double captureCount = double(captures.size());
    std::vector<double> regularWidths;
    double rest = available;
    if (!regular.empty()) {
        // Each regular column gets twice a capture column's share. Example: 800 available, 2
        // regular and 4 capture columns: floor(1600 / 8) = 200 per regular column, leaving 400, so
        // 100 per capture.
        const double share = std::floor(2 * available / (2 * regularCount + captureCount));
        for (const auto& spec : regular)
            regularWidths.push_back(clamp(share, spec));
        // A column with a readable width (the new names) keeps it before the capture columns take more
        // than their least width.
        double leastOfCaptures = 0;
        for (const auto& spec : captures)
            leastOfCaptures += spec.minWidth;
        // Columns are widened left to right, each taking spare room only while the captures'
        // minimums still fit, so an earlier column can use up what a later one would want.
        for (size_t i = 0; i < regular.size(); ++i) {
            const double spare = available - sum(regularWidths) - leastOfCaptures;
            if (regular[i].readableWidth > regularWidths[i] && spare > 0)
                regularWidths[i] =
                    clamp(std::min(regular[i].readableWidth, regularWidths[i] + spare), regular[i]);
        }
        // Clamping can push the regular widths past the available width; the captures then start
        // from nothing and are raised only by their minimums.
        rest = std::max(available - sum(regularWidths), 0.0);
    }
    std::vector<double> captureWidths;
    for (const auto& spec : captures)
        captureWidths.push_back(clamp(std::floor(rest / captureCount), spec));
    return distributeLeftover(std::move(regularWidths), std::move(captureWidths), regular, captures, available);
}

// Gives every capture column one width, floor of their total over their count, clamped by the
// first capture's limits, and spends the remainder on the regular columns first. Example: captures
// {100, 130, 95}: total 325, each 108, remainder 1 to the rightmost regular column that can grow.
// Null with fewer than two captures or when they already match.
std::optional<std::vector<double>>
PreviewTableColumnLayout::equalizedCaptureWidths(const std::vector<ColumnSpec>& captures,
                                                 const std::vector<ColumnSpec>& regular)
{
    if (captures.size() < 2)
        return std::nullopt;
    const bool allSame = std::all_of(captures.begin(), captures.end(),
                                     [&](const ColumnSpec& spec) { return spec.width == captures.front().width; });
    if (allSame)
        return std::nullopt;
    const double total = sum(widthsOf(captures));
    const double count = double(captures.size());
    const double equal = clamp(std::floor(total / count), captures.front());
    std::vector<double> captureWidths(captures.size(), equal);
    const double rest = total - equal * count;
    std::vector<double> regularWidths = widthsOf(regular);
    const double before = sum(regularWidths);
    regularWidths = handOutLeftover(std::move(regularWidths), regular, rest);
    const double unabsorbed = rest - (sum(regularWidths) - before);
    if (unabsorbed > 0)
        captureWidths = handOutLeftover(std::move(captureWidths), captures, unabsorbed);
    // Captures first, then regular columns, matching the order `equalizeCaptureColumns` passes to
    // `applyWidths`.
    captureWidths.insert(captureWidths.end(), regularWidths.begin(), regularWidths.end());
    return captureWidths;
}

PreviewTableColumnLayout::PreviewTableColumnLayout(QTableView* table, std::vector<int> regExColumns,
                                                   QObject* parent)
    : QObject(parent)
    , m_table(table)
    , m_regExColumns(std::move(regExColumns))
{
    // The fits spend the whole viewport width themselves, so the last section must not stretch on
    // its own.
    table->horizontalHeader()->setStretchLastSection(false);
    // The table's own resizing spreads a width change over every column; Qt has no such mode, so the
    // viewport's resizes re-fit the columns in proportion.
    table->viewport()->installEventFilter(this);
    // Kept so the destructor can cut it before teardown resizes schedule anything.
    m_columnResizeObserver = connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
                                     [this] { scheduleEqualization(); });
}

PreviewTableColumnLayout::~PreviewTableColumnLayout()
{
    disconnect(m_columnResizeObserver);
}

void PreviewTableColumnLayout::setColumnLimits(int column, double minWidth, double maxWidth)
{
    m_limits[column] = {minWidth, maxWidth};
}

void PreviewTableColumnLayout::setReadableWidth(int column, double width)
{
    m_readableWidths[column] = width;
}

double PreviewTableColumnLayout::availableWidth(int columnCount) const
{
    Q_UNUSED(columnCount) // a Qt table has no spacing between its columns
    return m_table ? double(m_table->viewport()->width()) : 0.0;
}

// Regular columns in visual order as the header shows them, leaving out the regex columns and any
// hidden section.
std::vector<int> PreviewTableColumnLayout::visibleRegularColumns() const
{
    std::vector<int> columns;
    if (!m_table || !m_table->model())
        return columns;
    const QHeaderView* header = m_table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (std::find(m_regExColumns.begin(), m_regExColumns.end(), column) != m_regExColumns.end())
            continue;
        if (!header->isSectionHidden(column))
            columns.push_back(column);
    }
    return columns;
}

// Limits and readable width keep the `ColumnSpec` defaults for a column without its own; the width
// is the column's current one.
PreviewTableColumnLayout::ColumnSpec PreviewTableColumnLayout::specOf(int column) const
{
    ColumnSpec spec;
    if (auto found = m_limits.find(column); found != m_limits.end()) {
        spec.minWidth = found->second.first;
        spec.maxWidth = found->second.second;
    }
    if (auto found = m_readableWidths.find(column); found != m_readableWidths.end())
        spec.readableWidth = found->second;
    spec.width = m_table ? double(m_table->columnWidth(column)) : 0.0;
    return spec;
}

std::vector<PreviewTableColumnLayout::ColumnSpec>
PreviewTableColumnLayout::specsOf(const std::vector<int>& columns) const
{
    std::vector<ColumnSpec> specs;
    specs.reserve(columns.size());
    for (int column : columns)
        specs.push_back(specOf(column));
    return specs;
}

// Widths are rounded to whole pixels and set only where they differ; the flag keeps the resulting
// `sectionResized` signals from scheduling an equalization.
void PreviewTableColumnLayout::applyWidths(const std::vector<int>& columns, const std::vector<double>& widths)
{
    if (!m_table)
        return;
    m_isAdjustingWidths = true;
    for (size_t i = 0; i < columns.size() && i < widths.size(); ++i) {
        const int width = int(std::lround(widths[i]));
        if (m_table->columnWidth(columns[i]) != width)
            m_table->setColumnWidth(columns[i], width);
    }
    m_isAdjustingWidths = false;
}

void PreviewTableColumnLayout::updateWithRegExColumnCount(int count)
{
    if (!m_table)
        return;
    // Clamped to between 0 and the number of regex columns.
    const int shown = std::max(std::min(count, int(m_regExColumns.size())), 0);
    const std::vector<int> visible = visibleRegularColumns();
    const std::set<int> identifiers(visible.begin(), visible.end());
    const std::vector<int> captures(m_regExColumns.begin(), m_regExColumns.begin() + shown);

    // Same columns and count, as on a viewport resize: the widths are re-fitted only when their
    // sum is more than half a point off the viewport width, so an exact fit does nothing.
    if (m_lastVisibleRegularIdentifiers && *m_lastVisibleRegularIdentifiers == identifiers
        && shown == m_shownRegExColumnCount) {
        const double available = availableWidth(int(visible.size() + captures.size()));
        double total = 0;
        for (const auto& spec : specsOf(visible))
            total += spec.width;
        for (const auto& spec : specsOf(captures))
            total += spec.width;
        if (std::abs(total - available) <= 0.5)
            return;
        std::vector<int> order = visible;
        order.insert(order.end(), captures.begin(), captures.end());
        applyWidths(order, fitProportionally(specsOf(visible), specsOf(captures), available));
        return;
    }

    // The regular widths are saved only on the change from no captures to some, so they can be
    // restored when the captures go.
    if (shown >= 1 && m_shownRegExColumnCount == 0) {
        m_savedRegularWidths.clear();
        for (int column : visible)
            m_savedRegularWidths[column] = double(m_table->columnWidth(column));
    }
    // Under the flag, so any section resizes from showing or hiding schedule no equalization.
    m_isAdjustingWidths = true;
    for (size_t i = 0; i < m_regExColumns.size(); ++i) {
        const bool hide = int(i) >= shown;
        if (m_table->isColumnHidden(m_regExColumns[i]) != hide)
            m_table->setColumnHidden(m_regExColumns[i], hide);
    }
    m_isAdjustingWidths = false;
    // Restored before the fit below, which reads the current widths; with no captures that fit
    // scales the restored widths proportionally.
    if (shown < 1 && m_shownRegExColumnCount > 0) {
        std::vector<int> restored;
        std::vector<double> widths;
        for (int column : visible) {
            if (auto saved = m_savedRegularWidths.find(column); saved != m_savedRegularWidths.end()) {
                restored.push_back(column);
                widths.push_back(saved->second);
            }
        }
        applyWidths(restored, widths);
        m_savedRegularWidths.clear();
    }
    std::vector<int> order = visible;
    order.insert(order.end(), captures.begin(), captures.end());
    applyWidths(order, fitWithCaptureShare(specsOf(visible), specsOf(captures),
                                           availableWidth(int(order.size()))));
    // Stored last, so the unchanged-state branch and the event filter compare against the layout
    // just applied.
    m_shownRegExColumnCount = shown;
    m_lastVisibleRegularIdentifiers = identifiers;
}

// Many `sectionResized` signals from one drag fold into a single zero-delay run; the layout's own
// changes, a pending run and fewer than two captures start none.
void PreviewTableColumnLayout::scheduleEqualization()
{
    if (m_isAdjustingWidths || m_equalizePending || m_shownRegExColumnCount < 2)
        return;
    m_equalizePending = true;
    QTimer::singleShot(0, this, &PreviewTableColumnLayout::equalizeCaptureColumns);
}

void PreviewTableColumnLayout::equalizeCaptureColumns()
{
    // While a button is held, as when a header divider is being dragged, it tries again every 100
    // ms; the pending flag stays set so nothing else is scheduled meanwhile.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(100, this, &PreviewTableColumnLayout::equalizeCaptureColumns);
        return;
    }
    m_equalizePending = false;
    // Checked again because the capture count may have dropped while the run waited.
    if (m_isAdjustingWidths || m_shownRegExColumnCount < 2)
        return;
    const std::vector<int> captures(m_regExColumns.begin(),
                                    m_regExColumns.begin()
                                        + std::min<size_t>(size_t(m_shownRegExColumnCount), m_regExColumns.size()));
    const std::vector<int> regular = visibleRegularColumns();
    const auto widths = equalizedCaptureWidths(specsOf(captures), specsOf(regular));
    if (!widths)
        return;
    std::vector<int> order = captures;
    order.insert(order.end(), regular.begin(), regular.end());
    applyWidths(order, *widths);
}

bool PreviewTableColumnLayout::eventFilter(QObject* watched, QEvent* event)
{
    // Only after the first `updateWithRegExColumnCount` has recorded the visible columns; the base
    // result is returned, so the event still reaches the viewport.
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize
        && m_lastVisibleRegularIdentifiers)
        updateWithRegExColumnCount(m_shownRegExColumnCount);
    return QObject::eventFilter(watched, event);
}

} // namespace corvantis
