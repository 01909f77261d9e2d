#include "actions/ui/ReplaceTextRows.h"

#include "actions/modern/ModernReplaceTextAction.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/PanelBuilder.h"
#include "toolkit/TextField.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvantis {

namespace {
const QString rowMimeType = QStringLiteral("application/x-corvantis-replace-text-row");

// The rounded background of one pair, drawn 20 in from the left where the grip sits.
class PairRow : public QWidget {
public:
    std::shared_ptr<ReplaceTextListItem> item;
    SmartTextField* replace = nullptr;
    SmartTextField* with = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(20.5, 0.5, -0.5, -0.5);
        QColor fill = palette().color(QPalette::AlternateBase);
        QColor line = palette().color(QPalette::Mid);
        painter.setPen(line);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 6, 6);
    }
};

// Pressing and moving starts a drag of the row.
class Grip : public QLabel {
public:
    explicit Grip(QWidget* row) : QLabel(QStringLiteral("⋮⋮")), m_row(row)
    {
        setCursor(Qt::OpenHandCursor);
        setToolTip(QObject::tr("Drag to reorder"));
        setFixedWidth(16);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressed).manhattanLength() < 4)
            return;
        auto* drag = new QDrag(this);
        auto* payload = new QMimeData();
        payload->setData(rowMimeType, QByteArray::number(m_row->property("pairRow").toInt()));
        drag->setMimeData(payload);
        drag->setPixmap(m_row->grab());
        drag->exec(Qt::MoveAction);
    }

private:
    QWidget* m_row;
    QPoint m_pressed;
};

QToolButton* roundButton(const QString& symbol, const QString& tip)
{
    auto* button = new QToolButton();
    button->setText(symbol);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(20, 20);
    return button;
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
    return m_layout->count();
}

SmartTextField* ReplaceTextRows::replaceField(int row) const
{
    auto* pair = static_cast<PairRow*>(m_layout->itemAt(row)->widget());
    return pair->replace;
}

SmartTextField* ReplaceTextRows::withField(int row) const
{
    auto* pair = static_cast<PairRow*>(m_layout->itemAt(row)->widget());
    return pair->with;
}

void ReplaceTextRows::rebuild()
{
    // The rows may be rebuilt from inside a button of a row: delete the old ones later.
    while (QLayoutItem* old = m_layout->takeAt(0)) {
        old->widget()->hide();
        old->widget()->deleteLater();
        delete old;
    }
    const ReplaceTextList list = m_action.replaceItemList->value();
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        auto* pair = new PairRow();
        pair->item = list[row];
        pair->setProperty("pairRow", row);
        pair->setFixedWidth(550);
        panels::PanelBuilder builder(pair);
        pair->replace = builder.textField(list[row]->replaceVariable());
        pair->with = builder.textField(list[row]->withVariable());
        auto* grid = new QGridLayout(pair);
        grid->setContentsMargins(0, 12, 8, 12);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(8);
        grid->addWidget(new Grip(pair), 0, 0, 2, 1, Qt::AlignVCenter | Qt::AlignLeft);
        grid->addWidget(panels::fieldLabel(tr("Replace:")), 0, 1);
        grid->addWidget(pair->replace, 0, 2);
        grid->addWidget(panels::fieldLabel(tr("With:")), 1, 1);
        grid->addWidget(pair->with, 1, 2);
        pair->replace->setFixedWidth(373);
        pair->with->setFixedWidth(373);
        QToolButton* minus = roundButton(QStringLiteral("−"), tr("Remove this pair"));
        QToolButton* plus = roundButton(QStringLiteral("+"), tr("Add a pair below"));
        grid->addWidget(plus, 0, 3, Qt::AlignTop);
        grid->addWidget(minus, 1, 3, Qt::AlignTop);
        grid->setColumnMinimumWidth(0, 20);
        grid->setColumnStretch(4, 1);
        // Each button finds its pair where it is now, so a reorder cannot make it act on another.
        const std::weak_ptr<ReplaceTextListItem> weak = list[row];
        connect(minus, &QToolButton::clicked, this, [this, weak] {
            if (const auto item = weak.lock())
                removeRow(rowOf(item.get()));
        });
        connect(plus, &QToolButton::clicked, this, [this, weak] {
            if (const auto item = weak.lock())
                insertRowAfter(rowOf(item.get()));
        });
        // Tab from "With:" goes to the next pair's "Replace:"; Shift-Tab from "Replace:" to the
        // previous pair's "With:". At the ends the fields' own handling applies.
        pair->with->tabBehaviour = [this, weak] {
            const auto item = weak.lock();
            const int at = item ? rowOf(item.get()) : -1;
            if (at < 0 || at + 1 >= rowCount())
                return false;
            replaceField(at + 1)->setFocus(Qt::TabFocusReason);
            return true;
        };
        pair->replace->backTabBehaviour = [this, weak] {
            const auto item = weak.lock();
            const int at = item ? rowOf(item.get()) : -1;
            if (at <= 0)
                return false;
            withField(at - 1)->setFocus(Qt::BacktabFocusReason);
            return true;
        };
        m_layout->addWidget(pair);
    }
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
    list.erase(list.begin() + row);
    m_action.replaceItemList->setValue(list);
}

void ReplaceTextRows::insertRowAfter(int row)
{
    ReplaceTextList list = m_action.replaceItemList->value();
    if (row < -1 || row >= static_cast<int>(list.size()))
        return;
    list.insert(list.begin() + row + 1, m_action.makeItem(QString(), QString()));
    m_action.replaceItemList->setValue(list);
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
