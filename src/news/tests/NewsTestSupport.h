/*
 * Shared helpers for the news tests: a minimal valid item as JSON, a compact feed document built
 * around a list of items, and a ready-made JsonNewsItem. The JSON helpers serve parser tests that
 * change one key at a time, while makeTestItem gives presentation and action tests an item whose
 * id also serves as its title and the end of its page address. PrintTo lets gtest print QString
 * values readably in failure messages.
 */
#pragma once

#include "news/JsonNewsFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace corvantis::test {

// The smallest valid item as JSON, for documents that change one key at a time.
inline QJsonObject minimalItemJson(const QString& id = QStringLiteral("item"))
{
    // All four product list keys are present, and each holds an empty array.
    const QJsonObject products{{QStringLiteral("current_app"), QJsonArray()},
                               {QStringLiteral("not_current_app"), QJsonArray()},
                               {QStringLiteral("not_installed"), QJsonArray()},
                               {QStringLiteral("any_installed"), QJsonArray()}};
    const QJsonObject conditions{{QStringLiteral("products"), products},
                                 {QStringLiteral("version"), QJsonObject()},
                                 {QStringLiteral("mutually_exclusive_with"), QJsonArray()}};
    // Sets one impression, no spacing between impressions, a single launch trigger and zero
    // priority.
    const QJsonObject display{{QStringLiteral("max_impressions"), 1},
                              {QStringLiteral("min_days_between_impressions"), 0},
                              {QStringLiteral("triggers"), QJsonArray{QStringLiteral("launch")}},
                              {QStringLiteral("priority"), 0},
                              {QStringLiteral("priority_adjustments"), QJsonObject()}};
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), QStringLiteral("Title")},
                       {QStringLiteral("body"), QStringLiteral("Body")},
                       {QStringLiteral("url"), QStringLiteral("https://example.invalid/news")},
                       {QStringLiteral("channel"), QJsonArray{QStringLiteral("direct")}},
                       {QStringLiteral("category"), QStringLiteral("news")},
                       {QStringLiteral("conditions"), conditions},
                       {QStringLiteral("display"), display}};
}

inline QByteArray feedBytes(const QJsonArray& items, const QString& databaseDate = {})
{
    // spec_version is always 1, and database_date is added only when a non-empty value is given,
    // so the default leaves the key out.
    QJsonObject root{{QStringLiteral("spec_version"), 1}, {QStringLiteral("items"), items}};
    if (!databaseDate.isEmpty())
        root.insert(QStringLiteral("database_date"), databaseDate);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// An item eligible in every context for a direct build with no stores: one launch trigger.
inline JsonNewsItem makeTestItem(const QString& id)
{
    JsonNewsItem item;
    item.id = id;
    item.title = id;
    // The page address ends with the id, which the presentation tests rely on when they check
    // loaded addresses.
    item.url = QStringLiteral("https://example.invalid/") + id;
    item.channel = {NewsChannel::direct};
    item.display.maxImpressions = 1;
    item.display.triggers = {NewsTrigger::launch};
    return item;
}

} // namespace corvantis::test

// PrintTo is placed in Qt's namespace so that gtest's argument-dependent lookup finds it for
// QString, and it prints the value in double quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}
QT_END_NAMESPACE
