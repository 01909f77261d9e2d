/*
 * Tokenizes text for tests by scanning it once from left to right. At each position, a space
 * becomes a whitespace token. Otherwise the longest table phrase that starts there and ends on a
 * word boundary wins, a lone non-word character becomes punctuation, and anything else runs to the
 * end of the word with the fallback tag. OmitWhitespace and OmitPunctuation drop those tokens
 * without shifting the offsets of the rest.
 */
#pragma once

#include "actions/modern/LinguisticTagger.h"

#include <QHash>
#include <QString>

namespace corvantis::test {

// Tags from a fixed table: a listed phrase (which may hold spaces, like a joined name) is one token
// with its tag, other words get `fallback`, and every space is a whitespace token.
class FakeLinguisticTagger final : public LinguisticTagger {
public:
    FakeLinguisticTagger(QHash<QString, LinguisticTag> tags, LinguisticTag fallback = LinguisticTag::Noun)
        : m_tags(std::move(tags))
        , m_fallback(fallback)
    {
    }

    std::vector<LinguisticToken> tokens(const QString& text, unsigned options) const override
    {
        std::vector<LinguisticToken> result;
        for (qsizetype i = 0; i < text.size();) {
            if (text.at(i) == u' ') {
                if (!(options & OmitWhitespace))
                    result.push_back({{i, 1}, LinguisticTag::Whitespace});
                ++i;
                continue;
            }
            qsizetype length = 0;
            LinguisticTag tag = m_fallback;
            for (auto it = m_tags.cbegin(); it != m_tags.cend(); ++it) {
                const qsizetype end = i + it.key().size();
                const bool wholeWord =
                    end >= text.size() || !isWordCharacter(text.at(end)) || !isWordCharacter(it.key().back());
                // Only a strictly longer key replaces the current match, so overlapping phrases
                // resolve to the longest one.
                if (it.key().size() > length && wholeWord && QStringView(text).mid(i).startsWith(it.key())) {
                    length = it.key().size();
                    tag = it.value();
                }
            }
            if (length == 0 && !isWordCharacter(text.at(i))) {
                length = 1;
                tag = LinguisticTag::Punctuation;
            }
            if (length == 0) {
                while (i + length < text.size() && isWordCharacter(text.at(i + length)))
                    ++length;
            }
            // Under OmitPunctuation, tokens whose tag isSeparatorTag accepts are dropped, but the
            // scan still moves past them.
            if (!(isSeparatorTag(tag) && (options & OmitPunctuation)))
                result.push_back({{i, length}, tag});
            // length is at least 1 here, because a word character always extends the run, so the
            // scan always advances.
            i += length;
        }
        return result;
    }

private:
    static bool isWordCharacter(QChar c)
    {
        // Straight and curly apostrophes and combining marks count as part of a word, so "don't"
        // stays one token.
        return c.isLetterOrNumber() || c == u'\'' || c == QChar(0x2019) || c.isMark();
    }

    QHash<QString, LinguisticTag> m_tags;
    LinguisticTag m_fallback;
};

} // namespace corvantis::test
