#include "actions/ui/ReplaceTextRows.h"

#include "actions/modern/ModernReplaceTextAction.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/PanelDirectives.h"
#include "toolkit/TextField.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvantis {

namespace {
const QString rowMimeType = QStringLiteral("application/x-corvantis-replace-text-row");

// The rounded background of one pair, drawn 20 in from the left where the grip sits.
void drawPairBackground(const QWidget* row, QPainter& painter, const QRectF& bounds)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(row->palette().color(QPalette::Mid));
    painter.setBrush(row->palette().color(QPalette::AlternateBase));
    painter.drawRoundedRect(bounds.adjusted(20.5, 0.5, -0.5, -0.5), 6, 6);
}

// Pressing and moving starts a drag of the row.
class Grip : public QLabel {
public:
    Grip()
        : QLabel(QStringLiteral("⋮⋮"))
    {
        setContentCompressionResistancePriority(this, Qt::Horizontal, LayoutPriority::defaultLow);
        setCursor(Qt::OpenHandCursor);
        setToolTip(QObject::tr("Drag to reorder"));
        setAlignment(Qt::AlignCenter);
    }
    QPointer<QWidget> row;

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!row || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressed).manhattanLength() < 4)
            return;
        auto* drag = new QDrag(this);
        auto* payload = new QMimeData();
        payload->setData(rowMimeType, QByteArray::number(row->property("pairRow").toInt()));
        drag->setMimeData(payload);
        drag->setPixmap(row->grab());
        drag->exec(Qt::MoveAction);
    }

private:
    QPoint m_pressed;
};

// A borderless button with a sign; the mouse reaches it, the Tab key walks the fields only.
TypedDirective<PushButtonBrick, NullBinding> signButton(const QString& sign, const QString& tip,
                                                        std::function<void()> press)
{
    return panels::bd::PushButton(sign)
        .withButtonPressFunction(std::move(press))
        .configure([tip](PushButtonBrick* button) {
            button->setFlat(true);
            button->setToolTip(tip);
            button->setFocusPolicy(Qt::NoFocus);
            setContentCompressionResistancePriority(button, Qt::Horizontal, LayoutPriority::defaultLow);
            setContentCompressionResistancePriority(button, Qt::Vertical, LayoutPriority::defaultLow);
        });
}
} // namespace

ReplaceTextRows::ReplaceTextRows(ModernReplaceTextAction& action, QWidget* parent)
    : QWidget(parent)
    , m_action(action)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    setAcceptDrops(true);
    QPointer<ReplaceTextRows> self = this;
    action.replaceItemList->addHotListener(
        [self](const ReplaceTextList&) {
            if (self)
                self->rebuild();
        },
        this);
}

int ReplaceTextRows::rowCount() const
{
    return static_cast<int>(m_rows.size());
}

SmartTextField* ReplaceTextRows::replaceField(int row) const
{
    return m_rows.at(row).replace;
}

SmartTextField* ReplaceTextRows::withField(int row) const
{
    return m_rows.at(row).with;
}

void ReplaceTextRows::setPreviousKeyView(QWidget* view)
{
    m_previousKeyView = view;
    chainKeyViews();
}

void ReplaceTextRows::chainKeyViews()
{
    // Tab walks the pairs in their order: from the control before the list through each pair's
    // "Replace:" and "With:", then on to whatever followed that control.
    QWidget* before = m_previousKeyView;
    for (const Row& row : m_rows) {
        if (before)
            QWidget::setTabOrder(before, row.replace);
        QWidget::setTabOrder(row.replace, row.with);
        before = row.with;
    }
}

void ReplaceTextRows::rebuild()
{
    // The rows may be rebuilt from inside a button of a row: delete the old ones later.
    while (QLayoutItem* old = m_layout->takeAt(0)) {
        old->widget()->hide();
        old->widget()->deleteLater();
        delete old;
    }
    m_rows.clear();
    using namespace LayoutRecipeNamespace;
    namespace bd = panels::bd;
    const ReplaceTextList list = m_action.replaceItemList->value();
    for (int at = 0; at < static_cast<int>(list.size()); ++at) {
        // Each button finds its pair where it is now, so a reorder cannot make it act on another.
        const std::weak_ptr<ReplaceTextListItem> weak = list[at];
        auto* grip = new Grip();
        Wall* pair = nullptr;
        std::unique_ptr<Assembly> built = buildAssembly(evaluateBuilderClosure([&] {
            return directives(
                bd::Wall([&] {
                    return directives(
                        bd::EmbeddedControl(grip).tag(LayoutTag::a()),
                        bd::StaticLabel(tr("Replace:", "modern.replace.text.label")).tag(LayoutTag::label1()),
                        panels::okField(list[at]->replaceVariable()).tag(LayoutTag::input1()),
                        bd::StaticLabel(tr("With:", "modern.replace.text.label")).tag(LayoutTag::label2()),
                        panels::okField(list[at]->withVariable()).tag(LayoutTag::input2()),
                        signButton(QStringLiteral("−"), tr("Remove this pair"),
                                   [this, weak] {
                                       if (const auto item = weak.lock())
                                           removeRow(rowOf(item.get()));
                                   })
                            .tag(LayoutTag::button1()),
                        signButton(QStringLiteral("+"), tr("Add a pair below"), [this, weak] {
                            if (const auto item = weak.lock())
                                insertRowAfter(rowOf(item.get()));
                        }).tag(LayoutTag::button2()));
                }).onBuild([&](Wall* w) { pair = w; }));
        }));
        Assembly& assembly = panels::keepAssembly(pair, std::move(built)).prepare();
        pair->setProperty("pairRow", at);
        pair->backgroundDrawingFunc = [pair](QPainter& painter, const QRectF& bounds) {
            drawPairBackground(pair, painter, bounds);
        };
        grip->row = pair;
        // The fields take the column's width when there is room and give way before the buttons do, so
        // the buttons stay inside the row at any width.
        const Tag gripTag(LayoutTag::a()), replace = Tag::input1(), with = Tag::input2();
        const Tag minus = Tag::button1(), plus = Tag::button2();
        applyLayoutDirectives(
            layoutDirectives(gripTag.pinLeft(2), gripTag.width(16),
                             gripTag.relationshipWithContainer(SmartLayoutDirectionsType::centerY,
                                                               SmartLayoutDirectionsType::centerY, 0),
                             replace.pinTop(12), replace.pinLeft(120),
                             replace.width(373).withDefaultLowPriority(),
                             Tag::label1().alignBaseline(replace), Tag::label1().before(replace, 8),
                             labelledFieldBelowRecipe(Tag::label2(), with, replace), with.pinBottom(-12),
                             plus.after(replace, 8), plus.pinRight(-8), plus.alignTop(Tag::label1()),
                             plus.width(20), plus.height(20), minus.alignLeft(plus), minus.alignCenterY(with),
                             minus.width(20), minus.height(20)),
            pair);
        assembly.finalize();
        auto* replaceInput = assembly.view<SmartTextField>(LayoutTag::input1());
        auto* withInput = assembly.view<SmartTextField>(LayoutTag::input2());
        // Tab from "With:" goes to the next pair's "Replace:"; Shift-Tab from "Replace:" to the
        // previous pair's "With:". At the ends the focus chain goes on to the controls around the list.
        withInput->tabBehaviour = [this, weak] {
            const auto item = weak.lock();
            const int row = item ? rowOf(item.get()) : -1;
            if (row < 0 || row + 1 >= rowCount())
                return false;
            this->replaceField(row + 1)->setFocus(Qt::TabFocusReason);
            return true;
        };
        replaceInput->backTabBehaviour = [this, weak] {
            const auto item = weak.lock();
            const int row = item ? rowOf(item.get()) : -1;
            if (row <= 0)
                return false;
            this->withField(row - 1)->setFocus(Qt::BacktabFocusReason);
            return true;
        };
        m_rows.push_back({pair, replaceInput, withInput});
        m_layout->addWidget(pair);
    }
    chainKeyViews();
}

int ReplaceTextRows::rowOf(const ReplaceTextListItem* item) const
{
    const ReplaceTextList list = m_action.replaceItemList->value();
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        if (list[row].get() == item)
            return row;
    }
    return -1;
}

void ReplaceTextRows::removeRow(int row)
{
    ReplaceTextList list = m_action.replaceItemList->value();
    // One pair always stays.
    if (row < 0 || row >= static_cast<int>(list.size()) || list.size() < 2)
        return;
    const bool hadKeyboard = isAncestorOf(QApplication::focusWidget());
    list.erase(list.begin() + row);
    m_action.replaceItemList->setValue(list);
    // The keyboard stays in the list, on the pair that took the removed one's place.
    if (hadKeyboard && rowCount() > 0)
        replaceField(std::min(row, rowCount() - 1))->setFocus(Qt::OtherFocusReason);
}

void ReplaceTextRows::insertRowAfter(int row)
{
    ReplaceTextList list = m_action.replaceItemList->value();
    if (row < -1 || row >= static_cast<int>(list.size()))
        return;
    list.insert(list.begin() + row + 1, m_action.makeItem(QString(), QString()));
    m_action.replaceItemList->setValue(list);
    // The rows were built anew and the field that had the keyboard is gone: the new pair takes it, ready
    // to be typed into.
    if (row + 1 < rowCount())
        replaceField(row + 1)->setFocus(Qt::OtherFocusReason);
}

void ReplaceTextRows::moveRow(int from, int to)
{
    ReplaceTextList list = m_action.replaceItemList->value();
    const int count = static_cast<int>(list.size());
    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1)
        return;
    const std::shared_ptr<ReplaceTextListItem> moved = list[from];
    list.erase(list.begin() + from);
    list.insert(list.begin() + (to > from ? to - 1 : to), moved);
    m_action.replaceItemList->setValue(list);
}

int ReplaceTextRows::rowAt(int y) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QRect box = m_layout->itemAt(row)->geometry();
        if (y < box.center().y())
            return row;
    }
    return rowCount();
}

void ReplaceTextRows::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(rowMimeType))
        event->acceptProposedAction();
}

void ReplaceTextRows::dropEvent(QDropEvent* event)
{
    bool ok = false;
    const int from = event->mimeData()->data(rowMimeType).toInt(&ok);
    if (!ok)
        return;
    event->acceptProposedAction();
    moveRow(from, rowAt(event->position().toPoint().y()));
}

} // namespace corvantis
