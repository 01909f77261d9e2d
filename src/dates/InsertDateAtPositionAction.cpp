/*
 * Inserts the date text into a name at a character position counted from the start or the end, and
 * records where it went in the output's change script. The position and the end are two variables
 * saved under "position" and "mode2", next to the keys of ModernDateAction, whose dateText
 * supplies the text. When there is no date, or the name has fewer characters than the position,
 * transform returns the fragment unchanged.
 */
#include "dates/InsertDateAtPositionAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

std::optional<DateInsertion> insertStringAtPosition(const QString& text, qint64 position, WhichEndEnum end,
                                                    const QString& name)
{
    // A stored position below 0 is a hand-edited list: no place in the name fits it.
    if (position < 0)
        return std::nullopt;
    const QStringList characters = decomposeIntoStringArray(name);
    // A position equal to the character count still fits: counted from the start it appends the
    // text, counted from the end it puts the text in front.
    if (characters.size() < position)
        return std::nullopt;
    // The number of characters left before the split. Counted from the end, position 2 in "abcd"
    // gives 4 − 2 = 2, so the result is "ab" + text + "cd".
    const qsizetype before =
        end == WhichEndEnum::fromStart ? qsizetype(position) : characters.size() - position;
    qsizetype split = 0;
    // One character from decomposeIntoStringArray can be several UTF-16 units long, so the split
    // offset adds up their sizes instead of using the character count.
    for (qsizetype i = 0; i < before; ++i)
        split += characters.at(i).size();
    // The location and length are UTF-16 offsets into the new name, covering exactly the inserted
    // text.
    return DateInsertion{name.left(split) + text + name.mid(split), split, text.size()};
}

QString InsertDateAtPositionAction::baseActionName() const
{
    return u"Add date at position"_s;
}

QVariantMap InsertDateAtPositionAction::defaultParameters() const
{
    QVariantMap defaults = ModernDateAction::defaultParameters();
    defaults.insert(u"position"_s, qint64(0));
    defaults.insert(u"mode2"_s, rawValue(WhichEndEnum::fromStart));
    return defaults;
}

QVariantMap InsertDateAtPositionAction::ownParameterList() const
{
    QVariantMap parameters = ModernDateAction::ownParameterList();
    parameters.insert(u"position"_s, position->value());
    parameters.insert(u"mode2"_s, rawValue(whichEnd->value()));
    return parameters;
}

void InsertDateAtPositionAction::setParameterList(const QVariantMap& parameters)
{
    ModernDateAction::setParameterList(parameters);
    position->setValue(parameterInt(parameters, u"position"_s));
    // A "mode2" that names no case reads as fromStart, the same value defaultParameters writes.
    whichEnd->setValue(dicRawValue(u"mode2"_s, parameters, WhichEndEnum::fromStart));
}

void InsertDateAtPositionAction::observeParameterVariables()
{
    ModernDateAction::observeParameterVariables();
    observeVariables(position, whichEnd);
}

QString InsertDateAtPositionAction::userDescription2()
{
    const char* key = whichEnd->value() == WhichEndEnum::fromStart
                          ? "AddDateAtPositionAction.positionFromFront.description"
                          : "AddDateAtPositionAction.positionFromEnd.description";
    // The description takes three arguments in this order: the date phrase, the position as a
    // number and the pattern description.
    return ActionStrings::format(
        ActionStrings::userDescription(key),
        {whichDatePhrase(), QString::number(position->value()), chosenPatternDescription()});
}

QString InsertDateAtPositionAction::transform(const QString& fragment, const QString& inputPath,
                                              InputContext& input, OutputContext& output)
{
    const std::optional<QString> date = dateText(fragment, inputPath, input, output);
    if (!date)
        return fragment;
    const std::optional<DateInsertion> inserted =
        insertStringAtPosition(*date, position->value(), whichEnd->value(), fragment);
    if (!inserted)
        return fragment;
    // Reached only after a real insertion, so the marked range is just the inserted date.
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(inserted->location, inserted->length,
                                                                  output);
    return inserted->newName;
}

} // namespace corvantis
