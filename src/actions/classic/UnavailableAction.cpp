/*
 * Placeholder step that passes each name through untouched and logs that it was skipped once per
 * instance. It describes itself by the action name it was created with.
 */
#include "actions/classic/UnavailableAction.h"

#include "actions/ActionStrings.h"
#include "platform/Log.h"

using namespace Qt::StringLiterals;

namespace corvantis {

UnavailableAction::UnavailableAction(QString actionName)
    : m_actionName(std::move(actionName))
{
}

bool UnavailableAction::isActive() const
{
    const QVariantMap parameters = parameterList();
    // A stored list without "active" counts as active; otherwise the base class decides from the
    // stored value.
    return !parameters.contains(u"active"_s) || BaseAction::isActive();
}

void UnavailableAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    // m_reported limits the log line to the first execution of this instance.
    if (!m_reported) {
        m_reported = true;
        logLine("the step \"%@\" is not available in this version and was skipped", m_actionName);
    }
    // The current name is copied to the output unchanged.
    output.newName = input.currentName;
}

QString UnavailableAction::userDescription2()
{
    return ActionStrings::format(
        ActionStrings::localized(
            "The step \"%@\" is not available in this version; it leaves names unchanged."),
        {m_actionName});
}

} // namespace corvantis
