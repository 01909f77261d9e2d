/*
 * Tests the shared behaviour of ModernAction through two small subclasses defined here, driving
 * each through runAction and checking the new name, the change scripts and the parameter state.
 * MarkingAction records every fragment it receives, marks the whole fragment in both change
 * scripts and upper-cases it, so a test can see which part of the name was cut out and where the
 * marks landed in the whole name. DictionaryAction is a TavinBasedAction that wraps its fragment
 * in angle brackets and keeps all its parameters in one merged dictionary. Each test builds its
 * own actions with createAction.
 */
#include "actions/modern/ModernAction.h"
#include "actions/modern/TavinBasedAction.h"

#include "actions/RenameActionHelper.h"
#include "support/LogCapture.h"
#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using test::runAction;

// Upper-cases its fragment and marks it whole in both scripts, so the tests see where the cut fell.
class MarkingAction : public ModernAction {
public:
    // Every fragment transform was called with, in call order; an empty list after a run means
    // transform was never reached.
    QStringList fragments;

    QString baseActionName() const override { return u"marking"_s; }
    // A fresh action's parameterList reports active true and fragmentSelection 0, so the base
    // values override the false and 9 listed here, while level comes through from m_level.
    QVariantMap ownParameterList() const override
    {
        return {{u"active"_s, false}, {u"fragmentSelection"_s, qint64(9)}, {u"level"_s, m_level}};
    }
    void setParameterList(const QVariantMap& parameters) override
    {
        ModernAction::setParameterList(parameters);
        // "level" is not an old key in the table, so the lookup returns it unchanged; a
        // non-integer value such as "high" leaves m_level at 0 and lists "level" among the
        // parameter problems.
        m_level = parameterInt(parameters, translateOldKeyToNewKey(u"level"_s));
        // When mode is missing the default advanced is used; an unusable value such as 7 is
        // logged, listed as a problem and also leaves advanced.
        m_mode = parameterRaw(parameters, u"mode"_s, ActionModeEnum::advanced);
    }
    // One entry; the tests check it both ways and expect keys outside it to pass through
    // unchanged.
    QHash<QString, QString> translateFromOldKeyToNewKeyTable() const override
    {
        return {{u"oldLevel"_s, u"level"_s}};
    }
    // The marks are relative to the fragment; the base is expected to move them to the fragment's
    // place in the whole name, for example range(0, 3) for "jpg" becomes range(6, 3) in
    // "photo.jpg".
    QString transform(const QString& fragment, const QString&, InputContext&, OutputContext& output) override
    {
        fragments.append(fragment);
        RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, fragment.size(), output);
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(0, fragment.size(), output);
        return fragment.toUpper();
    }

    // Public so the tests can check what setParameterList stored.
    qint64 m_level = 0;
    // Stays basic until setParameterList runs, which turns it to advanced when no usable mode is
    // given.
    ActionModeEnum m_mode = ActionModeEnum::basic;
};

// Its default fragmentSelection of 1 cuts out the part before the extension, so "photo.jpg"
// becomes "<photo>.jpg".
class DictionaryAction : public TavinBasedAction {
public:
    QStringList fragments;
    // Only the selection mode is given; active is left out, and a fresh instance reports inactive.
    QVariantMap defaultParameters() const override { return {{u"fragmentSelection"_s, qint64(1)}}; }
    QString transform(const QString& fragment, const QString&, InputContext&, OutputContext&) override
    {
        fragments.append(fragment);
        return u"<"_s + fragment + u">"_s;
    }
};

} // namespace

TEST(ModernAction, CutsTheComposedNameByFragmentSelectionAndMovesTheMarksToTheWholeName)
{
    struct Row {
        const char16_t* name;
        int mode;
        const char16_t* fragment; // nullptr: transform is not called
        const char16_t* newName;
        // Offset in the whole name where the fragment starts, expected in both the source and the
        // result script.
        qint64 markAt;
    };
    const Row rows[] = {
        {u"photo.jpg", 0, u"photo.jpg", u"PHOTO.JPG", 0},
        {u"photo.jpg", 1, u"photo", u"PHOTO.jpg", 0},
        {u"photo.jpg", 2, u"jpg", u"photo.JPG", 6},
        {u"photo.jpg", 3, u".jpg", u"photo.JPG", 5},
        {u"archive.tar.gz", 1, u"archive.tar", u"ARCHIVE.TAR.gz", 0},
        {u".profile", 1, u"", u".profile", 0},
        {u".profile", 2, u"profile", u".PROFILE", 1},
        {u"name.", 2, u"", u"name.", 5},
        {u"readme", 2, nullptr, u"readme", 0},
        {u"readme", 3, nullptr, u"readme", 0},
        {u"readme", 1, u"readme", u"README", 0},
        {u"photo.jpg", 7, u"photo.jpg", u"PHOTO.JPG", 0},
        {u"cafe\u0301.txt", 1, u"caf\u00e9", u"CAF\u00c9.txt", 0},
    };
    for (const Row& row : rows) {
        // Names the failing row, because the loop shares one test.
        SCOPED_TRACE(QString::fromUtf16(row.name).toStdString() + " mode " + std::to_string(row.mode));
        auto action = createAction<MarkingAction>();
        action->setFragmentSelectionMode(row.mode);
        const OutputContext output = runAction(*action, QString::fromUtf16(row.name));
        EXPECT_EQ(output.newName, QString::fromUtf16(row.newName));
        // Only the extensionless "readme" in modes 2 and 3 has no fragment: transform is skipped,
        // the name is kept and no marks are made.
        if (!row.fragment) {
            EXPECT_TRUE(action->fragments.isEmpty());
            EXPECT_TRUE(output.sourceNameChangeScript.empty());
            continue;
        }
        ASSERT_EQ(action->fragments.size(), 1);
        const QString fragment = QString::fromUtf16(row.fragment);
        EXPECT_EQ(action->fragments.first(), fragment);
        // The mark spans the fragment's length from its start, for example ".jpg" in mode 3 gives
        // range(5, 4).
        EXPECT_EQ(output.sourceNameChangeScript,
                  (ChangeScript{test::range(row.markAt, fragment.size())}));
        EXPECT_EQ(output.resultNameChangeScript,
                  (ChangeScript{test::range(row.markAt, fragment.size())}));
    }
}

TEST(ModernAction, ParameterListsRoundTripWithTheBaseVariablesWinning)
{
    auto action = createAction<MarkingAction>();
    EXPECT_EQ(action->actionName(), u"marking"_s);
    // The active and selection values here come from the base, not from ownParameterList.
    EXPECT_EQ(action->parameterList(),
              (QVariantMap{{u"active"_s, true}, {u"fragmentSelection"_s, qint64(0)}, {u"level"_s, qint64(0)}}));

    test::LogCapture log;
    // The string "no" is not a boolean, and the action stays active without the value being
    // recorded as a problem.
    action->setParameterList({{u"active"_s, u"no"_s}, {u"fragmentSelection"_s, qint64(2)}, {u"level"_s, 4}});
    EXPECT_TRUE(action->isActive());
    EXPECT_EQ(action->fragmentSelectionMode(), 2);
    EXPECT_TRUE(action->parameterProblems().isEmpty());

    auto copy = createAction<MarkingAction>();
    // Feeding one action's list to a fresh one reproduces it exactly.
    copy->setParameterList(action->parameterList());
    EXPECT_EQ(copy->parameterList(), action->parameterList());

    // The key table and its inverse; keys outside it pass unchanged.
    EXPECT_EQ(action->translateOldKeyToNewKey(u"oldLevel"_s), u"level"_s);
    EXPECT_EQ(action->translateNewKeyToOldKey(u"level"_s), u"oldLevel"_s);
    EXPECT_EQ(action->translateNewKeyToOldKey(u"other"_s), u"other"_s);
}

TEST(ModernAction, UnusableParametersAreLoggedAndTheStepRenamesNothing)
{
    test::LogCapture log;
    auto action = createAction<MarkingAction>();
    // "high" is not an integer and 7 is not a usable mode, so both keys end up in
    // parameterProblems in this order.
    action->setParameterList({{u"level"_s, u"high"_s}, {u"mode"_s, qint64(7)}});
    EXPECT_EQ(action->m_level, 0);
    EXPECT_EQ(action->m_mode, ModernAction::ActionModeEnum::advanced);
    EXPECT_TRUE(log.contains(u"the parameter mode = 7 cannot be used"_s));
    EXPECT_EQ(action->parameterProblems(), (QStringList{u"level"_s, u"mode"_s}));
    // With problems present, transform is skipped, but the name still comes back composed.
    EXPECT_EQ(runAction(*action, u"cafe\u0301"_s).newName, u"caf\u00e9"_s);
    EXPECT_TRUE(action->fragments.isEmpty());

    // A usable list makes it work again; a missing raw value reads as the key's default.
    action->setParameterList({{u"level"_s, 1.0}});
    // A real value of 1.0 is accepted as the integer 1, and the step renames again.
    EXPECT_EQ(action->m_level, 1);
    EXPECT_EQ(runAction(*action, u"a"_s).newName, u"A"_s);
}

// The problem in words, for the commands' warnings and the step's row in the window, until the
// parameters change.
TEST(ModernAction, UnusableParametersAreReportedUntilTheParametersChange)
{
    test::LogCapture log;
    auto action = createAction<MarkingAction>();
    // The newline in the level value shows as "?" in the problem text, keeping it on one line.
    action->setParameterList({{u"mode"_s, qint64(7)}, {u"level"_s, u"line\nbreak"_s}});
    const QString problem = action->parameterProblem();
    EXPECT_TRUE(problem.contains(u"\"mode\" = 7"_s)) << problem.toStdString();
    EXPECT_TRUE(problem.contains(u"\"level\" = line?break"_s)) << problem.toStdString();
    EXPECT_TRUE(problem.contains(u"leaves names unchanged"_s)) << problem.toStdString();
    // The step's primary description ends with the problem text, and asking again gives the same
    // text.
    EXPECT_TRUE(action->primaryUserDescription().endsWith(problem));
    EXPECT_EQ(action->parameterProblem(), problem) << "asked again";

    // An edit of any parameter (here the active flag) replaces the damaged values.
    action->setIsActive(false);
    // After the edit there is no problem, and the primary description falls back to
    // userDescription2.
    EXPECT_EQ(action->parameterProblem(), QString());
    EXPECT_EQ(action->primaryUserDescription(), action->userDescription2());

    // A usable mode on its own also leaves no problem.
    action->setParameterList({{u"mode"_s, qint64(1)}});
    EXPECT_EQ(action->parameterProblem(), QString());
}

TEST(ModernAction, TypedReadsAcceptOnlyTheirOwnKinds)
{
    const QVariantMap dic{{u"int"_s, qint64(3)}, {u"real"_s, 2.5}, {u"flag"_s, true}, {u"one"_s, 1},
                          {u"text"_s, u"true"_s}};
    // Only the integer entry reads as an int; the real 2.5 and the text read as 0.
    EXPECT_EQ(dicIntValue(u"int"_s, dic), 3);
    EXPECT_EQ(dicIntValue(u"real"_s, dic), 0);
    EXPECT_EQ(dicIntValue(u"text"_s, dic), 0);
    EXPECT_TRUE(dicBoolValue(u"flag"_s, dic));
    // The int 1 reads as true, while the text "true" and the qint64 3 read as false.
    EXPECT_TRUE(dicBoolValue(u"one"_s, dic));
    EXPECT_FALSE(dicBoolValue(u"text"_s, dic));
    EXPECT_FALSE(dicBoolValue(u"int"_s, dic));
    EXPECT_EQ(dicStringValue(u"text"_s, dic), u"true"_s);
    // A non-string value or a missing key reads as an empty string.
    EXPECT_EQ(dicStringValue(u"int"_s, dic), QString());
    EXPECT_EQ(dicStringValue(u"missing"_s, dic), QString());
}

TEST(ModernAction, ObservedChangesReachTheObserverButLoadingDoesNot)
{
    auto action = createAction<MarkingAction>();
    QStringList changes;
    // Loading happens before registration, and registering does not replay earlier changes.
    action->setParameterList({{u"active"_s, false}});
    action->registerObserverForAllValues(
        [&](const QString& key, const QVariant&, const QVariant&) { changes.append(key); });
    EXPECT_TRUE(changes.isEmpty());

    // One flag change reports both the parameter list and the description key.
    action->setIsActive(true);
    EXPECT_TRUE(changes.contains(u"parameterList"_s));
    EXPECT_TRUE(changes.contains(u"userDescription2"_s));

    changes.clear();
    const auto variable = makeVariable(QString());
    // The call itself counts as a parameter-list change.
    action->observeVariables(variable, makeVariable(0));
    EXPECT_TRUE(changes.contains(u"parameterList"_s));
    changes.clear();
    // Once the action is gone, later changes to a variable it observed no longer reach the
    // observer.
    action.reset();
    variable->setValue(u"after the action"_s);
    EXPECT_TRUE(changes.isEmpty());
}

TEST(TavinBasedAction, KeepsEveryParameterInOneMergedDictionary)
{
    auto action = createAction<DictionaryAction>();
    // A fresh instance is inactive and has the placeholder name, yet runAction still applies
    // transform.
    EXPECT_FALSE(action->isActive());
    EXPECT_EQ(action->actionName(), u"EmptyActionName"_s);
    EXPECT_EQ(runAction(*action, u"photo.jpg"_s).newName, u"<photo>.jpg"_s);

    action->setIsActive(true);
    // An empty list leaves the active flag as set; the next list adds an unknown key, which is
    // kept as given.
    action->setParameterList({});
    action->setParameterList({{u"fragmentSelection"_s, qint64(2)}, {u"extra"_s, u"x"_s}});
    EXPECT_TRUE(action->isActive());
    EXPECT_EQ(action->fragmentSelectionMode(), 2);
    EXPECT_EQ(action->valueForKey(u"extra"_s), QVariant(u"x"_s));
    EXPECT_EQ(runAction(*action, u"photo.jpg"_s).newName, u"photo.<jpg>"_s);

    QStringList observed;
    action->registerObserverForAllValues([&](const QString& key, const QVariant&, const QVariant&) { observed.append(key); });
    // Setting an invalid value removes the key from the list and notifies the observer once, with
    // that key.
    action->setValueForKey(u"extra"_s, QVariant());
    EXPECT_FALSE(action->parameterList().contains(u"extra"_s));
    EXPECT_EQ(observed, QStringList{u"extra"_s});
    EXPECT_FALSE(action->valueForKey(u"unknown"_s).isValid());

    action->setFragmentSelectionMode(3);
    action->fragments.clear();
    // Mode 3 finds no extension here, so transform is skipped and the name only comes back
    // composed.
    EXPECT_EQ(runAction(*action, u"rea\u0308dme"_s).newName, u"re\u00e4dme"_s);
    EXPECT_TRUE(action->fragments.isEmpty());
}

} // namespace corvantis
