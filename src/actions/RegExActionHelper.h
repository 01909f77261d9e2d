#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// Capture groups of a regular expression, for the preview's capture columns.
class RegExActionHelper {
public:
    // The whole first match of `pattern` in the composed form of `text`, then each group's text (empty
    // for a group that took no part); an empty list when nothing matches, the pattern is invalid, or
    // the match runs out of time.
    [[nodiscard]] static QStringList captureComponentsFrom(const QString& text, const QString& pattern,
                                                           bool ignoreCase);
};

} // namespace corvantis
