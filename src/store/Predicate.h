#pragma once

#include "store/StoreSchema.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <concepts>
#include <cstddef>
#include <memory>
#include <vector>

namespace corvantis {

class ManagedObject;

// A value a predicate compares with: nothing, a Boolean, a number, a text or a record (for to-one
// relationships). Texts must be QStrings, so a C string never turns into a Boolean by accident.
class PredicateValue {
public:
    enum class Kind { Null, Boolean, Integer, Double, String, Object };

    PredicateValue(std::nullptr_t) {}
    PredicateValue(bool value)
        : m_kind(Kind::Boolean)
        , m_integer(value ? 1 : 0)
    {
    }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) PredicateValue(T value)
        : m_kind(Kind::Integer)
        , m_integer(qint64(value))
    {
    }
    template <std::floating_point T>
    PredicateValue(T value)
        : m_kind(Kind::Double)
        , m_double(double(value))
    {
    }
    PredicateValue(QString value)
        : m_kind(Kind::String)
        , m_string(std::move(value))
    {
    }
    // A record, or nothing for a null pointer.
    PredicateValue(const ManagedObject* object);
    PredicateValue(const char*) = delete;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] qint64 integer() const { return m_integer; }
    [[nodiscard]] double real() const { return m_double; }
    [[nodiscard]] const QString& string() const { return m_string; }
    [[nodiscard]] QString description() const;

private:
    Kind m_kind = Kind::Null;
    qint64 m_integer = 0; // Booleans as 0 and 1; records by id
    double m_double = 0;
    QString m_string;
};

// A condition on the records of an entity, built in code; no value ever becomes SQL text. A key must
// be an attribute (or to-one relationship) of the entity queried, otherwise the query fails.
// Comparisons follow the store's rules for records without a value: "key != value" holds for them,
// "key == value" does not.
class Predicate {
public:
    enum class Op {
        True,
        False,
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        BeginsWith,
        EqualIgnoringCase,
        And,
        Or,
        Not,
    };

    // Matches every record.
    Predicate();

    [[nodiscard]] static Predicate truePredicate();
    [[nodiscard]] static Predicate falsePredicate();
    [[nodiscard]] static Predicate equal(const QString& key, PredicateValue value);
    [[nodiscard]] static Predicate notEqual(const QString& key, PredicateValue value);
    [[nodiscard]] static Predicate less(const QString& key, PredicateValue value);
    [[nodiscard]] static Predicate lessOrEqual(const QString& key, PredicateValue value);
    [[nodiscard]] static Predicate greater(const QString& key, PredicateValue value);
    [[nodiscard]] static Predicate greaterOrEqual(const QString& key, PredicateValue value);
    // The text begins with `prefix`, compared code point by code point.
    [[nodiscard]] static Predicate beginsWith(const QString& key, const QString& prefix);
    // Equal after case folding; `fullPath` uses its folded column and index.
    [[nodiscard]] static Predicate equalIgnoringCase(const QString& key, const QString& value);

    friend Predicate operator&&(const Predicate& a, const Predicate& b);
    friend Predicate operator||(const Predicate& a, const Predicate& b);
    friend Predicate operator!(const Predicate& a);

    [[nodiscard]] Op op() const;
    [[nodiscard]] bool isTrue() const { return op() == Op::True; }
    // Readable form for logs: stageFlag != "0002" AND slaved != YES
    [[nodiscard]] QString description() const;

    // The SQL condition for records of `entity`, with its values appended to `bindings` in order.
    [[nodiscard]] Result<QByteArray> toSql(const EntityDescription& entity,
                                           std::vector<SqlValue>& bindings) const;

private:
    struct Term;
    explicit Predicate(std::shared_ptr<const Term> term);
    static Predicate comparison(Op op, const QString& key, PredicateValue value);
    static Predicate combination(Op op, const Predicate& a, const Predicate& b);

    std::shared_ptr<const Term> m_term;
};

struct SortDescriptor {
    QString key;
    bool ascending = true;
    // Case-insensitive order of texts (by case folding); otherwise the natural order of the value.
    bool caseInsensitive = false;

    [[nodiscard]] static SortDescriptor by(QString key, bool ascending = true, bool caseInsensitive = false)
    {
        return SortDescriptor{std::move(key), ascending, caseInsensitive};
    }
};

struct FetchRequest {
    Entity entity = Entity::Node;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors; // records that tie stay in the order they were inserted
    int fetchLimit = 0;                    // 0: no limit

    FetchRequest() = default;
    explicit FetchRequest(Entity e, Predicate p = Predicate(), QList<SortDescriptor> sort = {}, int limit = 0)
        : entity(e)
        , predicate(std::move(p))
        , sortDescriptors(std::move(sort))
        , fetchLimit(limit)
    {
    }
};

// "ORDER BY ..." for the descriptors (always ending with the insertion order), or an error for a key
// the entity lacks or cannot sort by.
[[nodiscard]] Result<QByteArray> orderBySql(const EntityDescription& entity,
                                            const QList<SortDescriptor>& sort);

} // namespace corvantis
