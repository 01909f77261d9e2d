/*
 * Holds the named value transformers that bind model values to controls, and registers the
 * model-side ones. The registry keeps names and transformers in two parallel lists whose indexes
 * match, and a lookup returns a pointer into the transformer list. Most transformers are one-way
 * and built by `forward`. The stateless conversions live in `ValueTransformers`, and those that
 * look at the action list call `CompositeActionSource` at each conversion, so they follow whatever
 * list exists at that moment. A null QVariant result means "nothing" throughout.
 */
#include "processing/ValueTransformers.h"

#include "actions/ActionRoles.h"
#include "actions/ActionStrings.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/CategoryManager.h"
#include "actions/classic/CompositeRenameAction.h"
#include "tags/StringToTokenArrayTransformer.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace corvantis {

void ValueTransformerRegistry::setValueTransformer(const QString& name, ValueTransformer transformer)
{
    // Replacing in place keeps the name at its first position, so `names()` stays in
    // first-registration order.
    const qsizetype at = m_names.indexOf(name);
    if (at >= 0) {
        m_transformers[at] = std::move(transformer);
        return;
    }
    // Both lists grow together, so a name's index is also its transformer's index.
    m_names.append(name);
    m_transformers.append(std::move(transformer));
}

const ValueTransformer* ValueTransformerRegistry::valueTransformerForName(const QString& name) const
{
    const qsizetype at = m_names.indexOf(name);
    // The pointer addresses an element of `m_transformers`. A later registration that appends may
    // reallocate that list, so callers should not keep the pointer across registrations.
    return at < 0 ? nullptr : &m_transformers.at(at);
}

namespace ValueTransformers {

namespace {

bool isNumber(const QVariant& value)
{
    // Bool counts as a number, so `true` reads as 1 in `numberIs`. Strings never count, even when
    // they hold digits.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A number's integer value, truncated towards zero as a C conversion does.
qint64 intValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Only NaN compares unequal to itself, and it reads as 0.
        if (!(d == d))
            return 0;
        // Clamping to the int range keeps the conversion defined for values beyond it; for
        // example, 1e12 gives 2147483647 and -2.7 gives -2.
        return qint64(
            std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    }
    return value.toLongLong();
}

} // namespace

std::optional<qsizetype> countOf(const QVariant& collection)
{
    // Only these four container types count. A string or a number gives none, which callers turn
    // into null or, for the array-empty transformers, into a fixed answer.
    switch (collection.typeId()) {
    case QMetaType::QVariantList:
        return collection.toList().size();
    case QMetaType::QStringList:
        return collection.toStringList().size();
    case QMetaType::QVariantMap:
        return collection.toMap().size();
    case QMetaType::QVariantHash:
        return collection.toHash().size();
    default:
        return std::nullopt;
    }
}

QVariant numberIs(const QVariant& value, int expected)
{
    if (!isNumber(value))
        return {};
    // The answer is the integer 1 or 0, not a Boolean. For example, 1.9 truncates to 1, so
    // `numberIs(1.9, 1)` is 1, while the text "1" gives null.
    return qint64(intValue(value) == expected ? 1 : 0);
}

QVariant countIsAbove(const QVariant& collection, qsizetype count)
{
    const std::optional<qsizetype> n = countOf(collection);
    // For example, with count 1 a list of two entries gives true, an empty map gives false and a
    // string gives null.
    return n ? QVariant(*n > count) : QVariant();
}

double distantPastInterval()
{
    return -63114076800.0;
}

QVariant timeIntervalToDate(const QVariant& seconds)
{
    if (!isNumber(seconds))
        return {};
    const double interval = seconds.toDouble();
    // The comparison is exact: only this very value prints "n/a", and any other interval, however
    // far back, is converted.
    if (interval == distantPastInterval())
        return u"n/a"_s;
    // Being static, the reference instant is built once. The interval counts from it in UTC before
    // the result is turned into local time.
    static const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Seconds become milliseconds and any fraction of a millisecond is dropped; for example, 90.5
    // adds 90500 ms.
    const QDateTime local = referenceDate.addMSecs(qint64(interval * 1000.0)).toLocalTime();
    // Day of the month padded with a space, abbreviated month, year and time.
    const QLocale locale;
    // In a UTC zone with an English default locale, 0 seconds reads " 1 Jan 2001 00:00:00". The
    // month name follows the default locale.
    return QString(QString::asprintf("%2d ", local.date().day()) +
                   locale.monthName(local.date().month(), QLocale::ShortFormat) + u' ' +
                   local.toString(u"yyyy HH:mm:ss"_s));
}

} // namespace ValueTransformers

namespace {

using namespace ValueTransformers;

ValueTransformer forward(std::function<QVariant(const QVariant&)> f)
{
    // The empty second function makes `allowsReverseTransformation` false.
    return {std::move(f), {}};
}

// The names of an action's category, or nothing for a value that is not a number or an unknown action.
std::optional<QStringList> categoryNames(const ActionList& actions, const QVariant& value)
{
    // Text is refused before the conversion check, so "3" yields none even though it looks like an
    // index.
    if (value.typeId() == QMetaType::QString || !value.isValid() || value.isNull() ||
        !value.canConvert<qlonglong>())
        return std::nullopt;
    bool ok = false;
    const qlonglong actionIndex = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // An index that maps to no category is caught by the range check against `categories()`.
    const int categoryIndex = actions.translateActionIndexToCategoryIndex(actionIndex);
    if (categoryIndex < 0 || categoryIndex >= qsizetype(actions.categories().size()))
        return std::nullopt;
    return actions.getItemNamesForCategory(categoryIndex);
}

} // namespace

void registerValueTransformers(ValueTransformerRegistry& registry, const ActionList& actions,
                               CompositeActionSource compositeAction, QString resourcePath,
                               SelectedPresetCountSource selectedPresets)
{
    // The source is called at each conversion, not once here. A missing source behaves like a
    // missing list.
    const auto list = [compositeAction]() -> CompositeRenameAction* {
        return compositeAction ? compositeAction() : nullptr;
    };

    registry.setValueTransformer(u"CanAddAdvancedOptionsActionListNodeTransformer"_s,
                                 forward([list](const QVariant&) {
                                     const CompositeRenameAction* composite = list();
                                     // This gives false when there is no list, and true only when
                                     // a list exists and has no advanced-options step yet.
                                     return QVariant(composite && !composite->advancedOptionsAction());
                                 }));
    registry.setValueTransformer(u"CanAddActionListNodeTransformer"_s, forward([list](const QVariant&) {
                                     const CompositeRenameAction* composite = list();
                                     // This gives true when there is no list. Otherwise adding is
                                     // refused while the advanced-options step is selected.
                                     return QVariant(!composite ||
                                                     !composite->getCurrentAction().isAdvancedOptions());
                                 }));
    registry.setValueTransformer(
        u"ActionNodesFromCategoryIndexTransformer"_s, forward([&actions](const QVariant& value) -> QVariant {
            const std::optional<QStringList> names = categoryNames(actions, value);
            if (!names)
                return {};
            QVariantList nodes;
            for (const QString& name : *names)
                nodes.append(QVariantMap{{u"localizedName"_s, name}, {u"enabled"_s, false}});
            return nodes;
        }));
    registry.setValueTransformer(u"CategoryListItemEnabledStatusTransformer"_s,
                                 forward([&actions](const QVariant& value) -> QVariant {
                                     // This gives true for any value that resolves to a category
                                     // and null otherwise; it never gives false.
                                     return categoryNames(actions, value) ? QVariant(true) : QVariant();
                                 }));
    registry.setValueTransformer(u"CategoryListTransformer"_s,
                                 forward([&actions](const QVariant& value) -> QVariant {
                                     const std::optional<QStringList> names = categoryNames(actions, value);
                                     return names ? QVariant(*names) : QVariant();
                                 }));
    registry.setValueTransformer(u"NumberIsOneTransformer"_s,
                                 forward([](const QVariant& v) { return numberIs(v, 1); }));
    registry.setValueTransformer(u"NumberIsTwoTransformer"_s,
                                 forward([](const QVariant& v) { return numberIs(v, 2); }));
    registry.setValueTransformer(u"NumberIsZeroTransformer"_s,
                                 forward([](const QVariant& v) { return numberIs(v, 0); }));
    registry.setValueTransformer(u"MoreThanOneObjectInTableTransformer"_s,
                                 forward([](const QVariant& v) { return countIsAbove(v, 1); }));
    registry.setValueTransformer(u"ExactlyOneItemTransformer"_s, forward([](const QVariant& v) -> QVariant {
                                     const std::optional<qsizetype> n = countOf(v);
                                     // For example, a one-entry list gives true, an empty list
                                     // gives false and a number gives null.
                                     return n ? QVariant(*n == 1) : QVariant();
                                 }));
    registry.setValueTransformer(u"IntToIndexSetTransformer"_s,
                                 {[](const QVariant& v) -> QVariant {
                                      if (!v.isValid() || v.isNull() || !v.canConvert<qlonglong>())
                                          return {};
                                      return QVariantList{v.toLongLong()};
                                  },
                                  [](const QVariant& v) -> QVariant {
                                      // An index set is a list of indexes; its first index is the smallest.
                                      if (v.typeId() != QMetaType::QVariantList)
                                          return {};
                                      const QVariantList indexes = v.toList();
                                      if (indexes.isEmpty())
                                          return qint64(kNotFound);
                                      // The entries are not assumed to be sorted, so the minimum
                                      // is searched; for example, [5, 2, 9] gives 2.
                                      qint64 first = indexes.first().toLongLong();
                                      for (const QVariant& index : indexes)
                                          first = std::min(first, index.toLongLong());
                                      return first;
                                  }});
    registry.setValueTransformer(u"PathTransformer"_s, forward([resourcePath](const QVariant& v) -> QVariant {
                                     if (v.typeId() != QMetaType::QString)
                                         return {};
                                     // `cleanPath` folds ".", ".." and doubled slashes; for
                                     // example, resourcePath "/res" and "img/../a.png" give
                                     // "/res/a.png".
                                     return QDir::cleanPath(resourcePath + u'/' + v.toString());
                                 }));
    registry.setValueTransformer(u"MultiStepDrawerTransformer"_s, forward([](const QVariant& v) -> QVariant {
                                     // A null or invalid value gets the "Show" title, just as
                                     // false does.
                                     return v.isValid() && !v.isNull() && v.toBool()
                                                ? ActionStrings::localized("Hide Advanced Sidebar")
                                                : ActionStrings::localized("Show Advanced Sidebar");
                                 }));
    // The shared pointer lets both copyable lambdas use one instance of the transformer.
    auto category = std::make_shared<CategoryTransformer>(actions);
    registry.setValueTransformer(
        u"CategoryTransformer"_s,
        {[category](const QVariant& v) { return category->transformedValue(v); },
         [category](const QVariant& v) { return category->reverseTransformedValue(v); }});
    auto categoryItem = std::make_shared<CategoryItemTransformer>(actions);
    registry.setValueTransformer(
        u"CategoryItemTransformer"_s,
        {[categoryItem](const QVariant& v) { return categoryItem->transformedValue(v); },
         [categoryItem](const QVariant& v) { return categoryItem->reverseTransformedValue(v); }});
    registry.setValueTransformer(u"ArrayIsEmptyTransformer"_s, forward([](const QVariant& v) {
                                     const std::optional<qsizetype> n = countOf(v);
                                     // Here a value that is not a collection counts as empty, so
                                     // this transformer and the next always give opposite answers.
                                     return QVariant(!n || *n == 0);
                                 }));
    registry.setValueTransformer(u"ArrayIsNotEmptyTransformer"_s, forward([](const QVariant& v) {
                                     const std::optional<qsizetype> n = countOf(v);
                                     return QVariant(n && *n != 0);
                                 }));
    registry.setValueTransformer(u"StringToTokenArrayTransformer"_s,
                                 {[](const QVariant& v) -> QVariant {
                                      const auto pieces = StringToTokenArrayTransformer::transformedValue(
                                          v.typeId() == QMetaType::QString ? v.toString() : QString());
                                      return pieces ? QVariant(*pieces) : QVariant();
                                  },
                                  [](const QVariant& v) -> QVariant {
                                      // The reverse direction joins whatever `toStringList` yields
                                      // from the value.
                                      return StringToTokenArrayTransformer::reverseTransformedValue(v.toStringList());
                                  }});
    registry.setValueTransformer(u"CanDeleteActionListNodeTransformer"_s, forward([list](const QVariant&) {
                                     const CompositeRenameAction* composite = list();
                                     if (!composite)
                                         return QVariant(false);
                                     // While the advanced-options step is selected, deleting is
                                     // allowed. Any other selected step needs
                                     // `atLeastOneRealActionLeft`.
                                     return QVariant(composite->getCurrentAction().isAdvancedOptions() ||
                                                     composite->atLeastOneRealActionLeft());
                                 }));
    registry.setValueTransformer(u"CanClearActionListNodeTransformer"_s, forward([list](const QVariant&) {
                                     const CompositeRenameAction* composite = list();
                                     if (!composite)
                                         return QVariant(false);
                                     const Action& current = composite->getCurrentAction();
                                     // Filter and advanced-options steps cannot be cleared, and
                                     // neither can a one-step list. For example, with count 2 and
                                     // a rename step selected, the answer is true.
                                     return QVariant(!current.isFilter() && !current.isAdvancedOptions() &&
                                                     composite->count() > 1);
                                 }));
    registry.setValueTransformer(
        u"SinglePresetIsSelectedTransformer"_s, forward([selectedPresets](const QVariant&) {
            // With no source or no count the answer is false, as it is for any count other than
            // exactly 1, such as 0 or 3.
            const std::optional<int> selected = selectedPresets ? selectedPresets() : std::nullopt;
            return QVariant(selected && *selected == 1);
        }));
}

} // namespace corvantis
