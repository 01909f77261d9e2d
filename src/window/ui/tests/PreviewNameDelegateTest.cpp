/*
 * Checks how a file name is drawn with its change marks and how the delegate picks what to draw.
 * The script helper turns inline JSON into the list of entries that NameDrawing reads. The render
 * helper draws onto a 320 by 20 image with a fixed font and background. The tests then count
 * pixels near known colours: box fills, the insertion marker, the red strike line, the grey of
 * unchanged text. So each assertion is a threshold on how many pixels of a colour appear, not an
 * exact image. Further tests check the colours' contrast and the static helpers that choose
 * highlighting and the current step's script.
 */
#include "window/ui/PreviewNameDelegate.h"
#include "toolkit/SystemAppearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include "support/Contrast.h"

#include <QImage>
#include <QJsonDocument>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Invalid JSON gives a null document, whose variant converts to an empty list. A script that fails
// to parse therefore draws no marks rather than failing the test.
QVariantList script(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).toVariant().toList();
}

// Draws a name on white (or a dark grey) and answers the picture.
struct Rendered {
    // The image matches the drawing rectangle passed in render, so every drawn pixel lands inside
    // it.
    QImage image{320, 20, QImage::Format_ARGB32};
    // Holds the exclusion range as draw returns it, which may have moved from the range it was
    // given.
    std::optional<NameRange> exclusion;

    // Scans every pixel and counts those the predicate accepts. At 320 by 20 the largest possible
    // count is 6400.
    int count(const std::function<bool(const QColor&)>& test) const
    {
        int found = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                found += test(image.pixelColor(x, y)) ? 1 : 0;
        return found;
    }
};

Rendered render(NameDrawing drawing)
{
    Rendered rendered;
    // The background is near-white or dark grey so that text, marks and boxes can be told apart
    // from it by colour alone.
    rendered.image.fill(drawing.dark ? QColor(40, 40, 40) : QColor(Qt::white));
    // A caller that sets no colour gets black on light and white on dark. A colour set by the test
    // is kept.
    if (!drawing.color.isValid())
        drawing.color = drawing.dark ? QColor(Qt::white) : QColor(Qt::black);
    // A fixed font and size keep the pixel-count thresholds from depending on the system's default
    // font.
    drawing.font = QFont(u"DejaVu Sans"_s, 14);
    QPainter painter(&rendered.image);
    rendered.exclusion = drawing.draw(painter, QRectF(0, 0, 320, 20));
    return rendered;
}

// Compares red, green and blue separately within the tolerance and ignores alpha.
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// These are the light appearance's colours. The dark passes below compare against them too, so
// those tests expect the box and marker colours to match in both modes within the tolerance.
const QColor kBoxFill = PreviewNameColors::forAppearance(false).boxFill;
const QColor kMarker = PreviewNameColors::forAppearance(false).marker;

TEST(PreviewNameDrawing, AnInsertionMarkerMovesAnExclusionThatEndsAtOrAfterIt)
{
    const QVariantList marker = script(R"([{"name":"abcdef"},{"position":3}])");
    struct Case {
        NameRange given;
        qint64 drawnLocation;
    };
    // The marker sits at position 3 of "abcdef". {3,2} starts at it and {1,2} ends at it (1 + 2 =
    // 3), so both are drawn one place later, at 4 and 2. {0,2} ends at 2, before the marker, and
    // stays at 0.
    for (const Case& c : {Case{{3, 2}, 4}, Case{{1, 2}, 2}, Case{{0, 2}, 0}}) {
        NameDrawing drawing;
        drawing.text = u"abcdef"_s;
        drawing.script = &marker;
        drawing.highlight = true;
        drawing.exclusion = c.given;
        const Rendered rendered = render(drawing);
        ASSERT_TRUE(rendered.exclusion);
        EXPECT_EQ(rendered.exclusion->location, c.drawnLocation) << c.given.location << "," << c.given.length;
        // Four or more marker-coloured pixels show the marker itself was drawn.
        EXPECT_GT(rendered.count([](const QColor& p) { return near(p, kMarker, 40); }), 3);
    }
    // Without highlighting there is no marker, so nothing moves, and the range is still greyed.
    NameDrawing plain;
    plain.text = u"abcdef"_s;
    plain.script = &marker;
    plain.exclusion = NameRange{3, 2};
    const Rendered rendered = render(plain);
    EXPECT_EQ(rendered.exclusion->location, 3);
    EXPECT_EQ(rendered.count([](const QColor& p) { return near(p, kMarker, 40); }), 0);
    EXPECT_GT(rendered.count([](const QColor& p) {
        return near(p, PreviewNameColors::forAppearance(false).unchanged, 20);
    }),
              0);
}

TEST(PreviewNameDrawing, MarksDrawBoxesStrikesAndDistinguishersInBothModes)
{
    const QVariantList changes = script(R"([{"name":"x"},{"range":[0,3]},{"deletionRange":[5,3]},{"range":[9,0]}])");
    // Each pass is light and then dark. The box-fill and distinguisher counts use the light
    // colours in both passes.
    for (bool dark : {false, true}) {
        NameDrawing drawing;
        drawing.text = u"abc de fgh ij"_s;
        drawing.script = &changes;
        drawing.highlight = true;
        drawing.dark = dark;
        // Characters 11 and 12 are "ij", the last two of the name.
        drawing.distinguisher = NameRange{11, 2};
        const Rendered rendered = render(drawing);
        EXPECT_GT(rendered.count([](const QColor& p) { return near(p, kBoxFill); }), 30) << dark;
        // Pure red is picked out loosely by channel thresholds rather than by near, since a thin
        // anti-aliased line has few exact pixels.
        EXPECT_GT(rendered.count([](const QColor& p) { return p.red() > 230 && p.green() < 40 && p.blue() < 40; }), 8)
            << "the red strike line, dark " << dark;
        EXPECT_GT(rendered.count([](const QColor& p) {
            return near(p, PreviewNameColors::forAppearance(false).distinguisherFill);
        }),
                  20)
            << "the distinguisher box, dark " << dark;
    }
}

TEST(PreviewNameDrawing, LeftAloneAndRemovedTextStaysReadableOnDark)
{
    // The brightest pixel of the greyed letters, against the dark background of the render.
    const auto brightest = [](const Rendered& rendered) {
        // The background is grey 40 and the greyed text is brighter, so the brightest pixel
        // belongs to the text.
        int best = 0;
        for (int y = 0; y < rendered.image.height(); ++y)
            for (int x = 0; x < rendered.image.width(); ++x)
                best = std::max(best, qGray(rendered.image.pixel(x, y)));
        return best;
    };
    const QVariantList removed = script(R"([{"name":"x"},{"deletionRange":[0,6]}])");
    for (bool deletion : {false, true}) {
        NameDrawing drawing;
        drawing.text = u"hidden"_s;
        drawing.dark = true;
        drawing.highlight = true;
        // The same six letters are greyed once by a deletion entry and once by an exclusion range,
        // and both must meet the same brightness band.
        if (deletion)
            drawing.script = &removed;
        else
            drawing.exclusion = NameRange{0, 6};
        const Rendered rendered = render(drawing);
        // The band from 140 to 200 keeps greyed text readable on the dark ground yet dimmer than
        // the name's own white.
        EXPECT_GE(brightest(rendered), 140) << (deletion ? "removed" : "left alone");
        EXPECT_LE(brightest(rendered), 200) << "still dimmer than the name's own white";
    }
}

// Every text of the name columns reads at 4.5:1 on the rows of the table, on a selected row and on the
// marks' boxes, light and dark; the new name is as strong as the current one.
TEST(PreviewNameDrawing, EveryTextReadsOnItsGround)
{
    // A small image is enough: the selection colour is read from one pixel inside the frame.
    QImage row(4, 4, QImage::Format_RGB32);
    {
        QPainter painter(&row);
        CVTSVersion10StyleKit::drawPreviewTableRowWithFrame(painter, QRectF(0, 0, 4, 4), true);
    }
    // Pixel (1,1) sits inside the 4 by 4 row, where the selected fill is expected rather than its
    // frame.
    const QColor selection = row.pixelColor(1, 1);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette palette = dark ? darkPalette() : lightPalette();
        const PreviewNameColors colors = PreviewNameColors::forAppearance(dark);
        const struct {
            const char* what;
            QColor text;
        } texts[] = {{"names", colors.name},
                     {"unchanged names", colors.unchanged},
                     {"removed text", colors.removed},
                     {"insertion markers", colors.marker},
                     {"files that follow", colors.slaved},
                     {"refused new names", colors.refused}};
        for (const auto& text : texts) {
            // Every listed text colour must reach 4.5:1 against the base, the alternate base and
            // the window colour of the matching palette.
            for (const QPalette::ColorRole ground :
                 {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
                EXPECT_GE(test::contrastRatio(text.text, palette.color(ground)), 4.5)
                    << text.what << " on " << ground;
        }
        // Selected text is checked only against the one selection colour read from the drawn row.
        EXPECT_GE(test::contrastRatio(colors.selected, selection), 4.5) << "a selected row";
        EXPECT_GE(test::contrastRatio(colors.boxText, colors.boxFill), 4.5) << "what a step produced";
        EXPECT_GE(test::contrastRatio(colors.distinguisherText, colors.distinguisherFill), 4.5)
            << "distinguishers";
    }
}

TEST(PreviewNameDrawing, EntriesOutsideTheNameAreSkipped)
{
    // Each entry is invalid for the five-letter name in its own way: out of range, negative, of
    // the wrong type, or of an unknown kind. The one entry the test treats as valid is a position
    // of 2 with an extra key. The script has no leading name entry.
    const QVariantList broken = script(R"([{"range":[4,9]},{"deletionRange":[-1,2]},{"position":99},
        {"exclusionRange":[2,40]},{"range":"x"},{"position":2,"extra":1},{"unknown":[0,1]}])");
    NameDrawing drawing;
    drawing.text = u"abcde"_s;
    drawing.script = &broken;
    drawing.highlight = true;
    // The exclusion starts inside the name at 3 but runs far past its end.
    drawing.exclusion = NameRange{3, 9};
    // The marker adds one slot to the five letters, giving slots 0 to 5, so index 6 is still
    // outside.
    drawing.distinguisher = NameRange{6, 1}; // past the end even with the marker in
    const Rendered rendered = render(drawing);
    // (A few edge pixels of the blue marker come near the box's colour; a box would give hundreds.)
    EXPECT_LT(rendered.count([](const QColor& p) { return near(p, kBoxFill); }), 5);
    // No strongly red pixel may appear, so neither a strike line nor any red mark was drawn for
    // the dropped entries.
    EXPECT_EQ(rendered.count([](const QColor& p) { return p.red() > 230 && p.green() < 120; }), 0);
    // The one valid entry, a marker inside the name, is drawn.
    EXPECT_GT(rendered.count([](const QColor& p) { return near(p, kMarker, 40); }), 3);
}

TEST(PreviewNameDrawing, ASelectedRowDrawsWhiteTextUnderLaterColours)
{
    NameDrawing drawing;
    drawing.text = u"selected"_s;
    // The colour set below is black, yet a selected row is expected to draw white text over it.
    drawing.selected = true;
    drawing.exclusion = NameRange{0, 3};
    Rendered rendered;
    // A strong blue stands in for the selection, so white text and grey text are both easy to
    // count on it.
    rendered.image.fill(QColor(30, 90, 200));
    drawing.color = Qt::black;
    drawing.font = QFont(u"DejaVu Sans"_s, 14);
    QPainter painter(&rendered.image);
    drawing.draw(painter, QRectF(0, 0, 320, 20));
    painter.end();
    EXPECT_GT(rendered.count([](const QColor& p) { return near(p, Qt::white, 10); }), 10);
    EXPECT_EQ(rendered.count([](const QColor& p) { return near(p, Qt::black, 30); }), 0);
    // Text left alone is white there too: no grey reads on the selection.
    const QColor grey = PreviewNameColors::forAppearance(false).unchanged;
    EXPECT_EQ(rendered.count([&](const QColor& p) { return near(p, grey, 12); }), 0);

    // Text in a change box stays dark: white would vanish into the light blue.
    const QVariantList box = script(R"([{"name":"x"},{"range":[0,8]}])");
    drawing.exclusion.reset();
    drawing.script = &box;
    drawing.highlight = true;
    Rendered boxed;
    boxed.image.fill(QColor(30, 90, 200));
    QPainter boxPainter(&boxed.image);
    drawing.draw(boxPainter, QRectF(0, 0, 320, 20));
    boxPainter.end();
    // Inside a box the selected row's white is not used at all; the box text colour is used
    // instead.
    EXPECT_EQ(boxed.count([](const QColor& p) { return near(p, Qt::white, 10); }), 0);
    EXPECT_GT(boxed.count([](const QColor& p) {
        return near(p, PreviewNameColors::forAppearance(false).boxText, 25);
    }),
              10);
}

TEST(PreviewNameCells, HighlightingFollowsTheSwitchAndTheNumberOfSteps)
{
    using Kind = PreviewNameDelegate::Kind;
    // Default step states are one step with the switch on, as the off state's single change shows.
    PreviewStepState one;
    PreviewStepState two;
    two.stepCount = 2;
    PreviewStepState off;
    off.dynamicDiffSwitch = false;
    // With one step, the current and final names are highlighted and the intermediate column is
    // not. With two steps, only the intermediate column is highlighted. With the switch off,
    // nothing is.
    EXPECT_TRUE(PreviewNameDelegate::shouldHighlight(one, Kind::CurrentName));
    EXPECT_TRUE(PreviewNameDelegate::shouldHighlight(one, Kind::FinalName));
    EXPECT_FALSE(PreviewNameDelegate::shouldHighlight(one, Kind::Intermediate));
    EXPECT_FALSE(PreviewNameDelegate::shouldHighlight(two, Kind::CurrentName));
    EXPECT_TRUE(PreviewNameDelegate::shouldHighlight(two, Kind::Intermediate));
    EXPECT_FALSE(PreviewNameDelegate::shouldHighlight(off, Kind::CurrentName));
}

TEST(PreviewNameCells, TheSelectedStepsScriptIsFoundThroughTheStepSequence)
{
    const QByteArray scripts = R"([[{"name":"a"}],[{"name":"b"}]])";
    struct Case {
        QByteArray sequence;
        int current;
        QString name; // empty: none
    };
    // The script's index is the first position of current in the sequence. In [0,2], 2 sits at
    // index 1 and gives "b". In [5,5,3], 5 first sits at index 0 and gives "a". In [7,7,3], 3 sits
    // at index 2, past the two scripts, so nothing is found. An empty or non-JSON sequence also
    // gives nothing.
    const Case cases[] = {
        {"[0,2]", 2, u"b"_s}, {"[0,2]", 1, {}}, {"[5,5,3]", 5, u"a"_s}, {"[7,7,3]", 3, {}}, {"", 0, {}},
        {"not json", 0, {}},
    };
    for (const Case& c : cases) {
        const auto found = PreviewNameDelegate::currentStepScript(scripts, c.sequence, c.current);
        EXPECT_EQ(found ? found->front().toMap().value(u"name"_s).toString() : QString(), c.name)
            << c.sequence.constData() << " at " << c.current;
    }
    // One entry carrying the flag as true is enough here, even with a later entry setting it
    // false.
    EXPECT_TRUE(PreviewNameDelegate::filterFlag(script(R"([{"lines":[]},{"globalFilterPassed":true},
        {"globalFilterPassed":false}])"), u"globalFilterPassed"_s));
    EXPECT_FALSE(PreviewNameDelegate::filterFlag(std::nullopt, u"globalFilterPassed"_s));
}

} // namespace
} // namespace corvantis
