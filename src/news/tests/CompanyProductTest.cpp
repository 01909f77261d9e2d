/*
 * Checks the product table and the resolution of product references into sets of bundle
 * identifiers. kAllCvts lists every identifier the table gives the cvts product. Lookups and
 * resolved references are compared against it and against smaller sets built with ids.
 */
#include "news/CompanyProduct.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QSet<QString> ids(std::initializer_list<const char*> list)
{
    QSet<QString> set;
    for (const char* id : list)
        set.insert(QString::fromUtf8(id));
    return set;
}

const QSet<QString> kAllCvts =
    ids({"net.quorvel.cvts12", "net.quorvel.cvts.subscription", "net.quorvel.cvts11", "net.quorvel.vntg11",
         "net.quorvel.cvts10", "net.quorvel.vntg10", "net.quorvel.vntg8", "net.quorvel.cvts9",
         "net.quorvel.cvts8"});

} // namespace

TEST(CompanyProductTest, TableShapeAndLookups)
{
    // Expected variant counts, in the order allCompanyProducts() returns the products. Their sum
    // matching the size of allCompanyBundleIDs() shows that no identifier is listed twice or under
    // two products.
    const QList<qsizetype> rows = {9, 7, 4, 5, 13, 2, 2, 2, 2, 1};
    ASSERT_EQ(allCompanyProducts().size(), rows.size());
    qsizetype total = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CompanyProduct product = allCompanyProducts()[i];
        EXPECT_EQ(variants(product).size(), rows[i]) << rawValue(product).toStdString();
        EXPECT_EQ(companyProductFromRawValue(rawValue(product)), product);
        for (const CompanyAppVariant& variant : variants(product))
            EXPECT_TRUE(variant.majorVersion.has_value());
        total += rows[i];
    }
    EXPECT_EQ(allCompanyBundleIDs().size(), total) << "every identifier once";
    EXPECT_TRUE(allCompanyBundleIDs().contains(kAllCvts));
    EXPECT_EQ(allCompanyProducts().front(), CompanyProduct::cvts);
    EXPECT_EQ(displayName(CompanyProduct::cvts), QStringLiteral("Corvantis"));

    EXPECT_EQ(productForBundleID(QStringLiteral("net.quorvel.vntg8")), CompanyProduct::cvts);
    // Identifiers and raw values are matched exactly, with no case folding.
    EXPECT_FALSE(productForBundleID(QStringLiteral("net.quorvel.CVTS12")));
    EXPECT_FALSE(productForBundleID(QStringLiteral("org.example.other")));
    EXPECT_FALSE(companyProductFromRawValue(QStringLiteral("CVTS")));

    using C = CompanyAppVariant::Channel;
    // Major version 9 matches two variants. Adding the mas channel narrows them to one, and an
    // unknown major gives an empty set.
    EXPECT_EQ(bundleIDs(CompanyProduct::cvts, 9, std::nullopt),
              ids({"net.quorvel.vntg8", "net.quorvel.cvts9"}));
    EXPECT_EQ(bundleIDs(CompanyProduct::cvts, 9, C::mas), ids({"net.quorvel.vntg8"}));
    EXPECT_TRUE(bundleIDs(CompanyProduct::cvts, 13, std::nullopt).isEmpty());
}

TEST(CompanyProductTest, ReferencesResolve)
{
    struct Row {
        QStringList references;
        QSet<QString> expected;
    };
    const QSet<QString> cvts12 = ids({"net.quorvel.cvts12", "net.quorvel.cvts.subscription"});
    // A reference is a product followed by parts that are a major number or a channel, in either
    // order. Empty parts are skipped, a later number replaces an earlier one, and a part that is
    // neither is ignored, such as pro or a number too large to read. Text that names no product, a
    // full identifier included, passes through unchanged. Several references give the union of
    // their sets.
    const Row rows[] = {
        {{QStringLiteral("cvts")}, kAllCvts},
        {{QStringLiteral("cvts:12")}, cvts12},
        {{QStringLiteral("cvts::12")}, cvts12},
        {{QStringLiteral("::cvts:12:")}, cvts12},
        {{QStringLiteral("cvts:mas")},
         ids({"net.quorvel.cvts.subscription", "net.quorvel.vntg11", "net.quorvel.vntg10",
              "net.quorvel.vntg8"})},
        {{QStringLiteral("cvts:11:direct")}, ids({"net.quorvel.cvts11"})},
        {{QStringLiteral("cvts:direct:11")}, ids({"net.quorvel.cvts11"})},
        {{QStringLiteral("cvts:10:11")},
         ids({"net.quorvel.cvts11", "net.quorvel.vntg11"})}, // the later number wins
        {{QStringLiteral("cvts:13")}, {}},
        {{QStringLiteral("cvts:pro")}, kAllCvts},
        {{QStringLiteral("cvts:12:mas:extra")}, cvts12}, // the third part "mas:extra" is neither kind
        {{QStringLiteral("cvtsx:12")}, ids({"cvtsx:12"})},
        {{QStringLiteral(":::")}, ids({":::"})},
        {{QStringLiteral("net.quorvel.cvts12")}, ids({"net.quorvel.cvts12"})},
        {{QStringLiteral("cvts:99999999999999999999")}, kAllCvts},
        {{}, {}},
        {{QStringLiteral("brennic:3"), QStringLiteral("cvts:8")},
         ids({"net.quorvel.brennic3", "net.quorvel.brennic.mas", "net.quorvel.cvts8"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.references.join(u' ').toStdString());
        EXPECT_EQ(resolveProductReferences(row.references), row.expected);
    }
}
