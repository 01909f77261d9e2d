#pragma once

#include "actions/classic/BaseAction.h"
#include "actions/classic/TextPlacement.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace corvantis {

// The older date actions: a file's creation date ("mode" 0), modification date (1), shooting date (2)
// or today's date (3) formatted by the custom date formatter's pattern indexes and put into the name.
// The registry creates the newer date actions for these names; these classes read parameter lists of
// the older kind. A file without the chosen date keeps its name. The base replaces the fragment.
class RenameToDateAction : public BaseAction {
public:
    RenameToDateAction();

    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // A list without "version" numbers its patterns the old way; its indexes are carried over first.
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

    // The chosen date formatted, or none when the file has no such date.
    [[nodiscard]] std::optional<QString> formattedDate(const QString& path, InputContext& input);

    [[nodiscard]] const QStringList& dateMenuItems() const { return m_dateMenuItems; }
    [[nodiscard]] const QStringList& timeMenuItems() const { return m_timeMenuItems; }
    [[nodiscard]] QString userDescriptionWhichDate() const;
    [[nodiscard]] QString userPatternDescription() const;

protected:
    void prepareParameters() override;
    [[nodiscard]] virtual TextPlacement placement() const { return TextPlacement::ReplaceFragment; }
    // The text placed: the date, with a space where the action asks for one.
    [[nodiscard]] virtual QString decoratedDate(const QString& date) const { return date; }

    int m_paramDatePatternIndex = 1;
    int m_paramTimePatternIndex = 1;
    int m_paramUppercase = 1;
    int m_paramMode = 0;
    int m_paramSeparatorMode = 0;
    PlacementParameters m_placement;

private:
    [[nodiscard]] std::optional<QDateTime> chosenDate(const QString& path, InputContext& input) const;

    QStringList m_dateMenuItems;
    QStringList m_timeMenuItems;
};

// "trailingSpace" non-zero puts a space between the date and the name.
class AddDateToFrontAction : public RenameToDateAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    void prepareParameters() override;
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::Front; }
    [[nodiscard]] QString decoratedDate(const QString& date) const override;

private:
    int m_paramTrailingSpace = 1;
};

// "leadingSpace" non-zero puts a space between the name and the date.
class AddDateToEndAction : public RenameToDateAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    void prepareParameters() override;
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::End; }
    [[nodiscard]] QString decoratedDate(const QString& date) const override;

private:
    int m_paramLeadingSpace = 1;
};

// In front of the occurrence of "searchTerm" that "mode2" picks, ignoring case when "ignoreCase" is 1.
class AddDateInFrontOfExistingTextAction : public RenameToDateAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::InFrontOfExistingText; }
    [[nodiscard]] QString occurrenceDescription(const char* key);
};

class AddDateAfterExistingTextAction : public AddDateInFrontOfExistingTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::AfterExistingText; }
};

// At "position" counted from the start ("mode2" 0) or from the end.
class AddDateAtPositionAction : public RenameToDateAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::AtPosition; }
};

} // namespace corvantis
