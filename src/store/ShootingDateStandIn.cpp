#include "store/ShootingDateStandIn.h"

#include "store/ServiceSlot.h"

using namespace Qt::StringLiterals;

namespace corvantis {

std::shared_ptr<ShootingDateServices> ShootingDateServices::shared()
{
    return serviceSlot<ShootingDateServices, ShootingDateStandIn>().get();
}

void ShootingDateServices::install(std::shared_ptr<ShootingDateServices> services)
{
    serviceSlot<ShootingDateServices, ShootingDateStandIn>().set(std::move(services));
}

std::optional<QString> ShootingDateStandIn::pad(const QString& raw, int digits)
{
    // The number "0.<raw>" holds only the leading digits of the raw text.
    qsizetype length = 0;
    while (length < raw.size() && raw.at(length).isDigit() && raw.at(length).unicode() < 128)
        ++length;
    const double fraction = length == 0 ? 0.0 : QString(u"0."_s + raw.left(length)).toDouble();
    const QString formatted = QString::asprintf("%.*f", digits, fraction);
    // Rounding up loses the "0.": raw "996" with two digits gives "1.00", hence none, while "5"
    // with three gives "0.500", hence "500".
    const qsizetype marker = formatted.indexOf(u"0.");
    if (marker < 0)
        return std::nullopt;
    return formatted.mid(marker + 2);
}

} // namespace corvantis
