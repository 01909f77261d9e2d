/*
 * Reads the pairing settings from the snapshot and splits names at their last dot to tie side-cars
 * to masters. It builds master candidate paths from a side-car's path and gives a side-car its
 * master's base name.
 */
#include "engine/SideCarPairing.h"

#include "engine/EngineSnapshot.h"
#include "store/StoreSchema.h"
#include "toolkit/commons/StringHelpers.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The index of the dot that starts the extension, or -1.
qsizetype extensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 does not count, so ".profile" has no extension while "a.b.jpg" gives "jpg".
    return dot > 0 ? dot : -1;
}

} // namespace

SideCarPairing SideCarPairing::fromSnapshot(const EngineSnapshot& snapshot)
{
    SideCarPairing pairing;
    const auto& options = snapshot.advancedOptions;
    // Missing, inactive or non-pairing options leave pairing off, with both lists empty.
    if (!options || !options->isActive || !options->pairingActive)
        return pairing;
    pairing.active = true;
    pairing.masterExtensions = parseExtensionList(options->pairingIncomingPairs);
    pairing.sideCarExtensions = parseExtensionList(options->pairingOutgoingPairs);
    return pairing;
}

QStringList SideCarPairing::parseExtensionList(const QString& text)
{
    QStringList entries = trimmedCommaSeparatedComponents(text);
    entries.removeAll(QString());
    return entries;
}

QString SideCarPairing::extensionOf(const QString& name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString SideCarPairing::withoutExtension(const QString& name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

bool SideCarPairing::isSideCarName(const QString& name) const
{
    // `contains` compares case-sensitively, so only list entries written in lower case can match.
    const QString extension = extensionOf(name).toLower();
    return !extension.isEmpty() && sideCarExtensions.contains(extension);
}

QStringList SideCarPairing::masterCandidates(const QString& sideCarPath) const
{
    const QString base = deletingPathExtension(sideCarPath) + u'.';
    QStringList candidates;
    candidates.reserve(masterExtensions.size());
    for (const QString& extension : masterExtensions)
        candidates.append(base + extension);
    return candidates;
}

QString SideCarPairing::followerName(const QString& masterFinalName, const QString& sideCarName)
{
    // Master "Trip 01.JPG" and side-car "IMG_1.xmp" give "Trip 01.xmp". A side-car without an
    // extension gives the base name followed by a lone ".".
    return withoutExtension(masterFinalName) + u'.' + extensionOf(sideCarName);
}

QString SideCarPairing::foldedKey(const QString& path)
{
    return foldedPathText(path);
}

} // namespace corvantis
