/*
 * Removes characters from the front of the name and records the removed range as a deletion at 0,
 * so the change can be marked.
 */
#include "actions/classic/RemoveAtFrontAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/classic/TruncateAction.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

QString RemoveAtFrontAction::actionName() const
{
    return u"Remove at front"_s;
}

QVariantMap RemoveAtFrontAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"numberOfCharacters"_s, qint64(0));
    return parameters;
}

void RemoveAtFrontAction::prepareParameters()
{
    BaseAction::prepareParameters();
    // Negative counts are clamped to 0 here, once, so `processName` never sees one.
    m_characters = std::max(getParamInt(u"numberOfCharacters"_s, 0), 0);
}

QString RemoveAtFrontAction::processName(const QString& fragment, const QString&, InputContext&,
                                         OutputContext& output)
{
    ensureParametersPrepared();
    // The cut is moved to a character boundary at or after the count, so a character that the
    // count cuts into is removed whole.
    const qsizetype removed = TruncateAction::characterBoundaryAtOrAfter(fragment, m_characters);
    RenameActionHelper::addDeletionRange(0, removed, output);
    return fragment.mid(removed);
}

QString RemoveAtFrontAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::localized("Remove the first %ld characters."),
                                 {QString::number(m_characters)});
}

} // namespace corvantis
