/*
 * Appends the date text to the fragment, with a space in between when asked, and marks the
 * appended date in the output's change script. A "leadingSpace" integer flag is saved next to the
 * ModernDateAction keys, loaded after them and observed like them. Without a date, transform
 * returns the fragment unchanged.
 */
#include "dates/ModernAddDateToEndAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ModernAddDateToEndAction::baseActionName() const
{
    return u"Add date to end"_s;
}

QVariantMap ModernAddDateToEndAction::defaultParameters() const
{
    QVariantMap defaults = ModernDateAction::defaultParameters();
    defaults.insert(u"leadingSpace"_s, qint64(1));
    return defaults;
}

QVariantMap ModernAddDateToEndAction::ownParameterList() const
{
    QVariantMap parameters = ModernDateAction::ownParameterList();
    parameters.insert(u"leadingSpace"_s, addLeadingSpace->value());
    return parameters;
}

void ModernAddDateToEndAction::setParameterList(const QVariantMap& parameters)
{
    ModernDateAction::setParameterList(parameters);
    addLeadingSpace->setValue(dicIntValue(u"leadingSpace"_s, parameters));
}

void ModernAddDateToEndAction::observeParameterVariables()
{
    ModernDateAction::observeParameterVariables();
    observeVariable(addLeadingSpace);
}

QString ModernAddDateToEndAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::userDescription("AddDateToEndAction.description"),
                                 {whichDatePhrase(), chosenPatternDescription()});
}

QString ModernAddDateToEndAction::transform(const QString& fragment, const QString& inputPath,
                                            InputContext& input, OutputContext& output)
{
    const std::optional<QString> date = dateText(fragment, inputPath, input, output);
    if (!date)
        return fragment;
    // The space is added only on the Simple pane, and only when the flag is exactly 1. On the
    // Custom and Night Mode panes the date follows the fragment directly.
    const bool space =
        panelOption->value() == DatePanelMainSelectionEnum::simple && addLeadingSpace->value() == 1;
    // The marked range starts after the fragment and the space. For "IMG" with the space on, the
    // date begins at offset 4, so the space itself is not part of the marked range.
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(fragment.size() + (space ? 1 : 0),
                                                                  date->size(), output);
    return space ? QString(fragment + u' ' + *date) : QString(fragment + *date);
}

} // namespace corvantis
