/*
 * Keeps the options of a run as typed fields and converts them to and from QVariantMap parameter
 * lists. setParameterList checks each stored value by its exact type and range, falling back to
 * defaults with a log line for damaged integers, and ownParameterList writes the fields back with
 * integers as qint64 and the pairing lists normalized. Every setter goes through change, which
 * ignores equal values and wraps each real assignment in willChangeValueForKey and
 * didChangeValueForKey. valueForKey and setValueForKey route the panel's keys to the fields and
 * setters, and executeWithInputContext passes the name through unchanged.
 */
#include "processing/AdvancedOptionsAction.h"

#include "actions/ActionStrings.h"
#include "platform/Log.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace corvantis {

const QString AdvancedOptionsAction::kActionName = u"Advanced Options"_s;
const QString AdvancedOptionsAction::kPairingIncomingPairs = u"pairingIncomingPairs"_s;
const QString AdvancedOptionsAction::kPairingOutgoingPairs = u"pairingOutgoingPairs"_s;
const QString AdvancedOptionsAction::kPairingActive = u"pairingActive"_s;
const QString AdvancedOptionsAction::kCustomConflictResolutionActive = u"customConflictResolutionActive"_s;
const QString AdvancedOptionsAction::kCustomConflictResolutionScheme = u"customConflictResolutionScheme"_s;
const QString AdvancedOptionsAction::kCustomConflictResolutionFirstNameUnchanged =
    u"customConflictResolutionFirstNameUnchanged"_s;
const QString AdvancedOptionsAction::kCustomConflictResolutionFirstSortOrder =
    u"customConflictResolutionFirstSortOrder"_s;
const QString AdvancedOptionsAction::kCustomConflictResolutionSecondSortOrder =
    u"customConflictResolutionSecondSortOrder"_s;
const QString AdvancedOptionsAction::kCustomConflictResolutionThirdSortOrder =
    u"customConflictResolutionThirdSortOrder"_s;
const QString AdvancedOptionsAction::kCustomShootingDateOrderActive = u"customShootingDateOrderActive"_s;
const QString AdvancedOptionsAction::kPriorityOrder = u"priorityOrder"_s;
const QString AdvancedOptionsAction::kTimezoneBehaviour = u"timezoneBehaviour"_s;

namespace {

// These two keys sit outside ownParameterList and defaultParameters; setParameterList changes them
// only when they are present and correctly typed.
const QString kActiveKey = u"active"_s;
const QString kFragmentSelectionKey = u"fragmentSelection"_s;

// An exact type test: the string "true" and the integer 1 are not Booleans here.
bool isBoolean(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool;
}

// Only these four types count, so a double such as 1.0 or a numeric string is not an integer.
bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A Boolean, or the integers 0 and 1 as older lists stored flags.
std::optional<bool> flagOf(const QVariant& value)
{
    // Examples: true gives true, qint64(1) gives true, qint64(2) gives nullopt, and the string "1"
    // gives nullopt.
    if (isBoolean(value))
        return value.toBool();
    if (isInteger(value) && (value.toLongLong() == 0 || value.toLongLong() == 1))
        return value.toLongLong() == 1;
    return std::nullopt;
}

bool booleanOrFalse(const QVariantMap& parameters, const QString& key)
{
    return flagOf(parameters.value(key)).value_or(false);
}

QString stringOrEmpty(const QVariantMap& parameters, const QString& key)
{
    const QVariant value = parameters.value(key);
    // A value of any other type, such as a number, reads as the empty string rather than its text.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// An integer option in [0, count): the stored value, or `repaired` (logged) when it is missing, of
// another type or out of range. Such values come only from damaged presets, droplets or preferences.
int integerInRange(const QVariantMap& parameters, const QString& key, int count, int repaired)
{
    const QVariant value = parameters.value(key);
    // With count 2 and repaired 0, a stored 1 is kept, while 2, -1, the string "1" or a missing
    // key each log and give 0.
    if (isInteger(value)) {
        bool ok = false;
        const qlonglong raw = value.toLongLong(&ok);
        if (ok && raw >= 0 && raw < count)
            return int(raw);
    }
    // A missing key is an invalid QVariant and is not an integer, so it is logged like a damaged
    // value.
    logLine("advanced options: \"%@\" holds %@, which is not a valid value; %d is used instead", key, value,
            repaired);
    return repaired;
}

} // namespace

QString normalizeFileExtensionList(const QString& list)
{
    // Dots are removed anywhere in a piece, not only at the front: " .Tar.GZ " trims to ".Tar.GZ",
    // becomes "TarGZ" and then "targz".
    QStringList pieces;
    const QStringList split = list.split(u',', Qt::SkipEmptyParts);
    for (const QString& piece : split) {
        QString entry = piece.trimmed();
        entry.remove(u'.');
        // The second trim catches spaces that were hidden behind a dot, as in ". jpg".
        entry = entry.toLower().trimmed();
        if (!entry.isEmpty())
            pieces.append(entry);
    }
    return pieces.join(u", "_s);
}

AdvancedOptionsAction::AdvancedOptionsAction() = default;
AdvancedOptionsAction::~AdvancedOptionsAction() = default;

void AdvancedOptionsAction::initialize()
{
    // Defaults pass through the same checks as stored values. "priorityOrder" has no default, so
    // the order stays as it is, and "active" and "fragmentSelection" are left unchanged.
    setParameterList(defaultParameters());
}

QVariantMap AdvancedOptionsAction::parameterList() const
{
    QVariantMap parameters = ownParameterList();
    // Stored as qint64 so that setParameterList accepts it back through isInteger.
    parameters.insert(kActiveKey, m_active);
    parameters.insert(kFragmentSelectionKey, qint64(m_fragmentSelection));
    return parameters;
}

QVariantMap AdvancedOptionsAction::ownParameterList() const
{
    // The pairing lists are normalized only on the way out, so the stored form can differ from the
    // typed fields.
    return {
        {kPairingIncomingPairs, normalizeFileExtensionList(m_pairingIncomingPairs)},
        {kPairingOutgoingPairs, normalizeFileExtensionList(m_pairingOutgoingPairs)},
        {kPairingActive, m_pairingActive},
        {kCustomConflictResolutionActive, m_customConflictResolutionActive},
        {kCustomConflictResolutionScheme, qint64(m_scheme)},
        {kCustomConflictResolutionFirstNameUnchanged, qint64(m_firstNameUnchanged)},
        {kCustomConflictResolutionFirstSortOrder, qint64(m_firstSortOrder)},
        {kCustomConflictResolutionSecondSortOrder, qint64(m_secondSortOrder)},
        {kCustomConflictResolutionThirdSortOrder, qint64(m_thirdSortOrder)},
        {kCustomShootingDateOrderActive, m_customShootingDateOrderActive},
        {kPriorityOrder, m_customShootingDateOrder},
        {kTimezoneBehaviour, qint64(m_timezoneBehaviour)},
    };
}

QVariantMap AdvancedOptionsAction::defaultParameters() const
{
    return {
        {kPairingIncomingPairs, u"jpg, jpeg"_s},
        {kPairingOutgoingPairs, u"cr2, cr3, nef"_s},
        {kPairingActive, false},
        {kCustomConflictResolutionActive, false},
        {kCustomConflictResolutionScheme, qint64(ConflictResolutionScheme::letter)},
        {kCustomConflictResolutionFirstNameUnchanged, qint64(1)},
        {kCustomConflictResolutionFirstSortOrder, qint64(ConflictResolutionSortingMode::byEXIFDateAsc)},
        {kCustomConflictResolutionSecondSortOrder, qint64(ConflictResolutionSortingMode::byModDateAsc)},
        {kCustomConflictResolutionThirdSortOrder, qint64(ConflictResolutionSortingMode::bySqNumberAsc)},
        {kCustomShootingDateOrderActive, false},
        {kTimezoneBehaviour, qint64(kCameraTime)},
    };
}

void AdvancedOptionsAction::setParameterList(const QVariantMap& parameters)
{
    // Anything but a flag leaves the flag as it is.
    if (const std::optional<bool> active = flagOf(parameters.value(kActiveKey)))
        m_active = *active;
    // fragmentSelection likewise changes only when the stored value is an integer.
    if (const QVariant fragment = parameters.value(kFragmentSelectionKey); isInteger(fragment))
        m_fragmentSelection = fragment.toInt();

    // A missing or non-string list loads as the empty string.
    m_pairingIncomingPairs = normalizeFileExtensionList(stringOrEmpty(parameters, kPairingIncomingPairs));
    m_pairingOutgoingPairs = normalizeFileExtensionList(stringOrEmpty(parameters, kPairingOutgoingPairs));
    m_pairingActive = booleanOrFalse(parameters, kPairingActive);
    m_customConflictResolutionActive = booleanOrFalse(parameters, kCustomConflictResolutionActive);
    // Out-of-range schemes fall back to letter and are logged.
    m_scheme = ConflictResolutionScheme(integerInRange(parameters, kCustomConflictResolutionScheme,
                                                       kConflictResolutionSchemeCount,
                                                       int(ConflictResolutionScheme::letter)));
    // Only 0 and 1 are allowed; anything else becomes 1 and is logged.
    m_firstNameUnchanged = integerInRange(parameters, kCustomConflictResolutionFirstNameUnchanged, 2, 1);
    // A missing sort order is the first mode, like a damaged one.
    for (auto [key, field] : {std::pair{&kCustomConflictResolutionFirstSortOrder, &m_firstSortOrder},
                              std::pair{&kCustomConflictResolutionSecondSortOrder, &m_secondSortOrder},
                              std::pair{&kCustomConflictResolutionThirdSortOrder, &m_thirdSortOrder}}) {
        *field = ConflictResolutionSortingMode(
            parameters.contains(*key)
                ? integerInRange(parameters, *key, kConflictResolutionSortingModeCount, 0)
                : 0);
    }
    m_customShootingDateOrderActive = booleanOrFalse(parameters, kCustomShootingDateOrderActive);
    // A missing or non-list order leaves the current order in place, unlike the other keys, which
    // fall back to a default.
    if (const QVariant order = parameters.value(kPriorityOrder); order.typeId() == QMetaType::QVariantList)
        m_customShootingDateOrder = sanitizedPriorityOrder(order.toList());
    // Only 0 and 1 are allowed; anything else becomes kCameraTime and is logged.
    m_timezoneBehaviour = integerInRange(parameters, kTimezoneBehaviour, 2, kCameraTime);
}

QVariantList AdvancedOptionsAction::sanitizedPriorityOrder(const QVariantList& stored)
{
    // Example: [{"priority": 3, "active": 0}, "x", {"priority": 19}, {"priority": 2, "hidden":
    // "no"}] gives [{active false, priority 3, hidden true}, {active true, priority 2, hidden
    // true}]. The string and the 19 (not below kShootingDateSourceCount) are dropped. Order and
    // duplicates are kept.
    QVariantList order;
    for (const QVariant& element : stored) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = element.toMap();
        const QVariant priority = entry.value(u"priority"_s);
        if (!isInteger(priority))
            continue;
        const qlonglong source = priority.toLongLong();
        if (source < 0 || source >= kShootingDateSourceCount)
            continue;
        // Each rebuilt entry holds only these three keys, with any other keys dropped and the
        // priority stored as qint64.
        order.append(QVariantMap{{u"active"_s, flagOf(entry.value(u"active"_s)).value_or(true)},
                                 {u"priority"_s, qint64(source)},
                                 {u"hidden"_s, flagOf(entry.value(u"hidden"_s)).value_or(true)}});
    }
    return order;
}

void AdvancedOptionsAction::setIsActive(bool active)
{
    change(kActiveKey, m_active, active);
}

void AdvancedOptionsAction::setFragmentSelectionMode(int mode)
{
    change(kFragmentSelectionKey, m_fragmentSelection, mode);
}

QString AdvancedOptionsAction::userDescription2()
{
    return ActionStrings::localized("Advanced Options");
}

QVariant AdvancedOptionsAction::valueForKey(const QString& key)
{
    if (key == kActiveKey)
        return m_active;
    if (key == kFragmentSelectionKey)
        return qint64(m_fragmentSelection);
    // The live lists as typed, unlike the stored form.
    if (key == kPairingIncomingPairs)
        return m_pairingIncomingPairs;
    if (key == kPairingOutgoingPairs)
        return m_pairingOutgoingPairs;
    // Other keys are read from a fresh ownParameterList, so unknown keys give an invalid QVariant
    // and the values come back in stored form.
    return ownParameterList().value(key);
}

void AdvancedOptionsAction::setValueForKey(const QString& key, const QVariant& value)
{
    // A raw value outside the sorting modes falls back to mode 0, since every call passes 0.
    const auto mode = [&](qint64 fallback) {
        return conflictResolutionSortingModeFromRaw(value.toLongLong())
            .value_or(ConflictResolutionSortingMode(int(fallback)));
    };
    // Unknown keys are ignored. An out-of-range scheme becomes letter.
    if (key == kActiveKey)
        setIsActive(value.toBool());
    else if (key == kFragmentSelectionKey)
        setFragmentSelectionMode(value.toInt());
    else if (key == kPairingIncomingPairs)
        setPairingIncomingPairs(value.toString());
    else if (key == kPairingOutgoingPairs)
        setPairingOutgoingPairs(value.toString());
    else if (key == kPairingActive)
        setPairingActive(value.toBool());
    else if (key == kCustomConflictResolutionActive)
        setCustomConflictResolutionActive(value.toBool());
    else if (key == kCustomConflictResolutionScheme)
        setCustomConflictResolutionScheme(
            conflictResolutionSchemeFromRaw(value.toLongLong()).value_or(ConflictResolutionScheme::letter));
    else if (key == kCustomConflictResolutionFirstNameUnchanged)
        setCustomConflictResolutionFirstNameUnchanged(value.toInt());
    else if (key == kCustomConflictResolutionFirstSortOrder)
        setCustomConflictResolutionFirstSortOrder(mode(0));
    else if (key == kCustomConflictResolutionSecondSortOrder)
        setCustomConflictResolutionSecondSortOrder(mode(0));
    else if (key == kCustomConflictResolutionThirdSortOrder)
        setCustomConflictResolutionThirdSortOrder(mode(0));
    else if (key == kCustomShootingDateOrderActive)
        setCustomShootingDateOrderActive(value.toBool());
    else if (key == kPriorityOrder)
        setCustomShootingDateOrderList(value.toList());
    else if (key == kTimezoneBehaviour)
        setTimezoneBehaviour(value.toInt());
}

void AdvancedOptionsAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    output.newName = input.currentName;
}

// An equal value returns before any notification, so observers hear only real changes; the will
// notice comes before the assignment, while the old value is still in place.
template <typename T> void AdvancedOptionsAction::change(const QString& key, T& field, const T& value)
{
    if (field == value)
        return;
    willChangeValueForKey(key);
    field = value;
    didChangeValueForKey(key);
}

void AdvancedOptionsAction::setCustomConflictResolutionActive(bool active)
{
    change(kCustomConflictResolutionActive, m_customConflictResolutionActive, active);
}

void AdvancedOptionsAction::setCustomConflictResolutionScheme(ConflictResolutionScheme scheme)
{
    change(kCustomConflictResolutionScheme, m_scheme, scheme);
}

void AdvancedOptionsAction::setCustomConflictResolutionFirstNameUnchanged(int state)
{
    // Any nonzero state, such as 5, is stored as 1.
    change(kCustomConflictResolutionFirstNameUnchanged, m_firstNameUnchanged, state != 0 ? 1 : 0);
}

void AdvancedOptionsAction::setCustomConflictResolutionFirstSortOrder(ConflictResolutionSortingMode mode)
{
    change(kCustomConflictResolutionFirstSortOrder, m_firstSortOrder, mode);
}

void AdvancedOptionsAction::setCustomConflictResolutionSecondSortOrder(ConflictResolutionSortingMode mode)
{
    change(kCustomConflictResolutionSecondSortOrder, m_secondSortOrder, mode);
}

void AdvancedOptionsAction::setCustomConflictResolutionThirdSortOrder(ConflictResolutionSortingMode mode)
{
    change(kCustomConflictResolutionThirdSortOrder, m_thirdSortOrder, mode);
}

void AdvancedOptionsAction::setPairingIncomingPairs(const QString& list)
{
    // Kept exactly as typed; normalization happens only in ownParameterList and on the next load.
    change(kPairingIncomingPairs, m_pairingIncomingPairs, list);
}

void AdvancedOptionsAction::setPairingOutgoingPairs(const QString& list)
{
    change(kPairingOutgoingPairs, m_pairingOutgoingPairs, list);
}

void AdvancedOptionsAction::setPairingActive(bool active)
{
    change(kPairingActive, m_pairingActive, active);
}

void AdvancedOptionsAction::setCustomShootingDateOrderActive(bool active)
{
    change(kCustomShootingDateOrderActive, m_customShootingDateOrderActive, active);
}

void AdvancedOptionsAction::setTimezoneBehaviour(int behaviour)
{
    // Any value but kCurrentLocale, for example 7, is stored as kCameraTime without a log line.
    change(kTimezoneBehaviour, m_timezoneBehaviour,
           behaviour == kCurrentLocale ? kCurrentLocale : kCameraTime);
}

void AdvancedOptionsAction::setCustomShootingDateOrderList(const QVariantList& order)
{
    // The list is cleaned before the comparison, so an order that matches the current one once
    // cleaned sends no notification.
    change(kPriorityOrder, m_customShootingDateOrder, sanitizedPriorityOrder(order));
}

} // namespace corvantis
