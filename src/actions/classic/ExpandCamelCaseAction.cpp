/*
 * Expands camel case by walking the fragment one composed character at a time and inserting the
 * separator in front of each capital or title-case character whose last non-capital predecessor
 * was a small letter. The parameters are read once into m_paramSeparator before processing or
 * describing. The user description names the separator only when it is neither empty nor a space.
 */
#include "actions/classic/ExpandCamelCaseAction.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"

#include <unicode/uchar.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kSeparatorKey = u"separator"_s;

// Whether any code point of the character belongs to one of the general categories in `mask`.
bool containsCategory(const QString& character, uint32_t mask)
{
    // Every code point is tested, so a character built from a base and combining marks counts when
    // any one of its parts is in the mask.
    const QList<uint> codePoints = character.toUcs4();
    for (const uint codePoint : codePoints) {
        if (U_GET_GC_MASK(UChar32(codePoint)) & mask)
            return true;
    }
    return false;
}

} // namespace

QString ExpandCamelCaseAction::actionName() const
{
    return u"Expand camel case"_s;
}

QVariantMap ExpandCamelCaseAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(kSeparatorKey, u" "_s);
    return parameters;
}

void ExpandCamelCaseAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramSeparator = limitTextFieldInputTo1Character(kSeparatorKey);
}

QString ExpandCamelCaseAction::processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                                   InputContext&)
{
    ensureParametersPrepared();
    QString expanded;
    // This leaves room for a few separators, and the string still grows past it when more are
    // needed.
    expanded.reserve(fragment.size() + 8);
    bool afterLowerCase = false;
    const QStringList characters = decomposeIntoStringArray(fragment);
    for (const QString& character : characters) {
        // A capital leaves afterLowerCase as it was. In "myXMLFile" the flag set by "y" therefore
        // still holds at X, M, L and F, and each of them gets a separator. A digit or other
        // non-letter clears the flag.
        if (containsCategory(character, U_GC_LU_MASK | U_GC_LT_MASK)) {
            if (afterLowerCase)
                expanded += m_paramSeparator;
        } else {
            afterLowerCase = containsCategory(character, U_GC_LL_MASK);
        }
        expanded += character;
    }
    return expanded;
}

QString ExpandCamelCaseAction::userDescription2()
{
    ensureParametersPrepared();
    if (!m_paramSeparator.isEmpty() && !m_paramSeparator.contains(u' '))
        return ActionStrings::format(ActionStrings::localized("Expand camel case, using '%@' as separator."),
                                     {m_paramSeparator});
    return ActionStrings::localized("Expand camel case.");
}

} // namespace corvantis
