#pragma once

class QWidget;

namespace corvantis {

class FragmentWall;
class RangeBasedAction;

// The range panel: the mode selector (when the action offers one), the rows of the from and to
// bounds, each shown only while it applies, and the blocks rows. `top` goes above the mode selector,
// `beforeLastTwo` before the divider and the blocks rows; either may be none.
[[nodiscard]] QWidget* makeRangePanel(RangeBasedAction& action, FragmentWall* top = nullptr,
                                      FragmentWall* beforeLastTwo = nullptr);
void registerRangePanels();

} // namespace corvantis
