/*
 * Prepends the date text to the fragment, with a space after it when asked, and marks the date in
 * the output's change script. A "trailingSpace" integer flag is saved next to the ModernDateAction
 * keys, loaded after them and observed like them. Without a date, transform returns the fragment
 * unchanged.
 */
#include "dates/ModernAddDateToFrontAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ModernAddDateToFrontAction::baseActionName() const
{
    return u"Add date to front"_s;
}

QVariantMap ModernAddDateToFrontAction::defaultParameters() const
{
    QVariantMap defaults = ModernDateAction::defaultParameters();
    defaults.insert(u"trailingSpace"_s, qint64(1));
    return defaults;
}

QVariantMap ModernAddDateToFrontAction::ownParameterList() const
{
    QVariantMap parameters = ModernDateAction::ownParameterList();
    parameters.insert(u"trailingSpace"_s, trailingSpace->value());
    return parameters;
}

void ModernAddDateToFrontAction::setParameterList(const QVariantMap& parameters)
{
    ModernDateAction::setParameterList(parameters);
    trailingSpace->setValue(dicIntValue(u"trailingSpace"_s, parameters));
}

void ModernAddDateToFrontAction::observeParameterVariables()
{
    ModernDateAction::observeParameterVariables();
    observeVariable(trailingSpace);
}

QString ModernAddDateToFrontAction::userDescription2()
{
    return ActionStrings::format(
        ActionStrings::userDescription("RenameToDateAction.addDateToFrontActionDescription"),
        {whichDatePhrase(), chosenPatternDescription()});
}

QString ModernAddDateToFrontAction::transform(const QString& fragment, const QString& inputPath,
                                              InputContext& input, OutputContext& output)
{
    const std::optional<QString> date = dateText(fragment, inputPath, input, output);
    if (!date)
        return fragment;
    // The space is added only on the Simple pane, and only when the flag is exactly 1; on the
    // other panes the fragment follows the date directly.
    const bool space =
        panelOption->value() == DatePanelMainSelectionEnum::simple && trailingSpace->value() == 1;
    // The date always starts at 0. Any space comes after the marked range, so its length is the
    // date's size alone.
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(0, date->size(), output);
    return space ? QString(*date + u' ' + fragment) : QString(*date + fragment);
}

} // namespace corvantis
