/*
 * Replaces the beginning of a name when it equals the search text, marking the removed piece and
 * its replacement. The parameters are read once through ensureParametersPrepared, then the match
 * check and the marking are shared with the end action, which differs only in where it cuts the
 * name.
 */
#include "actions/classic/ReplaceAtFrontAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ReplaceAtFrontAction::actionName() const
{
    return u"Replace at front"_s;
}

QVariantMap ReplaceAtFrontAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"replace"_s, QString());
    parameters.insert(u"with"_s, QString());
    parameters.insert(u"ignoreCase"_s, qint64(1));
    return parameters;
}

void ReplaceAtFrontAction::prepareParameters()
{
    BaseAction::prepareParameters();
    // The search text is composed like the name in processName, so the two forms compare alike;
    // the replacement is kept as typed.
    m_paramReplace = composedForm(getParamString(u"replace"_s));
    m_paramWith = getParamString(u"with"_s);
    // Any value other than 1 makes the search case-sensitive.
    m_paramMask = getParamInt(u"ignoreCase"_s, 1) == 1 ? 1u : 0u;
}

bool ReplaceAtFrontAction::matchesSearchText(QStringView text) const
{
    return !m_paramReplace.isEmpty() &&
           text.compare(m_paramReplace, m_paramMask == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

void ReplaceAtFrontAction::markReplacement(qint64 location, OutputContext& output) const
{
    // The source range has the search text's length; the result range starts at the same location
    // with the replacement's length, which holds for both the front and the end, since the text
    // before the cut is kept.
    if (markAsDeletion())
        RenameActionHelper::addDeletionRange(location, m_paramReplace.size(), output);
    else
        RenameActionHelper::addRangeToSourceNameChangeScriptInContext(location, m_paramReplace.size(),
                                                                      output);
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(location, m_paramWith.size(), output);
}

QString ReplaceAtFrontAction::processName(const QString& fragment, const QString&, InputContext&,
                                          OutputContext& output)
{
    ensureParametersPrepared();
    const QString name = composedForm(fragment);
    // A name shorter than the search text, or one whose beginning differs, is returned in composed
    // form and unmarked.
    if (name.size() < m_paramReplace.size() ||
        !matchesSearchText(QStringView(name).left(m_paramReplace.size())))
        return name;
    markReplacement(0, output);
    // For "IMG_0042" with "IMG_" replaced by "Photo_", the result is "Photo_0042".
    return m_paramWith + QStringView(name).mid(m_paramReplace.size());
}

QString ReplaceAtFrontAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(
        ActionStrings::localized("Replace '%@' with '%@' at beginning%@"),
        {m_paramReplace, m_paramWith, RenameActionHelper::userDescriptionIgnore(m_paramMask)});
}

// The format's single placeholder takes the search text; the sentence ends with a period.
QString ReplaceAtFrontAction::removalDescription(const char* englishFormat)
{
    ensureParametersPrepared();
    QString description = ActionStrings::format(ActionStrings::localized(englishFormat), {m_paramReplace});
    if (m_paramMask == 1)
        description += ActionStrings::localized(", ignoring case");
    return description + u'.';
}

} // namespace corvantis
