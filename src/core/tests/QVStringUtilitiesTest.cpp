/*
 * Checks the string helpers through tables of inputs and expected outputs: JSON encoding and
 * decoding limited to arrays and dictionaries, showing invisible characters as symbols, padding
 * digit runs for natural sorting, sentence case, splitting into UTF-16 code units, nil and
 * path-separator replacement, and finding property lists in the resources folder. The one-argument
 * string functions go through expectEach, which runs every case and tags each failure with its
 * input. The resource test points the resources folder at a temporary tree and passes a null
 * string to setResourcesFolder again after its checks.
 */
#include "core/QVStringUtilities.h"

#include "platform/Resources.h"
#include "support/TempTree.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// One input and the text the operation must return for it.
struct TextCase {
    QString text;
    QString expected;
};

// Uses EXPECT rather than ASSERT, so one failing case does not hide the ones after it;
// SCOPED_TRACE prints the input with each failure.
void expectEach(std::initializer_list<TextCase> cases, QString (*operation)(const QString&))
{
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(operation(c.text), c.expected);
    }
}

} // namespace

TEST(QVStringUtilitiesTest, ChangeScriptsRoundTripThroughCompactJson)
{
    // Mixes a non-ASCII name, a length beyond the 32-bit range, a double, a bool and an empty
    // list, so the round trip must keep every type and value exactly.
    const QVariantList script{QVariantMap{{u"name"_s, u"Été 2021"_s}},
                              QVariantMap{{u"location"_s, qint64(3)},
                                          {u"length"_s, qint64(5000000000)},
                                          {u"ratio"_s, 0.5},
                                          {u"deleted"_s, true}},
                              QVariantList{}};
    // An empty optional means the value was refused.
    const std::optional<QByteArray> json = QVStringUtilities::encodeJSON(script);
    ASSERT_TRUE(json);
    EXPECT_EQ(QVStringUtilities::decodeJSON(*json), QVariant(script));
    // The encoding is compact: no spaces between tokens, while the space inside the string stays.
    EXPECT_EQ(QVStringUtilities::encodeJSON(QVariantMap{{u"a"_s, QVariantList{1, u"b c"_s}}}),
              std::optional<QByteArray>(R"({"a":[1,"b c"]})"));
}

TEST(QVStringUtilitiesTest, EncodingRefusesWhatJsonCannotHold)
{
    // Top-level scalars and the invalid variant are refused because only arrays and dictionaries
    // may be the outer value; date-times and byte arrays have no JSON form; NaN and infinity are
    // refused even when nested inside a map inside a list.
    const QVariant refused[] = {
        QVariant(u"bare text"_s),
        QVariant(qint64(7)),
        QVariant(),
        QVariantList{QDateTime::currentDateTimeUtc()},
        QVariantMap{{u"data"_s, QByteArray("x")}},
        QVariantList{std::nan("")},
        QVariantList{QVariantMap{{u"deep"_s, QVariantList{INFINITY}}}},
    };
    for (const QVariant& value : refused) {
        // typeName() is null for the invalid variant, hence the fallback label.
        SCOPED_TRACE(value.typeName() ? value.typeName() : "invalid");
        EXPECT_FALSE(QVStringUtilities::encodeJSON(value));
    }
}

TEST(QVStringUtilitiesTest, DecodingAcceptsOnlyArraysAndDictionaries)
{
    // Integers come back as qint64, fractions as double and JSON null as a QVariant holding
    // nullptr.
    EXPECT_EQ(
        QVStringUtilities::decodeJSON(R"({"a":[1,2.5,"x",null]})"),
        QVariant(QVariantMap{{u"a"_s, QVariantList{qint64(1), 2.5, u"x"_s, QVariant::fromValue(nullptr)}}}));
    // Refused: empty input, a top-level string or number, a truncated array, a missing value, and
    // leading bytes that are not JSON.
    for (const QByteArray& bad : {QByteArray(""), QByteArray("\"text\""), QByteArray("12"), QByteArray("[1,"),
                                  QByteArray("{\"a\":}"), QByteArray("\xff\xfe[]")}) {
        SCOPED_TRACE(bad.constData());
        EXPECT_FALSE(QVStringUtilities::decodeJSON(bad));
    }
}

TEST(QVStringUtilitiesTest, InvisibleCharactersBecomeVisibleSymbols)
{
    // Tab becomes an arrow, space a middle dot, CR and LF their control pictures, zero-width and
    // control characters a bullet; the no-break space is left as it is.
    expectEach(
        {
            {u"\t  "_s, u"→··"_s},
            {u"a\r\nb"_s, u"a␍␤b"_s},
            {u"zero\u200Bwidth"_s, u"zero‣width"_s},
            {u"\u0001\u0002"_s, u"‣‣"_s},
            {u"no\u00A0break"_s, u"no\u00A0break"_s},
            // A format character outside the Basic Multilingual Plane is one character, so one bullet.
            {u"tag\U000E0041"_s, u"tag‣"_s},
            {u"emoji \U0001F600"_s, u"emoji·\U0001F600"_s},
            {u""_s, u""_s},
        },
        QVStringUtilities::makeInvisiblesVisible);
}

TEST(QVStringUtilitiesTest, NaturalSortKeyPadsEveryDigitRun)
{
    const auto zeros = [](int count) { return QString(count, u'0'); };
    // Each ASCII digit run becomes exactly 32 characters: "a1b22" gives "a", 31 zeros and "1",
    // then "b", 30 zeros and "22". Runs above 2147483647 are clamped to it (10 digits plus 22
    // zeros), and leading zeros are dropped before padding.
    expectEach(
        {
            {u"no digits"_s, u"no digits"_s},
            {u""_s, u""_s},
            {u"a1b22"_s, u"a"_s + zeros(31) + u"1b"_s + zeros(30) + u"22"_s},
            {u"999999999999"_s, zeros(22) + u"2147483647"_s},
            {u"2147483648"_s, zeros(22) + u"2147483647"_s},
            {u"x0000000000000000000000000000000000000007"_s, u"x"_s + zeros(31) + u"7"_s},
            // Only the ASCII digits count: Arabic-Indic digits are ordinary characters.
            {u"\u0661\u0662"_s, u"\u0661\u0662"_s},
        },
        QVStringUtilities::expandNumberBlocks);
    // "7" and "0007" give the same key, so they sort together.
    EXPECT_EQ(QVStringUtilities::expandNumberBlocks(u"IMG7b"_s),
              QVStringUtilities::expandNumberBlocks(u"IMG0007b"_s));
    // Padded, 9 sorts before 10; compared as plain text, "IMG10" would come first.
    EXPECT_LT(QVStringUtilities::expandNumberBlocks(u"IMG9"_s),
              QVStringUtilities::expandNumberBlocks(u"IMG10"_s));
}

TEST(QVStringUtilitiesTest, SentenceCaseUpperCasesOnlyTheFirstUnit)
{
    EXPECT_EQ(QVStringUtilities::sentenceCase(u"hELLO wORLD"_s), u"Hello world"_s);
    EXPECT_EQ(QVStringUtilities::sentenceCase(u""_s), u""_s);
    // A null string stays null rather than becoming empty.
    EXPECT_TRUE(QVStringUtilities::sentenceCase(QString()).isNull());
    // ß upper-cases to two letters, so the result is longer than the input.
    EXPECT_EQ(QVStringUtilities::sentenceCase(u"ßIG"_s), u"SSig"_s);
    // Independent of the language: a Turkish user's dotted capital I is not produced.
    EXPECT_EQ(QVStringUtilities::sentenceCase(u"iSTANBUL"_s), u"Istanbul"_s);
    // The first unit of a surrogate pair cannot be mapped alone; the pair stays whole.
    EXPECT_EQ(QVStringUtilities::sentenceCase(u"\U0001D400BC"_s), u"\U0001D400bc"_s);
}

TEST(QVStringUtilitiesTest, CharacterArraySplitsIntoCodeUnits)
{
    // Splits by UTF-16 code unit, so an emoji gives its two surrogate halves as separate entries.
    EXPECT_EQ(QVStringUtilities::characterArrayFrom(u"a\U0001F600"_s),
              (QStringList{u"a"_s, QString(QChar(0xD83D)), QString(QChar(0xDE00))}));
    EXPECT_TRUE(QVStringUtilities::characterArrayFrom(u""_s).isEmpty());
    EXPECT_EQ(QVStringUtilities::replaceNilWithEmptyString(std::nullopt), u""_s);
    EXPECT_EQ(QVStringUtilities::replaceNilWithEmptyString(u"x"_s), u"x"_s);
    // Every occurrence is replaced, not just the first.
    EXPECT_EQ(QVStringUtilities::replaceColonWithForwardSlash(u"a:b/c"_s), u"a/b/c"_s);
    EXPECT_EQ(QVStringUtilities::replaceForwardSlashWithColon(u"a:b/c"_s), u"a:b:c"_s);
}

TEST(QVStringUtilitiesTest, PropertyListsAreFoundAmongTheResources)
{
    test::TempTree resources;
    const QString table = resources.fileWithContents(u"fslayerTestTable.plist"_s, "<plist/>");
    setResourcesFolder(resources.root());
    // Looked up by base name without extension; the full path of the file is returned.
    EXPECT_EQ(QVBundleHelper::findPListInBundles(u"fslayerTestTable"_s), std::optional<QString>(table));
    EXPECT_FALSE(QVBundleHelper::findPListInBundles(u"noSuchTableAnywhere"_s));
    // An empty name finds nothing.
    EXPECT_FALSE(QVBundleHelper::findPListInBundles(u""_s));
    setResourcesFolder(QString());
}

} // namespace corvantis
