#include "shootingdate/SubSecondHelper.h"

#include <QByteArray>

#include <charconv>

namespace corvantis {

SubSecondHelper& SubSecondHelper::shared()
{
    static SubSecondHelper helper;
    return helper;
}

std::optional<QString> SubSecondHelper::padToTwoDigitsWithRawString(const QString& raw) const
{
    return pad(raw, 2);
}

std::optional<QString> SubSecondHelper::padToThreeDigitsWithRawString(const QString& raw) const
{
    return pad(raw, 3);
}

std::optional<QString> SubSecondHelper::pad(const QString& raw, int digits)
{
    // The number "0.<raw>" holds only the leading digits of the raw text. It is read and written
    // without the user's locale, which could make the decimal mark a comma.
    qsizetype length = 0;
    while (length < raw.size() && raw.at(length).unicode() >= u'0' && raw.at(length).unicode() <= u'9')
        ++length;
    const QByteArray text = "0." + raw.left(length).toLatin1();
    double fraction = 0;
    if (length == 0 ||
        std::from_chars(text.constData(), text.constData() + text.size(), fraction).ec != std::errc())
        fraction = 0;
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, fraction, std::chars_format::fixed, digits);
    if (written.ec != std::errc())
        return std::nullopt;
    const QByteArray formatted(buffer, written.ptr - buffer);
    const qsizetype marker = formatted.indexOf("0.");
    if (marker < 0)
        return std::nullopt;
    return QString::fromLatin1(formatted.mid(marker + 2));
}

} // namespace corvantis
