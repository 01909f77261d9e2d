/*
 * Tests the CVTSVersion10StyleKit drawing routines by painting them into transparent images and
 * probing single pixels. render draws inside a y-up scope, and at reads pixels with the same y-up
 * points at any device pixel ratio, so probes match the drawing code's coordinates. near compares
 * colours channel by channel with a tolerance for antialiasing and rounding. The cases cover the
 * resizing rule that maps a design canvas into a frame, derived palette colours, and cached versus
 * freshly built icons. They also cover flipped and unflipped symbols, table rows, filled and
 * cut-out glyph contours, and the clipped joining word.
 */
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

namespace corvantis {
namespace {

namespace Kit = CVTSVersion10StyleKit;
using R = ResizingBehavior;

// Runs a drawing into a transparent image of the given size in points, read y-up as widgets do.
QImage render(QSize size, const std::function<void(QPainter&)>& draw, qreal scale = 1.0)
{
    // The pixel size is the point size times the scale; for example {14, 20} at 2.0 gives 28 by 40
    // pixels. The device pixel ratio then lets the painter keep working in points.
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    {
        // The inner braces end the y-up scope while the painter is still active, before
        // painter.end().
        const YUpPainterScope yUp(painter, size.height());
        draw(painter);
    }
    painter.end();
    return image;
}

// The pixel at a point given y-up in points.
QColor at(const QImage& image, qreal x, qreal yUp)
{
    const qreal scale = image.devicePixelRatio();
    // int() truncates, so a probe at x 2.5 with scale 1 reads column 2.
    const int px = int(x * scale);
    // Flips the y-up point to a pixel row. At scale 1 in a 20-pixel-high image, y 9 maps to row
    // 10; at scale 2 in a 40-pixel-high image, it maps to row 21.
    const int py = image.height() - 1 - int(yUp * scale);
    return image.pixelColor(px, py);
}

// Fails on the first pixel with any non-zero alpha; an empty image counts as blank.
bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    // Alpha is compared too, so a missing or partly transparent fill fails. The default tolerance
    // of 3 absorbs fromRgbF rounding and premultiplication.
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance &&
        std::abs(actual.alpha() - expected.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    // Reports both colours as #AARRGGBB so a failure shows how far off each channel is.
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexArgb).toStdString()
                                         << ", expected " << expected.name(QColor::HexArgb).toStdString();
}

TEST(ResizingRule, FitsTheCanvasIntoTheFrameByBehaviour)
{
    struct Case {
        const char* what;
        int behavior;
        QRectF canvas;
        QRectF target;
        QRectF expected;
    };
    // In these cases behaviour 0 acts as aspect fit, 1 as aspect fill, 2 as stretch and 3 as
    // center. Aspect fit into 28x20 scales by min(2, 1) = 1 and centres x at (28 - 14) / 2 = 7.
    // Aspect fill scales by max(2, 1) = 2 to 28x40 and centres y at (20 - 40) / 2 = -10. Center
    // places the design size at 10 + (40 - 14) / 2 = 23 and 10 + (40 - 20) / 2 = 20.
    const QRectF mark(0, 0, 14, 20);
    const Case cases[] = {
        {"own canvas draws unmoved", 1, mark, mark, mark},
        {"the zero rectangle draws at design size", 2, mark, QRectF(0, 0, 0, 0), mark},
        {"zero size elsewhere shrinks to nothing", 0, mark, QRectF(5, 5, 0, 0), QRectF(5, 5, 0, 0)},
        {"aspect fit", 0, mark, QRectF(0, 0, 28, 20), QRectF(7, 0, 14, 20)},
        {"aspect fill runs past the frame", 1, mark, QRectF(0, 0, 28, 20), QRectF(0, -10, 28, 40)},
        {"stretch scales the axes apart", 2, mark, QRectF(0, 0, 28, 20), QRectF(0, 0, 28, 20)},
        {"center keeps the design size", 3, mark, QRectF(10, 10, 40, 40), QRectF(23, 20, 14, 20)},
        {"unknown behaviour stretches", 7, mark, QRectF(0, 0, 28, 10), QRectF(0, 0, 28, 10)},
        {"negative width scales by the absolute ratio", 2, mark, QRectF(28, 0, -28, 20),
         QRectF(0, 0, 28, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Casting from int lets the out-of-range value 7 reach the function.
        EXPECT_EQ(Kit::applyResizingBehavior(ResizingBehavior(c.behavior), c.canvas, c.target), c.expected);
    }
}

TEST(ResizingRule, DrawsAtDesignSizeForItsOwnCanvasAndShiftsForAspectFit)
{
    // The image is 28 wide, so any shift of the mark stays visible within it.
    const QImage own = render({28, 20}, [](QPainter& p) {
        Kit::drawFilterResultOKImageWithFrame(p, {0, 0, 14, 20}, R::AspectFill);
    });
    const QImage fitted = render({28, 20}, [](QPainter& p) {
        Kit::drawFilterResultOKImageWithFrame(p, {0, 0, 28, 20}, R::AspectFit);
    });
    // The oval's middle is at (7, 9) at design size and 7 points further right when fitted.
    EXPECT_GT(at(own, 2.5, 9).alpha(), 200);
    // 2.5 plus the 7-point aspect-fit shift gives 9.5, the same spot on the oval.
    EXPECT_EQ(at(fitted, 2.5, 9).alpha(), 0);
    EXPECT_GT(at(fitted, 9.5, 9).alpha(), 200);
}

TEST(Palette, DerivedColoursFollowTheirSources)
{
    struct Case {
        const char* name;
        // Holds references to the kit's own colour objects, not copies.
        const QColor& color;
        double r, g, b;
    };
    const Case cases[] = {
        {"clearGradientEnd", Kit::clearGradientEnd(), 0.949, 0.949, 0.949},
        {"actionGroupAFrame", Kit::actionGroupAFrame(), 0.034, 0.261, 0.488},
        {"actionGroupCFrame", Kit::actionGroupCFrame(), 0.925, 0.766, 0},
        {"actionGroupDFrame", Kit::actionGroupDFrame(), 0.6, 0.188, 0.216},
        {"commandByLine", Kit::commandByLine(), 0.5, 0.5, 0.5},
        {"commandHighlightedByLine", Kit::commandHighlightedByLine(), 0.272, 0.626, 0.692},
        {"commandHighlightedButDisabled", Kit::commandHighlightedButDisabled(), 0.275, 0.633, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tolerance of 0.004 is about one 8-bit step (1/255).
        EXPECT_NEAR(c.color.redF(), c.r, 0.004);
        EXPECT_NEAR(c.color.greenF(), c.g, 0.004);
        EXPECT_NEAR(c.color.blueF(), c.b, 0.004);
    }
    // The same address on two calls shows the colour is one stored object, not rebuilt on each
    // call.
    EXPECT_EQ(&Kit::selectionBlue(), &Kit::selectionBlue());
}

TEST(ResultMarks, PixelProbesShowTheMarkOnItsDisc)
{
    // Runs at 1x and 2x so that probes given in points must find the same features at both
    // densities.
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage ok = render({14, 20}, Kit::drawFilterResultOKImage, scale);
        const QImage notOk = render({14, 20}, Kit::drawFilterResultNotOKImage, scale);
        const QColor green = QColor::fromRgbF(0.431f, 0.795f, 0.561f);
        const QColor red = QColor::fromRgbF(0.906f, 0.544f, 0.544f);
        // Disc colour away from the mark, white on the mark, nothing outside the disc.
        EXPECT_TRUE(near(at(ok, 4, 12), green));
        // The white probes on the mark allow 40 per channel, for antialiasing near its thin
        // strokes.
        EXPECT_TRUE(near(at(ok, 6.5, 6.6), Qt::white, 40));
        EXPECT_EQ(at(ok, 7, 17).alpha(), 0);
        EXPECT_TRUE(near(at(notOk, 7, 4.5), red));
        EXPECT_TRUE(near(at(notOk, 7, 9), Qt::white, 40));
        EXPECT_EQ(at(notOk, 0.5, 1).alpha(), 0);
    }
}

TEST(Images, ParameterlessImagesAreKeptAndColouredOnesAreMadeAnew)
{
    // An equal cacheKey shows the parameterless icon is kept and returned again.
    EXPECT_EQ(Kit::imageOfPluscirclefill().cacheKey(), Kit::imageOfPluscirclefill().cacheKey());
    const QIcon red = Kit::imageOfAddSymbolWithButtonSymbol(Qt::red);
    const QIcon blue = Kit::imageOfAddSymbolWithButtonSymbol(Qt::blue);
    // Different colours give different icons, each built for its colour.
    EXPECT_NE(red.cacheKey(), blue.cacheKey());
    // The plus's middle, each in its own colour.
    EXPECT_TRUE(near(red.pixmap(QSize(20, 20), 1.0).toImage().pixelColor(10, 10), Qt::red));
    EXPECT_TRUE(near(blue.pixmap(QSize(20, 20), 1.0).toImage().pixelColor(10, 10), Qt::blue));

    // A disabled button dims its symbol, as it does any icon.
    const QColor dimmed = red.pixmap(QSize(20, 20), 1.0, QIcon::Disabled).toImage().pixelColor(10, 10);
    // The disabled-mode pixmap must differ from pure red by more than 20 in some channel.
    EXPECT_FALSE(near(dimmed, Qt::red, 20));

    // The overlay symbol draws nothing, but its pixmap still has the full requested size.
    const QImage blank = Kit::imageOfFilterOnOverlaySymbol().pixmap(QSize(20, 20), 1.0).toImage();
    EXPECT_EQ(blank.size(), QSize(20, 20));
    EXPECT_TRUE(isBlank(blank));
}

TEST(Images, SharpAtDoubleDensityAndFlippedOnesReadTopDown)
{
    // A 14x20 request at ratio 2 must give 28x40 device pixels that keep ratio 2.
    const QPixmap sharp = Kit::imageOfFilterResultOKImage().pixmap(QSize(14, 20), 2.0);
    EXPECT_EQ(sharp.size(), QSize(28, 40));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);

    // The filter-on triangle's base lies at 6 from the image's top, its point at 10.5 below it.
    const QImage flipped =
        Kit::imageOfFilterOnSymbolWithButtonSymbol(Qt::black).pixmap(QSize(20, 20), 1.0).toImage();
    // These probes read raw top-down image rows rather than using at(), because icon pixmaps are
    // ordinary images.
    EXPECT_GT(flipped.pixelColor(6, 6).alpha(), 100);
    EXPECT_EQ(flipped.pixelColor(6, 13).alpha(), 0);
    // An unflipped symbol reads y-up: the import tray sits at the bottom of the image.
    const QImage unflipped =
        Kit::imageOfImportSymbolWithButtonSymbol(Qt::black).pixmap(QSize(20, 20), 1.0).toImage();
    EXPECT_GT(unflipped.pixelColor(4, 13).alpha(), 200);
    EXPECT_EQ(unflipped.pixelColor(4, 6).alpha(), 0);
}

TEST(Rows, UnselectedRowsDrawOnlyWhatTheyMust)
{
    const QImage actionRow = render({100, 20}, [](QPainter& p) {
        Kit::drawActionTableRowWithFrame(p, {0, 0, 100, 20}, Qt::green, Qt::blue, false);
    });
    // An unselected row paints its colour only near the left edge at x 3.5 and leaves the middle
    // transparent.
    EXPECT_TRUE(near(at(actionRow, 3.5, 10), Qt::blue));
    EXPECT_EQ(at(actionRow, 50, 10).alpha(), 0);

    const QImage selected = render({100, 20}, [](QPainter& p) {
        Kit::drawActionTableRowWithFrame(p, {0, 0, 100, 20}, Qt::green, Qt::blue, true);
    });
    // A selected row fills its middle with the selection colour.
    EXPECT_TRUE(near(at(selected, 50, 10), Qt::green));

    // Each of these routines is expected to draw nothing into a 100x20 frame; SCOPED_TRACE(i)
    // names which one fails.
    const auto blankRoutines = std::vector<std::function<void(QPainter&)>>{
        [](QPainter& p) {
            Kit::drawPreviewTableRowWithFrame(p, {0, 0, 100, 20}, false);
        },
        [](QPainter& p) {
            Kit::drawPreviewTableBackgroundInDarkModeWithFrame(p, {0, 0, 100, 20});
        },
        [](QPainter& p) {
            Kit::drawCategoryAndActionRectInDarkModeWithFrame(p, {0, 0, 100, 20});
        },
        [](QPainter& p) {
            Kit::drawProcessRectInDarkModeWithFrame(p, {0, 0, 100, 20});
        },
        [](QPainter& p) {
            Kit::drawMultiStepContainerViewWithFrame(p, {0, 0, 100, 20});
        },
    };
    for (std::size_t i = 0; i < blankRoutines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(isBlank(render({100, 20}, blankRoutines[i])));
    }
    const QImage highlighted = render({100, 20}, [](QPainter& p) {
        Kit::drawPreviewTableRowWithFrame(p, {0, 0, 100, 20}, true);
    });
    // The highlight must reach both opposite corners of the frame.
    EXPECT_TRUE(near(at(highlighted, 1, 1), QColor::fromRgbF(0.039f, 0.4f, 0.8f)));
    EXPECT_TRUE(near(at(highlighted, 99, 19), QColor::fromRgbF(0.039f, 0.4f, 0.8f)));
}

TEST(Colours, AnInvalidColourKeepsWhatThePainterHas)
{
    const QImage image = render({20, 20}, [](QPainter& p) {
        p.setBrush(Qt::magenta);
        // With an invalid colour the routine sets no brush, so the plus fills with the test's
        // magenta.
        Kit::drawAddSymbolWithButtonSymbol(p, QColor());
    });
    EXPECT_TRUE(near(at(image, 10, 10), Qt::magenta));
}

TEST(Stepper, HighlightedStepperDrawsBothChevronsInSelectionBlue)
{
    const QImage plain = render({15, 27}, [](QPainter& p) { Kit::drawStepperWithHighlighted(p, false); });
    const QImage highlighted =
        render({15, 27}, [](QPainter& p) { Kit::drawStepperWithHighlighted(p, true); });
    // The tips of the up and down chevrons.
    for (const QPointF tip : {QPointF(7.5, 21.5), QPointF(7.5, 8.5)}) {
        SCOPED_TRACE(tip.y());
        // Plain chevron tips must not be strongly blue. Highlighted tips must have blue exceed red
        // by 60, which checks for a bluish colour without fixing its exact value.
        EXPECT_LT(at(plain, tip.x(), tip.y()).blue(), 120);
        EXPECT_GT(at(highlighted, tip.x(), tip.y()).blue(), at(highlighted, tip.x(), tip.y()).red() + 60);
    }
}

TEST(Glyphs, ContoursCutHolesAndPlusesAreFilledAgain)
{
    // At four times the density a pixel lies wholly inside a bar of the plus.
    const QImage cut = render({16, 16}, Kit::drawPluscirclefill, 4.0);
    // The point (8, 8) is where the plus's bars cross and (3, 8) lies on the disc.
    EXPECT_EQ(at(cut, 8, 8).alpha(), 0) << "the plus is cut out of the disc";
    EXPECT_GT(at(cut, 3, 8).alpha(), 200);

    const QImage ring = render({16, 16}, Kit::drawPluscircle, 4.0);
    EXPECT_GT(at(ring, 8, 8).alpha(), 150) << "the plus inside the ring is filled";
    EXPECT_EQ(at(ring, 3, 8).alpha(), 0) << "the ring is hollow";
    // x 0.6 lies on the ring's stroke, just inside the 16-point frame.
    EXPECT_GT(at(ring, 0.6, 8).alpha(), 150);

    const QImage gear = render({20, 20}, [](QPainter& p) { Kit::drawAdvancedOptionsWithTint(p, Qt::black); });
    EXPECT_EQ(at(gear, 8.75, 10.71).alpha(), 0) << "the gear has its hole";
    // 3.4 points to the right of the hole lies on the gear's body.
    EXPECT_GT(at(gear, 8.75 + 3.4, 10.71).alpha(), 200);
    EXPECT_GT(at(gear, 17.5, 4.5).alpha(), 200) << "the plus's crossing stays filled";
}

TEST(JoiningWord, NullWordDrawsNothingAndAWordDrawsInsideItsBox)
{
    // A null QString makes the routine draw nothing at all.
    EXPECT_TRUE(isBlank(render({12, 60}, [](QPainter& p) {
        Kit::drawAndOrWritingWithFrame(p, {0, 0, 12, 60}, QString());
    })));
    const QImage word = render({12, 60}, [](QPainter& p) {
        Kit::drawAndOrWritingWithFrame(p, {0, 0, 12, 60}, QStringLiteral("AND"));
    });
    EXPECT_FALSE(isBlank(word));
    // ASSERT_EQ ends the test at the first painted pixel at or past column 11, so a failure does
    // not flood the output.
    for (int y = 0; y < word.height(); ++y)
        for (int x = 11; x < word.width(); ++x)
            ASSERT_EQ(word.pixelColor(x, y).alpha(), 0) << "clipped to the 9-point box at the left";
}

} // namespace
} // namespace corvantis
