#pragma once

#include <QString>

namespace corvantis {

// Carries a stored menu choice from one menu list to another.
class PListIndexValueTranslater {
public:
    // The element at `index` of the first property-list array, looked up in the second; `kNotFound`
    // when the index lies outside the first list, the element is not in the second, or a list cannot
    // be read.
    [[nodiscard]] static qsizetype translateIndex(qsizetype index, const QString& fromPList,
                                                  const QString& toPList);
};

} // namespace corvantis
