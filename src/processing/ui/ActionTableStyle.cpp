#include "processing/ui/ActionTableStyle.h"

#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/BrickType.h"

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
    return fontOfSize(ControlSize::mini);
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

} // namespace corvantis::ActionTableStyle
