/*
 * Draws and drives the action table, a list view whose model is the action list controller. The
 * delegate paints each row from the controller's roles and colours, measures it through the
 * controller's row heights at the viewport width, and toggles a step's check box on a click. The
 * view keeps its selection and the composite action's current step in step both ways, with
 * m_syncing stopping the echo. It also puts the Advanced Options step's own row widget at row 0,
 * releasing its step before the rows change and installing it again after.
 */
#include "processing/ui/ActionTableView.h"

#include "actions/ActionStrings.h"
#include "actions/classic/CompositeRenameAction.h"
#include "processing/AdvancedOptionsAction.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionTableStyle.h"
#include "processing/ui/AdvancedOptionsRow.h"
#include "processing/ui/FilterActionCellView.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

namespace kit = CVTSVersion10StyleKit;

// The separator along the bottom of a row: a light grey line that fades in and out.
void drawSeparator(QPainter& painter, const QRect& row)
{
    const QRectF line(row.left(), row.bottom(), row.width(), 1);
    QLinearGradient gradient(line.topLeft(), line.topRight());
    const auto grey = [](qreal alpha) { return QColor::fromRgbF(0.8f, 0.8f, 0.8f, float(alpha)); };
    // Alpha rises from 0 to 0.3 by 35% of the width, holds to 65% and falls back to 0.
    gradient.setStops({{0.0, grey(0)}, {0.35, grey(0.3)}, {0.65, grey(0.3)}, {1.0, grey(0)}});
    painter.fillRect(line, gradient);
}

// The description wrapped to `width`, its secondary part from `secondaryStart` on in the second colour;
// answers the height it took.
int drawDescription(QPainter& painter, const QString& text, int secondaryStart, const QPointF& topLeft,
                    int width, const QColor& main, const QColor& secondary)
{
    // descriptionLines keeps the text's length, so the format ranges below, counted in the
    // original text, still fit the laid-out text.
    QTextLayout layout(ActionTableStyle::descriptionLines(text), ActionTableStyle::descriptionFont());
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat mainFormat;
    mainFormat.setForeground(main);
    // The main colour covers the whole text; a secondary range added after it overrides that
    // foreground from its start to the end. A start out of range leaves the text all in the main
    // colour.
    formats.append({0, int(text.size()), mainFormat});
    if (secondaryStart >= 0 && secondaryStart < text.size()) {
        QTextCharFormat secondaryFormat;
        secondaryFormat.setForeground(secondary);
        formats.append({secondaryStart, int(text.size()) - secondaryStart, secondaryFormat});
    }
    layout.setFormats(formats);
    // Laid out by the same function descriptionHeight uses, so the drawn lines match that
    // measurement.
    const int height = ActionTableStyle::layOutDescription(layout, width);
    layout.draw(&painter, topLeft);
    return height;
}

} // namespace

ActionTableDelegate::ActionTableDelegate(ActionListController& controller, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_controller(controller)
{
}

QRect ActionTableDelegate::checkBoxRect(const QRect& rowRect)
{
    // A 13 by 13 box, 8 from the row's left and 6 from its top; editorEvent tests clicks against
    // the same rectangle, so the hit area matches what is drawn.
    return {rowRect.left() + 8, rowRect.top() + 6, 13, 13};
}

std::pair<int, int> ActionTableDelegate::fragmentRange(const QString& sample, int mode)
{
    const int len = int(sample.size());
    // Only the first dot splits the name. For "file name.txt" (13 characters, dot at 9): mode 1
    // gives 0,9 "file name", mode 2 gives 10,3 "txt", mode 3 gives 9,4 ".txt", and mode 0 gives
    // the whole name.
    const int dot = int(sample.indexOf(u'.'));
    // A sample without a dot has only the whole name to offer.
    if (dot < 0)
        return mode >= 0 && mode <= 3 ? std::pair{0, len} : std::pair{0, std::min(len, 1)};
    switch (mode) {
    case 0:
        return {0, len};
    case 1:
        return {0, dot};
    case 2:
        return {dot + 1, len - dot - 1};
    case 3:
        return {dot, len - dot};
    // Any other mode marks only the first character, or nothing for an empty sample.
    default:
        return {0, std::min(len, 1)};
    }
}

QSize ActionTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Measured at the viewport's width when the row is drawn in a view, which is the width it is
    // painted at, so wrapped descriptions get the lines they need.
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {width, m_controller.heightOfRow(index.row(), width)};
}

void ActionTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const QRect rect = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Filter rows are drawn whole by their own cell view; a filter row with no step behind it
    // draws nothing.
    if (index.data(ActionListController::IsFilterRole).toBool()) {
        if (Action* step = m_controller.stepAtRow(index.row()))
            FilterActionCellView::draw(*painter, rect, *step, selected,
                                       m_controller.highlightBackgroundColorForRow(index.row()),
                                       m_controller.highlightFrameColorForRow(index.row()));
        return;
    }
    const bool dark = isInDarkMode();
    const bool isOptions = index.data(ActionListController::IsAdvancedOptionsRole).toBool();

    QColor main = dark ? option.palette.color(QPalette::Text) : kit::actionTableTextMainColor();
    QColor secondary =
        dark ? option.palette.color(QPalette::PlaceholderText) : kit::actionTableTextSecondaryColor();
    const QColor background = m_controller.highlightBackgroundColorForRow(index.row());
    const QColor frameColor = m_controller.highlightFrameColorForRow(index.row());
    // A selected row stands on its group colour; white would vanish on the light yellow one.
    if (selected && !ActionTableStyle::needsDarkText(background)) {
        // A background dark enough for white takes the kit's selected colours; on a light one both
        // texts take the main colour, so the secondary part is not set apart by colour.
        main = kit::actionTableTextMainColorSelected();
        secondary = kit::actionTableTextSecondaryColorSelected();
    } else if (selected) {
        // The grey of the second sentence reads at only about 2:1 on the group colours.
        main = kit::actionTableTextMainColor();
        secondary = main;
    }

    // The outer save holds the antialiasing hint for the whole row and is restored on both exits
    // below.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    {
        // The kit draws y-up in the row's own frame.
        painter->save();
        painter->translate(rect.topLeft());
        // Translating first puts the row's top-left at the origin before the y-up scope, which is
        // given the row's height.
        const YUpPainterScope yUp(*painter, rect.height());
        const QRectF frame(0, 0, rect.width(), rect.height());
        kit::drawActionTableRowWithFrame(*painter, frame, background, frameColor, selected);
        // The inner restore returns to view coordinates, which the separator and text below use.
        painter->restore();
    }
    drawSeparator(*painter, rect);

    // The options step's own row view draws its switch and name over this background.
    if (isOptions) {
        painter->restore();
        return;
    }

    QStyleOptionButton box;
    box.rect = checkBoxRect(rect);
    // Always enabled, and on or off by the model's check state, so a partly checked state draws as
    // off.
    box.state =
        QStyle::State_Enabled |
        (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    box.palette = option.palette;
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);

    const QString description = index.data(Qt::DisplayRole).toString();
    const QVariant secondaryStart = index.data(ActionListController::SecondaryTextStartRole);
    // A missing start role gives -1, which drawDescription treats as no secondary part. The text
    // starts kTextLeft in and 6 down, and wraps 6 short of the right edge.
    drawDescription(*painter, description, secondaryStart.isValid() ? secondaryStart.toInt() : -1,
                    QPointF(rect.left() + ActionTableStyle::kTextLeft, rect.top() + 6),
                    rect.width() - ActionTableStyle::kTextLeft - 6, main, secondary);

    const QVariant fragment = index.data(ActionListController::FragmentSelectionRole);
    if (fragment.isValid() && !isOptions) {
        const QString sample = ActionStrings::localized("file name.txt");
        // The sample is localized, so its dot can fall elsewhere than in "file name.txt";
        // fragmentRange finds it wherever it is.
        const auto [start, length] = fragmentRange(sample, fragment.toInt());
        const QFont font = ActionTableStyle::sampleFont();
        const QFontMetricsF metrics(font);
        const QString prefix = sample.left(start);
        const QString part = sample.mid(start, length);
        const QString suffix = sample.mid(start + length);
        // The chosen part stands apart from its neighbours by the box's padding, so the box covers
        // none of their letters; right-aligned in the strip the extra row height leaves at the bottom.
        constexpr qreal kPad = 3;
        const qreal prefixWidth = metrics.horizontalAdvance(prefix);
        const qreal partWidth = metrics.horizontalAdvance(part);
        const qreal suffixWidth = metrics.horizontalAdvance(suffix);
        const qreal lineHeight = std::ceil(metrics.height());
        // Laid out from the right: 10 in from the row's edge, then the suffix, the padding and the
        // part, so the prefix ends kPad before the part's left edge.
        const qreal partX = rect.right() + 1 - 10 - suffixWidth - kPad - partWidth;
        // Centres the line in the 18 pixels that run from 22 above the row's bottom to 4 above it:
        // a 14-pixel line gives a top 20 above the bottom.
        const qreal top = rect.bottom() + 1 - 4 - lineHeight - (22 - 4 - lineHeight) / 2;
        // The rectangle sits half a pixel inside kPad on each side, so its 1-pixel outline's outer
        // edge ends exactly where the prefix ends and the suffix begins.
        const QRectF partBox(partX - kPad + 0.5, top - 0.5, partWidth + 2 * kPad - 1, lineHeight + 1);
        QPainterPath boxPath;
        boxPath.addRoundedRect(partBox, 3, 3);
        painter->fillPath(boxPath, QColor::fromRgbF(0.646f, 0.821f, 0.931f));
        painter->setPen(QPen(QColor::fromRgbF(0.372f, 0.714f, 0.931f), 1));
        painter->drawPath(boxPath);
        // Beside the box the sample reads like the row's second text; inside, dark on the light box.
        painter->setFont(font);
        painter->setPen(secondary);
        const auto drawPiece = [&](qreal x, qreal width, const QString& text) {
            // Empty pieces are skipped; each piece gets its measured width plus one pixel, and the
            // line's height.
            if (!text.isEmpty())
                painter->drawText(QRectF(x, top, width + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        };
        drawPiece(partX - kPad - prefixWidth, prefixWidth, prefix);
        drawPiece(partX + partWidth + kPad, suffixWidth, suffix);
        painter->setPen(QColor::fromRgbF(0.11f, 0.14f, 0.2f));
        drawPiece(partX, partWidth, part);
    }
    painter->restore();
}

bool ActionTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only the release of a left click inside the box toggles; the Advanced Options row is left to
    // its own switch, and filter rows use their cell view's box.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QRect box = index.data(ActionListController::IsFilterRole).toBool()
                              ? FilterActionCellView::checkBoxRect(option.rect)
                              : checkBoxRect(option.rect);
        if (mouse->button() == Qt::LeftButton && !index.data(ActionListController::IsAdvancedOptionsRole).toBool() &&
            box.contains(mouse->position().toPoint())) {
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // The toggle goes through the model's setData; returning true keeps the base class
            // from handling the click.
            model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

ActionTableView::ActionTableView(ActionListController& controller, QWidget* parent)
    : QListView(parent)
    , m_controller(controller)
{
    setModel(&controller);
    setItemDelegate(new ActionTableDelegate(controller, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows differ in height, so each is asked for its size; Adjust lays them out again when the
    // view resizes.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Drags move steps within the list; a drop inserts rather than overwriting the row under it.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);

    // Every change that can remove or move rows first releases the options row's step, and every
    // matching finished change installs the row again. A reset also reselects the current step,
    // before the options row is installed.
    connect(&controller, &QAbstractItemModel::modelReset, this, &ActionTableView::selectCurrentStep);
    connect(&controller, &QAbstractItemModel::modelAboutToBeReset, this, &ActionTableView::releaseOptionsRow);
    connect(&controller, &QAbstractItemModel::layoutAboutToBeChanged, this, &ActionTableView::releaseOptionsRow);
    connect(&controller, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ActionTableView::releaseOptionsRow);
    connect(&controller, &QAbstractItemModel::rowsAboutToBeMoved, this, &ActionTableView::releaseOptionsRow);
    connect(&controller, &QAbstractItemModel::modelReset, this, &ActionTableView::installOptionsRow);
    connect(&controller, &QAbstractItemModel::layoutChanged, this, &ActionTableView::installOptionsRow);
    connect(&controller, &QAbstractItemModel::rowsInserted, this, &ActionTableView::installOptionsRow);
    connect(&controller, &QAbstractItemModel::rowsRemoved, this, &ActionTableView::installOptionsRow);
    connect(&controller, &QAbstractItemModel::rowsMoved, this, &ActionTableView::installOptionsRow);
    connect(&controller, &ActionListController::currentActionIndexChanged, this,
            &ActionTableView::selectCurrentStep);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ActionTableView::showOptionsRowSelection);
    // A current row chosen by the user becomes the composite action's current step; changes made
    // by selectCurrentStep are skipped through m_syncing, and an invalid index changes nothing.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (m_syncing || !current.isValid())
            return;
        m_controller.compositeAction().setCurrentActionIndex(current.row());
    });
    // Both run once at the start, since the model may already hold steps before any signal
    // arrives.
    selectCurrentStep();
    installOptionsRow();
}

void ActionTableView::installOptionsRow()
{
    const QModelIndex first = m_controller.index(0);
    // Only row 0 can carry the options view, and only when that row's step is the Advanced Options
    // step.
    const bool wanted = first.isValid() && first.data(ActionListController::IsAdvancedOptionsRole).toBool();
    Action* step = wanted ? m_controller.compositeAction().actionAtIndex(0) : nullptr;
    // Any other row that still carries the view (the step moved or went) loses it.
    for (int row = 1; row < m_controller.rowCount(); ++row) {
        if (indexWidget(m_controller.index(row)))
            setIndexWidget(m_controller.index(row), nullptr);
    }
    if (!first.isValid())
        return;
    auto* current = qobject_cast<AdvancedOptionsActionTableCellView*>(indexWidget(first));
    if (!wanted) {
        if (current)
            setIndexWidget(first, nullptr);
        return;
    }
    if (!current) {
        // A new view is made only when row 0 has none; an existing one is reused, so a change of
        // rows keeps the same widget.
        current = new AdvancedOptionsActionTableCellView();
        // Flips go through the table's model, like the check boxes of the other rows.
        current->activeChangeFunc = [this](bool on) {
            m_controller.setData(m_controller.index(0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        };
        setIndexWidget(first, current);
    }
    // The step is handed over only when it differs from the one the view holds.
    if (static_cast<Action*>(current->objectValue()) != step)
        current->setObjectValue(step);
    showOptionsRowSelection();
}

void ActionTableView::releaseOptionsRow()
{
    // Runs over every row, since by the time rows are about to change the view may sit on any of
    // them.
    for (int row = 0; row < m_controller.rowCount(); ++row) {
        auto* view = qobject_cast<AdvancedOptionsActionTableCellView*>(indexWidget(m_controller.index(row)));
        if (!view || !view->objectValue())
            continue;
        // The list has its new steps already: one that left it was destroyed with it.
        if (m_controller.compositeAction().rowIndexForAction(view->objectValue()) != kNotFound)
            view->setObjectValue(nullptr);
        else
            view->forgetObjectValue();
    }
}

void ActionTableView::showOptionsRowSelection()
{
    const QModelIndex first = m_controller.index(0);
    auto* row = first.isValid() ? qobject_cast<AdvancedOptionsActionTableCellView*>(indexWidget(first)) : nullptr;
    if (!row)
        return;
    // Selected, the row is filled with row 0's frame colour; otherwise its fill is cleared.
    const bool selected = selectionModel()->isSelected(first);
    row->setSelectionFill(selected ? std::optional<QColor>(m_controller.highlightFrameColorForRow(0)) : std::nullopt);
}

void ActionTableView::selectCurrentStep()
{
    // Reentry while syncing is ignored, so setting the current index cannot come back round here.
    if (m_syncing)
        return;
    m_syncing = true;
    const QModelIndex current =
        m_controller.index(m_controller.compositeAction().getCurrentActionIndexAsInt());
    // ClearAndSelect makes the current step the only selected row; the currentChanged handler sees
    // m_syncing set and does not write the row back.
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void ActionTableView::noteThatHeightsOfActionTableRowsMayHaveChanged()
{
    // The delayed layout asks every row's sizeHint again, and the update repaints the visible
    // rows.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void ActionTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    // A changed step may need a row of another height: a filter's conditions, a longer description.
    scheduleDelayedItemsLayout();
}

void ActionTableView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Descriptions wrap anew at the new width.
    scheduleDelayedItemsLayout();
}

} // namespace corvantis
