// Every text and control outline of the program's palettes and style reads on its ground, light and
// dark: text at 4.5:1, outlines at 3:1. Texts are written with solid glyphs so that their colour shows
// unblended.
#include "toolkit/Buttons.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/ProgramStyle.h"
#include "toolkit/SegmentedControl.h"
#include "toolkit/SystemAppearance.h"

#include "support/Contrast.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

#include <memory>

using namespace corvantis;
using corvantis::test::contrastRatio;
using corvantis::test::inkContrast;
using corvantis::test::strongestContrast;

namespace {

// A name for failure messages paired with the palette under test.
struct Appearance {
    const char* name;
    QPalette palette;
};

// Both the light and the dark palettes, so each check below runs twice.
std::vector<Appearance> appearances()
{
    return {{"light", lightPalette()}, {"dark", darkPalette()}};
}

// Used as the label of every control in the label test, so the measured ink is the text colour
// itself.
const QString kSolid = QStringLiteral("\u2588\u2588");

// Compares palette colours directly, with no rendering: each text role against every ground it may
// appear on, in the same colour group, for both appearances.
TEST(Contrast, EveryTextOfThePalettesReadsOnItsGrounds)
{
    using P = QPalette;
    struct Pair {
        const char* what;
        P::ColorGroup group;
        P::ColorRole text;
        std::vector<P::ColorRole> grounds;
    };
    const Pair pairs[] = {
        {"window text", P::Active, P::WindowText, {P::Window, P::Button}},
        {"field and list text", P::Active, P::Text, {P::Base, P::AlternateBase, P::Window}},
        {"button text", P::Active, P::ButtonText, {P::Button, P::Window}},
        {"placeholder text", P::Active, P::PlaceholderText, {P::Base, P::AlternateBase}},
        {"selected text", P::Active, P::HighlightedText, {P::Highlight}},
        {"selected text, window inactive", P::Inactive, P::HighlightedText, {P::Highlight}},
        {"links", P::Active, P::Link, {P::Window, P::Base}},
        {"tool tips", P::Active, P::ToolTipText, {P::ToolTipBase}},
        {"disabled window text", P::Disabled, P::WindowText, {P::Window}},
        {"disabled field text", P::Disabled, P::Text, {P::Base, P::AlternateBase, P::Window}},
        // The style gives a disabled button the window's colour; the toolkit's own bricks keep the button's.
        {"disabled button text", P::Disabled, P::ButtonText, {P::Window, P::Button}},
    };
    for (const Appearance& appearance : appearances()) {
        for (const Pair& pair : pairs) {
            for (const P::ColorRole ground : pair.grounds) {
                const double ratio = contrastRatio(appearance.palette.color(pair.group, pair.text),
                                                   appearance.palette.color(pair.group, ground));
                // The message names the appearance, the pair and the ground role, which QMetaEnum
                // turns into its enum key.
                EXPECT_GE(ratio, 4.5) << appearance.name << ", " << pair.what << " on "
                                      << QMetaEnum::fromType<P::ColorRole>().valueToKey(ground);
            }
        }
    }
}

// One program style shared by every widget a test renders; test-body locals are destroyed before
// fixture members, so the style outlives the widgets that use it.
class StyledControls : public ::testing::Test {
protected:
    std::unique_ptr<QStyle> style{makeProgramStyle()};

    // A default QSize is invalid, so leaving size out renders the widget at its sizeHint.
    QImage render(QWidget& widget, const QPalette& palette, QSize size = {})
    {
        widget.setStyle(style.get());
        widget.setPalette(palette);
        widget.resize(size.isValid() ? size : widget.sizeHint());
        // An RGB32 image has no alpha, and filling it with the window colour first means pixels
        // the widget leaves unpainted count as window ground.
        QImage image(widget.size(), QImage::Format_RGB32);
        image.fill(palette.color(QPalette::Window));
        widget.render(&image);
        return image;
    }
};

TEST_F(StyledControls, OutlinesStandOutFromTheWindowAndTheFields)
{
    for (const Appearance& appearance : appearances()) {
        const QPalette& palette = appearance.palette;
        const QColor window = palette.color(QPalette::Window);
        const QColor base = palette.color(QPalette::Base);
        // First the bare outline colour against the window and field grounds, then the controls as
        // the style actually draws them.
        EXPECT_GE(contrastRatio(controlOutlineColor(palette), window), 3.0) << appearance.name;
        EXPECT_GE(contrastRatio(controlOutlineColor(palette), base), 3.0) << appearance.name;

        // Check boxes and radio buttons, on and off: the ring against the window and the fields it may
        // sit in (a table's rows).
        for (const bool on : {false, true}) {
            QCheckBox box;
            box.setChecked(on);
            QRadioButton radio;
            radio.setChecked(on);
            for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{&box, &radio}) {
                const QImage image = render(*button, palette);
                for (const QColor& ground : {window, base})
                    EXPECT_GE(strongestContrast(image, image.rect(), ground), 3.0)
                        << appearance.name << ", " << button->metaObject()->className() << ", on " << on;
            }
        }

        // Fields and buttons: their left edge, halfway down.
        QLineEdit field;
        QPushButton button;
        QComboBox popUp;
        QSpinBox number;
        number.setButtonSymbols(QAbstractSpinBox::NoButtons);
        // The toolkit's own bricks: a segmented control, a help button, a switch that is off.
        SegmentedControlBrick segments;
        segments.setSegmentCount(1);
        PushButtonBrick help;
        help.setBezelStyle(BezelStyle::helpButton);
        SwitchBrick toggle;
        for (QWidget* widget :
             std::initializer_list<QWidget*>{&field, &button, &popUp, &number, &segments, &help, &toggle}) {
            // (The help button is round: square, its ring touches the left edge too.)
            const QImage image = render(*widget, palette, widget == &help ? QSize(24, 24) : QSize(80, 24));
            // A 3 px strip on the left across the middle third: at 24 px high that is rows 8 to
            // 15, away from rounded corners.
            const QRect edge(0, image.height() / 3, 3, image.height() / 3);
            EXPECT_GE(strongestContrast(image, edge, window), 3.0)
                << appearance.name << ", " << widget->metaObject()->className();
        }
    }
}

TEST_F(StyledControls, LabelsOfEnabledAndDisabledControlsRead)
{
    for (const Appearance& appearance : appearances()) {
        for (const bool enabled : {true, false}) {
            const std::string trace = std::string(appearance.name) + (enabled ? ", enabled" : ", disabled");
            QPushButton button(kSolid);
            button.setEnabled(enabled);
            QImage image = render(button, appearance.palette, {80, 24});
            // The 4 px inset keeps the button's frame out of the area measured for label ink.
            EXPECT_GE(inkContrast(image, image.rect().adjusted(4, 4, -4, -4)), 4.5) << trace << ", button";

            QCheckBox box(kSolid);
            box.setEnabled(enabled);
            image = render(box, appearance.palette);
            QStyleOptionButton option;
            option.initFrom(&box);
            // SE_CheckBoxContents is the area beside the indicator, so the check ring itself is
            // not measured as text.
            const QRect label = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
            EXPECT_GE(inkContrast(image, label), 4.5) << trace << ", check box";

            SegmentedControlBrick segments;
            segments.setSegmentCount(2);
            segments.setLabel(kSolid, 0);
            segments.setLabel(kSolid, 1);
            // Selecting segment 1 leaves segment 0 unselected, so both label states are measured.
            segments.setSelectedSegment(1);
            segments.setEnabled(enabled);
            image = render(segments, appearance.palette);
            for (const int segment : {0, 1})
                EXPECT_GE(inkContrast(image, segments.segmentRect(segment).adjusted(4, 3, -4, -3)), 4.5)
                    << trace << ", segment " << segment;

            QLineEdit field;
            // The field stays empty, so the only text drawn is the placeholder.
            field.setPlaceholderText(kSolid);
            field.setEnabled(enabled);
            image = render(field, appearance.palette, {80, 24});
            EXPECT_GE(inkContrast(image, image.rect().adjusted(3, 3, -3, -3)), 4.5)
                << trace << ", placeholder";
        }
    }
}

} // namespace

// A pop-up's choice "drag & drop" shows its "&" as it is, where a command's "&" marks its shortcut.
TEST_F(StyledControls, APopUpChoiceShowsItsAmpersand)
{
    PopUpButtonBrick popUp;
    QMenu commands;
    // Draws one enabled menu item with the given text into a white 240 × 24 image, through the
    // fixture's style and for the given menu widget.
    const auto drawn = [&](const QWidget& menu, const QString& title) {
        QStyleOptionMenuItem item;
        item.initFrom(&menu);
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.text = title;
        item.rect = QRect(0, 0, 240, 24);
        item.state |= QStyle::State_Enabled;
        QImage image(item.rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        style->drawControl(QStyle::CE_MenuItem, &item, &painter, &menu);
        return image;
    };
    // In a command menu "&&" stands for a plain "&", so the pop-up's single "&" must draw the same
    // pixels.
    EXPECT_EQ(drawn(*popUp.menu(), QStringLiteral("drag & drop")),
              drawn(commands, QStringLiteral("drag && drop")));
    // In a command menu a single "&" marks a shortcut, so its drawing differs from the literal
    // one.
    EXPECT_NE(drawn(commands, QStringLiteral("drag & drop")),
              drawn(commands, QStringLiteral("drag && drop")));
}
