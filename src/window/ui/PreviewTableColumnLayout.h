#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class QTableView;

namespace corvantis {

// Shows the preview's capture columns by count and shares the table's width among the visible
// columns so that they always fill it: a regular column gets twice the share of a capture column, and
// a column given a readable width (the new names) no less than that while the capture columns can still
// have their least width; the
// regular widths from before the first capture column appeared come back when the last one goes, and a
// manual resize makes the capture columns equally wide again once the mouse button is up.
//
// Columns are the table's logical sections, named by their index. Qt keeps no width limits per
// column, so the layout keeps them (`setColumnLimits`); a column without limits takes 0 to unbounded.
class PreviewTableColumnLayout : public QObject {
    Q_OBJECT
public:
    struct ColumnSpec {
        double minWidth = 0;
        double maxWidth = 1e9;
        double width = 0;
        // What the column keeps before capture columns take more than their least width; 0 for none.
        double readableWidth = 0;
        friend bool operator==(const ColumnSpec&, const ColumnSpec&) = default;
    };

    // The width rules on plain numbers; each answers the new widths in the order of its specs.
    [[nodiscard]] static double clamp(double value, const ColumnSpec& spec);
    [[nodiscard]] static std::vector<double> handOutLeftover(std::vector<double> widths,
                                                             const std::vector<ColumnSpec>& specs, double amount);
    // The widths of `regular` followed by those of `captures`.
    [[nodiscard]] static std::vector<double> fitProportionally(const std::vector<ColumnSpec>& regular,
                                                               const std::vector<ColumnSpec>& captures,
                                                               double available);
    [[nodiscard]] static std::vector<double> fitWithCaptureShare(const std::vector<ColumnSpec>& regular,
                                                                 const std::vector<ColumnSpec>& captures,
                                                                 double available);
    // None when the capture columns are already equal (or fewer than two); otherwise the widths of
    // `captures` followed by those of `regular`.
    [[nodiscard]] static std::optional<std::vector<double>>
    equalizedCaptureWidths(const std::vector<ColumnSpec>& captures, const std::vector<ColumnSpec>& regular);

    PreviewTableColumnLayout(QTableView* table, std::vector<int> regExColumns, QObject* parent = nullptr);
    ~PreviewTableColumnLayout() override;

    void setColumnLimits(int column, double minWidth, double maxWidth);
    void setReadableWidth(int column, double width);
    void updateWithRegExColumnCount(int count);

    [[nodiscard]] int shownRegExColumnCount() const { return m_shownRegExColumnCount; }
    [[nodiscard]] bool equalizePending() const { return m_equalizePending; }
    // What the layout works with; the whole width of the viewport, less the spacing between columns.
    [[nodiscard]] double availableWidth(int columnCount) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] std::vector<int> visibleRegularColumns() const;
    [[nodiscard]] ColumnSpec specOf(int column) const;
    [[nodiscard]] std::vector<ColumnSpec> specsOf(const std::vector<int>& columns) const;
    void applyWidths(const std::vector<int>& columns, const std::vector<double>& widths);
    void scheduleEqualization();
    void equalizeCaptureColumns();

    QPointer<QTableView> m_table;
    std::vector<int> m_regExColumns;
    int m_shownRegExColumnCount = 0;
    std::unordered_map<int, double> m_savedRegularWidths;
    std::optional<std::set<int>> m_lastVisibleRegularIdentifiers;
    std::unordered_map<int, std::pair<double, double>> m_limits;
    std::unordered_map<int, double> m_readableWidths;
    QMetaObject::Connection m_columnResizeObserver;
    bool m_isAdjustingWidths = false;
    bool m_equalizePending = false;
};

} // namespace corvantis
