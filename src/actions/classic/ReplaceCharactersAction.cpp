/*
 * Replaces single composed characters of a name through four rows of character sets, each with its
 * own replacement and case flag. The parameters of every row are read into parallel arrays indexed
 * by row. processName walks the name character by character, asks for the first matching row, and
 * records source and result ranges as it builds the new name.
 */
#include "actions/classic/ReplaceCharactersAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Builds the per-row parameter key, e.g. "with" and 2 give "with2".
QString rowKey(const char* stem, int row)
{
    return QString::fromLatin1(stem) + QString::number(row);
}

} // namespace

QString ReplaceCharactersAction::actionName() const
{
    return u"Replace characters"_s;
}

QVariantMap ReplaceCharactersAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    for (int row = 0; row < kRowCount; ++row) {
        parameters.insert(rowKey("replaceCharacters", row), QString());
        parameters.insert(rowKey("with", row), QString());
        parameters.insert(rowKey("ignoreCase", row), qint64(1));
    }
    return parameters;
}

void ReplaceCharactersAction::prepareParameters()
{
    BaseAction::prepareParameters();
    for (int row = 0; row < kRowCount; ++row) {
        const auto index = std::size_t(row);
        m_paramReplacementChars[index] = getParamString(rowKey("replaceCharacters", row));
        m_paramWithChars[index] = getParamString(rowKey("with", row));
        // Any value other than 1 makes that row case-sensitive.
        m_subRangeMask[index] = getParamInt(rowKey("ignoreCase", row), 1) == 1 ? 1u : 0u;
    }
}

// Rows are tried in order, so a character listed in two sets takes the replacement of the lower
// row; an empty set never matches.
int ReplaceCharactersAction::rowContaining(const QString& character) const
{
    for (int row = 0; row < kRowCount; ++row) {
        const auto index = std::size_t(row);
        const QString& set = m_paramReplacementChars[index];
        if (!set.isEmpty() &&
            set.contains(character, m_subRangeMask[index] == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive))
            return row;
    }
    return -1;
}

QString ReplaceCharactersAction::processName(const QString& fragment, const QString&, InputContext&,
                                             OutputContext& output)
{
    ensureParametersPrepared();
    // With every set empty the fragment is returned untouched and unmarked, without composing it.
    const bool anyRow = std::any_of(m_paramReplacementChars.cbegin(), m_paramReplacementChars.cend(),
                                    [](const QString& set) { return !set.isEmpty(); });
    if (!anyRow)
        return fragment;
    QString result;
    result.reserve(fragment.size());
    // `location` counts code units in the source fragment, while result.size() gives the position
    // in the new name; the two drift apart whenever a replacement's length differs from the
    // character's.
    qsizetype location = 0;
    for (const QString& character : decomposeIntoStringArray(fragment)) {
        const int row = rowContaining(character);
        if (row < 0) {
            result += character;
        } else {
            const QString& replacement = m_paramWithChars[std::size_t(row)];
            if (markAsDeletion())
                RenameActionHelper::addDeletionRange(location, character.size(), output);
            else
                RenameActionHelper::addRangeToSourceNameChangeScriptInContext(location, character.size(),
                                                                              output);
            // An empty replacement records a result range of length zero, so the character shows
            // as removed.
            RenameActionHelper::addRangeToResultNameChangeScriptInContext(result.size(), replacement.size(),
                                                                          output);
            result += replacement;
        }
        // For "a-b" with "-" replaced by "_", the dash is marked at source 1 and result 1, each
        // one unit long.
        location += character.size();
    }
    return result;
}

QString ReplaceCharactersAction::rowDescription(int row) const
{
    const auto index = std::size_t(row);
    return ActionStrings::localized("Replace '") + m_paramReplacementChars[index] +
           ActionStrings::localized("' with '") + m_paramWithChars[index] +
           ActionStrings::userDescription("ReplaceCharactersAction.end") +
           RenameActionHelper::userDescriptionIgnore(m_subRangeMask[index]);
}

// Row 0 is always described, even with an empty set; later rows only when their set is not empty,
// each on its own line.
QString ReplaceCharactersAction::userDescription2()
{
    ensureParametersPrepared();
    QString description = rowDescription(0);
    for (int row = 1; row < kRowCount; ++row) {
        if (!m_paramReplacementChars[std::size_t(row)].isEmpty())
            description += u'\n' + rowDescription(row);
    }
    return description;
}

void ReplaceCharactersAction::validateWith(QVariant& value)
{
    // Values that are not strings are left as they are.
    if (value.typeId() != QMetaType::QString)
        return;
    const QString text = value.toString();
    const QString first = firstComposedCharacter(text);
    // "ab" becomes "a"; a single composed character, even one of several code units, is kept
    // whole.
    if (first.size() < text.size())
        value = first;
}

} // namespace corvantis
