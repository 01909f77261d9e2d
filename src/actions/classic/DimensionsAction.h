#pragma once

#include "actions/classic/BaseAction.h"
#include "actions/classic/TextPlacement.h"

#include <optional>

namespace corvantis {

class FileMO;

// The image's pixel dimensions as a small pattern ("_4000x3000" with the defaults) put into the name.
// "firstDimensionChoice" and "secondDimensionChoice" pick 1 the width, 2 the height, anything else
// nothing; "leadingCharacter", "separationCharacter" and "trailingCharacter" frame them. A file whose
// record lacks a width or a height keeps its name. The base replaces the fragment.
class DimensionsAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;

    // The dimensions text of the file, or none when it lacks a width or a height.
    [[nodiscard]] std::optional<QString> formattedDimensionsString(const QString& name, FileMO* fileMO);
    // The same concatenation with "<width>" and "<height>" in place of the numbers.
    [[nodiscard]] QString userDescriptionOfPattern();

protected:
    void prepareParameters() override;
    [[nodiscard]] virtual TextPlacement placement() const { return TextPlacement::ReplaceFragment; }
    [[nodiscard]] QString placementDescription(const char* format);

    PlacementParameters m_placement;

private:
    [[nodiscard]] QString dimension(int choice, const QString& width, const QString& height) const;

    int m_paramFirstDimensionChoice = 0;
    int m_paramSecondDimensionChoice = 0;
    QString m_paramLeadingCharacter;
    QString m_paramSeparationCharacter;
    QString m_paramTrailingCharacter;
};

class AddDimensionsToFrontAction : public DimensionsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::Front; }
};

class AddDimensionsToEndAction : public DimensionsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::End; }
};

class RenameToDimensionsAction : public DimensionsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;
};

// In front of the occurrence of "searchTerm" that "mode" picks, ignoring case when "ignoreCase" is 1.
class InsertImageDimensionsInFrontOfExistingTextAction : public DimensionsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::InFrontOfExistingText; }
};

class InsertImageDimensionsAfterExistingTextAction : public InsertImageDimensionsInFrontOfExistingTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::AfterExistingText; }
};

// At "position" counted from the start ("mode" 0) or from the end.
class InsertImageDimensionsAtPositionAction : public DimensionsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::AtPosition; }
};

} // namespace corvantis
