#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>

namespace corvantis {

// A button that draws only its image, with no bezel and no title: as it is while enabled, white while
// pressed, light grey while disabled.
class SimpleIconButtonCell : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A copy of an image in which every opaque pixel takes the colour, keeping its coverage.
[[nodiscard]] QImage tintedImage(const QImage& image, const QColor& color);

} // namespace corvantis
