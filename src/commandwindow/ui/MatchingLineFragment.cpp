/*
 * Builds and colours the rows of the command pop-up. A row is a fragment wall with a left symbol
 * area, a title, a line under it and a right area for a group mark. setUpRow lays these out from
 * the fields the row factory set. setMatchingItem fills them through showItem and then recolours
 * them through updateColors, and setIsHighlighted recolours on selection. The symbol areas paint
 * through a tint-aware drawer whose tint updateColors sets. The application's row subclass adds a
 * right-aligned text and a key-combination label, fills the highlight with blue and takes its
 * colours from the palette.
 */
#include "commandwindow/ui/MatchingLineFragment.h"

#include "commandwindow/ActionMatchingItem.h"

#include "presets/Key.h"
#include "presets/KeyCombo.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace corvantis {

namespace commandcolors {

QColor systemBlue()
{
    return isInDarkMode() ? QColor(0x0a, 0x84, 0xff) : QColor(0x00, 0x7a, 0xff);
}

QColor labelColor()
{
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

QColor secondaryLabelColor()
{
    // The label colour at 55% opacity, so it follows the palette's text colour in both light and
    // dark appearance.
    QColor color = labelColor();
    color.setAlphaF(0.55f);
    return color;
}

QColor disabledControlTextColor()
{
    return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
}

QColor lightGrayColor()
{
    return QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
}

} // namespace commandcolors

namespace {

QFont fragmentSystemFont(double pointSize, QFont::Weight weight)
{
    // Starts from the application font and changes only its size and weight.
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

constexpr double kRowInset = 8;

// A text of a row: its width comes from the row, never from the text; its height is its text's, so the
// rows keep their height.
void styleRowLabel(QLabel* label, double pointSize, QFont::Weight weight = QFont::Medium)
{
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFont(fragmentSystemFont(pointSize, weight));
    setContentCompressionResistancePriority(label, Qt::Horizontal, LayoutPriority::fittingSizeCompression);
    setContentHuggingPriority(label, Qt::Vertical, LayoutPriority::defaultHigh);
}

QColor grey(double white)
{
    return QColor::fromRgbF(float(white), float(white), float(white));
}

} // namespace

BackgroundDrawingWallWithTintSupport::BackgroundDrawingWallWithTintSupport(QWidget* parent)
    : Wall(parent)
{
    setInheritsFlipped(true);
    // Forwards to the tint-aware drawer with the current tint; without such a drawer the wall
    // paints nothing.
    backgroundDrawingFunc = [this](QPainter& painter, const QRectF& rect) {
        if (backgroundDrawingFuncWithTint)
            backgroundDrawingFuncWithTint(painter, m_tint, rect);
    };
}

void BackgroundDrawingWallWithTintSupport::setTint(const QColor& tint)
{
    // The tint is read only while painting, so it is stored first and then a repaint is asked for.
    m_tint = tint;
    update();
}

RowTitleLabel::RowTitleLabel(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
}

QString RowTitleLabel::shownText() const
{
    // Cut with a trailing ellipsis to the width inside the margins, so a title wider than its
    // label ends in an ellipsis instead of being clipped mid-letter.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void RowTitleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Uses the palette's WindowText, which is the role that setTextColor writes.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()), shownText());
}

MatchingLineFragment::MatchingLineFragment(QWidget* parent)
    : FragmentWall(parent)
{
    setInheritsFlipped(true);
}

void MatchingLineFragment::setMatchingItem(MatchingItemPtr item)
{
    m_matchingItem = std::move(item);
    // The item is stored before showItem and updateColors run, because updateColors reads the
    // stored item, not an argument.
    showItem(m_matchingItem);
    updateColors();
    update();
}

void MatchingLineFragment::showItem(const MatchingItemPtr& item)
{
    if (item) {
        m_titleTextField->setText(item->title());
        m_byLineTextField->setText(item->contextDescription());
    } else {
        // Only the top row reports that nothing matched; the rows below it stay blank.
        m_titleTextField->setText(topFragment ? QStringLiteral("No Match") : QString());
        m_byLineTextField->clear();
    }
}

void MatchingLineFragment::drawHighlight(QPainter&, const QRectF&) {}

// Groups get no mark of their own.
void MatchingLineFragment::drawGroupIndicator(QPainter&, const QColor&, const QRectF&) {}

void MatchingLineFragment::setUpRow()
{
    using A = LayoutAttribute;
    // The highlight is painted as the background, and only while the row is highlighted. The base
    // drawHighlight draws nothing.
    backgroundDrawingFunc = [this](QPainter& painter, const QRectF& rect) {
        if (m_isHighlighted)
            drawHighlight(painter, rect);
    };
    BricksFactory& bricks = *factory();
    // Copied so that the layout lambdas hold their own value.
    const QSizeF image = imageSize;
    // Gives a constraint that centres an area of imageSize vertically and pins one of its edges.
    // The right area gets a negative inset so that it sits inside the right edge.
    const auto imageArea = [image](A edge, double inset) {
        return [image, edge, inset](LayoutConstraintMaker& m) {
            m.superview().align(A::CenterY, A::CenterY, 0).align(edge, edge, inset);
            m.widthEqual(image.width()).heightEqual(image.height());
        };
    };
    m_leftImageWall = new BackgroundDrawingWallWithTintSupport;
    bricks.place(m_leftImageWall, imageArea(A::Left, kRowInset));
    m_rightImageWall = new BackgroundDrawingWallWithTintSupport;
    bricks.place(m_rightImageWall, imageArea(A::Right, -kRowInset));
    // The group mark is drawn only for group items; the kind is checked at paint time against the
    // current item.
    m_rightImageWall->backgroundDrawingFuncWithTint = [this](QPainter& painter, const QColor& tint,
                                                             const QRectF& rect) {
        if (m_matchingItem && m_matchingItem->kind() == MatchingItemKind::group)
            drawGroupIndicator(painter, tint, rect);
    };

    m_titleTextField = new RowTitleLabel;
    bricks.place(m_titleTextField, [this](LayoutConstraintMaker& m) {
        m.relation(m_leftImageWall).align(A::Left, A::Right, kRowInset);
        m.superview().align(A::Top, A::Top, topInset);
        // A long title is cut, never widens the pop-up; a row with more at the right stops it earlier.
        m.relation(m_rightImageWall).align(A::Right, A::Left, -kRowInset).highPriority();
    });
    styleRowLabel(m_titleTextField, displayStringFontSize);
    setTextColor(m_titleTextField, commandcolors::disabledControlTextColor());
    // The line under the title spans the title's width and pins the bottom margin. The row height
    // is therefore topInset + title height + 2 + line height + bottomInset; with the factory's
    // insets that is 6 + title + 2 + line + 6.
    m_byLineTextField = bricks.label(QString(), [this](LayoutConstraintMaker& m) {
        m.relation(m_titleTextField)
            .align(A::Top, A::Bottom, 2)
            .align(A::Left, A::Left, 0)
            .align(A::Right, A::Right, 0);
        m.superview().align(A::Bottom, A::Bottom, -bottomInset);
    });
    styleRowLabel(m_byLineTextField, byLineFontSize);
}

void MatchingLineFragment::setIsHighlighted(bool highlighted)
{
    // Recolours before repainting, because the highlight changes both the text colours and whether
    // the background drawer fills.
    m_isHighlighted = highlighted;
    updateColors();
    update();
}

void MatchingLineFragment::setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void MatchingLineFragment::updateColors()
{
    // Without an item, the colours stay as they were.
    if (!m_matchingItem)
        return;
    const bool enabled = m_matchingItem->isEnabled();
    const QColor blue(Qt::blue);
    if (m_isHighlighted) {
        setBackgroundColor(blue);
        setTextColor(m_titleTextField, enabled ? QColor(Qt::white) : grey(0.6));
        setTextColor(m_byLineTextField, enabled ? grey(0.9) : grey(0.6));
        m_leftImageWall->setTint(enabled ? QColor(Qt::white) : grey(0.9));
        m_rightImageWall->setTint(Qt::white);
    } else {
        setBackgroundColor(QColor(Qt::transparent));
        setTextColor(m_titleTextField, enabled ? grey(0.25) : grey(0.6));
        setTextColor(m_byLineTextField, grey(0.6));
        m_leftImageWall->setTint(enabled ? grey(0.25) : grey(0.6));
        m_rightImageWall->setTint(grey(0.6));
    }
}

KeyComboStaticLabel::KeyComboStaticLabel(const QColor& color, double size, QWidget* parent)
    : Wall(parent)
    , m_font(QApplication::font("QMenu"))
    , m_color(color)
{
    setInheritsFlipped(true);
    m_font.setPointSizeF(size);
    // Its size on its own and among constraints.
    setFixedSize(int(6 * width), int(2 * size));
    addLayoutConstraints(this, [this, size](LayoutConstraintMaker& m) {
        m.widthEqual(6 * width).heightEqual(2 * size);
    });
    // Glyphs are drawn right to left. The first one in the list sits at the right edge, and each
    // next one moves a glyph width plus horizontalInset further left.
    backgroundDrawingFunc = [this](QPainter& painter, const QRectF& rect) {
        painter.setFont(m_font);
        painter.setPen(m_color);
        double x = rect.right() - width;
        for (const QString& glyph : m_symbolList) {
            painter.drawText(QRectF(x, rect.top(), width, 20), Qt::AlignHCenter | Qt::AlignVCenter, glyph);
            x -= width + horizontalInset;
        }
    };
}

void KeyComboStaticLabel::setKeyCombo(const std::optional<KeyCombo>& combo)
{
    // The key is added first, then command, shift, option and control. Drawn right to left,
    // shift+command+K reads shift, command, K from left to right.
    m_symbolList.clear();
    // Without a combination the list stays empty, so nothing is drawn and showItem hides the
    // label.
    if (combo) {
        if (const std::optional<Key> key = combo->key())
            m_symbolList.append(keys::description(*key));
        const ModifierFlags flags = combo->modifiers();
        const std::pair<ModifierFlags, Key> glyphs[] = {{modifiers::command, Key::command},
                                                        {modifiers::shift, Key::shift},
                                                        {modifiers::option, Key::option},
                                                        {modifiers::control, Key::control}};
        for (const auto& [flag, key] : glyphs) {
            if (flags & flag)
                m_symbolList.append(keys::description(key));
        }
    }
    update();
}

CVTSMatchingLineFragment::CVTSMatchingLineFragment(QWidget* parent)
    : MatchingLineFragment(parent)
{
}

void CVTSMatchingLineFragment::setUpRow()
{
    // The base builds the areas and labels first; the left drawer replaced and the title
    // constraint added below both depend on them.
    MatchingLineFragment::setUpRow();
    leftImageWall()->backgroundDrawingFuncWithTint = [this](QPainter& painter, const QColor& tint,
                                                            const QRectF& rect) {
        // Only plain items get the action symbol; every other kind leaves the left area empty.
        if (matchingItem() && matchingItem()->kind() == MatchingItemKind::item)
            CVTSVersion10StyleKit::drawActionSymbolWithFrame(painter, rect, ResizingBehavior::AspectFit, tint);
    };
    using A = LayoutAttribute;
    BricksFactory& bricks = *factory();
    // The label spans the row between the insets and is right-aligned, so its text ends at the
    // right margin.
    m_rightAlignedTextField = bricks.label(QString(), [](LayoutConstraintMaker& m) {
        m.superview()
            .align(A::Left, A::Left, kRowInset)
            .align(A::Right, A::Right, -kRowInset)
            .align(A::CenterY, A::CenterY, 0);
    });
    styleRowLabel(m_rightAlignedTextField, 14, QFont::Light);
    m_rightAlignedTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_keyComboLabel = new KeyComboStaticLabel(commandcolors::lightGrayColor(), 14);
    bricks.place(m_keyComboLabel, [](LayoutConstraintMaker& m) {
        m.superview().align(A::Right, A::Right, -kRowInset).align(A::CenterY, A::CenterY, 0);
    });
    // The title ends before the key combination, which stands where a group's mark would.
    addLayoutConstraints(titleTextField(), [label = m_keyComboLabel](LayoutConstraintMaker& m) {
        m.relation(label).align(A::Right, A::Left, -kRowInset);
    });
    // These parts stay hidden until showItem finds content for them.
    m_rightAlignedTextField->hide();
    m_keyComboLabel->hide();
    rightImageWall()->hide();
}

void CVTSMatchingLineFragment::showItem(const MatchingItemPtr& item)
{
    if (!item) {
        titleTextField()->setText(topFragment ? tr("No Match", "search window indicator") : QString());
        byLineTextField()->clear();
        m_rightAlignedTextField->clear();
        m_keyComboLabel->setKeyCombo(std::nullopt);
    } else {
        titleTextField()->setText(item->title());
        byLineTextField()->setText(item->category());
        // Only action items carry a key combination; for any other item the label is cleared.
        const auto* action = dynamic_cast<const ActionMatchingItem*>(item.get());
        m_keyComboLabel->setKeyCombo(action ? action->keyCombo() : std::nullopt);
        // The right-aligned text is cleared for every kind except the two option kinds, whose text
        // is left untouched.
        if (item->kind() != MatchingItemKind::globalOption && item->kind() != MatchingItemKind::stateOption)
            m_rightAlignedTextField->clear();
    }
    // Empty parts take no room from the title.
    m_rightAlignedTextField->setVisible(!m_rightAlignedTextField->text().isEmpty());
    m_keyComboLabel->setVisible(!m_keyComboLabel->symbolList().isEmpty());
    rightImageWall()->setVisible(item && item->kind() == MatchingItemKind::group);
    // Repaints the left area so that its drawer checks the new item's kind.
    leftImageWall()->update();
}

void CVTSMatchingLineFragment::drawHighlight(QPainter& painter, const QRectF& rect)
{
    // The blue of the current appearance, filled under the row's contents while it is highlighted.
    painter.fillRect(rect, commandcolors::systemBlue());
}

void CVTSMatchingLineFragment::updateColors()
{
    if (!matchingItem())
        return;
    using namespace commandcolors;
    const bool enabled = matchingItem()->isEnabled();
    QColor title, byLine, leftTint, rightTint, rightText;
    // For example, a highlighted, disabled row in light mode is all white except its right-aligned
    // text, which takes the disabled text colour.
    if (isHighlighted()) {
        const QColor highlighted = isInDarkMode() ? labelColor() : QColor(Qt::white);
        title = byLine = leftTint = rightTint = rightText = highlighted;
        if (!isInDarkMode() && !enabled)
            rightText = disabledControlTextColor();
    } else if (enabled) {
        // An enabled row that is not highlighted shows its title, symbol and right text in the
        // label colour, and the line under the title and the group mark in the faded colour.
        title = leftTint = rightText = labelColor();
        byLine = rightTint = secondaryLabelColor();
    } else {
        title = byLine = leftTint = rightTint = rightText = secondaryLabelColor();
    }
    // The highlight is drawn by drawHighlight; the row itself stays clear.
    setBackgroundColor(QColor(Qt::transparent));
    setTextColor(titleTextField(), title);
    setTextColor(byLineTextField(), byLine);
    setTextColor(m_rightAlignedTextField, rightText);
    leftImageWall()->setTint(leftTint);
    rightImageWall()->setTint(rightTint);
}

} // namespace corvantis
