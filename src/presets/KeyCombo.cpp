/*
 * Builds, shows and stores key combinations. A combination keeps the raw virtual key code and
 * modifier mask, and the Key and ModifierFlags views are worked out from them on each call, so a
 * code that stands for no known key survives being stored and read back. There are two stored
 * forms, a JSON object and a variant dictionary. Each is read through an unsigned32 helper that
 * refuses anything outside 0 to 4294967295 rather than clamping or defaulting it.
 */
#include "presets/KeyCombo.h"

#include <QJsonValue>

#include <limits>

namespace corvantis {

KeyCombo::KeyCombo(Key key, ModifierFlags modifiers)
    : m_carbonKeyCode(keys::carbonKeyCode(key))
    , m_carbonModifiers(modifiers::carbonModifiers(modifiers))
{
}

void KeyCombo::setKey(std::optional<Key> key)
{
    m_carbonKeyCode = key ? keys::carbonKeyCode(*key) : 0;
}

QString KeyCombo::description() const
{
    QString text = modifiers::symbolString(modifiers());
    // A code that stands for no key adds nothing, so the text is then the modifier glyphs alone,
    // and may be empty.
    if (const auto mapped = key()) {
        text += keys::description(*mapped);
    }
    return text;
}

QString KeyCombo::desktopText() const
{
    QString text = modifiers::desktopText(modifiers());
    if (const auto mapped = key()) {
        // The plus goes only between parts: with no modifiers, F5 gives "F5"; with modifiers,
        // their text comes first, then "+" and the key's name.
        text += (text.isEmpty() ? QString() : QStringLiteral("+")) + keys::desktopName(*mapped);
    }
    return text;
}

QJsonObject KeyCombo::toJson() const
{
    // Widened to qint64 so that values above the int range, up to 4294967295, are stored exactly
    // as whole JSON numbers.
    return QJsonObject{{QStringLiteral("carbonKeyCode"), static_cast<qint64>(m_carbonKeyCode)},
                       {QStringLiteral("carbonModifiers"), static_cast<qint64>(m_carbonModifiers)}};
}

namespace {

std::optional<quint32> unsigned32(const QJsonValue& value)
{
    // JSON numbers are all doubles. A missing member reads as undefined, and a string or bool is
    // refused here.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The round trip through qint64 refuses fractions: 1.5 becomes 1, which differs, so the result
    // is none. 4294967296 fails the upper bound first.
    if (number < 0 || number > std::numeric_limits<quint32>::max() ||
        number != static_cast<double>(static_cast<qint64>(number))) {
        return std::nullopt;
    }
    return static_cast<quint32>(number);
}

std::optional<quint32> unsigned32(const QVariant& value)
{
    // Only integer types are taken. A double, bool or string is refused even when it would
    // convert, and a missing key gives an invalid variant, which is refused too.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        break;
    default:
        return std::nullopt;
    }
    // Unsigned 64-bit values are compared as unsigned, so one too large for a signed 64-bit number
    // is refused instead of going through a signed conversion.
    if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong) {
        const qulonglong number = value.toULongLong();
        return number <= std::numeric_limits<quint32>::max()
                   ? std::optional<quint32>(static_cast<quint32>(number))
                   : std::nullopt;
    }
    const qlonglong number = value.toLongLong();
    if (number < 0 || number > static_cast<qlonglong>(std::numeric_limits<quint32>::max())) {
        return std::nullopt;
    }
    return static_cast<quint32>(number);
}

} // namespace

std::optional<KeyCombo> KeyCombo::fromJson(const QJsonObject& object)
{
    const auto code = unsigned32(object.value(QStringLiteral("carbonKeyCode")));
    const auto mask = unsigned32(object.value(QStringLiteral("carbonModifiers")));
    // Both members are needed. The raw constructor keeps the key code as read, even when it stands
    // for no known key.
    if (!code || !mask) {
        return std::nullopt;
    }
    return KeyCombo(*code, *mask);
}

QVariantMap KeyCombo::dictionaryForm() const
{
    return QVariantMap{{QStringLiteral("keyCode"), static_cast<qlonglong>(m_carbonKeyCode)},
                       {QStringLiteral("modifiers"), static_cast<qlonglong>(m_carbonModifiers)}};
}

std::optional<KeyCombo> KeyCombo::fromDictionaryForm(const QVariantMap& dictionary)
{
    const auto code = unsigned32(dictionary.value(QStringLiteral("keyCode")));
    const auto mask = unsigned32(dictionary.value(QStringLiteral("modifiers")));
    if (!code || !mask) {
        return std::nullopt;
    }
    return KeyCombo(*code, *mask);
}

} // namespace corvantis
