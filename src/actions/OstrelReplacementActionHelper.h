#pragma once

#include "actions/ActionContext.h"

#include <QString>

namespace corvantis {

// Search and replace by occurrence, for the replace actions. Occurrences are found left to right and
// never overlap; the search is literal, ignoring case when asked. Replacement modes: 0 every
// occurrence, 1 to 6 only the 1st to 6th, 7 to 12 only the last to the 6th to last. Any number of
// occurrences is handled.
class OstrelReplacementActionHelper {
public:
    // The composed name with the chosen occurrences replaced. Each replaced occurrence is marked in the
    // source script (as a deletion range when `markAsDeletion` is set) and its replacement in the
    // result script, relative to the name given. The path and the input context are not used.
    [[nodiscard]] static QString processName(const QString& name, const QString& path, InputContext& input,
                                             OutputContext& output, const QString& searchTerm,
                                             const QString& replacementTerm, qint64 mode, bool ignoreCase,
                                             bool markAsDeletion);
    // The same new name, with no marks.
    [[nodiscard]] static QString processWithoutMarkingName(const QString& name, const QString& path,
                                                           InputContext& input, OutputContext& output,
                                                           const QString& searchTerm,
                                                           const QString& replacementTerm, qint64 mode,
                                                           bool ignoreCase, bool markAsDeletion);

    // The text from `start` up to, not including, `end`, both limited to the text.
    [[nodiscard]] static QString extractChunkFrom(const QString& text, qsizetype start, qsizetype end);
    // Whether occurrence `index` (0-based) of `count` is replaced in `mode`.
    [[nodiscard]] static bool shouldReplaceCurrentOccurence(qsizetype index, qsizetype count, qint64 mode);

private:
    [[nodiscard]] static QString replace(const QString& name, OutputContext* output,
                                         const QString& searchTerm, const QString& replacementTerm,
                                         qint64 mode, bool ignoreCase, bool markAsDeletion);
};

} // namespace corvantis
