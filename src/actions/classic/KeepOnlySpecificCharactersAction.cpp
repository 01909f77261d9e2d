/*
 * Keeps only the characters listed in "string". It walks the fragment one composed character at a
 * time and collects the ranges of dropped characters. Those ranges become deletion marks only when
 * at least one character survives. selectPattern adds ASCII character sets to "string" without
 * duplicating characters already there.
 */
#include "actions/classic/KeepOnlySpecificCharactersAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kStringKey = u"string"_s;

// The range is inclusive: '0' to '9' gives 10 characters.
QString asciiRange(char16_t first, char16_t last)
{
    QString characters;
    for (char16_t c = first; c <= last; ++c)
        characters += QChar(c);
    return characters;
}

} // namespace

QString KeepOnlySpecificCharactersAction::actionName() const
{
    return u"Keep only specific characters"_s;
}

QVariantMap KeepOnlySpecificCharactersAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(kStringKey, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-&+"_s);
    return parameters;
}

void KeepOnlySpecificCharactersAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramString = getParamString(kStringKey);
}

QString KeepOnlySpecificCharactersAction::processName(const QString& fragment, const QString&, InputContext&,
                                                      OutputContext& output)
{
    ensureParametersPrepared();
    QString kept;
    std::vector<TextRange> removed;
    qint64 offset = 0;
    const QStringList characters = decomposeIntoStringArray(fragment);
    for (const QString& character : characters) {
        // A character is kept when its code units occur as a substring of the parameter. A
        // decomposed accented letter is therefore kept only if the parameter holds that same
        // sequence.
        if (m_paramString.contains(character))
            kept += character;
        else
            removed.push_back({offset, character.size()});
        offset += character.size();
    }
    // Nothing allowed at all: the name stays, and so must the marks, or the preview would show
    // deletions that never happen.
    if (kept.isEmpty())
        return fragment;
    // The ranges are added in increasing order and all refer to the original fragment.
    for (const TextRange& range : removed)
        RenameActionHelper::addDeletionRange(range.location, range.length, output);
    return kept;
}

QString KeepOnlySpecificCharactersAction::characterSetForPatternItem(int item)
{
    switch (item) {
    case 1:
        // From space to tilde is 0x20 to 0x7E, which is 95 characters.
        return asciiRange(u' ', u'~');
    case 2:
        return asciiRange(u'A', u'Z');
    case 3:
        return asciiRange(u'a', u'z');
    case 4:
        return asciiRange(u'0', u'9');
    case 5:
        // These are the four ASCII gaps around digits and letters: 16 + 7 + 6 + 4 = 33 characters,
        // including the space.
        return asciiRange(u' ', u'/') + asciiRange(u':', u'@') + asciiRange(u'[', u'`') +
               asciiRange(u'{', u'~');
    default:
        return {};
    }
}

void KeepOnlySpecificCharactersAction::selectPattern(int item)
{
    const QString set = characterSetForPatternItem(item);
    if (set.isEmpty())
        return;
    // The current string is split into composed characters, so removeAll compares whole
    // characters.
    QStringList characters = decomposeIntoStringArray(getParamString(kStringKey));
    for (const QChar c : set) {
        const QString character(c);
        // Removing before appending moves a character that is already there to the end. With item
        // 4, "9a" becomes "a0123456789".
        characters.removeAll(character);
        characters.append(character);
    }
    setValueForKey(kStringKey, characters.join(QString()));
}

QString KeepOnlySpecificCharactersAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::localized("Keep only these characters: '%@'."),
                                 {m_paramString});
}

} // namespace corvantis
