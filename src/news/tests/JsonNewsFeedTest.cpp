/*
 * Tests decoding and encoding of the whole news feed document. Decoding yields either a feed or a
 * DecodingError with a kind, a message and a coding path of keys, where array elements appear as
 * Index N. One bad value anywhere fails the whole document. Documents are built from
 * test::feedBytes and test::minimalItemJson, with one field bent at a time through `with`. The
 * later tests check encoding, building items from test groups, and priority adjustment.
 */
#include "news/JsonNewsFeed.h"

#include "NewsTestSupport.h"

#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::feedBytes;
using corvantis::test::minimalItemJson;

namespace {

// If decoding succeeds, the expectation fails and a default error is returned so the caller's
// checks still run.
DecodingError failureOf(const QByteArray& bytes)
{
    const Decoded<JsonNewsFeed> decoded = JsonNewsFeed::decode(bytes);
    EXPECT_TRUE(std::holds_alternative<DecodingError>(decoded)) << bytes.toStdString();
    return std::holds_alternative<DecodingError>(decoded) ? std::get<DecodingError>(decoded)
                                                          : DecodingError{};
}

// Returns a copy with the value at `path` set, or removed when `value` is undefined. Missing
// intermediate objects start empty, since toObject() on an absent value gives an empty object. For
// example, conditions.version.min sets min inside the existing version object and keeps its other
// keys.
QJsonObject with(QJsonObject object, const QStringList& path, const QJsonValue& value)
{
    if (path.size() == 1) {
        if (value.isUndefined())
            object.remove(path.front());
        else
            object.insert(path.front(), value);
        return object;
    }
    object.insert(path.front(), with(object.value(path.front()).toObject(), path.mid(1), value));
    return object;
}

} // namespace

TEST(JsonNewsFeedTest, SmallestDocumentReadsWithDefaults)
{
    // Only spec_version and items are required; the other lists default to empty and the database
    // date to none.
    const auto feed = decodeNewsFeed(R"({"spec_version": 1, "items": []})");
    ASSERT_TRUE(feed);
    EXPECT_FALSE(feed->databaseDate);
    EXPECT_TRUE(feed->items.isEmpty());
    EXPECT_TRUE(feed->cancelledItems.isEmpty());
    EXPECT_TRUE(feed->testGroups.isEmpty());

    const auto one = decodeNewsFeed(feedBytes({minimalItemJson()}, QStringLiteral("2025-03-01")));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->items.size(), 1);
    const JsonNewsItem& item = one->items.front();
    // An item from test::minimalItemJson defaults to needing no internet connection, empty feature
    // signal lists and no version bounds.
    EXPECT_FALSE(item.requiresInternetConnection);
    EXPECT_TRUE(item.conditions.featureSignalsAny.isEmpty() &&
                item.conditions.sharedFeatureSignalsNone.isEmpty());
    EXPECT_FALSE(item.conditions.version.min || item.conditions.version.max);
    EXPECT_EQ(one->databaseDate->description(), QStringLiteral("2025-03-01"));
}

TEST(JsonNewsFeedTest, SpecVersionIsCheckedFirst)
{
    // spec_version is checked before anything else is read, and its error points at that key
    // alone.
    DecodingError error = failureOf(R"({"spec_version": 2, "items": []})");
    EXPECT_EQ(error.description, QStringLiteral("unsupported spec_version 2, expected 1"));
    EXPECT_EQ(error.codingPath, QStringList{QStringLiteral("spec_version")});
    // Nothing after the version is read: a broken item list does not change the message.
    error = failureOf(R"({"spec_version": 7, "items": 5})");
    EXPECT_EQ(error.description, QStringLiteral("unsupported spec_version 7, expected 1"));

    // A missing version is keyNotFound; bytes that are not JSON are dataCorrupted.
    error = failureOf(R"({"items": []})");
    EXPECT_EQ(error.kind, DecodingError::Kind::keyNotFound);
    EXPECT_TRUE(error.description.contains(QStringLiteral("spec_version")));

    error = failureOf("not json");
    EXPECT_EQ(error.kind, DecodingError::Kind::dataCorrupted);
}

TEST(JsonNewsFeedTest, OneBadElementFailsTheWholeDocumentWithItsPath)
{
    struct Row {
        const char* name;
        QStringList key;
        QJsonValue value;
        QString path;
        QString description; // empty: only the path is checked
    };
    // Each row bends one field of the second item while the first stays valid, so every path
    // starts items.Index 1. A missing required object is reported at the object that should hold
    // it. A fractional number for an integer and the string "true" for a flag are refused, not
    // converted.
    const Row rows[] = {
        {"channel not a list",
         {QStringLiteral("channel")},
         QStringLiteral("direct"),
         QStringLiteral("items.Index 1.channel"),
         {}},
        {"unknown channel",
         {QStringLiteral("channel")},
         QJsonArray{QStringLiteral("Direct")},
         QStringLiteral("items.Index 1.channel.Index 0"),
         {}},
        {"unknown category",
         {QStringLiteral("category")},
         QStringLiteral("crossSell"),
         QStringLiteral("items.Index 1.category"),
         {}},
        {"unknown trigger",
         {QStringLiteral("display"), QStringLiteral("triggers")},
         QJsonArray{QStringLiteral("Launch")},
         QStringLiteral("items.Index 1.display.triggers.Index 0"),
         {}},
        {"no products",
         {QStringLiteral("conditions"), QStringLiteral("products")},
         QJsonValue::Undefined,
         QStringLiteral("items.Index 1.conditions"),
         {}},
        {"no any_installed",
         {QStringLiteral("conditions"), QStringLiteral("products"), QStringLiteral("any_installed")},
         QJsonValue::Undefined,
         QStringLiteral("items.Index 1.conditions.products"),
         {}},
        {"bad version",
         {QStringLiteral("conditions"), QStringLiteral("version"), QStringLiteral("min")},
         QStringLiteral("12.3.1"),
         QStringLiteral("items.Index 1.conditions.version.min"),
         QStringLiteral("invalid version string: \"12.3.1\"")},
        {"bad system version",
         {QStringLiteral("conditions"), QStringLiteral("min_macos")},
         QStringLiteral("14"),
         QStringLiteral("items.Index 1.conditions.min_macos"),
         QStringLiteral("invalid macOS version string: \"14\"")},
        {"month 13",
         {QStringLiteral("conditions"), QStringLiteral("expires")},
         QStringLiteral("2025-13-01"),
         QStringLiteral("items.Index 1.conditions.expires"),
         QStringLiteral("invalid date string: \"2025-13-01\", expected yyyy-MM-dd")},
        {"fractional priority",
         {QStringLiteral("display"), QStringLiteral("priority")},
         1.5,
         QStringLiteral("items.Index 1.display.priority"),
         {}},
        {"flag as text",
         {QStringLiteral("requires_internet_connection")},
         QStringLiteral("true"),
         QStringLiteral("items.Index 1.requires_internet_connection"),
         {}},
        {"no id", {QStringLiteral("id")}, QJsonValue::Undefined, QStringLiteral("items.Index 1"), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes =
            feedBytes({minimalItemJson(QStringLiteral("good")), with(minimalItemJson(), row.key, row.value)});
        const DecodingError error = failureOf(bytes);
        EXPECT_EQ(error.codingPath.join(u'.'), row.path);
        if (!row.description.isEmpty()) {
            EXPECT_EQ(error.description, row.description);
        }
    }
}

TEST(JsonNewsFeedTest, RecordsWriteTheirKeysAndReadBack)
{
    // Builds an item with a pre-release version bound, a not_before date, rollout days and a
    // priority adjustment, plus a test group that shares its conditions and display. These check
    // that decoded values survive encoding.
    QJsonObject item = minimalItemJson(QStringLiteral("a"));
    item = with(item, {QStringLiteral("conditions"), QStringLiteral("version"), QStringLiteral("min")},
                QStringLiteral("12.3b2"));
    item = with(item, {QStringLiteral("conditions"), QStringLiteral("not_before")},
                QStringLiteral("2025-01-31"));
    item = with(item, {QStringLiteral("display"), QStringLiteral("rollout_days")}, 10);
    item = with(item, {QStringLiteral("display"), QStringLiteral("priority_adjustments")},
                QJsonObject{{QStringLiteral("cvts:12"), -5}});
    const QJsonObject group{
        {QStringLiteral("id"), QStringLiteral("g")},
        {QStringLiteral("name"), QStringLiteral("Group")},
        {QStringLiteral("category"), QStringLiteral("cross_sell")},
        {QStringLiteral("conditions"), item.value(QStringLiteral("conditions"))},
        {QStringLiteral("display"), item.value(QStringLiteral("display"))},
        {QStringLiteral("requires_internet_connection"), true},
        {QStringLiteral("variants"),
         QJsonArray{QJsonObject{
             {QStringLiteral("id"), QStringLiteral("v1")},
             {QStringLiteral("title"), QStringLiteral("T1")},
             {QStringLiteral("body"), QStringLiteral("B1")},
             {QStringLiteral("url"), QStringLiteral("https://example.invalid/v1")},
             {QStringLiteral("channel"), QJsonArray{QStringLiteral("mas"), QStringLiteral("direct")}}}}}};
    const QJsonObject root{{QStringLiteral("spec_version"), 1},
                           {QStringLiteral("database_date"), QStringLiteral("2025-02-01")},
                           {QStringLiteral("items"), QJsonArray{item}},
                           {QStringLiteral("cancelled_items"), QJsonArray{QStringLiteral("old")}},
                           {QStringLiteral("test_groups"), QJsonArray{group}}};
    const auto feed = decodeNewsFeed(QJsonDocument(root).toJson());
    ASSERT_TRUE(feed);

    // Encoding writes defaulted fields such as requires_internet_connection but leaves out
    // optional ones never set, like min_width. Versions are written in printed form, so 12.3b2
    // comes back as 12.03b02.
    const QJsonObject written = feed->encode();
    const QJsonObject writtenItem = written.value(QStringLiteral("items")).toArray().at(0).toObject();
    EXPECT_EQ(writtenItem.value(QStringLiteral("requires_internet_connection")), QJsonValue(false))
        << "defaults are written";
    EXPECT_FALSE(
        writtenItem.value(QStringLiteral("display")).toObject().contains(QStringLiteral("min_width")));
    EXPECT_EQ(writtenItem.value(QStringLiteral("conditions"))
                  .toObject()
                  .value(QStringLiteral("version"))
                  .toObject(),
              (QJsonObject{{QStringLiteral("min"), QStringLiteral("12.03b02")}}));
    // Decoding the encoded bytes must give an equal feed.
    EXPECT_EQ(decodeNewsFeed(feed->encodedBytes()), feed);

    const JsonTestGroup& g = feed->testGroups.front();
    // makeItem takes the id, category, internet flag, display and conditions from the group. The
    // title, url and channels come from the variant, and the variant's own id v1 is not used.
    const JsonNewsItem built = makeItem(g.variants.front(), g);
    EXPECT_EQ(built.id, QStringLiteral("g"));
    EXPECT_EQ(built.title, QStringLiteral("T1"));
    EXPECT_EQ(built.url, QStringLiteral("https://example.invalid/v1"));
    EXPECT_EQ(built.channel, (QList<NewsChannel>{NewsChannel::mas, NewsChannel::direct}));
    EXPECT_EQ(built.category, JsonNewsItem::Category::crossSell);
    EXPECT_TRUE(built.requiresInternetConnection);
    EXPECT_EQ(built.display, g.display);
    EXPECT_EQ(built.conditions, g.conditions);
}

TEST(JsonNewsFeedTest, AdjustedPriorityTakesTheFirstMatchingAdjustmentAndSaturates)
{
    // Adjustments are tried in list order, and only the first whose reference covers the
    // identifier applies. For cvts12, brennic does not match and cvts:12 gives 10 - 5 = 5. cvts11
    // skips cvts:12 and takes cvts, giving 10 + 7 = 17. With no match the priority stays 10.
    JsonNewsItem::Display display;
    display.priority = 10;
    display.priorityAdjustments = {
        {QStringLiteral("brennic"), 100}, {QStringLiteral("cvts:12"), -5}, {QStringLiteral("cvts"), 7}};
    EXPECT_EQ(display.adjustedPriority(QStringLiteral("net.quorvel.cvts12")), 5);
    EXPECT_EQ(display.adjustedPriority(QStringLiteral("net.quorvel.cvts11")), 17);
    EXPECT_EQ(display.adjustedPriority(QStringLiteral("org.example.none")), 10);

    // Adding 1 to the largest qint64 stays at that maximum instead of overflowing.
    display.priority = std::numeric_limits<qint64>::max();
    display.priorityAdjustments = {{QStringLiteral("cvts"), 1}};
    EXPECT_EQ(display.adjustedPriority(QStringLiteral("net.quorvel.cvts12")),
              std::numeric_limits<qint64>::max());
}
