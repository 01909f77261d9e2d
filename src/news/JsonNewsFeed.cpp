/*
 * Converts the news database between JSON bytes and the JsonNewsFeed, JsonNewsItem and
 * JsonTestGroup records, in both directions. Decoding parses the bytes with parseJsonBytes, then
 * walks the document with JsonDecoder reads that throw DecodingError on the first bad value.
 * catchDecoding turns that throw into a returned error, so a feed is either read completely or not
 * returned at all. Encoding uses the same key names, writing optional scalars only when set but
 * always writing lists and flags, which decoding accepts back. Test groups stay their own records
 * and become items only through makeItem.
 */
#include "news/JsonNewsFeed.h"

#include "news/CompanyProduct.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace corvantis {

namespace {

using Item = JsonNewsItem;

// Matches the string exactly against the raw value of each listed case, so a spelling such as
// "Cross_Sell" fails as dataCorrupted at the element's path; fail never returns, so no return
// follows the loop.
template <typename Enum>
Enum decodeEnum(const JsonDecoder& decoder, const char* typeName, std::initializer_list<Enum> cases,
                QString (*raw)(Enum))
{
    const QString text = decoder.toString();
    for (Enum value : cases) {
        if (raw(value) == text)
            return value;
    }
    decoder.fail(DecodingError::Kind::dataCorrupted, u"Cannot initialize " + QString::fromLatin1(typeName) +
                                                         u" from invalid String value " + text);
}

Item::Channel decodeChannel(const JsonDecoder& d)
{
    return decodeEnum<Item::Channel>(d, "Channel", {Item::Channel::mas, Item::Channel::direct}, &rawValue);
}

// The channel key must hold an array; a single string fails with typeMismatch.
QList<Item::Channel> decodeChannels(const JsonDecoder& d)
{
    QList<Item::Channel> channels;
    for (const JsonDecoder& element : d.elements())
        channels.append(decodeChannel(element));
    return channels;
}

Item::Category decodeCategory(const JsonDecoder& d)
{
    return decodeEnum<Item::Category>(
        d, "Category", {Item::Category::news, Item::Category::crossSell, Item::Category::upgrade}, &rawValue);
}

// An absent or null key yields an empty list, so the empty arrays written by encodeConditions read
// back as the same empty lists.
QStringList optionalStrings(const JsonDecoder& d, const char* key)
{
    const auto value = d.optionalKey(QString::fromLatin1(key));
    return value ? value->toStringList() : QStringList();
}

// Delegates to T::decode, so a present but malformed date or version fails the whole document
// instead of becoming none.
template <typename T> std::optional<T> optionalValue(const JsonDecoder& d, const char* key)
{
    const auto value = d.optionalKey(QString::fromLatin1(key));
    if (!value)
        return std::nullopt;
    return T::decode(*value);
}

std::optional<qint64> optionalInt(const JsonDecoder& d, const char* key)
{
    const auto value = d.optionalKey(QString::fromLatin1(key));
    if (!value)
        return std::nullopt;
    return value->toInt64();
}

// Absent or null gives false; a present non-boolean still fails with typeMismatch.
bool optionalFlag(const JsonDecoder& d)
{
    const auto value = d.optionalKey(QStringLiteral("requires_internet_connection"));
    return value ? value->toBool() : false;
}

// Required here are products with all four lists, version (whose min and max are optional) and
// mutually_exclusive_with; a missing one fails with keyNotFound. The system bounds, dates and
// feature-signal lists may be absent.
Item::Conditions decodeConditions(const JsonDecoder& d)
{
    Item::Conditions c;
    c.minMacOS = optionalValue<JsonMacOSVersionString>(d, "min_macos");
    c.maxMacOS = optionalValue<JsonMacOSVersionString>(d, "max_macos");
    const JsonDecoder products = d.key(QStringLiteral("products"));
    c.products.currentApp = products.key(QStringLiteral("current_app")).toStringList();
    c.products.notCurrentApp = products.key(QStringLiteral("not_current_app")).toStringList();
    c.products.notInstalled = products.key(QStringLiteral("not_installed")).toStringList();
    c.products.anyInstalled = products.key(QStringLiteral("any_installed")).toStringList();
    const JsonDecoder version = d.key(QStringLiteral("version"));
    c.version.min = optionalValue<JsonAppVersion>(version, "min");
    c.version.max = optionalValue<JsonAppVersion>(version, "max");
    c.mutuallyExclusiveWith = d.key(QStringLiteral("mutually_exclusive_with")).toStringList();
    c.expires = optionalValue<JsonDateOnly>(d, "expires");
    c.notBefore = optionalValue<JsonDateOnly>(d, "not_before");
    c.featureSignalsAny = optionalStrings(d, "feature_signals_any");
    c.featureSignalsAll = optionalStrings(d, "feature_signals_all");
    c.featureSignalsNone = optionalStrings(d, "feature_signals_none");
    c.sharedFeatureSignalsAny = optionalStrings(d, "shared_feature_signals_any");
    c.sharedFeatureSignalsAll = optionalStrings(d, "shared_feature_signals_all");
    c.sharedFeatureSignalsNone = optionalStrings(d, "shared_feature_signals_none");
    return c;
}

Item::Display decodeDisplay(const JsonDecoder& d)
{
    Item::Display display;
    // The five keys up to priority_adjustments are required; the size and rollout limits stay none
    // when absent or null.
    display.maxImpressions = d.key(QStringLiteral("max_impressions")).toInt64();
    display.minDaysBetweenImpressions = d.key(QStringLiteral("min_days_between_impressions")).toInt64();
    for (const JsonDecoder& element : d.key(QStringLiteral("triggers")).elements()) {
        display.triggers.append(decodeEnum<Item::Trigger>(
            element, "Trigger",
            {Item::Trigger::launch, Item::Trigger::postUpdate, Item::Trigger::finishedProcessing},
            &rawValue));
    }
    display.priority = d.key(QStringLiteral("priority")).toInt64();
    const JsonDecoder adjustments = d.key(QStringLiteral("priority_adjustments"));
    // Each key of priority_adjustments becomes one pair, in the order objectKeys returns; that
    // order decides which adjustment adjustedPriority tries first.
    for (const QString& key : adjustments.objectKeys())
        display.priorityAdjustments.append({key, adjustments.key(key).toInt64()});
    display.minWidth = optionalInt(d, "min_width");
    display.minHeight = optionalInt(d, "min_height");
    display.rolloutDays = optionalInt(d, "rollout_days");
    return display;
}

QJsonArray stringArray(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

QJsonArray channelArray(const QList<Item::Channel>& channels)
{
    QJsonArray array;
    for (Item::Channel channel : channels)
        array.append(rawValue(channel));
    return array;
}

// Unset bounds and dates are left out, while the product lists, the version object and
// mutually_exclusive_with are always written because decodeConditions requires them; an empty
// version object reads back as an empty range.
QJsonObject encodeConditions(const Item::Conditions& c)
{
    QJsonObject object;
    if (c.minMacOS)
        object.insert(QStringLiteral("min_macos"), c.minMacOS->description());
    if (c.maxMacOS)
        object.insert(QStringLiteral("max_macos"), c.maxMacOS->description());
    object.insert(QStringLiteral("products"),
                  QJsonObject{{QStringLiteral("current_app"), stringArray(c.products.currentApp)},
                              {QStringLiteral("not_current_app"), stringArray(c.products.notCurrentApp)},
                              {QStringLiteral("not_installed"), stringArray(c.products.notInstalled)},
                              {QStringLiteral("any_installed"), stringArray(c.products.anyInstalled)}});
    QJsonObject version;
    if (c.version.min)
        version.insert(QStringLiteral("min"), c.version.min->description());
    if (c.version.max)
        version.insert(QStringLiteral("max"), c.version.max->description());
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("mutually_exclusive_with"), stringArray(c.mutuallyExclusiveWith));
    if (c.expires)
        object.insert(QStringLiteral("expires"), c.expires->description());
    if (c.notBefore)
        object.insert(QStringLiteral("not_before"), c.notBefore->description());
    object.insert(QStringLiteral("feature_signals_any"), stringArray(c.featureSignalsAny));
    object.insert(QStringLiteral("feature_signals_all"), stringArray(c.featureSignalsAll));
    object.insert(QStringLiteral("feature_signals_none"), stringArray(c.featureSignalsNone));
    object.insert(QStringLiteral("shared_feature_signals_any"), stringArray(c.sharedFeatureSignalsAny));
    object.insert(QStringLiteral("shared_feature_signals_all"), stringArray(c.sharedFeatureSignalsAll));
    object.insert(QStringLiteral("shared_feature_signals_none"), stringArray(c.sharedFeatureSignalsNone));
    return object;
}

QJsonObject encodeDisplay(const Item::Display& d)
{
    QJsonArray triggers;
    for (Item::Trigger trigger : d.triggers)
        triggers.append(rawValue(trigger));
    QJsonObject adjustments;
    for (const auto& [key, value] : d.priorityAdjustments)
        adjustments.insert(key, value);
    // The required display keys are written unconditionally, the three optional limits only when
    // set, matching decodeDisplay.
    QJsonObject object{{QStringLiteral("max_impressions"), d.maxImpressions},
                       {QStringLiteral("min_days_between_impressions"), d.minDaysBetweenImpressions},
                       {QStringLiteral("triggers"), triggers},
                       {QStringLiteral("priority"), d.priority},
                       {QStringLiteral("priority_adjustments"), adjustments}};
    if (d.minWidth)
        object.insert(QStringLiteral("min_width"), *d.minWidth);
    if (d.minHeight)
        object.insert(QStringLiteral("min_height"), *d.minHeight);
    if (d.rolloutDays)
        object.insert(QStringLiteral("rollout_days"), *d.rolloutDays);
    return object;
}

// Runs the throwing decode body and returns either its value or the first DecodingError it raised,
// so no partly built value escapes.
template <typename T> Decoded<T> catchDecoding(auto&& body)
{
    try {
        return body();
    } catch (const DecodingError& error) {
        return error;
    }
}

} // namespace

QString rawValue(JsonNewsItem::Category category)
{
    switch (category) {
    case Item::Category::news:
        return QStringLiteral("news");
    case Item::Category::crossSell:
        return QStringLiteral("cross_sell");
    case Item::Category::upgrade:
        return QStringLiteral("upgrade");
    }
    // Reached only for a value outside the three listed categories, giving an empty string.
    return {};
}

qint64 JsonNewsItem::Display::adjustedPriority(const QString& bundleID) const
{
    // Only the first reference whose resolved products contain bundleID counts. For priority 10
    // with adjustments a:+5 then b:-3, and the bundle matched only by b, the result is 7; with no
    // match it stays 10.
    for (const auto& [reference, adjustment] : priorityAdjustments) {
        if (!resolveProductReferences({reference}).contains(bundleID))
            continue;
        // Feed values are outside input; an extreme sum saturates instead of overflowing.
        qint64 sum = 0;
        // On overflow the sign of the adjustment picks the bound: a priority of the maximum minus
        // 2 plus 5 gives the maximum, not a wrapped negative.
        if (__builtin_add_overflow(priority, adjustment, &sum))
            return adjustment > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return sum;
    }
    return priority;
}

JsonNewsItem JsonNewsItem::decode(const JsonDecoder& d)
{
    // Keys are read in this order, so when several are wrong the error reported is the earliest
    // here: a missing title is reported before a bad category.
    JsonNewsItem item;
    item.id = d.key(QStringLiteral("id")).toString();
    item.title = d.key(QStringLiteral("title")).toString();
    item.body = d.key(QStringLiteral("body")).toString();
    item.url = d.key(QStringLiteral("url")).toString();
    item.channel = decodeChannels(d.key(QStringLiteral("channel")));
    item.category = decodeCategory(d.key(QStringLiteral("category")));
    item.requiresInternetConnection = optionalFlag(d);
    item.conditions = decodeConditions(d.key(QStringLiteral("conditions")));
    item.display = decodeDisplay(d.key(QStringLiteral("display")));
    return item;
}

QJsonObject JsonNewsItem::encode() const
{
    // requires_internet_connection is always written, even when false, and optionalFlag reads it
    // back unchanged.
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("body"), body},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("channel"), channelArray(channel)},
                       {QStringLiteral("category"), rawValue(category)},
                       {QStringLiteral("conditions"), encodeConditions(conditions)},
                       {QStringLiteral("display"), encodeDisplay(display)},
                       {QStringLiteral("requires_internet_connection"), requiresInternetConnection}};
}

JsonTestGroup JsonTestGroup::decode(const JsonDecoder& d)
{
    JsonTestGroup group;
    group.id = d.key(QStringLiteral("id")).toString();
    group.name = d.key(QStringLiteral("name")).toString();
    group.category = decodeCategory(d.key(QStringLiteral("category")));
    group.requiresInternetConnection = optionalFlag(d);
    group.conditions = decodeConditions(d.key(QStringLiteral("conditions")));
    group.display = decodeDisplay(d.key(QStringLiteral("display")));
    // Every variant needs id, title, body, url and channel; one bad variant fails the group and
    // with it the whole feed.
    for (const JsonDecoder& element : d.key(QStringLiteral("variants")).elements()) {
        Variant variant;
        variant.id = element.key(QStringLiteral("id")).toString();
        variant.title = element.key(QStringLiteral("title")).toString();
        variant.body = element.key(QStringLiteral("body")).toString();
        variant.url = element.key(QStringLiteral("url")).toString();
        variant.channel = decodeChannels(element.key(QStringLiteral("channel")));
        group.variants.append(variant);
    }
    return group;
}

QJsonObject JsonTestGroup::encode() const
{
    QJsonArray variantArray;
    // Variants are written with their own ids, which decode reads back.
    for (const Variant& v : variants) {
        variantArray.append(QJsonObject{{QStringLiteral("id"), v.id},
                                        {QStringLiteral("title"), v.title},
                                        {QStringLiteral("body"), v.body},
                                        {QStringLiteral("url"), v.url},
                                        {QStringLiteral("channel"), channelArray(v.channel)}});
    }
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("category"), rawValue(category)},
                       {QStringLiteral("conditions"), encodeConditions(conditions)},
                       {QStringLiteral("display"), encodeDisplay(display)},
                       {QStringLiteral("variants"), variantArray},
                       {QStringLiteral("requires_internet_connection"), requiresInternetConnection}};
}

// The item takes the group's id, not the variant's, so every variant of a group yields items with
// the same id.
JsonNewsItem makeItem(const JsonTestGroup::Variant& variant, const JsonTestGroup& group)
{
    JsonNewsItem item;
    item.id = group.id;
    item.title = variant.title;
    item.body = variant.body;
    item.url = variant.url;
    item.channel = variant.channel;
    item.category = group.category;
    item.requiresInternetConnection = group.requiresInternetConnection;
    item.conditions = group.conditions;
    item.display = group.display;
    return item;
}

Decoded<JsonNewsFeed> JsonNewsFeed::decode(const QByteArray& bytes)
{
    const Decoded<QJsonValue> parsed = parseJsonBytes(bytes);
    // A syntax error returns before any decoder runs, so its path stays empty.
    if (const auto* error = std::get_if<DecodingError>(&parsed))
        return *error;
    return catchDecoding<JsonNewsFeed>([&] {
        const JsonDecoder root(std::get<QJsonValue>(parsed), {});
        JsonNewsFeed feed;
        // spec_version is read first, and any value other than 1 fails at its path: 2 is described
        // as "spec_version: unsupported spec_version 2, expected 1".
        const JsonDecoder specVersion = root.key(QStringLiteral("spec_version"));
        feed.specVersion = specVersion.toInt64();
        if (feed.specVersion != 1)
            specVersion.fail(DecodingError::Kind::dataCorrupted, u"unsupported spec_version " +
                                                                     QString::number(feed.specVersion) +
                                                                     u", expected 1");
        // database_date, cancelled_items and test_groups are optional; items is required and may
        // be an empty array.
        feed.databaseDate = optionalValue<JsonDateOnly>(root, "database_date");
        for (const JsonDecoder& element : root.key(QStringLiteral("items")).elements())
            feed.items.append(JsonNewsItem::decode(element));
        feed.cancelledItems = optionalStrings(root, "cancelled_items");
        // An absent or null test_groups leaves the list empty; a present value must be an array.
        if (const auto groups = root.optionalKey(QStringLiteral("test_groups"))) {
            for (const JsonDecoder& element : groups->elements())
                feed.testGroups.append(JsonTestGroup::decode(element));
        }
        return feed;
    });
}

QJsonObject JsonNewsFeed::encode() const
{
    // cancelled_items and test_groups are written even when empty, and decode accepts empty arrays
    // for both.
    QJsonObject object{{QStringLiteral("spec_version"), specVersion}};
    if (databaseDate)
        object.insert(QStringLiteral("database_date"), databaseDate->description());
    QJsonArray itemArray;
    for (const JsonNewsItem& item : items)
        itemArray.append(item.encode());
    object.insert(QStringLiteral("items"), itemArray);
    object.insert(QStringLiteral("cancelled_items"), stringArray(cancelledItems));
    QJsonArray groupArray;
    for (const JsonTestGroup& group : testGroups)
        groupArray.append(group.encode());
    object.insert(QStringLiteral("test_groups"), groupArray);
    return object;
}

QByteArray JsonNewsFeed::encodedBytes() const
{
    // Indented output; whitespace does not matter to the JSON parser, so decode reads it the same.
    return QJsonDocument(encode()).toJson(QJsonDocument::Indented);
}

std::optional<JsonNewsFeed> decodeNewsFeed(const QByteArray& bytes)
{
    // The DecodingError is dropped here; callers that need the reason call JsonNewsFeed::decode
    // directly.
    Decoded<JsonNewsFeed> decoded = JsonNewsFeed::decode(bytes);
    if (auto* feed = std::get_if<JsonNewsFeed>(&decoded))
        return std::move(*feed);
    return std::nullopt;
}

} // namespace corvantis
