/*
 * Adds the "string" parameter, empty by default, to the base parameters and reads it into
 * m_paramString each time parameters are prepared.
 */
#include "actions/classic/AddTextAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QVariantMap AddTextAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"string"_s, QString());
    return parameters;
}

void AddTextAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramString = getParamString(u"string"_s);
}

} // namespace corvantis
