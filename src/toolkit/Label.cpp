/*
 * Provides a self-drawn single-line text wall, bindings that push a string variable into a label,
 * and build directives that create labels. SingleLineLabel reports only an intrinsic height,
 * derived from its font size and insets. When painted, it elides its text to the width inside its
 * insets according to lineBreakMode. Its fluent setters return the label so calls can be chained.
 * The bindings add a hot listener to the variable with the widget passed as owner, and each
 * directive wraps creation in a node whose factory returns the new widget together with its
 * binding, if it has one.
 */
#include "toolkit/Label.h"

#include "toolkit/BuildDirectives.h"
#include "toolkit/CommonUIElements.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace corvantis {

SingleLineLabel::SingleLineLabel(const QString& text, QWidget* parent)
    : Wall(parent)
    , m_stringValue(text)
{
    // Width is Ignored, so it comes from outside; height is Fixed at the sizeHint height.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

SingleLineLabel& SingleLineLabel::small()
{
    size = ControlSize::small;
    return *this;
}

SingleLineLabel& SingleLineLabel::regular()
{
    size = ControlSize::regular;
    return *this;
}

SingleLineLabel& SingleLineLabel::mini()
{
    size = ControlSize::mini;
    return *this;
}

SingleLineLabel& SingleLineLabel::alignLeft()
{
    textAlignment = Qt::AlignLeft;
    return *this;
}

SingleLineLabel& SingleLineLabel::alignRight()
{
    textAlignment = Qt::AlignRight;
    return *this;
}

SingleLineLabel& SingleLineLabel::alignCenter()
{
    textAlignment = Qt::AlignHCenter;
    return *this;
}

SingleLineLabel& SingleLineLabel::truncateHead()
{
    lineBreakMode = LineBreakMode::truncatingHead;
    return *this;
}

SingleLineLabel& SingleLineLabel::truncateTail()
{
    lineBreakMode = LineBreakMode::truncatingTail;
    return *this;
}

SingleLineLabel& SingleLineLabel::truncateMiddle()
{
    lineBreakMode = LineBreakMode::truncatingMiddle;
    return *this;
}

SingleLineLabel& SingleLineLabel::clipText()
{
    lineBreakMode = LineBreakMode::clipping;
    return *this;
}

void SingleLineLabel::setStringValue(const QString& text)
{
    m_stringValue = text;
    update();
}

const QFont& SingleLineLabel::labelFont(ControlSize size)
{
    // The three fonts are built once, on first use, from the application font at that moment, so
    // later changes to QApplication::font do not reach them.
    static const auto make = [](ControlSize s) {
        QFont font = QApplication::font();
        font.setPixelSize(systemFontPixelSize(s));
        return font;
    };
    static const QFont regularFont = make(ControlSize::regular);
    static const QFont smallFont = make(ControlSize::small);
    static const QFont miniFont = make(ControlSize::mini);
    // regular, and any value not listed, falls through to the regular font.
    switch (size) {
    case ControlSize::small:
        return smallFont;
    case ControlSize::mini:
        return miniFont;
    case ControlSize::regular:
        break;
    }
    return regularFont;
}

QSizeF SingleLineLabel::intrinsicContentSize() const
{
    // Width is noIntrinsicMetric, so only a height is offered. For example, a font line height of
    // 16 plus the default insets of 2 and 2 gives 20.
    return {noIntrinsicMetric, QFontMetricsF(labelFont(size)).height() + textInsets.top() + textInsets.bottom()};
}

QSize SingleLineLabel::sizeHint() const
{
    // A width of 0 keeps QWidget layouts from widening the label to fit its text; the height is
    // rounded up, so 19.5 becomes 20.
    return {0, qCeil(intrinsicContentSize().height())};
}

QRectF SingleLineLabel::textRect() const
{
    return QRectF(rect()).marginsRemoved(textInsets);
}

QString SingleLineLabel::displayedText() const
{
    const QFontMetricsF metrics(labelFont(size));
    // Elision measures the same inset rectangle that paintEvent draws into.
    const double width = textRect().width();
    switch (lineBreakMode) {
    case LineBreakMode::truncatingHead:
        return metrics.elidedText(m_stringValue, Qt::ElideLeft, width);
    case LineBreakMode::truncatingMiddle:
        return metrics.elidedText(m_stringValue, Qt::ElideMiddle, width);
    case LineBreakMode::truncatingTail:
        return metrics.elidedText(m_stringValue, Qt::ElideRight, width);
    // Clipping returns the whole string; paintEvent's clip rect cuts off whatever overflows.
    case LineBreakMode::clipping:
        break;
    }
    return m_stringValue;
}

void SingleLineLabel::paintEvent(QPaintEvent* event)
{
    // The wall paints first so the text lands on top of its background.
    Wall::paintEvent(event);
    QPainter painter(this);
    painter.setFont(labelFont(size));
    // With no textColor, WindowText is read from the palette on every paint, so palette changes
    // are followed.
    painter.setPen(textColor.value_or(palette().color(QPalette::WindowText)));
    const QRectF area = textRect();
    painter.setClipRect(area);
    // textAlignment sets only the horizontal placement; the text is always centred vertically.
    painter.drawText(area, static_cast<int>(textAlignment | Qt::AlignVCenter | Qt::TextSingleLine),
                     displayedText());
}

SingleLineLabelBinding::SingleLineLabelBinding(SingleLineLabel* label, AnyReadOnlyVariable<QString> v)
    : brick(label)
    , variable(std::move(v))
{
}

SingleLineLabelBinding& SingleLineLabelBinding::activate()
{
    if (!brick || !variable)
        programmingError("Label");
    // The listener reaches the label through the binding's state, so unbind stops it.
    QPointer<SingleLineLabel> label = brick;
    // The listener holds only a weak pointer to the flag. After unbind sets the flag false, or
    // after the binding is destroyed and the flag freed, updates are dropped.
    std::weak_ptr<bool> bound = m_bound;
    variable->addHotListener(
        [label, bound](const QString& value) {
            const auto alive = bound.lock();
            if (alive && *alive && label)
                label->setStringValue(value);
        },
        brick);
    return *this;
}

void SingleLineLabelBinding::unbind()
{
    *m_bound = false;
    // With brick and variable cleared, a later activate reaches programmingError.
    brick = nullptr;
    variable.reset();
}

NSTextFieldReadOnlyBinding::NSTextFieldReadOnlyBinding(QLabel* label, AnyReadOnlyVariable<QString> v)
    : field(label)
    , variable(std::move(v))
{
}

NSTextFieldReadOnlyBinding& NSTextFieldReadOnlyBinding::activate()
{
    if (!field || !variable)
        programmingError("Label");
    QPointer<QLabel> label = field;
    variable->addHotListener(
        [label](const QString& value) {
            if (label)
                label->setText(value);
        },
        field);
    return *this;
}

void NSTextFieldReadOnlyBinding::unbind()
{
    field = nullptr;
    variable.reset();
}

QString localizedTitle(const QString& title)
{
    // The title is converted to UTF-8 and looked up under the "Label title" translation context.
    return QCoreApplication::translate("Label title", title.toUtf8().constData());
}

namespace BuildDirectivesNamespace {

StaticLabel::StaticLabel(const QString& title)
    : StaticLabel(title, "StaticLabel", {})
{
}

StaticLabel::StaticLabel(const QString& title, const char* name, std::function<void(QLabel*)> finish)
    : TypedDirective(makeNode(name, false,
                              [title, finish] {
                                  QLabel* label = makeStaticLabel(localizedTitle(title));
                                  if (finish)
                                      finish(label);
                                  // Static labels carry no binding.
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(label, nullptr);
                              },
                              {}))
{
}

RightAlignedStaticLabel::RightAlignedStaticLabel(const QString& title)
    : StaticLabel(title, "RightAlignedStaticLabel", [](QLabel* label) { rightAligned(label); })
{
}

MultilineText::MultilineText(const QString& title)
    : StaticLabel(title, "MultilineText", [](QLabel* label) {
        withMultipleLines(label);
        // The label's current vertical policy is kept, and the horizontal policy becomes
        // Preferred.
        label->setSizePolicy(QSizePolicy::Preferred, label->sizePolicy().verticalPolicy());
    })
{
}

DynamicLabel::DynamicLabel(AnyReadOnlyVariable<QString> titleVariable)
    : TypedDirective(makeNode("DynamicLabel", false,
                              [titleVariable] {
                                  QLabel* label = makeStaticLabel(QString());
                                  // The label starts empty, and its text comes only from the
                                  // variable through the binding.
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(
                                      label, std::make_shared<NSTextFieldReadOnlyBinding>(label, titleVariable));
                              },
                              {}))
{
}

DynamicSingleLineLabel::DynamicSingleLineLabel(AnyReadOnlyVariable<QString> titleVariable)
    : TypedDirective(makeNode("DynamicSingleLineLabel", false,
                              [titleVariable] {
                                  // Like DynamicLabel, the SingleLineLabel starts empty and gets
                                  // its text through its binding.
                                  auto* label = new SingleLineLabel(QString());
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(
                                      label, std::make_shared<SingleLineLabelBinding>(label, titleVariable));
                              },
                              {}))
{
}

} // namespace BuildDirectivesNamespace

} // namespace corvantis
