#pragma once

// Small helpers that the files implementing TableData share.

#include "store/SlotColumn.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace corvantis {

// An empty column like `column`: text columns keep their texts as it does.
template <class Column> Column emptyLike(const Column&)
{
    return Column();
}
template <class T> SlotColumn<T> emptyLike(const SlotColumn<T>& column)
{
    return column.emptyLike();
}

// A text value, never null: a null text in a column means no value.
inline QString presentText(QString&& text)
{
    static const QString empty = QStringLiteral("");
    return text.isNull() ? empty : std::move(text);
}

// Where a change script's first step names the item: the script opens so, and the name follows.
inline constexpr QByteArrayView kScriptOpening = R"([[{"name":")";
inline constexpr qsizetype kScriptNameAt = kScriptOpening.size();

// Calls `visit` with the name as UTF-8: the packed characters themselves when they are ASCII.
template <class Visit> auto withUtf8(QLatin1StringView latin1, Visit&& visit)
{
    if (std::all_of(latin1.begin(), latin1.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return visit(QByteArrayView(latin1.data(), latin1.size()));
    return visit(QByteArrayView(latin1.toString().toUtf8()));
}
template <class Visit> auto withUtf8(QStringView text, Visit&& visit)
{
    return visit(QByteArrayView(text.toUtf8()));
}

// The length of the name as UTF-8 when the bytes start with it, else 0; an ASCII name costs no copy.
inline qsizetype utf8PrefixLength(QByteArrayView bytes, const QString& name)
{
    // A UTF-8 form is at least as long as the text in UTF-16 code units.
    if (bytes.size() < name.size())
        return 0;
    qsizetype at = 0;
    for (; at < name.size() && name[at].unicode() < 0x80; ++at) {
        if (bytes[at] != char(name[at].unicode()))
            return 0;
    }
    if (at == name.size())
        return at;
    const QByteArray utf8 = name.toUtf8();
    return bytes.startsWith(utf8) ? utf8.size() : 0;
}

} // namespace corvantis
