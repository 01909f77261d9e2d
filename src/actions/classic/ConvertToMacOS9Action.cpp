/*
 * Reuses truncation to fit whole names to Mac OS 9, then forces the truncation parameters after
 * the base has read the stored ones.
 */
#include "actions/classic/ConvertToMacOS9Action.h"

#include "actions/ActionStrings.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ConvertToMacOS9Action::actionName() const
{
    return u"Convert to Mac OS 9"_s;
}

QVariantMap ConvertToMacOS9Action::defaultParameters() const
{
    QVariantMap parameters = TruncateAction::defaultParameters();
    // The default matches the selection mode that `prepareParameters` forces anyway.
    parameters.insert(u"fragmentSelection"_s, qint64(0));
    return parameters;
}

void ConvertToMacOS9Action::prepareParameters()
{
    TruncateAction::prepareParameters();
    // These assignments come after the base reads its parameters, so the stored selection, count
    // and "smart" values never take effect.
    m_paramFragmentSelectionMode = 0;
    m_paramNumberOfCharacters = kMaximumNameLength;
    m_paramSmart = 1;
}

QString ConvertToMacOS9Action::userDescription2()
{
    return ActionStrings::localized("Convert to valid Mac OS 9 file name.");
}

} // namespace corvantis
