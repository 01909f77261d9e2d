/*
 * Tests the stylekit's custom Qt controls by sending them synthetic key and mouse events and by
 * sampling pixels of their rendering. Counter supplies an int property and a string property for
 * the numeric field to bind to. NumberFixture associates the stepper, sets the formatter and binds
 * the value before calling awakeFromNib. The field tests then check the counter, the field text
 * and the stepper together. The drawing tests probe icon buttons, box views and gradient buttons
 * under different states and application palettes.
 */
#include "toolkit/stylekit/BoxViews.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/stylekit/GradientButtonCell.h"
#include "toolkit/stylekit/NumericTextFieldWithArrowKeySupport.h"
#include "toolkit/stylekit/QVStepper.h"
#include "toolkit/stylekit/SimpleIconButtonCell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <limits>

namespace corvantis {
namespace {

// Bindable model whose count starts at 5 and label at "five"; label is a MEMBER property without a
// NOTIFY signal.
class Counter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(QString label MEMBER m_label)

public:
    [[nodiscard]] int count() const { return m_count; }
    void setCount(int count)
    {
        // A clamped step that leaves the value unchanged emits no countChanged.
        if (count == m_count)
            return;
        m_count = count;
        Q_EMIT countChanged();
    }

Q_SIGNALS:
    void countChanged();

private:
    int m_count = 5;
    QString m_label = QStringLiteral("five");
};

// Sends only KeyPress events, without releases; each event counts as one step in the tests below.
void press(QWidget& widget, Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
}

// Press then release at the same local point. The press reports LeftButton as held and the release
// reports NoButton, matching Qt's button state after each event.
void click(QWidget& widget, QPointF point)
{
    QMouseEvent down(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(&widget, &up);
}

// A field bound to a counter at 5, paired with a stepper, limits 1 to 9 unless given.
struct NumberFixture {
    // The first test expects the stepper to carry the formatter's limits and the field to already
    // show "5", which depends on the binding being made before awakeFromNib.
    explicit NumberFixture(NumberFormatter limits = {1.0, 9.0}, bool withStepper = true)
    {
        if (withStepper)
            field.setAssociatedStepper(&stepper);
        field.setFormatter(limits);
        field.bindValue(&counter, "count");
        field.awakeFromNib();
    }
    Counter counter;
    NumericTextFieldWithArrowKeySupport field;
    QVStepper stepper;
};

TEST(NumericField, ArrowKeysStepTheBoundValueWithinTheFormatterLimits)
{
    NumberFixture fixture;
    EXPECT_EQ(fixture.field.text(), QStringLiteral("5"));
    EXPECT_EQ(fixture.stepper.minValue(), 1.0);
    EXPECT_EQ(fixture.stepper.maxValue(), 9.0);

    // From 5, three steps down give 4, 3, 2; the next three reach 1 and then clamp twice.
    press(fixture.field, Qt::Key_Down, 3);
    EXPECT_EQ(fixture.counter.count(), 2);
    EXPECT_EQ(fixture.field.text(), QStringLiteral("2"));
    EXPECT_EQ(fixture.stepper.value(), 2.0) << "the stepper shares the binding";
    press(fixture.field, Qt::Key_Down, 3);
    EXPECT_EQ(fixture.counter.count(), 1) << "stops at the minimum";

    // From 1, eight steps reach 9 and the remaining four presses are clamped.
    press(fixture.field, Qt::Key_Up, 12);
    EXPECT_EQ(fixture.counter.count(), 9) << "stops at the maximum";
    EXPECT_EQ(fixture.field.text(), QStringLiteral("9"));
}

TEST(NumericField, StepperSharesTheLimitsAndTheModel)
{
    NumberFixture fixture;
    // The click points assume the sizeHint geometry: y 4 raises the value and y 22 lowers it. From
    // 5, four of the six up-clicks are needed to reach 9, and eight of the twelve down-clicks are
    // needed to reach 1.
    fixture.stepper.resize(fixture.stepper.sizeHint());
    for (int i = 0; i < 6; ++i)
        click(fixture.stepper, {7, 4});
    EXPECT_EQ(fixture.counter.count(), 9);
    EXPECT_EQ(fixture.field.text(), QStringLiteral("9"));
    for (int i = 0; i < 12; ++i)
        click(fixture.stepper, {7, 22});
    EXPECT_EQ(fixture.counter.count(), 1);
}

TEST(NumericField, NotANumberMaximumCountsPastAnyBound)
{
    // With a NaN maximum no upper clamp applies, so 5 plus 20 steps gives 25.
    NumberFixture fixture({1.0, std::numeric_limits<double>::quiet_NaN()});
    press(fixture.field, Qt::Key_Up, 20);
    EXPECT_EQ(fixture.counter.count(), 25);
}

TEST(NumericField, ArrowKeysAreLeftAloneWithoutStepperOrNumber)
{
    // Without an associated stepper the arrow keys leave the bound value at 5.
    NumberFixture noStepper({1.0, 9.0}, false);
    press(noStepper.field, Qt::Key_Up, 2);
    EXPECT_EQ(noStepper.counter.count(), 5);

    // Bound to a text, the steppers do nothing.
    Counter counter;
    NumericTextFieldWithArrowKeySupport field;
    QVStepper stepper;
    field.setAssociatedStepper(&stepper);
    field.setFormatter(NumberFormatter{0.0, 9.0});
    // The label property holds a string, so neither a key press nor a stepper click may change it.
    field.bindValue(&counter, "label");
    field.awakeFromNib();
    press(field, Qt::Key_Up);
    stepper.resize(stepper.sizeHint());
    click(stepper, {7, 4});
    EXPECT_EQ(counter.property("label").toString(), QStringLiteral("five"));

    // No number formatter: the keys are taken but nothing steps.
    NumberFixture unformatted;
    unformatted.field.setFormatter(std::nullopt);
    press(unformatted.field, Qt::Key_Up);
    EXPECT_EQ(unformatted.counter.count(), 5);
}

QIcon squareIcon()
{
    // Opaque but for a transparent corner.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 30, 30));
    image.setPixelColor(0, 0, Qt::transparent);
    return QIcon(QPixmap::fromImage(image));
}

TEST(IconButton, TintsWhilePressedAndDisabled)
{
    SimpleIconButtonCell button;
    button.setIcon(squareIcon());
    button.setIconSize({16, 16});
    button.resize(16, 16);

    struct Case {
        const char* state;
        bool enabled;
        bool down;
        QColor expected;
    };
    const Case cases[] = {
        {"enabled", true, false, QColor(200, 30, 30)},
        {"pressed", true, true, Qt::white},
        {"disabled", false, false, QColor(170, 170, 170)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        button.setEnabled(c.enabled);
        button.setDown(c.down);
        // Converting to Format_ARGB32 makes rgb() compare unpremultiplied colours. The probe at
        // (8, 8) stays clear of the transparent corner.
        const QImage image = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.pixelColor(8, 8).rgb(), c.expected.rgb());
    }
    // Tinting replaces the colour but must keep each pixel's alpha, so the corner pixel at (0, 0)
    // stays at alpha 0.
    const QImage tinted = tintedImage(squareIcon().pixmap(16, 16).toImage(), Qt::white);
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0) << "transparent pixels stay transparent";
}

TEST(IconButton, NoImageDrawsNothing)
{
    SimpleIconButtonCell button;
    button.resize(16, 16);
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty render flags omit DrawWindowBackground. The transparent target therefore keeps alpha 0
    // unless the button itself paints.
    button.render(&image, {}, {}, QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(8, 8).alpha(), 0);
}

TEST(BoxViews, FollowTheAppearanceAtEveryPaint)
{
    // The application palette is global, so it is saved here and restored at the end for the tests
    // that follow.
    const QPalette original = QApplication::palette();
    CategoryActionBoxView view;
    view.resize(40, 20);
    // Under the default palette the view fills with a fixed light grey, independent of the
    // palette.
    EXPECT_EQ(view.grab().toImage().pixelColor(20, 10).rgb(), QColor::fromRgbF(0.92f, 0.92f, 0.92f).rgb());

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    QApplication::setPalette(dark);
    // Lets the palette change reach the view before the next grab.
    QApplication::processEvents();
    // In dark mode the area is left to the window's own background.
    EXPECT_EQ(view.grab().toImage().pixelColor(20, 10).rgb(), QColor(40, 40, 40).rgb());
    QApplication::setPalette(original);
}

TEST(GradientButtons, DrawTheirSymbolInTheStateColourInTheMiddle)
{
    AddGradientButtonCell button;
    // A flat button should show only its symbol, and no button panel, at the centre.
    button.setFlat(true);
    button.resize(30, 30);
    const QImage enabled = button.grab().toImage();
    // The expected colours come from the button's own palette for each colour group, so the check
    // holds under whatever style is active.
    EXPECT_EQ(enabled.pixelColor(15, 15).rgb(),
              button.palette().color(QPalette::Active, QPalette::ButtonText).rgb());
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();
    EXPECT_EQ(disabled.pixelColor(15, 15).rgb(),
              button.palette().color(QPalette::Disabled, QPalette::ButtonText).rgb());
}

} // namespace
} // namespace corvantis

#include "CustomControlsTest.moc"
