/*
 * Runs table-driven checks on several single-purpose rename actions and a registry check on the
 * newer action family. expectRows builds a fresh action for each row, sets its fragment selection
 * mode, runs it on the row's name through runAction, and compares the new name and the source
 * change script. It also requires the result change script to stay empty. The registry test
 * registers the modern actions into the fixture's registry, then checks that each name creates a
 * backend that answers to that name and a frontend with the same starting parameters.
 */
#include "actions/modern/CompletelyRenameAction.h"
#include "actions/modern/DecodePercentEncodingAction.h"
#include "actions/modern/ModernActions.h"
#include "actions/modern/ModernRemoveTrailingSpacesAction.h"
#include "actions/modern/ModernRemoveVowelsAction.h"
#include "actions/modern/RemoveEmojiAction.h"
#include "actions/modern/StripLeadingSpacesAction.h"

#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using test::deletion;
using test::runAction;

// The source script defaults to empty, so rows that expect no marked removal leave it out.
struct Row {
    QString name;
    QString newName;
    ChangeScript source = {};
};

// Fragment selection defaults to 0. The space-stripping and percent-decoding rows pass 1.
template <typename A> void expectRows(std::initializer_list<Row> rows, int fragmentSelection = 0)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        // A new action for each row keeps state set while running one row from reaching the next.
        auto action = createAction<A>();
        action->setFragmentSelectionMode(fragmentSelection);
        const OutputContext output = runAction(*action, row.name);
        EXPECT_EQ(output.newName, row.newName);
        EXPECT_EQ(output.sourceNameChangeScript, row.source);
        EXPECT_TRUE(output.resultNameChangeScript.empty());
    }
}

} // namespace

TEST(RemoveEmojiAction, RemovesWholeEmojiCharactersAndKeepsTextSymbols)
{
    // '#', '*' and digits alone stay as text. Flag pairs, joined family sequences and keycap
    // sequences go whole, digit included. "‼" and "©" stay unless followed by U+FE0F. None of
    // these removals is marked in the source script.
    expectRows<RemoveEmojiAction>({
        {u"IMG #1 * 2024"_s, u"IMG #1 * 2024"_s},
        {u"smile\U0001F600face"_s, u"smileface"_s},
        {u"trip \U0001F1E9\U0001F1EA"_s, u"trip "_s},
        {u"us\U0001F468\u200D\U0001F469\u200D\U0001F467"_s, u"us"_s},
        {u"track 1\uFE0F\u20E3"_s, u"track "_s},
        {u"wow\u203C \u00A9"_s, u"wow\u203C \u00A9"_s},
        {u"wow\u203C\uFE0F"_s, u"wow"_s},
        // A digit carrying a combining accent is text, not an emoji.
        {u"mark 1\u0301"_s, u"mark 1\u0301"_s},
    });
}

TEST(SpacesAndVowels, RemoveWhatTheyNameAndMarkEachRemoval)
{
    // Only U+0020 counts. A name with no leading spaces still records a zero-length deletion at 0,
    // a name of spaces becomes empty, and a leading no-break space or tab is kept.
    expectRows<StripLeadingSpacesAction>({
        {u"   report.txt"_s, u"report.txt"_s, {deletion(0, 3)}},
        {u"report.txt"_s, u"report.txt"_s, {deletion(0, 0)}},
        {u"   "_s, u""_s, {deletion(0, 3)}},
        {u"\u00A0\tnote"_s, u"\u00A0\tnote"_s, {deletion(0, 0)}},
    }, 1);
    // Unlike the leading-space action, no deletion is recorded when there is nothing to trim. The
    // emoji takes two UTF-16 units, so the deletion starts at 1 + 2 = 3.
    expectRows<ModernRemoveTrailingSpacesAction>({
        {u"report  "_s, u"report"_s, {deletion(6, 2)}},
        {u"report"_s, u"report"_s},
        {u"a\U0001F600  "_s, u"a\U0001F600"_s, {deletion(3, 2)}},
    });
    // "y" and uppercase vowels count, giving deletions at 0, 1 and 3 of "Ayla". An "e" carrying a
    // combining accent is kept and comes out composed. Hebrew letters are untouched.
    expectRows<ModernRemoveVowelsAction>({
        {u"Ayla"_s, u"l"_s, {deletion(0, 1), deletion(1, 1), deletion(3, 1)}},
        {u"cafe\u0301"_s, u"cf\u00e9"_s, {deletion(1, 1)}},
        {u"\u05e9\u05dc\u05d5\u05dd"_s, u"\u05e9\u05dc\u05d5\u05dd"_s},
    });
}

TEST(DecodePercentEncodingAction, DecodesUtf8EscapesAndLeavesWhatItCannotDecode)
{
    // "%20" and "%21" give a space and "!", and a UTF-8 pair gives "é". A bare "%" and the invalid
    // byte "%FF" stay as written. A name with escapes for a slash and a NUL is left as it was, and
    // "+" is not read as a space.
    expectRows<DecodePercentEncodingAction>({
        {u"hello%20world%21.txt"_s, u"hello world!.txt"_s},
        {u"caf%C3%A9.txt"_s, u"caf\u00e9.txt"_s},
        {u"100%.txt"_s, u"100%.txt"_s},
        {u"%FF.txt"_s, u"%FF.txt"_s},
        {u"a+b%2Fc%00d.txt"_s, u"a+b%2Fc%00d.txt"_s},
    }, 1);
}

TEST(CompletelyRenameAction, ReplacesTheFragmentWithTheNewName)
{
    auto action = createAction<CompletelyRenameAction>();
    // With fragment selection 1 the ".pdf" extension survives, while mode 0 below replaces the
    // whole name.
    action->setParameterList({{u"newName"_s, u"Invoice"_s}, {u"fragmentSelection"_s, 1}});
    EXPECT_EQ(runAction(*action, u"scan.pdf"_s).newName, u"Invoice.pdf"_s);
    EXPECT_EQ(action->userDescription2(), u"Completely rename to 'Invoice'."_s);
    action->setFragmentSelectionMode(0);
    EXPECT_EQ(runAction(*action, u"scan.pdf"_s).newName, u"Invoice"_s);
    EXPECT_EQ(action->parameterList().value(u"newName"_s), QVariant(u"Invoice"_s));

    // A list without the key empties the name; the engine refuses the empty name when renaming.
    action->setParameterList({{u"active"_s, true}});
    EXPECT_EQ(runAction(*action, u"scan.pdf"_s).newName, QString());
}

// The fixture supplies the registry() used below.
class ModernRegistryTest : public test::ActionsTest {};

TEST_F(ModernRegistryTest, EveryNewerActionIsCreatedByTheNameItAnswers)
{
    registerModernActions(registry());
    // Lookups need these exact spellings, mixed styles included.
    const QStringList names{u"Remove emoji"_s,          u"StripLeadingSpaces"_s, u"DecodePercentEncoding"_s,
                            u"Completely rename"_s,     u"Remove trailing spaces"_s, u"Remove vowels"_s,
                            u"Remove anywhere"_s,       u"Move range anywhere"_s};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(registry().isKnownActionName(name));
        std::unique_ptr<Action> backend = registry().newActionBackendForName(name);
        ASSERT_TRUE(backend);
        EXPECT_EQ(backend->actionName(), name);
        std::unique_ptr<Action> frontend = registry().newActionForName(name);
        ASSERT_TRUE(frontend);
        // Frontend and backend must start with equal parameter lists, so neither side sets
        // defaults of its own.
        EXPECT_EQ(frontend->parameterList(), backend->parameterList());
    }
    // The two dictionary actions start inactive until the list sets the flag.
    EXPECT_FALSE(registry().newActionBackendForName(u"StripLeadingSpaces"_s)->isActive());
    EXPECT_FALSE(registry().newActionBackendForName(u"DecodePercentEncoding"_s)->isActive());
    EXPECT_TRUE(registry().newActionBackendForName(u"Remove vowels"_s)->isActive());
}

} // namespace corvantis
