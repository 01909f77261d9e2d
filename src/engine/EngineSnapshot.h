#pragma once

#include "engine/GlobalSettings.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace corvantis {

// What a run reads of the action list's advanced-options step, each field at the step's default until
// read from a stored step.
struct AdvancedOptionsSettings {
    bool isActive = false;
    bool isCustomConflictResolutionActive = false;
    int scheme = 9;
    int firstUnchanged = 1;
    int firstSortOrder = 8;
    int secondSortOrder = 2;
    int thirdSortOrder = 10;
    bool isCustomShootingDatePriorityOrderActive = false;
    bool pairingActive = false;
    QString pairingIncomingPairs = QStringLiteral("jpg, jpeg");
    QString pairingOutgoingPairs = QStringLiteral("cr2, cr3, nef");
    // The custom shooting-date order, [{"active", "priority", "hidden"}, ...] in priority order; empty
    // for the built-in order. 0 camera time, 1 the current location's time.
    QVariantList priorityOrder;
    int timezoneBehaviour = 0;
    // The step's stored parameters, for the helpers that read more of them.
    QVariantMap parameters;
};

// Everything a worker reads of the main thread's state, copied on the main thread when the request is
// made: the global settings, the action list in its stored form, and the shell's modes. Workers never
// read the live objects these come from.
struct EngineSnapshot {
    GlobalSettings globalSettings;
    // The multi-step action list as a flat parameter list.
    QVariantMap flatParameterList;
    // The list's advanced-options step; none while the list has none.
    std::optional<AdvancedOptionsSettings> advancedOptions;
    bool isSilentDroplet = false;
    bool isInPresetMode = false;
    // Whether the names' change scripts are kept for a view that shows them; runs that show no
    // change scripts leave them out.
    bool keepsChangeScripts = true;
    // Whether the list is used again after a rename, so that its source items must follow their
    // renamed paths; a run that ends with its rename (the command line) leaves them as they were.
    bool listOutlivesRename = true;

    // The advanced-options step of a stored action list: the first step of that name, read as the step
    // reads its parameters (damaged values repaired); none when the list has no such step.
    [[nodiscard]] static std::optional<AdvancedOptionsSettings>
    advancedOptionsAction(const QVariantMap& flatParameterList);
};

} // namespace corvantis
