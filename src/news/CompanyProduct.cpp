/*
 * Holds a fixed table of the maker's products, each with a lowercase key, a display name and its
 * application builds (bundle identifier, name, channel, major version), and answers lookups over
 * it. The table is a function-local static built on first use, and every accessor reads it.
 * entry() indexes it by the enum's integer value, so its rows must stay in the enum's declaration
 * order. resolveProductReferences turns feed references into bundle identifiers: it splits
 * "product:major:channel" text and filters one product's builds through bundleIDs. The product
 * list and the set of all identifiers are built once from the table and returned by reference.
 */
#include "news/CompanyProduct.h"

#include "news/FeedValues.h"

namespace corvantis {

namespace {

using Channel = CompanyAppVariant::Channel;

// Wraps the major version in the optional field, so every catalogue build has one; the strings are
// converted from UTF-8 literals.
CompanyAppVariant row(const char* bundleID, const char* appName, Channel channel, qint64 majorVersion)
{
    return CompanyAppVariant{QString::fromUtf8(bundleID), QString::fromUtf8(appName), channel, majorVersion};
}

// One catalogue row; key is the raw value that rawValue and companyProductFromRawValue use.
struct ProductEntry {
    CompanyProduct product;
    const char* key;
    const char* displayName;
    QList<CompanyAppVariant> variants;
};

// Rows appear in the same order as the CompanyProduct enumerators, because entry() looks a product
// up by position; inserting or reordering a row without changing the enum would hand back another
// product's data.
const QList<ProductEntry>& catalogue()
{
    static const QList<ProductEntry> entries = {
        {CompanyProduct::cvts,
         "cvts",
         "Corvantis",
         {row("net.quorvel.cvts12", "Corvantis 12", Channel::direct, 12),
          row("net.quorvel.cvts.subscription", "Vantigo", Channel::mas, 12),
          row("net.quorvel.cvts11", "Corvantis 11", Channel::direct, 11),
          row("net.quorvel.vntg11", "Vantigo 11", Channel::mas, 11),
          row("net.quorvel.cvts10", "Corvantis 10", Channel::direct, 10),
          row("net.quorvel.vntg10", "Vantigo 10", Channel::mas, 10),
          // The store build of version 9 carries an identifier ending in 8.
          row("net.quorvel.vntg8", "Vantigo 9", Channel::mas, 9),
          row("net.quorvel.cvts9", "Corvantis 9", Channel::direct, 9),
          row("net.quorvel.cvts8", "Corvantis 8", Channel::direct, 8)}},
        {CompanyProduct::tavin,
         "tavin",
         "Tavin",
         {row("net.quorvel.tavin7", "Tavin 7", Channel::direct, 7),
          row("net.quorvel.tavin.mas", "Tavin", Channel::mas, 7),
          row("net.quorvel.tavin6", "Tavin 6", Channel::direct, 6),
          row("net.quorvel.tavin6.mas", "Tavin 6", Channel::mas, 6),
          row("net.quorvel.tavin5", "Tavin 5", Channel::direct, 5),
          row("net.quorvel.tavin4", "Tavin 4", Channel::direct, 4),
          row("net.quorvel.tavin3", "Tavin 3", Channel::direct, 3)}},
        {CompanyProduct::brennic,
         "brennic",
         "Brennic",
         {row("net.quorvel.brennic3", "Brennic 3", Channel::direct, 3),
          row("net.quorvel.brennic.mas", "Brennic", Channel::mas, 3),
          row("net.quorvel.brennic2", "Brennic 2", Channel::direct, 2),
          row("net.quorvel.brennic1", "Brennic", Channel::direct, 1)}},
        {CompanyProduct::ostrel,
         "ostrel",
         "Ostrel",
         {row("net.quorvel.ostrel5", "Ostrel 5", Channel::direct, 5),
          row("net.quorvel.ostrel.mas", "Ostrel", Channel::mas, 5),
          row("net.quorvel.ostrel4", "Ostrel 4", Channel::direct, 4),
          row("net.quorvel.ostrel4.mas", "Ostrel 4", Channel::mas, 4),
          row("net.quorvel.ostrel3", "Ostrel 3", Channel::direct, 3)}},
        {CompanyProduct::halden,
         "halden",
         "Halden",
         {row("net.quorvel.halden13", "Halden 13", Channel::direct, 13),
          row("net.quorvel.halden.mas", "Halden", Channel::mas, 13),
          row("net.quorvel.halden12", "Halden 12", Channel::direct, 12),
          row("net.quorvel.halden12.mas", "Halden 12", Channel::mas, 12),
          row("net.quorvel.halden11", "Halden 11", Channel::direct, 11),
          row("net.quorvel.halden11.mas", "Halden 11", Channel::mas, 11),
          row("net.quorvel.halden10", "Halden 10", Channel::direct, 10),
          row("net.quorvel.halden9", "Halden 9", Channel::direct, 9),
          row("net.quorvel.halden8", "Halden 8", Channel::direct, 8),
          row("net.quorvel.halden7", "Halden 7", Channel::direct, 7),
          row("net.quorvel.halden6", "Halden 6", Channel::direct, 6),
          row("net.quorvel.halden5", "Halden 5", Channel::direct, 5),
          row("net.quorvel.halden4", "Halden 4", Channel::direct, 4)}},
        {CompanyProduct::marrowby,
         "marrowby",
         "Marrowby",
         {row("net.quorvel.marrowby2", "Marrowby 2", Channel::direct, 2),
          row("net.quorvel.marrowby.mas", "Marrowby", Channel::mas, 2)}},
        {CompanyProduct::quillet,
         "quillet",
         "Quillet",
         {row("net.quorvel.quillet", "Quillet", Channel::direct, 1),
          row("net.quorvel.quillet.mas", "Quillet", Channel::mas, 1)}},
        {CompanyProduct::sorrance,
         "sorrance",
         "Sorrance",
         {row("net.quorvel.sorrance2", "Sorrance 2", Channel::direct, 2),
          row("net.quorvel.sorrance1", "Sorrance", Channel::direct, 1)}},
        {CompanyProduct::fennick,
         "fennick",
         "Fennick",
         {row("net.quorvel.fennick", "Fennick", Channel::direct, 1),
          row("net.quorvel.fennick.mas", "Fennick", Channel::mas, 1)}},
        {CompanyProduct::lumora,
         "lumora",
         "Lumora",
         {row("net.quorvel.lumora.mas", "Lumora", Channel::mas, 1)}},
    };
    return entries;
}

const ProductEntry& entry(CompanyProduct product)
{
    // Precondition: product is one of the declared enumerators, whose integer value is its row
    // index (cvts is 0, lumora is 9).
    return catalogue()[qsizetype(product)];
}

// Splits at ":" into at most three non-empty parts; the third keeps any further ":".
QStringList splitReference(const QString& reference)
{
    QStringList parts;
    qsizetype position = 0;
    // Takes at most two parts, skipping empty segments without counting them, so "cvts::12" yields
    // ["cvts", "12"]; a trailing ":" ends the loop with nothing appended.
    while (parts.size() < 2 && position <= reference.size()) {
        const qsizetype colon = reference.indexOf(u':', position);
        const qsizetype end = colon < 0 ? reference.size() : colon;
        if (end > position)
            parts.append(reference.mid(position, end - position));
        if (colon < 0)
            return parts;
        position = colon + 1;
    }
    // Whatever follows the second part is kept whole, colons and all: "tavin:6:mas:x" gives
    // ["tavin", "6", "mas:x"].
    if (position < reference.size())
        parts.append(reference.mid(position));
    return parts;
}

} // namespace

QString rawValue(CompanyAppVariant::Channel channel)
{
    // Every value other than mas maps to "direct".
    return channel == Channel::mas ? QStringLiteral("mas") : QStringLiteral("direct");
}

const QList<CompanyProduct>& allCompanyProducts()
{
    // Copies the products out of the catalogue once, so the order matches the enum.
    static const QList<CompanyProduct> products = [] {
        QList<CompanyProduct> list;
        for (const ProductEntry& e : catalogue())
            list.append(e.product);
        return list;
    }();
    return products;
}

QString rawValue(CompanyProduct product)
{
    return QString::fromUtf8(entry(product).key);
}

// Linear scan over the ten keys; an unknown or differently cased key gives nullopt.
std::optional<CompanyProduct> companyProductFromRawValue(const QString& raw)
{
    for (const ProductEntry& e : catalogue()) {
        if (raw == QLatin1String(e.key))
            return e.product;
    }
    return std::nullopt;
}

QString displayName(CompanyProduct product)
{
    return QString::fromUtf8(entry(product).displayName);
}

// The reference points into the static catalogue and stays valid for the rest of the program.
const QList<CompanyAppVariant>& variants(CompanyProduct product)
{
    return entry(product).variants;
}

// Searches products in catalogue order and returns the first that lists the identifier; an unknown
// identifier gives nullopt.
std::optional<CompanyProduct> productForBundleID(const QString& bundleID)
{
    for (const ProductEntry& e : catalogue()) {
        for (const CompanyAppVariant& variant : e.variants) {
            if (variant.bundleID == bundleID)
                return e.product;
        }
    }
    return std::nullopt;
}

// Each filter applies only when given; with neither, all of the product's identifiers come back.
// For example, tavin with 6 and no channel gives net.quorvel.tavin6 and net.quorvel.tavin6.mas,
// and tavin with 9 gives an empty set.
QSet<QString> bundleIDs(CompanyProduct product, std::optional<qint64> majorVersion,
                        std::optional<CompanyAppVariant::Channel> channel)
{
    QSet<QString> result;
    for (const CompanyAppVariant& variant : variants(product)) {
        // Compares the optionals themselves, so a build without a major version never matches a
        // requested one.
        if (majorVersion && variant.majorVersion != majorVersion)
            continue;
        if (channel && variant.channel != *channel)
            continue;
        result.insert(variant.bundleID);
    }
    return result;
}

const QSet<QString>& allCompanyBundleIDs()
{
    // A function-local static: its one-time construction is safe from any thread.
    static const QSet<QString> all = [] {
        QSet<QString> set;
        for (const ProductEntry& e : catalogue()) {
            for (const CompanyAppVariant& variant : e.variants)
                set.insert(variant.bundleID);
        }
        return set;
    }();
    return all;
}

// Results are unioned, so duplicate references or overlapping filters add each identifier once.
QSet<QString> resolveProductReferences(const QStringList& references)
{
    QSet<QString> result;
    for (const QString& reference : references) {
        // Any "." makes the whole reference a bundle identifier, even with colons in it, and it is
        // not checked against the catalogue.
        if (reference.contains(u'.')) {
            result.insert(reference);
            continue;
        }
        const QStringList parts = splitReference(reference);
        const auto product = parts.isEmpty() ? std::nullopt : companyProductFromRawValue(parts.front());
        // An unknown product name, an empty reference or one made only of colons is kept verbatim
        // rather than dropped.
        if (!product) {
            result.insert(reference);
            continue;
        }
        std::optional<qint64> majorVersion;
        std::optional<Channel> channel;
        // Later parts override earlier ones and unrecognised parts are ignored: "halden:11:12"
        // filters on 12, and "tavin:6:mas:x" on version 6 with both channels, since "mas:x"
        // matches nothing.
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (const auto number = parseDecimalInteger(parts[i]))
                majorVersion = number;
            else if (parts[i] == u"direct")
                channel = Channel::direct;
            else if (parts[i] == u"mas")
                channel = Channel::mas;
        }
        // "halden:mas", for example, adds net.quorvel.halden.mas, net.quorvel.halden12.mas and
        // net.quorvel.halden11.mas.
        result.unite(bundleIDs(*product, majorVersion, channel));
    }
    return result;
}

} // namespace corvantis
