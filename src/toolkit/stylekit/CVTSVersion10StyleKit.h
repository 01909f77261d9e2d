#pragma once

#include <QColor>
#include <QGradientStops>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace corvantis {

// How a resizable drawing fits its design canvas into a frame. Any other value behaves as stretch.
enum class ResizingBehavior : int { AspectFit = 0, AspectFill = 1, Stretch = 2, Center = 3 };

// The application's palette and the drawing routines of its own chrome.
//
// Every routine paints with the painter's current transform read as y-up: the origin at the lower left
// and y growing upwards, as the designs are given. A widget maps its own y-down system onto that with
// YUpPainterScope; images made by the kit do it themselves. The routines never ask about the
// appearance or the screen: callers choose the light, dark or double-density variant.
//
// An invalid colour sets no colour: the shape takes whatever brush or pen the painter already has, and
// a routine leaves the colours it set on the painter, except where it saves and restores the state.
namespace CVTSVersion10StyleKit {

// Palette: made once, at the first call of any accessor; each accessor answers the same object always.
[[nodiscard]] const QColor& selectionBlue();
[[nodiscard]] const QColor& clearGradientStart();
[[nodiscard]] const QColor& clearGradientEnd();
[[nodiscard]] const QColor& borderColor();
[[nodiscard]] const QColor& darkerBorder();
[[nodiscard]] const QColor& actionTableSelectionFill();
[[nodiscard]] const QColor& actionTableSelectionStroke();
[[nodiscard]] const QColor& actionTableTextMainColor();
[[nodiscard]] const QColor& actionTableTextSecondaryColor();
[[nodiscard]] const QColor& actionTableTextMainColorSelected();
[[nodiscard]] const QColor& actionTableTextSecondaryColorSelected();
[[nodiscard]] const QColor& color2();
[[nodiscard]] const QColor& darkModeBorderColor();
[[nodiscard]] const QColor& darkModeDarkerBorderColor();
[[nodiscard]] const QColor& actionGroupABackground();
[[nodiscard]] const QColor& actionGroupAFrame();
[[nodiscard]] const QColor& actionGroupBBackground();
[[nodiscard]] const QColor& actionGroupBFrame();
[[nodiscard]] const QColor& actionGroupCBackground();
[[nodiscard]] const QColor& actionGroupCFrame();
[[nodiscard]] const QColor& actionGroupDBackground();
[[nodiscard]] const QColor& actionGroupDFrame();
[[nodiscard]] const QColor& slavedColor();
[[nodiscard]] const QColor& n10();
[[nodiscard]] const QColor& n6();
[[nodiscard]] const QColor& n4();
[[nodiscard]] const QColor& n3();
[[nodiscard]] const QColor& n2();
[[nodiscard]] const QColor& n1();
[[nodiscard]] const QColor& n0();
[[nodiscard]] const QColor& commandTitle();
[[nodiscard]] const QColor& commandByLine();
[[nodiscard]] const QColor& commandSearchFieldInactive();
[[nodiscard]] const QColor& commandSearchFieldActive();
[[nodiscard]] const QColor& commandHighlightedTitle();
[[nodiscard]] const QColor& commandHighlightedByLine();
[[nodiscard]] const QColor& commandHighlightedButDisabled();
[[nodiscard]] const QColor& commandWindowBackgroundColor();
[[nodiscard]] const QGradientStops& clearGradient();

// The frame a design canvas `rect` takes in `target`, centred there.
[[nodiscard]] QRectF applyResizingBehavior(ResizingBehavior behavior, const QRectF& rect,
                                           const QRectF& target);

// The stepper and the field beside it, at fixed coordinates.
void drawStepperWithHighlighted(QPainter& painter, bool highlighted);
void drawRetinaStepperWithHighlighted(QPainter& painter, bool highlighted);
void drawStepperInDarkModeWithHighlighted(QPainter& painter, bool highlighted);
void drawRetinaStepperInDarkModeWithHighlighted(QPainter& painter, bool highlighted);
void drawMiddleBit(QPainter& painter);
void drawRetinaMiddleBit(QPainter& painter);
void drawMiddleBitWithRightBorder(QPainter& painter);
void drawRetinaMiddleBitWithRightBorder(QPainter& painter);
void drawMiddleBitInDarkMode(QPainter& painter);
void drawRetinaMiddleBitInDarkMode(QPainter& painter);
void drawMiddleBitWithRightBorderInDarkMode(QPainter& painter);
void drawRetinaMiddleBitWithRightBorderInDarkMode(QPainter& painter);

// Window areas. In dark mode most draw nothing, so the window's own background shows.
void drawPreviewTableBackgroundWithFrame(QPainter& painter, const QRectF& frame);
void drawPreviewTableBackgroundInDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawCategoryAndActionRectWithFrame(QPainter& painter, const QRectF& frame);
void drawCategoryAndActionRectInDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawMultiStepControllerWithFrame(QPainter& painter, const QRectF& frame);
void drawMultiStepControllerInDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawGearRectWithFrame(QPainter& painter, const QRectF& frame);
void drawGearRectInDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawBottomRectWithFrame(QPainter& painter, const QRectF& frame);
void drawBottomRectInDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawStackedViewWithFrame(QPainter& painter, const QRectF& frame);
void drawStackedViewInDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawProcessRectWithFrame(QPainter& painter, const QRectF& frame);
void drawProcessRectInDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawPreviewPaneRectWithFrame(QPainter& painter, const QRectF& frame);
void drawPreviewPaneRectInDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawMultiStepContainerViewWithFrame(QPainter& painter, const QRectF& frame);
void drawMultiStepContainerViewInDarkModeWithFrame(QPainter& painter, const QRectF& frame);

// Rows of the action list, the filter step and the preview.
void drawActionTableRowWithFrame(QPainter& painter, const QRectF& frame, const QColor& paramColorBackground,
                                 const QColor& paramColorFrame, bool highlighted);
void drawPreviewTableRowWithFrame(QPainter& painter, const QRectF& frame, bool highlighted);
void drawActionTableRowInDarkModeWithFrame(QPainter& painter, const QRectF& frame, bool highlighted);
void drawFilterTableRowSelectedWithFrame(QPainter& painter, const QRectF& frame,
                                         const QColor& paramColorBackground, const QColor& paramColorFrame);
void drawFilterTableRowNotSelectedWithParamColorFrame(QPainter& painter, const QColor& paramColorFrame,
                                                      double height, const QRectF& theFrame);
// The joining word of filter conditions, running upwards at the left of the frame. A null string draws
// nothing.
void drawAndOrWritingWithFrame(QPainter& painter, const QRectF& frame,
                               const QString& conditionalOperatorName);

// Presets table rows, presets menu items and the presets views' lines. The two table-cell routines turn
// their symbol upside down for a table row's top-down system: draw them without YUpPainterScope.
void drawPresetTableViewCellWithFrame(QPainter& painter, const QRectF& frame);
void drawPresetTableViewCellSelectedWithFrame(QPainter& painter, const QRectF& frame);
void drawPresetMenuItemWithFrame(QPainter& painter, const QRectF& frame);
void drawPresetMenuItemHighlightedWithFrame(QPainter& painter, const QRectF& frame);
void drawPresetMenuItemDarkModeWithFrame(QPainter& painter, const QRectF& frame);
void drawSeparatorWithFrame(QPainter& painter, const QRectF& frame);
void drawLineThroughTabsWithFrame(QPainter& painter, const QRectF& frame);

// The rounded panel.
void drawRoundedRectangleViewWithFrame(QPainter& painter, const QRectF& frame);
void drawRoundedRectangleViewDarkWithFrame(QPainter& painter, const QRectF& frame);

// Resizable drawings, each with its short form drawing at design size at the origin.
void drawFilterResultTopWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawFilterResultTop(QPainter& painter);
void drawFilterResultMiddleWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawFilterResultMiddle(QPainter& painter);
void drawFilterResultBottomWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawFilterResultBottom(QPainter& painter);
void drawFilterResultOKImageWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawFilterResultOKImage(QPainter& painter);
void drawFilterResultNotOKImageWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawFilterResultNotOKImage(QPainter& painter);
void drawPresetSymbolWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawPresetSymbol(QPainter& painter);
void drawPresetSymbolSelectedWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawPresetSymbolSelected(QPainter& painter);
void drawActionSymbolWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing,
                               const QColor& tint);
void drawActionSymbolWithTint(QPainter& painter, const QColor& tint);
void drawAdvancedOptionsWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing,
                                  const QColor& tint);
void drawAdvancedOptionsWithTint(QPainter& painter, const QColor& tint);
void drawAdvancedOptionsLargeIconWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawAdvancedOptionsLargeIcon(QPainter& painter);
void drawPlussquareWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawPlussquare(QPainter& painter);
void drawPluscircleWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawPluscircle(QPainter& painter);
void drawPlusappWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawPlusapp(QPainter& painter);
void drawPlusappfillWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawPlusappfill(QPainter& painter);
void drawPluscirclefillWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawPluscirclefill(QPainter& painter);
void drawMinuscirclefillWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing);
void drawMinuscirclefill(QPainter& painter);

// Button symbols in a 20 x 20 box, every shape in the one colour.
void drawAddSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol);
void drawRemoveSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol);
void drawClearSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol);
void drawFilterSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol);
void drawFilterOnSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol);
void drawFilterOffSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol);
void drawImportSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol);
void drawExportSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol);
void drawFilterOffOverlaySymbol(QPainter& painter);
void drawFilterOnOverlaySymbol(QPainter& painter);

// Images, painted afresh at whatever size and pixel density they are shown, so they stay sharp. The
// parameterless ones are made once and the same icon is answered on every call; those with a colour are
// new on every call and keep their colour. The filter symbols and overlays are flipped images: their
// designs are read top-down, so they show upside down against the same coordinates drawn unflipped.
[[nodiscard]] QIcon imageOfFilterResultOKImage();
[[nodiscard]] QIcon imageOfFilterResultNotOKImage();
[[nodiscard]] QIcon imageOfAddSymbolWithButtonSymbol(const QColor& buttonSymbol);
[[nodiscard]] QIcon imageOfRemoveSymbolWithButtonSymbol(const QColor& buttonSymbol);
[[nodiscard]] QIcon imageOfClearSymbolWithButtonSymbol(const QColor& buttonSymbol);
[[nodiscard]] QIcon imageOfFilterSymbolWithButtonSymbol(const QColor& buttonSymbol);
[[nodiscard]] QIcon imageOfFilterOnSymbolWithButtonSymbol(const QColor& buttonSymbol);
[[nodiscard]] QIcon imageOfFilterOffSymbolWithButtonSymbol(const QColor& buttonSymbol);
[[nodiscard]] QIcon imageOfFilterOffOverlaySymbol();
[[nodiscard]] QIcon imageOfFilterOnOverlaySymbol();
[[nodiscard]] QIcon imageOfPresetSymbol();
[[nodiscard]] QIcon imageOfPresetSymbolSelected();
[[nodiscard]] QIcon imageOfImportSymbolWithButtonSymbol(const QColor& buttonSymbol);
[[nodiscard]] QIcon imageOfExportSymbolWithButtonSymbol(const QColor& buttonSymbol);
[[nodiscard]] QIcon imageOfPlussquare();
[[nodiscard]] QIcon imageOfPluscircle();
[[nodiscard]] QIcon imageOfPlusapp();
[[nodiscard]] QIcon imageOfPlusappfill();
[[nodiscard]] QIcon imageOfPluscirclefill();
[[nodiscard]] QIcon imageOfMinuscirclefill();
[[nodiscard]] QIcon imageOfAdvancedOptionsWithTint(const QColor& tint);
[[nodiscard]] QIcon imageOfAdvancedOptionsLargeIcon();

} // namespace CVTSVersion10StyleKit

// Maps a y-down paint device of the given height onto the kit's y-up system for as long as it lives,
// so a widget passes its own rect as the frame.
class YUpPainterScope {
public:
    YUpPainterScope(QPainter& painter, qreal height);
    ~YUpPainterScope();
    YUpPainterScope(const YUpPainterScope&) = delete;
    YUpPainterScope& operator=(const YUpPainterScope&) = delete;

private:
    QPainter& m_painter;
};

} // namespace corvantis
