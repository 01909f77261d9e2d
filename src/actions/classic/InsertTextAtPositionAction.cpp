/*
 * Inserts text at a character position counted from the start or the end of the fragment.
 * RenameActionHelper turns the position and mode into an index. When the helper gives none, the
 * fragment comes back untouched and nothing is marked.
 */
#include "actions/classic/InsertTextAtPositionAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString InsertTextAtPositionAction::actionName() const
{
    return u"Insert at position"_s;
}

QVariantMap InsertTextAtPositionAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"text"_s, QString());
    parameters.insert(u"mode"_s, qint64(0));
    parameters.insert(u"position"_s, qint64(0));
    return parameters;
}

void InsertTextAtPositionAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramPosition = getParamInt(u"position"_s, 0);
    m_paramMode = getParamInt(u"mode"_s, 0);
    m_paramText = getParamString(u"text"_s);
}

QString InsertTextAtPositionAction::processName(const QString& fragment, const QString&, InputContext&,
                                                OutputContext& output)
{
    ensureParametersPrepared();
    const std::optional<qint64> index =
        RenameActionHelper::insertionIndexForPosition(fragment, m_paramPosition, m_paramMode);
    // No index means the helper found no place for this position and mode.
    if (!index)
        return fragment;
    RenameActionHelper::addPositionToSourceNameChangeScriptInContext(*index, output);
    // An empty text still marks the insertion point in the source script, but it adds no
    // zero-length range to the result.
    if (!m_paramText.isEmpty())
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(*index, m_paramText.size(), output);
    return RenameActionHelper::stringByInserting(fragment, *index, m_paramText);
}

QString InsertTextAtPositionAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(
        ActionStrings::localized("Insert '%@' at position %@."),
        {m_paramText, RenameActionHelper::descriptionForPosition(m_paramPosition, m_paramMode)});
}

} // namespace corvantis
