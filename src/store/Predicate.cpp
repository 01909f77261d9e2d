#include "store/Predicate.h"

#include "core/CaseFolding.h"
#include "store/ManagedObject.h"

using namespace Qt::StringLiterals;

namespace corvantis {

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
        return QString::number(m_double, 'g', 17);
    case Kind::String:
        return u'"' + m_string + u'"';
    case Kind::Object:
        return u"<record " + QString::number(m_integer) + u'>';
    }
    return {};
}

struct Predicate::Term {
    Op op = Op::True;
    QString key;
    PredicateValue value = nullptr;
    Predicate left;
    Predicate right;
};

namespace {

const char* sqlOperator(Predicate::Op op)
{
    switch (op) {
    case Predicate::Op::Less:
        return " < ";
    case Predicate::Op::LessOrEqual:
        return " <= ";
    case Predicate::Op::Greater:
        return " > ";
    case Predicate::Op::GreaterOrEqual:
        return " >= ";
    default:
        return nullptr;
    }
}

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
        return t.key + u' ' + textOperator(t.op) + u' ' + t.value.description();
    }
}

Result<QByteArray> Predicate::toSql(const EntityDescription& entity, std::vector<SqlValue>& bindings) const
{
    const Term& t = *m_term;
    switch (t.op) {
    case Op::True:
        return QByteArray("1");
    case Op::False:
        return QByteArray("0");
    case Op::And:
    case Op::Or: {
        auto left = t.left.toSql(entity, bindings);
        if (!left)
            return left.error();
        auto right = t.right.toSql(entity, bindings);
        if (!right)
            return right.error();
        return QByteArray('(' + left.value() + (t.op == Op::And ? " AND " : " OR ") + right.value() + ')');
    }
    case Op::Not: {
        auto inner = t.left.toSql(entity, bindings);
        if (!inner)
            return inner.error();
        return QByteArray("(NOT " + inner.value() + ')');
    }
    default:
        break;
    }

    const int index = entity.attributeIndex(t.key);
    if (index < 0)
        return predicateError(u"Unknown key in a store query: "_s + t.key, entity);
    const AttributeDescription& attribute = entity.tableDescription().attribute(index);
    const PredicateValue& value = t.value;
    using K = PredicateValue::Kind;
    if (!valueFits(attribute.type, value.kind()))
        return predicateError(u"A store query compares "_s + t.key + u" with a value of the wrong kind",
                              entity);
    const QByteArray& column = attribute.column;

    auto bound = [&](const char* op) {
        switch (value.kind()) {
        case K::String:
            bindings.emplace_back(value.string());
            break;
        case K::Double:
            bindings.emplace_back(value.real());
            break;
        default:
            bindings.emplace_back(value.integer());
            break;
        }
        return QByteArray(column + op + '?');
    };
    // Booleans are code, never outside values: as literals they let the partial indexes apply.
    auto literalBoolean = [&](const char* op) {
        return QByteArray(column + op + (value.integer() ? '1' : '0'));
    };

    const bool foldedPath = entity.table() == StoreTable::Node && index == NodeAttr::fullPath;

    switch (t.op) {
    case Op::Equal:
        if (value.kind() == K::Null)
            return QByteArray(column + " IS NULL");
        if (value.kind() == K::Boolean)
            return literalBoolean(" = ");
        if (foldedPath) {
            // Paths are indexed once, folded; the exact comparison picks among the case variants.
            bindings.emplace_back(foldedPathText(value.string()));
            bindings.emplace_back(value.string());
            return QByteArray("(fullPathFold = ? AND " + column + " = ?)");
        }
        return bound(" = ");
    case Op::NotEqual:
        if (value.kind() == K::Null)
            return QByteArray(column + " IS NOT NULL");
        if (value.kind() == K::Boolean)
            return literalBoolean(" IS NOT ");
        return bound(" IS NOT ");
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual:
        if (value.kind() == K::Null || attribute.type == AttributeType::ToOne)
            return predicateError(u"A store query orders "_s + t.key + u" against no number", entity);
        if (value.kind() == K::Boolean)
            return literalBoolean(sqlOperator(t.op));
        return bound(sqlOperator(t.op));
    case Op::BeginsWith: {
        if (value.kind() != K::String)
            return predicateError(u"BEGINSWITH needs a text for "_s + t.key, entity);
        if (value.string().isEmpty())
            return QByteArray(column + " IS NOT NULL");
        // A range on the index: every text with the prefix sorts between the prefix and the prefix
        // followed by 0xFF, a byte that no UTF-8 text contains.
        bindings.emplace_back(value.string());
        bindings.emplace_back(RawText{value.string().toUtf8() + '\xff'});
        return QByteArray('(' + column + " >= ? AND " + column + " < ?)");
    }
    case Op::EqualIgnoringCase: {
        if (value.kind() != K::String)
            return predicateError(u"==[c] needs a text for "_s + t.key, entity);
        if (foldedPath) {
            bindings.emplace_back(foldedPathText(value.string()));
            return QByteArray("fullPathFold = ?");
        }
        bindings.emplace_back(caseFolded(value.string()));
        return QByteArray("cvts_fold(" + column + ") = ?");
    }
    default:
        break;
    }
    return predicateError(u"Unsupported store query"_s, entity);
}

Result<QByteArray> orderBySql(const EntityDescription& entity, const QList<SortDescriptor>& sort)
{
    QByteArray sql = " ORDER BY ";
    for (const SortDescriptor& descriptor : sort) {
        const int index = entity.attributeIndex(descriptor.key);
        if (index < 0)
            return predicateError(u"Unknown sort key: "_s + descriptor.key, entity);
        const AttributeDescription& attribute = entity.tableDescription().attribute(index);
        if (attribute.type == AttributeType::Data || attribute.type == AttributeType::ToOne)
            return predicateError(u"Cannot sort by "_s + descriptor.key, entity);
        sql += attribute.column;
        if (descriptor.caseInsensitive && attribute.type == AttributeType::String)
            sql += " COLLATE CVTS_NOCASE";
        sql += descriptor.ascending ? " ASC, " : " DESC, ";
    }
    sql += "id ASC";
    return sql;
}

} // namespace corvantis
