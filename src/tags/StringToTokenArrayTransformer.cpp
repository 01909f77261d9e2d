/*
 * Converts between a pattern and its token list; TagLibraryHelper splits it, and joining
 * concatenates the pieces.
 */
#include "tags/StringToTokenArrayTransformer.h"

#include "tags/TagLibraryHelper.h"

namespace corvantis {

std::optional<QStringList> StringToTokenArrayTransformer::transformedValue(const QString& pattern)
{
    // An empty pattern gives no value, not an empty list.
    if (pattern.isEmpty())
        return std::nullopt;
    return TagLibraryHelper::decomposeStringIntoTokenArray(pattern);
}

QString StringToTokenArrayTransformer::reverseTransformedValue(const QStringList& pieces)
{
    return pieces.join(QString());
}

} // namespace corvantis
