#pragma once

#include "actions/classic/AddFolderNameAction.h"

namespace corvantis {

// The actions that put a run of enclosing folder names into the name: the parent folder and "levels"
// more, joined by "pathSeparator" between "prefix" and "suffix". With fewer folders than asked for,
// "exceptionMode" 1 takes none (the name stays) and any other value takes all there are.
class AddPathComponentsAction : public AddFolderNameAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // The path-component text, or the name unchanged where there is none.
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;

    // The path-component text in display form, or none (no folder, a negative level, or too few folders
    // with exception mode 1).
    [[nodiscard]] static std::optional<QString>
    pathComponentsText(const QString& path, qint64 levels, qint64 exceptionMode, const QString& separator,
                       const QString& prefix, const QString& suffix);
    [[nodiscard]] std::optional<QString> pathComponentsText(const QString& path);

    [[nodiscard]] QString getUserPathDescription();
    [[nodiscard]] QString getPrefixSuffixSeparatorDescription();

protected:
    void prepareParameters() override;
    // The placement of the concrete actions: the text placed, or the name unchanged without a text.
    [[nodiscard]] QString placePathComponents(Placement placement, const QString& fragment,
                                              const QString& path, OutputContext& output);

    QString m_paramPathSeparator;
    QString m_paramPrefix;
    QString m_paramSuffix;
    qint64 m_paramExceptionMode = 0;
    qint64 m_paramLevels = 0;
};

// "Add path components to front".
class AddPathComponentsAtFrontAction : public AddPathComponentsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

// "Add path components to end".
class AddPathComponentsToEndAction : public AddPathComponentsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

// "Insert path components in front of existing text".
class InsertPathComponentsInFrontOfExistingTextAction : public AddPathComponentsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

// "Insert path components after existing text".
class InsertPathComponentsAfterExistingTextAction : public AddPathComponentsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

// "Insert path components at position": the text also gets the leading and trailing spaces asked for.
class InsertPathComponentsAtPositionAction : public AddPathComponentsAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
