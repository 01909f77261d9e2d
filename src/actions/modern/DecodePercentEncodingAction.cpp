/*
 * Decodes percent escapes in a name fragment. decode works on the fragment's UTF-8 bytes: each
 * "%XY" with two hex digits becomes one byte, every other byte is copied, and the result must
 * decode as UTF-8. transform applies decode to the composedForm of the fragment and keeps that
 * composed text whenever decoding fails, so a malformed name passes through unchanged.
 */
#include "actions/modern/DecodePercentEncodingAction.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Both letter cases are accepted; any other character, including a byte of 0x80 or more, gives -1
// so the escape is rejected.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

QString DecodePercentEncodingAction::actionName() const
{
    return u"DecodePercentEncoding"_s;
}

QVariantMap DecodePercentEncodingAction::defaultParameters() const
{
    // Only "fragmentSelection" is proposed, set to 1.
    return {{u"fragmentSelection"_s, qint64(1)}};
}

QString DecodePercentEncodingAction::primaryUserDescription()
{
    return ActionStrings::localized("Decode percent encoding.");
}

std::optional<QString> DecodePercentEncodingAction::decode(const QString& text)
{
    // Text without "%" skips the byte round trip entirely.
    if (!text.contains(u'%'))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) != '%') {
            bytes.append(utf8.at(i));
            continue;
        }
        // A "%" among the last two bytes cannot have two digits after it. Example: "ab%4" has size
        // 4 and "%" at 2, and 2 + 2 >= 4 rejects it.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(char16_t(uchar(utf8.at(i + 1))));
        const int low = hexValue(char16_t(uchar(utf8.at(i + 2))));
        if (high < 0 || low < 0)
            return std::nullopt;
        const auto byte = char(high * 16 + low);
        // "%2F", "%2f" and "%00" are copied as the three original characters, so the decoded name
        // never gains a separator or a NUL.
        if (byte == '/' || byte == '\0')
            bytes.append(utf8.mid(i, 3));
        else
            bytes.append(byte);
        // Skips the two digits; the loop's ++i then moves past the escape. Example: "a%C3%A9"
        // yields the bytes 61 C3 A9, which decode to "aé".
        i += 2;
    }
    // Stateless keeps no partial sequence for a later call, so bytes such as a lone C3 set
    // hasError and the decode yields none.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString DecodePercentEncodingAction::transform(const QString& fragment, const QString&, InputContext&, OutputContext&)
{
    const QString composed = composedForm(fragment);
    return decode(composed).value_or(composed);
}

} // namespace corvantis
