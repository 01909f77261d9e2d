/*
 * Checks the constraint solver: strict priority between strengths, edit variables suggested again
 * and again, refusal of an unsatisfiable required constraint, duplicate handling, and ambiguity
 * queries. The helpers eq, ge and le build a Constraint from two expressions, a relation and a
 * strength that defaults to required. Each test calls updateVariables before reading a value.
 */
#include "toolkit/commons/ConstraintSolver.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis::solver {

namespace {

// Plain numbers and Variables are passed where an Expression is expected, as in eq(x, 200, 250).
Constraint eq(const Expression& lhs, const Expression& rhs, double s = strength::required)
{
    return {lhs, Relation::Equal, rhs, s};
}
Constraint ge(const Expression& lhs, const Expression& rhs, double s = strength::required)
{
    return {lhs, Relation::GreaterOrEqual, rhs, s};
}
Constraint le(const Expression& lhs, const Expression& rhs, double s = strength::required)
{
    return {lhs, Relation::LessOrEqual, rhs, s};
}

} // namespace

TEST(ConstraintSolver, AHigherPriorityBeatsAnyNumberOfLowerOnes)
{
    Solver solver;
    Variable x(u"x"_s);
    // Summed weights would let 500 constraints at 250 outvote one at 251.
    for (int i = 0; i < 500; ++i)
        solver.addConstraint(eq(x, 200, 250));
    solver.addConstraint(eq(x, 50, 251));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 50);

    // At 750 this outranks the 251 preference for 50, so x goes to 120, the nearest value that
    // still satisfies x ≥ 120.
    solver.addConstraint(ge(x, 120, 750));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 120);

    // A required bound beats every strength, so x ends at 90 even against the 750 constraint.
    solver.addConstraint(le(x, 90));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 90);
}

TEST(ConstraintSolver, EditVariablesResolveIncrementally)
{
    // A field inset by 8 from both sides of a container, preferring 373 wide at 250.
    Solver solver;
    Variable width(u"width"_s), left(u"left"_s), right(u"right"_s);
    solver.addConstraint(eq(left, 8));
    solver.addConstraint(eq(right, Expression(width) - 8));
    solver.addConstraint(eq(Expression(right) - left, 373, 250));
    solver.addConstraint(ge(Expression(right) - left, 0));
    // Width is suggested at 999, which is below required. A suggestion that would break a required
    // constraint therefore gives way.
    solver.addEditVariable(width, 999);

    struct Row {
        double container;
        double fieldWidth;
    };
    // Traced rows: container 600 gives left 8 and right 592, a width of 584. At 16 both sides meet
    // at 8, giving 0. At 10, right would be 2 and the width −6, which the required ≥ 0 forbids, so
    // it stays 0. At 389 the preferred 373 is met exactly.
    for (const Row row : {Row{600, 584}, Row{200, 184}, Row{16, 0}, Row{10, 0}, Row{389, 373}}) {
        SCOPED_TRACE(row.container);
        solver.suggestValue(width, row.container);
        solver.updateVariables();
        EXPECT_NEAR(right.value() - left.value(), row.fieldWidth, 1e-9);
    }

    // Once the edit variable is removed, only the 250 preference is left, so the width returns to
    // 373.
    solver.removeEditVariable(width);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(right.value() - left.value(), 373);
    EXPECT_FALSE(solver.hasEditVariable(width));
}

TEST(ConstraintSolver, UnsatisfiableRequiredConstraintIsLoggedAndDropped)
{
    test::LogCapture log;
    Solver solver;
    Variable a(u"a"_s), b(u"b"_s);
    ASSERT_TRUE(solver.addConstraint(eq(a, 10)));
    ASSERT_TRUE(solver.addConstraint(ge(b, Expression(a) + 5)));
    const Constraint conflicting = le(b, 12);
    // a = 10 and b ≥ a + 5 force b ≥ 15, so a required b ≤ 12 cannot hold. It is refused, not
    // kept, and logged.
    EXPECT_FALSE(solver.addConstraint(conflicting));
    EXPECT_FALSE(solver.hasConstraint(conflicting));
    EXPECT_TRUE(log.contains(u"unable to satisfy a required constraint"_s));

    // The solver goes on with what it accepted.
    ASSERT_TRUE(solver.addConstraint(eq(b, 40, 500)));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(a.value(), 10);
    EXPECT_DOUBLE_EQ(b.value(), 40);
    // The three are a = 10, b ≥ a + 5 and b = 40. The refused one is not counted.
    EXPECT_EQ(solver.constraintCount(), 3u);
}

TEST(ConstraintSolver, DuplicatesAreToleratedAndRemovalRestores)
{
    Solver solver;
    Variable x(u"x"_s);
    const Constraint first = eq(x, 30);
    const Constraint equal = eq(x, 30);
    EXPECT_TRUE(solver.addConstraint(first));
    // Adding the same Constraint object a second time adds nothing, while a separately built equal
    // one counts. That gives a count of 2.
    EXPECT_TRUE(solver.addConstraint(first));
    EXPECT_TRUE(solver.addConstraint(equal));
    EXPECT_EQ(solver.constraintCount(), 2u);
    solver.addConstraint(eq(x, 70, 250));
    // Removing first leaves the equal required x = 30, which still beats 70 at 250. Only after
    // removing it does x reach 70.
    solver.removeConstraint(first);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 30);
    solver.removeConstraint(equal);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 70);
}

TEST(ConstraintSolver, AmbiguityFollowsWhatTheConstraintsFix)
{
    Solver solver;
    Variable x(u"x"_s), y(u"y"_s), unused(u"unused"_s);
    // x + y = 10 alone fixes neither variable. A variable that no constraint uses is ambiguous and
    // not constrained.
    solver.addConstraint(eq(Expression(x) + y, 10));
    EXPECT_TRUE(solver.isAmbiguous(x));
    EXPECT_TRUE(solver.isAmbiguous(y));
    EXPECT_TRUE(solver.isAmbiguous(unused));
    EXPECT_FALSE(solver.isConstrained(unused));

    solver.addConstraint(ge(x, 0));
    EXPECT_TRUE(solver.isAmbiguous(x));

    // Even a soft x = 3 fixes x, and through the sum it fixes y = 10 − 3 = 7.
    solver.addConstraint(eq(x, 3, 250));
    EXPECT_FALSE(solver.isAmbiguous(x));
    EXPECT_FALSE(solver.isAmbiguous(y));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(y.value(), 7);
}

} // namespace corvantis::solver
