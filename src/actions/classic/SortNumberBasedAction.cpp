/*
 * Numbers files by their place in the sort order, either from a fixed start value or from a
 * persistent named counter. The parameters are cached by prepareParameters, and numberForFile
 * computes each file's value through the checked valueAtPlace. Two formatters, decimal with zero
 * padding and roman, turn that value into text. sequenceElement is the hook the placement and
 * produced-list templates use. Any overflow leaves the name unchanged, and a per-object flag logs
 * it once.
 */
#include "actions/classic/SortNumberBasedAction.h"

#include "actions/ActionStrings.h"
#include "options/AutoIncrementCounterManager.h"
#include "platform/Log.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Keys of the numbering parameters, added on top of the sort keys.
const QString kSortStartValueKey = u"startValue"_s;
const QString kSortStepValueKey = u"stepValue"_s;
const QString kSortPaddingKey = u"padding"_s;
const QString kUseAutoincrementCounterKey = u"useAutoincrementCounter"_s;
const QString kAutoIncrementCounterNameKey = u"autoIncrementCounterName"_s;

struct RomanDigit {
    qint64 value;
    const char16_t* letters;
};

// Rows run from largest to smallest, including the subtractive pairs, so the greedy loop in
// romanNumeral always takes the largest fitting row first.
constexpr std::array<RomanDigit, 13> kRomanNumerals{{
    {1000, u"M"},
    {900, u"CM"},
    {500, u"D"},
    {400, u"CD"},
    {100, u"C"},
    {90, u"XC"},
    {50, u"L"},
    {40, u"XL"},
    {10, u"X"},
    {9, u"IX"},
    {5, u"V"},
    {4, u"IV"},
    {1, u"I"},
}};

} // namespace

// Defaults: numbers start at 1 with step 1 and a two-character width, and the counter is off but
// named "counter#1" for when it is switched on.
QVariantMap SortNumberBasedAction::defaultParameters() const
{
    QVariantMap parameters = SortBasedAction::defaultParameters();
    parameters.insert(kSortStartValueKey, qint64(1));
    parameters.insert(kSortStepValueKey, qint64(1));
    parameters.insert(kSortPaddingKey, qint64(2));
    parameters.insert(kUseAutoincrementCounterKey, qint64(0));
    parameters.insert(kAutoIncrementCounterNameKey, u"counter#1"_s);
    return parameters;
}

void SortNumberBasedAction::prepareParameters()
{
    SortBasedAction::prepareParameters();
    m_paramStartValue = getParamInt(kSortStartValueKey, 1);
    m_paramStepValue = getParamInt(kSortStepValueKey, 1);
    // Clamped to 0 to 255 so a stored negative or huge padding cannot size the text.
    m_paramPadding = std::clamp<qint64>(getParamInt(kSortPaddingKey, 1), 0, kMaxPadding);
    m_paramUseAutoincrementCounter = getParamInt(kUseAutoincrementCounterKey, 0);
    m_paramAutoIncrementCounterName = getParamString(kAutoIncrementCounterNameKey);
}

// A counter carries state from file to file, so counter mode is never answered by place alone.
bool SortNumberBasedAction::namesByPlaceAlone(qint64 largestPlace)
{
    ensureParametersPrepared();
    if (m_paramUseAutoincrementCounter == 1)
        return false;
    // The numbers run in a straight line: when both ends fit, every number between them does.
    return valueAtPlace(m_paramStartValue, 1, m_paramStepValue) &&
           valueAtPlace(m_paramStartValue, std::max<qint64>(largestPlace, 1), m_paramStepValue);
}

// Fixed mode passes the nullopt on to the caller and only logs it.
std::optional<qint64> SortNumberBasedAction::numberForFile(const InputContext& input)
{
    ensureParametersPrepared();
    const qint64 place = getSortIndex(input);
    if (m_paramUseAutoincrementCounter != 1) {
        const std::optional<qint64> value = valueAtPlace(m_paramStartValue, place, m_paramStepValue);
        if (!value)
            reportOverflow();
        return value;
    }
    AutoIncrementCounterManager& counters = *AutoIncrementCounterManager::sharedInstance();
    // Counter mode: value = base + (place - 1) × step, but the registered next value is base +
    // place whatever the step. For example, base 5, place 3 and step 2 give value 9 and register
    // 8.
    const qint64 base = counters.previewBaseForName(m_paramAutoIncrementCounterName);
    qint64 nextValue = 0;
    const std::optional<qint64> value = valueAtPlace(base, place, m_paramStepValue);
    // Both sums are checked before anything is registered, so an overflowing file leaves the
    // counter untouched.
    if (__builtin_add_overflow(base, place, &nextValue) || !value) {
        reportOverflow();
        return std::nullopt;
    }
    counters.registerCounterIndexForName(m_paramAutoIncrementCounterName, nextValue);
    return value;
}

// The flag is only ever set, never cleared here, so after the first report further overflows on
// this object stay silent.
void SortNumberBasedAction::reportOverflow()
{
    if (m_reportedOverflow)
        return;
    m_reportedOverflow = true;
    logLine("%@: a sequence number passes the largest 64-bit value; such names stay unchanged", actionName());
}

// Uses the cached padding; a nullopt value makes the caller keep the original text.
std::optional<QString> SortNumberBasedAction::getFormattedNumberString(const InputContext& input)
{
    const std::optional<qint64> value = numberForFile(input);
    if (!value)
        return std::nullopt;
    return formattedNumber(*value, m_paramPadding);
}

// Uses the same numberForFile, so in counter mode a call here also registers with the counter.
std::optional<QString> SortNumberBasedAction::getFormattedRomanNumeralString(const InputContext& input)
{
    const std::optional<qint64> value = numberForFile(input);
    if (!value)
        return std::nullopt;
    return romanNumeral(*value);
}

// Worked example: value -7 with padding 3 gives sign 1, one digit and 3 - 1 - 1 = 1 zero, so the
// text is "-07". A number already wider than the padding is never cut.
QString SortNumberBasedAction::formattedNumber(qint64 value, qint64 padding)
{
    const qint64 width = std::clamp<qint64>(padding, 0, kMaxPadding);
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic, so the smallest 64-bit value has one too; its digits from
    // the last, then the text made once (every numbered file asks for one).
    quint64 magnitude = negative ? 0 - quint64(value) : quint64(value);
    // Twenty slots hold the 20 decimal digits of the largest unsigned 64-bit magnitude.
    std::array<char16_t, 20> digits{};
    auto first = digits.end();
    // The do-while writes at least one digit, so a value of 0 prints as "0".
    do {
        *--first = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const qsizetype count = digits.end() - first;
    const qsizetype sign = negative ? 1 : 0;
    const qsizetype zeros = std::max<qsizetype>(0, qsizetype(width) - sign - count);
    QString text(sign + zeros + count, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    if (negative)
        *out++ = u'-';
    out = std::fill_n(out, zeros, u'0');
    std::copy(first, digits.end(), out);
    return text;
}

std::optional<QString> SortNumberBasedAction::romanNumeral(qint64 value)
{
    // The greedy loop works for any value up to 4000; for example, 1994 becomes M, CM, XC, IV,
    // giving "MCMXCIV".
    if (value > kLargestRomanNumeral)
        return std::nullopt;
    QString numeral;
    for (const RomanDigit& digit : kRomanNumerals) {
        while (value >= digit.value) {
            numeral += QStringView(digit.letters);
            value -= digit.value;
        }
    }
    return numeral;
}

// Virtual so subclasses can supply other text, such as roman numerals, through the same placement
// code.
std::optional<QString> SortNumberBasedAction::sequenceElement(const InputContext& input)
{
    return getFormattedNumberString(input);
}

// The incoming fragment is the fallback used on overflow.
QString SortNumberBasedAction::processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                                   InputContext& input)
{
    return sequenceElement(input).value_or(fragment);
}

// For example, start 1, step 1 and padding 2 read ", starting at 1 and with at least 2 digits"; a
// padding of 0 or 1 is not mentioned.
QString SortNumberBasedAction::incompleteUserDescription()
{
    ensureParametersPrepared();
    QString description = m_paramUseAutoincrementCounter != 0
                              ? ActionStrings::format(ActionStrings::localized(", using '%@'"),
                                                      {m_paramAutoIncrementCounterName})
                              : ActionStrings::format(ActionStrings::localized(", starting at %ld"),
                                                      {QString::number(m_paramStartValue)});
    if (m_paramStepValue != 1)
        description += ActionStrings::format(ActionStrings::localized(" with step value %ld"),
                                             {QString::number(m_paramStepValue)});
    if (m_paramPadding > 1)
        description += ActionStrings::format(ActionStrings::localized(" and with at least %ld digits"),
                                             {QString::number(m_paramPadding)});
    return description;
}

} // namespace corvantis
