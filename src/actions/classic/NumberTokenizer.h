#pragma once

#include "actions/RenameActionHelper.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvantis {

// The blocks of ASCII digits of a text: maximal runs of "0" to "9", left to right. Other digits
// (full-width, Arabic-Indic) do not count, so a block always reads as a plain decimal number.
class NumberTokenizer {
public:
    explicit NumberTokenizer(const QString& text);

    [[nodiscard]] static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    [[nodiscard]] static bool isDigit(const QString& character);

    [[nodiscard]] const QString& string() const { return m_string; }
    [[nodiscard]] qsizetype numberOfBlocks() const { return qsizetype(m_blocks.size()); }
    // Block `index` counted from the left, or none.
    [[nodiscard]] std::optional<TextRange> getNumberTokenRangeFromLeft(qsizetype index) const;
    // Block `index` counted from the right (0 is the last block), or none.
    [[nodiscard]] std::optional<TextRange> getNumberTokenRangeFromRight(qsizetype index) const;

private:
    void tokenize();

    QString m_string;
    std::vector<TextRange> m_blocks;
};

} // namespace corvantis
