/*
 * Tests how change scripts, the lists of range, position, deletion and exclusion marks kept per
 * rename step, are written and read. The stored form is a JSON array with one element per step: a
 * map holding the step's name, followed by its entries, as stepVariant builds for comparison. The
 * fast append functions must match byte for byte what QVStringUtilities::encodeJSON writes for the
 * same variants, even for awkward characters. Filter scripts share that shape, and
 * FileMO::filterScriptNamingSteps derives a names-only filter script from a stored change script.
 * changeScriptFromVariant must read scripts back unchanged and reject malformed ranges.
 */
#include "actions/ChangeScript.h"

#include "ActionsTestSupport.h"
#include "core/QVStringUtilities.h"
#include "store/FileMO.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// Builds one step the way the generic encoder should see it: the name map first, then the entries.
// For example, name "a" with no entries gives [{"name":"a"}].
QVariantList stepVariant(const QString& name, const QVariantList& entries)
{
    QVariantList step{QVariantMap{{u"name"_s, name}}};
    step.append(entries);
    return step;
}

TEST(ChangeScriptTest, WritesTheStoredJsonShape)
{
    // Each kind writes its own key. Ranges, deletion ranges and exclusion ranges write two
    // numbers; a position writes one.
    const ChangeScript script{range(0, 5), position(3), deletion(1, 2), exclusion(6, 4)};
    EXPECT_EQ(changeScriptJson(script),
              R"([{"range":[0,5]},{"position":3},{"deletionRange":[1,2]},{"exclusionRange":[6,4]}])");
    EXPECT_EQ(changeScriptJson({}), "[]");
}

TEST(ChangeScriptTest, AppendedStepsEqualWhatTheGenericEncoderWrites)
{
    // Names with every character the JSON writer escapes or encodes specially.
    const QString names[] = {
        u"plain.txt"_s,
        u"quote\"back\\slash"_s,
        u"tab\tline\nreturn\rfeed\fbell\b"_s,
        QString(QChar(0x01)) + u"\u007f"_s,
        u"Café ☕ \U0001F600"_s,
        u"\u2028\u00a0"_s,
        QString(QChar(0xD800)) + u"lone"_s,
        u"end"_s + QChar(0xDC00),
    };
    const ChangeScript script{range(0, 2), position(7)};
    QByteArray appended;
    QByteArray sequence;
    QVariantList generic;
    QVariantList genericSequence;
    qint64 step = 0;
    // The buffers grow by one step per name, so each check compares the whole accumulated array,
    // not just the newest step.
    for (const QString& name : names) {
        appendChangeScriptStep(appended, name, script);
        // Sequence steps are plain integers 0, 1, 2 and so on, collected in a second array.
        appendChangeScriptSequenceStep(sequence, step);
        generic.append(QVariant(stepVariant(name, changeScriptToVariant(script))));
        genericSequence.append(step++);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(appended, QVStringUtilities::encodeJSON(generic).value());
    }
    EXPECT_EQ(sequence, QVStringUtilities::encodeJSON(genericSequence).value());
}

TEST(ChangeScriptTest, AppendsFilterStepsAndStartsAfreshOverGarbage)
{
    FilterScript filter;
    filter.entries.push_back({FilterScript::Entry::Kind::Lines, false});
    filter.lines.push_back(
        {{FilterLineEntry::Kind::Range, 0, 3, false}, {FilterLineEntry::Kind::FilterPassed, 0, 0, true}});
    filter.entries.push_back({FilterScript::Entry::Kind::GlobalFilterPassed, true});

    // The buffer starts as text that is not JSON; the first append discards it and starts a new
    // array.
    QByteArray stored = "not json";
    // A null filter writes a step holding only its name.
    appendFilterScriptStep(stored, u"a"_s, nullptr);
    appendFilterScriptStep(stored, u"b"_s, &filter);
    const QVariantList expected{
        QVariant(stepVariant(u"a"_s, {})),
        QVariant(stepVariant(u"b"_s, filterScriptToVariant(filter))),
    };
    EXPECT_EQ(stored, QVStringUtilities::encodeJSON(expected).value());
}

TEST(ChangeScriptTest, AFilterScriptNamingOnlyTheStepsIsWorkedOutFromTheSourceScript)
{
    // Names JSON escapes or that look like the script's own syntax, over one to three steps.
    const QStringList names{u"IMG_0001.JPG"_s, u"a\"b\\c"_s, u"[{\"name\":\"x\"}],]"_s, u"caf\u00e9 \U0001F600"_s,
                            u""_s, u"tab\tnew\nline"_s};
    for (const QString& name : names) {
        QByteArray source;
        QByteArray filter;
        // Step 1 has an empty script while the others carry two entries, so the derived filter
        // must cope with steps that have no marks.
        for (int step = 0; step < 3; ++step) {
            const QString stepName = name + QString::number(step);
            appendChangeScriptStep(source, stepName, step == 1 ? ChangeScript{} : ChangeScript{range(0, 2), position(1)});
            appendFilterScriptStep(filter, stepName, nullptr);
            // After every appended step, the derived filter must equal the names-only filter steps
            // appended so far.
            EXPECT_EQ(FileMO::filterScriptNamingSteps(source), filter) << name.toStdString() << ", step " << step;
        }
    }
    // Empty input, an empty array, broken JSON, an unterminated array and plain text all give a
    // null result.
    for (const QByteArray& garbage : {QByteArray(), QByteArray("[]"), QByteArray("[[{\"name\":\"a}]]"),
                                      QByteArray("[[{\"name\":\"a\"},{\"range\":[1,2]}]"), QByteArray("names")})
        EXPECT_TRUE(FileMO::filterScriptNamingSteps(garbage).isNull()) << garbage.toStdString();
}

TEST(ChangeScriptTest, ReadsThePropertyListFormBackAndRefusesMalformedRanges)
{
    const ChangeScript script{range(1, 2), position(0), deletion(4, 1), exclusion(5, 0)};
    QVariantList withName = changeScriptToVariant(script);
    // A leading name map, as stored steps carry, is skipped when reading.
    withName.prepend(QVariantMap{{u"name"_s, u"x"_s}});
    EXPECT_EQ(changeScriptFromVariant(withName), script);

    const auto decoded = QVStringUtilities::decodeJSON(changeScriptJson(script));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(changeScriptFromVariant(*decoded), script);

    // Three inputs must fail to read: a range with one number, a range given as a string, and a
    // whole value that is a string rather than a list.
    EXPECT_FALSE(changeScriptFromVariant(QVariantList{QVariantMap{{u"range"_s, QVariantList{1}}}}));
    EXPECT_FALSE(changeScriptFromVariant(QVariantList{QVariantMap{{u"range"_s, u"1,2"_s}}}));
    EXPECT_FALSE(changeScriptFromVariant(u"[]"_s));
}

} // namespace
} // namespace corvantis::test
