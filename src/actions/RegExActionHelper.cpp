#include "actions/RegExActionHelper.h"

#include "actions/UnicodeText.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace corvantis {

namespace {

// Patterns come from the user and names from the disk: a match that backtracks without end must not
// hold up a whole run. The unit is the engine's step count, roughly a millisecond each.
constexpr int32_t kMatchTimeLimit = 1000;

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QStringList RegExActionHelper::captureComponentsFrom(const QString& text, const QString& pattern,
                                                     bool ignoreCase)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar*>(pattern.utf16()),
                                        int32_t(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icuPattern, ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return {};
    const QString composed = composedForm(text);
    const icu::UnicodeString subject(reinterpret_cast<const UChar*>(composed.utf16()),
                                     int32_t(composed.size()));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
    if (U_FAILURE(status) || !matcher)
        return {};
    matcher->setTimeLimit(kMatchTimeLimit, status);
    if (!matcher->find(status) || U_FAILURE(status))
        return {};
    QStringList captures;
    const int32_t groups = matcher->groupCount();
    for (int32_t group = 0; group <= groups; ++group) {
        UErrorCode groupStatus = U_ZERO_ERROR;
        const icu::UnicodeString captured = matcher->group(group, groupStatus);
        captures.append(U_SUCCESS(groupStatus) ? fromIcu(captured) : QString());
    }
    return captures;
}

} // namespace corvantis
