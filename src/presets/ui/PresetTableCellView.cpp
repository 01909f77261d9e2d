#include "presets/ui/PresetTableCellView.h"

#include "presets/Preset.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/Label.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/TextField.h"
#include "toolkit/commons/StringHelpers.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace corvantis {

namespace {

constexpr double kPullDownWidth = 34;
constexpr int kImageSide = 12;

// The action glyph, three dots across a 12-point square, in the row's text colour.
QIcon actionImage(const QColor& color)
{
    const qreal ratio = 2;
    QPixmap pixmap(QSize(kImageSide, kImageSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QPointF centre(kImageSide / 2.0, kImageSide / 2.0);
    for (int dot = -1; dot <= 1; ++dot) {
        painter.drawEllipse(centre + QPointF(dot * 4.5, 0), 1.5, 1.5);
    }
    return QIcon(pixmap);
}

} // namespace

PresetTableCellView::PresetTableCellView(std::shared_ptr<Preset> preset,
                                         const std::function<void(QMenu*)>& fillMenu, QWidget* parent)
    : Wall(parent)
    , m_preset(preset)
{
    using A = LayoutAttribute;
    // The row draws itself: background or selection, then the separator along its bottom.
    backgroundDrawingFunc = [this](QPainter& painter, const QRectF& frame) {
        if (m_selected) {
            CVTSVersion10StyleKit::drawPresetTableViewCellSelectedWithFrame(painter, frame);
        } else {
            CVTSVersion10StyleKit::drawPresetTableViewCellWithFrame(painter, frame);
        }
        CVTSVersion10StyleKit::drawSeparatorWithFrame(painter, frame);
    };
    BricksFactory& bricks = *factory();
    m_pullDownButton = bricks.pullDownButton(QIcon(), [](LayoutConstraintMaker& m) {
        m.superview().align(A::CenterY, A::CenterY, 0).align(A::Right, A::Right, -8);
        m.heightEqual(kImageSide + 8);
    });
    m_pullDownButton->setBordered(false);
    m_pullDownButton->setIconSize(QSize(kImageSide, kImageSide));
    // The keyboard stays with the table: Tab leaves it rather than walking every row's button.
    m_pullDownButton->setFocusPolicy(Qt::NoFocus);
    m_pullDownButton->setAccessibleName(tr("Actions"));
    if (fillMenu) {
        fillMenu(m_pullDownButton->menu());
    }
    hidePullDownButton();

    // A name is data: drawn written out and isolated, as the menu and the tool tip show it.
    m_nameLabel = bricks.singleLineLabel(
        preset ? displayedText(preset->name()) : QString(), [this](LayoutConstraintMaker& m) {
            m.superview().align(A::Left, A::Left, 24).align(A::Top, A::Top, 5);
            m.relation(m_pullDownButton).align(A::Right, A::Left, 0);
        });
    m_nameLabel->small().truncateMiddle();
    updateColors();
}

void PresetTableCellView::beginEditing()
{
    if (m_nameField != nullptr) {
        m_nameField->setFocus();
        return;
    }
    // Over the label, placed by its frame: the row's constraints stay as they are while editing.
    m_nameField = new SmartTextField(this);
    m_nameField->setGeometry(m_nameLabel->geometry().adjusted(-2, -1, 0, 1));
    m_nameField->setFrame(false);
    m_nameField->setFont(m_nameLabel->font());
    // The name itself, not its written-out form: the field edits what the file is called.
    const std::shared_ptr<Preset> preset = m_preset.lock();
    m_nameField->setText(preset ? preset->name() : QString());
    m_nameField->installEventFilter(this);
    m_nameLabel->hide();
    m_nameField->show();
    m_nameField->selectAll();
    m_nameField->setFocus();
}

void PresetTableCellView::endEditing(bool keep)
{
    if (m_nameField == nullptr) {
        return;
    }
    // Cleared first: hiding the focused field ends its focus, which lands here again.
    SmartTextField* field = std::exchange(m_nameField, nullptr);
    const QString typed = field->text();
    field->removeEventFilter(this);
    field->hide();
    field->deleteLater();
    m_nameLabel->show();
    if (keep && nameEditingFinished) {
        nameEditingFinished(typed);
    }
}

bool PresetTableCellView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nameField) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // Ended before the focus moves, so that losing the focus does not keep an Escape'd name.
                QWidget* table = parentWidget();
                endEditing(key != Qt::Key_Escape);
                // The keyboard goes back to the table, as from an item view's own editor.
                while (table != nullptr && (table->focusPolicy() & Qt::TabFocus) == 0) {
                    table = table->parentWidget();
                }
                if (table != nullptr) {
                    table->setFocus();
                }
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field by a click elsewhere or Tab keeps the name typed.
            endEditing(true);
        }
    }
    return Wall::eventFilter(watched, event);
}

void PresetTableCellView::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    updateColors();
    update();
}

void PresetTableCellView::hidePullDownButton()
{
    m_pullDownButton->hide();
    setPullDownWidth(0);
}

void PresetTableCellView::showPullDownButton()
{
    m_pullDownButton->show();
    setPullDownWidth(kPullDownWidth);
}

void PresetTableCellView::enterEvent(QEnterEvent* event)
{
    showPullDownButton();
    Wall::enterEvent(event);
}

void PresetTableCellView::leaveEvent(QEvent* event)
{
    hidePullDownButton();
    Wall::leaveEvent(event);
}

void PresetTableCellView::changeEvent(QEvent* event)
{
    // The glyph is drawn in the text colour: a change of appearance draws it anew.
    if (event->type() == QEvent::PaletteChange) {
        updateColors();
    }
    Wall::changeEvent(event);
}

void PresetTableCellView::setPullDownWidth(double width)
{
    if (m_currentPullDownMenuConstraint) {
        removeConstraints(this, {m_currentPullDownMenuConstraint});
    }
    m_currentPullDownMenuConstraint =
        LayoutConstraint::make(m_pullDownButton, LayoutAttribute::Width, LayoutRelation::Equal, nullptr,
                               LayoutAttribute::NotAnAttribute, 1, width);
    addConstraint(this, m_currentPullDownMenuConstraint);
}

void PresetTableCellView::updateColors()
{
    const QColor text = m_selected ? CVTSVersion10StyleKit::actionTableTextMainColorSelected()
                                   : palette().color(QPalette::Text);
    m_nameLabel->textColor = m_selected ? std::optional<QColor>(text) : std::nullopt;
    m_nameLabel->update();
    QIcon image = actionImage(text);
    // The face item of the pull-down carries its image.
    if (!m_pullDownButton->menu()->actions().isEmpty()) {
        m_pullDownButton->menu()->actions().first()->setIcon(image);
    }
    m_pullDownButton->update();
}

} // namespace corvantis
