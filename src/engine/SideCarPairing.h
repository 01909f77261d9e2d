#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

struct EngineSnapshot;

// The pairing settings of a run and the name rules that tie a side-car file (IMG_0001.CR2) to its
// master (IMG_0001.JPG): same folder, same base name, an extension from the master list. Masters are
// found without regard to case on every volume, since lists say "jpg" where cameras write "JPG".
struct SideCarPairing {
    bool active = false;
    QStringList masterExtensions;  // in list order: the first that finds a file wins
    QStringList sideCarExtensions; // compared with the lower-cased extension of a name

    // Pairing is on when the action list has an advanced-options step that is active and pairs.
    [[nodiscard]] static SideCarPairing fromSnapshot(const EngineSnapshot& snapshot);

    // "jpg, , jpeg" -> {"jpg", "jpeg"}: blank entries would match names without an extension.
    [[nodiscard]] static QStringList parseExtensionList(const QString& text);
    // The part after the last "."; empty when there is none. A leading dot starts no extension.
    [[nodiscard]] static QString extensionOf(const QString& name);
    // The name without "." and its extension, by the same rule.
    [[nodiscard]] static QString withoutExtension(const QString& name);

    [[nodiscard]] bool isSideCarName(const QString& name) const;
    // The full paths the side-car's master may have, in the order they are tried.
    [[nodiscard]] QStringList masterCandidates(const QString& sideCarPath) const;
    // The name a side-car takes from its master's final name: the master's base name with the
    // side-car's own extension, in the side-car's own case.
    [[nodiscard]] static QString followerName(const QString& masterFinalName, const QString& sideCarName);
    // The key under which names and paths are compared when looking for masters: the case folding,
    // computed directly for plain ASCII.
    [[nodiscard]] static QString foldedKey(const QString& path);
};

} // namespace corvantis
