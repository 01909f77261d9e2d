/*
 * Replaces the ending of a name when it equals the search text, reusing the front action's
 * parameters, case option and marking; only the cut point and the joined result differ.
 */
#include "actions/classic/ReplaceAtEndAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ReplaceAtEndAction::actionName() const
{
    return u"Replace at end"_s;
}

QString ReplaceAtEndAction::processName(const QString& fragment, const QString&, InputContext&,
                                        OutputContext& output)
{
    ensureParametersPrepared();
    // Both change scripts of the output are emptied first, so only the marks this call adds
    // remain.
    RenameActionHelper::flushResultNameChangeScriptInContext(output);
    RenameActionHelper::flushSourceNameChangeScriptInContext(output);
    const QString name = composedForm(fragment);
    // The cut point: for "photo_old" and "_old", 9 - 4 = 5, so "_old" is compared and "photo" is
    // kept before the replacement.
    const qsizetype kept = name.size() - m_paramReplace.size();
    // A name shorter than the search text gives a negative cut point and stays as it was.
    if (kept < 0 || !matchesSearchText(QStringView(name).mid(kept)))
        return name;
    markReplacement(kept, output);
    return QStringView(name).left(kept) + m_paramWith;
}

QString ReplaceAtEndAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(
        ActionStrings::localized("Replace '%@' with '%@' at end%@"),
        {m_paramReplace, m_paramWith, RenameActionHelper::userDescriptionIgnore(m_paramMask)});
}

} // namespace corvantis
