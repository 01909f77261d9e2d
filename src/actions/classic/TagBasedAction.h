#pragma once

#include "actions/classic/BaseAction.h"
#include "actions/classic/TextPlacement.h"

#include <optional>

namespace corvantis {

// The base of the actions that put a resolved tag pattern ("pattern", "<ImageWidth>x<ImageHeight>"
// by default) into the name. A file lacking a value of the pattern keeps its name, with the reason as
// the step's problem for that file; the user is told once per run when `interactiveWarning` is set.
// The base replaces the fragment.
class TagBasedAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }
    [[nodiscard]] bool usesTagLibrary() override { return true; }
    [[nodiscard]] QStringList tagPatterns() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;

    // The pattern resolved for the file, or none; the tags that had no value go to `missingTags`.
    [[nodiscard]] virtual std::optional<QString> resolvedValue(InputContext& input,
                                                               QStringList* missingTags = nullptr);

    [[nodiscard]] bool interactiveWarning() const { return m_interactiveWarning; }

protected:
    void prepareParameters() override;
    [[nodiscard]] virtual TextPlacement placement() const { return TextPlacement::ReplaceFragment; }

    QString m_paramPattern;
    bool m_interactiveWarning = true;
    PlacementParameters m_placement;
};

// "Rename from tag".
class ProduceNewNameUsingTagAction : public TagBasedAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;
};

// "Add tag to front".
class AddTagAtFrontAction : public TagBasedAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::Front; }
};

// "Add tag to end".
class AddTagAtEndAction : public TagBasedAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString userDescription2() override;

protected:
    [[nodiscard]] TextPlacement placement() const override { return TextPlacement::End; }
};

} // namespace corvantis
