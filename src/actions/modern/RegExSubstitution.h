#pragma once

#include "actions/RenameActionHelper.h"

#include <QString>
#include <QStringList>

#include <unicode/uversion.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace corvantis {

// The regular-expression machinery of the two regular-expression actions and of the older capture
// helper: a shared cache of compiled ICU patterns, re-arranging and replacing with a template, the
// problem message of a pattern that does not compile, and the older numbered substitution.
//
// Every location and length counts UTF-16 code units. Names come in composed form (NFC); patterns and
// templates are used as typed. Every match runs under a time limit, so a pattern that backtracks without
// end fails the one name instead of holding up the run.
namespace RegExSubstitution {

enum class TemplateDialect { rearrange, replace };

// A compiled pattern, shared and never changed: a holder keeps it alive after the cache dropped it.
using CompiledPattern = std::shared_ptr<const icu::RegexPattern>;

struct Expansion {
    QString text;
    // Where the text of capture references landed in `text`.
    std::vector<TextRange> captureRanges;
};

struct RearrangeResult {
    // Element 0 the whole match, element k the text of group k ("" for a group that took no part).
    QStringList captures;
    std::optional<QString> newName;
    std::vector<TextRange> captureRanges;
};

struct ReplaceResult {
    QString newName;
    // The replaced matches in the input name and the inserted replacements in `newName`, in match order.
    std::vector<TextRange> sourceRanges;
    std::vector<TextRange> resultRanges;
};

enum class PatternProblem {
    unmatchedParenthesis,
    unmatchedBracket,
    trailingBackslash,
    nothingToRepeat,
    invalid
};

// Why a match gave nothing when the caller needs to tell a slow pattern or a template that names a
// group the pattern does not have ("$9" with three groups) from a plain miss.
enum class MatchStatus { completed, timedOut, missingGroup };

// Compiled patterns by (pattern as typed, ignore case, anchored); failures are cached too. Reaching
// the capacity empties the cache at once: no bookkeeping per entry.
class Cache {
public:
    explicit Cache(std::size_t capacity);

    // The compiled pattern, or none when it does not compile. The lock is held across the compile, so
    // a pattern is compiled once per key however many threads ask.
    [[nodiscard]] CompiledPattern compilation(const QString& pattern, bool ignoreCase, bool anchored);
    [[nodiscard]] std::size_t size();
    void clear();

private:
    struct Key {
        QString pattern;
        bool ignoreCase = false;
        bool anchored = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    std::mutex m_lock;
    std::unordered_map<Key, CompiledPattern, KeyHash> m_entries;
    std::size_t m_capacity;
};

// The process-wide cache of 64 entries.
[[nodiscard]] Cache& sharedCache();

// The ICU time limit of one match, in steps of its engine (a few milliseconds).
inline constexpr int kMatchTimeLimit = 8;

// The compiled pattern from the shared cache; none for an empty pattern or one that does not compile.
[[nodiscard]] CompiledPattern compiledRegex(const QString& pattern, bool ignoreCase, bool anchored);
[[nodiscard]] int groupCount(const CompiledPattern& compiled);

// Captures of the first match of `compiled` in `name` (the whole match, then every group); an empty
// list when nothing matches or the match ran out of time.
[[nodiscard]] QStringList firstMatchCaptures(const CompiledPattern& compiled, const QString& name,
                                             MatchStatus* status = nullptr);

// The whole name must match the pattern; the new name is built from the template (`rearrange`
// dialect). Nothing for an empty, invalid or non-matching pattern; without a new name when the template
// fails or expands to nothing.
[[nodiscard]] std::optional<RearrangeResult> rearrange(const QString& name, const QString& pattern,
                                                       const QString& templateText, bool ignoreCase,
                                                       MatchStatus* status = nullptr);

// Every non-empty match replaced by the expanded template (`replace` dialect). Nothing when the name is
// to stay as it is: no usable pattern, no non-empty match, a failed expansion, an empty result or one
// equal to the input.
[[nodiscard]] std::optional<ReplaceResult> replace(const QString& name, const QString& pattern,
                                                   const QString& templateText, bool ignoreCase,
                                                   MatchStatus* status = nullptr);

// The template with `$k` (and in the `rearrange` dialect `\k`) references and the case modifiers \U \L
// \E \u \l applied; nothing when a reference names a group that is not there. One pass from left to
// right: capture text is never read as template.
[[nodiscard]] std::optional<Expansion> expand(const QString& templateText, const QStringList& captures,
                                              TemplateDialect dialect);

// The message shown under a pattern that does not compile; empty for an empty or valid pattern.
[[nodiscard]] QString validationMessage(const QString& pattern);
[[nodiscard]] std::optional<PatternProblem> classifyProblem(const QString& pattern);
[[nodiscard]] QString message(PatternProblem problem);

// The older numbered substitution: "\0"/"$0" and "\1" to "\8", "$1" to "$8" replaced by the captures
// in one pass. Nothing without captures, with an empty whole match, for a reference to a missing group
// or for an empty result.
[[nodiscard]] std::optional<QString> legacySubstitute(const QString& templateText,
                                                      const QStringList& captures);

// The problem recorded for a name by the status of its match; empty when it completed.
[[nodiscard]] QString problemFor(MatchStatus status);

} // namespace RegExSubstitution

} // namespace corvantis
