#pragma once

#include "toolkit/LayoutConstraint.h"

#include <QColor>
#include <QHash>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace corvantis {

class BricksFactory;

// Clean-up callbacks run, in the order added, when the bag goes.
class EndOfLifeBag {
public:
    EndOfLifeBag() = default;
    ~EndOfLifeBag();
    EndOfLifeBag(const EndOfLifeBag&) = delete;
    EndOfLifeBag& operator=(const EndOfLifeBag&) = delete;

    void add(std::function<void()> closure);
    [[nodiscard]] const std::optional<std::vector<std::function<void()>>>& closures() const
    {
        return m_closures;
    }

private:
    std::optional<std::vector<std::function<void()>>> m_closures;
};

enum class SplitDirection { top = 0, bottom = 1, left = 2, right = 3 };
enum class SplittingSize { constant = 0, proportional = 1 };

struct BorderDrawing {
    QRectF rect;
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
};

// The toolkit's container view: an optional background and one-point borders, a bricks factory that
// places controls inside it, and clean-up callbacks that go with it. Unless it inherits the flipped
// flag, its drawing coordinates grow upwards: "top" is the edge at the largest y.
class Wall : public QWidget {
    Q_OBJECT
public:
    explicit Wall(QWidget* parent = nullptr);
    ~Wall() override;

    [[nodiscard]] EndOfLifeBag& endOfLifeBag() { return *m_endOfLifeBag; }
    [[nodiscard]] const std::shared_ptr<BricksFactory>& factory() const { return m_factory; }

    bool inheritsVibrancy = false;
    [[nodiscard]] bool inheritsFlipped() const { return m_inheritsFlipped; }
    void setInheritsFlipped(bool flipped) { m_inheritsFlipped = flipped; }
    [[nodiscard]] bool isFlipped() const { return m_inheritsFlipped; }

    [[nodiscard]] const std::optional<QColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<QColor> color);
    [[nodiscard]] const QColor& borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);

    bool drawLeftBorder = false;
    bool drawRightBorder = false;
    bool drawTopBorder = false;
    bool drawBottomBorder = false;
    // Draws the background instead of the colour; it gets the wall's bounds.
    std::function<void(QPainter&, const QRectF&)> backgroundDrawingFunc;
    std::optional<BorderDrawing> borderDrawingFunc;

    // A new wall inside this one, tied to its top, bottom and horizontal centre.
    Wall* makeSubWall();
    // Shows another view filling this wall.
    void embed(QWidget* view);
    // Two new walls inside this one; the one on the named side is sized by `amount`.
    std::pair<Wall*, Wall*> split(SplittingSize sizing, SplitDirection direction, double amount);

    // The one-point strips the border flags select, in the wall's drawing coordinates: the origin at
    // its bottom-left corner and y growing upwards; in a wall that inherits flipped coordinates, the
    // origin at its top-left corner and y growing downwards.
    [[nodiscard]] std::vector<QRectF> borderStrips() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<EndOfLifeBag> m_endOfLifeBag;
    std::shared_ptr<BricksFactory> m_factory;
    bool m_inheritsFlipped = false;
    std::optional<QColor> m_backgroundColor;
    QColor m_borderColor = Qt::transparent;
};

// A wall that reports a fixed intrinsic size.
class WallWithInstrinsicSize : public Wall, public IntrinsicSizeProvider {
    Q_OBJECT
public:
    explicit WallWithInstrinsicSize(QSizeF size, QWidget* parent = nullptr);
    [[nodiscard]] QSizeF intrinsicContentSize() const override { return m_myIntrinsicSize; }

private:
    QSizeF m_myIntrinsicSize;
};

// A wall whose content sits on an effect view. There is no behind-window blur here: the configured
// kind draws a translucent dark fill instead.
class WallWithUnconfiguredSpecialEffectsView : public Wall {
    Q_OBJECT
public:
    explicit WallWithUnconfiguredSpecialEffectsView(QWidget* parent = nullptr);
    [[nodiscard]] Wall* effectView() const { return m_effectView; }

private:
    Wall* m_effectView;
};

class WallWithSpecialEffectsView : public WallWithUnconfiguredSpecialEffectsView {
    Q_OBJECT
public:
    explicit WallWithSpecialEffectsView(QWidget* parent = nullptr);
};

// Switches between content walls, without tabs or a border.
class TabWall : public QStackedWidget {
    Q_OBJECT
public:
    explicit TabWall(QWidget* parent = nullptr);

    // A new content wall on a new page; the page's identifier is the number of pages before it.
    Wall* addContentWall();
    void select(Wall* wall);
    [[nodiscard]] bool isSelected(Wall* wall) const;
    [[nodiscard]] int identifier(Wall* wall) const;

private:
    QHash<Wall*, QWidget*> m_contentWallToTabViewItem;
};

} // namespace corvantis
