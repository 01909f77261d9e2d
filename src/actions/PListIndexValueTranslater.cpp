/*
 * Carries a menu choice between two property-list arrays found in bundles. It reads the element at
 * the index in the first array and returns where an equal element sits in the second. Any failure
 * gives kNotFound.
 */
#include "actions/PListIndexValueTranslater.h"

#include "actions/ActionRoles.h"
#include "core/QVStringUtilities.h"
#include "platform/PropertyList.h"

#include <QVariantList>

#include <optional>

namespace corvantis {

namespace {

// Gives none when no bundle holds the file, when reading fails, or when the top level is not an
// array.
std::optional<QVariantList> readArray(const QString& name)
{
    const std::optional<QString> path = QVBundleHelper::findPListInBundles(name);
    if (!path)
        return std::nullopt;
    const Result<QVariant> read = plist::readFile(*path);
    if (!read || read.value().typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return read.value().toList();
}

} // namespace

qsizetype PListIndexValueTranslater::translateIndex(qsizetype index, const QString& fromPList,
                                                    const QString& toPList)
{
    const std::optional<QVariantList> from = readArray(fromPList);
    // The index is checked against the first list before the second file is read, so an index out
    // of range skips that read.
    if (!from || index < 0 || index >= from->size())
        return kNotFound;
    const std::optional<QVariantList> to = readArray(toPList);
    if (!to)
        return kNotFound;
    // indexOf compares QVariant values and returns the first equal element, so with duplicates the
    // earliest position wins.
    const qsizetype found = to->indexOf(from->at(index));
    return found < 0 ? kNotFound : found;
}

} // namespace corvantis
