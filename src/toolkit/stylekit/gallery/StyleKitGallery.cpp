// Renders every drawing of the kit, light and dark, at single and double density, into one contact
// sheet, and the custom controls built on it into a second one, so the look can be checked by eye.
// Usage: stylekit-gallery OUTPUT_FOLDER
#include "toolkit/stylekit/BoxViews.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/stylekit/GradientButtonCell.h"
#include "toolkit/stylekit/NumericTextFieldWithArrowKeySupport.h"
#include "toolkit/stylekit/QVStepper.h"
#include "toolkit/stylekit/SimpleIconButtonCell.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>
#include <vector>

using namespace corvantis;
namespace Kit = CVTSVersion10StyleKit;

namespace {

// One column of the drawings sheet: light or dark kit drawings at a density of 1 or 2.
struct Look {
    bool dark;
    qreal scale;
};

// One drawing: its frame size in points and how to draw it into that frame, read y-up.
struct Entry {
    QString name;
    QSizeF size;
    // Called with the painter already y-up over the cell and the frame centred in it.
    std::function<void(QPainter&, const QRectF&, const Look&)> draw;
};

// Text and glyph colour for a look: light on dark, dark on light.
QColor textColor(const Look& look)
{
    return look.dark ? QColor(230, 230, 230) : QColor(20, 20, 20);
}

// Builds the drawings sheet's rows in order, each choosing its light, dark or double-density kit
// function from the look it is drawn in.
std::vector<Entry> entries()
{
    using R = ResizingBehavior;
    std::vector<Entry> list;
    const auto add = [&list](QString name, QSizeF size,
                             std::function<void(QPainter&, const QRectF&, const Look&)> d) {
        list.push_back({std::move(name), size, std::move(d)});
    };
    // Wraps a light and a dark kit function that take a frame into an entry drawing that ignores
    // the density.
    const auto byLook = [](void (*light)(QPainter&, const QRectF&), void (*dark)(QPainter&, const QRectF&)) {
        return [light, dark](QPainter& p, const QRectF& f, const Look& look) {
            (look.dark ? dark : light)(p, f);
        };
    };
    // Two stepper rows, plain and highlighted, at the regular stepper's 15 by 27 points.
    for (const bool highlighted : {false, true}) {
        add(highlighted ? QStringLiteral("stepper, highlighted") : QStringLiteral("stepper"), {15, 27},
            [highlighted](QPainter& p, const QRectF& f, const Look& look) {
                // The kit's stepper drawing takes no frame, so the origin is moved to the frame's
                // corner first.
                p.translate(f.topLeft());
                // As in drawWithFrame, the double-density drawing is used only at a scale of
                // exactly 2.
                const bool retina = look.scale == 2.0;
                if (look.dark)
                    (retina ? Kit::drawRetinaStepperInDarkModeWithHighlighted
                            : Kit::drawStepperInDarkModeWithHighlighted)(p, highlighted);
                else
                    (retina ? Kit::drawRetinaStepperWithHighlighted
                            : Kit::drawStepperWithHighlighted)(p, highlighted);
            });
    }
    // Like the stepper, the middle bits draw from the moved origin and have separate
    // double-density versions.
    add(QStringLiteral("middle bit"), {35, 22}, [](QPainter& p, const QRectF& f, const Look& look) {
        p.translate(f.topLeft());
        const bool retina = look.scale == 2.0;
        if (look.dark)
            (retina ? Kit::drawRetinaMiddleBitInDarkMode : Kit::drawMiddleBitInDarkMode)(p);
        else
            (retina ? Kit::drawRetinaMiddleBit : Kit::drawMiddleBit)(p);
    });
    add(QStringLiteral("middle bit, right border"), {35, 22},
        [](QPainter& p, const QRectF& f, const Look& look) {
            p.translate(f.topLeft());
            const bool retina = look.scale == 2.0;
            if (look.dark)
                (retina ? Kit::drawRetinaMiddleBitWithRightBorderInDarkMode
                        : Kit::drawMiddleBitWithRightBorderInDarkMode)(p);
            else
                (retina ? Kit::drawRetinaMiddleBitWithRightBorder : Kit::drawMiddleBitWithRightBorder)(p);
        });
    // The framed background drawings share one 120 by 34 area so they can be compared side by
    // side.
    const QSizeF area(120, 34);
    add(QStringLiteral("preview table background"), area,
        byLook(Kit::drawPreviewTableBackgroundWithFrame, Kit::drawPreviewTableBackgroundInDarkModeWithFrame));
    add(QStringLiteral("category and action"), area,
        byLook(Kit::drawCategoryAndActionRectWithFrame, Kit::drawCategoryAndActionRectInDarkModeWithFrame));
    add(QStringLiteral("multi-step controller"), area,
        byLook(Kit::drawMultiStepControllerWithFrame, Kit::drawMultiStepControllerInDarkModeWithFrame));
    add(QStringLiteral("gear rect"), area,
        byLook(Kit::drawGearRectWithFrame, Kit::drawGearRectInDarkModeWithFrame));
    add(QStringLiteral("bottom rect"), area,
        byLook(Kit::drawBottomRectWithFrame, Kit::drawBottomRectInDarkModeWithFrame));
    add(QStringLiteral("stacked view"), area,
        byLook(Kit::drawStackedViewWithFrame, Kit::drawStackedViewInDarkModeWithFrame));
    add(QStringLiteral("process rect"), area,
        byLook(Kit::drawProcessRectWithFrame, Kit::drawProcessRectInDarkModeWithFrame));
    add(QStringLiteral("preview pane"), area,
        byLook(Kit::drawPreviewPaneRectWithFrame, Kit::drawPreviewPaneRectInDarkModeWithFrame));
    add(QStringLiteral("rounded panel"), {120, 44},
        byLook(Kit::drawRoundedRectangleViewWithFrame, Kit::drawRoundedRectangleViewDarkWithFrame));

    // Background and frame colour for each of the four action groups, in that order within each
    // pair.
    const QColor groups[4][2] = {{Kit::actionGroupABackground(), Kit::actionGroupAFrame()},
                                 {Kit::actionGroupBBackground(), Kit::actionGroupBFrame()},
                                 {Kit::actionGroupCBackground(), Kit::actionGroupCFrame()},
                                 {Kit::actionGroupDBackground(), Kit::actionGroupDFrame()}};
    for (int g = 0; g < 4; ++g) {
        const QColor background = groups[g][0];
        const QColor frame = groups[g][1];
        // g from 0 to 3 labels the rows A to D.
        add(QStringLiteral("action row %1, plain / selected").arg(QChar(u'A' + g)), {240, 26},
            [background, frame](QPainter& p, const QRectF& f, const Look&) {
                // The unselected row fills the left half less 4 points; in a 240-point frame it
                // spans 0 to 116 and the selected one 120 to 240.
                Kit::drawActionTableRowWithFrame(p, {f.x(), f.y(), f.width() / 2 - 4, f.height()}, background,
                                                 frame, false);
                Kit::drawActionTableRowWithFrame(p, {f.x() + f.width() / 2, f.y(), f.width() / 2, f.height()},
                                                 background, frame, true);
            });
    }
    add(QStringLiteral("preview row, selected"), {160, 20},
        [](QPainter& p, const QRectF& f, const Look& look) {
            // The dark selected row uses the action table's dark drawing; the light one uses the
            // preview table's.
            if (look.dark)
                Kit::drawActionTableRowInDarkModeWithFrame(p, f, true);
            else
                Kit::drawPreviewTableRowWithFrame(p, f, true);
        });
    add(QStringLiteral("filter row, selected"), {160, 44}, [](QPainter& p, const QRectF& f, const Look&) {
        Kit::drawFilterTableRowSelectedWithFrame(p, f, Kit::actionGroupCBackground(),
                                                 Kit::actionGroupCFrame());
    });
    add(QStringLiteral("filter row, not selected"), {160, 44}, [](QPainter& p, const QRectF& f, const Look&) {
        Kit::drawFilterTableRowNotSelectedWithParamColorFrame(p, Kit::actionGroupCFrame(), 18, f);
    });
    add(QStringLiteral("filter results: top, middle, bottom, AND"), {120, 60},
        [](QPainter& p, const QRectF& f, const Look&) {
            const qreal x = f.x();
            const qreal y = f.y();
            // Three conditions, one line each from the top, joined by the word; the result at the end.
            Kit::drawAndOrWritingWithFrame(p, {x, y, 12, 60}, QStringLiteral("AND"));
            // With y up, y + 40 is the top line, y + 20 the middle and y the bottom, each followed
            // by its OK or not-OK mark.
            Kit::drawFilterResultTopWithFrame(p, {x + 12, y + 40, 11, 20}, R::AspectFit);
            Kit::drawFilterResultOKImageWithFrame(p, {x + 25, y + 40, 14, 20}, R::AspectFit);
            Kit::drawFilterResultMiddleWithFrame(p, {x + 12, y + 20, 11, 20}, R::AspectFit);
            Kit::drawFilterResultNotOKImageWithFrame(p, {x + 25, y + 20, 14, 20}, R::AspectFit);
            Kit::drawFilterResultBottomWithFrame(p, {x + 12, y, 25, 20}, R::AspectFit);
            Kit::drawFilterResultNotOKImageWithFrame(p, {x + 37, y, 14, 20}, R::AspectFit);
            // The overall result is twice as large and sits from 10 to 50 in the 60-point height.
            Kit::drawFilterResultOKImageWithFrame(p, {x + 60, y + 10, 28, 40}, R::AspectFit);
            Kit::drawAndOrWritingWithFrame(p, {x + 95, y, 12, 60}, QStringLiteral("OR"));
        });
    add(QStringLiteral("preset cell / selected"), {240, 28}, [](QPainter& p, const QRectF& f, const Look&) {
        // Table rows draw in their own top-down system.
        p.translate(0, 2 * f.y() + f.height());
        // Maps y to 2·f.y + f.height − y, which flips the frame onto itself: with f.y 0 and a
        // height of 28, y 0 goes to 28.
        p.scale(1, -1);
        Kit::drawPresetTableViewCellWithFrame(p, {f.x(), f.y(), f.width() / 2, f.height()});
        Kit::drawPresetTableViewCellSelectedWithFrame(
            p, {f.x() + f.width() / 2, f.y(), f.width() / 2, f.height()});
    });
    add(QStringLiteral("preset menu item / highlighted"), {240, 26},
        [](QPainter& p, const QRectF& f, const Look& look) {
            const QRectF left(f.x(), f.y(), f.width() / 2 - 2, f.height());
            if (look.dark)
                Kit::drawPresetMenuItemDarkModeWithFrame(p, left);
            else
                Kit::drawPresetMenuItemWithFrame(p, left);
            // The highlighted item uses one drawing for both light and dark.
            Kit::drawPresetMenuItemHighlightedWithFrame(
                p, {f.x() + f.width() / 2, f.y(), f.width() / 2, f.height()});
        });
    add(QStringLiteral("separator, line through tabs"), {160, 16},
        [](QPainter& p, const QRectF& f, const Look&) {
            Kit::drawSeparatorWithFrame(p, {f.x(), f.y() + 2, f.width(), 1});
            Kit::drawLineThroughTabsWithFrame(p, f);
        });
    add(QStringLiteral("preset symbols, action, gears"), {150, 20},
        [](QPainter& p, const QRectF& f, const Look& look) {
            Kit::drawPresetSymbolWithFrame(p, {f.x(), f.y(), 20, 20}, R::AspectFit);
            Kit::drawPresetSymbolSelectedWithFrame(p, {f.x() + 26, f.y(), 20, 20}, R::AspectFit);
            // Glyphs that take a colour get the look's text colour, except the last gear, drawn in
            // the selection blue.
            Kit::drawActionSymbolWithFrame(p, {f.x() + 52, f.y(), 20, 20}, R::AspectFit, textColor(look));
            Kit::drawAdvancedOptionsWithFrame(p, {f.x() + 78, f.y(), 20, 20}, R::AspectFit, textColor(look));
            Kit::drawAdvancedOptionsLargeIconWithFrame(p, {f.x() + 104, f.y(), 20, 20}, R::AspectFit);
            Kit::drawAdvancedOptionsWithFrame(p, {f.x() + 128, f.y(), 20, 20}, R::AspectFit,
                                              Kit::selectionBlue());
        });
    add(QStringLiteral("plus and minus glyphs"), {150, 16}, [](QPainter& p, const QRectF& f, const Look&) {
        Kit::drawPlussquareWithFrame(p, {f.x(), f.y(), 15, 15}, R::AspectFit);
        Kit::drawPluscircleWithFrame(p, {f.x() + 24, f.y(), 16, 16}, R::AspectFit);
        Kit::drawPlusappWithFrame(p, {f.x() + 48, f.y(), 15, 15}, R::AspectFit);
        Kit::drawPlusappfillWithFrame(p, {f.x() + 72, f.y(), 15, 15}, R::AspectFit);
        Kit::drawPluscirclefillWithFrame(p, {f.x() + 96, f.y(), 16, 16}, R::AspectFit);
        Kit::drawMinuscirclefillWithFrame(p, {f.x() + 120, f.y(), 16, 16}, R::AspectFit);
    });
    add(QStringLiteral("button symbols"), {200, 20}, [](QPainter& p, const QRectF& f, const Look& look) {
        using Symbol = void (*)(QPainter&, const QColor&);
        const Symbol symbols[] = {
            Kit::drawAddSymbolWithButtonSymbol,      Kit::drawRemoveSymbolWithButtonSymbol,
            Kit::drawClearSymbolWithButtonSymbol,    Kit::drawFilterSymbolWithButtonSymbol,
            Kit::drawFilterOnSymbolWithButtonSymbol, Kit::drawFilterOffSymbolWithButtonSymbol,
            Kit::drawImportSymbolWithButtonSymbol,   Kit::drawExportSymbolWithButtonSymbol};
        qreal x = f.x();
        for (const Symbol symbol : symbols) {
            // Saving and restoring stops each translation adding to the next; the symbols sit 22
            // points apart.
            p.save();
            p.translate(x, f.y());
            symbol(p, textColor(look));
            p.restore();
            x += 22;
        }
        // The overlay follows the eight symbols, 176 points from the frame's left.
        p.save();
        p.translate(x, f.y());
        Kit::drawFilterOffOverlaySymbol(p);
        p.restore();
    });
    return list;
}

// The images as a control shows them: painted by the icon, the right way up on screen.
struct ImageEntry {
    QString name;
    // Builds the icon for a look from its text colour; entries whose images carry their own
    // colours ignore it.
    std::function<QIcon(const QColor&)> make;
};

// A glyph drawn in black is a template: a control shows it in its text colour, as on a dark window.
QIcon templated(const QIcon& glyph, const QColor& color)
{
    QIcon icon;
    // Each size the glyph offers is rendered at densities 1 and 2; a glyph offering no size gives
    // an empty icon.
    for (const QSize& size : glyph.availableSizes()) {
        for (const qreal scale : {1.0, 2.0}) {
            const QPixmap pixmap = glyph.pixmap(size, scale);
            QImage tinted = tintedImage(pixmap.toImage(), color);
            // Keeping the ratio lets the icon choose the copy that matches the density it is asked
            // for.
            tinted.setDevicePixelRatio(pixmap.devicePixelRatio());
            icon.addPixmap(QPixmap::fromImage(tinted));
        }
    }
    return icon;
}

std::vector<ImageEntry> images()
{
    // Entries that take the colour pass it to the kit's tinting image function or to templated;
    // the rest draw in fixed colours.
    return {
        {QStringLiteral("OK"), [](const QColor&) { return Kit::imageOfFilterResultOKImage(); }},
        {QStringLiteral("not OK"), [](const QColor&) { return Kit::imageOfFilterResultNotOKImage(); }},
        {QStringLiteral("add"), Kit::imageOfAddSymbolWithButtonSymbol},
        {QStringLiteral("remove"), Kit::imageOfRemoveSymbolWithButtonSymbol},
        {QStringLiteral("clear"), Kit::imageOfClearSymbolWithButtonSymbol},
        {QStringLiteral("filter"), Kit::imageOfFilterSymbolWithButtonSymbol},
        {QStringLiteral("filter on"), Kit::imageOfFilterOnSymbolWithButtonSymbol},
        {QStringLiteral("filter off"), Kit::imageOfFilterOffSymbolWithButtonSymbol},
        {QStringLiteral("off overlay"), [](const QColor&) { return Kit::imageOfFilterOffOverlaySymbol(); }},
        {QStringLiteral("on overlay"), [](const QColor&) { return Kit::imageOfFilterOnOverlaySymbol(); }},
        {QStringLiteral("preset"), [](const QColor&) { return Kit::imageOfPresetSymbol(); }},
        {QStringLiteral("preset sel."), [](const QColor&) { return Kit::imageOfPresetSymbolSelected(); }},
        {QStringLiteral("import"), Kit::imageOfImportSymbolWithButtonSymbol},
        {QStringLiteral("export"), Kit::imageOfExportSymbolWithButtonSymbol},
        {QStringLiteral("plussquare"),
         [](const QColor& c) { return templated(Kit::imageOfPlussquare(), c); }},
        {QStringLiteral("pluscircle"),
         [](const QColor& c) { return templated(Kit::imageOfPluscircle(), c); }},
        {QStringLiteral("plusapp"), [](const QColor& c) { return templated(Kit::imageOfPlusapp(), c); }},
        {QStringLiteral("plusappfill"),
         [](const QColor& c) { return templated(Kit::imageOfPlusappfill(), c); }},
        {QStringLiteral("pluscirclefill"),
         [](const QColor& c) { return templated(Kit::imageOfPluscirclefill(), c); }},
        {QStringLiteral("minuscirclefill"),
         [](const QColor& c) { return templated(Kit::imageOfMinuscirclefill(), c); }},
        {QStringLiteral("advanced"), Kit::imageOfAdvancedOptionsWithTint},
        {QStringLiteral("gears"),
         [](const QColor& c) { return templated(Kit::imageOfAdvancedOptionsLargeIcon(), c); }},
    };
}

// Width of the name column on the drawings sheet, and the gap between columns and around the
// controls panels.
constexpr int kLabelWidth = 230;
constexpr int kGap = 12;
// Order matches the column headers: light 1x, light 2x, dark 1x, dark 2x.
const Look kLooks[] = {{false, 1.0}, {false, 2.0}, {true, 1.0}, {true, 2.0}};

QColor windowColor(const Look& look)
{
    // The dark value matches the window colour of the dark palette in paletteFor.
    return look.dark ? QColor(50, 50, 52) : QColor(236, 236, 236);
}

// One drawing in one look, on the look's window colour, at the look's density: a double-density cell
// takes twice the pixels, as a double-density screen shows it.
QImage renderCell(const Entry& entry, const Look& look, QSize cellPoints)
{
    // The pixel size is the point size times the scale, so 256 by 37 points at 2 gives 512 by 74
    // pixels; the ratio set next lets the painter work in points.
    QImage image(cellPoints * look.scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.scale);
    image.fill(windowColor(look));
    QPainter painter(&image);
    // The entry is centred, and because y runs up the vertical offset counts from the bottom. A 15
    // by 27 stepper in a 256 by 37 cell sits at 120.5, rounded to 121, and at 5.
    const qreal left = (cellPoints.width() - entry.size.width()) / 2;
    const qreal bottom = (cellPoints.height() - entry.size.height()) / 2;
    const YUpPainterScope yUp(painter, cellPoints.height());
    entry.draw(painter, QRectF(QPointF(std::round(left), std::round(bottom)), entry.size), look);
    return image;
}

// Lays out a name column and four look columns with one row per entry, followed by a band of icon
// rows, one per look.
bool writeDrawingsSheet(const QString& path)
{
    const std::vector<Entry> list = entries();
    const std::vector<ImageEntry> icons = images();
    int maxWidth = 0;
    for (const Entry& entry : list)
        maxWidth = std::max(maxWidth, int(entry.size.width()) + 16);
    // Only the width is used; each row supplies its own height.
    const QSize cell(maxWidth, 0);
    int columnX[4];
    int x = kLabelWidth;
    // Double-density columns take twice the width; with a 256-point cell they start at 230, 498,
    // 1022 and 1290, and the sheet is 1814 wide.
    for (int i = 0; i < 4; ++i) {
        columnX[i] = x;
        x += int(cell.width() * kLooks[i].scale) + kGap;
    }
    const int width = x;
    int height = 30;
    std::vector<int> rowHeights;
    for (const Entry& entry : list) {
        rowHeights.push_back(int(entry.size.height()) + 10);
        // Each row needs room at double height plus 6 points, matching the step y takes further
        // down.
        height += int((entry.size.height() + 10) * 2) + 6;
    }
    const int iconRowHeight = 2 * 24 + 18;
    // Four icon rows are reserved at 66 each, though they take 40 or 64, plus 30 for the heading.
    height += 4 * iconRowHeight + 30;

    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = QApplication::font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString headers[] = {QStringLiteral("light 1x"), QStringLiteral("light 2x"),
                               QStringLiteral("dark 1x"), QStringLiteral("dark 2x")};
    // Header baselines sit at 18, above the first row at 30.
    for (int i = 0; i < 4; ++i)
        painter.drawText(QPoint(columnX[i], 18), headers[i]);
    int y = 30;
    for (std::size_t r = 0; r < list.size(); ++r) {
        const QSize points(cell.width(), rowHeights[r]);
        painter.setPen(Qt::black);
        // Names are word-wrapped into the label column and centred on the row's single-density
        // height.
        painter.drawText(QRect(8, y, kLabelWidth - 12, points.height()), Qt::AlignVCenter | Qt::TextWordWrap,
                         list[r].name);
        for (int i = 0; i < 4; ++i) {
            const QImage image = renderCell(list[r], kLooks[i], points);
            // Pasted pixel for pixel, so the double-density cell shows its own pixels.
            QImage flat = image;
            flat.setDevicePixelRatio(1.0);
            painter.drawImage(QPoint(columnX[i], y), flat);
        }
        // Advances by the taller, double-density cell.
        y += points.height() * 2 + 6;
    }
    // The images, a row per look, each at its design size and the look's density.
    y += 10;
    painter.drawText(QPoint(8, y), QStringLiteral("images (as icons show them; flipped ones read top-down)"));
    y += 8;
    for (const Look& look : kLooks) {
        // 40 pixels at density 1 and 64 at density 2, since the icons are pasted in device pixels.
        const int rowHeight = int(24 * look.scale) + 16;
        painter.fillRect(QRect(0, y, width, rowHeight), windowColor(look));
        int ix = 8;
        for (const ImageEntry& entry : icons) {
            const QIcon icon = entry.make(textColor(look));
            // The icon's first offered size, or 20 by 20 when it offers none.
            const QSize size = icon.availableSizes().value(0, QSize(20, 20));
            QPixmap pixmap = icon.pixmap(size, look.scale);
            // Pasted at its device pixels, like the cells above.
            pixmap.setDevicePixelRatio(1.0);
            painter.drawPixmap(ix, y + 4, pixmap);
            // Icons sit 28 or 52 pixels apart.
            ix += int(24 * look.scale) + 4;
        }
        y += rowHeight;
    }
    painter.end();
    // False when the image can't be written; main then reports the failure.
    return sheet.save(path);
}

QPalette paletteFor(bool dark)
{
    // The light look uses the style's own palette; the dark one starts from a default palette and
    // sets only the roles below.
    if (!dark)
        return QApplication::style()->standardPalette();
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(50, 50, 52));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    palette.setColor(QPalette::Base, QColor(30, 30, 32));
    palette.setColor(QPalette::Text, QColor(230, 230, 230));
    palette.setColor(QPalette::Button, QColor(70, 70, 74));
    palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    palette.setColor(QPalette::Highlight, QColor(0, 122, 204));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// A model with one notifying int property, so a binding to "count" gets a notify connection.
class Counter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
public:
    [[nodiscard]] int count() const { return m_count; }
    void setCount(int count)
    {
        // Emits only on a real change, so the binding's echo ends here.
        if (count != m_count) {
            m_count = count;
            Q_EMIT countChanged();
        }
    }
Q_SIGNALS:
    void countChanged();

private:
    // Starts at 5, inside the 1 to 9 range given to the field's formatter.
    int m_count = 5;
};

// Builds one look's controls: a gradient button bar, a bound number field with steppers and icon
// buttons, and two rows of box views.
QWidget* controlsPanel(Counter& counter)
{
    auto* panel = new QWidget;
    // Filling with the palette's window colour makes the grab show the look's background.
    panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panel);

    auto* buttons = new GradientButtonView;
    buttons->setFixedHeight(30);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(4, 3, 4, 3);
    buttonRow->setSpacing(2);
    // Five flat buttons fill the bar, followed by a disabled flat one and one left unflat for
    // comparison.
    for (GradientButtonCell* button : std::initializer_list<GradientButtonCell*>{
             new AddGradientButtonCell, new RemoveGradientButtonCell, new ClearAllGradientButtonCell,
             new FilterGradientButtonCell, new AdvancedOptionsGradientButtonCell}) {
        button->setFlat(true);
        buttonRow->addWidget(button);
    }
    auto* disabled = new AddGradientButtonCell;
    disabled->setFlat(true);
    disabled->setEnabled(false);
    buttonRow->addWidget(disabled);
    auto* bezel = new RemoveGradientButtonCell;
    buttonRow->addWidget(bezel);
    buttonRow->addStretch();
    column->addWidget(buttons);

    auto* numberRow = new QHBoxLayout;
    auto* field = new NumericTextFieldWithArrowKeySupport;
    field->setFixedWidth(60);
    auto* stepper = new QVStepper;
    // The field gets its stepper, a 1 to 9 formatter and the binding before awakeFromNib is
    // called.
    field->setAssociatedStepper(stepper);
    field->setFormatter(NumberFormatter{1.0, 9.0});
    field->bindValue(&counter, "count");
    field->awakeFromNib();
    numberRow->addWidget(field);
    numberRow->addWidget(stepper);
    // A second stepper at the small size, drawn by the style; it is unbound and keeps the default
    // limits of 0 and 59.
    auto* small = new QVStepper;
    small->setControlSize(ControlSize::Small);
    numberRow->addWidget(small);
    // One enabled and one disabled icon button show the plain and the grey look.
    for (bool enabled : {true, false}) {
        auto* icon = new SimpleIconButtonCell;
        // Tinted in the panel's button text colour, which comes from the application palette set
        // just before the panel is built.
        icon->setIcon(templated(Kit::imageOfPluscirclefill(), panel->palette().color(QPalette::ButtonText)));
        icon->setIconSize({16, 16});
        icon->setEnabled(enabled);
        numberRow->addWidget(icon);
    }
    numberRow->addStretch();
    column->addLayout(numberRow);

    // Gives a view a minimum size and a label, and returns it for addWidget.
    const auto box = [](QWidget* view, const QString& text) {
        view->setMinimumSize(140, 44);
        auto* layout = new QVBoxLayout(view);
        layout->addWidget(new QLabel(text));
        return view;
    };
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(box(new CategoryActionBoxView, QStringLiteral("Category box")));
    boxes->addWidget(box(new ProcessBoxView, QStringLiteral("Process box")));
    boxes->addWidget(box(new BottomBoxView, QStringLiteral("Bottom box")));
    column->addLayout(boxes);
    auto* panes = new QHBoxLayout;
    panes->addWidget(box(new RoundedRectangleView, QStringLiteral("Rounded panel")));
    // The tab view gets one page and the same minimum size as the boxes.
    auto* tabs = new FancyBackgroundTabView;
    tabs->addWidget(new QLabel(QStringLiteral("  Stacked page")));
    tabs->setMinimumSize(140, 44);
    panes->addWidget(tabs);
    column->addLayout(panes);
    return panel;
}

// Renders the controls panel once light and once dark, side by side, each grabbed from a live,
// shown widget.
bool writeControlsSheet(const QString& path)
{
    // Two 500-point panels with gaps at both sides and between them: 1036 wide, and 240 high for
    // the 216-point panel plus 12 above and below.
    QImage sheet(2 * 500 + 3 * kGap, 240, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = kGap;
    for (bool dark : {false, true}) {
        // Set before the panel is built, so the widgets created in controlsPanel start with this
        // look's palette.
        QApplication::setPalette(paletteFor(dark));
        // The counter outlives the panel, which is deleted before the loop body ends.
        Counter counter;
        QWidget* panel = controlsPanel(counter);
        panel->setPalette(paletteFor(dark));
        panel->resize(500, 216);
        panel->show();
        // Showing the panel and processing events lets its layout settle before the grab.
        QApplication::processEvents();
        painter.drawPixmap(x, kGap, panel->grab());
        // The panel has no parent, so it is deleted here.
        delete panel;
        x += 500 + kGap;
    }
    painter.end();
    return sheet.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A fixed style and font keep the sheets the same whatever the platform's defaults.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    if (argc < 2) {
        QTextStream(stderr) << "usage: stylekit-gallery OUTPUT_FOLDER\n";
        // Returns 2 for a missing argument; a folder or file that can't be made returns 1 below.
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder, with any parents, when it doesn't exist.
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot make " << folder.path() << "\n";
        return 1;
    }
    const QString drawings = folder.filePath(QStringLiteral("stylekit-drawings.png"));
    const QString controls = folder.filePath(QStringLiteral("stylekit-controls.png"));
    // The controls sheet is not attempted if the drawings sheet fails.
    if (!writeDrawingsSheet(drawings) || !writeControlsSheet(controls)) {
        QTextStream(stderr) << "cannot write the contact sheets into " << folder.path() << "\n";
        return 1;
    }
    // On success the two file paths are printed, one per line.
    QTextStream(stdout) << drawings << "\n" << controls << "\n";
    return 0;
}

#include "StyleKitGallery.moc"
