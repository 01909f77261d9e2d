#pragma once

#include "actions/classic/BaseAction.h"

#include <optional>

namespace corvantis {

// The actions that put the name of the folder holding the file into its name. The text comes from the
// file's path, never from the name; a ":" of a stored folder name shows as "/", as names do.
class AddFolderNameAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // The folder-name text for the path (not a new name); the concrete actions place it.
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;

    // The components of a path as the file system splits it: "/" first for an absolute path, then the
    // enclosing folders outermost first, then the item's own name.
    [[nodiscard]] static QStringList pathComponents(const QString& path);
    // The containing folder's name ("/" for an item directly in the root, empty without a folder),
    // with a space before and after as asked, in display form.
    [[nodiscard]] static QString folderNameText(const QString& path, bool leadingSpace, bool trailingSpace);

    [[nodiscard]] QString getSpaceDescription();

protected:
    enum class Placement { AtFront, AtEnd, InFrontOfExistingText, AfterExistingText, AtPosition };

    void prepareParameters() override;
    // The keys of the actions that place their text by an occurrence, or at a position.
    [[nodiscard]] static QVariantMap existingTextParameters();
    [[nodiscard]] static QVariantMap positionParameters();
    // The name with the text placed; unchanged (and unmarked) when there is no text or no place.
    [[nodiscard]] QString placeText(Placement placement, const std::optional<QString>& text,
                                    const QString& name, OutputContext& output) const;
    // The occurrence phrase and search text of a description.
    [[nodiscard]] QStringList occurrenceArguments() const;
    // A description of placing the folder name by an occurrence: `format` with the space phrase, the
    // occurrence phrase and the search text, then the ignoring-case ending.
    [[nodiscard]] QString describeFolderNameByOccurrence(const char* format);

    qint64 m_paramLeadingSpace = 1;
    qint64 m_paramTrailingSpace = 1;
    QString m_paramSearchTerm;
    qint64 m_paramMode = 0;
    quint32 m_paramMask = 0;
    qint64 m_paramPosition = 0;
};

// "Add folder name to front".
class AddFolderNameAtFront : public AddFolderNameAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

// "Add folder name to end".
class AddFolderNameToEnd : public AddFolderNameAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

// "Insert folder name in front of existing text".
class InsertFolderNameInFrontOfExistingTextAction : public AddFolderNameAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

// "Insert folder name after existing text".
class InsertFolderNameAfterExistingTextAction : public AddFolderNameAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

// "Insert folder name at position".
class InsertFolderNameAtPositionAction : public AddFolderNameAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
