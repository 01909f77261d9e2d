#include "platform/PropertyList.h"
#include "support/TempTree.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Compares two trees with their kinds: a 1 must not come back as 1.0 or true.
void expectSameTree(const QVariant& actual, const QVariant& expected)
{
    ASSERT_EQ(actual.typeId(), expected.typeId()) << actual.typeName() << " vs " << expected.typeName();
    if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        ASSERT_EQ(a.size(), e.size());
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameTree(a[i], e[i]);
    } else if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        ASSERT_EQ(a.keys(), e.keys());
        for (auto it = e.begin(); it != e.end(); ++it)
            expectSameTree(a.value(it.key()), it.value());
    } else {
        EXPECT_EQ(actual, expected);
    }
}

} // namespace

TEST(PropertyList, RoundTripsEveryKindThroughXmlAndBinary)
{
    const QDateTime date = QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7), QTimeZone::utc());
    struct Row {
        const char* name;
        QVariant value;
    };
    const Row rows[] = {
        {"true", QVariant(true)},
        {"false", QVariant(false)},
        {"zero", QVariant(qint64(0))},
        {"negative", QVariant(qint64(-42))},
        {"above 2^32", QVariant(qint64(5000000000))},
        {"most negative", QVariant(std::numeric_limits<qint64>::min())},
        {"largest", QVariant(std::numeric_limits<qint64>::max())},
        {"real", QVariant(-2.5)},
        {"whole real", QVariant(3.0)},
        {"string", QVariant(u"Grüße, 写真 & <tags>"_s)},
        {"empty string", QVariant(QString(u""_s))},
        {"date", QVariant(date)},
        {"data", QVariant(QByteArray("\x00\x01\xffzz", 5))},
        {"empty array", QVariant(QVariantList())},
        {"nested",
         QVariant(QVariantMap{
             {u"composite actions array"_s,
              QVariantList{QVariantMap{{u"action name"_s, u"Insert text"_s},
                                       {u"action parameter list"_s,
                                        QVariantMap{{u"active"_s, true}, {u"fragmentSelection"_s, qint64(2)}}}}}},
             {u"currentActionIndex"_s, qint64(-1)},
             {u"Schlüssel ünïcödé"_s, QVariantList{qint64(1), 1.5, false, u"x"_s}},
         })},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto xml = plist::toXml(row.value);
        ASSERT_TRUE(xml.ok());
        auto fromXml = plist::parse(xml.value());
        ASSERT_TRUE(fromXml.ok()) << fromXml.error().message.toStdString();
        expectSameTree(fromXml.value(), row.value);

        auto binary = plist::toBinary(row.value);
        ASSERT_TRUE(binary.ok());
        auto fromBinary = plist::parse(binary.value());
        ASSERT_TRUE(fromBinary.ok());
        expectSameTree(fromBinary.value(), row.value);
    }
}

TEST(PropertyList, WritesAtomicallyAndReadsBack)
{
    test::TempTree tree;
    const QString path = tree.path(u"settings.plist"_s);
    const QVariantMap value{{u"count"_s, qint64(7)}};
    ASSERT_TRUE(plist::writeFile(path, value).ok());
    auto read = plist::readFile(path);
    ASSERT_TRUE(read.ok());
    expectSameTree(read.value(), value);
}

TEST(PropertyList, BadInputGivesAnErrorWithThePath)
{
    test::TempTree tree;
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("just some words")},
        {"truncated xml", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>")},
        {"binary header only", QByteArray("bplist00")},
        {"garbage binary", QByteArray("bplist00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
                                      "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff",
                                      41)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = tree.fileWithContents(QString::fromUtf8(row.name) + u".plist", row.bytes);
        auto read = plist::readFile(path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().path, path);
    }
    auto missing = plist::readFile(tree.path(u"absent.plist"_s));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
}

TEST(PropertyList, RefusesValuesWithoutAPropertyListForm)
{
    EXPECT_FALSE(plist::toXml(QVariant()).ok());
    EXPECT_FALSE(plist::toXml(QVariantMap{{u"a"_s, QVariant::fromValue(QDate(2020, 1, 1))}}).ok());
}

} // namespace corvantis
