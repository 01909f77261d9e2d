/*
 * Fonts, group colours and description measurement for the action table's rows. descriptionHeight
 * and the row drawing both lay text out through descriptionLines and layOutDescription, so the
 * height a row is given matches the lines it draws; textHeight measures with plain word wrap
 * instead.
 */
#include "processing/ui/ActionTableStyle.h"

#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/BrickType.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <array>
#include <cmath>

namespace corvantis::ActionTableStyle {

namespace {

QFont fontOfSize(ControlSize size)
{
    QFont font;
    font.setPixelSize(systemFontPixelSize(size));
    return font;
}

int wrapped(int index)
{
    // Maps any index onto 0 to 3, negatives included: -1 gives 3 and 5 gives 1.
    return ((index % 4) + 4) % 4;
}

} // namespace

QFont descriptionFont()
{
    return fontOfSize(ControlSize::small);
}

QFont sampleFont()
{
    return fontOfSize(ControlSize::small);
}

QColor groupBackgroundColor(int index)
{
    namespace kit = CVTSVersion10StyleKit;
    const std::array<const QColor*, 4> colors{&kit::actionGroupABackground(), &kit::actionGroupBBackground(),
                                              &kit::actionGroupCBackground(), &kit::actionGroupDBackground()};
    return *colors[std::size_t(wrapped(index))];
}

QColor groupFrameColor(int index)
{
    namespace kit = CVTSVersion10StyleKit;
    const std::array<const QColor*, 4> colors{&kit::actionGroupAFrame(), &kit::actionGroupBFrame(),
                                              &kit::actionGroupCFrame(), &kit::actionGroupDFrame()};
    return *colors[std::size_t(wrapped(index))];
}

int textHeight(const QString& text, int width)
{
    if (text.isEmpty())
        return 0;
    const QFontMetrics metrics(descriptionFont());
    // A 100000-pixel-tall box leaves the height unlimited; a width below 1 is raised to 1.
    return metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text).height();
}

QString descriptionLines(const QString& description)
{
    // A text layout breaks lines only at the line separator.
    QString lines = description;
    // Each newline becomes one separator character, so the text keeps its length and indices into
    // it still hold.
    lines.replace(u'\n', QChar::LineSeparator);
    return lines;
}

int layOutDescription(QTextLayout& layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Every line gets the full width, at least 1; lines stack down from y 0 by their heights,
        // and their sum rounded up is the answer.
        line.setLineWidth(std::max(width, 1));
        line.setPosition({0, y});
        y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y));
}

int descriptionHeight(const QString& description, int width)
{
    if (description.isEmpty())
        return 0;
    QTextLayout layout(descriptionLines(description), descriptionFont());
    return layOutDescription(layout, width);
}

bool needsDarkText(const QColor& background)
{
    // Black where it contrasts more than white does (relative luminance above about 0.18): on the blue
    // and red group colours white gives only about 3.5:1.
    const double luminance = relativeLuminance(background);
    // Compares the two contrast ratios without division: (L+0.05)/0.05 against 1.05/(L+0.05). A
    // luminance of 0.5 gives 0.3025 > 0.0525, so the text is dark.
    return (luminance + 0.05) * (luminance + 0.05) > 0.05 * 1.05;
}

} // namespace corvantis::ActionTableStyle
