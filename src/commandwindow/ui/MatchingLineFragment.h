#pragma once

#include "commandwindow/MatchingItem.h"

#include "toolkit/FragmentStackView.h"
#include "toolkit/Walls.h"

#include <QColor>
#include <QLabel>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvantis {

class KeyCombo;

// A small wall that draws through a closure given a tint colour; setting the tint redraws it.
class BackgroundDrawingWallWithTintSupport : public Wall {
    Q_OBJECT
public:
    explicit BackgroundDrawingWallWithTintSupport(QWidget* parent = nullptr);

    [[nodiscard]] const QColor& tint() const { return m_tint; }
    void setTint(const QColor& tint);
    std::function<void(QPainter&, const QColor&, const QRectF&)> backgroundDrawingFuncWithTint;

private:
    QColor m_tint = Qt::black;
};

// One row of the command pop-up: an image area on each side, a title with a by-line under it, and a
// highlight for the selected row. The pop-up makes its rows once and then only changes their item.
class MatchingLineFragment : public FragmentWall {
    Q_OBJECT
public:
    explicit MatchingLineFragment(QWidget* parent = nullptr);

    bool topFragment = false;
    [[nodiscard]] const MatchingItemPtr& matchingItem() const { return m_matchingItem; }
    void setMatchingItem(MatchingItemPtr item);
    virtual void showItem(const MatchingItemPtr& item);

    [[nodiscard]] BackgroundDrawingWallWithTintSupport* leftImageWall() const { return m_leftImageWall; }
    [[nodiscard]] BackgroundDrawingWallWithTintSupport* rightImageWall() const { return m_rightImageWall; }
    virtual void drawHighlight(QPainter& painter, const QRectF& rect);
    virtual void drawGroupIndicator(QPainter& painter, const QColor& tint, const QRectF& rect);

    QSizeF imageSize{40, 40};
    double displayStringFontSize = 13;
    double byLineFontSize = 10;
    double topInset = 8;
    double bottomInset = 8;

    // Builds the subviews; called once, after the sizes above are set.
    virtual void setUpRow();
    [[nodiscard]] QLabel* titleTextField() const { return m_titleTextField; }
    [[nodiscard]] QLabel* byLineTextField() const { return m_byLineTextField; }
    [[nodiscard]] bool isHighlighted() const { return m_isHighlighted; }
    void setIsHighlighted(bool highlighted);
    virtual void updateColors();

protected:
    static void setTextColor(QLabel* label, const QColor& color);

private:
    MatchingItemPtr m_matchingItem;
    BackgroundDrawingWallWithTintSupport* m_leftImageWall = nullptr;
    BackgroundDrawingWallWithTintSupport* m_rightImageWall = nullptr;
    QLabel* m_titleTextField = nullptr;
    QLabel* m_byLineTextField = nullptr;
    bool m_isHighlighted = false;
};

// The title of a row: cut short with an ellipsis when the row is narrower than it.
class RowTitleLabel : public QLabel {
    Q_OBJECT
public:
    explicit RowTitleLabel(QWidget* parent = nullptr);
    // The title as drawn in the current width.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws a key combination as a row of glyphs, the key rightmost and the modifiers before it, each
// centred in a cell of `width`.
class KeyComboStaticLabel : public Wall {
    Q_OBJECT
public:
    KeyComboStaticLabel(const QColor& color, double size, QWidget* parent = nullptr);

    double width = 13;
    double horizontalInset = 0;
    [[nodiscard]] const QStringList& symbolList() const { return m_symbolList; }
    void setKeyCombo(const std::optional<KeyCombo>& combo);

private:
    QFont m_font;
    QColor m_color;
    QStringList m_symbolList;
};

// The application's row: the action symbol at the left, the category as the by-line, a right-aligned
// text and the action's key combination.
class CVTSMatchingLineFragment : public MatchingLineFragment {
    Q_OBJECT
public:
    explicit CVTSMatchingLineFragment(QWidget* parent = nullptr);

    [[nodiscard]] QLabel* rightAlignedTextField() const { return m_rightAlignedTextField; }
    [[nodiscard]] KeyComboStaticLabel* keyComboLabel() const { return m_keyComboLabel; }

    void showItem(const MatchingItemPtr& item) override;
    void drawHighlight(QPainter& painter, const QRectF& rect) override;
    void setUpRow() override;
    void updateColors() override;

private:
    QLabel* m_rightAlignedTextField = nullptr;
    KeyComboStaticLabel* m_keyComboLabel = nullptr;
};

namespace commandcolors {
// The named colours of the rows, from the application palette and its dark flag.
[[nodiscard]] QColor systemBlue();
[[nodiscard]] QColor labelColor();
[[nodiscard]] QColor secondaryLabelColor();
[[nodiscard]] QColor disabledControlTextColor();
[[nodiscard]] QColor lightGrayColor();
} // namespace commandcolors

} // namespace corvantis
