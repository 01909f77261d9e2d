/*
 * Drops the plain Latin vowels from the composed fragment one character at a time and marks each
 * one dropped as a deletion.
 */
#include "actions/modern/ModernRemoveVowelsAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

bool isVowel(QStringView character)
{
    // A character longer than one UTF-16 unit is never a vowel, so surrogate pairs and marked
    // letters are kept.
    if (character.size() != 1)
        return false;
    switch (character[0].unicode()) {
    case u'a': case u'e': case u'i': case u'o': case u'u': case u'y':
    case u'A': case u'E': case u'I': case u'O': case u'U': case u'Y':
        return true;
    default:
        return false;
    }
}

} // namespace

QString ModernRemoveVowelsAction::baseActionName() const
{
    return u"Remove vowels"_s;
}

QString ModernRemoveVowelsAction::userDescription2()
{
    return ActionStrings::localized("Remove vowels.");
}

QString ModernRemoveVowelsAction::transform(const QString& fragment, const QString&, InputContext&,
                                            OutputContext& output)
{
    const QString composed = composedForm(fragment);
    const std::vector<qsizetype> boundaries = characterBoundaries(composed);
    QString result;
    result.reserve(composed.size());
    // The loop reads boundaries as the start of each character followed by the end, so n
    // characters give n+1 entries.
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        // A vowel followed by a combining mark is another character, so it stays.
        const QStringView character = QStringView(composed).mid(boundaries[i], boundaries[i + 1] - boundaries[i]);
        if (isVowel(character))
            RenameActionHelper::addDeletionRange(boundaries[i], 1, output);
        else
            result.append(character);
    }
    return result;
}

} // namespace corvantis
