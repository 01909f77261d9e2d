#include "processing/ui/ActionTableStyle.h"

#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/BrickType.h"

#include <QFontMetrics>

#include <array>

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
    return metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text).height();
}

bool needsDarkText(const QColor& background)
{
    // Relative luminance of the colour, gamma left aside: plenty to tell yellow from blue or red.
    const double luminance = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
    return luminance > 0.6;
}

} // namespace corvantis::ActionTableStyle
