/*
 * Reuses the front-insertion action in full. Only the placement changes, through the overridden
 * insertionIndexFor, along with the wording of the description.
 */
#include "actions/classic/InsertTextAfterExistingTextAction.h"

#include "actions/ActionStrings.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString InsertTextAfterExistingTextAction::actionName() const
{
    return u"Insert at end of text"_s;
}

QString InsertTextAfterExistingTextAction::processName(const QString& fragment, const QString& path,
                                                       InputContext& input, OutputContext& output)
{
    // Only this placement's marks may remain.
    RenameActionHelper::flushSourceNameChangeScriptInContext(output);
    // The order matters: flushing after the base call would erase the marks the base had just
    // added.
    RenameActionHelper::flushResultNameChangeScriptInContext(output);
    return InsertInFrontOfTextAction::processName(fragment, path, input, output);
}

QString InsertTextAfterExistingTextAction::userDescription2()
{
    ensureParametersPrepared();
    QString description = ActionStrings::format(
        ActionStrings::localized("Insert '%@' after %@ '%@'"),
        {m_paramText, RenameActionHelper::descriptionForOccurrenceSearchMode(m_paramMode),
         m_paramSearchTerm});
    if (m_paramMask == 1)
        description += ActionStrings::localized(" while ignoring case");
    // The closing period goes through localization here, whereas the base appends a literal one.
    return description + ActionStrings::localized(".");
}

} // namespace corvantis
