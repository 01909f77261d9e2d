/*
 * Replaces chosen occurrences of a literal term in the composed form of a name and, if asked,
 * records what changed in an output context's change scripts. Both public entry points call
 * replace. One passes the context and the other passes null, which turns marking off. replace
 * first collects the start of every match, because the modes that count from the end need the
 * total. It then rebuilds the string and asks shouldReplaceCurrentOccurence about each occurrence.
 */
#include "actions/OstrelReplacementActionHelper.h"

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

#include <algorithm>
#include <vector>

namespace corvantis {

QString OstrelReplacementActionHelper::processName(const QString& name, const QString&, InputContext&,
                                                   OutputContext& output, const QString& searchTerm,
                                                   const QString& replacementTerm, qint64 mode,
                                                   bool ignoreCase, bool markAsDeletion)
{
    return replace(name, &output, searchTerm, replacementTerm, mode, ignoreCase, markAsDeletion);
}

QString OstrelReplacementActionHelper::processWithoutMarkingName(const QString& name, const QString&,
                                                                 InputContext&, OutputContext&,
                                                                 const QString& searchTerm,
                                                                 const QString& replacementTerm, qint64 mode,
                                                                 bool ignoreCase, bool markAsDeletion)
{
    // A null context means replace records nothing. The context given here is not touched.
    return replace(name, nullptr, searchTerm, replacementTerm, mode, ignoreCase, markAsDeletion);
}

QString OstrelReplacementActionHelper::extractChunkFrom(const QString& text, qsizetype start, qsizetype end)
{
    // Start is clamped to the text, and end cannot fall below start. For "abcdef", (-2, 10) gives
    // the whole text and (4, 2) gives an empty string.
    start = std::clamp<qsizetype>(start, 0, text.size());
    end = std::clamp<qsizetype>(end, start, text.size());
    return text.mid(start, end - start);
}

bool OstrelReplacementActionHelper::shouldReplaceCurrentOccurence(qsizetype index, qsizetype count,
                                                                  qint64 mode)
{
    if (mode == 0)
        return true;
    // Modes 1 to 6 pick the occurrence at index mode - 1, so mode 3 replaces the third. A negative
    // mode matches no index.
    if (mode <= 6)
        return index == mode - 1;
    // Modes from 7 count back from the end. Mode 7 picks index count - 1, the last, and mode 8
    // picks count - 2. If count is 3 and the mode is 10, the index is -1 and nothing is replaced.
    return index == count - (mode - 6);
}

QString OstrelReplacementActionHelper::replace(const QString& name, OutputContext* output,
                                               const QString& searchTerm, const QString& replacementTerm,
                                               qint64 mode, bool ignoreCase, bool markAsDeletion)
{
    const QString composed = composedForm(name);
    // An empty term returns the composed name unchanged, because it would otherwise match at every
    // position.
    if (searchTerm.isEmpty())
        return composed;
    const Qt::CaseSensitivity sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    std::vector<qsizetype> starts;
    // The next search begins after the end of the previous match. "aaaa" searched for "aa" gives
    // starts 0 and 2, not 0, 1 and 2.
    for (qsizetype at = composed.indexOf(searchTerm, 0, sensitivity); at >= 0;
         at = composed.indexOf(searchTerm, at + searchTerm.size(), sensitivity))
        starts.push_back(at);
    if (starts.empty())
        return composed;

    const qsizetype count = qsizetype(starts.size());
    QString result;
    result.reserve(composed.size());
    qsizetype previousEnd = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype start = starts[std::size_t(i)];
        result += QStringView(composed).mid(previousEnd, start - previousEnd);
        if (shouldReplaceCurrentOccurence(i, count, mode)) {
            if (output) {
                // The source mark lies at the match start in the composed text. The result mark
                // lies at result.size(), where the replacement is about to begin. For "a-b-c",
                // replacing "-" with "__" gives source (1,1) and result (1,2), then source (3,1)
                // and result (4,2).
                if (markAsDeletion)
                    RenameActionHelper::addDeletionRange(start, searchTerm.size(), *output);
                else
                    RenameActionHelper::addRangeToSourceNameChangeScriptInContext(start, searchTerm.size(),
                                                                                  *output);
                RenameActionHelper::addRangeToResultNameChangeScriptInContext(
                    result.size(), replacementTerm.size(), *output);
            }
            result += replacementTerm;
        } else {
            // An occurrence that is not chosen is copied as it stands, so later offsets in the
            // result stay correct.
            result += QStringView(composed).mid(start, searchTerm.size());
        }
        previousEnd = start + searchTerm.size();
    }
    // The text after the last match is appended.
    result += QStringView(composed).mid(previousEnd);
    return result;
}

} // namespace corvantis
