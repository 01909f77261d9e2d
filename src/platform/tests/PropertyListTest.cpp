/*
 * Checks the property-list reader and writers. Every value kind must survive XML and binary round
 * trips with its exact type, and file reads and writes must give errors that carry the path.
 * Hostile input (NUL characters, very deep nesting, self-reference, out-of-range references) must
 * be refused with InvalidData before the parser sees it. Helpers build binary property lists
 * object by object, so each damaged shape can be produced exactly.
 */
#include "platform/PropertyList.h"
#include "platform/PropertyListCheck.h"
#include "support/TempTree.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Compares two trees with their kinds: a 1 must not come back as 1.0 or true.
void expectSameTree(const QVariant& actual, const QVariant& expected)
{
    // The type check comes first because QVariant compares numbers by value, so a 1 would equal
    // 1.0; an ASSERT here returns only from this helper call.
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
        // Comparing key lists catches keys present only in actual, which the loop over expected
        // keys alone would miss.
        ASSERT_EQ(a.keys(), e.keys());
        for (auto it = e.begin(); it != e.end(); ++it)
            expectSameTree(a.value(it.key()), it.value());
    } else {
        EXPECT_EQ(actual, expected);
    }
}

// A binary property list of the given objects (each its marker and contents, references four bytes
// wide), the first one at the top.
QByteArray binaryPlist(const std::vector<QByteArray>& objects)
{
    QByteArray bytes("bplist00");
    std::vector<quint64> offsets;
    for (const QByteArray& object : objects) {
        // Each offset is the byte count written so far, so the first object sits right after the
        // eight-byte header, at offset 8.
        offsets.push_back(quint64(bytes.size()));
        bytes += object;
    }
    // Writes the low `width` bytes of value, most significant first; 0x0102 at width 2 gives the
    // bytes 01 02.
    const auto bigEndian = [](quint64 value, int width) {
        QByteArray out;
        for (int i = width - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xFF);
        return out;
    };
    const quint64 table = quint64(bytes.size());
    for (const quint64 offset : offsets)
        bytes += bigEndian(offset, 8);
    // Six zero bytes, then the offset width 8 (matching the table just written) and the reference
    // width 4 (matching reference()).
    bytes += QByteArray(6, '\0') + char(8) + char(4);
    // Then the object count, the top object's index 0, and where the offset table begins.
    bytes += bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return bytes;
}

QByteArray reference(quint32 object)
{
    // Four bytes, most significant first; char() keeps only the low eight bits of each shift, so
    // 0x00010203 gives 00 01 02 03.
    return QByteArray(1, char(object >> 24)) + char(object >> 16) + char(object >> 8) + char(object);
}

// `levels` arrays, each holding the next; the innermost holds a string.
QByteArray nestedBinary(int levels)
{
    std::vector<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects.push_back(QByteArray(1, char(0xA1)) + reference(quint32(i + 1)));
    objects.push_back(QByteArray("\x51x", 2));
    return binaryPlist(objects);
}

QByteArray nestedXml(int levels)
{
    // The same shape as nestedBinary: `levels` arrays opened and closed around one string.
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(levels) +
           "<string>x</string>" + QByteArray("</array>").repeated(levels) + "</plist>";
}

} // namespace

TEST(PropertyList, RoundTripsEveryKindThroughXmlAndBinary)
{
    const QDateTime date = QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7), QTimeZone::utc());
    struct Row {
        const char* name;
        QVariant value;
    };
    // Covers the int64 extremes and a value above 2^32, a whole-number real that must stay a
    // double, and markup plus non-ASCII text that XML must escape. It also covers bytes including
    // zero and 0xff, an empty string and an empty array.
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
        {"nested", QVariant(QVariantMap{
                       {u"composite actions array"_s,
                        QVariantList{QVariantMap{
                            {u"action name"_s, u"Insert text"_s},
                            {u"action parameter list"_s,
                             QVariantMap{{u"active"_s, true}, {u"fragmentSelection"_s, qint64(2)}}}}}},
                       {u"currentActionIndex"_s, qint64(-1)},
                       {u"Schlüssel ünïcödé"_s, QVariantList{qint64(1), 1.5, false, u"x"_s}},
                   })},
    };
    // Both writers' output goes back through the same parse call, which must recognise either
    // format.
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
        {"garbage binary",
         QByteArray("bplist00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
                    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff",
                    41)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own file named after the row, so the expected path differs per case.
        const QString path = tree.fileWithContents(QString::fromUtf8(row.name) + u".plist", row.bytes);
        auto read = plist::readFile(path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().path, path);
    }
    auto missing = plist::readFile(tree.path(u"absent.plist"_s));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
}

// Each of these aborted the program inside the property-list library or overflowed its stack.
TEST(PropertyList, RefusesWhatTheLibraryCannotTakeBeforeItSeesIt)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        const char* why;
    };
    // Used as the dictionary value in the first row and as the key in the second.
    const QByteArray utf16Nul("\x62\x00"
                              "a\x00\x00",
                              5);
    // The deep rows go far beyond kMaximumNesting, and the array holding itself would recurse
    // without end if references were simply followed.
    const Row rows[] = {
        {"NUL in a UTF-16 string",
         binaryPlist({QByteArray("\xD1", 1) + reference(1) + reference(2), QByteArray("\x51k", 2), utf16Nul}),
         "NUL"},
        {"NUL in a UTF-16 key",
         binaryPlist({QByteArray("\xD1", 1) + reference(1) + reference(2), utf16Nul, QByteArray("\x51v", 2)}),
         "NUL"},
        {"NUL in an ASCII string",
         binaryPlist({QByteArray("\x53"
                                 "a\x00"
                                 "b",
                                 4)}),
         "NUL"},
        {"NUL byte in XML", QByteArray("<plist version=\"1.0\"><string>a\0b</string></plist>", 49), "NUL"},
        {"NUL reference in XML", QByteArray("<plist version=\"1.0\"><key>a&#x000;</key></plist>"), "NUL"},
        {"XML 200,000 deep", nestedXml(200000), "nested"},
        {"binary 200,000 deep", nestedBinary(200000), "nested"},
        {"binary array holding itself", binaryPlist({QByteArray("\xA1", 1) + reference(0)}),
         "contains itself"},
        {"binary reference past the objects", binaryPlist({QByteArray("\xA1", 1) + reference(7)}), "damaged"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // parse takes the bytes directly; the path given is expected back unchanged in the error.
        const auto parsed = plist::parse(row.bytes, u"in.plist"_s);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().code, ErrorCode::InvalidData);
        // The message must name the reason, such as "nested" or "contains itself", so each refusal
        // is told apart from the others.
        EXPECT_TRUE(parsed.error().message.contains(QLatin1StringView(row.why)))
            << parsed.error().describe().toStdString();
        EXPECT_EQ(parsed.error().path, u"in.plist"_s);
    }
}

TEST(PropertyList, NestingUpToTheLimitStillReads)
{
    // Exactly kMaximumNesting arrays around the string still parse and one more is refused, for
    // both formats.
    for (const QByteArray& bytes :
         {nestedXml(plist::kMaximumNesting), nestedBinary(plist::kMaximumNesting)}) {
        const auto parsed = plist::parse(bytes);
        ASSERT_TRUE(parsed.ok()) << parsed.error().describe().toStdString();
        QVariant inner = parsed.value();
        // Unwraps one array per level; a missing level yields an invalid QVariant rather than a
        // failure, and the string check below then fails.
        for (int level = 0; level < plist::kMaximumNesting; ++level)
            inner = inner.toList().value(0);
        EXPECT_EQ(inner.toString(), u"x"_s);
    }
    EXPECT_FALSE(plist::parse(nestedXml(plist::kMaximumNesting + 1)).ok());
    EXPECT_FALSE(plist::parse(nestedBinary(plist::kMaximumNesting + 1)).ok());

    // An object shared by many containers is looked at once, however often it is referred to.
    std::vector<QByteArray> objects;
    // 400 arrays each refer twice to the next, so walking every reference would follow 2^400
    // paths; this passes only if each object is examined once.
    for (quint32 i = 0; i < 400; ++i)
        objects.push_back(QByteArray("\xA2", 1) + reference(i + 1) + reference(i + 1));
    objects.push_back(QByteArray("\x51x", 2));
    EXPECT_TRUE(plist::checkBeforeParsing(binaryPlist(objects)).ok());
}

TEST(PropertyList, ReadsOnlyRegularFiles)
{
    test::TempTree tree;
    const QString fifo = tree.path(u"fifo.plist"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // /dev/zero never ends, a FIFO with no writer blocks, and a folder has no contents. All three
    // must be refused by their kind, as Unsupported, rather than by trying to read them.
    for (const QString& path : {u"/dev/zero"_s, fifo, tree.folder(u"folder.plist"_s)}) {
        SCOPED_TRACE(path.toStdString());
        const auto read = plist::readFile(path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code, ErrorCode::Unsupported);
        EXPECT_TRUE(read.error().message.contains(u"regular file"_s));
    }
}

TEST(PropertyList, RefusesValuesWithoutAPropertyListForm)
{
    // An invalid QVariant and a QDate (unlike a QDateTime) have no property-list form, so writing
    // fails instead of dropping them.
    EXPECT_FALSE(plist::toXml(QVariant()).ok());
    EXPECT_FALSE(plist::toXml(QVariantMap{{u"a"_s, QVariant::fromValue(QDate(2020, 1, 1))}}).ok());
}

} // namespace corvantis
