#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <vector>

namespace corvantis {

// One step of a flat parameter list.
struct FlatParameterListStep {
    QString actionName;
    QVariantMap parameters;
};

// What reading a flat parameter list into a step list found.
struct FlatParameterListReport {
    // Steps whose action name no version of the program knows: left out.
    QStringList unknownActionNames;
    // Steps of action families this build does not have yet: kept (so the list is stored back
    // unchanged) and left out of renaming.
    QStringList unavailableActionNames;
    // Entries that are not step dictionaries: left out.
    int malformedStepCount = 0;
    // The list was absent or empty and the placeholder step took its place.
    bool usedPlaceholder = false;

    [[nodiscard]] bool allStepsRead() const
    {
        return unknownActionNames.isEmpty() && malformedStepCount == 0;
    }
};

// The stored form of an action list, a property-list dictionary:
//   {"currentActionIndex": n, "composite actions array": [{"action name": ..., "action parameter list":
//   {...}}, ...]}
// Presets, droplets, the user defaults, undo and the engine all exchange this form.
class FlatParameterList {
public:
    static const QString kCurrentActionIndexKey;
    static const QString kCompositeActionsArrayKey;
    static const QString kActionNameKey;
    static const QString kActionParameterListKey;

    // Not a dictionary, or an empty one.
    [[nodiscard]] static bool isAbsent(const QVariant& flatList);
    // The step entries in order; entries that are not dictionaries with a text action name are counted
    // in `malformed` and left out. A missing or non-dictionary parameter list reads as empty.
    [[nodiscard]] static std::vector<FlatParameterListStep> steps(const QVariant& flatList,
                                                                  int* malformed = nullptr);
    // Whether the dictionary holds a "composite actions array" with at least one entry.
    [[nodiscard]] static bool hasSteps(const QVariant& flatList);
    // The stored current index, 0 when missing or not a number.
    [[nodiscard]] static qint64 currentActionIndex(const QVariant& flatList);

    [[nodiscard]] static QVariantMap make(const std::vector<FlatParameterListStep>& steps,
                                          qint64 currentActionIndex);
};

} // namespace corvantis
