/*
 * Finds the runs of ASCII digits once, at construction, and stores each as a start and a length.
 * Lookups then index that list from either end. For "a12b345" the blocks are {1,2} and {4,3}, and
 * block 0 from the right is {4,3}.
 */
#include "actions/classic/NumberTokenizer.h"

namespace corvantis {

NumberTokenizer::NumberTokenizer(const QString& text)
    : m_string(text)
{
    tokenize();
}

bool NumberTokenizer::isDigit(const QString& character)
{
    // An empty text or a text of more than one character is never a digit.
    return character.size() == 1 && isDigit(character.at(0));
}

std::optional<TextRange> NumberTokenizer::getNumberTokenRangeFromLeft(qsizetype index) const
{
    // Negative or too-large indexes give none.
    if (index < 0 || index >= numberOfBlocks())
        return std::nullopt;
    return m_blocks[std::size_t(index)];
}

std::optional<TextRange> NumberTokenizer::getNumberTokenRangeFromRight(qsizetype index) const
{
    if (index < 0 || index >= numberOfBlocks())
        return std::nullopt;
    return m_blocks[std::size_t(numberOfBlocks() - 1 - index)];
}

void NumberTokenizer::tokenize()
{
    m_blocks.clear();
    const qsizetype size = m_string.size();
    for (qsizetype i = 0; i < size;) {
        if (!isDigit(m_string.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < size && isDigit(m_string.at(i)))
            ++i;
        m_blocks.push_back({start, i - start});
    }
}

} // namespace corvantis
