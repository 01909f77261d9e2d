/*
 * Solves linear layout constraints of mixed strengths with an incremental simplex tableau. Each
 * constraint becomes a row over external, slack, error and dummy symbols, and each non-required
 * constraint adds its error symbols to a lexicographic objective with one level per strength.
 * Solver::addConstraint builds a row, picks a subject or runs an artificial phase, then optimizes;
 * suggestValue shifts edit constants and restores feasibility with the dual simplex;
 * updateVariables copies each basic row's constant into its variable. Impl keeps the rows keyed by
 * basic symbol and a column index from each symbol to the rows holding it, which every pivot and
 * substitution must keep in step. A failed insertion, or a removal that finds no leaving row,
 * rebuilds the whole tableau from the accepted constraints in their insertion order.
 */
#include "toolkit/commons/ConstraintSolver.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace corvantis::solver {

namespace {

// Coefficients and constants within 1e-8 of zero count as zero, so rounding after pivots does not
// leave near-zero cells behind in rows.
constexpr double epsilon = 1.0e-8;

bool nearZero(double value)
{
    return std::abs(value) < epsilon;
}

} // namespace

// Appends terms without merging, so a variable may appear more than once until reduced merges it.
Expression& Expression::operator+=(const Expression& other)
{
    m_terms.insert(m_terms.end(), other.m_terms.begin(), other.m_terms.end());
    m_constant += other.m_constant;
    return *this;
}

// Negates each appended term; as with +=, duplicates stay until reduced.
Expression& Expression::operator-=(const Expression& other)
{
    for (const Term& term : other.m_terms)
        m_terms.push_back({term.variable, -term.coefficient});
    m_constant -= other.m_constant;
    return *this;
}

// Scales every coefficient and the constant; a factor of 0 leaves zero-coefficient terms, which
// reduced later drops.
Expression& Expression::operator*=(double factor)
{
    for (Term& term : m_terms)
        term.coefficient *= factor;
    m_constant *= factor;
    return *this;
}

namespace {

// Merges the terms of one variable, so the tableau sees each unknown once.
Expression reduced(const Expression& expression)
{
    std::vector<Term> merged;
    std::unordered_map<const void*, std::size_t> index;
    // Terms are keyed by variable id and keep their first-seen order. Example: x with 1, then x
    // with 2, then x with -3 merge into one term with coefficient 0, which is dropped, so only the
    // constant remains.
    for (const Term& term : expression.terms()) {
        const auto [it, inserted] = index.try_emplace(term.variable.id(), merged.size());
        if (inserted)
            merged.push_back(term);
        else
            merged[it->second].coefficient += term.coefficient;
    }
    // Rebuilds from the constant alone, so the result has at most one term per variable and none
    // within epsilon of zero.
    Expression result(expression.constant());
    for (const Term& term : merged)
        if (!nearZero(term.coefficient))
            result += Expression(term.variable, term.coefficient);
    return result;
}

} // namespace

// Every constraint is stored as lhs - rhs compared with zero: x <= y + 10 becomes x - y - 10 <= 0.
// The strength is clamped so that no constraint exceeds required. The data is shared among copies
// of the constraint.
Constraint::Constraint(const Expression& lhs, Relation relation, const Expression& rhs, double strengthValue)
    : m_data(std::make_shared<Data>(
          Data{reduced(lhs - rhs), relation, std::min(strengthValue, strength::required)}))
{
}

// Renders the stored normalised form. For example, 2*x <= 5 at strength 1000 reads "2*x + -5 <= 0
// @1000"; an unnamed variable prints as v.
QString Constraint::description() const
{
    if (!m_data)
        return QStringLiteral("(null)");
    QString text;
    for (const Term& term : expression().terms()) {
        if (!text.isEmpty())
            text += QStringLiteral(" + ");
        text += QString::number(term.coefficient, 'g', 6) + u'*' +
                (term.variable.name().isEmpty() ? QStringLiteral("v") : term.variable.name());
    }
    // The constant is also printed when there are no terms, so the text never begins with the
    // relation.
    if (!nearZero(expression().constant()) || text.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" + ")) +
                QString::number(expression().constant(), 'g', 6);
    switch (relation()) {
    case Relation::LessOrEqual:
        text += QStringLiteral(" <= 0");
        break;
    case Relation::Equal:
        text += QStringLiteral(" == 0");
        break;
    case Relation::GreaterOrEqual:
        text += QStringLiteral(" >= 0");
        break;
    }
    return text + QStringLiteral(" @") + QString::number(strength(), 'g', 6);
}

namespace {

// External symbols stand for user variables. Slack and Error symbols are the ones the constraint
// rows add, and Error symbols also carry cost in the objective. Dummy marks a required equality
// and is skipped by every entering-symbol choice.
enum class Kind : std::uint8_t { Invalid, External, Slack, Error, Dummy };

struct Symbol {
    std::uint64_t id = 0;
    Kind kind = Kind::Invalid;
    [[nodiscard]] bool valid() const { return kind != Kind::Invalid; }
    // Ordering and equality look only at id, so a lookup key built with Kind::Invalid, as
    // rowsHolding builds it, still finds the real symbol's row.
    friend bool operator<(Symbol a, Symbol b) { return a.id < b.id; }
    friend bool operator==(Symbol a, Symbol b) { return a.id == b.id; }
};

// One row of the tableau: basic symbol = constant + sum(coefficient * symbol); cells sorted by id.
class Row {
public:
    using Cell = std::pair<Symbol, double>;

    Row() = default;
    explicit Row(double constant)
        : m_constant(constant)
    {
    }

    [[nodiscard]] const std::vector<Cell>& cells() const { return m_cells; }
    [[nodiscard]] double constant() const { return m_constant; }

    // Returns the new constant, so callers can test feasibility in the same step.
    double add(double value) { return m_constant += value; }

    // Answers whether the symbol is in the row afterwards.
    bool insert(Symbol symbol, double coefficient = 1)
    {
        // A coefficient that cancels to within epsilon removes the cell: adding 0.5 and then -0.5
        // for the same symbol leaves no cell and returns false. Impl::substitute uses that false
        // to drop the row from the symbol's column.
        auto it = lowerBound(symbol);
        if (it != m_cells.end() && it->first == symbol) {
            it->second += coefficient;
            if (!nearZero(it->second))
                return true;
            m_cells.erase(it);
            return false;
        }
        // A new cell that would be near zero is not inserted at all.
        if (nearZero(coefficient))
            return false;
        m_cells.insert(it, {symbol, coefficient});
        return true;
    }

    // Adds coefficient times another row, constant included; cells that cancel vanish through the
    // single-symbol insert.
    void insert(const Row& other, double coefficient = 1)
    {
        m_constant += other.m_constant * coefficient;
        for (const Cell& cell : other.m_cells)
            insert(cell.first, cell.second * coefficient);
    }

    void remove(Symbol symbol)
    {
        auto it = lowerBound(symbol);
        if (it != m_cells.end() && it->first == symbol)
            m_cells.erase(it);
    }

    // Used by createRow to turn a negative constant positive; the equation row = 0 still holds
    // with every sign flipped.
    void reverseSign()
    {
        m_constant = -m_constant;
        for (Cell& cell : m_cells)
            cell.second = -cell.second;
    }

    // Solves the row for a symbol in it: the symbol leaves the cells and the row becomes its value.
    void solveFor(Symbol symbol)
    {
        // The symbol must be in the row. Example: 0 = 4 + 2s + x solved for s gives coefficient
        // -1/2, so the row becomes s = -2 - 0.5x.
        auto it = lowerBound(symbol);
        const double coefficient = -1.0 / it->second;
        m_cells.erase(it);
        m_constant *= coefficient;
        for (Cell& cell : m_cells)
            cell.second *= coefficient;
    }

    // Solves `lhs = this row` for rhs.
    void solveFor(Symbol lhs, Symbol rhs)
    {
        // Inserting lhs with -1 turns lhs = row into 0 = row - lhs before solving for rhs.
        insert(lhs, -1.0);
        solveFor(rhs);
    }

    // Binary search over the id-sorted cells; an absent symbol reads as 0.
    [[nodiscard]] double coefficientFor(Symbol symbol) const
    {
        auto it = std::lower_bound(m_cells.begin(), m_cells.end(), symbol,
                                   [](const Cell& cell, Symbol s) { return cell.first < s; });
        return it != m_cells.end() && it->first == symbol ? it->second : 0.0;
    }

    // Replaces the symbol by the row that now defines it.
    void substitute(Symbol symbol, const Row& row)
    {
        // A row without the symbol is left as it is; otherwise the symbol's coefficient times the
        // defining row is added in its place.
        auto it = lowerBound(symbol);
        if (it == m_cells.end() || !(it->first == symbol))
            return;
        const double coefficient = it->second;
        m_cells.erase(it);
        insert(row, coefficient);
    }

private:
    // Cells are kept sorted by symbol id, which makes every lookup, insert and erase a binary
    // search.
    std::vector<Cell>::iterator lowerBound(Symbol symbol)
    {
        return std::lower_bound(m_cells.begin(), m_cells.end(), symbol,
                                [](const Cell& cell, Symbol s) { return cell.first < s; });
    }

    std::vector<Cell> m_cells;
    double m_constant = 0;
};

// The objective to minimise, one row per strength, strongest first. Comparisons are lexicographic,
// which is what keeps a stronger constraint ahead of any number of weaker ones.
struct Objective {
    // Levels are sorted by strength, strongest first; each row sums the error symbols of the
    // constraints at that strength.
    std::vector<std::pair<double, Row>> levels;

    // Creates a level on first use and keeps the descending order. Strengths compare exactly, so
    // 1000 and 1000.0000001 are separate levels.
    Row& level(double strengthValue)
    {
        auto it = std::lower_bound(levels.begin(), levels.end(), strengthValue,
                                   [](const auto& level, double s) { return level.first > s; });
        if (it == levels.end() || it->first != strengthValue)
            it = levels.insert(it, {strengthValue, Row()});
        return it->second;
    }

    void substitute(Symbol symbol, const Row& row)
    {
        for (auto& level : levels)
            level.second.substitute(symbol, row);
    }

    void remove(Symbol symbol)
    {
        for (auto& level : levels)
            level.second.remove(symbol);
    }

    // True when the symbol has no cost at any level stronger than index below.
    [[nodiscard]] bool higherLevelsZero(std::size_t below, Symbol symbol) const
    {
        for (std::size_t j = 0; j < below; ++j)
            if (!nearZero(levels[j].second.coefficientFor(symbol)))
                return false;
        return true;
    }

    // A symbol whose lexicographic coefficient is negative: raising it lowers the objective.
    [[nodiscard]] Symbol entering() const
    {
        // A negative coefficient at level i counts only if every stronger level is zero for that
        // symbol, because a positive cost there would outweigh any gain at i. Levels are tried in
        // order, and within a level the cells are tried in id order.
        for (std::size_t i = 0; i < levels.size(); ++i)
            for (const auto& [symbol, coefficient] : levels[i].second.cells())
                if (symbol.kind != Kind::Dummy && coefficient < -epsilon && higherLevelsZero(i, symbol))
                    return symbol;
        return {};
    }

    // -1, 0, 1 as coefficients(a) / da compares with coefficients(b) / db, lexicographically.
    [[nodiscard]] int compareRatios(Symbol a, double da, Symbol b, double db) const
    {
        // Example: if a has coefficients (0, 2) with da 1 and b has (0, 3) with db 2, the first
        // level ties at 0 and the second compares 2 with 1.5, so the answer is 1.
        for (const auto& level : levels) {
            const double ra = level.second.coefficientFor(a) / da;
            const double rb = level.second.coefficientFor(b) / db;
            if (std::abs(ra - rb) > epsilon)
                return ra < rb ? -1 : 1;
        }
        return 0;
    }

    // True when the symbol costs nothing at any level, which isFree requires.
    [[nodiscard]] bool isZero(Symbol symbol) const
    {
        return std::all_of(levels.begin(), levels.end(),
                           [&](const auto& level) { return nearZero(level.second.coefficientFor(symbol)); });
    }
};

// marker is a constraint's slack, its plus error, or its dummy. other is the error of a
// non-required inequality or the minus error of a non-required equality. Unused entries stay
// Invalid.
struct Tag {
    Symbol marker;
    Symbol other;
};

// order is the acceptance sequence number, which rebuild uses to replay constraints in the same
// order.
struct ConstraintRecord {
    Constraint constraint;
    Tag tag;
    std::uint64_t order = 0;
};

// constant is the last suggested value; suggest applies only the difference from it.
struct EditRecord {
    Variable variable;
    Constraint constraint;
    Tag tag;
    double constant = 0;
};

// uses counts the accepted constraints whose reduced expression names the variable.
struct VariableRecord {
    Variable variable;
    Symbol symbol;
    int uses = 0;
};

} // namespace

struct Solver::Impl {
    // These maps are keyed by the id of the constraint, variable or edited variable.
    std::map<const void*, ConstraintRecord> constraints;
    std::map<const void*, VariableRecord> variables;
    std::map<const void*, EditRecord> edits;
    // Keyed by basic symbol; a symbol is basic exactly when it has an entry here.
    std::map<Symbol, Row> rows;
    // For every symbol, the basic symbols whose rows hold it: pivots then touch only those rows.
    std::unordered_map<std::uint64_t, std::unordered_set<std::uint64_t>> columns;
    // Basic symbols whose rows went negative, waiting for dualOptimize; duplicates and stale
    // entries are skipped there.
    std::vector<Symbol> infeasibleRows;
    Objective objective;
    // Set only during addWithArtificialVariable, so that substitute keeps the artificial row
    // current as well.
    std::unique_ptr<Row> artificial;
    // Ids start at 1, so the default Symbol with id 0 never names a real symbol.
    std::uint64_t nextId = 1;
    std::uint64_t nextOrder = 1;

    Symbol makeSymbol(Kind kind) { return {nextId++, kind}; }

    // Creates the external symbol on first sight. Records are never erased except by reset, so a
    // variable keeps its symbol across removals and rebuilds.
    Symbol symbolFor(const Variable& variable)
    {
        auto [it, inserted] = variables.try_emplace(variable.id());
        if (inserted)
            it->second = {variable, makeSymbol(Kind::External), 0};
        return it->second.symbol;
    }

    // Basic symbols are replaced by their rows, so the new row holds only parametric symbols plus
    // the constraint's own slack, error or dummy.
    Row createRow(const Constraint& constraint, Tag& tag)
    {
        const Expression& expression = constraint.expression();
        Row row(expression.constant());
        for (const Term& term : expression.terms()) {
            if (nearZero(term.coefficient))
                continue;
            const Symbol symbol = symbolFor(term.variable);
            auto basic = rows.find(symbol);
            if (basic != rows.end())
                row.insert(basic->second, term.coefficient);
            else
                row.insert(symbol, term.coefficient);
        }
        const double strengthValue = constraint.strength();
        switch (constraint.relation()) {
        case Relation::LessOrEqual:
        case Relation::GreaterOrEqual: {
            // For <= the slack enters with +1, so expression + s = 0 with s >= 0 forces expression
            // <= 0; for >= it enters with -1. The error gets the opposite sign, so a weak
            // constraint can be violated at a cost of 1 per unit at its strength.
            const double coefficient = constraint.relation() == Relation::LessOrEqual ? 1.0 : -1.0;
            const Symbol slack = makeSymbol(Kind::Slack);
            tag.marker = slack;
            row.insert(slack, coefficient);
            if (!constraint.isRequired()) {
                const Symbol error = makeSymbol(Kind::Error);
                tag.other = error;
                row.insert(error, -coefficient);
                objective.level(strengthValue).insert(error, 1.0);
            }
            break;
        }
        case Relation::Equal:
            if (!constraint.isRequired()) {
                // The plus and minus errors let a weak equality miss in either direction, each
                // unit costing 1 at its strength.
                const Symbol plus = makeSymbol(Kind::Error);
                const Symbol minus = makeSymbol(Kind::Error);
                tag.marker = plus;
                tag.other = minus;
                row.insert(plus, -1.0);
                row.insert(minus, 1.0);
                objective.level(strengthValue).insert(plus, 1.0);
                objective.level(strengthValue).insert(minus, 1.0);
            } else {
                // A required equality gets a dummy, so removeConstraint can still find its row
                // later.
                const Symbol dummy = makeSymbol(Kind::Dummy);
                tag.marker = dummy;
                row.insert(dummy);
            }
            break;
        }
        // Example: a constant of -5 becomes 5 with every cell negated, which keeps the row's
        // constant non-negative.
        if (row.constant() < 0.0)
            row.reverseSign();
        return row;
    }

    static Symbol chooseSubject(const Row& row, const Tag& tag)
    {
        // An external symbol is taken first because it is unrestricted and may have any sign.
        for (const auto& cell : row.cells())
            if (cell.first.kind == Kind::External)
                return cell.first;
        // Otherwise the constraint's own slack or error can be the subject only with a negative
        // coefficient, which keeps the constant non-negative after solving: 5 - s = 0 gives s = 5,
        // whereas 5 + s would give s = -5.
        for (const Symbol candidate : {tag.marker, tag.other})
            if ((candidate.kind == Kind::Slack || candidate.kind == Kind::Error) &&
                row.coefficientFor(candidate) < 0.0)
                return candidate;
        return {};
    }

    static bool allDummies(const Row& row)
    {
        // An empty row also counts as all dummies.
        return std::all_of(row.cells().begin(), row.cells().end(),
                           [](const auto& cell) { return cell.first.kind == Kind::Dummy; });
    }

    // attach and detach keep the column index in step with a row as it enters or leaves rows.
    void attach(Symbol basic, const Row& row)
    {
        for (const auto& cell : row.cells())
            columns[cell.first.id].insert(basic.id);
    }

    void detach(Symbol basic, const Row& row)
    {
        for (const auto& cell : row.cells()) {
            auto column = columns.find(cell.first.id);
            if (column != columns.end()) {
                column->second.erase(basic.id);
                if (column->second.empty())
                    columns.erase(column);
            }
        }
    }

    void putRow(Symbol basic, Row row)
    {
        attach(basic, row);
        rows[basic] = std::move(row);
    }

    // Detaches before moving the row out, so no column keeps pointing at a removed basic symbol.
    Row takeRow(std::map<Symbol, Row>::iterator it)
    {
        detach(it->first, it->second);
        Row row = std::move(it->second);
        rows.erase(it);
        return row;
    }

    // The basic rows that hold a symbol; sorted by symbol where ties must break the same way every run.
    std::vector<std::map<Symbol, Row>::iterator> rowsHolding(Symbol symbol, bool sorted = true)
    {
        std::vector<std::map<Symbol, Row>::iterator> result;
        auto column = columns.find(symbol.id);
        if (column == columns.end())
            return result;
        // The ids are copied first, so callers may change the column, or remove cells, while they
        // walk the result.
        std::vector<std::uint64_t> ids(column->second.begin(), column->second.end());
        if (sorted)
            std::sort(ids.begin(), ids.end());
        result.reserve(ids.size());
        for (const std::uint64_t id : ids)
            result.push_back(rows.find(Symbol{id, Kind::Invalid}));
        return result;
    }

    void substitute(Symbol symbol, const Row& row)
    {
        // Replaces a symbol that has just become basic in every row that holds it, updating the
        // column index cell by cell: a cell that appears joins its column, and one that cancels
        // leaves it.
        for (auto it : rowsHolding(symbol, false)) {
            const Symbol basic = it->first;
            Row& basicRow = it->second;
            const double coefficient = basicRow.coefficientFor(symbol);
            basicRow.remove(symbol);
            // The column exists, because rowsHolding found this row through it.
            auto column = columns.find(symbol.id);
            column->second.erase(basic.id);
            if (column->second.empty())
                columns.erase(column);
            basicRow.add(row.constant() * coefficient);
            for (const auto& cell : row.cells()) {
                if (basicRow.insert(cell.first, cell.second * coefficient)) {
                    columns[cell.first.id].insert(basic.id);
                } else if (auto other = columns.find(cell.first.id); other != columns.end()) {
                    other->second.erase(basic.id);
                    if (other->second.empty())
                        columns.erase(other);
                }
            }
            // A restricted basic row whose constant turns negative is queued for the dual simplex.
            if (basic.kind != Kind::External && basicRow.constant() < 0.0)
                infeasibleRows.push_back(basic);
        }
        // The objective and the artificial row are substituted as well, but they are not in the
        // column index.
        objective.substitute(symbol, row);
        if (artificial)
            artificial->substitute(symbol, row);
    }

    // The row that limits how far the entering symbol may rise, or rows.end() when nothing does.
    std::map<Symbol, Row>::iterator leavingRow(Symbol entering)
    {
        // Only restricted rows with a negative coefficient bound the rise, and the smallest
        // -constant/coefficient wins. Example: s1 = 4 - 2e and s2 = 3 - e give ratios 2 and 3, so
        // s1 leaves. A strict < plus the sorted rows makes ties keep the lowest id.
        double ratio = std::numeric_limits<double>::max();
        auto found = rows.end();
        for (auto it : rowsHolding(entering)) {
            if (it->first.kind == Kind::External)
                continue;
            const double coefficient = it->second.coefficientFor(entering);
            if (coefficient < 0.0) {
                const double candidate = -it->second.constant() / coefficient;
                if (candidate < ratio) {
                    ratio = candidate;
                    found = it;
                }
            }
        }
        return found;
    }

    void pivot(std::map<Symbol, Row>::iterator leaving, Symbol entering)
    {
        const Symbol leavingSymbol = leaving->first;
        // The leaving row is removed first and put back under the entering symbol only at the end,
        // so substitute never rewrites the pivot row itself.
        Row row = takeRow(leaving);
        row.solveFor(leavingSymbol, entering);
        substitute(entering, row);
        putRow(entering, std::move(row));
    }

    // Primal simplex on the real objective; false when it is unbounded (cannot happen for layouts).
    bool optimize()
    {
        // Each pass takes the first improving symbol in strength order; stops when none is left,
        // or returns false when no row bounds it.
        for (;;) {
            const Symbol entering = objective.entering();
            if (!entering.valid())
                return true;
            auto leaving = leavingRow(entering);
            if (leaving == rows.end())
                return false;
            pivot(leaving, entering);
        }
    }

    bool optimizeArtificial()
    {
        // Same loop as optimize, but minimises the artificial row, taking its first negative
        // non-dummy cell by id.
        for (;;) {
            Symbol entering;
            for (const auto& cell : artificial->cells())
                if (cell.first.kind != Kind::Dummy && cell.second < -epsilon) {
                    entering = cell.first;
                    break;
                }
            if (!entering.valid())
                return true;
            auto leaving = leavingRow(entering);
            if (leaving == rows.end())
                return false;
            pivot(leaving, entering);
        }
    }

    static Symbol anyPivotableSymbol(const Row& row)
    {
        for (const auto& cell : row.cells())
            if (cell.first.kind == Kind::Slack || cell.first.kind == Kind::Error)
                return cell.first;
        return {};
    }

    bool addWithArtificialVariable(const Row& row)
    {
        // Used when no subject exists: a fresh slack becomes basic for the row, and a copy of the
        // row is minimised. The constraint is satisfiable only if that minimum reaches zero.
        const Symbol art = makeSymbol(Kind::Slack);
        putRow(art, row);
        artificial = std::make_unique<Row>(row);
        const bool bounded = optimizeArtificial();
        const bool success = bounded && nearZero(artificial->constant());
        artificial.reset();
        auto it = rows.find(art);
        if (it != rows.end()) {
            Row basicRow = takeRow(it);
            // A row with no cells leaves nothing to pivot on, so it is simply dropped.
            if (basicRow.cells().empty())
                return success;
            // Otherwise the artificial symbol leaves the basis by pivoting on any slack or error
            // in its row; with none, the insertion fails.
            const Symbol entering = anyPivotableSymbol(basicRow);
            if (!entering.valid())
                return false;
            basicRow.solveFor(art, entering);
            substitute(entering, basicRow);
            putRow(entering, std::move(basicRow));
        }
        // The artificial symbol is then stripped from every row, its column and the objective, so
        // it cannot enter again.
        for (auto holder : rowsHolding(art))
            holder->second.remove(art);
        columns.erase(art.id);
        objective.remove(art);
        return success;
    }

    Symbol dualEntering(const Row& row) const
    {
        // Among positive non-dummy cells, picks the symbol whose objective coefficients divided by
        // its row coefficient are lexicographically smallest. Cells are in id order and the
        // comparison is strict, so ties keep the lower id.
        Symbol entering;
        double enteringCoefficient = 0;
        for (const auto& [symbol, coefficient] : row.cells()) {
            if (coefficient > 0.0 && symbol.kind != Kind::Dummy) {
                if (!entering.valid() ||
                    objective.compareRatios(symbol, coefficient, entering, enteringCoefficient) < 0) {
                    entering = symbol;
                    enteringCoefficient = coefficient;
                }
            }
        }
        return entering;
    }

    bool dualOptimize()
    {
        // The queue is taken from its back. Entries that are no longer basic, or whose row is
        // non-negative within epsilon, are skipped.
        while (!infeasibleRows.empty()) {
            const Symbol leaving = infeasibleRows.back();
            infeasibleRows.pop_back();
            auto it = rows.find(leaving);
            if (it == rows.end() || nearZero(it->second.constant()) || it->second.constant() >= 0.0)
                continue;
            const Symbol entering = dualEntering(it->second);
            // A negative row with no positive cell cannot be repaired, so the queue is cleared and
            // false is returned.
            if (!entering.valid()) {
                infeasibleRows.clear();
                return false;
            }
            pivot(it, entering);
        }
        return true;
    }

    std::map<Symbol, Row>::iterator markerLeavingRow(Symbol marker)
    {
        // Prefers a non-external row with a negative coefficient and the smallest
        // -constant/coefficient, then a non-external row with a positive coefficient and the
        // smallest constant/coefficient, and then the external row holding the marker that has the
        // highest id.
        double r1 = std::numeric_limits<double>::max();
        double r2 = r1;
        auto first = rows.end();
        auto second = rows.end();
        auto third = rows.end();
        for (auto it : rowsHolding(marker)) {
            const double coefficient = it->second.coefficientFor(marker);
            if (coefficient == 0.0)
                continue;
            if (it->first.kind == Kind::External) {
                third = it;
            } else if (coefficient < 0.0) {
                const double r = -it->second.constant() / coefficient;
                if (r < r1) {
                    r1 = r;
                    first = it;
                }
            } else {
                const double r = it->second.constant() / coefficient;
                if (r < r2) {
                    r2 = r;
                    second = it;
                }
            }
        }
        if (first != rows.end())
            return first;
        if (second != rows.end())
            return second;
        return third;
    }

    void removeMarkerEffects(Symbol marker, double strengthValue)
    {
        // Takes the removed constraint's cost out of its strength level: subtracts the marker's
        // row when the marker is basic, or else the marker itself. Example: a level holding e at 1
        // loses the cell entirely.
        Row& level = objective.level(strengthValue);
        auto it = rows.find(marker);
        if (it != rows.end())
            level.insert(it->second, -1.0);
        else
            level.insert(marker, -1.0);
    }

    void countUses(const Constraint& constraint, int delta)
    {
        // Looks up only existing records, so a term whose variable has no record changes nothing.
        for (const Term& term : constraint.expression().terms()) {
            auto it = variables.find(term.variable.id());
            if (it != variables.end())
                it->second.uses += delta;
        }
    }

    // Adds without any bookkeeping of the constraint itself; false when it is unsatisfiable.
    bool insertConstraint(const Constraint& constraint, Tag& tag)
    {
        Row row = createRow(constraint, tag);
        Symbol subject = chooseSubject(row, tag);
        // When every cell is a dummy, the constraint is a required equality over values that are
        // already fixed. A nonzero constant makes it contradictory, and a zero constant makes the
        // dummy basic, so removal can find it.
        if (!subject.valid() && allDummies(row)) {
            if (!nearZero(row.constant()))
                return false;
            subject = tag.marker;
        }
        if (!subject.valid()) {
            if (!addWithArtificialVariable(row))
                return false;
        } else {
            row.solveFor(subject);
            substitute(subject, row);
            putRow(subject, std::move(row));
        }
        optimize();
        return true;
    }

    void clearTableau()
    {
        rows.clear();
        columns.clear();
        infeasibleRows.clear();
        objective = Objective();
        artificial.reset();
        for (auto& entry : variables)
            entry.second.uses = 0;
    }

    // A failed insertion may leave parts of the rejected row behind; rebuilding from the constraints
    // that were accepted gives back exactly their solution.
    void rebuild()
    {
        std::vector<ConstraintRecord*> ordered;
        for (auto& entry : constraints)
            ordered.push_back(&entry.second);
        // Constraints are replayed in acceptance order, because the map is ordered by id, not by
        // when a constraint was added.
        std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->order < b->order; });
        clearTableau();
        for (ConstraintRecord* record : ordered) {
            record->tag = {};
            insertConstraint(record->constraint, record->tag);
            countUses(record->constraint, +1);
        }
        // Reinserted edit constraints start at 0, so each edit's last value is suggested again
        // from 0 to restore it.
        for (auto& entry : edits) {
            const auto it = constraints.find(entry.second.constraint.id());
            entry.second.tag = it->second.tag;
            const double value = entry.second.constant;
            entry.second.constant = 0;
            suggest(entry.second, value);
        }
    }

    void suggest(EditRecord& edit, double value)
    {
        // Example: suggesting 120 after 100 gives delta 20. A basic plus row with constant 5
        // becomes -15 and is queued for the dual simplex.
        const double delta = value - edit.constant;
        edit.constant = value;
        auto plus = rows.find(edit.tag.marker);
        if (plus != rows.end()) {
            if (plus->second.add(-delta) < 0.0)
                infeasibleRows.push_back(plus->first);
            dualOptimize();
            return;
        }
        auto minus = rows.find(edit.tag.other);
        if (minus != rows.end()) {
            if (minus->second.add(delta) < 0.0)
                infeasibleRows.push_back(minus->first);
            dualOptimize();
            return;
        }
        // When neither error is basic, every row holding the marker shifts by delta times its
        // coefficient, and any restricted row that turns negative is queued.
        for (auto it : rowsHolding(edit.tag.marker)) {
            const double coefficient = it->second.coefficientFor(edit.tag.marker);
            if (it->second.add(delta * coefficient) < 0.0 && it->first.kind != Kind::External)
                infeasibleRows.push_back(it->first);
        }
        dualOptimize();
    }

    // A parametric symbol that could move without cost makes every row holding it undetermined. With a
    // degenerate basis the cost alone says too little: a restricted row already at zero that would go
    // negative blocks the move, so the solution is unique after all.
    [[nodiscard]] bool isFree(Symbol symbol) const
    {
        // Only external and slack symbols with zero cost at every level qualify. A slack can only
        // rise, while an external symbol is tried in both directions.
        if ((symbol.kind != Kind::External && symbol.kind != Kind::Slack) || !objective.isZero(symbol))
            return false;
        return canMove(symbol, 1.0) || (symbol.kind == Kind::External && canMove(symbol, -1.0));
    }

    [[nodiscard]] bool canMove(Symbol symbol, double direction) const
    {
        // Any change to a dummy-basic row blocks the move, and so does lowering a slack or error
        // basic that is already at zero. Example: s = 0 - 2y blocks raising y, while s = 3 - 2y
        // does not.
        for (const auto& [basic, row] : rows) {
            const double change = row.coefficientFor(symbol) * direction;
            if (basic.kind == Kind::Dummy && std::abs(change) > epsilon)
                return false;
            if ((basic.kind == Kind::Slack || basic.kind == Kind::Error) && change < -epsilon &&
                row.constant() < epsilon)
                return false;
        }
        return true;
    }
};

Solver::Solver()
    : m_impl(std::make_unique<Impl>())
{
}
Solver::~Solver() = default;

bool Solver::addConstraint(const Constraint& constraint)
{
    // A null constraint is refused, and a constraint already accepted under the same id returns
    // true without being added again.
    if (constraint.isNull())
        return false;
    if (m_impl->constraints.count(constraint.id()))
        return true;
    // The negated test also refuses a NaN strength.
    if (!(constraint.strength() > 0.0)) {
        logLine("[Layout] constraint without a positive priority left out: %@", constraint.description());
        return false;
    }
    Tag tag;
    if (!m_impl->insertConstraint(constraint, tag)) {
        logLine("[Layout] unable to satisfy a required constraint, left out: %@", constraint.description());
        m_impl->rebuild();
        return false;
    }
    // The order number is taken only on success, so a rebuild replays only accepted constraints.
    m_impl->constraints[constraint.id()] = {constraint, tag, m_impl->nextOrder++};
    m_impl->countUses(constraint, +1);
    return true;
}

void Solver::removeConstraint(const Constraint& constraint)
{
    auto found = m_impl->constraints.find(constraint.id());
    if (found == m_impl->constraints.end())
        return;
    // The tag is copied before the record is erased, because both the cost removal and the row
    // removal below need it.
    const Tag tag = found->second.tag;
    m_impl->countUses(constraint, -1);
    m_impl->constraints.erase(found);
    if (tag.marker.kind == Kind::Error)
        m_impl->removeMarkerEffects(tag.marker, constraint.strength());
    if (tag.other.kind == Kind::Error)
        m_impl->removeMarkerEffects(tag.other, constraint.strength());
    // The marker is made basic, directly if it already is, or else by pivoting it into the row
    // chosen by markerLeavingRow. That row is then dropped, which takes the constraint out of the
    // tableau.
    auto basic = m_impl->rows.find(tag.marker);
    if (basic != m_impl->rows.end()) {
        m_impl->takeRow(basic);
    } else {
        auto leaving = m_impl->markerLeavingRow(tag.marker);
        if (leaving == m_impl->rows.end()) {
            // The record is already erased at this point, so the rebuild replays everything except
            // this constraint.
            m_impl->rebuild();
            return;
        }
        const Symbol leavingSymbol = leaving->first;
        Row row = m_impl->takeRow(leaving);
        row.solveFor(leavingSymbol, tag.marker);
        m_impl->substitute(tag.marker, row);
    }
    // Dropping the row can leave the objective improvable, so it is minimised again.
    m_impl->optimize();
}

bool Solver::hasConstraint(const Constraint& constraint) const
{
    return !constraint.isNull() && m_impl->constraints.count(constraint.id()) != 0;
}

std::size_t Solver::constraintCount() const
{
    return m_impl->constraints.size();
}

void Solver::addEditVariable(const Variable& variable, double strengthValue)
{
    if (m_impl->edits.count(variable.id()))
        return;
    // The strength is kept just below required, so the edit always gets plus and minus errors for
    // suggest to move. The constraint starts as x == 0, and suggestions shift its constant.
    const Constraint constraint(Expression(variable), Relation::Equal, 0.0,
                                std::min(strengthValue, strength::required - 1.0e-3));
    addConstraint(constraint);
    m_impl->edits[variable.id()] = {variable, constraint, m_impl->constraints[constraint.id()].tag, 0};
}

void Solver::removeEditVariable(const Variable& variable)
{
    auto it = m_impl->edits.find(variable.id());
    if (it == m_impl->edits.end())
        return;
    const Constraint constraint = it->second.constraint;
    // The edit record goes first, because a rebuild inside removeConstraint looks up every
    // remaining edit's constraint, which would no longer exist.
    m_impl->edits.erase(it);
    removeConstraint(constraint);
}

bool Solver::hasEditVariable(const Variable& variable) const
{
    return m_impl->edits.count(variable.id()) != 0;
}

void Solver::suggestValue(const Variable& variable, double value)
{
    // A suggestion for a variable without an edit is ignored.
    auto it = m_impl->edits.find(variable.id());
    if (it == m_impl->edits.end())
        return;
    m_impl->suggest(it->second, value);
}

void Solver::updateVariables()
{
    // Basic variables read their row constant and parametric ones read 0. Every recorded variable
    // is written, including one whose constraints are all gone.
    for (auto& [id, record] : m_impl->variables) {
        auto row = m_impl->rows.find(record.symbol);
        record.variable.setValue(row == m_impl->rows.end() ? 0.0 : row->second.constant());
    }
}

bool Solver::isAmbiguous(const Variable& variable) const
{
    auto it = m_impl->variables.find(variable.id());
    // A variable that no accepted constraint names is ambiguous.
    if (it == m_impl->variables.end() || it->second.uses == 0)
        return true;
    auto row = m_impl->rows.find(it->second.symbol);
    // A parametric variable is ambiguous when it is free itself; a basic one is ambiguous when any
    // symbol in its row is free, since moving that symbol moves the variable.
    if (row == m_impl->rows.end())
        return m_impl->isFree(it->second.symbol);
    return std::any_of(row->second.cells().begin(), row->second.cells().end(),
                       [&](const auto& cell) { return m_impl->isFree(cell.first); });
}

bool Solver::isConstrained(const Variable& variable) const
{
    auto it = m_impl->variables.find(variable.id());
    return it != m_impl->variables.end() && it->second.uses > 0;
}

void Solver::reset()
{
    // Drops every constraint, edit, variable record and symbol id at once.
    m_impl = std::make_unique<Impl>();
}

} // namespace corvantis::solver
