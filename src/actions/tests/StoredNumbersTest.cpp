// Real numbers of any size where a step or a change script expects an integer. This executable
// builds the readers with the float-cast-overflow check, so a conversion out of range fails the test.
#include "actions/ChangeScript.h"
#include "actions/ParameterNumbers.h"
#include "actions/modern/ModernAction.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// A minimal action reads "count" through parameterInt, so the test can see how the base class
// turns each stored real into an integer.
class CountingAction : public ModernAction {
public:
    QString baseActionName() const override { return u"counting"_s; }
    void setParameterList(const QVariantMap& parameters) override
    {
        // The base class runs first, and its parameterProblems is what the test checks for
        // refusals.
        ModernAction::setParameterList(parameters);
        m_count = parameterInt(parameters, u"count"_s);
    }
    // The default 0 is the value expected whenever the stored real is refused.
    qint64 m_count = 0;
};

TEST(StoredNumbers, RealsBeyondTheIntegersAreRefused)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // 9223372036854775808.0 is 2^63, one past the qint64 maximum, and is refused. Its negative is
    // exactly the qint64 minimum. 9223372036854774784.0 is the largest double below 2^63 and is
    // accepted. A fractional 4.5 is refused, and -0.0 reads as 0.
    const struct {
        double stored;
        std::optional<qint64> integer;
    } cases[] = {
        {3.66e169, std::nullopt},
        {-3.66e169, std::nullopt},
        {1e19, std::nullopt},
        {9223372036854775808.0, std::nullopt},
        {-9223372036854775808.0, std::numeric_limits<qint64>::min()},
        {9223372036854774784.0, qint64(9223372036854774784)},
        {kInfinity, std::nullopt},
        {-kInfinity, std::nullopt},
        {std::nan(""), std::nullopt},
        {4.5, std::nullopt},
        {7.0, qint64(7)},
        {-0.0, qint64(0)},
    };
    test::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(exactInteger(c.stored), c.integer);
        const QVariantMap dic{{u"count"_s, c.stored}};
        // holdsInteger must agree with exactInteger on each value.
        EXPECT_EQ(modernaction::holdsInteger(dic.value(u"count"_s)), c.integer.has_value());
        // dicIntValue falls back to 0 for a refused value.
        EXPECT_EQ(dicIntValue(u"count"_s, dic), c.integer.value_or(0));

        auto step = createAction<CountingAction>();
        step->setParameterList(dic);
        // Problems are reported exactly when the value is refused.
        EXPECT_EQ(step->parameterProblems().isEmpty(), c.integer.has_value());
        EXPECT_EQ(step->m_count, c.integer.value_or(0));

        // A refused real as a position, or as a range length, makes the whole script come back
        // empty rather than partly read.
        const std::optional<ChangeScript> position =
            changeScriptFromVariant(QVariantList{QVariantMap{{u"position"_s, c.stored}}});
        EXPECT_EQ(position.has_value(), c.integer.has_value());
        const std::optional<ChangeScript> range = changeScriptFromVariant(
            QVariantList{QVariantMap{{u"range"_s, QVariantList{qint64(0), c.stored}}}});
        EXPECT_EQ(range.has_value(), c.integer.has_value());
    }
}

} // namespace
} // namespace corvantis
