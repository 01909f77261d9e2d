#pragma once

#include "store/StoreSchema.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <concepts>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class ManagedObject;
struct FieldRef;
struct TextKey;

// The values of one record, for checking a predicate or ordering records.
class FieldSource {
public:
    [[nodiscard]] virtual FieldRef field(int index) const = 0;
    // The key of a text attribute's value, without reading the text (see `TextKey`); false when the
    // source has none (no text, or one it cannot tell apart that way).
    [[nodiscard]] virtual bool textKey(int, TextKey&) const { return false; }

protected:
    ~FieldSource() = default;
};

// A predicate with its keys resolved for one entity, checked record by record.
class PredicateMatcher {
public:
    struct Node; // one condition, its key resolved
    [[nodiscard]] bool matches(const FieldSource& record) const;
    // A full path the predicate requires (exactly or ignoring case; for a source item, its exact
    // path), or a parent it requires, so the store can look records up instead of scanning them all.
    [[nodiscard]] const std::optional<QString>& requiredPath() const { return m_path; }
    [[nodiscard]] const std::optional<qint64>& requiredParent() const { return m_parent; }

private:
    friend class Predicate;
    std::shared_ptr<const Node> m_root;
    std::optional<QString> m_path;
    std::optional<qint64> m_parent;
};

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

// A condition on the records of an entity, built in code and checked in code. A key must be an
// attribute (or to-one relationship) of the entity queried, otherwise the query fails. Records
// without a value: "key != value" holds for them, "key == value" and the orderings do not.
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

    // The predicate for records of `entity`; fails for an unknown key or a value of the wrong kind.
    [[nodiscard]] Result<PredicateMatcher> compile(const EntityDescription& entity) const;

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

// The order of the descriptors for records of one entity. Texts compare code point by code point
// (or by case folding); records without a value come first in ascending order.
class SortOrder {
public:
    class Values;
    [[nodiscard]] bool isEmpty() const { return m_keys.empty(); }
    // The attributes the order reads, by index.
    [[nodiscard]] std::vector<int> attributes() const;

private:
    friend Result<SortOrder> sortOrder(const EntityDescription&, const QList<SortDescriptor>&);
    struct Key {
        int index;
        bool ascending;
        bool caseInsensitive;
    };
    std::vector<Key> m_keys;
};

// The values a sort order reads, of a given number of records, read once and kept side by side.
// Comparing two records then reads two short runs of memory, not each text through the store; a text
// the store works out on reading is copied here, not made again at every comparison.
class SortOrder::Values {
public:
    // Room for `records` records in `shares` shares; every record must be read before it is compared
    // (the room is not cleared first: the reads fill it, on several threads).
    Values(const SortOrder& order, size_t records, size_t shares = 1);
    // Reads the values of the `record`th record. Records of different shares may be read on different
    // threads at once: each share keeps the texts it copies apart.
    void read(size_t record, size_t share, const FieldSource& source);
    // Negative, zero or positive for the `a`th and `b`th records; ties are left to the caller
    // (insertion order).
    [[nodiscard]] int compare(size_t a, size_t b) const;
    // A hash of the `record`th record's values that every record comparing equal to it shares. None
    // for a value that compares equal to values unequal to each other (a number that is not one).
    [[nodiscard]] std::optional<std::uint64_t> hash(size_t record) const;

private:
    // Null sorts first, then numbers, texts and data, as in a column of mixed values.
    enum class Kind : std::uint8_t { Null, Number, Text, Data };
    // Made without being cleared (`Value{}` is a value without anything in it).
    struct Value {
        Kind kind;
        bool integral;
        // A text whose order is that of its bytes: every unit below 0x100, and for a case-insensitive
        // key below 0x80 and in lower case (the text is then a lower-case copy, which folds alike).
        bool plain;
        std::uint32_t size; // of a text
        [[nodiscard]] bool isInteger() const { return integral; }
        union {
            qint64 integer;
            double real;
            const char16_t* text;
        };
    };
    // Texts worked out on reading, in blocks that never move. A text read again (the same name in
    // folder after folder) is kept once: the texts kept last are known by their hashes.
    struct Texts {
        static constexpr size_t kKnownCount = 512;
        std::vector<std::unique_ptr<char16_t[]>> blocks;
        char16_t* free = nullptr;
        size_t room = 0;
        std::unique_ptr<std::pair<const char16_t*, std::uint32_t>[]> known;
        [[nodiscard]] char16_t* take(size_t size);
        // The text just written into the room `take` gave, or one kept before with the same units
        // (the room then goes back).
        [[nodiscard]] const char16_t* keep(char16_t* taken, size_t size);

        // The values read last by their keys' bytes (see `TextKey`): a text many records share is
        // read and worked out once.
        struct Read {
            std::uint64_t hash = 0;
            const char* bytes = nullptr; // a copy of the key's
            size_t size = 0;
            size_t keyAt = 0; // the key of the order it was read for
            bool wide = false;
            bool workedOut = false;
            Value value;
        };
        static constexpr size_t kReadCount = 4096;
        std::unique_ptr<Read[]> read;
        // The two places where the value read for a key with this hash may be kept (two, so that two
        // texts read in turn do not keep pushing each other out).
        [[nodiscard]] Read* readSlots(std::uint64_t hash);
    };

    [[nodiscard]] static Value* allocatedValues(size_t count);
    void readText(Value& value, const Key& key, const FieldRef& field, Texts& texts);
    // Reads a text through the share's values read last; false when the record's value is no text.
    bool readKeyedText(Value& value, size_t keyAt, const TextKey& textKey, const FieldSource& source,
                       Texts& texts);

    const std::vector<Key>& m_keys;
    struct Free {
        void operator()(Value* values) const { std::free(values); }
    };
    std::unique_ptr<Value[], Free> m_values; // the keys of the first record, of the second...
    std::vector<Texts> m_texts;  // by share
};

// Fails for a key the entity lacks or cannot sort by.
[[nodiscard]] Result<SortOrder> sortOrder(const EntityDescription& entity, const QList<SortDescriptor>& sort);

// Texts in code point order (the order of their UTF-8 bytes), and in case-folded order.
[[nodiscard]] int compareCodePoints(QStringView a, QStringView b);
[[nodiscard]] int compareIgnoringCase(QStringView a, QStringView b);

} // namespace corvantis
