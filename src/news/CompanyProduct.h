#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// One application build of the maker.
struct CompanyAppVariant {
    enum class Channel { direct, mas };

    QString bundleID;
    QString appName;
    Channel channel = Channel::direct;
    std::optional<qint64> majorVersion;
};

[[nodiscard]] QString rawValue(CompanyAppVariant::Channel channel);

// The maker's products, in the fixed order of every search; the first is this program's.
enum class CompanyProduct {
    cvts,
    tavin,
    brennic,
    ostrel,
    halden,
    marrowby,
    quillet,
    sorrance,
    fennick,
    lumora
};

[[nodiscard]] const QList<CompanyProduct>& allCompanyProducts();
[[nodiscard]] QString rawValue(CompanyProduct product);
// Exact, case-sensitive.
[[nodiscard]] std::optional<CompanyProduct> companyProductFromRawValue(const QString& raw);
[[nodiscard]] QString displayName(CompanyProduct product);
[[nodiscard]] const QList<CompanyAppVariant>& variants(CompanyProduct product);

// The product with a build of exactly this identifier.
[[nodiscard]] std::optional<CompanyProduct> productForBundleID(const QString& bundleID);
[[nodiscard]] QSet<QString> bundleIDs(CompanyProduct product, std::optional<qint64> majorVersion,
                                      std::optional<CompanyAppVariant::Channel> channel);
// Every identifier of every product, built once.
[[nodiscard]] const QSet<QString>& allCompanyBundleIDs();

// The bundle identifiers named by the feed's product references: a bundle identifier (it has a "."),
// or "product[:major][:channel]".
[[nodiscard]] QSet<QString> resolveProductReferences(const QStringList& references);

} // namespace corvantis
