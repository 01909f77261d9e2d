#pragma once

#include "news/FeedValues.h"
#include "news/JsonCoding.h"
#include "news/NewsTrigger.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// One news item of the news database.
struct JsonNewsItem {
    using Channel = NewsChannel;
    enum class Category { news, crossSell, upgrade };
    using Trigger = NewsTrigger;

    // Product references (see resolveProductReferences) tested against the running application and
    // the maker's installed applications.
    struct ProductConditions {
        QStringList currentApp;
        QStringList notCurrentApp;
        QStringList notInstalled;
        QStringList anyInstalled;
        friend bool operator==(const ProductConditions&, const ProductConditions&) = default;
    };

    struct VersionRange {
        std::optional<JsonAppVersion> min;
        std::optional<JsonAppVersion> max;
        friend bool operator==(const VersionRange&, const VersionRange&) = default;
    };

    struct Conditions {
        std::optional<JsonMacOSVersionString> minMacOS;
        std::optional<JsonMacOSVersionString> maxMacOS;
        ProductConditions products;
        VersionRange version;
        QStringList mutuallyExclusiveWith;
        std::optional<JsonDateOnly> expires;
        std::optional<JsonDateOnly> notBefore;
        QStringList featureSignalsAny;
        QStringList featureSignalsAll;
        QStringList featureSignalsNone;
        QStringList sharedFeatureSignalsAny;
        QStringList sharedFeatureSignalsAll;
        QStringList sharedFeatureSignalsNone;
        friend bool operator==(const Conditions&, const Conditions&) = default;
    };

    struct Display {
        qint64 maxImpressions = 0;
        qint64 minDaysBetweenImpressions = 0;
        QList<Trigger> triggers;
        qint64 priority = 0;
        // Product reference to adjustment, in the document's key order.
        QList<QPair<QString, qint64>> priorityAdjustments;
        std::optional<qint64> minWidth;
        std::optional<qint64> minHeight;
        std::optional<qint64> rolloutDays;

        // The priority plus the first adjustment whose products include `bundleID` (saturating).
        [[nodiscard]] qint64 adjustedPriority(const QString& bundleID) const;
        friend bool operator==(const Display&, const Display&) = default;
    };

    QString id;
    QString title;
    QString body;
    QString url;
    QList<Channel> channel;
    Category category = Category::news;
    bool requiresInternetConnection = false;
    Conditions conditions;
    Display display;

    friend bool operator==(const JsonNewsItem&, const JsonNewsItem&) = default;

    [[nodiscard]] static JsonNewsItem decode(const JsonDecoder& decoder);
    [[nodiscard]] QJsonObject encode() const;
};

[[nodiscard]] QString rawValue(JsonNewsItem::Category category);

// An A/B test: each installation sees one of its variants, presented as an item of the group.
struct JsonTestGroup {
    struct Variant {
        QString id;
        QString title;
        QString body;
        QString url;
        QList<JsonNewsItem::Channel> channel;
        friend bool operator==(const Variant&, const Variant&) = default;
    };

    QString id;
    QString name;
    JsonNewsItem::Category category = JsonNewsItem::Category::news;
    bool requiresInternetConnection = false;
    JsonNewsItem::Conditions conditions;
    JsonNewsItem::Display display;
    QList<Variant> variants;

    friend bool operator==(const JsonTestGroup&, const JsonTestGroup&) = default;

    [[nodiscard]] static JsonTestGroup decode(const JsonDecoder& decoder);
    [[nodiscard]] QJsonObject encode() const;
};

// The item that presents a variant: the group's identifier, category, conditions and display with the
// variant's texts, page and channels.
[[nodiscard]] JsonNewsItem makeItem(const JsonTestGroup::Variant& variant, const JsonTestGroup& group);

// The news database document.
struct JsonNewsFeed {
    qint64 specVersion = 1;
    std::optional<JsonDateOnly> databaseDate;
    QList<JsonNewsItem> items;
    QStringList cancelledItems;
    QList<JsonTestGroup> testGroups;

    friend bool operator==(const JsonNewsFeed&, const JsonNewsFeed&) = default;

    // Strict: any bad element fails the whole document.
    [[nodiscard]] static Decoded<JsonNewsFeed> decode(const QByteArray& bytes);
    [[nodiscard]] QJsonObject encode() const;
    [[nodiscard]] QByteArray encodedBytes() const;
};

// The feed of `bytes`, or none when they do not decode.
[[nodiscard]] std::optional<JsonNewsFeed> decodeNewsFeed(const QByteArray& bytes);

} // namespace corvantis
