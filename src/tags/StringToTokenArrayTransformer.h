#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// Converts between a stored tag pattern and the pieces a token field shows: literal texts and
// "<...>" tags, in order.
class StringToTokenArrayTransformer {
public:
    // None for an empty pattern: the field then shows nothing.
    [[nodiscard]] static std::optional<QStringList> transformedValue(const QString& pattern);
    // The pieces joined in order, without separators.
    [[nodiscard]] static QString reverseTransformedValue(const QStringList& pieces);
};

} // namespace corvantis
