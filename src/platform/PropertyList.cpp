/*
 * Converts between libplist node trees and QVariant trees in both directions, recursively and with
 * a depth limit. Reading checks the bytes first, picks the binary or XML parser and turns the tree
 * into variants. Writing builds a tree from the variant, serializes it as XML or binary and frees
 * it through NodePtr. Integers travel as 64 bits: signed values as their two's complement, and
 * unsigned ones only up to the qint64 maximum, so they read back unchanged.
 */
#include "platform/PropertyList.h"

#include "platform/AtomicFile.h"
#include "platform/PropertyListCheck.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace corvantis::plist {

namespace {

// Seconds from the Unix epoch to the property-list reference date, 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceDateOffset = 978307200;

// Lets a unique_ptr own a libplist tree; plist_free releases the node and everything below it.
struct NodeDeleter {
    void operator()(plist_t node) const
    {
        if (node)
            plist_free(node);
    }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Any failure clears ok, and the caller then discards the whole result. Once ok is false the array
// and dictionary loops stop early, so a partial container is returned but never used.
QVariant toVariant(plist_t node, int depth, bool& ok)
{
    if (!node || depth > kMaximumNesting) {
        ok = false;
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // libplist keeps every integer as 64 unsigned bits; negative numbers arrive as their two's
        // complement, so reading them as signed restores them.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(qint64(value));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        // By length: the copying call aborts the program on a NUL inside the text.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return QVariant(text ? QString::fromUtf8(text, qsizetype(length)) : QString());
    }
    case PLIST_KEY: {
        char* text = nullptr;
        plist_get_key_val(node, &text);
        QString value = text ? QString::fromUtf8(text) : QString();
        std::free(text);
        return QVariant(value);
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Library dates count from the reference date. Seconds 0 with microseconds 1500 give
        // 978307200000 + 1 = 978307200001 ms after the Unix epoch; the leftover 500 microseconds
        // are dropped.
        const qint64 ms = (kReferenceDateOffset + seconds) * 1000 + microseconds / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QByteArray value(bytes ? bytes : "", qsizetype(length));
        std::free(bytes);
        return QVariant(value);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count && ok; ++i)
            list.append(toVariant(plist_array_get_item(node, i), depth + 1, ok));
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (iterator && ok) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            // A null item marks the end of the dictionary; the key fetched along with it is still
            // freed.
            if (!item) {
                std::free(key);
                break;
            }
            // Keys go into a QVariantMap, so a key that repeats keeps the value read last.
            map.insert(QString::fromUtf8(key ? key : ""), toVariant(item, depth + 1, ok));
            std::free(key);
        }
        std::free(iterator);
        return QVariant(map);
    }
    default:
        ok = false;
        return {};
    }
}

// Builds a new libplist tree that the caller owns. On failure it returns null and sets problem to
// the reason, which buildTree puts into its error.
plist_t fromVariant(const QVariant& value, int depth, QString& problem)
{
    if (depth > kMaximumNesting) {
        problem = QStringLiteral("nested too deeply");
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        // -1 goes in as 0xFFFFFFFFFFFFFFFF and comes back as -1 through toVariant's signed read.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong number = value.toULongLong();
        // A value above the qint64 maximum would read back negative, because toVariant reads every
        // integer as signed, so it is refused.
        if (number > qulonglong(std::numeric_limits<qint64>::max())) {
            problem = QStringLiteral("integer too large");
            return nullptr;
        }
        return plist_new_uint(number);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        // Milliseconds since the reference date, split into whole seconds and a remainder in
        // 0..999. C++ division rounds toward zero, so -1500 ms first gives -1 s and -500 ms, which
        // the step below corrects to -2 s and 500 ms.
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kReferenceDateOffset * 1000;
        qint64 seconds = ms / 1000;
        qint64 remainder = ms % 1000;
        if (remainder < 0) {
            remainder += 1000;
            --seconds;
        }
        // The library keeps seconds in 32 bits; dates beyond that range are refused rather than
        // wrapped.
        if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
            problem = QStringLiteral("date out of range");
            return nullptr;
        }
        return plist_new_date(int32_t(seconds), int32_t(remainder * 1000));
    }
    case QMetaType::QStringList:
    // QStringList values convert to lists of string variants and take the same path as plain
    // lists.
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        const QVariantList list = value.toList();
        for (const QVariant& item : list) {
            plist_t child = fromVariant(item, depth + 1, problem);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case QMetaType::QVariantMap:
    // A QVariantHash converts to a QVariantMap, so its entries are written in sorted key order.
    case QMetaType::QVariantHash: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            plist_t child = fromVariant(it.value(), depth + 1, problem);
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    default:
        problem = QStringLiteral("value of type %1 has no property-list form")
                      .arg(QString::fromUtf8(value.metaType().name() ? value.metaType().name() : "invalid"));
        return nullptr;
    }
}

Result<NodePtr> buildTree(const QVariant& value)
{
    QString problem;
    NodePtr root(fromVariant(value, 0, problem));
    if (!root)
        return fail(ErrorCode::InvalidArgument, QStringLiteral("Cannot write property list: ") + problem);
    return root;
}

} // namespace

Result<QVariant> parse(const QByteArray& bytes, const QString& pathForErrors)
{
    if (bytes.isEmpty())
        return fail(ErrorCode::InvalidData, QStringLiteral("Not a property list (empty)"), pathForErrors);
    // The library aborts or overflows its stack on some malformed input: it sees only what passed.
    if (Result<void> checked = checkBeforeParsing(bytes); !checked)
        return Error{checked.error().code, checked.error().message, pathForErrors};
    plist_t raw = nullptr;
    // Binary is recognised by the library and XML by a leading '<' after whitespace. Any other
    // input leaves raw null and is reported as not a property list.
    const bool binary = plist_is_binary(bytes.constData(), uint32_t(bytes.size()));
    if (binary)
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &raw);
    else if (bytes.trimmed().startsWith('<'))
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &raw);
    NodePtr root(raw);
    if (!root)
        return fail(ErrorCode::InvalidData, QStringLiteral("Not a property list"), pathForErrors);
    bool ok = true;
    QVariant value = toVariant(root.get(), 0, ok);
    // A node kind that toVariant does not handle, or nesting past kMaximumNesting, fails the whole
    // parse rather than returning part of it.
    if (!ok)
        return fail(ErrorCode::InvalidData, QStringLiteral("Property list holds an unsupported value"),
                    pathForErrors);
    return value;
}

Result<QVariant> readFile(const QString& path)
{
    // Reads with the same size limit that checkBeforeParsing enforces; the path goes into parse
    // for its error messages.
    const Result<QByteArray> bytes = readRegularFile(path, kMaximumSize);
    if (!bytes)
        return bytes.error();
    return parse(bytes.value(), path);
}

Result<QByteArray> toXml(const QVariant& value)
{
    auto root = buildTree(value);
    if (!root)
        return root.error();
    char* xml = nullptr;
    uint32_t length = 0;
    // The library allocates the XML text; it is copied into the QByteArray and released with the
    // library's own free call.
    plist_to_xml(root.value().get(), &xml, &length);
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

Result<QByteArray> toBinary(const QVariant& value)
{
    auto root = buildTree(value);
    if (!root)
        return root.error();
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.value().get(), &bin, &length);
    QByteArray bytes(bin, qsizetype(length));
    plist_to_bin_free(bin);
    return bytes;
}

Result<void> writeFile(const QString& path, const QVariant& value)
{
    // Files are always written as XML, never binary; a conversion error gets the path added.
    auto xml = toXml(value);
    if (!xml)
        return Error{xml.error().code, xml.error().message, path};
    return writeFileAtomically(path, xml.value());
}

// Bool and the char kinds are not counted, though fromVariant writes the char kinds as integers.
bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace corvantis::plist
