#pragma once

class QStyle;

namespace corvantis {

// The program's widget style: Fusion, with the indicators it draws too faintly on a dark palette
// drawn so that they read there.
[[nodiscard]] QStyle* makeProgramStyle();

} // namespace corvantis
