#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QString>

namespace corvantis {

// A button showing one of the kit's symbols in the text colour of its state in place of its title and
// image; the bezel, where the button has one, is the style's. The base shows the minus symbol.
class GradientButtonCell : public QPushButton {
public:
    explicit GradientButtonCell(QWidget* parent = nullptr);

    [[nodiscard]] virtual QIcon imageWithColor(const QColor& color) const;
    // Pressed: the strongest text colour; disabled: the disabled button text; else the button text.
    [[nodiscard]] QColor symbolColor() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class AddGradientButtonCell : public GradientButtonCell {
public:
    using GradientButtonCell::GradientButtonCell;
    [[nodiscard]] QIcon imageWithColor(const QColor& color) const override;
};

class RemoveGradientButtonCell : public GradientButtonCell {
public:
    using GradientButtonCell::GradientButtonCell;
    [[nodiscard]] QIcon imageWithColor(const QColor& color) const override;
};

class ClearAllGradientButtonCell : public GradientButtonCell {
public:
    using GradientButtonCell::GradientButtonCell;
    [[nodiscard]] QIcon imageWithColor(const QColor& color) const override;
};

class FilterGradientButtonCell : public GradientButtonCell {
public:
    using GradientButtonCell::GradientButtonCell;
    [[nodiscard]] QIcon imageWithColor(const QColor& color) const override;
};

class AdvancedOptionsGradientButtonCell : public GradientButtonCell {
public:
    using GradientButtonCell::GradientButtonCell;
    [[nodiscard]] QIcon imageWithColor(const QColor& color) const override;
};

class OneUpGradientButtonCell : public GradientButtonCell {
public:
    using GradientButtonCell::GradientButtonCell;
    [[nodiscard]] static QString imageName() { return QStringLiteral("up_one"); }
};

class OneDownGradientButtonCell : public GradientButtonCell {
public:
    using GradientButtonCell::GradientButtonCell;
    [[nodiscard]] static QString imageName() { return QStringLiteral("down_one"); }
};

} // namespace corvantis
