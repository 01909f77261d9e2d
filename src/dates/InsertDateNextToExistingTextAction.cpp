/*
 * Puts the date text right in front of or right after a chosen occurrence of a search text in a
 * name. The shared base class holds the search text, the occurrence choice and the case flag, and
 * it does the insertion. Each of the two subclasses supplies only its side, its action name and
 * its description key. transform gets the text from dateText, places it with
 * insertStringAtOccurrence and marks the inserted range in the change script; without a date or a
 * fitting occurrence, the fragment is returned unchanged.
 */
#include "dates/InsertDateNextToExistingTextAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/modern/StringExtractor.h"

using namespace Qt::StringLiterals;

namespace corvantis {

std::optional<DateInsertion> insertStringAtOccurrence(const QString& text, const QString& search,
                                                      OccurenceEnum occurrence, bool ignoreCase,
                                                      const QString& name, WhichEndEnum side)
{
    // All matching ranges are collected first and then chooseOccurrence picks one, so what counts
    // as first, fifth and so on is decided there. No pick means no insertion.
    const std::optional<TextRange> found = StringExtractor::chooseOccurrence(
        StringExtractor::allOccurrenceRanges(search, name, ignoreCase), occurrence);
    if (!found)
        return std::nullopt;
    // In front, the split is the match start; after, it is the match end. For "IMG_001", a search
    // of "_" and the fromEnd side, the match is at 3 with length 1, so the split is 4 and the
    // result is "IMG_" + date + "001".
    const qint64 split = side == WhichEndEnum::fromStart ? found->location : found->location + found->length;
    return DateInsertion{name.left(split) + text + name.mid(split), split, text.size()};
}

QVariantMap InsertDateNextToExistingTextAction::defaultParameters() const
{
    QVariantMap defaults = ModernDateAction::defaultParameters();
    // The case flag is stored as the integer 1, a check-box state, not as a bool.
    defaults.insert(u"ignoreCase"_s, qint64(1));
    defaults.insert(u"mode2"_s, rawValue(OccurenceEnum::firstOccurence));
    defaults.insert(u"searchTerm"_s, QString());
    return defaults;
}

QVariantMap InsertDateNextToExistingTextAction::ownParameterList() const
{
    QVariantMap parameters = ModernDateAction::ownParameterList();
    parameters.insert(u"ignoreCase"_s, ignoreCase->value());
    parameters.insert(u"mode2"_s, rawValue(whichOccurence->value()));
    parameters.insert(u"searchTerm"_s, searchString->value());
    return parameters;
}

void InsertDateNextToExistingTextAction::setParameterList(const QVariantMap& parameters)
{
    ModernDateAction::setParameterList(parameters);
    // transform treats only the value 1 as ignoring case; any other stored integer searches with
    // regard to case.
    ignoreCase->setValue(dicIntValue(u"ignoreCase"_s, parameters));
    whichOccurence->setValue(dicRawValue(u"mode2"_s, parameters, OccurenceEnum::firstOccurence));
    // The search text is kept as given; it is not trimmed.
    searchString->setValue(dicStringValue(u"searchTerm"_s, parameters));
}

void InsertDateNextToExistingTextAction::observeParameterVariables()
{
    ModernDateAction::observeParameterVariables();
    observeVariables(whichOccurence, searchString, ignoreCase);
}

QString InsertDateNextToExistingTextAction::describedWith(const char* key) const
{
    // Four arguments in this order: the date phrase, the occurrence wording chosen by the raw
    // occurrence value, the search text as typed, and the pattern description.
    return ActionStrings::format(
        ActionStrings::userDescription(key),
        {whichDatePhrase(),
         RenameActionHelper::descriptionForOccurrenceSearchMode(int(rawValue(whichOccurence->value()))),
         searchString->value(), chosenPatternDescription()});
}

QString InsertDateNextToExistingTextAction::transform(const QString& fragment, const QString& inputPath,
                                                      InputContext& input, OutputContext& output)
{
    const std::optional<QString> date = dateText(fragment, inputPath, input, output);
    if (!date)
        return fragment;
    const std::optional<DateInsertion> inserted = insertStringAtOccurrence(
        *date, searchString->value(), whichOccurence->value(), ignoreCase->value() == 1, fragment, side());
    if (!inserted)
        return fragment;
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(inserted->location, inserted->length,
                                                                  output);
    return inserted->newName;
}

QString InsertDateAfterExistingTextAction::baseActionName() const
{
    return u"Add date after existing text"_s;
}

QString InsertDateAfterExistingTextAction::userDescription2()
{
    // Same arguments as the in-front variant; only the description key differs.
    return describedWith("AddDateAfterExistingTextAction.description");
}

QString InsertDateInFrontOfExistingTextAction::baseActionName() const
{
    return u"Add date in front of existing text"_s;
}

QString InsertDateInFrontOfExistingTextAction::userDescription2()
{
    return describedWith("AddDateInFrontOfExistingTextAction.description");
}

} // namespace corvantis
