/*
 * Implements the stateless text helpers: a strict conversion from QVariant trees to JSON and back,
 * rendering of invisible characters for the preview, case mapping through ICU's root locale, and
 * the natural-sort key that pads every digit run to a fixed width. No function keeps state between
 * calls. The helpers toJson and icuCaseMapped serve only encodeJSON and sentenceCase.
 */
#include "core/QVStringUtilities.h"

#include "platform/DisplayName.h"
#include "platform/Resources.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Converts strictly: QJsonValue::fromVariant would quietly turn dates and data into texts.
std::optional<QJsonValue> toJson(const QVariant& value)
{
    // Dispatches on the exact stored type, not on what the variant could convert to, so a date or
    // a byte array falls to the default branch and fails the whole conversion instead of becoming
    // text.
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            std::optional<QJsonValue> element = toJson(it.value());
            if (!element)
                return std::nullopt;
            object.insert(it.key(), *element);
        }
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        // toList also turns a QStringList into a list of string variants, which the recursion then
        // takes through the QString branch.
        const QVariantList list = value.toList();
        for (const QVariant& item : list) {
            std::optional<QJsonValue> element = toJson(item);
            if (!element)
                return std::nullopt;
            array.append(*element);
        }
        return array;
    }
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return QJsonValue(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: {
        const qulonglong unsignedValue = value.toULongLong();
        // Values up to qint64's maximum keep their exact integer form; larger ones, such as 2^63,
        // can only be held as a double.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return QJsonValue(double(unsignedValue));
        return QJsonValue(qint64(unsignedValue));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no spelling for NaN or infinity, so these reject the whole input.
        if (!std::isfinite(number))
            return std::nullopt;
        return QJsonValue(number);
    }
    default:
        return std::nullopt;
    }
}

// The root locale keeps the mapping independent of the user's language.
QString icuCaseMapped(const QString& text, bool upper)
{
    // ICU's UnicodeString takes UTF-16 code units, the same layout QString stores, so the buffer
    // is handed over without conversion.
    icu::UnicodeString mapped(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    if (upper)
        mapped.toUpper(icu::Locale::getRoot());
    else
        mapped.toLower(icu::Locale::getRoot());
    // The result is built from the mapped length, since full case mapping can change it:
    // upper-casing the German sharp s gives two letters.
    return QString(reinterpret_cast<const QChar*>(mapped.getBuffer()), mapped.length());
}

} // namespace

std::optional<QByteArray> QVStringUtilities::encodeJSON(const QVariant& object)
{
    const std::optional<QJsonValue> value = toJson(object);
    if (!value)
        return std::nullopt;
    // QJsonDocument holds only an object or an array, so a bare scalar at the top gives none even
    // though toJson accepted it.
    if (value->isObject())
        return QJsonDocument(value->toObject()).toJson(QJsonDocument::Compact);
    if (value->isArray())
        return QJsonDocument(value->toArray()).toJson(QJsonDocument::Compact);
    return std::nullopt;
}

std::optional<QVariant> QVStringUtilities::decodeJSON(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Any parse error gives none; the checks below also give none for a document that is neither
    // an object nor an array.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QVariant(document.object().toVariantMap());
    if (document.isArray())
        return QVariant(document.array().toVariantList());
    return std::nullopt;
}

namespace {

struct VisibleForm {
    char32_t invisible;
    char16_t visible;
};

constexpr VisibleForm kVisibleForms[] = {
    {U' ', u'\u00B7'},  // middle dot
    {U'\t', u'\u2192'}, // rightwards arrow
    {U'\r', u'\u240D'}, // symbol for carriage return
    {U'\n', u'\u2424'}, // symbol for newline
};

} // namespace

QString QVStringUtilities::makeInvisiblesVisible(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text.at(i).unicode();
        // A high surrogate followed by a low one is joined into one code point so ICU sees the
        // real character; a lone surrogate stays a single unit and is copied as it is.
        if (QChar::isHighSurrogate(codePoint) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const auto shown =
            std::find_if(std::begin(kVisibleForms), std::end(kVisibleForms),
                         [codePoint](const VisibleForm& form) { return form.invisible == codePoint; });
        if (shown != std::end(kVisibleForms)) {
            result += QChar(shown->visible);
            continue;
        }
        const int8_t category = u_charType(UChar32(codePoint));
        // Any other Cc or Cf character, such as a zero-width joiner, becomes one fixed marker
        // character.
        if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) {
            result += u'\u2023';
        } else if (codePoint > 0xFFFF) {
            result += QChar(QChar::highSurrogate(codePoint));
            result += QChar(QChar::lowSurrogate(codePoint));
        } else {
            result += QChar(char16_t(codePoint));
        }
    }
    return result;
}

QStringList QVStringUtilities::characterArrayFrom(const QString& text)
{
    QStringList characters;
    characters.reserve(text.size());
    for (const QChar unit : text)
        characters.append(QString(unit));
    return characters;
}

QString QVStringUtilities::replaceNilWithEmptyString(const std::optional<QString>& text)
{
    // Both none and a null QString give an empty text; an empty but non-null one is returned as it
    // is.
    if (!text || text->isNull())
        return u""_s;
    return *text;
}

QString QVStringUtilities::sentenceCase(const QString& text)
{
    if (text.isEmpty())
        return text;
    return icuCaseMapped(text.first(1), true) + icuCaseMapped(text.sliced(1), false);
}

QString QVStringUtilities::expandNumberBlocks(QStringView text)
{
    constexpr qint64 kLargest = std::numeric_limits<qint32>::max();
    constexpr qsizetype kWidth = 32;
    const auto isDigit = [](char16_t unit) { return unit >= u'0' && unit <= u'9'; };
    // Measured first, so that the text is made in one piece of the right size: a list keeps one for
    // every item.
    qsizetype length = 0;
    // Each digit run, whatever its length, takes exactly 32 output units and every other unit
    // takes one: for "a12b" that is 1 + 32 + 1 = 34.
    for (qsizetype i = 0; i < text.size();) {
        if (!isDigit(text[i].unicode())) {
            ++length;
            ++i;
            continue;
        }
        while (i < text.size() && isDigit(text[i].unicode()))
            ++i;
        length += kWidth;
    }
    QString result(length, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < text.size();) {
        const char16_t unit = text[i].unicode();
        if (!isDigit(unit)) {
            *out++ = unit;
            ++i;
            continue;
        }
        qint64 value = 0;
        for (; i < text.size() && isDigit(text[i].unicode()); ++i) {
            // Once the value passes kLargest, further digits are read but no longer accumulated,
            // which keeps the product below qint64's limit; a run like 99999999999 ends as
            // 2147483647.
            if (value <= kLargest)
                value = value * 10 + (text[i].unicode() - u'0');
        }
        value = std::min(value, kLargest);
        // The block's value in 32 digits, leading zeros first.
        for (qsizetype digit = kWidth - 1; digit >= 0; --digit) {
            out[digit] = char16_t(u'0' + value % 10);
            value /= 10;
        }
        out += kWidth;
    }
    return result;
}

QString QVStringUtilities::replaceColonWithForwardSlash(const QString& text)
{
    return displayNameFromFileSystemName(text);
}

QString QVStringUtilities::replaceForwardSlashWithColon(const QString& text)
{
    return fileSystemNameFromDisplayName(text);
}

std::optional<QString> QVBundleHelper::findPListInBundles(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    // An empty path from resourcePath is taken as no such resource.
    const QString path = resourcePath(name + u".plist"_s);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace corvantis
