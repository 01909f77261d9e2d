#pragma once

#include "actions/classic/SortBasedAction.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace corvantis {

// "Rename from list": new names from a text file. A pair list maps current names (or full paths) to new
// names; a plain list hands its names out by the file's place in the action's sort order. The file is
// read whenever the parameters are set, so an edited list takes effect with the next preview; every
// instance reads it by itself and shares nothing.
//
// The whole selected fragment becomes the new name, so with the default fragment selection a file
// keeps its extension. The visiting order is the sorting base's.
class RenameFromListAction : public SortBasedAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // The base merge, then the list file named by "listFilePath" is loaded.
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }
    // The status of the last load when it failed, else the base's.
    [[nodiscard]] QString parameterProblem() const override
    {
        return m_loadProblem.isEmpty() ? SortBasedAction::parameterProblem() : m_loadProblem;
    }

    // Reads the list file at `path` and reports the outcome in "status"; "listFilePath" becomes `path`.
    // A failed load leaves no names in effect.
    void load(const QString& path);
    // Loads the stored "listFilePath" again.
    void reload();
    // Forgets the list.
    void clear();

    [[nodiscard]] QString processNameWithPathWithInputContext(const QString& fragment, const QString& path,
                                                              InputContext& input) override;

    [[nodiscard]] const QStringList& fileNames() const { return m_fileNames; }
    [[nodiscard]] const QStringList& newNames() const { return m_newNames; }
    [[nodiscard]] bool usesFullPosixPath() const { return m_usesFullPosixPath; }

protected:
    void prepareParameters() override;

private:
    void forgetList();
    // `failed`: the status also becomes the step's problem.
    void setStatus(const QString& status, bool failed);
    // The new name listed for the key of the file at `path`; the first pair of a key wins. A key
    // spelled as the list spells it matches; one that only the composed forms make equal matches as
    // long as no other spelling of the name lies beside the file, which the list would then name.
    [[nodiscard]] std::optional<QString> newNameForKey(const QString& key, const QString& path) const;

    QStringList m_fileNames;
    QStringList m_newNames;
    // By composed key; and, when the list spells any key in another form, by key as written.
    QHash<QString, qsizetype> m_indexOfFileName;
    QHash<QString, qsizetype> m_indexOfWrittenName;
    QString m_paramListFilePath;
    bool m_paramIgnoreCase = true;
    bool m_paramIsTabDelimitedList = false;
    bool m_usesFullPosixPath = true;
    QString m_loadProblem;
};

} // namespace corvantis
