/*
 * Checks the string helpers: splitting comma-separated text with trimming, escaping control and
 * direction marks for terminal output, the isolated display form of names with a map of where each
 * unit lands, joining lists, path component operations, and LocalizationManager's choice of
 * language. The hostile-name cases come from test::hostileNames, each with an expected printed
 * form and shown form.
 */
#include "toolkit/commons/StringHelpers.h"

#include "support/HostileNames.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(StringHelpers, TrimmedCommaSeparatedComponents)
{
    struct Row {
        QString text;
        QStringList expected;
    };
    // Empty pieces between commas or at either end are dropped. A piece made only of whitespace is
    // kept as a null QString, so "a,  ,b" yields three items.
    const Row rows[] = {
        {u" jpg , raw,\ttif\n"_s, {u"jpg"_s, u"raw"_s, u"tif"_s}},
        {u"a,,b"_s, {u"a"_s, u"b"_s}},
        {u",a,b,"_s, {u"a"_s, u"b"_s}},
        {u"a,  ,b"_s, {u"a"_s, QString(), u"b"_s}},
        {QString(), {}},
        {u"  single  "_s, {u"single"_s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(trimmedCommaSeparatedComponents(row.text), row.expected);
    }
}

TEST(StringHelpers, EscapesEveryControlCharacterForTheTerminal)
{
    const QString esc = u"\x1b[2J\x1b[31mred"_s;
    // Escapes use lowercase hex, and a backslash is doubled, so an escape in the output cannot be
    // confused with text that already held one.
    EXPECT_EQ(escapedControlCharacters(esc), u"\\x1b[2J\\x1b[31mred"_s);
    EXPECT_EQ(escapedControlCharacters(u"a\tb\nc\rd\\e"_s), u"a\\tb\\nc\\rd\\\\e"_s);
    // NUL, DEL, the C1 code U+009B and 0x01 are all written as \x with two hex digits.
    EXPECT_EQ(escapedControlCharacters(QChar(u'\0') + u"\x7f\u009b\x01"_s), u"\\x00\\x7f\\x9b\\x01"_s);
    // Accented letters and emoji pass through unchanged.
    EXPECT_EQ(escapedControlCharacters(u"Grüße 😀 plain"_s), u"Grüße 😀 plain"_s);
}

TEST(StringHelpers, EscapesMarksThatReorderOrBreakAPrintedName)
{
    struct Row {
        char16_t unit;
        const char* shown;
    };
    const Row rows[] = {
        {0x202E, "\\u202e"}, {0x202A, "\\u202a"}, {0x202D, "\\u202d"}, {0x2066, "\\u2066"},
        {0x2069, "\\u2069"}, {0x200E, "\\u200e"}, {0x200F, "\\u200f"}, {0x061C, "\\u061c"},
        {0x2028, "\\u2028"}, {0x2029, "\\u2029"}, {0x0085, "\\x85"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(escapedControlCharacters(u"a"_s + QChar(row.unit) + u"b"_s),
                  u"a"_s + QString::fromLatin1(row.shown) + u"b"_s);
    }
    // Their neighbours are ordinary text: punctuation, an unassigned code point, Arabic letters.
    const QString ordinary = u"\u2027\u2030\u2065\u061b\u061d\u0627"_s;
    // These code points sit right next to escaped ones and are left alone, so escaping picks exact
    // code points, not whole ranges.
    EXPECT_EQ(escapedControlCharacters(ordinary), ordinary);
}

// The command line prints each name written out; the window shows it the same way, isolated.
TEST(StringHelpers, HostileNamesArePrintedAndShownWithNothingHiddenOrReordered)
{
    for (const test::HostileName& hostile : test::hostileNames()) {
        SCOPED_TRACE(hostile.printed.toStdString());
        EXPECT_EQ(escapedControlCharacters(hostile.name), hostile.printed);
        EXPECT_EQ(displayedText(hostile.name), hostile.shown);
        // Inside displayedName a '/' in the name shows as ':'.
        EXPECT_EQ(displayedName(QString(hostile.name).replace(u'.', u'/')),
                  QString(hostile.shown).replace(u'.', u':'));
    }
    // A joiner or a tag on its own, and a flag's tags that are not ended, are written out.
    EXPECT_EQ(escapedControlCharacters(u"\u200d\U0001F600\u200d"_s), u"\\u200d\U0001F600\\u200d"_s);
    // Without a cancel tag, the flag's tag is escaped as \U with eight hex digits, while the black
    // flag itself stays.
    EXPECT_EQ(escapedControlCharacters(u"\U0001F3F4\U000E0067.png"_s), u"\U0001F3F4\\U000e0067.png"_s);
}

// Ranges of a name are found again in what is shown of it.
TEST(StringHelpers, DisplayedTextTellsWhereEachUnitOfTheTextIsShown)
{
    QList<qsizetype> starts;
    // Text that needed escapes is wrapped in U+2066…U+2069. starts has one entry per UTF-16 unit
    // plus one for the end. a sits at 1, after the isolate, and U+202E at 2. Its six-character
    // escape puts b at 8. Both surrogates of the tag map to 9, and the ten-character escape puts c
    // at 19, with the end at 20.
    EXPECT_EQ(displayedText(u"a\u202eb\U000E0001c"_s, &starts), u"\u2066a\\u202eb\\U000e0001c\u2069"_s);
    EXPECT_EQ(starts, (QList<qsizetype>{1, 2, 8, 9, 9, 19, 20}));
    EXPECT_EQ(displayedText(u"plain"_s, &starts), u"plain"_s);
    // Plain text gets no isolates, so each unit keeps its own index and the end is at 5.
    EXPECT_EQ(starts, (QList<qsizetype>{0, 1, 2, 3, 4, 5}));
}

TEST(StringHelpers, JoinedWithCommaSpace)
{
    EXPECT_EQ(joinedWithCommaSpace({}), QString());
    EXPECT_EQ(joinedWithCommaSpace({u"only"_s}), u"only"_s);
    // Trailing line breaks are trimmed but leading spaces stay, so "  b\r\n" becomes "  b" after
    // the comma and space.
    EXPECT_EQ(joinedWithCommaSpace({u"a\n"_s, u"  b\r\n"_s, u"c"_s}), u"a,   b, c"_s);
    EXPECT_EQ(quotedJoinedWithCommaSpace({u"a"_s, u"b"_s}), u"\"a\", \"b\""_s);
    EXPECT_EQ(quotedJoinedWithCommaSpace({}), QString());
}

TEST(StringHelpers, PathComponents)
{
    struct Row {
        QString path;
        QString appended;
        QString last;
        QString withoutExtension;
    };
    // A trailing slash is ignored and "/" stays "/". A leading-dot name has no extension, and only
    // the last extension is removed. An empty path appended with "x" gives just "x".
    const Row rows[] = {
        {u"/tmp/scratch.tiff"_s, u"/tmp/scratch.tiff/x"_s, u"scratch.tiff"_s, u"/tmp/scratch"_s},
        {u"/tmp/lock/"_s, u"/tmp/lock/x"_s, u"lock"_s, u"/tmp/lock"_s},
        {u"/"_s, u"/x"_s, u"/"_s, u"/"_s},
        {u"scratch.bundle/"_s, u"scratch.bundle/x"_s, u"scratch.bundle"_s, u"scratch"_s},
        {u"/home/.profile"_s, u"/home/.profile/x"_s, u".profile"_s, u"/home/.profile"_s},
        {u"archive.tar.gz"_s, u"archive.tar.gz/x"_s, u"archive.tar.gz"_s, u"archive.tar"_s},
        {QString(), u"x"_s, QString(), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(appendingPathComponent(row.path, u"x"_s), row.appended);
        EXPECT_EQ(lastPathComponent(row.path), row.last);
        EXPECT_EQ(deletingPathExtension(row.path), row.withoutExtension);
    }
}

TEST(LocalizationManager, GermanOnlyWhenGermanComesFirst)
{
    struct Row {
        QStringList languages;
        bool german;
    };
    // German wins when a German entry, with either '-' or '_' before the region, comes before any
    // English entry. A French first entry does not block it. An empty list falls back to English.
    const Row rows[] = {
        {{u"de-DE"_s, u"en-US"_s}, true},
        {{u"fr-FR"_s, u"de_AT"_s, u"en"_s}, true},
        {{u"en-GB"_s, u"de"_s}, false},
        {{u"fr"_s}, false},
        {{}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.languages.join(u',').toStdString());
        LocalizationManager manager(row.languages);
        EXPECT_EQ(manager.german(), row.german);
        EXPECT_EQ(manager.english(), !row.german);
    }
}

} // namespace corvantis
