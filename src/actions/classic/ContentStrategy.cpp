/*
 * Strategies that work out the text a content-based action inserts, each reading its parameters
 * from the owning action through `action()`. The base strategy answers none, and
 * ContentBasedAction then returns the fragment unchanged. The move-text strategy removes the first
 * match of its text from the name, records the cut piece and the remainder in the input context's
 * extras, and marks the cut range in the source change script. The path-components strategy only
 * forwards its cached parameters to the folder action's text builder. Both cache parameters in
 * `prepareParameters`, which must have run before `processName` reads them.
 */
#include "actions/classic/ContentStrategy.h"

#include "actions/RenameActionHelper.h"
#include "actions/classic/AddPathComponentsAction.h"
#include "actions/classic/BaseAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Each key names the same entry in `defaultParameters` and in `prepareParameters`, so a change
// must be made in both places.
const QString kTextKey = u"text"_s;
const QString kIgnoreCaseKey = u"ignoreCase"_s;
const QString kLevelsKey = u"levels"_s;
const QString kExceptionModeKey = u"exceptionMode"_s;
const QString kPathSeparatorKey = u"pathSeparator"_s;
const QString kPrefixKey = u"prefix"_s;
const QString kSuffixKey = u"suffix"_s;

} // namespace

std::optional<QString> ContentStrategy::processName(const QString&, const QString&, InputContext&,
                                                    OutputContext&)
{
    return std::nullopt;
}

QVariantMap MoveTextContentStrategy::defaultParameters() const
{
    // The default is stored as a bool, but `prepareParameters` reads it as an integer with
    // fallback 1, and any non-zero value means case is ignored.
    return {{kTextKey, QString()}, {kIgnoreCaseKey, true}};
}

void MoveTextContentStrategy::prepareParameters()
{
    const BaseAction* owner = action();
    // Without an owning action the search text is empty, so `processName` answers none.
    m_paramText = owner ? owner->getParamString(kTextKey) : QString();
    m_paramIgnoreCase = owner ? owner->getParamInt(kIgnoreCaseKey, 1) != 0 : true;
}

std::optional<QString> MoveTextContentStrategy::processName(const QString& name, const QString&,
                                                            InputContext& input, OutputContext& output)
{
    // An empty text would match at position 0 with length 0, so it inserts nothing instead.
    if (m_paramText.isEmpty())
        return std::nullopt;
    // Only the first match counts: in "a-b-a" with text "a" the location is 0.
    const qsizetype location =
        name.indexOf(m_paramText, 0, m_paramIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (location < 0)
        return std::nullopt;
    // Case-insensitive matching folds unit by unit, so the match is as long as the text.
    const qsizetype length = m_paramText.size();
    // Example: in "IMG_2020_x" with text "2020", location is 4 and length 4, so "nameMinusText" is
    // "IMG__x" and "textAsFound" is "2020". "textAsFound" keeps the name's own casing, so "IMG"
    // found by "img" stays "IMG".
    QString nameMinusText = name;
    nameMinusText.remove(location, length);
    input.extras.insert(u"textAsFound"_s, name.mid(location, length));
    input.extras.insert(u"nameMinusText"_s, nameMinusText);
    // ContentBasedAction shrinks this script back to its earlier size when the cut text cannot be
    // placed.
    RenameActionHelper::addRangeToSourceNameChangeScriptInContext(location, length, output);
    // Returns the shortened name, not the cut text. ContentBasedAction accepts a result only when
    // it is this long plus the cut text's length.
    return nameMinusText;
}

QVariantMap PathComponentsContentStrategy::defaultParameters() const
{
    return {{kLevelsKey, qint64(0)},
            {kExceptionModeKey, qint64(0)},
            {kPathSeparatorKey, u"_"_s},
            {kPrefixKey, u"_"_s},
            {kSuffixKey, u"_"_s}};
}

void PathComponentsContentStrategy::prepareParameters()
{
    const BaseAction* owner = action();
    // Without an owning action the earlier cached values stay, which are the member defaults if
    // none was ever read.
    if (!owner)
        return;
    m_paramLevels = owner->getParamInt(kLevelsKey, 0);
    m_paramExceptionMode = owner->getParamInt(kExceptionModeKey, 0);
    m_paramPathSeparator = owner->getParamString(kPathSeparatorKey);
    m_paramPrefix = owner->getParamString(kPrefixKey);
    m_paramSuffix = owner->getParamString(kSuffixKey);
}

std::optional<QString> PathComponentsContentStrategy::processName(const QString&, const QString& path,
                                                                  InputContext&, OutputContext&)
{
    // The name argument is unused, so the text depends only on the path.
    return AddPathComponentsAction::pathComponentsText(path, m_paramLevels, m_paramExceptionMode,
                                                       m_paramPathSeparator, m_paramPrefix, m_paramSuffix);
}

} // namespace corvantis
