#pragma once

#include "actions/classic/BaseAction.h"

#include <optional>

namespace corvantis {

// The classic actions whose result depends on a file's place in an ordered list. The compute stage
// visits the files of such a step in the order of "sortingMode", then "sortingMode2" (restarting in
// every folder when "sortEachFolderSeparately" is 1) and hands each file its 1-based place as the
// input context's rank.
class SortBasedAction : public BaseAction {
public:
    static constexpr int kManualSortingMode = 13;
    static constexpr int kDefaultSortingMode = 10;
    // Modes 0 to 13 for the first sort, 0 to 12 (no manual order) for the second.
    static constexpr int kSortingModeCount = 14;

    [[nodiscard]] QVariantMap defaultParameters() const override;
    // The base merge; a stored manual order gives way to the default mode while automatic sorting is on.
    void setParameterList(const QVariantMap& parameters) override;

    [[nodiscard]] bool requiresSorting() override { return true; }
    // False exactly when "sortEachFolderSeparately" is 1.
    [[nodiscard]] bool shouldUseGlobalSorting() override;
    [[nodiscard]] int getSortingMode() override;
    [[nodiscard]] int getSortingMode2() override;
    [[nodiscard]] bool usingManualSorting();
    // Switch the first sort to the manual order and back, announcing the change.
    void activateManualSorting() override;
    void deactivateManualSortingIfNecessary() override;

    // Whether a file's result depends on nothing but the file and its place, for every place from 1
    // to `largestPlace`: no counter carried from file to file, nothing said once per step. Files named
    // so can be named in any order, by separate copies of the step.
    [[nodiscard]] virtual bool namesByPlaceAlone(qint64 largestPlace);
    // The file's place in the step's order.
    [[nodiscard]] static qint64 getSortIndex(const InputContext& input) { return input.rank; }
    // start + (place - 1) × step; none when that passes the 64-bit range.
    [[nodiscard]] static std::optional<qint64> valueAtPlace(qint64 start, qint64 place, qint64 step);
    // The mode as descriptions phrase it; a mode outside the table reads "alphabetically (A to Z)".
    [[nodiscard]] static QString descriptionForSortingMode(qint64 mode);
    // The title of the mode in the sort pop-up menus; empty outside the table.
    [[nodiscard]] static QString popUpTitleForSortingMode(qint64 mode);
    // One sentence about the order: "Sort Manually.", "Sort ….", or "First sort …, then ….".
    [[nodiscard]] QString userDescriptionForSortingOrders();
    // The step's own description, a line break, then the sorting sentence.
    [[nodiscard]] QString primaryUserDescription() override;
    [[nodiscard]] bool hasSecondaryUserDescription() override { return true; }

    [[nodiscard]] QVariant valueForKey(const QString& key) override;

    // Whether the global settings sort automatically (they do unless the user switched it off).
    [[nodiscard]] static bool globalAutomaticSortingIsOn();

protected:
    void prepareParameters() override;
    [[nodiscard]] QStringList keysAffectedByKey(const QString& key) const override;

    qint64 m_paramSortEachFolderSeparately = 0;
    qint64 m_paramSortingOrder = 0;
    qint64 m_paramSortingOrder2 = 0;
};

} // namespace corvantis
