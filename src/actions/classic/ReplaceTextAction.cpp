/*
 * Replaces chosen occurrences of a search text, handing all matching, occurrence selection and
 * marking to the shared replacement helper. Parameters are read once through
 * ensureParametersPrepared and then passed along as plain values, so subclasses change only
 * markAsDeletion or the description. The description joins the occurrence phrase, the quoted texts
 * and the case ending.
 */
#include "actions/classic/ReplaceTextAction.h"

#include "actions/ActionStrings.h"
#include "actions/OstrelReplacementActionHelper.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ReplaceTextAction::actionName() const
{
    return u"Replace text"_s;
}

QVariantMap ReplaceTextAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"searchTerm"_s, QString());
    parameters.insert(u"replacementTerm"_s, QString());
    // Mode 0 replaces every occurrence.
    parameters.insert(u"replacementMode"_s, qint64(0));
    parameters.insert(u"ignoreCase"_s, qint64(1));
    return parameters;
}

void ReplaceTextAction::prepareParameters()
{
    BaseAction::prepareParameters();
    // The search text is composed so it matches the composed form of names; the replacement is
    // kept as typed.
    m_paramSearchTerm = composedForm(getParamString(u"searchTerm"_s));
    m_paramReplacementTerm = getParamString(u"replacementTerm"_s);
    m_paramReplacementMode = getParamInt(u"replacementMode"_s, 0);
    m_paramMask = getParamInt(u"ignoreCase"_s, 1) == 1 ? 1u : 0u;
}

QString ReplaceTextAction::processName(const QString& fragment, const QString& path, InputContext& input,
                                       OutputContext& output)
{
    ensureParametersPrepared();
    // The case flag goes to the helper as a bool, and markAsDeletion lets a removing subclass mark
    // the matches as deletions instead of changes.
    return OstrelReplacementActionHelper::processName(fragment, path, input, output, m_paramSearchTerm,
                                                      m_paramReplacementTerm, m_paramReplacementMode,
                                                      m_paramMask == 1, markAsDeletion());
}

bool ReplaceTextAction::shouldReplaceCurrentOccurence(qsizetype index, qsizetype count)
{
    ensureParametersPrepared();
    // Occurrence selection follows the prepared mode, so the parameters must be prepared before
    // the check.
    return OstrelReplacementActionHelper::shouldReplaceCurrentOccurence(index, count, m_paramReplacementMode);
}

QString ReplaceTextAction::extractChunkFrom(const QString& text, qsizetype start, qsizetype end)
{
    return OstrelReplacementActionHelper::extractChunkFrom(text, start, end);
}

QString ReplaceTextAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::localized("Replace %@'%@' with '%@'%@"),
                                 {occurrencePhraseOfReplacementMode(m_paramReplacementMode),
                                  m_paramSearchTerm, m_paramReplacementTerm,
                                  RenameActionHelper::userDescriptionIgnore(m_paramMask)});
}

QString ReplaceTextAction::occurrencePhraseOfReplacementMode(qint64 mode)
{
    // The phrase runs into the quoted search text.
    const QString phrase = RenameActionHelper::descriptionForOccurrenceReplacementMode(mode);
    // An empty phrase yields no trailing space, so the quoted search text follows "Replace "
    // directly.
    return phrase.isEmpty() ? phrase : phrase + u' ';
}

} // namespace corvantis
