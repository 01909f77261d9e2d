#pragma once

#include "actions/ActionRoles.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace corvantis {

class DynamicConditionEditorModel;

// The step that renames nothing and decides, file by file, whether the steps after it may rename the
// file: conditions on the name before its last ".", the extension, the image user comment and whether
// a shooting date can be read, combined by "Any" or "All" and limited to files or folders. Each
// condition's outcome and the part of the name it matched go into the file's filter change script.
//
// Its whole state is one parameter dictionary, which travels whole: `setParameterList` replaces it.
class FilterAction : public Action {
public:
    static const QString kActionName; // "Filter"

    FilterAction();
    ~FilterAction() override;

    // Takes `defaultParameters`.
    void initialize() override;

    [[nodiscard]] QString actionName() const override { return kActionName; }
    [[nodiscard]] QVariantMap parameterList() const override { return m_dic; }
    // {"active": YES, "anyOrAll": "Any", "filesFoldersOrBoth": "Both", "conditions": one condition
    // "FileName" "StartsWith" with an empty text}.
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // Replaces the dictionary; no merge.
    void setParameterList(const QVariantMap& parameters) override { m_dic = parameters; }

    // "active" as a number's truth value; NO when missing or of another type.
    [[nodiscard]] bool isActive() const override;
    // Stores the flag without notification.
    void setIsActive(bool active) override;
    // Stores the flag and announces "active".
    void setActiveNotifying(bool active);

    [[nodiscard]] bool isFilter() const override { return true; }
    [[nodiscard]] bool shouldDisablePopUpSelection() override { return true; }
    [[nodiscard]] bool isFragmentSelectionSupported() override { return false; }
    [[nodiscard]] bool hasSecondaryUserDescription() override { return isActive(); }
    [[nodiscard]] double preferredTagLibraryDisplayHeight() override { return 0.0; }
    void activate() override {}
    void activateManualSorting() override {}
    void deactivateManualSortingIfNecessary() override {}
    [[nodiscard]] int fragmentSelectionMode() override { return int(m_fragmentSelectionMode); }
    void setFragmentSelectionMode(int mode) override { m_fragmentSelectionMode = mode; }

    // The conditions when "conditions" is a list of dictionaries; empty otherwise.
    [[nodiscard]] QVariantList conditions() const;
    // The number of entries of "conditions"; 2 when it is missing or not a list.
    [[nodiscard]] qsizetype conditionsCount() const;

    // The summary line ("Change file names if any rules are fulfilled:"), "Change all names" when
    // inactive, "Error" when the header choices are not texts.
    [[nodiscard]] QString primaryUserDescription() override;
    // One sentence and line feed per condition; empty when inactive.
    [[nodiscard]] QString userDescription2() override;
    // "OR" for "Any", else "AND".
    [[nodiscard]] QString filterOperationLabel() override;

    // "active" reads `isActive` and writes through `setActiveNotifying`; other keys are the dictionary's.
    [[nodiscard]] QVariant valueForKey(const QString& key) override;
    void setValueForKey(const QString& key, const QVariant& value);

    // --- The condition editor of the parameter panel (main thread).
    // Made on first use with the current parameters; afterwards every edit reaches `editorDidChange`.
    [[nodiscard]] DynamicConditionEditorModel& conditionsEditor();
    [[nodiscard]] bool hasConditionsEditor() const { return m_conditionsEditor != nullptr; }
    // Lays the editor's parameters over the dictionary and announces "conditions" when that changed it.
    void editorDidChange();
    // Lays the editor's parameters over the dictionary without notification.
    void validateNow() override;

    // Evaluates every condition for the record and writes the verdict into its `passedFilter` and the
    // filter change script; the name stays. Parameters that cannot be evaluated let the file pass only
    // while the filter is inactive, and the log says why.
    void executeWithInputContext(InputContext& input, OutputContext& output) override;

    struct Prepared;

private:
    [[nodiscard]] QVariantMap mergedWithEditor() const;

    QVariantMap m_dic;
    std::unique_ptr<DynamicConditionEditorModel> m_conditionsEditor;
    qint64 m_fragmentSelectionMode = 0;
    std::unique_ptr<Prepared> m_prepared;
    QVariantMap m_preparedFrom;
};

} // namespace corvantis
