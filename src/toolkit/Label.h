#pragma once

#include "toolkit/BuildDirectivesCore.h"
#include "toolkit/LayoutConstraint.h"
#include "toolkit/Walls.h"
#include "toolkit/commons/AnyVariable.h"

#include <QMarginsF>

#include <optional>

class QLabel;

namespace corvantis {

// Truncation of text that does not fit.
enum class LineBreakMode { clipping = 2, truncatingHead = 3, truncatingTail = 4, truncatingMiddle = 5 };

// A wall that draws one line of text itself. It has an intrinsic height only: its width always comes
// from constraints.
class SingleLineLabel : public Wall, public BrickType, public IntrinsicSizeProvider {
    Q_OBJECT
public:
    explicit SingleLineLabel(const QString& text = {}, QWidget* parent = nullptr);

    SingleLineLabel& small() override;
    SingleLineLabel& regular();
    SingleLineLabel& mini() override;
    SingleLineLabel& alignLeft();
    SingleLineLabel& alignRight();
    SingleLineLabel& alignCenter();
    SingleLineLabel& truncateHead();
    SingleLineLabel& truncateTail();
    SingleLineLabel& truncateMiddle();
    SingleLineLabel& clipText();

    // Top, left, bottom, right.
    QMarginsF textInsets{0, 2, 0, 2};
    ControlSize size = ControlSize::regular;
    // None: the palette's text colour.
    std::optional<QColor> textColor;
    Qt::Alignment textAlignment = Qt::AlignLeft;
    LineBreakMode lineBreakMode = LineBreakMode::truncatingTail;

    [[nodiscard]] const QString& stringValue() const { return m_stringValue; }
    void setStringValue(const QString& text);
    // The text as drawn in the current width.
    [[nodiscard]] QString displayedText() const;

    [[nodiscard]] QSizeF intrinsicContentSize() const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] static const QFont& labelFont(ControlSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRectF textRect() const;
    QString m_stringValue;
};

class SingleLineLabelBinding : public Binding, public Unbindable {
public:
    SingleLineLabelBinding(SingleLineLabel* brick, AnyReadOnlyVariable<QString> variable);
    QPointer<SingleLineLabel> brick;
    std::optional<AnyReadOnlyVariable<QString>> variable;
    SingleLineLabelBinding& activate() override;
    void unbind() override;

private:
    std::shared_ptr<bool> m_bound = std::make_shared<bool>(true);
};

// Shows a text variable in a plain label; it keeps following the variable after unbind.
class NSTextFieldReadOnlyBinding : public Binding, public Unbindable {
public:
    NSTextFieldReadOnlyBinding(QLabel* field, AnyReadOnlyVariable<QString> variable);
    QPointer<QLabel> field;
    std::optional<AnyReadOnlyVariable<QString>> variable;
    NSTextFieldReadOnlyBinding& activate() override;
    void unbind() override;
};

// The title as the string table has it; the title itself when there is no entry.
[[nodiscard]] QString localizedTitle(const QString& title);

namespace BuildDirectivesNamespace {

class StaticLabel : public TypedDirective<QLabel, NullBinding> {
public:
    explicit StaticLabel(const QString& title);

protected:
    StaticLabel(const QString& title, const char* name, std::function<void(QLabel*)> finish);
};

class RightAlignedStaticLabel : public StaticLabel {
public:
    explicit RightAlignedStaticLabel(const QString& title);
};

class MultilineText : public StaticLabel {
public:
    explicit MultilineText(const QString& title);
};

class DynamicLabel : public TypedDirective<QLabel, NSTextFieldReadOnlyBinding> {
public:
    explicit DynamicLabel(AnyReadOnlyVariable<QString> titleVariable);
};

class DynamicSingleLineLabel : public TypedDirective<SingleLineLabel, SingleLineLabelBinding> {
public:
    explicit DynamicSingleLineLabel(AnyReadOnlyVariable<QString> titleVariable);
};

} // namespace BuildDirectivesNamespace

} // namespace corvantis
