/*
 * Writes the names, acronyms and pronoun "I" that a word-class tagger finds in the original text
 * back over a case-changed copy of it. When the copy's length differs, `alignThroughCaseMappings`
 * maps each boundary of the original to the copy, so that token ranges can be carried over. A
 * helper built without a tagger falls back to a process-wide English tagger, which
 * `sharedEnglishTagger` loads and whose load failure it logs once. With no tagger the methods
 * return the target unchanged or an empty list.
 */
#include "actions/modern/TaggerLinguisticProcessingHelper.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"
#include "actions/modern/CaseConversion.h"
#include "actions/modern/EnglishTagger.h"
#include "platform/Log.h"

#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

constexpr unsigned kProperNounOptions =
    LinguisticTagger::OmitPunctuation | LinguisticTagger::OmitWhitespace | LinguisticTagger::JoinNames;

// For each code-unit boundary of `source`, where it lies in `target`, or -1. The target is taken to be
// the source with some code points replaced by their upper- or lower-case mapping.
std::vector<qsizetype> alignThroughCaseMappings(const QString& source, const QString& target)
{
    // There is one entry per boundary, `size() + 1` in all, and each stays -1 until placed.
    std::vector<qsizetype> map(std::size_t(source.size()) + 1, -1);
    qsizetype j = 0;
    for (qsizetype i = 0; i < source.size();) {
        // A well-formed surrogate pair is one code point; a lone surrogate is a unit of its own.
        const qsizetype length =
            (source.at(i).isHighSurrogate() && i + 1 < source.size() && source.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        const QStringView unit = QStringView(source).mid(i, length);
        map[std::size_t(i)] = j;
        const QString unitText = unit.toString();
        // The unit is tried as is, then upper-cased, then lower-cased. The first form the target
        // continues with gives the number of target units it took: "ß" against "SS…" matches its
        // upper form and advances `j` by 2.
        const QString forms[] = {unitText, upperCased(unitText), lowerCased(unitText)};
        qsizetype matched = -1;
        for (const QString& form : forms) {
            if (QStringView(target).mid(j).startsWith(form)) {
                matched = form.size();
                break;
            }
        }
        // After one unit fails, later boundaries cannot be trusted, so every boundary from `i` on
        // becomes -1.
        if (matched < 0) {
            // The rest cannot be placed.
            std::fill(map.begin() + i, map.end(), -1);
            return map;
        }
        i += length;
        j += matched;
    }
    // The end boundary is placed only when the whole target was used; a leftover tail means the
    // two strings did not line up.
    map[std::size_t(source.size())] = j == target.size() ? j : -1;
    return map;
}

} // namespace

std::shared_ptr<const LinguisticTagger> sharedEnglishTagger()
{
    const auto& loaded = EnglishTagger::shared();
    if (!loaded) {
        static std::once_flag reported;
        // `call_once` keeps the failure to one log line, however many callers or threads meet it.
        std::call_once(reported, [&] {
            logLine("the English word classes are not available: %@", loaded.error().describe());
        });
        return nullptr;
    }
    return loaded.value();
}

QString wordClassesUnavailableProblem()
{
    const auto& loaded = EnglishTagger::shared();
    // With a loaded tagger the reason is empty, and the data directory is shown in its place.
    const QString reason = loaded ? QString() : loaded.error().describe();
    return ActionStrings::format(
        ActionStrings::localized(
            "The English word classes cannot be read (%@); the name was left unchanged."),
        {reason.isEmpty() ? EnglishTagger::defaultDataDirectory() : reason});
}

TaggerLinguisticProcessingHelper::TaggerLinguisticProcessingHelper(
    std::shared_ptr<const LinguisticTagger> tagger)
    : m_tagger(std::move(tagger))
{
}

const LinguisticTagger* TaggerLinguisticProcessingHelper::tagger() const
{
    if (m_tagger)
        return m_tagger.get();
    // The function-local static keeps the first call's result, a null one included, for the rest
    // of the process and for every helper built without a tagger.
    static const std::shared_ptr<const LinguisticTagger> shared = sharedEnglishTagger();
    return shared.get();
}

bool TaggerLinguisticProcessingHelper::isAcronym(const QString& token, LinguisticTag tag)
{
    return (tag == LinguisticTag::Noun || isNameTag(tag)) && CaseConversion::looksLikeAcronym(token);
}

QString TaggerLinguisticProcessingHelper::capitalizeProperNounsInTargetString(const QString& target,
                                                                              const QString& source)
{
    const LinguisticTagger* words = tagger();
    if (!words)
        return target;
    // The tagger reads the source, whose original casing it needs, so token ranges are in source
    // code units.
    const std::vector<LinguisticToken> tokens = words->tokens(source, kProperNounOptions);
    const bool sameLength = source.size() == target.size();
    // With equal lengths, source positions are used in the target directly and no map is built.
    const std::vector<qsizetype> map =
        sameLength ? std::vector<qsizetype>() : alignThroughCaseMappings(source, target);

    QString copy = target;
    // From the end, so that a replacement of another length leaves the earlier places valid.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        const LinguisticToken& token = *it;
        if (token.tag == LinguisticTag::None)
            continue;
        const QString text = source.mid(token.range.location, token.range.length);
        QString replacement;
        // A name keeps its source spelling when it looks like an acronym and is otherwise
        // capitalised. An "i" tagged as pronoun or other becomes "I", a noun that looks like an
        // acronym is upper-cased, and every other token is skipped.
        if (isNameTag(token.tag))
            replacement = isAcronym(text, token.tag) ? text : CaseConversion::capitalized(text);
        else if ((token.tag == LinguisticTag::Pronoun || token.tag == LinguisticTag::Other) &&
                 upperCased(text) == u"I"_s)
            replacement = u"I"_s;
        else if (isAcronym(text, token.tag))
            replacement = upperCased(text);
        else
            continue;

        qsizetype start = token.range.location;
        qsizetype end = token.range.location + token.range.length;
        if (!sameLength) {
            // These bounds are checked before indexing the map, which has `size() + 1` entries.
            if (start < 0 || end > source.size())
                continue;
            start = map[std::size_t(start)];
            end = map[std::size_t(end)];
        }
        // A -1 from the map, or a mapped end before its start, skips the token, and the target
        // keeps its own text there.
        if (start < 0 || end < start || end > copy.size())
            continue;
        copy.replace(start, end - start, replacement);
    }
    return copy;
}

QStringList TaggerLinguisticProcessingHelper::extractProperNounsInEnglishWithText(const QString& text)
{
    QStringList names;
    const LinguisticTagger* words = tagger();
    if (!words)
        return names;
    // A name counts whatever its case; a noun counts only when it looks like an acronym.
    for (const LinguisticToken& token : words->tokens(text, kProperNounOptions)) {
        const QString piece = text.mid(token.range.location, token.range.length);
        if (isNameTag(token.tag) ||
            (token.tag == LinguisticTag::Noun && CaseConversion::looksLikeAcronym(piece)))
            names.append(piece);
    }
    return names;
}

} // namespace corvantis
