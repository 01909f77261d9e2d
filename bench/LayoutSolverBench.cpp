// Re-solving a panel of 2,000 constraints after its container's width changed, against solving the
// same panel from scratch in the same run. The target is a re-solve well under one frame (2 ms).
#include "toolkit/commons/ConstraintSolver.h"
#include "BenchRatio.h"

#include <chrono>
#include <cstdio>
#include <vector>

using namespace corvantis::solver;

namespace {

constexpr int rowCount = 500; // four constraints a row

// Builds rows stacked top to bottom: each row's top sits 8 below the previous row's bottom. Row 0
// spans 8 to 30, and row 1 spans 38 to 60.
struct Panel {
    Solver solver;
    Variable width;
    std::vector<Variable> variables;

    Panel()
    {
        Variable previousBottom;
        solver.addConstraint({previousBottom, Relation::Equal, 0});
        for (int i = 0; i < rowCount; ++i) {
            Variable left, right, top, bottom;
            solver.addConstraint({left, Relation::Equal, 120});
            solver.addConstraint({right, Relation::LessOrEqual, Expression(width) - 8});
            solver.addConstraint({Expression(right) - left, Relation::Equal, 373, 250});
            solver.addConstraint({top, Relation::Equal, Expression(previousBottom) + 8});
            solver.addConstraint({bottom, Relation::Equal, Expression(top) + 22, 750});
            previousBottom = bottom;
            variables.insert(variables.end(), {left, right, top, bottom});
        }
        // Made an edit variable after every constraint is in, so that suggestValue can move the
        // width for each later solve.
        solver.addEditVariable(width, 999);
    }
};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    const corvantis::bench::LoadReport load;
    auto start = std::chrono::steady_clock::now();
    // The from-scratch time covers building the panel and its first solve at width 560.
    constexpr int builds = 1;
    std::size_t constraints = 0;
    for (int i = 0; i < builds; ++i) {
        Panel panel;
        panel.solver.suggestValue(panel.width, 560);
        panel.solver.updateVariables();
        constraints = panel.solver.constraintCount();
    }
    const double fromScratch = millisecondsSince(start) / builds;

    // Built before the clock starts, so the re-solve timing leaves out construction.
    Panel panel;
    constexpr int resizes = 400;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < resizes; ++i) {
        // Even i gives 300 + i and odd i gives 900 - i, so the widths run 300, 899, 302, 897. Each
        // step swings the width by hundreds of units between narrow and wide.
        panel.solver.suggestValue(panel.width, 300 + (i % 2 == 0 ? i : 600 - i));
        panel.solver.updateVariables();
    }
    const double resolve = millisecondsSince(start) / resizes;

    std::printf("constraints: %zu\n", constraints);
    std::printf("solve from scratch: %.3f ms\n", fromScratch);
    std::printf("re-solve after a width change: %.4f ms (target 2 ms), %.1f%% of a solve from scratch\n",
                resolve, 100.0 * resolve / fromScratch);
    // Exits with 1 when the mean re-solve reaches 2 ms.
    return resolve < 2.0 ? 0 : 1;
}
