#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace corvantis {

// Named facts about an application, per bundle identifier, plus a shared area all the maker's
// applications see.
class FeatureSignalStore {
public:
    virtual ~FeatureSignalStore() = default;

    virtual void recordSignal(const QString& bundleID, const QString& signal) = 0;
    [[nodiscard]] virtual bool hasSignal(const QString& bundleID, const QString& signal) = 0;
    [[nodiscard]] virtual QSet<QString> signals(const QString& bundleID) = 0;

    void recordSharedSignal(const QString& signal) { recordSignal(sharedBundleID(), signal); }
    [[nodiscard]] bool hasSharedSignal(const QString& signal) { return hasSignal(sharedBundleID(), signal); }
    [[nodiscard]] QSet<QString> sharedSignals() { return signals(sharedBundleID()); }

    [[nodiscard]] static QString sharedBundleID() { return QStringLiteral("__shared__"); }
};

// Each signal is an empty marker file "<root>/<bundle id>/<signal>.signal", names percent-encoded.
// Safe to use from any thread.
class MarkerFileFeatureSignalStore : public FeatureSignalStore {
public:
    // Without a root: feature-signals/v1 in the shared news folder.
    explicit MarkerFileFeatureSignalStore(const QString& rootPath = {});
    // The store of an application group: feature-signals/v1 in the group's container; none without one.
    [[nodiscard]] static std::unique_ptr<MarkerFileFeatureSignalStore>
    forApplicationGroup(const QString& groupID);

    [[nodiscard]] QString rootDirectoryURL() const { return m_rootDirectoryURL; }

    void recordSignal(const QString& bundleID, const QString& signal) override;
    bool hasSignal(const QString& bundleID, const QString& signal) override;
    QSet<QString> signals(const QString& bundleID) override;

    // The file-name form of a bundle identifier or signal name; never a hidden name, never with "/".
    [[nodiscard]] static QString encodedName(const QString& name);
    // None when the name is no valid encoding.
    [[nodiscard]] static std::optional<QString> decodedName(const QString& encoded);

private:
    [[nodiscard]] QSet<QString>& cachedSignalsLocked(const QString& bundleID);
    [[nodiscard]] QSet<QString> loadSignalsFromDisk(const QString& bundleID) const;
    [[nodiscard]] bool persistSignalMarker(const QString& bundleID, const QString& signal) const;

    QString m_rootDirectoryURL;
    QMutex m_lock;
    QHash<QString, QSet<QString>> m_cachedKeysByBundleID;
};

} // namespace corvantis
