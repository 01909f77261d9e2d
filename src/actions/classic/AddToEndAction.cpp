/*
 * The "Add to end" action appends the typed text to the fragment and records the appended range in
 * the result change script. It also reports that text through textAppendedToFragment, which lets
 * BaseAction take the result without recomposing it.
 */
#include "actions/classic/AddToEndAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString AddToEndAction::actionName() const
{
    return u"Add to end"_s;
}

QString AddToEndAction::processName(const QString& fragment, const QString&, InputContext&,
                                    OutputContext& output)
{
    ensureParametersPrepared();
    // The range starts at the fragment's old length: "photo" plus "_1" records a range starting at
    // 5 with length 2.
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(fragment.size(), m_paramString.size(),
                                                                  output);
    return fragment + m_paramString;
}

// A non-null answer tells executeWithInputContext that this transform only appends, so the
// fragment may borrow the name's characters and the result's facts may be derived from this text
// alone.
const QString* AddToEndAction::textAppendedToFragment()
{
    ensureParametersPrepared();
    return &m_paramString;
}

QString AddToEndAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::userDescription("AddToEndAction"), {m_paramString});
}

} // namespace corvantis
