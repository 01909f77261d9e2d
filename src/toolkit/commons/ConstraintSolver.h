#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace corvantis::solver {

// An unknown of the layout: a frame edge, a size. Copies share the same unknown.
class Variable {
public:
    Variable()
        : m_data(std::make_shared<Data>())
    {
    }
    explicit Variable(QString name)
        : m_data(std::make_shared<Data>())
    {
        m_data->name = std::move(name);
    }

    [[nodiscard]] double value() const { return m_data->value; }
    void setValue(double value) const { m_data->value = value; }
    [[nodiscard]] const QString& name() const { return m_data->name; }
    [[nodiscard]] const void* id() const { return m_data.get(); }

    friend bool operator==(const Variable& a, const Variable& b) { return a.m_data == b.m_data; }

private:
    struct Data {
        QString name;
        double value = 0;
    };
    std::shared_ptr<Data> m_data;
};

struct Term {
    Variable variable;
    double coefficient = 1;
};

// A linear expression: the sum of its terms plus a constant.
class Expression {
public:
    Expression() = default;
    Expression(double constant)
        : m_constant(constant)
    {
    } // NOLINT: numbers read as expressions
    Expression(const Variable& variable, double coefficient = 1)
        : m_terms{{variable, coefficient}}
    {
    } // NOLINT

    [[nodiscard]] const std::vector<Term>& terms() const { return m_terms; }
    [[nodiscard]] double constant() const { return m_constant; }

    Expression& operator+=(const Expression& other);
    Expression& operator-=(const Expression& other);
    Expression& operator*=(double factor);
    friend Expression operator+(Expression a, const Expression& b) { return a += b; }
    friend Expression operator-(Expression a, const Expression& b) { return a -= b; }
    friend Expression operator*(Expression a, double factor) { return a *= factor; }
    friend Expression operator*(double factor, Expression a) { return a *= factor; }

private:
    std::vector<Term> m_terms;
    double m_constant = 0;
};

enum class Relation { LessOrEqual, Equal, GreaterOrEqual };

// Strengths are layout priorities: 1000 is required; any higher strength beats any number of
// constraints of lower strengths (they are kept apart, never summed into one weight).
namespace strength {
inline constexpr double required = 1000;
}

// `expression relation 0` at a strength. Copies are the same constraint.
class Constraint {
public:
    Constraint() = default;
    // lhs relation rhs, kept as `lhs - rhs relation 0`.
    Constraint(const Expression& lhs, Relation relation, const Expression& rhs,
               double strength = strength::required);

    [[nodiscard]] bool isNull() const { return !m_data; }
    [[nodiscard]] const Expression& expression() const { return m_data->expression; }
    [[nodiscard]] Relation relation() const { return m_data->relation; }
    [[nodiscard]] double strength() const { return m_data->strength; }
    [[nodiscard]] bool isRequired() const { return m_data->strength >= strength::required; }
    [[nodiscard]] const void* id() const { return m_data.get(); }
    // Text for log lines.
    [[nodiscard]] QString description() const;

    friend bool operator==(const Constraint& a, const Constraint& b) { return a.m_data == b.m_data; }

private:
    struct Data {
        Expression expression;
        Relation relation = Relation::Equal;
        double strength = strength::required;
    };
    std::shared_ptr<const Data> m_data;
};

// An incremental solver of linear equalities and inequalities by the Cassowary method: constraints
// are added and removed one at a time, and edit variables (a container's width and height) are
// re-solved by a few dual simplex steps instead of from scratch.
class Solver {
public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Adds a constraint. A required constraint that contradicts the required ones already added is
    // logged and left out; the answer is then false. Adding the same constraint twice is a no-op;
    // two equal constraints made separately are both kept.
    bool addConstraint(const Constraint& constraint);
    void removeConstraint(const Constraint& constraint);
    [[nodiscard]] bool hasConstraint(const Constraint& constraint) const;
    [[nodiscard]] std::size_t constraintCount() const;

    // An edit variable is held near its suggested value at the given (non-required) strength.
    void addEditVariable(const Variable& variable, double strength);
    void removeEditVariable(const Variable& variable);
    [[nodiscard]] bool hasEditVariable(const Variable& variable) const;
    void suggestValue(const Variable& variable, double value);

    // Writes the solution into the variables.
    void updateVariables();

    // True when the variable's value is not fixed by the constraints: it could change without
    // making any constraint less satisfied.
    [[nodiscard]] bool isAmbiguous(const Variable& variable) const;
    // True when some constraint added to the solver mentions the variable.
    [[nodiscard]] bool isConstrained(const Variable& variable) const;

    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace corvantis::solver
