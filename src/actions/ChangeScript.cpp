/*
 * Converts change scripts and filter scripts between their struct form, their property-list form,
 * and compact JSON bytes. Reading the property-list form back checks each entry and refuses the
 * whole list if any known entry is malformed. The append functions build one step's JSON element
 * in a thread-local scratch string. They then open the stored array for that element and copy the
 * element in one piece. This way the existing stored bytes are never parsed. The hand-written JSON
 * follows one fixed key spelling and escaping rule, so it matches what the property-list
 * converters would give once encoded.
 */
#include "actions/ChangeScript.h"

#include "actions/ParameterNumbers.h"

#include <charconv>
#include <iterator>
#include <string>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The key spellings shared by the property-list writer and reader; the JSON writer spells the same
// keys as literals.
const QString kRangeKey = u"range"_s;
const QString kDeletionRangeKey = u"deletionRange"_s;
const QString kScriptPositionKey = u"position"_s;
const QString kExclusionRangeKey = u"exclusionRange"_s;

// A range is stored as a two-element list [location, length].
QVariantList rangeVariant(qint64 location, qint64 length)
{
    return QVariantList{location, length};
}

// Every entry becomes a one-key map, which the reader relies on when it rejects maps of any other
// size.
QVariantMap entryVariant(const ChangeScriptEntry& entry)
{
    switch (entry.kind) {
    case ChangeScriptEntry::Kind::Range:
        return {{kRangeKey, rangeVariant(entry.location, entry.length)}};
    case ChangeScriptEntry::Kind::DeletionRange:
        return {{kDeletionRangeKey, rangeVariant(entry.location, entry.length)}};
    case ChangeScriptEntry::Kind::Position:
        return {{kScriptPositionKey, entry.location}};
    case ChangeScriptEntry::Kind::ExclusionRange:
        return {{kExclusionRangeKey, rangeVariant(entry.location, entry.length)}};
    }
    // Not reached for the four declared kinds; it keeps the compiler satisfied for an out-of-range
    // enum value.
    return {};
}

// Accepts only integer-typed variants, plus a double when exactInteger yields a value for it. Text
// such as "3" is refused rather than converted.
std::optional<qint64> integerOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toLongLong();
    case QMetaType::Double:
        // This lets JSON-decoded numbers, which may arrive as doubles, read back as integers
        // without silent rounding.
        return exactInteger(value.toDouble());
    default:
        return std::nullopt;
    }
}

// Needs a list of exactly two integers, so [1, 2, 3] or [1, "2"] give no range.
std::optional<std::pair<qint64, qint64>> rangeOf(const QVariant& value)
{
    const QVariantList pair = value.toList();
    if (value.typeId() != QMetaType::QVariantList || pair.size() != 2)
        return std::nullopt;
    const auto location = integerOf(pair.at(0));
    const auto length = integerOf(pair.at(1));
    if (!location || !length)
        return std::nullopt;
    return std::pair{*location, *length};
}

// The JSON writer's own escaping, so these bytes equal the generic encoder's.
void appendJsonString(std::string& out, const QString& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    auto appendEscape = [&out](char16_t unit) {
        out += "\\u";
        out += kHex[(unit >> 12) & 0xf];
        out += kHex[(unit >> 8) & 0xf];
        out += kHex[(unit >> 4) & 0xf];
        out += kHex[unit & 0xf];
    };
    out += '"';
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        // Runs of printable ASCII, nearly all of a name, are copied in one piece.
        qsizetype run = i;
        while (run < size && data[run].unicode() >= 0x20 && data[run].unicode() < 0x80 && data[run] != u'"' &&
               data[run] != u'\\')
            ++run;
        if (run > i) {
            const std::size_t at = out.size();
            // Growing once and writing through a pointer avoids one append per character.
            out.resize(at + std::size_t(run - i));
            char* plain = out.data() + at;
            for (; i < run; ++i)
                *plain++ = char(data[i].unicode());
            // The text ended inside the run, so there is nothing left to encode.
            if (i >= size)
                break;
        }
        const char16_t unit = data[i].unicode();
        if (unit < 0x80) {
            switch (unit) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                if (unit < 0x20)
                    appendEscape(unit);
                else
                    out += char(unit);
            }
        } else if (unit < 0x800) {
            // Two-byte UTF-8: e.g. U+00E9 becomes the bytes 0xC3 0xA9.
            out += char(0xc0 | (unit >> 6));
            out += char(0x80 | (unit & 0x3f));
        } else if (QChar::isSurrogate(unit)) {
            // A valid surrogate pair is encoded as one four-byte UTF-8 sequence for the combined
            // code point, and both units are consumed.
            if (QChar::isHighSurrogate(unit) && i + 1 < size && data[i + 1].isLowSurrogate()) {
                const char32_t codePoint = QChar::surrogateToUcs4(unit, data[i + 1].unicode());
                ++i;
                out += char(0xf0 | (codePoint >> 18));
                out += char(0x80 | ((codePoint >> 12) & 0x3f));
                out += char(0x80 | ((codePoint >> 6) & 0x3f));
                out += char(0x80 | (codePoint & 0x3f));
            } else {
                appendEscape(unit);
            }
        } else {
            // Three-byte UTF-8 for the remaining units from U+0800 to U+FFFF outside the surrogate
            // block.
            out += char(0xe0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3f));
            out += char(0x80 | (unit & 0x3f));
        }
    }
    out += '"';
}

void appendNumber(std::string& out, qint64 value)
{
    // 24 characters hold any qint64, since the longest is 19 digits plus a minus sign.
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, written.ptr);
}

void appendRange(std::string& out, const char* key, qint64 location, qint64 length)
{
    out += "{\"";
    out += key;
    out += "\":[";
    appendNumber(out, location);
    out += ',';
    appendNumber(out, length);
    out += "]}";
}

// `leadingComma` is true when entries follow something already written, such as the name entry of
// a stored step; it is false for a script standing alone.
void appendEntries(std::string& out, const ChangeScript& script, bool leadingComma)
{
    for (const ChangeScriptEntry& entry : script) {
        if (leadingComma)
            out += ',';
        leadingComma = true;
        switch (entry.kind) {
        case ChangeScriptEntry::Kind::Range:
            appendRange(out, "range", entry.location, entry.length);
            break;
        case ChangeScriptEntry::Kind::DeletionRange:
            appendRange(out, "deletionRange", entry.location, entry.length);
            break;
        case ChangeScriptEntry::Kind::ExclusionRange:
            appendRange(out, "exclusionRange", entry.location, entry.length);
            break;
        case ChangeScriptEntry::Kind::Position:
            out += "{\"position\":";
            appendNumber(out, entry.location);
            out += '}';
            break;
        }
    }
}

void appendBool(std::string& out, bool value)
{
    out += value ? "true" : "false";
}

// One filter condition line becomes a JSON array of its range and filterPassed marks, in stored
// order.
void appendFilterLine(std::string& out, const std::vector<FilterLineEntry>& line)
{
    out += '[';
    bool first = true;
    for (const FilterLineEntry& entry : line) {
        if (!first)
            out += ',';
        first = false;
        if (entry.kind == FilterLineEntry::Kind::Range) {
            appendRange(out, "range", entry.location, entry.length);
        } else {
            out += "{\"filterPassed\":";
            appendBool(out, entry.passed);
            out += '}';
        }
    }
    out += ']';
}

// Each entry gets a leading comma because a name entry always precedes it.
void appendFilterEntries(std::string& out, const FilterScript& script)
{
    for (const FilterScript::Entry& entry : script.entries) {
        out += ',';
        switch (entry.kind) {
        // The single Lines entry carries every line of the script at that position in the entry
        // order.
        case FilterScript::Entry::Kind::Lines: {
            out += "{\"lines\":[";
            bool first = true;
            for (const auto& line : script.lines) {
                if (!first)
                    out += ',';
                first = false;
                appendFilterLine(out, line);
            }
            out += "]}";
            break;
        }
        case FilterScript::Entry::Kind::GlobalFilterPassed:
            out += "{\"globalFilterPassed\":";
            appendBool(out, entry.value);
            out += '}';
            break;
        case FilterScript::Entry::Kind::FilterFailedBecauseNotFolder:
            out += "{\"filterFailedBecauseNotFolder\":";
            appendBool(out, entry.value);
            out += '}';
            break;
        case FilterScript::Entry::Kind::FilterFailedBecauseNotFile:
            out += "{\"filterFailedBecauseNotFile\":";
            appendBool(out, entry.value);
            out += '}';
            break;
        }
    }
}

// Opens the stored array for one more element of `elementSize` bytes: "[a,b]" becomes "[a,b," and
// "" or "[]" becomes "[". An array that grows keeps the byte array's own growth policy.
void openForAppend(QByteArray& storedJson, std::size_t elementSize)
{
    if (storedJson.size() < 2 || !storedJson.startsWith('[') || !storedJson.endsWith(']')) {
        // Keeps the capacity of a buffer the caller reuses.
        storedJson.resize(0);
        storedJson.reserve(qsizetype(elementSize) + 1);
        storedJson += '[';
        return;
    }
    // Removing ']' from "[]" leaves "[", whose size of 1 means no comma is needed before the first
    // element.
    storedJson.chop(1);
    if (storedJson.size() > 1)
        storedJson += ',';
}

// One element is written into this buffer first and then appended in one piece: far fewer
// reallocations of the stored bytes than many small appends.
std::string& scratch()
{
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

void appendScratch(QByteArray& storedJson, const std::string& element)
{
    storedJson.append(element.data(), qsizetype(element.size()));
}

// The name entry always comes first in a stored step, ahead of the script's own marks.
void appendNameEntry(std::string& out, const QString& name)
{
    out += "{\"name\":";
    appendJsonString(out, name);
    out += '}';
}

} // namespace

// One map per entry, in script order.
QVariantList changeScriptToVariant(const ChangeScript& script)
{
    QVariantList list;
    list.reserve(qsizetype(script.size()));
    for (const ChangeScriptEntry& entry : script)
        list.append(entryVariant(entry));
    return list;
}

// Follows the same entry order and key spellings as appendFilterEntries, so both forms describe
// the same script.
QVariantList filterScriptToVariant(const FilterScript& script)
{
    QVariantList list;
    for (const FilterScript::Entry& entry : script.entries) {
        switch (entry.kind) {
        case FilterScript::Entry::Kind::Lines: {
            QVariantList lines;
            for (const auto& line : script.lines) {
                QVariantList entries;
                for (const FilterLineEntry& lineEntry : line) {
                    if (lineEntry.kind == FilterLineEntry::Kind::Range)
                        entries.append(
                            QVariantMap{{kRangeKey, rangeVariant(lineEntry.location, lineEntry.length)}});
                    else
                        entries.append(QVariantMap{{u"filterPassed"_s, lineEntry.passed}});
                }
                lines.append(QVariant(entries));
            }
            list.append(QVariantMap{{u"lines"_s, lines}});
            break;
        }
        case FilterScript::Entry::Kind::GlobalFilterPassed:
            list.append(QVariantMap{{u"globalFilterPassed"_s, entry.value}});
            break;
        case FilterScript::Entry::Kind::FilterFailedBecauseNotFolder:
            list.append(QVariantMap{{u"filterFailedBecauseNotFolder"_s, entry.value}});
            break;
        case FilterScript::Entry::Kind::FilterFailedBecauseNotFile:
            list.append(QVariantMap{{u"filterFailedBecauseNotFile"_s, entry.value}});
            break;
        }
    }
    return list;
}

// A list with any malformed known entry gives no script at all, not a partial one. Maps with an
// unknown single key, such as {"name": ...}, are skipped.
std::optional<ChangeScript> changeScriptFromVariant(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    ChangeScript script;
    const QVariantList entries = value.toList();
    for (const QVariant& element : entries) {
        const QVariantMap entry = element.toMap();
        // The map conversion runs first, but a non-map element is still refused by its type, and
        // so is a map with zero or several keys.
        if (element.typeId() != QMetaType::QVariantMap || entry.size() != 1)
            return std::nullopt;
        const QString& key = entry.firstKey();
        const QVariant& payload = entry.first();
        if (key == kScriptPositionKey) {
            const auto location = integerOf(payload);
            if (!location)
                return std::nullopt;
            // A position stores only its location; its length is always 0.
            script.push_back({ChangeScriptEntry::Kind::Position, *location, 0});
            continue;
        }
        ChangeScriptEntry::Kind kind;
        if (key == kRangeKey)
            kind = ChangeScriptEntry::Kind::Range;
        else if (key == kDeletionRangeKey)
            kind = ChangeScriptEntry::Kind::DeletionRange;
        else if (key == kExclusionRangeKey)
            kind = ChangeScriptEntry::Kind::ExclusionRange;
        else
            continue;
        const auto range = rangeOf(payload);
        if (!range)
            return std::nullopt;
        script.push_back({kind, range->first, range->second});
    }
    return script;
}

// The element is "[{name}, marks...]" with one extra "]" that closes the stored array again.
// Building it fully before opening the array lets openForAppend size a fresh buffer for it.
void appendChangeScriptStep(QByteArray& storedJson, const QString& name, const ChangeScript& script)
{
    std::string& element = scratch();
    element += '[';
    appendNameEntry(element, name);
    appendEntries(element, script, true);
    element += "]]";
    openForAppend(storedJson, element.size());
    appendScratch(storedJson, element);
}

// A null script still stores the step, with only its name entry.
void appendFilterScriptStep(QByteArray& storedJson, const QString& name, const FilterScript* script)
{
    std::string& element = scratch();
    element += '[';
    appendNameEntry(element, name);
    if (script)
        appendFilterEntries(element, *script);
    element += "]]";
    openForAppend(storedJson, element.size());
    appendScratch(storedJson, element);
}

// Here the stored element is a bare action index rather than a named script.
void appendChangeScriptSequenceStep(QByteArray& storedJson, qint64 actionIndex)
{
    std::string& element = scratch();
    appendNumber(element, actionIndex);
    element += ']';
    openForAppend(storedJson, element.size());
    appendScratch(storedJson, element);
}

// Copies out of the scratch string, so the result stays valid after the next scratch use.
QByteArray changeScriptJson(const ChangeScript& script)
{
    std::string& out = scratch();
    out += '[';
    appendEntries(out, script, false);
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace corvantis
