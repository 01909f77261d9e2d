/*
 * Reads a JSON array of rows, each naming an action with its word-list key, optional English words
 * and weight, into two hashes keyed by action name. The word list goes through the translation
 * lookup and is split at commas and trimmed before it is stored. Any failure to open or parse
 * prints one line to stderr and returns before inserting anything, so both hashes stay empty.
 * shared() builds one instance from the shipped table on first call; the path constructor is there
 * so other tables can be read.
 */
#include "commandwindow/ActionListHelper.h"

#include "platform/Resources.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace corvantis {

namespace {

// Relative to the resource directory; the error messages print this name even when another path
// was given.
const QString kTableName = QStringLiteral("commandwindow/actionSearchTerms.json");

// The translation of a word list, found by its English key. The English value may differ from the key,
// where the key carries a slip that translations were made against.
QString localizedSearchTerms(const QString& key, const QString& english)
{
    // translate takes a C string, so the UTF-8 bytes must outlive the call.
    const QByteArray keyBytes = key.toUtf8();
    //: additional search terms
    const QString translated = QCoreApplication::translate("ActionListHelper", keyBytes.constData());
    // translate answers its source text when there is no translation, so equality with the key
    // means none was found and the English words are used instead.
    return translated == key ? english : translated;
}

} // namespace

ActionListHelper::ActionListHelper()
{
    load(resourcePath(kTableName));
}

ActionListHelper::ActionListHelper(const QString& tablePath)
{
    load(tablePath);
}

const ActionListHelper& ActionListHelper::shared()
{
    // A function-local static is built on the first call only, and C++11 makes that first build
    // safe across threads; being const, the setters cannot reach it.
    static const ActionListHelper helper;
    return helper;
}

void ActionListHelper::load(const QString& tablePath)
{
    QFile file(tablePath);
    if (tablePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "The action search table %s cannot be read.\n", qUtf8Printable(kTableName));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        std::fprintf(stderr, "The action search table %s is not a JSON array.\n", qUtf8Printable(kTableName));
        return;
    }
    for (const QJsonValue& value : document.array()) {
        // A non-object element becomes an empty object and is then dropped by the empty-name
        // check.
        const QJsonObject row = value.toObject();
        const QString name = row.value(QStringLiteral("name")).toString();
        // A later row with a name already seen replaces that name's words and weight in both
        // hashes.
        if (name.isEmpty())
            continue;
        const QString key = row.value(QStringLiteral("terms")).toString();
        // If there is no string "english", the key itself is the English text.
        const QString english = row.value(QStringLiteral("english")).toString(key);
        m_nameToAdditionalSearchTerms.insert(
            name, trimmedCommaSeparatedComponents(localizedSearchTerms(key, english)));
        // A missing or non-numeric weight stores 0.0, so every named row counts toward isEmpty().
        m_nameToIntrinsicSearchValue.insert(name, row.value(QStringLiteral("weight")).toDouble(0.0));
    }
}

} // namespace corvantis
