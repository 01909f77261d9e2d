#pragma once

#include "actions/RenameActionHelper.h"
#include "actions/classic/BaseAction.h"

#include <optional>

namespace corvantis {

// "Insert in front of text": puts the typed text in front of the occurrence of "searchTerm" that the
// occurrence "mode" picks (0 to 5 from the start, 6 to 11 from the end), ignoring case when
// "ignoreCase" is exactly 1.
class InsertInFrontOfTextAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

    // The start of the chosen occurrence of the search text, or -1.
    [[nodiscard]] qint64 findInsertionPoint(const QString& name);

protected:
    void prepareParameters() override;
    // Where the text goes for the chosen occurrence.
    [[nodiscard]] virtual qint64 insertionIndexFor(const QString& name, const TextRange& occurrence) const
    {
        return RenameActionHelper::insertionIndexInFrontOf(name, occurrence);
    }

    QString m_paramSearchTerm;
    QString m_paramText;
    qint32 m_paramMode = 0;
    quint32 m_paramMask = 0;
};

} // namespace corvantis
