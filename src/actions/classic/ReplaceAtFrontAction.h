#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Replace at front": when the name begins with "replace" (ignoring case when "ignoreCase" is 1, also
// when it is missing), that beginning becomes "with". An empty "replace" never matches.
class ReplaceAtFrontAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

    // Whether the replaced text is marked as removed rather than as changed.
    [[nodiscard]] virtual bool markAsDeletion() const { return false; }

protected:
    void prepareParameters() override;
    // Whether `text` equals the search text under the case option.
    [[nodiscard]] bool matchesSearchText(QStringView text) const;
    // Marks the replaced piece of the name and its replacement in the new name.
    void markReplacement(qint64 location, OutputContext& output) const;
    // The description of the removing subclasses: the format filled with the search text, then the case
    // ending.
    [[nodiscard]] QString removalDescription(const char* englishFormat);

    QString m_paramReplace;
    QString m_paramWith;
    quint32 m_paramMask = 1;
};

} // namespace corvantis
