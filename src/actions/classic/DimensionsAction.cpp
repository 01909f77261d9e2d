/*
 * Actions that build a text from the width and height in the file's record and hand it to
 * `placeText`. Each subclass changes only `placement()`, its name and its description, and some
 * add search or position defaults. `prepareParameters` caches the pattern parts and the placement
 * parameters. Every entry point calls `ensureParametersPrepared` before reading them. When the
 * record lacks either dimension, `placeText` receives none instead of a text.
 */
#include "actions/classic/DimensionsAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "store/FileMO.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString DimensionsAction::actionName() const
{
    return u"Add dimensions"_s;
}

QVariantMap DimensionsAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    // With the defaults the pattern is width, then height, framed as "_", "x" and "", giving
    // "_<width>x<height>".
    parameters.insert(u"firstDimensionChoice"_s, qint64(1));
    parameters.insert(u"secondDimensionChoice"_s, qint64(2));
    parameters.insert(u"leadingCharacter"_s, u"_"_s);
    parameters.insert(u"separationCharacter"_s, u"x"_s);
    parameters.insert(u"trailingCharacter"_s, QString());
    return parameters;
}

void DimensionsAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramFirstDimensionChoice = getParamInt(u"firstDimensionChoice"_s, 0);
    m_paramSecondDimensionChoice = getParamInt(u"secondDimensionChoice"_s, 0);
    m_paramLeadingCharacter = getParamString(u"leadingCharacter"_s);
    m_paramSeparationCharacter = getParamString(u"separationCharacter"_s);
    m_paramTrailingCharacter = getParamString(u"trailingCharacter"_s);
    // Placement parameters are read for every subclass, even those whose defaults do not contain
    // these keys.
    m_placement.searchTerm = composedForm(getParamString(u"searchTerm"_s));
    m_placement.mode = getParamInt(u"mode"_s, 0);
    // Only exactly 1 sets the mask, so a value such as 2 leaves case significant.
    // `occurrenceDescription` reads the same mask.
    m_placement.mask = getParamInt(u"ignoreCase"_s, 0) == 1 ? 1u : 0u;
    m_placement.position = getParamInt(u"position"_s, 0);
}

QString DimensionsAction::dimension(int choice, const QString& width, const QString& height) const
{
    // Any choice other than 1 or 2 yields an empty part: first choice 1 and second choice 0 give
    // "_4000x".
    return choice == 1 ? width : choice == 2 ? height : QString();
}

std::optional<QString> DimensionsAction::formattedDimensionsString(const QString&, FileMO* fileMO)
{
    ensureParametersPrepared();
    // Without a file record there is no text.
    if (!fileMO)
        return std::nullopt;
    const std::optional<QString> width = fileMO->imageWidth();
    // An empty width or height counts as missing, just like an absent one.
    if (!width || width->isEmpty())
        return std::nullopt;
    const std::optional<QString> height = fileMO->imageHeight();
    if (!height || height->isEmpty())
        return std::nullopt;
    // Example: width "4000", height "3000", first choice 2 and second choice 1 give "_3000x4000".
    return m_paramLeadingCharacter + dimension(m_paramFirstDimensionChoice, *width, *height) +
           m_paramSeparationCharacter + dimension(m_paramSecondDimensionChoice, *width, *height) +
           m_paramTrailingCharacter;
}

QString DimensionsAction::userDescriptionOfPattern()
{
    ensureParametersPrepared();
    const QString width = u"<width>"_s;
    const QString height = u"<height>"_s;
    // Built like `formattedDimensionsString`, so an out-of-range choice also leaves its
    // placeholder out of the descriptions.
    return m_paramLeadingCharacter + dimension(m_paramFirstDimensionChoice, width, height) +
           m_paramSeparationCharacter + dimension(m_paramSecondDimensionChoice, width, height) +
           m_paramTrailingCharacter;
}

QString DimensionsAction::processName(const QString& fragment, const QString&, InputContext& input,
                                      OutputContext& output)
{
    ensureParametersPrepared();
    // The path is ignored, and the virtual `placement()` decides where the text goes.
    return placeText(formattedDimensionsString(fragment, input.file()), fragment, placement(), m_placement,
                     output);
}

QString DimensionsAction::placementDescription(const char* format)
{
    ensureParametersPrepared();
    // The format's single "%@" receives the pattern.
    return ActionStrings::format(ActionStrings::localized(format), {userDescriptionOfPattern()});
}

QString AddDimensionsToFrontAction::actionName() const
{
    return u"Add dimensions to start"_s;
}

QString AddDimensionsToFrontAction::userDescription2()
{
    return placementDescription("Add image dimensions to beginning with pattern '%@'.");
}

QString AddDimensionsToEndAction::actionName() const
{
    return u"Add dimensions to end"_s;
}

QString AddDimensionsToEndAction::userDescription2()
{
    return placementDescription("Add image dimensions to end with pattern '%@'.");
}

QString RenameToDimensionsAction::actionName() const
{
    return u"Rename to dimensions"_s;
}

QString RenameToDimensionsAction::userDescription2()
{
    return placementDescription("Rename to image dimensions with pattern '%@'.");
}

QString InsertImageDimensionsInFrontOfExistingTextAction::actionName() const
{
    return u"Add dimensions in front of existing text"_s;
}

QVariantMap InsertImageDimensionsInFrontOfExistingTextAction::defaultParameters() const
{
    QVariantMap parameters = DimensionsAction::defaultParameters();
    // The after-existing-text subclass inherits these defaults: an empty search term, mode 0 and
    // ignoreCase 1.
    parameters.insert(u"searchTerm"_s, QString());
    parameters.insert(u"mode"_s, qint64(0));
    parameters.insert(u"ignoreCase"_s, qint64(1));
    return parameters;
}

namespace {

// The three placeholders are filled in order: the pattern, the occurrence-mode description and the
// search term. Then the case note and a final period are appended.
QString occurrenceDescription(const char* format, const QString& pattern,
                              const PlacementParameters& parameters)
{
    QString description = ActionStrings::format(
        ActionStrings::localized(format),
        {pattern, RenameActionHelper::descriptionForOccurrenceSearchMode(parameters.mode),
         parameters.searchTerm});
    // The mask is 1 only when "ignoreCase" was exactly 1.
    if (parameters.mask == 1)
        description += ActionStrings::localized(", while ignoring case");
    return description + u'.';
}

} // namespace

QString InsertImageDimensionsInFrontOfExistingTextAction::userDescription2()
{
    return occurrenceDescription("Insert image dimensions with pattern '%@' in front of %@ '%@'",
                                 userDescriptionOfPattern(), m_placement);
}

QString InsertImageDimensionsAfterExistingTextAction::actionName() const
{
    return u"Add dimensions after existing text"_s;
}

QString InsertImageDimensionsAfterExistingTextAction::userDescription2()
{
    return occurrenceDescription("Insert image dimensions with pattern '%@' after %@ '%@'",
                                 userDescriptionOfPattern(), m_placement);
}

QString InsertImageDimensionsAtPositionAction::actionName() const
{
    return u"Add dimensions at position"_s;
}

QVariantMap InsertImageDimensionsAtPositionAction::defaultParameters() const
{
    QVariantMap parameters = DimensionsAction::defaultParameters();
    // Position 0 with mode 0 counts from the start of the name.
    parameters.insert(u"mode"_s, qint64(0));
    parameters.insert(u"position"_s, qint64(0));
    return parameters;
}

QString InsertImageDimensionsAtPositionAction::userDescription2()
{
    const QString pattern = userDescriptionOfPattern();
    // The position wording depends on both position and mode, since the mode decides which end it
    // counts from.
    return ActionStrings::format(
        ActionStrings::localized("Insert image dimensions with pattern '%@', at position %@."),
        {pattern, RenameActionHelper::descriptionForPosition(m_placement.position, m_placement.mode)});
}

} // namespace corvantis
