/*
 * Holds the process-wide state the action panels share: factories keyed by action name, the
 * OK-button hook and the help handler. The field helpers route Return to pressOkWhileEnabled, so
 * it reads the hook installed at the moment the key is pressed.
 */
#include "actions/ui/ActionPanels.h"

#include "actions/ActionRoles.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/MultiLineTextField.h"
#include "toolkit/TextField.h"

#include <QHash>

namespace corvantis {

namespace {
// Function-local statics are built on first use, so registrations made during other static
// initialisation never meet an unconstructed table.
QHash<QString, ActionPanelFactory>& factories()
{
    static QHash<QString, ActionPanelFactory> table;
    return table;
}

RenameButtonHook& renameButton()
{
    static RenameButtonHook hook;
    return hook;
}

std::function<void(const QString&)>& helpHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

// Does nothing when either function of the hook is unset or the button reports disabled.
void pressOkWhileEnabled()
{
    const RenameButtonHook& hook = renameButton();
    if (hook.isEnabled && hook.press && hook.isEnabled())
        hook.press();
}
} // namespace

void registerActionPanel(const QString& actionName, ActionPanelFactory factory)
{
    // QHash::insert replaces an earlier factory under the same name.
    factories().insert(actionName, std::move(factory));
}

QWidget* makeActionPanel(Action& action)
{
    const auto found = factories().constFind(action.actionName());
    return found == factories().cend() ? nullptr : (*found)(action);
}

QStringList registeredActionPanelNames()
{
    // QHash keys come in no fixed order, hence the sort.
    QStringList names = factories().keys();
    names.sort();
    return names;
}

void setRenameButtonHook(RenameButtonHook hook)
{
    renameButton() = std::move(hook);
}

void setHelpAnchorHandler(std::function<void(const QString& anchor)> handler)
{
    helpHandler() = std::move(handler);
}

void showHelpAnchor(const QString& anchor)
{
    // Without an installed handler, the request is dropped.
    if (helpHandler())
        helpHandler()(anchor);
}

void performRenameOnReturn(SmartTextField* field)
{
    // Return must not write the text again or end editing twice: the text reached the variable as typed.
    field->callsReturnKeyFunctionOnTextHasChanged = false;
    field->callsReturnKeyFunctionOnResigningFirstResponder = false;
    field->returnKeyActionFunction = pressOkWhileEnabled;
}

void performRenameOnReturn(MultiLineTextField* field)
{
    field->returnKeyActionFunction = pressOkWhileEnabled;
}

void configureIntegerField(IntegerTextField* field, std::optional<std::pair<qint64, qint64>> range)
{
    // These are the same two switches as the single-line text field: Return alone triggers the
    // press.
    field->callsReturnKeyFunctionOnTextHasChanged = false;
    field->callsReturnKeyFunctionOnResigningFirstResponder = false;
    field->returnKeyActionFunction = pressOkWhileEnabled;
    if (range)
        field->setAllowedRange(range->first, range->second);
}

} // namespace corvantis
