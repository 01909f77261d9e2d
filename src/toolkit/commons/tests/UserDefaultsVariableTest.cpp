/*
 * Checks variables kept in the standard UserDefaults: plain, raw-representable, JSON-coded,
 * nillable and colour ones, their hot and cold listeners, and KVOResponder. The fixture deletes
 * the domain file and installs a fresh UserDefaults before each test, then uninstalls it and
 * deletes the file afterwards, so no stored value carries from one test to the next. Rgb and Pane
 * get ColorArchiving and RawRepresentation specializations, which the colour and raw-representable
 * variables use for storage.
 */
#include "toolkit/commons/ColorReadWriteDefaultVariable.h"
#include "toolkit/commons/UserDefaultsVariable.h"

#include "platform/UserDefaults.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

// A stand-in colour archived as "r,g,b".
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
template <> struct ColorArchiving<Rgb> {
    static QByteArray archive(const Rgb& c)
    {
        return QByteArray::number(c.r) + ',' + QByteArray::number(c.g) + ',' + QByteArray::number(c.b);
    }
    // Data that does not split into exactly three parts is rejected, so "not a colour" gives
    // nullopt. Parts that are not numbers read as 0 through toInt.
    static std::optional<Rgb> unarchive(const QByteArray& data)
    {
        const QList<QByteArray> parts = data.split(',');
        if (parts.size() != 3)
            return std::nullopt;
        return Rgb{parts[0].toInt(), parts[1].toInt(), parts[2].toInt()};
    }
};

enum class Pane { simple = 0, custom = 1, night = 2 };
template <> struct RawRepresentation<Pane> {
    // Raw values are the enum numbers 0, 1 and 2. A stored 9 matches no case.
    static constexpr std::array cases{Pane::simple, Pane::custom, Pane::night};
};

class UserDefaultsVariableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(path());
        relaunch();
    }
    void TearDown() override
    {
        UserDefaults::installStandard(nullptr);
        QFile::remove(path());
    }
    static QString path() { return UserDefaults::pathForDomain(u"variables-test"_s); }
    // Installing a new domain flushes the previous one, as quitting does.
    static void relaunch() { UserDefaults::installStandard(new UserDefaults(path())); }
};

TEST_F(UserDefaultsVariableTest, ReadsTheInitialValueUntilSetAndTheSetSurvivesARelaunch)
{
    const QString key = u"reviewPrompter.successfulBatches"_s;
    {
        // The block ends the variable's life before the relaunch, so the later read comes only
        // from storage.
        UserDefaultsVariable<qint64> batches(key, 0);
        EXPECT_EQ(batches.value(), 0);
        batches.setValue(5);
        EXPECT_EQ(batches.value(), 5);
        // modify changes the value in place and stores the result, 6, as a qint64.
        batches.modify([](qint64& value) { ++value; });
        EXPECT_EQ(UserDefaults::standard().object(key), QVariant(qint64(6)));
    }
    relaunch();
    UserDefaultsVariable<qint64> again(key, 0);
    EXPECT_EQ(again.value(), 6);
}

TEST_F(UserDefaultsVariableTest, EveryChangeOfTheExactDottedKeyNotifiesEveryVariableOnItOnce)
{
    const QString key = u"reviewPrompter.lastCountedDay"_s;
    UserDefaultsVariable<QString> first(key, QString());
    UserDefaultsVariable<QString> second(key, QString());
    std::vector<QString> firstCalls;
    std::vector<QString> secondCalls;
    // The hot listener runs at once with the current null string. The cold one waits for a change.
    first.addHotListener([&](const QString& value) { firstCalls.push_back(value); });
    second.addColdListener([&](const QString& value) { secondCalls.push_back(value); });

    first.setValue(u"2026-12-14"_s);
    // A direct write to the key reaches both variables, just as a write through one of them does.
    UserDefaults::standard().setObject(key, u"2026-12-15"_s);
    // A write to the parent key "reviewPrompter" matches neither variable, so no listener runs.
    UserDefaults::standard().setObject(u"reviewPrompter"_s, u"other"_s);

    EXPECT_EQ(firstCalls, (std::vector<QString>{QString(), u"2026-12-14"_s, u"2026-12-15"_s}));
    EXPECT_EQ(secondCalls, (std::vector<QString>{u"2026-12-14"_s, u"2026-12-15"_s}));
}

TEST_F(UserDefaultsVariableTest, AStoredValueOfAnotherTypeReadsAsTheInitialValueAndIsLogged)
{
    // A string stored where a qint64 is expected reads as the initial 3, and the key is logged.
    UserDefaults::standard().setObject(u"reviewPrompter.distinctDays"_s, u"many"_s);
    test::LogCapture log;
    UserDefaultsVariable<qint64> days(u"reviewPrompter.distinctDays"_s, 3);
    EXPECT_EQ(days.value(), 3);
    EXPECT_TRUE(log.contains(u"reviewPrompter.distinctDays"_s));

    UserDefaults::standard().setObject(u"pane"_s, qint64(9));
    RawRepresentableUserDefaultsVariable<Pane> pane(u"pane"_s, Pane::custom);
    // The stored 9 matches no Pane case, so the initial custom is used. Writing night then stores
    // its raw value 2.
    EXPECT_EQ(pane.value(), Pane::custom);
    pane.setValue(Pane::night);
    EXPECT_EQ(UserDefaults::standard().object(u"pane"_s), QVariant(qint64(2)));
    EXPECT_EQ(pane.value(), Pane::night);
}

TEST_F(UserDefaultsVariableTest, JsonStoredVariablesFallBackOnTextThatDoesNotDecode)
{
    UserDefaults::standard().setObject(u"codable"_s, u"{not json"_s);
    // Text that does not decode gives the third argument, ["nil"], not the initial ["a"]. Writes
    // are stored as compact JSON text.
    CodableUserDefaultsVariable<QStringList> codable(u"codable"_s, QStringList{u"a"_s}, QStringList{u"nil"_s});
    EXPECT_EQ(codable.value(), QStringList{u"nil"_s});
    codable.setValue(QStringList{u"x"_s, u"y"_s});
    EXPECT_EQ(UserDefaults::standard().object(u"codable"_s).toString(), uR"(["x","y"])"_s);
    EXPECT_EQ(codable.value(), (QStringList{u"x"_s, u"y"_s}));

    NillableCodableUserDefaultsVariable<qint64> nillable(u"nillable"_s, qint64(4));
    EXPECT_EQ(nillable.value(), std::optional<qint64>(4));
    nillable.setValue(std::nullopt);
    // A nullopt is stored as the JSON text "null" and reads back as empty.
    EXPECT_EQ(UserDefaults::standard().object(u"nillable"_s).toString(), u"null"_s);
    EXPECT_FALSE(nillable.value().has_value());
}

TEST_F(UserDefaultsVariableTest, ListenersEndWithTheirContextAndResponderFiresImmediatelyWhenAsked)
{
    UserDefaultsVariable<bool> flag(u"showHidden"_s, false);
    int calls = 0;
    {
        QObject row;
        // The listener is tied to row and ends when row is destroyed, so the set after the block
        // is not counted.
        flag.addColdListener([&](const bool&) { ++calls; }, &row);
        flag.setValue(true);
    }
    flag.setValue(false);
    EXPECT_EQ(calls, 1);

    std::vector<QVariant> seen;
    // Passing true makes the responder call back at once with the current false and its key.
    KVOResponder responder(u"showHidden"_s, UserDefaults::standard(), true,
                           [&](const QVariant& value, const QString& key) {
                               EXPECT_EQ(key, u"showHidden"_s);
                               seen.push_back(value);
                           });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], QVariant(false));
}

TEST_F(UserDefaultsVariableTest, AColourIsReadOnceAtCreationAndWrittenAfterItsListenersRan)
{
    UserDefaults::standard().setObject(u"damaged"_s, QByteArray("not a colour"));
    ColorReadWriteDefaultVariable<Rgb> damaged(u"damaged"_s, Rgb{1, 2, 3});
    // The stored bytes fail to unarchive, so the initial colour is used.
    EXPECT_EQ(damaged.value(), (Rgb{1, 2, 3}));

    ColorReadWriteDefaultVariable<Rgb> highlight(u"highlightColor"_s, Rgb{9, 9, 9});
    EXPECT_EQ(highlight.value(), (Rgb{9, 9, 9}));
    QVariant storedWhenCalled;
    highlight.addColdListener([&](const Rgb&) { storedWhenCalled = UserDefaults::standard().object(u"highlightColor"_s); });
    highlight.setValue(Rgb{10, 20, 30});
    // The listener runs before the colour is written, so it finds nothing stored yet.
    EXPECT_FALSE(storedWhenCalled.isValid());
    EXPECT_EQ(UserDefaults::standard().object(u"highlightColor"_s), QVariant(QByteArray("10,20,30")));

    ColorReadWriteDefaultVariable<Rgb> again(u"highlightColor"_s, Rgb{});
    // A new variable reads the stored colour once, when it is created.
    EXPECT_EQ(again.value(), (Rgb{10, 20, 30}));
}

} // namespace corvantis
