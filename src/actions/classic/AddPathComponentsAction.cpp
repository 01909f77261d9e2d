/*
 * Builds a text from the names of one or more enclosing folders of an item's path, joined with a
 * separator and wrapped in a prefix and a suffix, and places it into the name the way the
 * folder-name actions do. These actions reuse AddFolderNameAction's path splitting, parameter
 * fields and placeText. pathComponentsText picks the folders and answers nothing when there are
 * none to take, which leaves the name unchanged. The static overload takes every setting as an
 * argument; the member overload prepares the parameters and forwards them. Each concrete action
 * picks a Placement and its own default prefix and suffix.
 */
#include "actions/classic/AddPathComponentsAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kPathLevelsKey = u"levels"_s;
const QString kPathExceptionModeKey = u"exceptionMode"_s;
const QString kPathComponentsSeparatorKey = u"pathSeparator"_s;
const QString kPathPrefixKey = u"prefix"_s;
const QString kPathSuffixKey = u"suffix"_s;

// Takes the map by value and returns it with prefix and suffix replaced, so the front and end
// actions can change two defaults of the shared map.
QVariantMap withPrefixAndSuffix(QVariantMap parameters, const QString& prefix, const QString& suffix)
{
    parameters.insert(kPathPrefixKey, prefix);
    parameters.insert(kPathSuffixKey, suffix);
    return parameters;
}

} // namespace

QString AddPathComponentsAction::actionName() const
{
    return u"abstractPathComponentsAction"_s;
}

QVariantMap AddPathComponentsAction::defaultParameters() const
{
    // The folder-name keys come first, so both spaces start off here too. levels 0 means one
    // folder, and separator, prefix and suffix all default to "_".
    QVariantMap parameters = AddFolderNameAction::defaultParameters();
    parameters.insert(kPathLevelsKey, qint64(0));
    parameters.insert(kPathExceptionModeKey, qint64(0));
    parameters.insert(kPathComponentsSeparatorKey, u"_"_s);
    parameters.insert(kPathPrefixKey, u"_"_s);
    parameters.insert(kPathSuffixKey, u"_"_s);
    return parameters;
}

void AddPathComponentsAction::prepareParameters()
{
    // The base preparation also fills the space, search, mode and position fields that placeText
    // and the descriptions read.
    AddFolderNameAction::prepareParameters();
    m_paramPathSeparator = getParamString(kPathComponentsSeparatorKey);
    m_paramPrefix = getParamString(kPathPrefixKey);
    m_paramSuffix = getParamString(kPathSuffixKey);
    m_paramExceptionMode = getParamInt(kPathExceptionModeKey, 0);
    m_paramLevels = getParamInt(kPathLevelsKey, 0);
}

std::optional<QString> AddPathComponentsAction::pathComponentsText(const QString& path, qint64 levels,
                                                                   qint64 exceptionMode,
                                                                   const QString& separator,
                                                                   const QString& prefix,
                                                                   const QString& suffix)
{
    // For example, "/Users/me/Docs/file.txt" splits into "/", "Users", "me", "Docs", "file.txt",
    // and the next steps leave "Users", "me", "Docs" as the folders.
    QStringList folders = pathComponents(path);
    // Neither the root nor the item's own name is an enclosing folder.
    if (!folders.isEmpty() && folders.first() == u"/")
        folders.removeFirst();
    // For a one-component relative path such as "file.txt" this removes the item's own name and
    // leaves no folders.
    if (!folders.isEmpty())
        folders.removeLast();
    const qint64 available = folders.size();
    qint64 taken = 0;
    // levels counts folders beyond the innermost one. With three folders, levels 0 takes 1
    // ("Docs"), levels 1 takes 2 and levels 2 takes all 3. Once levels reaches the folder count,
    // exceptionMode 1 takes none and any other mode takes all; levels 5 with mode 0 takes all 3.
    if (levels < available)
        taken = levels + 1;
    else
        taken = exceptionMode == 1 ? 0 : available;
    // No folders, a negative levels such as -1 (which takes 0), or exceptionMode 1 with too few
    // folders all give no text. Otherwise the last taken folders are joined outer to inner: with
    // separator "_", prefix "" and suffix "_", levels 1 gives "me_Docs_".
    if (taken <= 0)
        return std::nullopt;
    // The folders' names as the disk holds them: a ":" is a ":".
    return QString(prefix + folders.mid(available - taken).join(separator) + suffix);
}

std::optional<QString> AddPathComponentsAction::pathComponentsText(const QString& path)
{
    // Preparing here means every caller reads current fields, including the position action's
    // processName, which reads the space fields right after this call.
    ensureParametersPrepared();
    return pathComponentsText(path, m_paramLevels, m_paramExceptionMode, m_paramPathSeparator, m_paramPrefix,
                              m_paramSuffix);
}

QString AddPathComponentsAction::processName(const QString& fragment, const QString& path, InputContext&,
                                             OutputContext&)
{
    // With no text, the fragment comes back unchanged.
    return pathComponentsText(path).value_or(fragment);
}

QString AddPathComponentsAction::placePathComponents(Placement placement, const QString& fragment,
                                                     const QString& path, OutputContext& output)
{
    // A missing text reaches placeText as none, which leaves the fragment and the change script
    // untouched.
    return placeText(placement, pathComponentsText(path), fragment, output);
}

QString AddPathComponentsAction::getUserPathDescription()
{
    ensureParametersPrepared();
    // levels 0 is described as the single parent folder; otherwise the count shown is levels + 1,
    // so levels 2 reads as 3 levels.
    if (m_paramLevels == 0)
        return ActionStrings::localized("the parent folder");
    return ActionStrings::format(ActionStrings::localized("%ld levels of parent folders"),
                                 {QString::number(m_paramLevels + 1)});
}

QString AddPathComponentsAction::getPrefixSuffixSeparatorDescription()
{
    ensureParametersPrepared();
    // The three values are quoted exactly as stored, even when prefix or suffix is empty.
    return ActionStrings::format(
        ActionStrings::localized(" with prefix '%@', suffix '%@' and using '%@' as separator."),
        {m_paramPrefix, m_paramSuffix, m_paramPathSeparator});
}

QString AddPathComponentsAtFrontAction::actionName() const
{
    return u"Add path components to front"_s;
}

QVariantMap AddPathComponentsAtFrontAction::defaultParameters() const
{
    // At the front there is no prefix and "_" follows the folders: with levels 1,
    // "/Users/me/Docs/a.txt" becomes "me_Docs_a.txt".
    return withPrefixAndSuffix(AddPathComponentsAction::defaultParameters(), QString(), u"_"_s);
}

QString AddPathComponentsAtFrontAction::processName(const QString& fragment, const QString& path,
                                                    InputContext&, OutputContext& output)
{
    return placePathComponents(Placement::AtFront, fragment, path, output);
}

QString AddPathComponentsAtFrontAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::localized("Add %@ to beginning%@"),
                                 {getUserPathDescription(), getPrefixSuffixSeparatorDescription()});
}

QString AddPathComponentsToEndAction::actionName() const
{
    return u"Add path components to end"_s;
}

QVariantMap AddPathComponentsToEndAction::defaultParameters() const
{
    // At the end "_" comes before the folders and there is no suffix, so with levels 0 "a.txt" in
    // "Docs" becomes "a.txt_Docs".
    return withPrefixAndSuffix(AddPathComponentsAction::defaultParameters(), u"_"_s, QString());
}

QString AddPathComponentsToEndAction::processName(const QString& fragment, const QString& path, InputContext&,
                                                  OutputContext& output)
{
    return placePathComponents(Placement::AtEnd, fragment, path, output);
}

QString AddPathComponentsToEndAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::localized("Add %@ to the end%@"),
                                 {getUserPathDescription(), getPrefixSuffixSeparatorDescription()});
}

QString InsertPathComponentsInFrontOfExistingTextAction::actionName() const
{
    return u"Insert path components in front of existing text"_s;
}

QVariantMap InsertPathComponentsInFrontOfExistingTextAction::defaultParameters() const
{
    QVariantMap parameters = AddPathComponentsAction::defaultParameters();
    parameters.insert(existingTextParameters());
    // Adds the occurrence keys (empty search text, mode 0, ignore case on) to the path-component
    // keys.
    return parameters;
}

QString InsertPathComponentsInFrontOfExistingTextAction::processName(const QString& fragment,
                                                                     const QString& path, InputContext&,
                                                                     OutputContext& output)
{
    return placePathComponents(Placement::InFrontOfExistingText, fragment, path, output);
}

QString InsertPathComponentsInFrontOfExistingTextAction::userDescription2()
{
    ensureParametersPrepared();
    QString description =
        ActionStrings::format(ActionStrings::localized("Insert %@ in front of %@ '%@'"),
                              QStringList{getUserPathDescription()} + occurrenceArguments());
    // The case phrase sits between the occurrence part and the prefix/suffix phrase, which begins
    // with " with prefix".
    if (m_paramMask == 1)
        description += ActionStrings::localized(" while ignoring case, ");
    return description + getPrefixSuffixSeparatorDescription();
}

QString InsertPathComponentsAfterExistingTextAction::actionName() const
{
    return u"Insert path components after existing text"_s;
}

QVariantMap InsertPathComponentsAfterExistingTextAction::defaultParameters() const
{
    QVariantMap parameters = AddPathComponentsAction::defaultParameters();
    parameters.insert(existingTextParameters());
    return parameters;
}

QString InsertPathComponentsAfterExistingTextAction::processName(const QString& fragment, const QString& path,
                                                                 InputContext&, OutputContext& output)
{
    return placePathComponents(Placement::AfterExistingText, fragment, path, output);
}

QString InsertPathComponentsAfterExistingTextAction::userDescription2()
{
    ensureParametersPrepared();
    QString description =
        ActionStrings::format(ActionStrings::localized("Insert %@ after %@ of '%@'"),
                              QStringList{getUserPathDescription()} + occurrenceArguments());
    if (m_paramMask == 1)
        description += ActionStrings::localized(" while ignoring case,");
    return description + getPrefixSuffixSeparatorDescription();
}

QString InsertPathComponentsAtPositionAction::actionName() const
{
    return u"Insert path components at position"_s;
}

QVariantMap InsertPathComponentsAtPositionAction::defaultParameters() const
{
    QVariantMap parameters = AddPathComponentsAction::defaultParameters();
    // Adds mode and position; neither key is among the path-component keys, so no default is
    // replaced.
    parameters.insert(positionParameters());
    return parameters;
}

QString InsertPathComponentsAtPositionAction::processName(const QString& fragment, const QString& path,
                                                          InputContext&, OutputContext& output)
{
    // Calling pathComponentsText first runs ensureParametersPrepared, so the space fields below
    // hold prepared values. Only this action pads its text, and the spaces go outside the prefix
    // and suffix.
    std::optional<QString> text = pathComponentsText(path);
    if (text) {
        if (m_paramLeadingSpace == 1)
            text->prepend(u' ');
        if (m_paramTrailingSpace == 1)
            text->append(u' ');
    }
    // A missing text stays missing and gets no padding, so the name is left unchanged.
    return placeText(Placement::AtPosition, text, fragment, output);
}

QString InsertPathComponentsAtPositionAction::userDescription2()
{
    ensureParametersPrepared();
    // The three %@ take the folder count phrase, the position phrase and the prefix/suffix phrase,
    // which supplies the closing full stop.
    return ActionStrings::format(ActionStrings::localized("Insert %@ at position %@%@"),
                                 {getUserPathDescription(),
                                  RenameActionHelper::descriptionForPosition(m_paramPosition, m_paramMode),
                                  getPrefixSuffixSeparatorDescription()});
}

} // namespace corvantis
