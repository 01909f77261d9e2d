/*
 * Tests the English tagger and the code that feeds it. It checks how file names are tokenised and
 * tagged, the error for missing data, and that the tag-count table reader matches yaml-cpp entry
 * for entry. It also checks how TaggerLinguisticProcessingHelper restores proper-noun capitals,
 * with fixed tags from a fake tagger and with the real one.
 */
#include "actions/modern/EnglishTagger.h"
#include "actions/modern/TagCountTable.h"
#include "actions/modern/TaggerLinguisticProcessingHelper.h"
#include "actions/tests/FakeLinguisticTagger.h"

#include <yaml-cpp/yaml.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::FakeLinguisticTagger;

// Loads the shared tagger and records a failure with the error text. It returns null on failure so
// each caller can ASSERT and stop.
std::shared_ptr<const LinguisticTagger> realTagger()
{
    const auto& loaded = EnglishTagger::shared();
    EXPECT_TRUE(loaded.ok()) << (loaded ? std::string() : loaded.error().describe().toStdString());
    return loaded ? loaded.value() : nullptr;
}

// Turns tokens back into the text they cover, using each token's location and length.
QStringList texts(const QString& text, const std::vector<LinguisticToken>& tokens)
{
    QStringList result;
    for (const LinguisticToken& token : tokens)
        result.append(text.mid(token.range.location, token.range.length));
    return result;
}

TEST(EnglishTagger, TokensCoverFileNamesWithContractionsAndSeparatorsSplitOff)
{
    const auto tagger = realTagger();
    ASSERT_TRUE(tagger);
    // With no options, every character belongs to some token. Runs of spaces form one whitespace
    // token, "it's" splits into "it" and "'s" while "don't" stays whole, and the parentheses are
    // separate tokens.
    const QString text = u"don't  stop_it's mine.txt (2)"_s;
    const std::vector<LinguisticToken> tokens = tagger->tokens(text, 0);
    EXPECT_EQ(texts(text, tokens),
              (QStringList{u"don't"_s, u"  "_s, u"stop"_s, u"_"_s, u"it"_s, u"'s"_s, u" "_s, u"mine"_s,
                           u"."_s, u"txt"_s, u" "_s, u"("_s, u"2"_s, u")"_s}));
    EXPECT_EQ(tokens[0].tag, LinguisticTag::Verb);
    EXPECT_EQ(tokens[1].tag, LinguisticTag::Whitespace);
    EXPECT_EQ(tokens[5].tag, LinguisticTag::Verb);
    EXPECT_EQ(tokens[11].tag, LinguisticTag::OpenParenthesis);
    EXPECT_EQ(tokens[12].tag, LinguisticTag::Number);

    const std::vector<LinguisticToken> words =
        tagger->tokens(text, LinguisticTagger::OmitPunctuation | LinguisticTagger::OmitWhitespace);
    EXPECT_EQ(texts(text, words),
              (QStringList{u"don't"_s, u"stop"_s, u"it"_s, u"'s"_s, u"mine"_s, u"txt"_s, u"2"_s}));
}

TEST(EnglishTagger, WordClassesOfASimplePhrase)
{
    const auto tagger = realTagger();
    ASSERT_TRUE(tagger);
    const QString text = u"so i said the quick brown fox jumps"_s;
    const std::vector<LinguisticToken> tokens =
        tagger->tokens(text, LinguisticTagger::OmitPunctuation | LinguisticTagger::OmitWhitespace);
    // The eight words give "i" at index 1, "said" at 2, "the" at 3 and "fox" at 6.
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[1].tag, LinguisticTag::Pronoun);
    EXPECT_EQ(tokens[2].tag, LinguisticTag::Verb);
    EXPECT_EQ(tokens[3].tag, LinguisticTag::Determiner);
    EXPECT_EQ(tokens[6].tag, LinguisticTag::Noun);
}

TEST(EnglishTagger, MissingDataIsAnErrorNamingTheFile)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // An empty directory has no data files. The error is NotFound, and its path ends in
    // "tags.yml".
    const auto loaded = EnglishTagger::load(empty.path());
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().code, ErrorCode::NotFound);
    EXPECT_TRUE(loaded.error().path.endsWith(u"tags.yml"_s));
}

// A data table as the YAML reader gives it, and as the table reader does.
using Table = std::vector<std::pair<QString, TagCounts>>;

// The reference reading through yaml-cpp, in document order. A count that is not a number becomes
// 0.0 through as<double>(0.0).
Table tableByYaml(const QString& path)
{
    Table table;
    const YAML::Node document = YAML::LoadFile(path.toStdString());
    for (auto it = document.begin(); it != document.end(); ++it) {
        TagCounts counts;
        for (auto count = it->second.begin(); count != it->second.end(); ++count)
            counts.emplace_back(count->first.Scalar(), count->second.as<double>(0.0));
        table.emplace_back(QString::fromStdString(it->first.Scalar()), counts);
    }
    return table;
}

// Collects what readTagCountTable passes to its callback. The second value is true only when the
// read succeeds and reports that it read the file line by line.
std::pair<Table, bool> tableByReader(const QString& path)
{
    Table table;
    const auto read = readTagCountTable(
        path, [&table](const QString& key, const TagCounts& counts) { table.emplace_back(key, counts); });
    EXPECT_TRUE(read.ok());
    return {table, read.ok() && read.value()};
}

// The tables are read line by line without the YAML reader, with the same outcome; a line of another
// form has the YAML reader read the whole file.
TEST(EnglishTagger, DataTablesReadAsTheYamlReaderReadsThem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* text;
        bool direct;
    };
    // The first file mixes a YAML header, quoted keys, a key with a space, an exponent, "null" and
    // "~" keys, a trailing space, a UTF-8 key and a CRLF ending, and is still read line by line.
    // Each later file has one feature that sends it to the YAML reader.
    const Case cases[] = {
        {"--- #YAML:1.0\n\"``\": { ppl: 8735 }\n\"'s\": { vbz: 1489, nnp: 11, pos: 10023 }\n"
         "Abbott: { nnp: 12 }\nNew York: { nnp: 3, jj: 0 }\ncc: { cd: 0.0439594, ls: 6.7891e-05 }\n"
         "null: { nn: 2 }\n\"~\": { null: 1 }\nP-E: { nnp: 1 } \n\"caf\xc3\xa9\": { nn: 1 }\r\n",
         true},
        {"\"a\\\"b\": { nn: 1 }\nplain: { nn: 2 }\n", false}, // an escape
        {"a: {nn: 1}\n", false},                              // another spacing
        {"a: { nn: 1 } # counted\n", false},                  // a comment
        {"a: { nn: x }\n", false},                            // not a number
        {"a:\n  nn: 1\n", false},                             // a block mapping
    };
    // The index gives each case its own file name in the temporary folder.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = folder.filePath(QString::number(index++) + u".yml"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        const auto [table, direct] = tableByReader(path);
        EXPECT_EQ(direct, c.direct);
        EXPECT_EQ(table, tableByYaml(path));
    }

    // A file that does not exist is NotFound; the callback is never needed.
    const auto missing =
        readTagCountTable(folder.filePath(u"none.yml"_s), [](const QString&, const TagCounts&) {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
}

// The installed data is read without the YAML reader, entry for entry as that reader gives it.
TEST(EnglishTagger, InstalledDataIsReadDirectly)
{
    for (const char* name : {"words.yml", "tags.yml", "unknown.yml"}) {
        const QString path = EnglishTagger::defaultDataDirectory() + u'/' + QString::fromLatin1(name);
        // GTEST_SKIP ends the whole test, so a missing file skips the remaining files too.
        if (!QFile::exists(path))
            GTEST_SKIP() << "the English word-class data is not installed";
        SCOPED_TRACE(name);
        const auto [table, direct] = tableByReader(path);
        EXPECT_TRUE(direct);
        // More than ten entries shows a real table was read, not an empty or header-only file.
        EXPECT_GT(table.size(), 10u);
        EXPECT_TRUE(table == tableByYaml(path));
    }
}

TEST(ProperNouns, CapitalisationTableWithFixedTags)
{
    auto tagger = std::make_shared<FakeLinguisticTagger>(QHash<QString, LinguisticTag>{
        {u"i"_s, LinguisticTag::Pronoun},
        {u"NASA"_s, LinguisticTag::Noun},
        {u"ABCDEF"_s, LinguisticTag::Noun},
        {u"mcdonald"_s, LinguisticTag::PersonalName},
        {u"McDONALD"_s, LinguisticTag::PersonalName},
        {u"USA"_s, LinguisticTag::PlaceName},
        {u"new york"_s, LinguisticTag::PlaceName},
        {u"straße"_s, LinguisticTag::PlaceName},
    });
    TaggerLinguisticProcessingHelper helper(tagger);
    struct Row {
        QString target;
        QString source;
        QString expected;
    };
    // In these rows the source's capitals are restored where the fake tagger marks a name or a
    // pronoun. "i" becomes "I", "NASA" and "USA" keep their capitals, "new york" becomes "New
    // York", and "McDONALD" comes out "Mcdonald". "ABCDEF", though tagged as a noun, keeps the
    // target's "Abcdef".
    const Row rows[] = {
        {u"So i said"_s, u"so i said"_s, u"So I said"_s},
        {u"Nasa launch"_s, u"NASA launch"_s, u"NASA launch"_s},
        {u"Abcdef x"_s, u"ABCDEF x"_s, u"Abcdef x"_s},
        {u"Meet mcdonald"_s, u"meet mcdonald"_s, u"Meet Mcdonald"_s},
        {u"Meet mcdonald"_s, u"meet McDONALD"_s, u"Meet Mcdonald"_s},
        {u"Visit usa"_s, u"visit USA"_s, u"Visit USA"_s},
        {u"To new york"_s, u"to new york"_s, u"To New York"_s},
        // The sentence-case step lengthened the text before the name: the name is still found.
        {u"SSo straße"_s, u"ßo straße"_s, u"SSo Straße"_s},
        // A target that no case mapping explains is left as it is, never written out of range.
        {u"x"_s, u"to new york"_s, u"x"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source.toStdString());
        EXPECT_EQ(helper.capitalizeProperNounsInTargetString(row.target, row.source), row.expected);
    }
    // Extraction returns "NASA" and "new york" in the order they appear, and leaves out "ABCDEF".
    EXPECT_EQ(helper.extractProperNounsInEnglishWithText(u"NASA and ABCDEF in new york"_s),
              (QStringList{u"NASA"_s, u"new york"_s}));
}

TEST(ProperNouns, RealTaggerCapitalisesThePronoun)
{
    TaggerLinguisticProcessingHelper helper(realTagger());
    EXPECT_EQ(helper.capitalizeProperNounsInTargetString(u"So i said"_s, u"so i said"_s), u"So I said"_s);
}

} // namespace
} // namespace corvantis
