#pragma once

#include <QLoggingCategory>

namespace corvantis {

// The step-by-step lines of building panels from directives and binding their controls; off unless
// asked for with QT_LOGGING_RULES="corvantis.toolkit.build.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcToolkitBuild)

} // namespace corvantis
