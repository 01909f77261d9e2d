/*
 * Implements the step that replaces the fragment with a fixed name the user typed. The name is
 * kept in a shared variable that the parameter methods and transform read and write.
 */
#include "actions/modern/CompletelyRenameAction.h"

#include "actions/ActionStrings.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kNewNameKey = u"newName"_s;

} // namespace

QString CompletelyRenameAction::baseActionName() const
{
    return u"Completely rename"_s;
}

QString CompletelyRenameAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::localized("Completely rename to '%@'."), {paramNewName()});
}

QVariantMap CompletelyRenameAction::defaultParameters() const
{
    QVariantMap defaults = ModernAction::defaultParameters();
    defaults.insert(kNewNameKey, QString());
    return defaults;
}

QVariantMap CompletelyRenameAction::ownParameterList() const
{
    // Lists only "newName" with its current value.
    return {{kNewNameKey, paramNewName()}};
}

void CompletelyRenameAction::setParameterList(const QVariantMap& parameters)
{
    ModernAction::setParameterList(parameters);
    // The base class reads its parameters first. The new name is then taken from the map by
    // parameterString.
    setParamNewName(parameterString(parameters, kNewNameKey));
}

QString CompletelyRenameAction::transform(const QString&, const QString&, InputContext&, OutputContext&)
{
    // Every input, an empty fragment included, yields the same stored name.
    return paramNewName();
}

} // namespace corvantis
