/*
 * Compiles regular expressions through a locked, size-capped cache shared by the whole process,
 * then runs them with per-thread ICU matchers. The matches are used to pull captures, to rebuild a
 * whole name from a template, or to replace every non-empty match. Both rearrange and replace go
 * compiledRegex, then matcherFor, then find, and pass the capture list to expand. expand walks the
 * template once, applying $k and \k references and case modifiers. A matcher is reset onto a
 * read-only alias of the caller's QString and must be detached before the call returns.
 * classifyProblem separately scans a failing pattern by hand to give a specific message, and
 * legacySubstitute handles the older numbered references.
 */
#include "actions/modern/RegExSubstitution.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <QHash>

#include <array>

using namespace Qt::StringLiterals;

namespace corvantis::RegExSubstitution {

namespace {

// When the shared cache reaches this size, the whole map is cleared before the next entry goes in,
// so at most 64 keys are held at once.
constexpr std::size_t kSharedCapacity = 64;

icu::UnicodeString substitutionAliasOf(const QString& text)
{
    // This is ICU's read-only aliasing constructor: it shares the QString's UTF-16 buffer instead
    // of copying it. The result is valid only while `text` lives unchanged. The cast relies on
    // QChar and UChar both being 16-bit units.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// A matcher holds per-match state and serves one thread: each thread keeps a few, each with the
// pattern it was made for, so the pattern outlives them even when the cache has let it go.
class ThreadMatchers {
public:
    // A slot is reused only when its shared_ptr points at the very same compiled object, so the
    // same text compiled again after a cache clear counts as new. Otherwise the slots are
    // overwritten in turn: with all four full and m_next at 2, a fifth pattern takes slot 2 and
    // m_next becomes 3.
    icu::RegexMatcher* matcherFor(const CompiledPattern& compiled)
    {
        for (Slot& slot : m_slots) {
            if (slot.pattern == compiled)
                return slot.matcher.get();
        }
        Slot& slot = m_slots[m_next];
        m_next = (m_next + 1) % m_slots.size();
        // The matcher is released before its pattern, so the pattern it was made from is still
        // alive while it is destroyed.
        slot.matcher.reset();
        slot.pattern.reset();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
        // On failure the slot stays empty, and m_next has already moved past it.
        if (U_FAILURE(status) || !matcher)
            return nullptr;
        // A matcher whose time limit cannot be set is discarded, so every match that runs through
        // a slot is bounded.
        matcher->setTimeLimit(kMatchTimeLimit, status);
        if (U_FAILURE(status))
            return nullptr;
        slot.pattern = compiled;
        slot.matcher = std::move(matcher);
        return slot.matcher.get();
    }

private:
    struct Slot {
        CompiledPattern pattern;
        std::unique_ptr<icu::RegexMatcher> matcher;
    };
    // Four slots let a thread alternate among up to four patterns without making new matchers.
    std::array<Slot, 4> m_slots;
    std::size_t m_next = 0;
};

icu::RegexMatcher* matcherFor(const CompiledPattern& compiled)
{
    // Each thread builds its own slots on first use, so no lock is taken and no matcher is ever
    // used by two threads.
    thread_local ThreadMatchers matchers;
    return matchers.matcherFor(compiled);
}

// The kept matcher must not point at a name that is gone.
void detachSubject(icu::RegexMatcher& matcher)
{
    // Resetting onto this static empty string drops the matcher's alias of the caller's name.
    static const icu::UnicodeString empty;
    matcher.reset(empty);
}

void setStatus(MatchStatus* status, UErrorCode error)
{
    // Only the ICU time-out is told apart; success and every other error read as completed.
    if (status)
        *status = error == U_REGEX_TIME_OUT ? MatchStatus::timedOut : MatchStatus::completed;
}

// Element 0 is the whole match and element k is group k. Start and end are UTF-16 offsets into the
// aliased subject, so they index `name` directly. A group that took no part gives a negative start
// and becomes an empty string.
QStringList captureStrings(icu::RegexMatcher& matcher, const QString& name)
{
    QStringList captures;
    const int32_t groups = matcher.groupCount();
    captures.reserve(groups + 1);
    for (int32_t group = 0; group <= groups; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher.start(group, status);
        const int32_t end = matcher.end(group, status);
        // The same status goes through both start and end, so a failure in either one blanks only
        // this group.
        if (U_FAILURE(status) || start < 0 || end < start)
            captures.append(QString());
        else
            captures.append(name.mid(start, end - start));
    }
    return captures;
}

// Only a one-unit ASCII digit counts. A digit followed by a combining mark, or a non-ASCII digit,
// is refused, so references run from 0 to 9.
bool isDigitCharacter(const QString& character, int& value)
{
    if (character.size() != 1)
        return false;
    const char16_t unit = character.at(0).unicode();
    if (unit < u'0' || unit > u'9')
        return false;
    value = unit - u'0';
    return true;
}

// upper and lower last until \E. upperFirst and lowerFirst act on the next non-empty piece only.
enum class CaseState { none, upper, lower, upperFirst, lowerFirst };

// Appends one piece of text under the case state; answers how many code units it added.
qsizetype appendPiece(QString& output, const QString& piece, CaseState& state)
{
    // The return value is the growth of `output`, which can differ from piece.size() because
    // upperCased and lowerCased may change the length.
    const qsizetype before = output.size();
    switch (state) {
    case CaseState::none:
        output += piece;
        break;
    case CaseState::upper:
        output += upperCased(piece);
        break;
    case CaseState::lower:
        output += lowerCased(piece);
        break;
    case CaseState::upperFirst:
    case CaseState::lowerFirst:
        if (piece.isEmpty())
            break;
        {
            const QString first = firstComposedCharacter(piece);
            output += state == CaseState::upperFirst ? upperCased(first) : lowerCased(first);
            // Only the first character goes through upperCased or lowerCased; the rest of the
            // piece is copied as it is, and the one-shot state ends.
            output += QStringView(piece).mid(first.size());
            state = CaseState::none;
        }
        break;
    }
    return output.size() - before;
}

} // namespace

Cache::Cache(std::size_t capacity)
    : m_capacity(capacity)
{
}

std::size_t Cache::KeyHash::operator()(const Key& key) const noexcept
{
    // The two flags are shifted into different bits, so one pattern under other flags usually
    // hashes elsewhere; Key's operator== decides equality.
    return qHash(key.pattern) ^ (std::size_t(key.ignoreCase) << 1) ^ (std::size_t(key.anchored) << 2);
}

// The lookup and the compile happen under one lock. A failed compile is stored as an empty
// pointer, so a bad pattern is not compiled again for each name.
CompiledPattern Cache::compilation(const QString& pattern, bool ignoreCase, bool anchored)
{
    std::lock_guard lock(m_lock);
    Key key{pattern, ignoreCase, anchored};
    if (auto found = m_entries.find(key); found != m_entries.end())
        return found->second;

    // The non-capturing group keeps the pattern's own group numbers.
    const QString source = anchored ? u"^(?:"_s + pattern + u")$"_s : pattern;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        substitutionAliasOf(source), ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    CompiledPattern outcome;
    if (U_SUCCESS(status) && compiled)
        outcome = CompiledPattern(std::move(compiled));

    // Clearing drops only the cache's own references: callers and thread matchers that still hold
    // a CompiledPattern keep it alive.
    if (m_entries.size() >= m_capacity)
        m_entries.clear();
    m_entries.emplace(std::move(key), outcome);
    return outcome;
}

std::size_t Cache::size()
{
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

void Cache::clear()
{
    std::lock_guard lock(m_lock);
    m_entries.clear();
}

Cache& sharedCache()
{
    // A function-local static is built on first use, and the language makes that initialisation
    // thread-safe.
    static Cache cache(kSharedCapacity);
    return cache;
}

CompiledPattern compiledRegex(const QString& pattern, bool ignoreCase, bool anchored)
{
    // An empty pattern returns before the cache, so it never takes a slot.
    if (pattern.isEmpty())
        return {};
    return sharedCache().compilation(pattern, ignoreCase, anchored);
}

int groupCount(const CompiledPattern& compiled)
{
    if (!compiled)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    // A separate matcher is made just to read the count and is freed at once; the per-thread slots
    // are not touched.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
    return U_SUCCESS(status) && matcher ? matcher->groupCount() : 0;
}

QStringList firstMatchCaptures(const CompiledPattern& compiled, const QString& name, MatchStatus* status)
{
    // Status starts as completed, so an early return for a null pattern or a missing matcher reads
    // as a plain miss.
    setStatus(status, U_ZERO_ERROR);
    if (!compiled)
        return {};
    icu::RegexMatcher* matcher = matcherFor(compiled);
    if (!matcher)
        return {};
    const icu::UnicodeString subject = substitutionAliasOf(name);
    // `subject` aliases `name` and lives only in this frame, so detachSubject runs on every path
    // after this reset.
    matcher->reset(subject);
    UErrorCode error = U_ZERO_ERROR;
    const bool found = matcher->find(error);
    setStatus(status, error);
    QStringList captures;
    // A time-out makes find return false with an error, so the result is an empty list and status
    // says timedOut.
    if (found && U_SUCCESS(error))
        captures = captureStrings(*matcher, name);
    detachSubject(*matcher);
    return captures;
}

// The pattern is compiled anchored, so it must cover the whole name. For example, name "b-a",
// pattern "(\w)-(\w)" and template "$2-$1" give captures ["b-a","b","a"], newName "a-b", and
// captureRanges {0,1} and {2,1}.
std::optional<RearrangeResult> rearrange(const QString& name, const QString& pattern,
                                         const QString& templateText, bool ignoreCase, MatchStatus* status)
{
    setStatus(status, U_ZERO_ERROR);
    const CompiledPattern compiled = compiledRegex(pattern, ignoreCase, true);
    if (!compiled)
        return std::nullopt;
    // An empty list means no match or a time-out; firstMatchCaptures has already set the status
    // for either case.
    QStringList captures = firstMatchCaptures(compiled, name, status);
    if (captures.isEmpty())
        return std::nullopt;
    RearrangeResult result;
    std::optional<Expansion> expansion = expand(templateText, captures, TemplateDialect::rearrange);
    result.captures = std::move(captures);
    // A reference to a missing group still returns a result with captures but without newName.
    if (!expansion && status)
        *status = MatchStatus::missingGroup;
    // An expansion to empty text leaves newName unset, so an empty template never yields an empty
    // name.
    if (expansion && !expansion->text.isEmpty()) {
        result.newName = std::move(expansion->text);
        result.captureRanges = std::move(expansion->captureRanges);
    }
    return result;
}

// Matches are taken from left to right. The gap before each match is copied from `name`, then the
// expanded template is added. For example, name "a1b22", pattern "\d+" and template "#" give
// "a#b#", sourceRanges {1,1} and {3,2}, and resultRanges {1,1} and {3,1}.
std::optional<ReplaceResult> replace(const QString& name, const QString& pattern, const QString& templateText,
                                     bool ignoreCase, MatchStatus* status)
{
    setStatus(status, U_ZERO_ERROR);
    const CompiledPattern compiled = compiledRegex(pattern, ignoreCase, false);
    if (!compiled)
        return std::nullopt;
    icu::RegexMatcher* matcher = matcherFor(compiled);
    if (!matcher)
        return std::nullopt;

    const icu::UnicodeString subject = substitutionAliasOf(name);
    matcher->reset(subject);
    ReplaceResult result;
    qsizetype last = 0;
    UErrorCode error = U_ZERO_ERROR;
    bool failed = false;
    // Each find resumes after the previous match. The loop ends when there are no more matches or
    // an error such as the time-out occurs.
    while (matcher->find(error) && U_SUCCESS(error)) {
        const int32_t start = matcher->start(error);
        const int32_t end = matcher->end(error);
        if (U_FAILURE(error))
            break;
        // An empty match is not replaced; its surrounding text is copied later as part of the next
        // gap.
        if (end <= start)
            continue;
        result.newName += QStringView(name).mid(last, start - last);
        const std::optional<Expansion> expansion =
            expand(templateText, captureStrings(*matcher, name), TemplateDialect::replace);
        if (!expansion) {
            failed = true;
            break;
        }
        const qsizetype at = result.newName.size();
        result.newName += expansion->text;
        result.sourceRanges.push_back({start, end - start});
        result.resultRanges.push_back({at, expansion->text.size()});
        last = end;
    }
    // The loop's error decides between timedOut and completed, and a template failure then
    // overrides either.
    setStatus(status, error);
    if (failed && status)
        *status = MatchStatus::missingGroup;
    detachSubject(*matcher);
    // Any failure keeps the name unchanged, even when some matches were already expanded.
    if (failed || U_FAILURE(error) || result.sourceRanges.empty())
        return std::nullopt;
    result.newName += QStringView(name).mid(last);
    // Both sides are compared through composedForm, so a result that differs only in normalisation
    // counts as unchanged.
    if (result.newName.isEmpty() || composedForm(result.newName) == composedForm(name))
        return std::nullopt;
    return result;
}

// Works one element of decomposeIntoStringArray at a time. Escapes are recognised by looking at an
// element together with the one after it.
std::optional<Expansion> expand(const QString& templateText, const QStringList& captures,
                                TemplateDialect dialect)
{
    Expansion expansion;
    // An empty template gives an empty expansion, not a failure; callers treat empty text as no
    // new name.
    if (templateText.isEmpty())
        return expansion;
    const QStringList characters = decomposeIntoStringArray(templateText);
    const qsizetype count = characters.size();
    CaseState state = CaseState::none;
    QString& output = expansion.text;

    // A capture is written under the current case state, and its span is recorded only when it
    // added text.
    const auto appendCapture = [&](int k) {
        const qsizetype before = output.size();
        const qsizetype grown = appendPiece(output, captures.at(k), state);
        if (grown > 0)
            expansion.captureRanges.push_back({before, grown});
    };

    for (qsizetype i = 0; i < count;) {
        const QString& c = characters.at(i);
        const bool hasNext = i + 1 < count;
        int digit = 0;
        // A backslash with a following element always consumes both. In the replace dialect, any
        // escape that is not a case modifier writes the next element literally, so \1 gives "1".
        // In rearrange, \k is a reference, and any other escape keeps both the backslash and the
        // element.
        if (c == u"\\"_s && hasNext) {
            const QString& d = characters.at(i + 1);
            if (d == u"U"_s)
                state = CaseState::upper;
            else if (d == u"L"_s)
                state = CaseState::lower;
            else if (d == u"E"_s)
                state = CaseState::none;
            else if (d == u"u"_s)
                state = CaseState::upperFirst;
            else if (d == u"l"_s)
                state = CaseState::lowerFirst;
            else if (dialect == TemplateDialect::replace)
                appendPiece(output, d, state);
            else if (isDigitCharacter(d, digit)) {
                // A reference past the capture list fails the whole expansion; with captures
                // ["ab","a"], a "\2" gives nothing.
                if (digit >= captures.size())
                    return std::nullopt;
                appendCapture(digit);
            } else {
                appendPiece(output, c, state);
                appendPiece(output, d, state);
            }
            i += 2;
        } else if (c == u"$"_s && hasNext && isDigitCharacter(characters.at(i + 1), digit)) {
            if (digit >= captures.size())
                return std::nullopt;
            appendCapture(digit);
            i += 2;
        } else {
            appendPiece(output, c, state);
            i += 1;
        }
    }
    return expansion;
}

// Scans by hand to name why a pattern failed. It tracks open parentheses, whether the scan is
// inside a character class, and whether a quantifier would have nothing before it. nullopt means
// none of the four problems was found.
std::optional<PatternProblem> classifyProblem(const QString& pattern)
{
    const qsizetype n = pattern.size();
    int parentheses = 0;
    int brackets = 0;
    bool nothingToRepeat = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c == u'\\') {
            if (i + 1 >= n)
                return PatternProblem::trailingBackslash;
            // \Q quotes everything up to the next \E; without an \E the rest of the pattern is
            // skipped as literal text.
            if (pattern.at(i + 1) == u'Q') {
                const qsizetype end = pattern.indexOf(u"\\E"_s, i + 2);
                i = end < 0 ? n : end + 2;
            } else {
                i += 2;
            }
            nothingToRepeat = false;
            continue;
        }
        // Inside a class only nested brackets are counted, and ( or * there are literal. Escapes
        // such as \] are consumed above first.
        if (brackets > 0) {
            if (c == u'[')
                ++brackets;
            else if (c == u']')
                --brackets;
            nothingToRepeat = false;
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case u'[':
            brackets = 1;
            nothingToRepeat = false;
            break;
        case u']':
            return PatternProblem::unmatchedBracket;
        case u'(':
            ++parentheses;
            nothingToRepeat = true;
            // A '?' right after '(' belongs to a group form such as (?: and is stepped over, so it
            // is not taken for a quantifier.
            if (i + 1 < n && pattern.at(i + 1) == u'?')
                ++i;
            break;
        case u')':
            if (--parentheses < 0)
                return PatternProblem::unmatchedParenthesis;
            nothingToRepeat = false;
            break;
        // After an alternation bar a quantifier has nothing to repeat, as in "a|*b".
        case u'|':
            nothingToRepeat = true;
            break;
        case u'*':
        case u'+':
        case u'?':
            // nothingToRepeat starts true, so a pattern that opens with '*' is caught here.
            if (nothingToRepeat)
                return PatternProblem::nothingToRepeat;
            break;
        default:
            nothingToRepeat = false;
            break;
        }
        ++i;
    }
    // An open bracket is reported ahead of an open parenthesis, so "([" gives unmatchedBracket.
    if (brackets > 0)
        return PatternProblem::unmatchedBracket;
    if (parentheses > 0)
        return PatternProblem::unmatchedParenthesis;
    return std::nullopt;
}

QString message(PatternProblem problem)
{
    // invalid, and any value not listed, falls through to the generic sentence.
    switch (problem) {
    case PatternProblem::unmatchedParenthesis:
        return ActionStrings::localized("The pattern has an unmatched parenthesis.");
    case PatternProblem::unmatchedBracket:
        return ActionStrings::localized("The pattern has an unmatched square bracket.");
    case PatternProblem::trailingBackslash:
        return ActionStrings::localized("The pattern ends with a lone backslash.");
    case PatternProblem::nothingToRepeat:
        return ActionStrings::localized("The pattern has a quantifier (*, + or ?) with nothing to repeat.");
    case PatternProblem::invalid:
        break;
    }
    return ActionStrings::localized("The pattern is not a valid regular expression.");
}

QString validationMessage(const QString& pattern)
{
    // Only a pattern that fails to compile case-sensitive and unanchored gets a message; this
    // check also puts it in the shared cache.
    if (pattern.isEmpty() || compiledRegex(pattern, false, false))
        return {};
    return message(classifyProblem(pattern).value_or(PatternProblem::invalid));
}

// Works on raw code units, unlike expand, and knows no case modifiers. For example, captures
// ["x1","1"] with template "$1-\0" give "1-x1".
std::optional<QString> legacySubstitute(const QString& templateText, const QStringList& captures)
{
    // An empty whole match counts as no substitution.
    if (captures.isEmpty() || captures.first().isEmpty())
        return std::nullopt;
    QString result;
    const qsizetype n = templateText.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = templateText.at(i);
        if ((c == u'\\' || c == u'$') && i + 1 < n) {
            const char16_t d = templateText.at(i + 1).unicode();
            // Nine is not a reference: "$9" stays text.
            if (d >= u'0' && d <= u'8') {
                const int k = d - u'0';
                // A digit from 0 to 8 past the end of the captures fails the whole substitution.
                if (k >= captures.size())
                    return std::nullopt;
                result += captures.at(k);
                i += 2;
                continue;
            }
        }
        result += c;
        ++i;
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

QString problemFor(MatchStatus status)
{
    // completed maps to an empty string, which callers read as no problem.
    switch (status) {
    case MatchStatus::completed:
        break;
    case MatchStatus::timedOut:
        return ActionStrings::localized("The regular expression took too long on this name and was stopped; "
                                        "the name was left unchanged.");
    case MatchStatus::missingGroup:
        return ActionStrings::localized(
            "The template refers to a group that the pattern does not have; the name was left unchanged.");
    }
    return {};
}

} // namespace corvantis::RegExSubstitution
