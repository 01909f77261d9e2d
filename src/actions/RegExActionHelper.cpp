#include "actions/RegExActionHelper.h"

#include "actions/UnicodeText.h"
#include "actions/modern/RegExSubstitution.h"

namespace corvantis {

QStringList RegExActionHelper::captureComponentsFrom(const QString& text, const QString& pattern,
                                                     bool ignoreCase)
{
    // The newer actions' cache and time limit: compiled once per run, and a pattern that backtracks
    // without end cannot hold up the run.
    const RegExSubstitution::CompiledPattern compiled =
        RegExSubstitution::compiledRegex(pattern, ignoreCase, false);
    return RegExSubstitution::firstMatchCaptures(compiled, composedForm(text));
}

} // namespace corvantis
