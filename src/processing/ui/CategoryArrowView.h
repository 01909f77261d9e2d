#pragma once

#include <QWidget>

namespace corvantis {

// The bracket that leads from the category pop-up down to the action pop-up beside it: a one-pixel line
// in dark grey along its left edge and one along its bottom edge.
class CategoryArrowView : public QWidget {
    Q_OBJECT
public:
    explicit CategoryArrowView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvantis
