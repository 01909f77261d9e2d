#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// Replaces chosen occurrences of "searchTerm" by "replacementTerm". "replacementMode" 0 replaces every
// occurrence, 1 to 6 only the 1st to 6th, 7 to 12 only the last to the 6th to last; the search ignores
// case when "ignoreCase" is 1 (also when it is missing). The registry gives its name to the newer
// replace action; this class serves as the base of "Remove text".
class ReplaceTextAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

    // Whether replaced text is marked as removed rather than as changed.
    [[nodiscard]] virtual bool markAsDeletion() const { return false; }
    // Whether occurrence `index` (0-based) of `count` is replaced in the current mode.
    [[nodiscard]] bool shouldReplaceCurrentOccurence(qsizetype index, qsizetype count);
    [[nodiscard]] static QString extractChunkFrom(const QString& text, qsizetype start, qsizetype end);
    // The description phrase of a replacement mode, followed by a space when there is one.
    [[nodiscard]] static QString occurrencePhraseOfReplacementMode(qint64 mode);

protected:
    void prepareParameters() override;

    QString m_paramSearchTerm;
    QString m_paramReplacementTerm;
    qint32 m_paramReplacementMode = 0;
    quint32 m_paramMask = 1;
};

} // namespace corvantis
