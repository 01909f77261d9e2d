/*
 * Builds predicates as shared, immutable term trees, checks them against an entity's attributes
 * and compiles them into matcher nodes that judge records with three-valued logic. Compiling also
 * keeps in the matcher a full path or parent that the top AND chain requires. The second half
 * orders records: `sortOrder` turns sort descriptors into attribute keys, and `SortOrder::Values`
 * reads each record's key values once into a flat array, keeping texts in arenas, one for each
 * share. `compare` and `hash` then work on those values alone. Texts compare either by code point
 * or by ICU case folding.
 */
#include "store/Predicate.h"

#include "core/CaseFolding.h"
#include "store/ManagedObject.h"
#include "store/SortedPositions.h"
#include "store/StoreTables.h"

#include <QHash>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace Qt::StringLiterals;

namespace corvantis {

// A null object leaves the value null; otherwise the record's id is kept under the Object kind.
PredicateValue::PredicateValue(const ManagedObject* object)
{
    if (object) {
        m_kind = Kind::Object;
        m_integer = object->objectId();
    }
}

QString PredicateValue::description() const
{
    switch (m_kind) {
    case Kind::Null:
        return u"nil"_s;
    case Kind::Boolean:
        return m_integer ? u"YES"_s : u"NO"_s;
    case Kind::Integer:
        return QString::number(m_integer);
    case Kind::Double:
        // Seventeen significant digits are enough to tell any two doubles apart.
        return QString::number(m_double, 'g', 17);
    case Kind::String:
        return u'"' + m_string + u'"';
    case Kind::Object:
        return u"<record " + QString::number(m_integer) + u'>';
    }
    return {};
}

// A comparison uses key and value; And and Or use left and right, Not uses only left, and True and
// False use none.
struct Predicate::Term {
    Op op = Op::True;
    QString key;
    PredicateValue value = nullptr;
    Predicate left;
    Predicate right;
};

namespace {

// Only comparison ops have a symbol; `description` handles every other op before it would ask.
QString textOperator(Predicate::Op op)
{
    switch (op) {
    case Predicate::Op::Equal:
        return u"=="_s;
    case Predicate::Op::NotEqual:
        return u"!="_s;
    case Predicate::Op::Less:
        return u"<"_s;
    case Predicate::Op::LessOrEqual:
        return u"<="_s;
    case Predicate::Op::Greater:
        return u">"_s;
    case Predicate::Op::GreaterOrEqual:
        return u">="_s;
    case Predicate::Op::BeginsWith:
        return u"BEGINSWITH"_s;
    case Predicate::Op::EqualIgnoringCase:
        return u"==[c]"_s;
    default:
        return {};
    }
}

// Null fits every attribute type; a boolean also takes an integer, the numeric types take any
// number or a boolean, a to-one takes a record or an id, and Data takes nothing.
bool valueFits(AttributeType type, PredicateValue::Kind kind)
{
    using K = PredicateValue::Kind;
    if (kind == K::Null)
        return true;
    switch (type) {
    case AttributeType::String:
        return kind == K::String;
    case AttributeType::Boolean:
        return kind == K::Boolean || kind == K::Integer;
    case AttributeType::Integer:
    case AttributeType::UnsignedInteger:
    case AttributeType::Double:
        return kind == K::Integer || kind == K::Double || kind == K::Boolean;
    case AttributeType::Data:
        return false;
    case AttributeType::ToOne:
        return kind == K::Object || kind == K::Integer;
    }
    return false;
}

Error predicateError(const QString& message, const EntityDescription& entity)
{
    return fail(ErrorCode::InvalidArgument, message + u" (entity " + entity.name() + u')');
}

} // namespace

Predicate::Predicate()
{
    // Shared, and made without default-constructing the predicates a term holds.
    static const std::shared_ptr<const Term> always = [] {
        // The inner predicates are made from nullptr and so hold no term; a True term never reads
        // them.
        auto term =
            std::make_shared<Term>(Term{Op::True, {}, nullptr, Predicate(nullptr), Predicate(nullptr)});
        return std::shared_ptr<const Term>(std::move(term));
    }();
    m_term = always;
}

Predicate::Predicate(std::shared_ptr<const Term> term)
    : m_term(std::move(term))
{
}

Predicate Predicate::truePredicate()
{
    return Predicate();
}

Predicate Predicate::falsePredicate()
{
    // A default Term's operands are copies of the shared always-true term.
    auto term = std::make_shared<Term>();
    term->op = Op::False;
    return Predicate(std::move(term));
}

Predicate Predicate::comparison(Op op, const QString& key, PredicateValue value)
{
    auto term = std::make_shared<Term>();
    term->op = op;
    term->key = key;
    term->value = std::move(value);
    return Predicate(std::move(term));
}

Predicate Predicate::combination(Op op, const Predicate& a, const Predicate& b)
{
    auto term = std::make_shared<Term>();
    term->op = op;
    term->left = a;
    term->right = b;
    return Predicate(std::move(term));
}

Predicate Predicate::equal(const QString& key, PredicateValue value)
{
    return comparison(Op::Equal, key, std::move(value));
}
Predicate Predicate::notEqual(const QString& key, PredicateValue value)
{
    return comparison(Op::NotEqual, key, std::move(value));
}
Predicate Predicate::less(const QString& key, PredicateValue value)
{
    return comparison(Op::Less, key, std::move(value));
}
Predicate Predicate::lessOrEqual(const QString& key, PredicateValue value)
{
    return comparison(Op::LessOrEqual, key, std::move(value));
}
Predicate Predicate::greater(const QString& key, PredicateValue value)
{
    return comparison(Op::Greater, key, std::move(value));
}
Predicate Predicate::greaterOrEqual(const QString& key, PredicateValue value)
{
    return comparison(Op::GreaterOrEqual, key, std::move(value));
}
Predicate Predicate::beginsWith(const QString& key, const QString& prefix)
{
    return comparison(Op::BeginsWith, key, prefix);
}
Predicate Predicate::equalIgnoringCase(const QString& key, const QString& value)
{
    return comparison(Op::EqualIgnoringCase, key, value);
}

Predicate operator&&(const Predicate& a, const Predicate& b)
{
    // A true side is dropped, so AND chains started from `truePredicate()` stay flat; `||` is
    // never simplified this way.
    if (a.isTrue())
        return b;
    if (b.isTrue())
        return a;
    return Predicate::combination(Predicate::Op::And, a, b);
}

Predicate operator||(const Predicate& a, const Predicate& b)
{
    return Predicate::combination(Predicate::Op::Or, a, b);
}

Predicate operator!(const Predicate& a)
{
    auto term = std::make_shared<Predicate::Term>();
    term->op = Predicate::Op::Not;
    term->left = a;
    return Predicate(std::move(term));
}

Predicate::Op Predicate::op() const
{
    return m_term->op;
}

QString Predicate::description() const
{
    const Term& t = *m_term;
    switch (t.op) {
    case Op::True:
        return u"TRUEPREDICATE"_s;
    case Op::False:
        return u"FALSEPREDICATE"_s;
    case Op::And:
        return u'(' + t.left.description() + u" AND " + t.right.description() + u')';
    case Op::Or:
        return u'(' + t.left.description() + u" OR " + t.right.description() + u')';
    case Op::Not:
        return u"NOT " + t.left.description();
    default:
        // Comparisons print as key, operator and value, for example fullPath == "a".
        return t.key + u' ' + textOperator(t.op) + u' ' + t.value.description();
    }
}

// `index` is the attribute index the comparison reads; the value's kind, integer, real and text
// are copied here at compile.
struct PredicateMatcher::Node {
    Predicate::Op op = Predicate::Op::True;
    int index = -1;
    bool foldedPath = false;
    PredicateValue::Kind kind = PredicateValue::Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QString text; // folded already for a comparison ignoring case
    std::shared_ptr<const Node> left;
    std::shared_ptr<const Node> right;
};

namespace {

// Conditions follow three-valued logic, so a record without a value matches neither a comparison nor
// its negation.
enum class Truth { False, True, Unknown };

Truth truth(bool value)
{
    return value ? Truth::True : Truth::False;
}

bool isNumeric(FieldRef::Kind kind)
{
    return kind == FieldRef::Kind::Integer || kind == FieldRef::Kind::Real;
}

// Integers exactly, otherwise as reals.
template <typename Number> int compareNumberValues(const Number& a, const Number& b)
{
    // Two integers compare exactly, as doubles could not above 2^53; a mixed pair compares as
    // reals.
    if (a.isInteger() && b.isInteger())
        return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    const double x = a.isInteger() ? double(a.integer) : a.real;
    const double y = b.isInteger() ? double(b.integer) : b.real;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareNumbers(const FieldRef& a, const FieldRef& b)
{
    struct Number {
        const FieldRef& field;
        qint64 integer;
        double real;
        [[nodiscard]] bool isInteger() const { return field.kind == FieldRef::Kind::Integer; }
    };
    return compareNumberValues(Number{a, a.integer, a.real}, Number{b, b.integer, b.real});
}

// The field against the compared value; none when they cannot be compared.
std::optional<int> compareWithValue(const FieldRef& field, const PredicateMatcher::Node& node)
{
    using K = PredicateValue::Kind;
    // Text compares with text by code point; a numeric field compares with any value that is
    // neither text nor null, and a boolean counts as its integer.
    if (field.kind == FieldRef::Kind::Text && node.kind == K::String)
        return compareCodePoints(*field.text, node.text);
    if (isNumeric(field.kind) && node.kind != K::String && node.kind != K::Null) {
        FieldRef value;
        if (node.kind == K::Double) {
            value.kind = FieldRef::Kind::Real;
            value.real = node.real;
        } else {
            value.kind = FieldRef::Kind::Integer;
            value.integer = node.integer;
        }
        return compareNumbers(field, value);
    }
    // Any other pair, such as a text field against a number, answers none.
    return std::nullopt;
}

Truth evaluate(const PredicateMatcher::Node& node, const FieldSource& record)
{
    using Op = Predicate::Op;
    switch (node.op) {
    case Op::True:
        return Truth::True;
    case Op::False:
        return Truth::False;
    // AND is False as soon as either side is False, even when the other is Unknown, and the right
    // side is skipped after a False left.
    case Op::And: {
        const Truth left = evaluate(*node.left, record);
        if (left == Truth::False)
            return Truth::False;
        const Truth right = evaluate(*node.right, record);
        if (right == Truth::False)
            return Truth::False;
        return left == Truth::True && right == Truth::True ? Truth::True : Truth::Unknown;
    }
    case Op::Or: {
        const Truth left = evaluate(*node.left, record);
        if (left == Truth::True)
            return Truth::True;
        const Truth right = evaluate(*node.right, record);
        if (right == Truth::True)
            return Truth::True;
        return left == Truth::False && right == Truth::False ? Truth::False : Truth::Unknown;
    }
    case Op::Not: {
        const Truth inner = evaluate(*node.left, record);
        // NOT keeps Unknown, so a null field matches neither x == v nor NOT x == v.
        return inner == Truth::Unknown ? inner : truth(inner == Truth::False);
    }
    default:
        break;
    }

    // A text compared for equality is compared where the record keeps it, without a copy.
    if ((node.op == Op::Equal || node.op == Op::NotEqual) && node.kind == PredicateValue::Kind::String) {
        // The record may decline the key, and a worked-out key is not the stored text; both cases
        // fall through to the general path. A wide key's size is in bytes, hence the halving.
        if (TextKey key; record.textKey(node.index, key) && !key.workedOut) {
            const bool equal =
                key.wide ? QStringView(static_cast<const char16_t*>(key.bytes), qsizetype(key.size / 2)) == node.text
                         : QLatin1StringView(static_cast<const char*>(key.bytes), qsizetype(key.size)) == node.text;
            return truth(equal == (node.op == Op::Equal));
        }
    }
    const FieldRef field = record.field(node.index);
    const bool isNull = field.kind == FieldRef::Kind::Null;
    switch (node.op) {
    case Op::Equal: {
        // == nil is True exactly for a null field and is never Unknown.
        if (node.kind == PredicateValue::Kind::Null)
            return truth(isNull);
        if (isNull)
            return Truth::Unknown;
        const auto order = compareWithValue(field, node);
        return truth(order && *order == 0);
    }
    case Op::NotEqual: {
        if (node.kind == PredicateValue::Kind::Null)
            return truth(!isNull);
        // Unlike ==, != against a value is True for a null field rather than Unknown, and a field
        // that cannot be compared with the value also counts as unequal.
        if (isNull)
            return Truth::True;
        const auto order = compareWithValue(field, node);
        return truth(!order || *order != 0);
    }
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
        if (isNull)
            return Truth::Unknown;
        const auto order = compareWithValue(field, node);
        // An ordering between things that cannot be compared, such as a text against a number, is
        // False rather than Unknown.
        if (!order)
            return Truth::False;
        switch (node.op) {
        case Op::Less:
            return truth(*order < 0);
        case Op::LessOrEqual:
            return truth(*order <= 0);
        case Op::Greater:
            return truth(*order > 0);
        default:
            return truth(*order >= 0);
        }
    }
    case Op::BeginsWith:
        // An empty prefix matches every non-null field, text or not.
        if (node.text.isEmpty())
            return truth(!isNull);
        if (isNull)
            return Truth::Unknown;
        return truth(field.kind == FieldRef::Kind::Text && field.text->startsWith(node.text));
    case Op::EqualIgnoringCase:
        if (isNull)
            return Truth::Unknown;
        // `node.text` was folded at compile, so only the field is folded here.
        return truth(field.kind == FieldRef::Kind::Text && foldedPathText(*field.text) == node.text);
    default:
        break;
    }
    return Truth::False;
}

// The full path or parent that every match must have, from the conditions joined by AND at the top.
void collectRequirements(const PredicateMatcher::Node& node, const EntityDescription& entity,
                         std::optional<QString>& path, std::optional<qint64>& parent)
{
    using Op = Predicate::Op;
    // Only AND is walked; an OR or NOT node carries no attribute index, so nothing under it is
    // collected. When several conditions give a path, the last one walked wins.
    if (node.op == Op::And) {
        collectRequirements(*node.left, entity, path, parent);
        collectRequirements(*node.right, entity, path, parent);
        return;
    }
    // For source items, only an exact == on the path counts.
    if (entity.table() == StoreTable::SourceItem) {
        if (node.index == SourceItemAttr::path && node.kind == PredicateValue::Kind::String && node.op == Op::Equal)
            path = node.text;
        return;
    }
    if (entity.table() != StoreTable::Node)
        return;
    // For ==[c], the path kept is the folded text; an Integer value is taken as the parent's id,
    // just like an Object one.
    if (node.index == NodeAttr::fullPath && node.kind == PredicateValue::Kind::String &&
        (node.op == Op::Equal || node.op == Op::EqualIgnoringCase))
        path = node.text;
    else if (node.index == NodeAttr::parent && node.op == Op::Equal &&
             (node.kind == PredicateValue::Kind::Object || node.kind == PredicateValue::Kind::Integer))
        parent = node.integer;
}

} // namespace

bool PredicateMatcher::matches(const FieldSource& record) const
{
    // Unknown counts as no match.
    return evaluate(*m_root, record) == Truth::True;
}

// Each term compiles to a fresh node, its operands recursively, and the first error met is
// answered. Requirements are collected for nested matchers too, but only the outer matcher keeps
// them.
Result<PredicateMatcher> Predicate::compile(const EntityDescription& entity) const
{
    const Term& t = *m_term;
    auto node = std::make_shared<PredicateMatcher::Node>();
    node->op = t.op;
    switch (t.op) {
    case Op::True:
    case Op::False:
        break;
    case Op::And:
    case Op::Or:
    case Op::Not: {
        auto left = t.left.compile(entity);
        if (!left)
            return left.error();
        node->left = left.value().m_root;
        if (t.op != Op::Not) {
            auto right = t.right.compile(entity);
            if (!right)
                return right.error();
            node->right = right.value().m_root;
        }
        break;
    }
    default: {
        // Keys resolve by name against the entity. The checks below reject a value of the wrong
        // kind, an ordering against null or on a to-one, and BEGINSWITH or ==[c] without a text.
        const int index = entity.attributeIndex(t.key);
        if (index < 0)
            return predicateError(u"Unknown key in a store query: "_s + t.key, entity);
        const AttributeDescription& attribute = entity.tableDescription().attribute(index);
        const PredicateValue& value = t.value;
        using K = PredicateValue::Kind;
        if (!valueFits(attribute.type, value.kind()))
            return predicateError(u"A store query compares "_s + t.key + u" with a value of the wrong kind",
                                  entity);
        const bool ordering =
            t.op == Op::Less || t.op == Op::LessOrEqual || t.op == Op::Greater || t.op == Op::GreaterOrEqual;
        if (ordering && (value.kind() == K::Null || attribute.type == AttributeType::ToOne))
            return predicateError(u"A store query orders "_s + t.key + u" against no number", entity);
        if (t.op == Op::BeginsWith && value.kind() != K::String)
            return predicateError(u"BEGINSWITH needs a text for "_s + t.key, entity);
        if (t.op == Op::EqualIgnoringCase && value.kind() != K::String)
            return predicateError(u"==[c] needs a text for "_s + t.key, entity);
        node->index = index;
        node->kind = value.kind();
        node->integer = value.integer();
        node->real = value.real();
        // Folding the value once here lets `evaluate` fold only the record's side.
        node->text = t.op == Op::EqualIgnoringCase ? foldedPathText(value.string()) : value.string();
        break;
    }
    }
    PredicateMatcher matcher;
    matcher.m_root = std::move(node);
    collectRequirements(*matcher.m_root, entity, matcher.m_path, matcher.m_parent);
    return matcher;
}

int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < common; ++i) {
        char16_t cx = x[i];
        char16_t cy = y[i];
        if (cx == cy)
            continue;
        // Surrogates stand for code points above every other unit.
        auto fix = [](char16_t c) { return c >= 0xD800 ? char16_t(c >= 0xE000 ? c - 0x800 : c + 0x2000) : c; };
        // Units from 0xE000 drop by 0x800 into 0xD800–0xF7FF and surrogates rise by 0x2000 to
        // 0xF800 and up, so U+FFFD (0xF7FD) sorts before U+10000 (high unit 0xD800 → 0xF800),
        // which plain unit order would invert.
        cx = fix(cx);
        cy = fix(cy);
        return cx < cy ? -1 : 1;
    }
    // When the common part is equal, the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareIgnoringCase(QStringView a, QStringView b)
{
    // ASCII directly; from the first other character on, by ICU's full case folding. Characters fold
    // one by one, so the units both texts share up front (never half a surrogate pair) are skipped:
    // sorting names with long common beginnings compares only where they differ.
    auto lower = [](char16_t c) { return char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c); };
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    // Skipping the shared start is sound because equal units fold alike.
    qsizetype i = std::mismatch(x, x + common, y).first - x;
    // Backing up one unit when the mismatch falls just after a high surrogate hands ICU the whole
    // character.
    if (i > 0 && i < common && QChar::isHighSurrogate(x[i - 1]))
        --i;
    for (; i < common; ++i) {
        // Both units ASCII are compared lowered; at the first non-ASCII unit the rest of both
        // texts goes to ICU from that point.
        if (x[i] >= 0x80 || y[i] >= 0x80)
            break;
        const char16_t cx = lower(x[i]);
        const char16_t cy = lower(y[i]);
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    // Only ASCII up to the end of the shorter text, all equal when lowered, so the length decides.
    if (i == common)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    UErrorCode status = U_ZERO_ERROR;
    const int result = u_strCaseCompare(reinterpret_cast<const UChar*>(x + i), int32_t(a.size() - i),
                                        reinterpret_cast<const UChar*>(y + i), int32_t(b.size() - i),
                                        U_FOLD_CASE_DEFAULT, &status);
    // Should ICU fail, code point order of the whole texts stands in.
    if (U_FAILURE(status))
        return compareCodePoints(a, b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// The attribute indexes of the keys, in sort order.
std::vector<int> SortOrder::attributes() const
{
    std::vector<int> indexes;
    for (const Key& key : m_keys)
        indexes.push_back(key.index);
    return indexes;
}

SortOrder::Values::Value* SortOrder::Values::allocatedValues(size_t count)
{
    // Large lists start on a large page, in whole large pages.
    constexpr size_t kLargePage = size_t(2) << 20;
    // A count of zero still allocates one value, so the pointer is not null. Below 4 MiB plain
    // malloc is used; from there an aligned block of whole 2 MiB pages is rounded up, so 5 MiB
    // asks for 6 MiB.
    const size_t bytes = std::max<size_t>(count, 1) * sizeof(Value);
    if (bytes < 2 * kLargePage) {
        if (void* values = std::malloc(bytes))
            return static_cast<Value*>(values);
        throw std::bad_alloc();
    }
    void* values = std::aligned_alloc(kLargePage, (bytes + kLargePage - 1) & ~(kLargePage - 1));
    if (!values)
        throw std::bad_alloc();
    sortedpositions::preferLargePages(values, bytes);
    return static_cast<Value*>(values);
}

// One Value per record and key, record after record; `m_texts` has one arena per share, at least
// one, so each share writes only its own Texts.
SortOrder::Values::Values(const SortOrder& order, size_t records, size_t shares)
    : m_keys(order.m_keys)
    , m_values(allocatedValues(records * order.m_keys.size()))
    , m_texts(std::max<size_t>(shares, 1))
{
}

void SortOrder::Values::read(size_t record, size_t share, const FieldSource& source)
{
    // The values of record r start at r × key count. Each key first tries the record's text key
    // through the read cache, then the field itself.
    Value* value = &m_values[record * m_keys.size()];
    for (size_t keyAt = 0; keyAt < m_keys.size(); ++keyAt, ++value) {
        const Key& key = m_keys[keyAt];
        if (TextKey textKey; source.textKey(key.index, textKey) &&
                             readKeyedText(*value, keyAt, textKey, source, m_texts[share]))
            continue;
        const FieldRef field = source.field(key.index);
        *value = Value{};
        switch (field.kind) {
        case FieldRef::Kind::Null:
            break;
        case FieldRef::Kind::Integer:
            value->kind = Kind::Number;
            value->integral = true;
            value->integer = field.integer;
            break;
        case FieldRef::Kind::Real:
            value->kind = Kind::Number;
            value->real = field.real;
            break;
        case FieldRef::Kind::Text:
            readText(*value, key, field, m_texts[share]);
            break;
        case FieldRef::Kind::Data:
            value->kind = Kind::Data;
            break;
        }
    }
}

// The hash seed mixes the key position, width and worked-out flag, so equal bytes of different
// kinds land apart. Each hash picks a pair of slots, and a full match on hash, position, size,
// flags and bytes reuses the Value without reading the field.
bool SortOrder::Values::readKeyedText(Value& value, size_t keyAt, const TextKey& textKey,
                                      const FieldSource& source, Texts& texts)
{
    const std::uint64_t hash =
        qHashBits(textKey.bytes, textKey.size, keyAt * 4 + (textKey.wide ? 2 : 0) + (textKey.workedOut ? 1 : 0));
    Texts::Read* slots = texts.readSlots(hash);
    for (int i = 0; i < 2; ++i) {
        const Texts::Read& slot = slots[i];
        if (slot.bytes && slot.hash == hash && slot.keyAt == keyAt && slot.size == textKey.size &&
            slot.wide == textKey.wide && slot.workedOut == textKey.workedOut &&
            std::memcmp(slot.bytes, textKey.bytes, textKey.size) == 0) {
            // The cached Value can point at a text kept for an earlier record; it stays valid
            // because the arena keeps every block it made.
            value = slot.value;
            return true;
        }
    }
    const FieldRef field = source.field(m_keys[keyAt].index);
    // A field that is not text is left to the general read in `read`.
    if (field.kind != FieldRef::Kind::Text)
        return false;
    value = Value{};
    readText(value, m_keys[keyAt], field, texts);
    // The value must outlive the record's field: a text the store lends is copied.
    if (field.text != &field.derived && value.text == reinterpret_cast<const char16_t*>(field.text->constData())) {
        char16_t* kept = texts.take(value.size);
        std::copy_n(value.text, value.size, kept);
        value.text = texts.keep(kept, value.size);
    }
    // An empty key is not cached, but its Value is answered all the same.
    if (textKey.size > 0) {
        // The newer of the two places keeps it; the older is written over.
        std::swap(slots[0], slots[1]);
        // The key bytes take whole char16_t units in the arena, rounded up: 5 bytes take 3 units.
        char* bytes = reinterpret_cast<char*>(texts.take((textKey.size + 1) / sizeof(char16_t)));
        std::memcpy(bytes, textKey.bytes, textKey.size);
        slots[0] = {hash, bytes, textKey.size, keyAt, textKey.wide, textKey.workedOut, value};
    }
    return true;
}

SortOrder::Values::Texts::Read* SortOrder::Values::Texts::readSlots(std::uint64_t hash)
{
    // The slot table is made on first use; the hash modulo half the count picks an even slot,
    // which is used together with its neighbour.
    if (!read)
        read = std::make_unique<Read[]>(kReadCount);
    return &read[(hash % (kReadCount / 2)) * 2];
}

void SortOrder::Values::readText(Value& value, const Key& key, const FieldRef& field, Texts& texts)
{
    const QString& text = *field.text;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const size_t size = size_t(text.size());
    const auto lower = [](char16_t c) { return char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c); };
    // A case-insensitive key counts only ASCII as plain, since lowering is all the folding ASCII
    // needs; otherwise any unit below 0x100 is plain.
    const char16_t plainBelow = key.caseInsensitive ? 0x80 : 0x100;
    value.kind = Kind::Text;
    value.size = std::uint32_t(size);
    // Most names are plain: sorting compares their bytes, many times quicker than by characters. The
    // store's own texts stay where they are while it is read; worked-out ones are copied, and so are
    // the plain ones a case-insensitive order reads in lower case.
    unsigned bits = 0;
    bool upper = false;
    for (size_t i = 0; i < size; ++i) {
        // OR-ing every unit shows in one pass whether all are below the bound; unsigned(c - 'A') <
        // 26 catches A–Z with one comparison, because units below 'A' wrap to large values.
        bits |= units[i];
        upper |= unsigned(units[i] - u'A') < 26u;
    }
    value.plain = bits < plainBelow;
    const bool lowered = value.plain && key.caseInsensitive && upper;
    // A text needs no copy only when it is not lowered and is the store's own text rather than the
    // field's derived one.
    if (!lowered && field.text != &field.derived) {
        value.text = units;
        return;
    }
    char16_t* kept = texts.take(size);
    if (lowered)
        std::transform(units, units + size, kept, lower);
    else
        std::copy_n(units, size, kept);
    value.text = texts.keep(kept, size);
}

// When the slot holds an equal text, the fresh copy goes back to the arena and the older pointer
// is answered, so equal texts share a pointer that `compare` can test. Handing back assumes
// `taken` was the last `take`, so `keep` must follow its `take` directly.
const char16_t* SortOrder::Values::Texts::keep(char16_t* taken, size_t size)
{
    if (!known)
        known = std::make_unique<std::pair<const char16_t*, std::uint32_t>[]>(kKnownCount);
    auto& slot = known[qHashBits(taken, size * sizeof(char16_t)) % kKnownCount];
    if (slot.first && slot.second == size && std::equal(taken, taken + size, slot.first)) {
        free -= size;
        room += size;
        return slot.first;
    }
    // A different text in the slot is replaced; the older copy stays valid, only no longer shared.
    slot = {taken, std::uint32_t(size)};
    return taken;
}

char16_t* SortOrder::Values::Texts::take(size_t size)
{
    // A new block holds at least 64 Ki units and the rest of the old one is abandoned; pointers
    // already handed out stay valid because blocks never move.
    if (room < size) {
        constexpr size_t kBlock = 64 * 1024;
        const size_t made = std::max(kBlock, size);
        blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(made));
        free = blocks.back().get();
        room = made;
    }
    char16_t* kept = free;
    free += size;
    room -= size;
    return kept;
}

// Keys are compared in turn and the first that differs decides, negated for a descending key;
// values of different kinds order by their enum value.
int SortOrder::Values::compare(size_t a, size_t b) const
{
    const size_t keys = m_keys.size();
    const Value* x = &m_values[a * keys];
    const Value* y = &m_values[b * keys];
    for (size_t i = 0; i < keys; ++i, ++x, ++y) {
        int order = 0;
        if (x->kind != y->kind) {
            order = x->kind < y->kind ? -1 : 1;
        } else if (x->kind == Kind::Number) {
            order = compareNumberValues(*x, *y);
        } else if (x->kind == Kind::Text && x->text == y->text && x->size == y->size) {
            // The same kept text (records that share a value mostly share its copy).
        } else if (x->kind == Kind::Text && x->plain && y->plain) {
            // Every unit below 0x100: high bytes are zero, so the first byte that differs is a low one.
            const size_t common = std::min(x->size, y->size);
            const int bytes = common > 0 ? std::memcmp(x->text, y->text, common * sizeof(char16_t)) : 0;
            // With the common part equal, the shorter text sorts first.
            order =
                bytes != 0 ? (bytes < 0 ? -1 : 1) : (x->size == y->size ? 0 : (x->size < y->size ? -1 : 1));
        } else if (x->kind == Kind::Text) {
            const QStringView p(x->text, qsizetype(x->size));
            const QStringView q(y->text, qsizetype(y->size));
            order = m_keys[i].caseInsensitive ? compareIgnoringCase(p, q) : compareCodePoints(p, q);
        }
        if (order != 0)
            return m_keys[i].ascending ? order : -order;
    }
    return 0;
}

// Answers none for a NaN number or a text ICU fails to fold.
std::optional<std::uint64_t> SortOrder::Values::hash(size_t record) const
{
    // Equal values hash alike: numbers as the reals they compare as, texts of a case-insensitive key
    // as they fold (a plain one is already folded), other texts unit by unit.
    const auto mix = [](std::uint64_t seed, std::uint64_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    };
    const size_t keys = m_keys.size();
    const Value* value = &m_values[record * keys];
    std::uint64_t seed = 0;
    for (size_t i = 0; i < keys; ++i, ++value) {
        seed = mix(seed, std::uint64_t(value->kind));
        switch (value->kind) {
        case Kind::Null:
        case Kind::Data:
            break;
        case Kind::Number: {
            // An integer hashes as its double, so 3 and 3.0 hash alike, just as they compare
            // equal.
            double real = value->integral ? double(value->integer) : value->real;
            if (std::isnan(real))
                return std::nullopt;
            if (real == 0)
                real = 0; // -0 compares equal to 0
            std::uint64_t bits = 0;
            std::memcpy(&bits, &real, sizeof bits);
            seed = mix(seed, bits);
            break;
        }
        case Kind::Text:
            if (m_keys[i].caseInsensitive && !value->plain) {
                thread_local std::vector<UChar> folded;
                // Room for full folding, which can lengthen a text: three units per unit plus one
                // for a terminator.
                folded.resize(size_t(value->size) * 3 + 1);
                UErrorCode status = U_ZERO_ERROR;
                const int32_t length =
                    u_strFoldCase(folded.data(), int32_t(folded.size()), reinterpret_cast<const UChar*>(value->text),
                                  int32_t(value->size), U_FOLD_CASE_DEFAULT, &status);
                if (U_FAILURE(status))
                    return std::nullopt;
                seed = mix(seed, qHashBits(folded.data(), size_t(length) * sizeof(UChar)));
            } else {
                seed = mix(seed, qHashBits(value->text, size_t(value->size) * sizeof(char16_t)));
            }
            break;
        }
    }
    return seed;
}

// Turns each descriptor in order into a key; Data and to-one attributes cannot be sorted, and
// caseInsensitive is kept only for String attributes. An empty list gives an order with no keys,
// under which every pair compares equal.
Result<SortOrder> sortOrder(const EntityDescription& entity, const QList<SortDescriptor>& sort)
{
    SortOrder order;
    for (const SortDescriptor& descriptor : sort) {
        const int index = entity.attributeIndex(descriptor.key);
        if (index < 0)
            return predicateError(u"Unknown sort key: "_s + descriptor.key, entity);
        const AttributeDescription& attribute = entity.tableDescription().attribute(index);
        if (attribute.type == AttributeType::Data || attribute.type == AttributeType::ToOne)
            return predicateError(u"Cannot sort by "_s + descriptor.key, entity);
        order.m_keys.push_back({index, descriptor.ascending,
                                descriptor.caseInsensitive && attribute.type == AttributeType::String});
    }
    return order;
}

} // namespace corvantis
