/*
 * Checks in-memory variables: the StraightVariable from makeVariable, the CombinedVariable from
 * combineVariables, the type-erased AnyReadWriteVariable and AnyReadOnlyVariable wrappers, and
 * RawRepresentableStraightVariable. Hot listeners run once when added, with the current value, and
 * again on every set. Cold listeners run only on sets. CallLog builds listeners that append
 * "name:value" to one shared list, so tests can compare the order of calls across listeners.
 */
#include "toolkit/commons/AnyVariable.h"
#include "toolkit/commons/CombinedVariable.h"
#include "toolkit/commons/StraightVariable.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

enum class Shade { light = 0, dark = 5 };
template <> struct RawRepresentation<Shade> {
    // The raw values 0 and 5 leave gaps, so a raw 3 matches no case.
    static constexpr std::array cases{Shade::light, Shade::dark};
};

namespace {

// Records every call of the listeners it makes, as "name:value".
struct CallLog {
    QStringList calls;
    VariableListener<int> listener(const QString& name)
    {
        return [this, name](const int& value) { calls.append(name + u':' + QString::number(value)); };
    }
};

} // namespace

TEST(StraightVariable, HotAndColdListenersAreCalledInOrderOnEverySetEvenOfAnEqualValue)
{
    const auto variable = makeVariable(3);
    CallLog log;
    variable->addHotListener(log.listener(u"hot"_s));
    variable->addColdListener(log.listener(u"cold"_s));
    // Only the hot listener runs when listeners are added, with 3.
    EXPECT_EQ(log.calls, QStringList{u"hot:3"_s});

    variable->setValue(4);
    variable->setValue(4);
    // A set of an equal value still notifies, each time in the order the listeners were added.
    // wrappedValue is the value, and projectedValue is the variable itself.
    EXPECT_EQ(log.calls, (QStringList{u"hot:3"_s, u"hot:4"_s, u"cold:4"_s, u"hot:4"_s, u"cold:4"_s}));
    EXPECT_EQ(variable->wrappedValue(), 4);
    EXPECT_EQ(variable->projectedValue(), variable);
}

TEST(StraightVariable, ModifyNotifiesOnceAfterTheChangeAndPrivateWritesNotifyNobody)
{
    const auto variable = makeVariable(QStringList{u"a"_s});
    std::vector<QStringList> received;
    variable->addColdListener([&](const QStringList& value) { received.push_back(value); });

    variable->modify([](QStringList& list) { list.append(u"b"_s); });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (QStringList{u"a"_s, u"b"_s}));

    // A private write changes the value without calling any listener.
    variable->setPrivateValue(QStringList{u"quiet"_s});
    EXPECT_EQ(variable->value(), QStringList{u"quiet"_s});
    EXPECT_EQ(received.size(), 1u);
}

TEST(StraightVariable, ListenersAddedDuringAPassWaitForTheNextUnlessHot)
{
    const auto variable = makeVariable(0);
    CallLog log;
    bool added = false;
    variable->addColdListener([&](const int&) {
        if (added)
            return;
        // The flag stops a new pair of listeners from being added on every pass.
        added = true;
        variable->addColdListener(log.listener(u"lateCold"_s));
        variable->addHotListener(log.listener(u"lateHot"_s));
    });
    variable->setValue(1);
    // During the pass for 1, the new cold listener is skipped. The new hot one runs anyway,
    // because adding a hot listener calls it at once.
    EXPECT_EQ(log.calls, QStringList{u"lateHot:1"_s});
    variable->setValue(2);
    EXPECT_EQ(log.calls, (QStringList{u"lateHot:1"_s, u"lateCold:2"_s, u"lateHot:2"_s}));
}

TEST(StraightVariable, ANestedSetNeverLetsALaterListenerSeeTheOlderValueAfterTheNewer)
{
    const auto variable = makeVariable(0);
    CallLog log;
    variable->addColdListener(log.listener(u"A"_s));
    variable->addColdListener([&](const int& value) {
        if (value == 1)
            variable->setValue(2);
    });
    variable->addColdListener(log.listener(u"C"_s));

    variable->setValue(1);
    // The nested set of 2 runs a full pass before the pass for 1 reaches C. C then sees only 2 and
    // never sees 1 after it.
    EXPECT_EQ(log.calls, (QStringList{u"A:1"_s, u"A:2"_s, u"C:2"_s}));
    EXPECT_EQ(variable->value(), 2);
}

TEST(StraightVariable, AListenerDiesWithItsContextObject)
{
    const auto variable = makeVariable(0);
    CallLog log;
    auto* context = new QObject;
    variable->addHotListener(log.listener(u"widget"_s), context);
    variable->addColdListener(log.listener(u"plain"_s));
    delete context;

    variable->setValue(7);
    // widget:0 comes from the hot call at registration. Deleting the context removes that
    // listener, leaving one.
    EXPECT_EQ(log.calls, (QStringList{u"widget:0"_s, u"plain:7"_s}));
    EXPECT_EQ(variable->listenerCount(), 1u);
}

TEST(CombinedVariable, NotifiesOncePerSetOfEitherSourceWithTheValueAfterTheSet)
{
    const auto mode = makeVariable(0);
    const auto count = makeVariable(10);
    int evaluations = 0;
    const auto combined = combineVariables(mode, count, [&](const auto& m, const auto& c) {
        ++evaluations;
        return m.value() * 100 + c.value();
    });
    // The combine function is not run when the variable is built.
    EXPECT_EQ(evaluations, 0);

    CallLog log;
    combined->addColdListener(log.listener(u"combined"_s));
    mode->setValue(1);
    count->setValue(11);
    // Each source set gives one notification with the new result: 1·100 + 10 = 110, then 111.
    EXPECT_EQ(log.calls, (QStringList{u"combined:110"_s, u"combined:111"_s}));

    evaluations = 0;
    EXPECT_EQ(combined->value(), 111);
    EXPECT_EQ(combined->value(), 111);
    // Each value() call runs the function again, so two reads give two evaluations.
    EXPECT_EQ(evaluations, 2);
}

TEST(CombinedVariable, IsNotKeptAliveByItsSources)
{
    const auto first = makeVariable(1);
    const auto second = makeVariable(2);
    std::weak_ptr<ReadOnlyVariableType<int>> weak;
    {
        const auto combined = combineVariables(first, second, [](const auto& a, const auto& b) {
            return a.value() + b.value();
        });
        weak = combined;
    }
    EXPECT_TRUE(weak.expired());
    // The sources do not hold the combined variable, so this set must not reach the destroyed one.
    first->setValue(5);
}

TEST(AnyVariable, WrappersShareTheWrappedVariablesListenersAndValue)
{
    CallLog log;
    // The wrapper keeps its temporary variable alive, so value 1 is still readable at the end.
    AnyReadWriteVariable<int> wrapper(makeVariable(1));
    std::shared_ptr<StraightReadWriteVariable<int>> direct = makeVariable(3);
    AnyReadWriteVariable<int> wrapped(direct);
    direct->addColdListener(log.listener(u"direct"_s));
    wrapped.addColdListener(log.listener(u"throughWrapper"_s));

    wrapped.setValue(4);
    direct->setValue(5);
    // Both listeners sit on the same variable, so a set through either path notifies both, in the
    // order they were added.
    EXPECT_EQ(log.calls, (QStringList{u"direct:4"_s, u"throughWrapper:4"_s, u"direct:5"_s, u"throughWrapper:5"_s}));

    const AnyReadOnlyVariable<int> readOnly(direct);
    const AnyReadOnlyVariable<int> copy = readOnly;
    EXPECT_EQ(copy.value(), 5);
    // A hot listener added through a temporary copy still runs at once with the shared 5.
    AnyReadOnlyVariable<int>(copy).addHotListener(log.listener(u"hot"_s));
    EXPECT_EQ(log.calls.last(), u"hot:5"_s);
    EXPECT_EQ(wrapper.value(), 1);
}

TEST(RawRepresentableStraightVariable, RawWritesNotifyNobodyAndUnknownRawValuesKeepACase)
{
    RawRepresentableStraightVariable<Shade> variable(Shade::light);
    int calls = 0;
    variable.addColdListener([&](const Shade&) { ++calls; });
    variable.setRawValue(5);
    EXPECT_EQ(variable.value(), Shade::dark);
    // Raw 3 matches no case, so the value stays dark and rawValue stays 5. Raw writes call no
    // listener.
    variable.setRawValue(3);
    EXPECT_EQ(variable.value(), Shade::dark);
    EXPECT_EQ(variable.rawValue(), 5);
    EXPECT_EQ(calls, 0);
}

} // namespace corvantis
