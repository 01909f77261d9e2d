/*
 * Cuts a name fragment down to a count of UTF-16 units without splitting a composed character. It
 * cuts from the end or, in smart mode, keeps the part from the first dot. Parameters are read by
 * prepareParameters, and processName and userDescription2 call ensureParametersPrepared first.
 * Each kept piece is recorded in the source name change script, so the result is described as
 * ranges of the original fragment. The two static boundary helpers are also used by the DOS
 * truncation.
 */
#include "actions/classic/TruncateAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kNumberOfCharactersKey = u"numberOfCharacters"_s;
const QString kSmartKey = u"smart"_s;

// Names without a character above U+02FF are made of single-unit characters that never combine; their
// boundaries are every position.
bool everyPositionIsABoundary(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x0300)
            return false;
    }
    return true;
}

// Walks the composed characters, summing their lengths, until one reaches past position. It
// returns that character's start, or, with after set and position inside the character, its end.
// Example: "e" plus a combining accent then "x", with position 1: the first character spans 0 to
// 2, so before gives 0 and after gives 2.
qsizetype characterBoundaryNear(const QString& text, qsizetype position, bool after)
{
    // Positions outside the text clamp to its ends before any scan.
    if (position <= 0)
        return 0;
    if (position >= text.size())
        return text.size();
    if (everyPositionIsABoundary(text))
        return position;
    qsizetype boundary = 0;
    for (const QString& character : decomposeIntoStringArray(text)) {
        const qsizetype next = boundary + character.size();
        if (next > position)
            return after && boundary < position ? next : boundary;
        boundary = next;
    }
    // Reached only if the characters sum to no more than position. Since position is below the
    // size here, this is the text's end.
    return boundary;
}

} // namespace

QString TruncateAction::actionName() const
{
    return u"Truncate"_s;
}

QVariantMap TruncateAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    // Defaults are a limit of 8 units and smart mode off.
    parameters.insert(kNumberOfCharactersKey, qint64(8));
    parameters.insert(kSmartKey, qint64(0));
    return parameters;
}

void TruncateAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramNumberOfCharacters = getParamInt(kNumberOfCharactersKey, 0);
    m_paramSmart = getParamInt(kSmartKey, 0);
}

qsizetype TruncateAction::characterBoundaryAtOrBefore(const QString& text, qsizetype position)
{
    return characterBoundaryNear(text, position, false);
}

qsizetype TruncateAction::characterBoundaryAtOrAfter(const QString& text, qsizetype position)
{
    return characterBoundaryNear(text, position, true);
}

QString TruncateAction::processName(const QString& fragment, const QString&, InputContext&,
                                    OutputContext& output)
{
    ensureParametersPrepared();
    const qsizetype length = fragment.size();
    // Compared as an unsigned number: a negative count never truncates.
    if (m_paramNumberOfCharacters < 0 || length <= m_paramNumberOfCharacters) {
        // An untouched fragment is still recorded as one full kept range.
        RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, length, output);
        return fragment;
    }
    const qsizetype limit = qsizetype(m_paramNumberOfCharacters);
    if (m_paramSmart == 1) {
        const qsizetype dot = fragment.indexOf(u'.');
        const qsizetype extensionStart = dot < 0 ? length : dot;
        const qsizetype extensionLength = length - extensionStart;
        // When the extension fits, the head is cut to the remaining room. For example,
        // "photograph.jpg" with limit 10 keeps 6 head units, giving "photog.jpg".
        if (extensionLength < limit) {
            const qsizetype kept = characterBoundaryAtOrBefore(fragment, limit - extensionLength);
            RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, kept, output);
            RenameActionHelper::addRangeToSourceNameChangeScriptInContext(extensionStart, extensionLength,
                                                                          output);
            return fragment.left(kept) + fragment.mid(extensionStart);
        }
        // When the extension alone fills the limit, the tail is kept instead. "a.tar.gz" with
        // limit 6 takes its extension from the first dot, ".tar.gz" (7 units), and keeps "tar.gz".
        // Rounding the start up keeps the result within the limit.
        const qsizetype start = characterBoundaryAtOrAfter(fragment, length - limit);
        RenameActionHelper::addRangeToSourceNameChangeScriptInContext(start, length - start, output);
        return fragment.mid(start);
    }
    // Plain mode keeps the head, and rounding down keeps it at or under the limit.
    const qsizetype kept = characterBoundaryAtOrBefore(fragment, limit);
    RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, kept, output);
    return fragment.left(kept);
}

QString TruncateAction::userDescription2()
{
    ensureParametersPrepared();
    // The count is turned into text with QString::number before filling the format.
    QString description = ActionStrings::format(ActionStrings::localized("Truncate to %ld characters"),
                                                {QString::number(m_paramNumberOfCharacters)});
    if (m_paramSmart != 0)
        description += ActionStrings::localized(", preserving file extensions where possible");
    return description + ActionStrings::localized(".");
}

} // namespace corvantis
