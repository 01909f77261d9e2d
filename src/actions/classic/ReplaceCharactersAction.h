#pragma once

#include "actions/classic/BaseAction.h"

#include <array>

namespace corvantis {

// "Replace characters": up to four rows, each a set of characters ("replaceCharacters0" to
// "replaceCharacters3"), a replacement ("with0" to "with3") and a case flag ("ignoreCase0" to
// "ignoreCase3", 1 when missing). Each composed character of the name that a row's set contains is
// replaced by that row's replacement; the first matching row wins, and an empty replacement deletes.
class ReplaceCharactersAction : public BaseAction {
public:
    static constexpr int kRowCount = 4;

    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    // One sentence for row 0 and one more line for each further row whose set is not empty.
    [[nodiscard]] QString userDescription2() override;

    // Whether replaced characters are marked as removed rather than as changed.
    [[nodiscard]] virtual bool markAsDeletion() const { return false; }

    // Validation of the replacement fields: a value longer than one character keeps its first composed
    // character sequence.
    static void validateWith(QVariant& value);
    static void validateWith0(QVariant& value) { validateWith(value); }
    static void validateWith1(QVariant& value) { validateWith(value); }
    static void validateWith2(QVariant& value) { validateWith(value); }
    static void validateWith3(QVariant& value) { validateWith(value); }

protected:
    void prepareParameters() override;
    // The sentence of one row.
    [[nodiscard]] virtual QString rowDescription(int row) const;

    std::array<QString, kRowCount> m_paramReplacementChars;
    std::array<QString, kRowCount> m_paramWithChars;
    std::array<quint32, kRowCount> m_subRangeMask{};

private:
    // The first row whose set contains the character, or -1.
    [[nodiscard]] int rowContaining(const QString& character) const;
};

} // namespace corvantis
