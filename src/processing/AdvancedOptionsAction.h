#pragma once

#include "actions/ActionRoles.h"
#include "processing/ConflictResolutionScheme.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace corvantis {

// "jpg, .JPEG ,,nef" -> "jpg, jpeg, nef": pieces split at ",", trimmed, without dots, lower-cased and
// joined with ", ". Pieces that are empty after trimming are dropped: a blank entry would match every
// name without an extension.
[[nodiscard]] QString normalizeFileExtensionList(const QString& list);

// The step that renames nothing and carries the options of a whole run: custom numbering of clashing
// names, side-car pairing by extension, and the custom shooting-date order with its time-zone
// behaviour. At most one such step is in a list, always first; the engine reads its options from the
// snapshot of the list taken when a run is requested.
//
// The custom shooting-date order is kept here in its stored form, a list of {"active": Boolean,
// "priority": source 0-18, "hidden": Boolean} in priority order, so that a copy made for a run owns
// its order and no worker writes shared state.
class AdvancedOptionsAction : public Action {
public:
    static const QString kActionName; // "Advanced Options"

    // Parameter keys.
    static const QString kPairingIncomingPairs;
    static const QString kPairingOutgoingPairs;
    static const QString kPairingActive;
    static const QString kCustomConflictResolutionActive;
    static const QString kCustomConflictResolutionScheme;
    static const QString kCustomConflictResolutionFirstNameUnchanged;
    static const QString kCustomConflictResolutionFirstSortOrder;
    static const QString kCustomConflictResolutionSecondSortOrder;
    static const QString kCustomConflictResolutionThirdSortOrder;
    static const QString kCustomShootingDateOrderActive;
    static const QString kPriorityOrder;
    static const QString kTimezoneBehaviour;

    // Time-zone behaviours of the shooting dates.
    static constexpr int kCameraTime = 0;
    static constexpr int kCurrentLocale = 1;
    // The date sources a priority order may name.
    static constexpr int kShootingDateSourceCount = 19;

    AdvancedOptionsAction();
    ~AdvancedOptionsAction() override;

    // Loads `defaultParameters`.
    void initialize() override;

    // --- Parameters
    [[nodiscard]] QString actionName() const override { return kActionName; }
    // `ownParameterList` with "active" and "fragmentSelection".
    [[nodiscard]] QVariantMap parameterList() const override;
    // The twelve option keys; the pairing lists normalized, the order as stored.
    [[nodiscard]] QVariantMap ownParameterList() const;
    // The eleven keys with a default ("priorityOrder" has none).
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // Loads every option key. Missing or wrongly typed Booleans and lists load as false and the empty
    // list; values outside their range (damaged presets and droplets) are repaired to the defaults and
    // logged. "priorityOrder" replaces the order only when it is a list.
    void setParameterList(const QVariantMap& parameters) override;

    [[nodiscard]] bool isActive() const override { return m_active; }
    void setIsActive(bool active) override;
    [[nodiscard]] bool isAdvancedOptions() const override { return true; }
    [[nodiscard]] bool shouldDisablePopUpSelection() override { return true; }
    [[nodiscard]] bool isFragmentSelectionSupported() override { return false; }
    [[nodiscard]] int fragmentSelectionMode() override { return m_fragmentSelection; }
    void setFragmentSelectionMode(int mode) override;
    [[nodiscard]] QString userDescription2() override;

    // The key bridge of the panel: every parameter key, "active" and "fragmentSelection". Writing
    // announces the key.
    [[nodiscard]] QVariant valueForKey(const QString& key) override;
    void setValueForKey(const QString& key, const QVariant& value);

    // The whole name, unchanged: only the options take effect.
    void executeWithInputContext(InputContext& input, OutputContext& output) override;

    // --- What the engine reads
    [[nodiscard]] bool isCustomConflictResolutionActive() const { return m_customConflictResolutionActive; }
    [[nodiscard]] bool isCustomShootingDatePriorityOrderActive() const
    {
        return m_customShootingDateOrderActive;
    }
    [[nodiscard]] int scheme() const { return int(m_scheme); }
    // 1 keeps the first item of a clash unchanged, 0 numbers it too.
    [[nodiscard]] int firstUnchanged() const { return m_firstNameUnchanged; }
    [[nodiscard]] int firstSortOrder() const { return int(m_firstSortOrder); }
    [[nodiscard]] int secondSortOrder() const { return int(m_secondSortOrder); }
    [[nodiscard]] int thirdSortOrder() const { return int(m_thirdSortOrder); }

    // --- Properties. The pairing lists keep what was typed until the next load; what is stored and
    // what a run reads is normalized.
    [[nodiscard]] bool customConflictResolutionActive() const { return m_customConflictResolutionActive; }
    void setCustomConflictResolutionActive(bool active);
    [[nodiscard]] ConflictResolutionScheme customConflictResolutionScheme() const { return m_scheme; }
    void setCustomConflictResolutionScheme(ConflictResolutionScheme scheme);
    // A check-box state: 0 off, 1 on.
    [[nodiscard]] int customConflictResolutionFirstNameUnchanged() const { return m_firstNameUnchanged; }
    void setCustomConflictResolutionFirstNameUnchanged(int state);
    [[nodiscard]] ConflictResolutionSortingMode customConflictResolutionFirstSortOrder() const
    {
        return m_firstSortOrder;
    }
    void setCustomConflictResolutionFirstSortOrder(ConflictResolutionSortingMode mode);
    [[nodiscard]] ConflictResolutionSortingMode customConflictResolutionSecondSortOrder() const
    {
        return m_secondSortOrder;
    }
    void setCustomConflictResolutionSecondSortOrder(ConflictResolutionSortingMode mode);
    [[nodiscard]] ConflictResolutionSortingMode customConflictResolutionThirdSortOrder() const
    {
        return m_thirdSortOrder;
    }
    void setCustomConflictResolutionThirdSortOrder(ConflictResolutionSortingMode mode);
    [[nodiscard]] const QString& pairingIncomingPairs() const { return m_pairingIncomingPairs; }
    void setPairingIncomingPairs(const QString& list);
    [[nodiscard]] const QString& pairingOutgoingPairs() const { return m_pairingOutgoingPairs; }
    void setPairingOutgoingPairs(const QString& list);
    [[nodiscard]] bool pairingActive() const { return m_pairingActive; }
    void setPairingActive(bool active);
    [[nodiscard]] bool customShootingDateOrderActive() const { return m_customShootingDateOrderActive; }
    void setCustomShootingDateOrderActive(bool active);
    // `kCameraTime` or `kCurrentLocale`.
    [[nodiscard]] int timezoneBehaviour() const { return m_timezoneBehaviour; }
    void setTimezoneBehaviour(int behaviour);
    // The custom shooting-date order in its stored form; empty until an order is loaded or set, which
    // means the built-in order.
    [[nodiscard]] const QVariantList& customShootingDateOrderList() const
    {
        return m_customShootingDateOrder;
    }
    // Stores the order as `sanitizedPriorityOrder` reads it.
    void setCustomShootingDateOrderList(const QVariantList& order);

    // The order a stored "priorityOrder" list describes: elements that are not dictionaries are
    // skipped, so are entries whose "priority" is missing, not an integer or not a source; a missing or
    // non-Boolean "active" or "hidden" reads as true.
    [[nodiscard]] static QVariantList sanitizedPriorityOrder(const QVariantList& stored);

private:
    template <typename T> void change(const QString& key, T& field, const T& value);

    bool m_active = true;
    int m_fragmentSelection = 0;
    bool m_customConflictResolutionActive = false;
    ConflictResolutionScheme m_scheme = ConflictResolutionScheme::letter;
    int m_firstNameUnchanged = 1;
    ConflictResolutionSortingMode m_firstSortOrder = ConflictResolutionSortingMode::byEXIFDateAsc;
    ConflictResolutionSortingMode m_secondSortOrder = ConflictResolutionSortingMode::byModDateAsc;
    ConflictResolutionSortingMode m_thirdSortOrder = ConflictResolutionSortingMode::bySqNumberAsc;
    QString m_pairingIncomingPairs;
    QString m_pairingOutgoingPairs;
    bool m_pairingActive = false;
    bool m_customShootingDateOrderActive = false;
    int m_timezoneBehaviour = kCameraTime;
    QVariantList m_customShootingDateOrder;
};

} // namespace corvantis
