#pragma once

#include <QStackedWidget>
#include <QWidget>

namespace corvantis {

// Views that paint one window area each over their bounds, light or dark by the appearance.

class CategoryActionBoxView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ProcessBoxView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class BottomBoxView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class GradientButtonView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The rounded panel, light or dark by the appearance.
class RoundedRectangleView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Pages without tabs or bezel over the stacked-view background.
class FancyBackgroundTabView : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvantis
