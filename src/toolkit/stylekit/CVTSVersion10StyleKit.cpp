/*
 * Draws the style kit's panels, table rows, steppers, filter markers and symbols with QPainter, in
 * coordinates laid out y-up. Colours come from a few named greys and from one Palette built on
 * first use, which the accessors expose by reference. Small helpers build the shapes as
 * QPainterPaths and paint them through fill, stroke and fillGradient; these turn on antialiasing,
 * and fill and stroke leave their brush or pen set on the painter. Scalable designs go through
 * resizable, which fits a fixed canvas into a frame with applyResizingBehavior. Icons wrap the
 * drawings in StyleKitIconEngine, some kept in statics and some made per colour, and
 * YUpPainterScope gives callers the y-up flip.
 */
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include "toolkit/stylekit/StyleKitIconEngine.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace corvantis {

namespace {

// Components run from 0 to 1 and are narrowed to float for fromRgbF; alpha stays opaque.
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}
QColor grey(double w)
{
    return rgb(w, w, w);
}

// Blending towards black scales each component by (1 - fraction).
QColor blendedTowardsBlack(const QColor& color, double fraction)
{
    // Alpha is kept. Example: blending clearGradientStart's 0.968 by 0.02 keeps 0.98 of it, which
    // gives 0.94864.
    const double keep = 1.0 - fraction;
    return QColor::fromRgbF(float(color.redF() * keep), float(color.greenF() * keep),
                            float(color.blueF() * keep), color.alphaF());
}

QColor withSaturation(const QColor& color, double saturation)
{
    // Hue, value and alpha are kept. A grey reports hue -1, which fromHsvF reads as achromatic, so
    // a grey stays grey.
    return QColor::fromHsvF(color.hsvHueF(), float(saturation), color.valueF(), color.alphaF());
}

QColor withBrightness(const QColor& color, double brightness)
{
    // Sets the HSV value, which can brighten as well as darken: commandTitle's grey 0.432 at value
    // 0.5 becomes grey 0.5.
    return QColor::fromHsvF(color.hsvHueF(), color.hsvSaturationF(), float(brightness), color.alphaF());
}

// The platform's named greys.
const QColor kWhite = grey(1.0);
const QColor kBlack = grey(0.0);
const QColor kLightGray = grey(2.0 / 3.0);
const QColor kGray = grey(0.5);
const QColor kDarkGray = grey(1.0 / 3.0);
// Used as the border of the highlighted preset menu item.
const QColor kHighlightBlue = rgb(0, 0.569, 0.945);
// Deep enough for white text at 4.5:1; the lighter blue gives only about 3.3:1.
const QColor kRowSelectionBlue = rgb(0.039, 0.4, 0.8);

// Members are initialised in declaration order. Each derived colour (the gradient end, the frames,
// the command variants, the gradient stops) must therefore stay below the member it reads.
struct Palette {
    QColor selectionBlue = rgb(0.436, 0.767, 0.946);
    QColor clearGradientStart = grey(0.968);
    // Each component becomes 0.968 × 0.98 = 0.94864.
    QColor clearGradientEnd = blendedTowardsBlack(clearGradientStart, 0.02);
    QColor borderColor = grey(0.854);
    QColor darkerBorder = grey(0.752);
    QColor actionTableSelectionFill = rgb(0.789, 0.878, 0.95);
    QColor actionTableSelectionStroke = rgb(0.706, 0.839, 0.95);
    QColor actionTableTextMainColor = grey(0);
    QColor actionTableTextSecondaryColor = rgb(0.326, 0.325, 0.325);
    QColor actionTableTextMainColorSelected = grey(1);
    QColor actionTableTextSecondaryColorSelected = rgb(0.926, 0.926, 0.929);
    QColor color2 = grey(0.572);
    QColor darkModeBorderColor = grey(0.27);
    QColor darkModeDarkerBorderColor = grey(0.374);
    QColor actionGroupABackground = rgb(0.067, 0.522, 0.976);
    // Half of each component, so about 0.0335, 0.261 and 0.488.
    QColor actionGroupAFrame = blendedTowardsBlack(actionGroupABackground, 0.5);
    QColor actionGroupBBackground = rgb(0.353, 0.8, 0.486);
    QColor actionGroupBFrame = blendedTowardsBlack(actionGroupBBackground, 0.5);
    QColor actionGroupCBackground = rgb(0.925, 0.848, 0.476);
    // Saturation goes to 1 while hue and value stay, so the largest component stays 0.925 and the
    // smallest drops to 0.
    QColor actionGroupCFrame = withSaturation(actionGroupCBackground, 1.0);
    QColor actionGroupDBackground = rgb(0.992, 0.31, 0.357);
    // At the same hue and saturation, value 0.6 brings the largest component down from 0.992 to
    // 0.6 and scales the others in proportion.
    QColor actionGroupDFrame = withBrightness(actionGroupDBackground, 0.6);
    QColor slavedColor = rgb(0.508, 0.684, 0.699);
    QColor n10 = rgb(0.203, 0.222, 0.26);
    QColor n6 = rgb(0.226, 0.247, 0.29);
    QColor n4 = rgb(0.25, 0.273, 0.32);
    QColor n3 = rgb(0.265, 0.29, 0.34);
    QColor n2 = rgb(0.273, 0.299, 0.35);
    QColor n1 = rgb(0.289, 0.316, 0.37);
    QColor n0 = rgb(0.343, 0.375, 0.44);
    QColor commandTitle = grey(0.432);
    QColor commandByLine = withBrightness(commandTitle, 0.5);
    QColor commandSearchFieldInactive = grey(0.686);
    QColor commandSearchFieldActive = rgb(0.388, 0.894, 0.988);
    // A copy of the active search-field colour with alpha forced to 1. The lambda may read that
    // member because it is declared above, and so is already initialised.
    QColor commandHighlightedTitle = [this] {
        QColor color = commandSearchFieldActive;
        color.setAlphaF(1.0f);
        return color;
    }();
    // Each component is multiplied by 0.7.
    QColor commandHighlightedByLine = blendedTowardsBlack(commandHighlightedTitle, 0.3);
    QColor commandHighlightedButDisabled = withBrightness(commandHighlightedTitle, 0.7);
    QColor commandWindowBackgroundColor = rgb(0.682, 0.747, 0.877);
    // Three opaque stops. The middle one at 0.3 is the average of the two ends: (0.968 + 0.94864)
    // / 2 = 0.95832 per component.
    QGradientStops clearGradient = {
        {0.0, clearGradientStart},
        {0.3, QColor::fromRgbF((clearGradientStart.redF() + clearGradientEnd.redF()) / 2,
                               (clearGradientStart.greenF() + clearGradientEnd.greenF()) / 2,
                               (clearGradientStart.blueF() + clearGradientEnd.blueF()) / 2)},
        {1.0, clearGradientEnd}};
};

const Palette& palette()
{
    // Built once on the first call and kept until exit; every accessor below returns references
    // into it.
    static const Palette instance;
    return instance;
}

void prepare(QPainter& painter)
{
    // Set on every fill and stroke and never reset, so the hint stays on the caller's painter.
    painter.setRenderHint(QPainter::Antialiasing);
}

// An invalid colour keeps the painter's brush, as a missing colour keeps the context's fill.
void fill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    prepare(painter);
    // The colour set here remains the painter's brush after the call.
    if (color.isValid())
        painter.setBrush(color);
    painter.fillPath(path, painter.brush());
}

void fillRect(QPainter& painter, const QRectF& rect, const QColor& color)
{
    QPainterPath path;
    path.addRect(rect);
    fill(painter, path, color);
}

void stroke(QPainter& painter, const QPainterPath& path, const QColor& color, qreal width)
{
    prepare(painter);
    // Starts from the painter's current pen so that its other settings carry over. The colour is
    // replaced only when valid; width, flat caps and mitre joins are then set.
    QPen pen = painter.pen();
    if (color.isValid())
        pen.setColor(color);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // The pen is also left on the painter for the caller's later drawing.
    painter.setPen(pen);
    painter.strokePath(path, pen);
}

void strokeRect(QPainter& painter, const QRectF& rect, const QColor& color, qreal width)
{
    QPainterPath path;
    path.addRect(rect);
    stroke(painter, path, color, width);
}

// A gradient drawn into a path at an angle in degrees (0 runs left to right, 90 bottom to top), its
// ends on the path's bounds.
void fillGradient(QPainter& painter, const QPainterPath& path, const QGradientStops& stops,
                  qreal angleDegrees)
{
    prepare(painter);
    // At 90 degrees the direction is (0, 1), so halfLength is half the height and the gradient
    // runs from bottom centre to top centre in y-up terms. At 0 degrees it runs across the width.
    // At 45 degrees on a 10×20 box, halfLength = (0.707 × 10 + 0.707 × 20) / 2 ≈ 10.6.
    const QRectF bounds = path.boundingRect();
    const qreal radians = angleDegrees * std::numbers::pi / 180.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    const qreal halfLength =
        (std::abs(direction.x()) * bounds.width() + std::abs(direction.y()) * bounds.height()) / 2.0;
    QLinearGradient gradient(bounds.center() - direction * halfLength,
                             bounds.center() + direction * halfLength);
    gradient.setStops(stops);
    // The path is filled with the gradient directly, so the painter's brush is left as it was.
    painter.fillPath(path, gradient);
}

const QGradientStops& fieldGradient()
{
    // White at both ends, with grey 0.905 just past the middle; built once.
    static const QGradientStops stops = {{0.0, kWhite}, {0.51, grey(0.905)}, {1.0, kWhite}};
    return stops;
}

// An arc in the y-up system, counter-clockwise from one angle to the other in degrees, joined to the
// path's current point by a line.
void appendArc(QPainterPath& path, QPointF center, qreal radius, qreal startDegrees, qreal endDegrees)
{
    // The sweep is taken counter-clockwise. Start 270 and end 90 give -180, which is corrected to
    // 180. Equal angles give 0, an empty arc, and never a full turn.
    qreal sweep = endDegrees - startDegrees;
    if (sweep < 0)
        sweep += 360.0;
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    // Qt measures angles towards decreasing y; negating them reads them y-up.
    path.arcTo(box, -startDegrees, -sweep);
}

QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// The path is closed, so strokes also join at the first point.
QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath polylinePath(std::initializer_list<QPointF> points)
{
    // An open path, meant for strokes; an empty list gives an empty path.
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath roundedRectPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Glyph contours are combined under the non-zero rule, so each must run the right way: a contour running
// against the one around it cuts a hole.
qreal signedArea(const QPainterPath& path)
{
    // Applies the shoelace formula to the flattened polygon; a positive result means
    // counter-clockwise in y-up terms. Example: the square (0,0), (1,0), (1,1), (0,1) sums 0 + 1 +
    // 1 + 0 = 2, giving area 1. An empty polygon gives 0.
    const QPolygonF polygon = path.toFillPolygon();
    qreal area = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area / 2;
}

QPainterPath oriented(const QPainterPath& path, bool counterClockwise)
{
    // A zero area counts as clockwise, so such a path is reversed when counter-clockwise is asked
    // for.
    return (signedArea(path) > 0) == counterClockwise ? path : path.toReversed();
}

QPainterPath ellipsePath(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// A plus as one contour with round arm ends; `from` and `to` are the arms' outer ends on both axes.
QPainterPath plusContour(QPointF center, qreal from, qreal to, qreal thickness)
{
    // Only the distance between from and to matters, because the arms are centred on center.
    // Example from the plus square: from 3.89 and to 11.13 have midpoint 7.51, so lo = -3.62 and
    // hi = 3.62. Each round end's centre sits half the thickness inside its arm's tip.
    const qreal h = thickness / 2;
    const qreal cx = center.x();
    const qreal cy = center.y();
    const qreal lo = from - (from + to) / 2;
    const qreal hi = to - (from + to) / 2;
    QPainterPath path;
    // Starts at the lower-right inner corner and runs counter-clockwise in y-up terms through the
    // right arm's end, then the top, left and bottom ends. Each end is a half-circle of radius h,
    // joined to the next by lines through the inner corners.
    path.moveTo(cx + h, cy - h);
    appendArc(path, {cx + hi - h, cy}, h, 270, 90);
    path.lineTo(cx + h, cy + h);
    appendArc(path, {cx, cy + hi - h}, h, 0, 180);
    path.lineTo(cx - h, cy + h);
    appendArc(path, {cx + lo + h, cy}, h, 90, 270);
    path.lineTo(cx - h, cy - h);
    appendArc(path, {cx, cy + lo + h}, h, 180, 360);
    path.closeSubpath();
    return path;
}

// A square whose corners curve continuously: each corner is one cubic over `extent` of both sides, split
// in two halves.
QPainterPath continuousSquare(const QRectF& rect, qreal extent)
{
    // Each corner's curve starts and ends at a distance of extent along its two sides, and both
    // control points sit a quarter of extent from the corner. The rect needs positive width and
    // height, because the side lengths divide the direction vectors.
    const qreal k = extent;
    const qreal pull = 0.25 * k;
    const QPointF corners[4] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    QPainterPath path;
    for (int i = 0; i < 4; ++i) {
        const QPointF corner = corners[i];
        const QPointF previous = corners[(i + 3) % 4];
        const QPointF next = corners[(i + 1) % 4];
        const QPointF toPrevious = (previous - corner) / QLineF(corner, previous).length();
        const QPointF toNext = (next - corner) / QLineF(corner, next).length();
        const QPointF p0 = corner + toPrevious * k;
        const QPointF p1 = corner + toPrevious * pull;
        const QPointF p2 = corner + toNext * pull;
        const QPointF p3 = corner + toNext * k;
        // de Casteljau at one half.
        const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
        const QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
        // The first corner starts the path, and each later one draws the straight side from the
        // previous corner's end. The direction of travel is left to callers, who pass the result
        // through oriented.
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.cubicTo(a, d, m);
        path.cubicTo(e, c, p3);
    }
    path.closeSubpath();
    return path;
}

// A gear outline: teeth with flat tips and straight flanks, roots following the root circle, fitted
// to the given extents.
QPainterPath gearOutline(const QRectF& extents, qreal tipRadius, qreal rootRadius, int teeth,
                         qreal phaseDegrees)
{
    // With 8 teeth the pitch is 45 degrees. Tips span ±9.45 degrees and roots ±13.95 degrees
    // around each tooth's angle, so the flanks taper and each gap follows 45 − 27.9 = 17.1 degrees
    // of the root circle.
    const qreal pitch = 360.0 / teeth;
    const qreal tipHalf = pitch * 0.21;
    const qreal rootHalf = pitch * 0.31;
    const auto at = [](qreal radius, qreal degrees) {
        const qreal r = degrees * std::numbers::pi / 180.0;
        return QPointF(radius * std::cos(r), radius * std::sin(r));
    };
    QPainterPath path;
    for (int i = 0; i < teeth; ++i) {
        const qreal angle = phaseDegrees + i * pitch;
        // The first tooth starts at its left root point; each later tooth first follows the root
        // arc across the gap from the previous tooth.
        if (i == 0)
            path.moveTo(at(rootRadius, angle - rootHalf));
        else
            appendArc(path, {0, 0}, rootRadius, angle - pitch + rootHalf, angle - rootHalf);
        path.lineTo(at(tipRadius, angle - tipHalf));
        path.lineTo(at(tipRadius, angle + tipHalf));
        path.lineTo(at(rootRadius, angle + rootHalf));
    }
    // Closes the last gap. For 8 teeth at phase 0 it runs from 328.95, the last tooth's right root
    // point, to 346.05, just before the first tooth. Adding 360 to both angles leaves the sweep
    // unchanged.
    appendArc(path, {0, 0}, rootRadius, phaseDegrees - pitch + rootHalf + 360.0,
              phaseDegrees - rootHalf + 360.0);
    path.closeSubpath();
    // The outline is scaled to fill extents on each axis, so the radii set only the shape and not
    // the size.
    const QRectF bounds = path.boundingRect();
    QTransform fit;
    // QTransform applies the last added step first: a point is moved by minus the bounds' corner,
    // then scaled, then moved to the extents' corner.
    fit.translate(extents.x(), extents.y());
    fit.scale(extents.width() / bounds.width(), extents.height() / bounds.height());
    fit.translate(-bounds.x(), -bounds.y());
    // Made counter-clockwise so that a clockwise hole cancels it under the winding rule.
    return oriented(fit.map(path), true);
}

QPainterPath gearWithHole(const QRectF& extents, qreal tipRadius, qreal rootRadius, const QRectF& hole)
{
    QPainterPath path = gearOutline(extents, tipRadius, rootRadius, 8, 0);
    // The clockwise hole brings the winding count inside it to 0, so that area stays empty.
    path.addPath(oriented(ellipsePath(hole), false));
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Runs a design of the given canvas size inside `frame` by the resizing rule, state saved around it.
template <typename Draw>
void resizable(QPainter& painter, const QRectF& frame, ResizingBehavior behavior, QSizeF canvas, Draw draw)
{
    // Example: AspectFit of a 14×20 canvas into a 28×20 frame gives scales 2 and 1, both set to 1.
    // The result is a 14×20 rect moved to x = (28 − 14) / 2 = 7.
    const QRectF resized =
        CVTSVersion10StyleKit::applyResizingBehavior(behavior, QRectF(QPointF(0, 0), canvas), frame);
    // A frame of no width or height shrinks the drawing to nothing.
    if (resized.width() == 0 || resized.height() == 0)
        return;
    // Save and restore also undo the brush and pen that fill and stroke leave set.
    painter.save();
    painter.translate(resized.x(), resized.y());
    painter.scale(resized.width() / canvas.width(), resized.height() / canvas.height());
    draw();
    painter.restore();
}

void drawStepper(QPainter& painter, qreal x0, qreal y0, qreal height, qreal width, bool gradient,
                 const QColor& outline, const QColor& chevrons, bool highlighted)
{
    // In y-up terms, (x0, y0) is the body's lower-left corner. The body is 14 wide with both right
    // corners rounded by 3, and width is the stroke width.
    QPainterPath shape;
    shape.moveTo(x0, y0);
    appendArc(shape, {x0 + 11, y0 + 3}, 3, 270, 360);
    appendArc(shape, {x0 + 11, y0 + height - 3}, 3, 0, 90);
    shape.lineTo(x0, y0 + height);
    shape.closeSubpath();
    // Only the light variants pass gradient; the dark variants leave the body unfilled.
    if (gradient)
        fillGradient(painter, shape, fieldGradient(), 90);
    stroke(painter, shape, outline, width);
    // Solid arrows, as large as a spin box's: thin chevrons looked lost beside them.
    const QPainterPath up = polygonPath({{4, 18}, {7.5, 21.5}, {11, 18}});
    const QPainterPath down = polygonPath({{4, 12}, {7.5, 8.5}, {11, 12}});
    const QColor arrows = highlighted ? palette().selectionBlue : chevrons;
    for (const QPainterPath& arrow : {up, down}) {
        // Each arrow is filled, then stroked 1 wide in the same colour, which grows it by half a
        // pixel all round.
        fill(painter, arrow, arrows);
        stroke(painter, arrow, arrows, 1);
    }
}

void drawFieldBit(QPainter& painter, const QRectF& rect, qreal width, bool gradient, const QColor& outline)
{
    const QPainterPath shape = rectPath(rect);
    if (gradient)
        fillGradient(painter, shape, fieldGradient(), 90);
    stroke(painter, shape, outline, width);
}

// A box with only its top-left corner rounded by 9.
QPainterPath topLeftRoundedBox(const QRectF& box)
{
    // In y-up terms the path runs from the lower-left corner along the bottom and up the right
    // side. It then comes back along the top and rounds the top-left with an arc centred 9 in from
    // that corner. The box must be at least 9 wide and 9 high for the arc to fit.
    QPainterPath path;
    path.moveTo(box.x(), box.y());
    path.lineTo(box.x() + box.width(), box.y());
    path.lineTo(box.x() + box.width(), box.y() + box.height());
    appendArc(path, {box.x() + 9, box.y() + box.height() - 9}, 9, 90, 180);
    path.closeSubpath();
    return path;
}

void placePresetSymbol(QPainter& painter, const QRectF& box, bool upsideDown, bool selected)
{
    // The clip keeps the symbol inside its box. Upside down maps y to 20 − y within the box, so 0
    // and 20 swap.
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.translate(box.x(), box.y());
    if (upsideDown) {
        painter.translate(0, 20);
        painter.scale(1, -1);
    }
    // The canvas equals the symbol's own 20×20, so Stretch scales by 1 and applyResizingBehavior
    // returns it unchanged.
    const QRectF canvas(0, 0, 20, 20);
    if (selected)
        CVTSVersion10StyleKit::drawPresetSymbolSelectedWithFrame(painter, canvas, ResizingBehavior::Stretch);
    else
        CVTSVersion10StyleKit::drawPresetSymbolWithFrame(painter, canvas, ResizingBehavior::Stretch);
    painter.restore();
}

QRectF presetMenuItemRect(const QRectF& f)
{
    // One pixel in on every side.
    return {f.x() + 1, f.y() + 1, f.width() - 2, f.height() - 2};
}
QRectF presetMenuSymbolBox(const QRectF& f)
{
    // A 20×20 box 3 in from the left and 2 below the frame's top in y-up terms; for a frame 30
    // high it spans y + 8 to y + 28.
    return {f.x() + 3, f.y() + f.height() - 22, 20, 20};
}

void drawCube(QPainter& painter, const QColor& color)
{
    // Three quadrilateral faces filled one by one in the same colour; the spaces the coordinates
    // leave between them draw the cube's edges.
    for (const auto& face : {polygonPath({{3.04, 14.63}, {9.49, 12.42}, {15.88, 14.65}, {9.49, 16.82}}),
                             polygonPath({{2, 13.85}, {8.94, 11.45}, {8.94, 3}, {2, 5.7}}),
                             polygonPath({{10.03, 11.54}, {16.99, 13.85}, {17, 5.67}, {10.05, 3}})}) {
        // Each face is one simple convex contour, so the odd-even rule fills it exactly as winding
        // would.
        QPainterPath evenOdd = face;
        evenOdd.setFillRule(Qt::OddEvenFill);
        fill(painter, evenOdd, color);
    }
}

const QColor& glyphColor()
{
    // Black at 85 percent opacity for glyph fills, made once.
    static const QColor color = QColor::fromRgbF(0, 0, 0, 0.85f);
    return color;
}

void fillGlyph(QPainter& painter, QPainterPath path)
{
    // Uses the winding rule, so the contour directions set by oriented decide which regions become
    // holes.
    path.setFillRule(Qt::WindingFill);
    fill(painter, path, glyphColor());
}

// A ring between two contours with a plus inside that is filled again.
QPainterPath ringWithPlus(const QPainterPath& outer, const QPainterPath& inner, const QPainterPath& plus)
{
    // Winding counts: the ring between outer and inner is 1 and filled, the area inside the inner
    // contour is 1 − 1 = 0 and empty, and the plus brings its area back to 1, so it is filled.
    QPainterPath path = oriented(outer, true);
    path.addPath(oriented(inner, false));
    path.addPath(oriented(plus, true));
    return path;
}

QPainterPath shapeWithCutOut(const QPainterPath& outer, const QPainterPath& cut)
{
    // The outer contour counts 1 and the cut −1, so the cut shows as a hole.
    QPainterPath path = oriented(outer, true);
    path.addPath(oriented(cut, false));
    return path;
}

void drawFilterOnShapes(QPainter& painter, const QColor& color)
{
    fillRect(painter, {9, 6, 2, 8}, color);
    fill(painter, polygonPath({{10, 10.5}, {15.2, 6}, {4.8, 6}}), color);
}

void drawTray(QPainter& painter, const QColor& color)
{
    // A 10×2 base with a 2×4 post at each end, rising from y 5 to 9.
    fillRect(painter, {5, 5, 10, 2}, color);
    fillRect(painter, {3, 5, 2, 4}, color);
    fillRect(painter, {15, 5, 2, 4}, color);
}

using IconDrawing = std::function<void(QPainter&)>;

QIcon makeIcon(QSizeF size, bool flipped, IconDrawing draw)
{
    // QIcon takes ownership of the engine, and the drawing is moved into it.
    return QIcon(new StyleKitIconEngine(size, flipped, std::move(draw)));
}

} // namespace

namespace CVTSVersion10StyleKit {

const QColor& selectionBlue()
{
    // Each accessor returns a reference into the single Palette, valid until exit.
    return palette().selectionBlue;
}
const QColor& clearGradientStart()
{
    return palette().clearGradientStart;
}
const QColor& clearGradientEnd()
{
    return palette().clearGradientEnd;
}
const QColor& borderColor()
{
    return palette().borderColor;
}
const QColor& darkerBorder()
{
    return palette().darkerBorder;
}
const QColor& actionTableSelectionFill()
{
    return palette().actionTableSelectionFill;
}
const QColor& actionTableSelectionStroke()
{
    return palette().actionTableSelectionStroke;
}
const QColor& actionTableTextMainColor()
{
    return palette().actionTableTextMainColor;
}
const QColor& actionTableTextSecondaryColor()
{
    return palette().actionTableTextSecondaryColor;
}
const QColor& actionTableTextMainColorSelected()
{
    return palette().actionTableTextMainColorSelected;
}
const QColor& actionTableTextSecondaryColorSelected()
{
    return palette().actionTableTextSecondaryColorSelected;
}
const QColor& color2()
{
    return palette().color2;
}
const QColor& darkModeBorderColor()
{
    return palette().darkModeBorderColor;
}
const QColor& darkModeDarkerBorderColor()
{
    return palette().darkModeDarkerBorderColor;
}
const QColor& actionGroupABackground()
{
    return palette().actionGroupABackground;
}
const QColor& actionGroupAFrame()
{
    return palette().actionGroupAFrame;
}
const QColor& actionGroupBBackground()
{
    return palette().actionGroupBBackground;
}
const QColor& actionGroupBFrame()
{
    return palette().actionGroupBFrame;
}
const QColor& actionGroupCBackground()
{
    return palette().actionGroupCBackground;
}
const QColor& actionGroupCFrame()
{
    return palette().actionGroupCFrame;
}
const QColor& actionGroupDBackground()
{
    return palette().actionGroupDBackground;
}
const QColor& actionGroupDFrame()
{
    return palette().actionGroupDFrame;
}
const QColor& slavedColor()
{
    return palette().slavedColor;
}
const QColor& n10()
{
    return palette().n10;
}
const QColor& n6()
{
    return palette().n6;
}
const QColor& n4()
{
    return palette().n4;
}
const QColor& n3()
{
    return palette().n3;
}
const QColor& n2()
{
    return palette().n2;
}
const QColor& n1()
{
    return palette().n1;
}
const QColor& n0()
{
    return palette().n0;
}
const QColor& commandTitle()
{
    return palette().commandTitle;
}
const QColor& commandByLine()
{
    return palette().commandByLine;
}
const QColor& commandSearchFieldInactive()
{
    return palette().commandSearchFieldInactive;
}
const QColor& commandSearchFieldActive()
{
    return palette().commandSearchFieldActive;
}
const QColor& commandHighlightedTitle()
{
    return palette().commandHighlightedTitle;
}
const QColor& commandHighlightedByLine()
{
    return palette().commandHighlightedByLine;
}
const QColor& commandHighlightedButDisabled()
{
    return palette().commandHighlightedButDisabled;
}
const QColor& commandWindowBackgroundColor()
{
    return palette().commandWindowBackgroundColor;
}
const QGradientStops& clearGradient()
{
    return palette().clearGradient;
}

QRectF applyResizingBehavior(ResizingBehavior behavior, const QRectF& rect, const QRectF& target)
{
    // Compares all four numbers exactly.
    const auto same = [](const QRectF& a, const QRectF& b) {
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
    };
    // A frame equal to the rect, or the 0×0 frame at the origin, returns the rect unscaled. Any
    // other frame with zero width or height gives a zero scale on that axis, and resizable then
    // skips the drawing.
    if (same(rect, target) || same(target, QRectF(0, 0, 0, 0)))
        return rect;
    // Absolute ratios, so a frame of negative size scales like its positive counterpart. Stretch
    // falls to the default case and keeps both scales.
    qreal sx = std::abs(target.width() / rect.width());
    qreal sy = std::abs(target.height() / rect.height());
    switch (behavior) {
    case ResizingBehavior::AspectFit:
        // Example: a 20×20 canvas into a 40×30 frame gives sx 2 and sy 1.5. AspectFit takes 1.5
        // for a 30×30 result; AspectFill takes 2 for 40×40.
        sx = sy = std::min(sx, sy);
        break;
    case ResizingBehavior::AspectFill:
        sx = sy = std::max(sx, sy);
        break;
    case ResizingBehavior::Center:
        sx = sy = 1;
        break;
    default:
        break;
    }
    QRectF result = rect.normalized();
    result.setWidth(result.width() * sx);
    result.setHeight(result.height() * sy);
    // The result is centred in the target, so a larger result overflows evenly: the 40×40 above is
    // moved to y = (30 − 40) / 2 = −5.
    result.moveTo(target.x() + (target.width() - result.width()) * 0.5,
                  target.y() + (target.height() - result.height()) * 0.5);
    return result;
}

void drawStepperWithHighlighted(QPainter& painter, bool highlighted)
{
    // Standard variants draw 1-wide strokes at half-pixel offsets so lines fall on pixel centres.
    // Retina variants use 0.5-wide strokes at quarter offsets and a height of 20.5.
    drawStepper(painter, 0.5, 4.5, 21, 1, true, kLightGray, kBlack, highlighted);
}

void drawRetinaStepperWithHighlighted(QPainter& painter, bool highlighted)
{
    drawStepper(painter, 0.25, 4.75, 20.5, 0.5, true, kLightGray, kBlack, highlighted);
}

void drawStepperInDarkModeWithHighlighted(QPainter& painter, bool highlighted)
{
    // Dark variants skip the gradient and use grey outlines with light grey arrows.
    drawStepper(painter, 0.5, 4.5, 21, 1, false, kGray, kLightGray, highlighted);
}

void drawRetinaStepperInDarkModeWithHighlighted(QPainter& painter, bool highlighted)
{
    drawStepper(painter, 0.25, 4.75, 20.5, 0.5, false, kGray, kLightGray, highlighted);
}

void drawMiddleBit(QPainter& painter)
{
    // A 34×21 field piece; the right-border variants are 33 wide.
    drawFieldBit(painter, {0.5, 0.5, 34, 21}, 1, true, kLightGray);
}
void drawRetinaMiddleBit(QPainter& painter)
{
    drawFieldBit(painter, {0.25, 0.75, 34, 20.5}, 0.5, true, kLightGray);
}
void drawMiddleBitWithRightBorder(QPainter& painter)
{
    drawFieldBit(painter, {0.5, 0.5, 33, 21}, 1, true, kLightGray);
}
void drawRetinaMiddleBitWithRightBorder(QPainter& painter)
{
    drawFieldBit(painter, {0.25, 0.75, 33, 20.5}, 0.5, true, kLightGray);
}
void drawMiddleBitInDarkMode(QPainter& painter)
{
    drawFieldBit(painter, {0.5, 0.5, 34, 21}, 1, false, kGray);
}
void drawRetinaMiddleBitInDarkMode(QPainter& painter)
{
    drawFieldBit(painter, {0.25, 0.75, 34, 20.5}, 0.5, false, kGray);
}
void drawMiddleBitWithRightBorderInDarkMode(QPainter& painter)
{
    drawFieldBit(painter, {0.5, 0.5, 33, 21}, 1, false, kGray);
}
void drawRetinaMiddleBitWithRightBorderInDarkMode(QPainter& painter)
{
    drawFieldBit(painter, {0.25, 0.75, 33, 20.5}, 0.5, false, kGray);
}

void drawPreviewTableBackgroundWithFrame(QPainter& painter, const QRectF& frame)
{
    fillRect(painter, frame, kWhite);
}
void drawPreviewTableBackgroundInDarkModeWithFrame(QPainter&, const QRectF&) {}

void drawCategoryAndActionRectWithFrame(QPainter& painter, const QRectF& frame)
{
    fillRect(painter, frame, grey(0.92));
}
void drawCategoryAndActionRectInDarkModeWithFrame(QPainter&, const QRectF&) {}

void drawMultiStepControllerWithFrame(QPainter& painter, const QRectF& frame)
{
    fillRect(painter, frame, grey(0.92));
    // Adds a one-pixel line in the border colour along the frame's top in y-up terms, at y +
    // height − 1.
    fillRect(painter, {frame.x(), frame.y() + frame.height() - 1, frame.width(), 1}, palette().borderColor);
}
void drawMultiStepControllerInDarkModeWithFrame(QPainter&, const QRectF&) {}

void drawGearRectWithFrame(QPainter& painter, const QRectF& frame)
{
    // A 1-wide stroke is centred on each edge. Moving the rect half a pixel down and left, and
    // making it one pixel wider at the same height, puts the left, right and bottom lines just
    // outside the frame and only the top line inside it.
    const QRectF rect(frame.x() - 0.5, frame.y() - 0.5, frame.width() + 1, frame.height());
    fillRect(painter, rect, grey(0.92));
    strokeRect(painter, rect, palette().borderColor, 1);
}
void drawGearRectInDarkModeWithFrame(QPainter& painter, const QRectF& frame)
{
    // Same border placement as the light variant, without the fill.
    strokeRect(painter, {frame.x() - 0.5, frame.y() - 0.5, frame.width() + 1, frame.height()},
               palette().darkModeBorderColor, 1);
}

void drawBottomRectWithFrame(QPainter& painter, const QRectF& frame)
{
    // Widening by one pixel on each side puts the left and right lines outside the frame. The top
    // and bottom lines sit on the frame's edges and fall half inside.
    const QRectF rect(frame.x() - 1, frame.y(), frame.width() + 2, frame.height());
    fillRect(painter, rect, grey(0.912));
    strokeRect(painter, rect, palette().darkerBorder, 1);
}
void drawBottomRectInDarkModeWithFrame(QPainter& painter, const QRectF& frame)
{
    strokeRect(painter, {frame.x() - 0.5, frame.y() + 0.5, frame.width() + 2, frame.height()},
               palette().darkModeDarkerBorderColor, 1);
}

void drawStackedViewWithFrame(QPainter& painter, const QRectF& frame)
{
    // With these offsets only the right line, at x + width − 0.5, falls inside the frame; the
    // left, bottom and top lines fall outside.
    const QRectF rect(frame.x() - 0.5, frame.y() - 0.5, frame.width(), frame.height() + 1);
    fillRect(painter, rect, grey(0.968));
    strokeRect(painter, rect, palette().borderColor, 1);
}
void drawStackedViewInDarkModeWithFrame(QPainter& painter, const QRectF& frame)
{
    strokeRect(painter, {frame.x() - 0.5, frame.y() - 0.5, frame.width(), frame.height() + 1},
               palette().darkModeBorderColor, 1);
}

void drawProcessRectWithFrame(QPainter& painter, const QRectF& frame)
{
    // With these offsets the right and top lines fall inside the frame, and the left and bottom
    // lines fall outside.
    const QRectF rect(frame.x() - 0.5, frame.y() - 0.5, frame.width(), frame.height());
    fillRect(painter, rect, grey(0.92));
    strokeRect(painter, rect, palette().borderColor, 1);
}
void drawProcessRectInDarkModeWithFrame(QPainter&, const QRectF&) {}

void drawPreviewPaneRectWithFrame(QPainter& painter, const QRectF& frame)
{
    fillRect(painter, frame, grey(0.968));
}
void drawPreviewPaneRectInDarkModeWithFrame(QPainter&, const QRectF&) {}

void drawMultiStepContainerViewWithFrame(QPainter&, const QRectF&) {}
void drawMultiStepContainerViewInDarkModeWithFrame(QPainter&, const QRectF&) {}

void drawActionTableRowWithFrame(QPainter& painter, const QRectF& frame, const QColor& paramColorBackground,
                                 const QColor& paramColorFrame, bool highlighted)
{
    // When highlighted, the fill runs from 7 in to 2 short of the right edge and covers all but
    // the bottom 2 pixels. The 4-wide colour strip 2 in from the left is drawn either way.
    if (highlighted)
        fillRect(painter, {frame.x() + 7, frame.y() + 2, frame.width() - 9, frame.height() - 2},
                 paramColorBackground);
    fillRect(painter, {frame.x() + 2, frame.y() + 2, 4, frame.height() - 2}, paramColorFrame);
}

void drawPreviewTableRowWithFrame(QPainter& painter, const QRectF& frame, bool highlighted)
{
    // Rows that are not highlighted draw nothing.
    if (!highlighted)
        return;
    // Three stops of one colour: a flat blue drawn the way the other gradients are.
    fillGradient(painter, rectPath(frame),
                 {{0.0, kRowSelectionBlue}, {0.51, kRowSelectionBlue}, {1.0, kRowSelectionBlue}}, -90);
}

void drawActionTableRowInDarkModeWithFrame(QPainter& painter, const QRectF& frame, bool highlighted)
{
    // Draws the preview table's selection; no parameter colours are used.
    drawPreviewTableRowWithFrame(painter, frame, highlighted);
}

void drawFilterTableRowSelectedWithFrame(QPainter& painter, const QRectF& frame,
                                         const QColor& paramColorBackground, const QColor& paramColorFrame)
{
    // Inset 2 on the left, right and bottom and 1 at the top in y-up terms, with the top-left
    // corner rounded.
    const QPainterPath path =
        topLeftRoundedBox({frame.x() + 2, frame.y() + 2, frame.width() - 4, frame.height() - 3});
    fill(painter, path, paramColorBackground);
    stroke(painter, path, paramColorFrame, 1);
}

void drawFilterTableRowNotSelectedWithParamColorFrame(QPainter& painter, const QColor& paramColorFrame,
                                                      double height, const QRectF& theFrame)
{
    const QRectF& f = theFrame;
    const qreal maxY = f.y() + f.height();
    // A 4-wide strip from 2 above the frame's bottom up to where the band of the given height
    // begins.
    fillRect(painter, {f.x() + 2, f.y() + 2, 4, f.height() - height - 2}, paramColorFrame);

    painter.save();
    // The fillet sits in the corner between the strip's right side, at x + 6, and the band's
    // underside.
    painter.translate(f.x() + 6, maxY - height - 9);
    QPainterPath fillet;
    fillet.moveTo(0, 0);
    fillet.lineTo(0, 9);
    fillet.lineTo(9, 9);
    // The curve's control points lie 4.97 from its ends along the tangents, 0.552 of the radius 9,
    // the usual cubic approximation of a quarter circle. The wedge between the curve and the
    // corner at (0, 9) is filled, so the strip and the band meet in a curve.
    fillet.cubicTo(4.03, 9, 0, 4.97, 0, 0);
    fillet.closeSubpath();
    fill(painter, fillet, paramColorFrame);
    painter.restore();

    // The band covers the top height pixels of the frame, starting at x + 2 and spanning the
    // frame's width, with its top-left rounded by 9.
    fill(painter, topLeftRoundedBox({f.x() + 2, maxY - height, f.width(), height}), paramColorFrame);
}

void drawAndOrWritingWithFrame(QPainter& painter, const QRectF& frame, const QString& conditionalOperatorName)
{
    painter.save();
    prepare(painter);
    // Moves the origin 5.5 in from the left at about mid-height, then turns the axes by the given
    // radians converted to degrees. The 63.96×9 text box is centred on that point.
    painter.translate(frame.x() + 5.5, frame.y() + frame.height() * 0.50017);
    painter.rotate(1.5666075365901102 * 180.0 / std::numbers::pi);
    const QRectF box(-31.98, -4.5, 63.96, 9);

    QFont font = QGuiApplication::font();
    font.setPixelSize(9); // the mini control size of the font table
    const QFontMetricsF metrics(font);
    // A null name measures 0 and draws nothing; an empty but non-null string is still measured and
    // passed to drawText.
    const qreal textHeight =
        conditionalOperatorName.isNull()
            ? 0.0
            : metrics
                  .boundingRect(QRectF(0, 0, box.width(), box.height()), Qt::AlignHCenter | Qt::TextWordWrap,
                                conditionalOperatorName)
                  .height();
    // Centred vertically in the 9-high box and shifted by half a pixel.
    const QRectF textRect(box.x(), box.y() + (box.height() - textHeight) / 2 + 0.5, box.width(), textHeight);

    // A second save, so the clip and flip end before the outer rotation does; the two restores
    // below pair with the two saves.
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    if (!conditionalOperatorName.isNull()) {
        // Text is laid out y-down: flip locally, which mirrors the text box about the baseline axis.
        painter.scale(1, -1);
        painter.setFont(font);
        painter.setPen(kLightGray);
        // Mirrors the rect about y = 0 to match the flip, so y becomes −(y + height). Example: a
        // 9-high rect at y −4 becomes one at −5, spanning −5 to 4.
        const QRectF flipped(textRect.x(), -(textRect.y() + textRect.height()), textRect.width(),
                             textRect.height());
        painter.drawText(flipped, Qt::AlignHCenter | Qt::TextWordWrap, conditionalOperatorName);
    }
    painter.restore();
    painter.restore();
}

void drawPresetTableViewCellWithFrame(QPainter& painter, const QRectF& frame)
{
    // Table cells draw the symbol upside down in a 20×20 box 3 in from the left and 4 up.
    placePresetSymbol(painter, {frame.x() + 3, frame.y() + 4, 20, 20}, true, false);
}

void drawPresetTableViewCellSelectedWithFrame(QPainter& painter, const QRectF& frame)
{
    // The selected name is white: on the lighter selection blue it would read at about 2:1.
    fillRect(painter, {frame.x() + 1, frame.y() + 1, frame.width() - 2, frame.height() - 2},
             kRowSelectionBlue);
    placePresetSymbol(painter, {frame.x() + 3, frame.y() + 4, 20, 20}, true, true);
}

void drawPresetMenuItemWithFrame(QPainter& painter, const QRectF& frame)
{
    const QRectF rect = presetMenuItemRect(frame);
    // Menu items draw the symbol right way up; the dark variant draws only the border.
    fillRect(painter, rect, grey(0.912));
    strokeRect(painter, rect, palette().darkerBorder, 1);
    placePresetSymbol(painter, presetMenuSymbolBox(frame), false, false);
}

void drawPresetMenuItemHighlightedWithFrame(QPainter& painter, const QRectF& frame)
{
    const QRectF rect = presetMenuItemRect(frame);
    // Highlighted items are filled with the selection blue, bordered in kHighlightBlue, and show
    // the white selected symbol.
    fillRect(painter, rect, palette().selectionBlue);
    strokeRect(painter, rect, kHighlightBlue, 1);
    placePresetSymbol(painter, presetMenuSymbolBox(frame), false, true);
}

void drawPresetMenuItemDarkModeWithFrame(QPainter& painter, const QRectF& frame)
{
    strokeRect(painter, presetMenuItemRect(frame), kDarkGray, 1);
    placePresetSymbol(painter, presetMenuSymbolBox(frame), false, false);
}

void drawSeparatorWithFrame(QPainter& painter, const QRectF& frame)
{
    // Both colours are grey 0.8 and only alpha changes: 0 at the ends and 0.3 from 0.24 to 0.76.
    // The gradient runs left to right over a one-pixel line along the frame's bottom in y-up
    // terms.
    const QColor clear = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.0f);
    const QColor faint = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.3f);
    fillGradient(painter, rectPath({frame.x(), frame.y(), frame.width(), 1}),
                 {{0.0, clear}, {0.24, faint}, {0.76, faint}, {1.0, clear}}, 0);
}

void drawLineThroughTabsWithFrame(QPainter& painter, const QRectF& frame)
{
    // A one-pixel line at y + height − 6, inset 2 at each end.
    fillRect(painter, {frame.x() + 2, frame.y() + frame.height() - 6, frame.width() - 4, 1}, grey(0.837));
}

void drawRoundedRectangleViewWithFrame(QPainter& painter, const QRectF& frame)
{
    // Inset 1 on three sides and 2 at the top in y-up terms; the dark variant insets 1 everywhere
    // and draws only the border.
    const QPainterPath path =
        roundedRectPath({frame.x() + 1, frame.y() + 1, frame.width() - 2, frame.height() - 3}, 8);
    fill(painter, path, grey(0.92));
    stroke(painter, path, palette().borderColor, 1);
}

void drawRoundedRectangleViewDarkWithFrame(QPainter& painter, const QRectF& frame)
{
    stroke(painter, roundedRectPath({frame.x() + 1, frame.y() + 1, frame.width() - 2, frame.height() - 2}, 8),
           palette().darkModeBorderColor, 1);
}

void drawFilterResultTopWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    // Each filter-result piece draws its vertical line at x 1 to 2. The top and middle pieces add
    // a 6-long tick at y 10, and the middle piece's line runs the full 20 height.
    resizable(painter, frame, resizing, {11, 20}, [&] {
        fillRect(painter, {1, 0, 1, 11}, kLightGray);
        fillRect(painter, {2, 10, 6, 1}, kLightGray);
    });
}
void drawFilterResultTop(QPainter& painter)
{
    // The parameterless forms draw at canvas size: the frame equals the canvas, so the scale is 1.
    drawFilterResultTopWithFrame(painter, {0, 0, 11, 20}, ResizingBehavior::AspectFit);
}

void drawFilterResultMiddleWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {11, 20}, [&] {
        fillRect(painter, {1, 0, 1, 20}, kLightGray);
        fillRect(painter, {2, 10, 6, 1}, kLightGray);
    });
}
void drawFilterResultMiddle(QPainter& painter)
{
    drawFilterResultMiddleWithFrame(painter, {0, 0, 11, 20}, ResizingBehavior::AspectFit);
}

void drawFilterResultBottomWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {25, 20}, [&] {
        // Its line runs from y 9 to 21 and turns right along y 9 to 10 into the arrowhead.
        fillRect(painter, {1, 9, 1, 12}, kLightGray);
        fillRect(painter, {1, 9, 14, 1}, kLightGray);
        painter.save();
        // rotate(−90) maps (x, y) to (y, −x), so the tip (0, 4.71) lands at (4.71, 0), and at
        // (19.5, 9.5) after the move. The arrowhead therefore points along +x, centred on the
        // line.
        painter.translate(14.79, 9.5);
        painter.rotate(-90);
        fill(painter, polygonPath({{0, 4.71}, {3.03, 0.21}, {-3.03, 0.21}}), kLightGray);
        painter.restore();
    });
}
void drawFilterResultBottom(QPainter& painter)
{
    drawFilterResultBottomWithFrame(painter, {0, 0, 25, 20}, ResizingBehavior::AspectFit);
}

void drawFilterResultOKImageWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {14, 20}, [&] {
        // A 12-wide disc with a 1.5-wide white tick stroked over it.
        fill(painter, ellipsePath({1, 3, 12, 12}), rgb(0.431, 0.795, 0.561));
        stroke(painter, polylinePath({{4.5, 8.5}, {6.5, 6.5}, {10.5, 11.5}}), kWhite, 1.5);
    });
}
void drawFilterResultOKImage(QPainter& painter)
{
    drawFilterResultOKImageWithFrame(painter, {0, 0, 14, 20}, ResizingBehavior::AspectFit);
}

void drawFilterResultNotOKImageWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {14, 20}, [&] {
        fill(painter, ellipsePath({1, 3, 12, 12}), rgb(0.906, 0.544, 0.544));
        // Two white strokes crossing at (7, 9), the disc's centre.
        stroke(painter, polylinePath({{4, 6}, {10, 12}}), kWhite, 1);
        stroke(painter, polylinePath({{10, 6}, {4, 12}}), kWhite, 1);
    });
}
void drawFilterResultNotOKImage(QPainter& painter)
{
    drawFilterResultNotOKImageWithFrame(painter, {0, 0, 14, 20}, ResizingBehavior::AspectFit);
}

void drawPresetSymbolWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    // The cube in selection blue; the selected variant draws it in white.
    resizable(painter, frame, resizing, {20, 20}, [&] { drawCube(painter, palette().selectionBlue); });
}
void drawPresetSymbol(QPainter& painter)
{
    drawPresetSymbolWithFrame(painter, {0, 0, 20, 20}, ResizingBehavior::AspectFit);
}

void drawPresetSymbolSelectedWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {20, 20}, [&] { drawCube(painter, kWhite); });
}
void drawPresetSymbolSelected(QPainter& painter)
{
    drawPresetSymbolSelectedWithFrame(painter, {0, 0, 20, 20}, ResizingBehavior::AspectFit);
}

void drawActionSymbolWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing,
                               const QColor& tint)
{
    // Each rotated bar is drawn between save and restore so its rotation does not carry over into
    // the next shape.
    resizable(painter, frame, resizing, {180, 180}, [&] {
        fill(painter, roundedRectPath({32, 82, 16, 16}, 8), tint);
        fill(painter, roundedRectPath({54, 82, 16, 16}, 8), tint);
        fill(painter, roundedRectPath({75, 82, 45, 16}, 8), tint);
        painter.save();
        painter.translate(84.5, 121.5);
        painter.rotate(-45);
        fill(painter, roundedRectPath({0, 0, 60, 15}, 7.5), tint);
        painter.restore();
        painter.save();
        painter.translate(85, 91.55);
        painter.rotate(45);
        fill(painter, roundedRectPath({-24, -39, 60, 15}, 7.5), tint);
        painter.restore();
    });
}
void drawActionSymbolWithTint(QPainter& painter, const QColor& tint)
{
    drawActionSymbolWithFrame(painter, {0, 0, 180, 180}, ResizingBehavior::AspectFit, tint);
}

void drawAdvancedOptionsWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing,
                                  const QColor& tint)
{
    resizable(painter, frame, resizing, {20, 20}, [&] {
        const qreal cx = 8.75, cy = 10.71, hole = 2.19;
        // The hole is a circle of radius 2.19 centred on (8.75, 10.71).
        fill(painter,
             gearWithHole({3, 5, 11.51, 11.41}, 5.78, 4.33, {cx - hole, cy - hole, 2 * hole, 2 * hole}),
             tint);
        // The plus's two bars are filled one by one, so their crossing stays filled.
        fill(painter, polygonPath({{15, 5}, {20, 5}, {20, 4}, {15, 4}}), tint);
        fillRect(painter, {17, 2, 1, 5}, tint);
    });
}
void drawAdvancedOptionsWithTint(QPainter& painter, const QColor& tint)
{
    drawAdvancedOptionsWithFrame(painter, {0, 0, 20, 20}, ResizingBehavior::AspectFit, tint);
}

void drawAdvancedOptionsLargeIconWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {20, 20}, [&] {
        // Both gears go into one winding-filled path. Where their bodies overlap the count reaches
        // 2 and stays filled, while each hole still drops to 0.
        QPainterPath gears = gearWithHole(QRectF(QPointF(2.33, 7.95), QPointF(11.84, 16)), 4.77, 3.06,
                                          QRectF(QPointF(5.63, 10.74), QPointF(8.54, 13.21)));
        gears.addPath(gearWithHole(QRectF(QPointF(10.78, 4.82), QPointF(19, 11.78)), 4.13, 2.62,
                                   QRectF(QPointF(13.71, 7.29), QPointF(16.09, 9.3))));
        gears.setFillRule(Qt::WindingFill);
        fill(painter, gears, kBlack);
    });
}
void drawAdvancedOptionsLargeIcon(QPainter& painter)
{
    drawAdvancedOptionsLargeIconWithFrame(painter, {0, 0, 20, 20}, ResizingBehavior::AspectFit);
}

void drawPlussquareWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {15, 15}, [&] {
        // The inner corner radius 2.45 − 1.26 = 1.19 keeps the ring 1.26 wide around the corners.
        // The 0.31 added to from and to does not move the plus, which uses only their difference;
        // the arms reach 3.62 either side of the centre (7.5, 7.5).
        const qreal ring = 1.26;
        const QRectF outer(0.31, 0.31, 14.38, 14.38);
        fillGlyph(painter,
                  ringWithPlus(roundedRectPath(outer, 2.45),
                               roundedRectPath(outer.adjusted(ring, ring, -ring, -ring), 2.45 - ring),
                               plusContour(outer.center(), 3.58 + 0.31, 10.82 + 0.31, 1.31)));
    });
}
void drawPlussquare(QPainter& painter)
{
    drawPlussquareWithFrame(painter, {0, 0, 15, 15}, ResizingBehavior::AspectFit);
}

void drawPluscircleWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {16, 16}, [&] {
        const qreal ring = 1.34;
        const QRectF outer(0.03, 0.03, 15.94, 15.94);
        fillGlyph(painter,
                  ringWithPlus(ellipsePath(outer), ellipsePath(outer.adjusted(ring, ring, -ring, -ring)),
                               plusContour(outer.center(), 4.34, 11.59, 1.30)));
    });
}
void drawPluscircle(QPainter& painter)
{
    drawPluscircleWithFrame(painter, {0, 0, 16, 16}, ResizingBehavior::AspectFit);
}

void drawPlusappWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {15, 15}, [&] {
        const qreal ring = 1.26, corner = 4.2;
        const QRectF outer(0.3, 0.33, 14.41, 14.34);
        fillGlyph(painter,
                  ringWithPlus(continuousSquare(outer, corner),
                               continuousSquare(outer.adjusted(ring, ring, -ring, -ring), corner - ring),
                               plusContour(outer.center(), 3.59 + 0.3, 10.83 + 0.3, 1.31)));
    });
}
void drawPlusapp(QPainter& painter)
{
    drawPlusappWithFrame(painter, {0, 0, 15, 15}, ResizingBehavior::AspectFit);
}

void drawPlusappfillWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {15, 15}, [&] {
        const QRectF outer(QPointF(0, 0.02), QPointF(14.22, 14.23));
        // There is no ring here; the plus is cut out of a filled square.
        fillGlyph(painter, shapeWithCutOut(continuousSquare(outer, 4.2),
                                           plusContour(outer.center(), 3.30, 10.93, 1.36)));
    });
}
void drawPlusappfill(QPainter& painter)
{
    drawPlusappfillWithFrame(painter, {0, 0, 15, 15}, ResizingBehavior::AspectFit);
}

void drawPluscirclefillWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {16, 16}, [&] {
        const QRectF disc(0.03, 0.03, 15.94, 15.94);
        fillGlyph(painter, shapeWithCutOut(ellipsePath(disc), plusContour(disc.center(), 4.16, 11.79, 1.36)));
    });
}
void drawPluscirclefill(QPainter& painter)
{
    drawPluscirclefillWithFrame(painter, {0, 0, 16, 16}, ResizingBehavior::AspectFit);
}

void drawMinuscirclefillWithFrame(QPainter& painter, const QRectF& frame, ResizingBehavior resizing)
{
    resizable(painter, frame, resizing, {16, 16}, [&] {
        const QRectF disc(0.03, 0.03, 15.94, 15.94);
        const QRectF bar(QPointF(4.05, 7.29), QPointF(11.89, 8.65));
        // A radius of half the bar's 1.36 height gives fully round ends, and the bar is cut out of
        // the disc.
        fillGlyph(painter, shapeWithCutOut(ellipsePath(disc), roundedRectPath(bar, bar.height() / 2)));
    });
}
void drawMinuscirclefill(QPainter& painter)
{
    drawMinuscirclefillWithFrame(painter, {0, 0, 16, 16}, ResizingBehavior::AspectFit);
}

void drawAddSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol)
{
    // Two 2-wide bars crossing at (10, 10); the remove symbol draws only the horizontal one.
    fillRect(painter, {6, 9, 8, 2}, buttonSymbol);
    fillRect(painter, {9, 6, 2, 8}, buttonSymbol);
}

void drawRemoveSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol)
{
    fillRect(painter, {6, 9, 8, 2}, buttonSymbol);
}

void drawClearSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol)
{
    painter.save();
    // Two 1-wide bars, 11 long, turned 45 degrees about (9.5, 10.5), form a cross.
    painter.translate(9.5, 10.5);
    painter.rotate(45);
    fillRect(painter, {-5.5, -0.5, 11, 1}, buttonSymbol);
    fillRect(painter, {-0.5, -5.5, 1, 11}, buttonSymbol);
    painter.restore();
}

void drawFilterSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol)
{
    fillRect(painter, {9, 6, 2, 8}, buttonSymbol);
    fill(painter, polygonPath({{10, 9.5}, {15.2, 14}, {4.8, 14}}), buttonSymbol);
    // A small plus crossing at (17.5, 15.5), added to the shapes to its left.
    fillRect(painter, {15, 15, 5, 1}, buttonSymbol);
    fillRect(painter, {17, 13, 1, 5}, buttonSymbol);
}

void drawFilterOnSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol)
{
    drawFilterOnShapes(painter, buttonSymbol);
}

void drawFilterOffSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol)
{
    drawFilterOnShapes(painter, buttonSymbol);
    QPainterPath first;
    first.moveTo(12.5, 12.5);
    // Each cubic's control points lie on the line through its ends, so each stroke is straight;
    // the two diagonals cross at (14.5, 14.5).
    first.cubicTo(16.62, 16.62, 16.5, 16.5, 16.5, 16.5);
    stroke(painter, first, buttonSymbol, 1.5);
    QPainterPath second;
    second.moveTo(12.5, 16.5);
    second.cubicTo(16.62, 12.38, 16.5, 12.5, 16.5, 12.5);
    stroke(painter, second, buttonSymbol, 1.5);
}

void drawImportSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol)
{
    fillRect(painter, {9, 11, 2, 6}, buttonSymbol);
    drawTray(painter, buttonSymbol);
    // The chevron's apex is at (10, 10) with its arms at y 13, so it points toward the tray below
    // y 9. The export symbol's apex at (10, 16) points away from the tray.
    stroke(painter, polylinePath({{7, 13}, {10, 10}, {13, 13}}), buttonSymbol, 1.5);
}

void drawExportSymbolWithButtonSymbol(QPainter& painter, const QColor& buttonSymbol)
{
    fillRect(painter, {9, 9, 2, 6}, buttonSymbol);
    drawTray(painter, buttonSymbol);
    stroke(painter, polylinePath({{7, 13}, {10, 16}, {13, 13}}), buttonSymbol, 1.5);
}

void drawFilterOffOverlaySymbol(QPainter& painter)
{
    // A 2-wide light grey ring, 15 across, with a diagonal through it.
    stroke(painter, ellipsePath({2.5, 1.5, 15, 15}), kLightGray, 2);
    stroke(painter, polylinePath({{4.5, 3.5}, {15.5, 14.5}}), kLightGray, 2);
}

void drawFilterOnOverlaySymbol(QPainter&) {}

namespace {

template <typename Draw> QIcon keptIcon(QIcon& slot, QSizeF size, bool flipped, Draw draw)
{
    // Made on the first call; after that the same icon is handed back, and QIcon copies share
    // their data.
    if (slot.isNull())
        slot = makeIcon(size, flipped, draw);
    return slot;
}

QIcon symbolIcon(bool flipped, void (*draw)(QPainter&, const QColor&), const QColor& color)
{
    // Makes a new icon on each call. The colour is captured by value, so later changes to the
    // caller's colour do not reach the icon.
    return makeIcon({20, 20}, flipped, [draw, color](QPainter& painter) { draw(painter, color); });
}

} // namespace

// The kept images live as long as the process, like the palette; they are made on the main thread only.
#define CORVANTIS_KEPT_ICON(accessor, width, height, flipped, drawing)                                       \
    QIcon accessor()                                                                                         \
    {                                                                                                        \
        static QIcon slot;                                                                                   \
        return keptIcon(slot, {width, height}, flipped, [](QPainter& painter) { drawing(painter); });        \
    }

// Each size matches the canvas of its drawing, and each accessor has its own static slot.
CORVANTIS_KEPT_ICON(imageOfFilterResultOKImage, 14, 20, false, drawFilterResultOKImage)
CORVANTIS_KEPT_ICON(imageOfFilterResultNotOKImage, 14, 20, false, drawFilterResultNotOKImage)
CORVANTIS_KEPT_ICON(imageOfFilterOffOverlaySymbol, 20, 20, true, drawFilterOffOverlaySymbol)
CORVANTIS_KEPT_ICON(imageOfFilterOnOverlaySymbol, 20, 20, true, drawFilterOnOverlaySymbol)
CORVANTIS_KEPT_ICON(imageOfPresetSymbol, 20, 20, false, drawPresetSymbol)
CORVANTIS_KEPT_ICON(imageOfPresetSymbolSelected, 20, 20, false, drawPresetSymbolSelected)
CORVANTIS_KEPT_ICON(imageOfPlussquare, 15, 15, false, drawPlussquare)
CORVANTIS_KEPT_ICON(imageOfPluscircle, 16, 16, false, drawPluscircle)
CORVANTIS_KEPT_ICON(imageOfPlusapp, 15, 15, false, drawPlusapp)
CORVANTIS_KEPT_ICON(imageOfPlusappfill, 15, 15, false, drawPlusappfill)
CORVANTIS_KEPT_ICON(imageOfPluscirclefill, 16, 16, false, drawPluscirclefill)
CORVANTIS_KEPT_ICON(imageOfMinuscirclefill, 16, 16, false, drawMinuscirclefill)
CORVANTIS_KEPT_ICON(imageOfAdvancedOptionsLargeIcon, 20, 20, false, drawAdvancedOptionsLargeIcon)

#undef CORVANTIS_KEPT_ICON

QIcon imageOfAddSymbolWithButtonSymbol(const QColor& buttonSymbol)
{
    // Every call builds a new icon, so callers that need one repeatedly can keep it.
    return symbolIcon(false, drawAddSymbolWithButtonSymbol, buttonSymbol);
}
QIcon imageOfRemoveSymbolWithButtonSymbol(const QColor& buttonSymbol)
{
    return symbolIcon(false, drawRemoveSymbolWithButtonSymbol, buttonSymbol);
}
QIcon imageOfClearSymbolWithButtonSymbol(const QColor& buttonSymbol)
{
    return symbolIcon(false, drawClearSymbolWithButtonSymbol, buttonSymbol);
}
QIcon imageOfFilterSymbolWithButtonSymbol(const QColor& buttonSymbol)
{
    return symbolIcon(true, drawFilterSymbolWithButtonSymbol, buttonSymbol);
}
QIcon imageOfFilterOnSymbolWithButtonSymbol(const QColor& buttonSymbol)
{
    return symbolIcon(true, drawFilterOnSymbolWithButtonSymbol, buttonSymbol);
}
QIcon imageOfFilterOffSymbolWithButtonSymbol(const QColor& buttonSymbol)
{
    return symbolIcon(true, drawFilterOffSymbolWithButtonSymbol, buttonSymbol);
}
QIcon imageOfImportSymbolWithButtonSymbol(const QColor& buttonSymbol)
{
    return symbolIcon(false, drawImportSymbolWithButtonSymbol, buttonSymbol);
}
QIcon imageOfExportSymbolWithButtonSymbol(const QColor& buttonSymbol)
{
    return symbolIcon(false, drawExportSymbolWithButtonSymbol, buttonSymbol);
}
QIcon imageOfAdvancedOptionsWithTint(const QColor& tint)
{
    return symbolIcon(false, drawAdvancedOptionsWithTint, tint);
}

} // namespace CVTSVersion10StyleKit

// Maps y to height − y: with height 30, y 0 lands on the widget's bottom edge and y 30 on its top.
YUpPainterScope::YUpPainterScope(QPainter& painter, qreal height)
    : m_painter(painter)
{
    m_painter.save();
    m_painter.translate(0, height);
    m_painter.scale(1, -1);
}

YUpPainterScope::~YUpPainterScope()
{
    // Pairs with the save in the constructor; the scope must end before the painter does.
    m_painter.restore();
}

} // namespace corvantis
