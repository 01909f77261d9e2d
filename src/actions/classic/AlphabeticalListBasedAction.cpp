/*
 * Turns a file's place in the sort into a letter code. prepareParameters reads the start code, cut
 * to six units, and turns it into a number. getFormattedAlphabeticalString then asks valueAtPlace
 * for the value at the file's sort index and writes it back in letters, padded with "A"s.
 * setParameterList also trims an overlong start value when parameters are merged, so stored lists
 * stay short as well. Because the converters treat "A" as digit 0, "B" and "AB" have the same
 * value.
 */
#include "actions/classic/AlphabeticalListBasedAction.h"

#include "actions/ActionStrings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kListStartValueKey = u"startValue"_s;
const QString kListStepValueKey = u"stepValue"_s;
const QString kListPaddingKey = u"padding"_s;

// Digits run from "A" at 0 to "Z" at 25.
constexpr qint64 kRadix = 26;

} // namespace

QVariantMap AlphabeticalListBasedAction::defaultParameters() const
{
    QVariantMap parameters = SortBasedAction::defaultParameters();
    parameters.insert(kListStartValueKey, u"A"_s);
    parameters.insert(kListStepValueKey, qint64(1));
    parameters.insert(kListPaddingKey, qint64(1));
    return parameters;
}

void AlphabeticalListBasedAction::setParameterList(const QVariantMap& parameters)
{
    SortBasedAction::setParameterList(parameters);
    const QString startValue = getParamString(kListStartValueKey);
    // The value is stored back through storeParameter, so the cut value is what is saved and the
    // parameters are prepared again.
    if (startValue.size() > kMaxStartValueLength)
        storeParameter(kListStartValueKey, startValue.left(kMaxStartValueLength));
}

void AlphabeticalListBasedAction::prepareParameters()
{
    SortBasedAction::prepareParameters();
    // A start value set without the merge (through the key bridge) is cut here as well.
    m_paramStartValue = getParamString(kListStartValueKey).left(kMaxStartValueLength);
    m_startNumber = uAlphaToNum(m_paramStartValue);
    m_paramStepValue = getParamInt(kListStepValueKey, 0);
    // Padding stays between 0 and 255 letters; 0 and 1 both give codes of at least one letter.
    m_paramPadding = std::clamp<qint64>(getParamInt(kListPaddingKey, 0), 0, kMaxPadding);
}

qint64 AlphabeticalListBasedAction::uAlphaToNum(const QString& text)
{
    // Upper-cased unit by unit, so the number of digits is the number of units; unsigned arithmetic, so
    // a text longer than the codes it is meant for gives a wrong value, never undefined behaviour.
    quint64 value = 0;
    for (const QChar unit : text) {
        const char16_t upper = unit.toUpper().unicode();
        // Example: "ba" reads as 1 × 26 + 0 = 26.
        const quint64 digit = upper < u'B' ? 0 : upper > u'Z' ? kRadix - 1 : quint64(upper - u'A');
        value = value * kRadix + digit;
    }
    return qint64(value);
}

QString AlphabeticalListBasedAction::uNumToAlpha(qint64 value)
{
    QString code;
    // The loop is a do-while, so 0 gives "A" rather than an empty text; 27 gives "B", then "BB".
    do {
        code.prepend(QChar(u'A' + char16_t(value % kRadix)));
        value /= kRadix;
    } while (value > 0);
    return code;
}

QString AlphabeticalListBasedAction::validateStartValue(const QString& value)
{
    return uNumToAlpha(uAlphaToNum(value.toUpper().left(kMaxStartValueLength)));
}

std::optional<QString> AlphabeticalListBasedAction::getFormattedAlphabeticalString(const InputContext& input)
{
    ensureParametersPrepared();
    const std::optional<qint64> value = valueAtPlace(m_startNumber, getSortIndex(input), m_paramStepValue);
    // A missing value, or one below 0, leaves the caller without a code.
    if (!value || *value < 0)
        return std::nullopt;
    QString code = uNumToAlpha(*value);
    if (code.size() < m_paramPadding)
        code.prepend(QString(m_paramPadding - code.size(), u'A'));
    return code;
}

QString AlphabeticalListBasedAction::processNameWithPathWithInputContext(const QString& fragment,
                                                                         const QString&, InputContext& input)
{
    // The call goes through the virtual sequenceElement, so an override of it changes what
    // replaces the fragment.
    return sequenceElement(input).value_or(fragment);
}

QString AlphabeticalListBasedAction::incompleteUserDescription()
{
    ensureParametersPrepared();
    QString description =
        ActionStrings::format(ActionStrings::localized(", starting at %@"), {m_paramStartValue});
    // A step of 1 and a padding of 1 or less are the plain case and add nothing to the
    // description.
    if (m_paramStepValue != 1)
        description += ActionStrings::format(ActionStrings::localized(" with step value %ld"),
                                             {QString::number(m_paramStepValue)});
    if (m_paramPadding > 1)
        description +=
            ActionStrings::format(ActionStrings::localized(" and with a padding of at least %ld characters"),
                                  {QString::number(m_paramPadding)});
    return description;
}

} // namespace corvantis
