/*
 * A classic rename step that ignores the incoming fragment and returns the stored "newName"
 * parameter, which prepareParameters reads once and both the rename and the user description
 * reuse.
 */
#include "actions/classic/CompletelyReplaceAction.h"

#include "actions/ActionStrings.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {
const QString kReplaceNewNameKey = u"newName"_s;
} // namespace

QString CompletelyReplaceAction::actionName() const
{
    return u"Completely rename"_s;
}

QVariantMap CompletelyReplaceAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(kReplaceNewNameKey, QString());
    return parameters;
}

void CompletelyReplaceAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramNewName = getParamString(kReplaceNewNameKey);
}

// The fragment and path are ignored; ensureParametersPrepared makes m_paramNewName match the
// current parameter list before it is returned.
QString CompletelyReplaceAction::processNameWithPathWithInputContext(const QString&, const QString&,
                                                                     InputContext&)
{
    ensureParametersPrepared();
    return m_paramNewName;
}

QString CompletelyReplaceAction::userDescription2()
{
    ensureParametersPrepared();
    // The %@ placeholder is filled with the stored new name.
    return ActionStrings::format(ActionStrings::localized("Completely rename to '%@'."), {m_paramNewName});
}

} // namespace corvantis
