/*
 * Builds the name of the folder that holds an item from the item's path, and puts that text into
 * the name at the front, at the end, around an occurrence of search text, or at a position. Each
 * action's description is built here too. The base processName only produces the folder text. Each
 * concrete action passes that text to placeText with its own Placement, and placeText either marks
 * the inserted range itself or hands the work to RenameActionHelper. Every method that reads the
 * m_param fields first calls ensureParametersPrepared, because those fields are filled only by
 * prepareParameters. Default parameter maps are layered: the base keys first, then the occurrence
 * keys or the position keys.
 */
#include "actions/classic/AddFolderNameAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Keys of each action's parameter map. searchTerm, mode and ignoreCase serve the occurrence
// actions, and mode and position serve the position action, so both key sets share "mode".
const QString kLeadingSpaceKey = u"leadingSpace"_s;
const QString kTrailingSpaceKey = u"trailingSpace"_s;
const QString kFolderNameSearchTermKey = u"searchTerm"_s;
const QString kFolderNameModeKey = u"mode"_s;
const QString kFolderNameIgnoreCaseKey = u"ignoreCase"_s;
const QString kFolderNamePositionKey = u"position"_s;

} // namespace

QString AddFolderNameAction::actionName() const
{
    // The base class's own name; each concrete subclass below answers the name it is created
    // under.
    return u"abstractFolderNameAction"_s;
}

QVariantMap AddFolderNameAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    // Both spaces start off (0) in a new action's parameters.
    parameters.insert(kLeadingSpaceKey, qint64(0));
    parameters.insert(kTrailingSpaceKey, qint64(0));
    return parameters;
}

QVariantMap AddFolderNameAction::existingTextParameters()
{
    // The search text starts empty and mode 0; ignoreCase starts at 1, so a new occurrence action
    // matches case-insensitively until the user changes it.
    return {{kFolderNameSearchTermKey, QString()}, {kFolderNameModeKey, qint64(0)}, {kFolderNameIgnoreCaseKey, qint64(1)}};
}

QVariantMap AddFolderNameAction::positionParameters()
{
    // Merged into a map that already holds the base keys; a key present in both takes the value
    // from this map.
    return {{kFolderNameModeKey, qint64(0)}, {kFolderNamePositionKey, qint64(0)}};
}

void AddFolderNameAction::prepareParameters()
{
    // The base class's parameters are prepared first. Then each field is read once, so processName
    // and the descriptions do not parse the map again.
    BaseAction::prepareParameters();
    m_paramLeadingSpace = getParamInt(kLeadingSpaceKey, 1);
    m_paramTrailingSpace = getParamInt(kTrailingSpaceKey, 1);
    // Put in composed form once here, so every search that placeText starts with this term uses
    // that one form.
    m_paramSearchTerm = composedForm(getParamString(kFolderNameSearchTermKey));
    m_paramMode = getParamInt(kFolderNameModeKey, 0);
    // Only the exact value 1 turns on case-insensitive matching; 0, 2 and any other value give
    // mask 0.
    m_paramMask = getParamInt(kFolderNameIgnoreCaseKey, 0) == 1 ? 1u : 0u;
    m_paramPosition = getParamInt(kFolderNamePositionKey, 0);
}

QStringList AddFolderNameAction::pathComponents(const QString& path)
{
    // For example, "/Users/me/file.txt" gives "/", "Users", "me", "file.txt", and "a//b/" gives
    // "a", "b", since empty pieces from repeated or trailing slashes are dropped. An empty path
    // gives an empty list.
    QStringList components;
    if (path.startsWith(u'/'))
        components.append(u"/"_s);
    components += path.split(u'/', Qt::SkipEmptyParts);
    return components;
}

QString AddFolderNameAction::folderNameText(const QString& path, bool leadingSpace, bool trailingSpace)
{
    const QStringList components = pathComponents(path);
    // The second-to-last component is the folder holding the item: "/Users/me/file.txt" gives "me"
    // and "/file.txt" gives "/". A bare "file.txt" has one component and gives an empty text,
    // which still gets any spaces asked for.
    QString text = components.size() >= 2 ? components.at(components.size() - 2) : QString();
    if (leadingSpace)
        text.prepend(u' ');
    if (trailingSpace)
        text.append(u' ');
    // The folder's name as the disk holds it: a ":" is a ":".
    return text;
}

QString AddFolderNameAction::processName(const QString&, const QString& path, InputContext&, OutputContext&)
{
    // The fragment and contexts are not used; the result depends only on the path and the two
    // space settings, and it is the text to insert, not a new name.
    ensureParametersPrepared();
    return folderNameText(path, m_paramLeadingSpace == 1, m_paramTrailingSpace == 1);
}

QString AddFolderNameAction::placeText(Placement placement, const std::optional<QString>& text,
                                       const QString& name, OutputContext& output) const
{
    // No text returns the name as it was and records nothing in the output's change script.
    if (!text)
        return name;
    switch (placement) {
    case Placement::AtFront:
        // At the front the range given starts at 0 and is as long as the text; inserting "me "
        // into "a.txt" passes 0 and 3 and returns "me a.txt".
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(0, text->size(), output);
        return *text + name;
    case Placement::AtEnd:
        // At the end the range starts at the old name's length; inserting "me" after "a.txt"
        // passes 5 and 2 and returns "a.txtme".
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(name.size(), text->size(), output);
        return name + *text;
    case Placement::InFrontOfExistingText:
        // Finding the occurrence and recording the change are left to RenameActionHelper, which
        // gets the prepared search term, mode and case mask.
        return RenameActionHelper::insertIntoInFrontOfExistingText(text, name, m_paramSearchTerm, m_paramMode,
                                                                   m_paramMask, output);
    case Placement::AfterExistingText:
        return RenameActionHelper::insertIntoAfterExistingText(text, name, m_paramSearchTerm, m_paramMode,
                                                               m_paramMask, output);
    case Placement::AtPosition:
        return RenameActionHelper::insertIntoAtPosition(text, name, m_paramPosition, m_paramMode, output);
    }
    // Reached only for a value outside the enumeration; the name is returned unchanged.
    return name;
}

QString AddFolderNameAction::getSpaceDescription()
{
    ensureParametersPrepared();
    // Both flags are tested first so that the combined phrase wins. Each phrase ends in a space,
    // so it can sit directly before the next word of a format.
    if (m_paramLeadingSpace != 0 && m_paramTrailingSpace != 0)
        return ActionStrings::localized("with both a leading and a trailing space ");
    if (m_paramLeadingSpace != 0)
        return ActionStrings::localized("with a leading space ");
    if (m_paramTrailingSpace != 0)
        return ActionStrings::localized("with a trailing space ");
    // With no spaces the phrase is empty, so a format's "%@in" reads simply "in".
    return {};
}

QString AddFolderNameAction::describeFolderNameByOccurrence(const char* format)
{
    ensureParametersPrepared();
    // The arguments fill the format's three %@ in order: the space phrase, the occurrence phrase
    // and the search term. The case ending and the full stop are appended after formatting.
    return ActionStrings::format(ActionStrings::localized(format),
                                 QStringList{getSpaceDescription()} + occurrenceArguments()) +
           (m_paramMask == 1 ? ActionStrings::localized(" while ignoring case") : QString()) +
           ActionStrings::localized(".");
}

QStringList AddFolderNameAction::occurrenceArguments() const
{
    // RenameActionHelper turns the mode into its phrase; the search term is given in the composed
    // form that prepareParameters stored.
    return {RenameActionHelper::descriptionForOccurrenceSearchMode(m_paramMode), m_paramSearchTerm};
}

QString AddFolderNameAtFront::actionName() const
{
    return u"Add folder name to front"_s;
}

QString AddFolderNameAtFront::processName(const QString& fragment, const QString& path, InputContext& input,
                                          OutputContext& output)
{
    // The base processName yields the folder text, which is then placed in front of the whole
    // fragment.
    return placeText(Placement::AtFront, AddFolderNameAction::processName(fragment, path, input, output),
                     fragment, output);
}

QString AddFolderNameAtFront::userDescription2()
{
    ensureParametersPrepared();
    // The front action's description mentions only the trailing space, and the end action's
    // description mentions only the leading space.
    return m_paramTrailingSpace != 0
               ? ActionStrings::localized("Add folder name with a trailing space to the beginning.")
               : ActionStrings::localized("Add folder name to the beginning.");
}

QString AddFolderNameToEnd::actionName() const
{
    return u"Add folder name to end"_s;
}

QString AddFolderNameToEnd::processName(const QString& fragment, const QString& path, InputContext& input,
                                        OutputContext& output)
{
    return placeText(Placement::AtEnd, AddFolderNameAction::processName(fragment, path, input, output),
                     fragment, output);
}

QString AddFolderNameToEnd::userDescription2()
{
    ensureParametersPrepared();
    return m_paramLeadingSpace != 0
               ? ActionStrings::localized("Add folder name with a leading space to the end.")
               : ActionStrings::localized("Add folder name to the end.");
}

QString InsertFolderNameInFrontOfExistingTextAction::actionName() const
{
    return u"Insert folder name in front of existing text"_s;
}

QVariantMap InsertFolderNameInFrontOfExistingTextAction::defaultParameters() const
{
    QVariantMap parameters = AddFolderNameAction::defaultParameters();
    // The occurrence keys go on top of the base keys, so a new action starts with both spaces off
    // and case ignored.
    parameters.insert(existingTextParameters());
    return parameters;
}

QString InsertFolderNameInFrontOfExistingTextAction::processName(const QString& fragment, const QString& path,
                                                                 InputContext& input, OutputContext& output)
{
    return placeText(Placement::InFrontOfExistingText,
                     AddFolderNameAction::processName(fragment, path, input, output), fragment, output);
}

QString InsertFolderNameInFrontOfExistingTextAction::userDescription2()
{
    // The format's first %@ takes the space phrase directly before "in", followed by the
    // occurrence phrase and the quoted search term.
    return describeFolderNameByOccurrence("Insert folder name %@in front of %@ '%@'");
}

QString InsertFolderNameAfterExistingTextAction::actionName() const
{
    return u"Insert folder name after existing text"_s;
}

QVariantMap InsertFolderNameAfterExistingTextAction::defaultParameters() const
{
    QVariantMap parameters = AddFolderNameAction::defaultParameters();
    parameters.insert(existingTextParameters());
    return parameters;
}

QString InsertFolderNameAfterExistingTextAction::processName(const QString& fragment, const QString& path,
                                                             InputContext& input, OutputContext& output)
{
    return placeText(Placement::AfterExistingText,
                     AddFolderNameAction::processName(fragment, path, input, output), fragment, output);
}

QString InsertFolderNameAfterExistingTextAction::userDescription2()
{
    return describeFolderNameByOccurrence("Insert folder name %@after %@ '%@'");
}

QString InsertFolderNameAtPositionAction::actionName() const
{
    return u"Insert folder name at position"_s;
}

QVariantMap InsertFolderNameAtPositionAction::defaultParameters() const
{
    QVariantMap parameters = AddFolderNameAction::defaultParameters();
    parameters.insert(positionParameters());
    return parameters;
}

QString InsertFolderNameAtPositionAction::processName(const QString& fragment, const QString& path,
                                                      InputContext& input, OutputContext& output)
{
    return placeText(Placement::AtPosition, AddFolderNameAction::processName(fragment, path, input, output),
                     fragment, output);
}

QString InsertFolderNameAtPositionAction::userDescription2()
{
    ensureParametersPrepared();
    // The position phrase comes from RenameActionHelper and is built from both the position and
    // the mode.
    return ActionStrings::format(
        ActionStrings::localized("Insert folder name %@at position %@."),
        {getSpaceDescription(), RenameActionHelper::descriptionForPosition(m_paramPosition, m_paramMode)});
}

} // namespace corvantis
