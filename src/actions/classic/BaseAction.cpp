/*
 * Holds an action's parameters in the dictionary m_dic. initialize seeds it from
 * defaultParameters, setParameterList merges into it, and setValueForKey or storeParameter edit
 * single keys. Every store sets m_parametersChanged, so ensureParametersPrepared re-reads the
 * typed members lazily through the virtual prepareParameters. That refresh also clears the
 * damaged-number list that getParamInt and getParamInt64 refill as they read.
 * executeWithInputContext drives each file: it composes the name, cuts it into prefix, fragment
 * and suffix by the fragment selection mode, and passes the fragment to processName. It then joins
 * the pieces again and records exclusion ranges and name facts in the output. Changes are
 * bracketed by willChangeValueForKey and didChangeValueForKey so key observers hear of them.
 */
#include "actions/classic/BaseAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ActionList.h"
#include "core/DebugLog.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kActiveKey = u"active"_s;
const QString kFragmentSelectionKey = u"fragmentSelection"_s;
const QString kUserDescriptionKey = u"userDescription"_s;
const QString kUserDescription2Key = u"userDescription2"_s;

// Clamps to the 32-bit range, so 3000000000 becomes 2147483647; getParamInt compares the result
// with its input to see whether a number did not fit.
qint32 saturated(qint64 value)
{
    if (value > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

// These are the types setValueForKey treats as numbers when an invalid value clears an existing
// entry; such entries are reset to the integer 0.
bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The twelve occurrence modes as one phrase each.
QStringList phrasesOfOccurrenceModes(QString (*phrase)(qint64))
{
    QStringList phrases;
    // Index i of the list holds the phrase of mode i, for modes 0 to 11.
    for (qint64 mode = 0; mode < 12; ++mode)
        phrases.append(phrase(mode));
    return phrases;
}

} // namespace

BaseAction::~BaseAction() = default;

// Replaces any stored parameters with the defaults and marks them changed, so the next
// ensureParametersPrepared reads them.
void BaseAction::initialize()
{
    m_dic = defaultParameters();
    m_parametersChanged = true;
}

QVariantMap BaseAction::defaultParameters() const
{
    // Both entries default to the integer 1: the action is active, and fragment selection mode 1
    // applies.
    return {{kActiveKey, qint64(1)}, {kFragmentSelectionKey, qint64(1)}};
}

void BaseAction::setParameterList(const QVariantMap& parameters)
{
    // Keys written with spaces also arrive in their camel-case form, so later lookups by
    // camel-case key find them.
    const QVariantMap cleaned = cleanUpPotentiallyOldParameterList(parameters);
    const QStringList keysBefore = m_dic.keys();
    // Observers get a will-change notice for every key present before the merge, and a did-change
    // notice only for those same keys; keys the merge adds get neither notice.
    for (const QString& key : keysBefore)
        willChangeValueForKey(key);
    // This merges rather than replaces: keys absent from the incoming list keep their current
    // values.
    for (auto it = cleaned.cbegin(); it != cleaned.cend(); ++it)
        m_dic.insert(it.key(), it.value());
    m_parametersChanged = true;
    const QStringList keysAfter = m_dic.keys();
    for (const QString& key : keysAfter) {
        if (keysBefore.contains(key))
            didChangeValueForKey(key);
    }
}

bool BaseAction::isActive() const
{
    // A missing flag, or one that does not convert, counts as inactive.
    return UserDefaults::toBool(m_dic.value(kActiveKey)).value_or(false);
}

// Unlike setActive, this stores the flag without notifying key observers.
void BaseAction::setIsActive(bool active)
{
    // Stored lists hold the flag as the integer 0 or 1.
    storeParameter(kActiveKey, qint64(active ? 1 : 0));
}

void BaseAction::setActive(bool active)
{
    willChangeValueForKey(kActiveKey);
    storeParameter(kActiveKey, qint64(active ? 1 : 0));
    didChangeValueForKey(kActiveKey);
}

QString BaseAction::getParamString(const QString& key) const
{
    // A missing key gives an empty string.
    return m_dic.value(key).toString();
}

qint32 BaseAction::getParamInt(const QString& key, qint32 defaultValue) const
{
    const auto found = m_dic.constFind(key);
    // A missing or invalid entry gives the default and is not counted as damage.
    if (found == m_dic.cend() || !found->isValid())
        return defaultValue;
    const std::optional<qint64> value = UserDefaults::toInteger(*found);
    // A text stands for its leading integer ("12abc" is 12), saturated; one that holds none is as
    // damaged as a number no 32-bit integer holds.
    const bool number = found->typeId() != QMetaType::QString && found->typeId() != QMetaType::Bool;
    // Example: a stored integer 5000000000 saturates to 2147483647 and is noted as damaged, while
    // the text "5000000000" saturates without a note. A value that converts to nothing is noted
    // and read as 0.
    if (!value || (number && saturated(*value) != *value))
        noteDamagedNumber(key, *found);
    return saturated(value.value_or(0));
}

qint64 BaseAction::getParamInt64(const QString& key, qint64 defaultValue) const
{
    const auto found = m_dic.constFind(key);
    if (found == m_dic.cend() || !found->isValid())
        return defaultValue;
    const std::optional<qint64> value = UserDefaults::toInteger(*found);
    // 2^63, exact as a double: a real at or beyond it (or an infinity, NaN) no 64-bit integer holds.
    constexpr double kLimit = 9223372036854775808.0;
    const bool real = found->typeId() == QMetaType::Double || found->typeId() == QMetaType::Float;
    // Only reals are range-checked here. The negated < test also catches NaN, which fails every
    // comparison.
    if (!value || (real && !(std::abs(found->toDouble()) < kLimit)))
        noteDamagedNumber(key, *found);
    // An entry that does not convert reads as 0, even when the default is not 0.
    return value.value_or(0);
}

void BaseAction::noteDamagedNumber(const QString& key, const QVariant& value) const
{
    // Each damaged key and value is listed once, however often it is read; the list is emptied at
    // each re-preparation.
    const QString damaged = u'"' + key + u"\" = "_s + ActionStrings::shownParameterValue(value);
    if (!m_damagedNumbers.contains(damaged))
        m_damagedNumbers.append(damaged);
}

QString BaseAction::parameterProblem() const
{
    // Prepared lazily: the damage is known once the parameters were read.
    const_cast<BaseAction*>(this)->ensureParametersPrepared();
    if (m_damagedNumbers.isEmpty())
        return {};
    return ActionStrings::unusableParametersProblem(m_damagedNumbers);
}

// Keeps only the first composed character. It writes back through setValueForKey only when
// something was cut, so an already short value sends no notifications.
QString BaseAction::limitTextFieldInputTo1Character(const QString& key)
{
    const QString value = getParamString(key);
    const QString first = firstComposedCharacter(value);
    if (first.size() < value.size())
        setValueForKey(key, first);
    return first;
}

void BaseAction::setValueForKey(const QString& key, const QVariant& value)
{
    // Notices open for both descriptions and then the key, and close in reverse order, since any
    // parameter can change what either description shows.
    willChangeValueForKey(kUserDescriptionKey);
    willChangeValueForKey(kUserDescription2Key);
    willChangeValueForKey(key);
    if (value.isValid()) {
        storeParameter(key, value);
    } else {
        const auto current = m_dic.constFind(key);
        if (current != m_dic.cend()) {
            if (current->typeId() == QMetaType::QString)
                storeParameter(key, QString());
            else if (isNumberType(current->typeId()))
                storeParameter(key, qint64(0));
            else
                logLine("unrecognized null value put into BaseAction");
        }
    }
    didChangeValueForKey(key);
    didChangeValueForKey(kUserDescription2Key);
    didChangeValueForKey(kUserDescriptionKey);
}

QVariant BaseAction::valueForKey(const QString& key)
{
    // The two description keys are computed on every read and are never looked up in m_dic.
    if (key == kUserDescriptionKey)
        return userDescription();
    if (key == kUserDescription2Key)
        return userDescription2();
    return m_dic.value(key);
}

void BaseAction::registerObserverForAllValues(const Observer& observer)
{
    // Only keys present at this moment are observed; keys a later merge adds get no observer.
    const QStringList keys = m_dic.keys();
    for (const QString& key : keys)
        addObserver(key, observer);
}

// Each key containing a space gets a camel-case copy beside it, so "fragment selection" also
// appears as "fragmentSelection", unless the camel-case key is already given. The original key is
// kept as well.
QVariantMap BaseAction::cleanUpPotentiallyOldParameterList(const QVariantMap& parameters)
{
    QVariantMap cleaned = parameters;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        const QString converted = internalKeyToExternalKey(it.key());
        if (converted != it.key() && !parameters.contains(converted))
            cleaned.insert(converted, it.value());
    }
    return cleaned;
}

QString BaseAction::internalKeyToExternalKey(const QString& key)
{
    if (!key.contains(u' '))
        return key;
    QString converted;
    converted.reserve(key.size());
    // Any space upper-cases the next non-space character, so "a  b" becomes "aB" and " x" becomes
    // "X".
    bool upperNext = false;
    for (const QChar c : key) {
        if (c == u' ') {
            upperNext = true;
            continue;
        }
        converted += upperNext ? c.toUpper() : c;
        upperNext = false;
    }
    return converted;
}

int BaseAction::fragmentSelectionMode()
{
    ensureParametersPrepared();
    return m_paramFragmentSelectionMode;
}

void BaseAction::setFragmentSelectionMode(int mode)
{
    willChangeValueForKey(kUserDescription2Key);
    willChangeValueForKey(kFragmentSelectionKey);
    storeParameter(kFragmentSelectionKey, qint64(mode));
    didChangeValueForKey(kFragmentSelectionKey);
    didChangeValueForKey(kUserDescription2Key);
}

void BaseAction::ensureParametersPrepared()
{
    // The flag is cleared before prepareParameters runs, so a call back into this method from a
    // subclass's preparation returns at once.
    if (!m_parametersChanged)
        return;
    m_parametersChanged = false;
    m_damagedNumbers.clear();
    prepareParameters();
}

void BaseAction::prepareParameters()
{
    m_paramFragmentSelectionMode = getParamInt(kFragmentSelectionKey, 0);
}

FragmentSelection BaseAction::clampedFragmentSelection() const
{
    // Modes outside 0 to 3 fall back to the name without extension; modes inside the range are
    // cast straight to the enum.
    if (m_paramFragmentSelectionMode < 0 || m_paramFragmentSelectionMode > 3)
        return FragmentSelection::NameWithoutExtension;
    return FragmentSelection(m_paramFragmentSelectionMode);
}

void BaseAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    ensureParametersPrepared();
    QString composedName;
    // The name is composed only when the caller has not marked it as composed already; the
    // reference then refers to either string without copying.
    if (!input.currentNameIsComposed)
        composedName = composedForm(input.currentName);
    const QString& currentName = input.currentNameIsComposed ? input.currentName : composedName;
    // With any damaged parameter the name passes through unchanged, though composed, and no ranges
    // or facts are set.
    if (!m_damagedNumbers.isEmpty()) {
        output.newName = currentName;
        output.newNameIsComposed = true;
        return;
    }
    // The last dot separates name and extension: "a.b.txt" gives fragment "a.b" and suffix ".txt"
    // when only the name without extension is selected.
    const qsizetype dot = currentName.lastIndexOf(u'.');
    const FragmentSelection mode = clampedFragmentSelection();

    // Prefix and suffix stay views into the name: only the fragment and the result need strings.
    QStringView prefix;
    QString fragment;
    QStringView suffix;
    switch (mode) {
    case FragmentSelection::WholeName:
        fragment = currentName;
        break;
    case FragmentSelection::NameWithoutExtension:
        if (dot < 0) {
            fragment = currentName;
        } else {
            // A transform that only appends copies the fragment into its result anyway, so it is lent
            // the name's own characters rather than a copy of them.
            fragment = textAppendedToFragment() ? QString::fromRawData(currentName.constData(), dot)
                                                : currentName.left(dot);
            suffix = QStringView(currentName).mid(dot);
        }
        break;
    case FragmentSelection::Extension:
    case FragmentSelection::DotAndExtension:
        if (dot < 0) {
            // Nothing to work on: no marks, no ranges.
            output.newName = currentName;
            output.newNameIsComposed = true;
            return;
        }
        // For "photo.jpg", Extension gives prefix "photo." and fragment "jpg", while
        // DotAndExtension gives prefix "photo" and fragment ".jpg".
        if (mode == FragmentSelection::Extension) {
            prefix = QStringView(currentName).left(dot + 1);
            fragment = currentName.mid(dot + 1);
        } else {
            prefix = QStringView(currentName).left(dot);
            fragment = currentName.mid(dot);
        }
        break;
    }

    // The pieces were cut at a "." of a composed name, so they are composed already; the transform's
    // result may not be, unless it only appended text that keeps composed text composed to a name
    // whose facts are known: then the result need not be read at all.
    NameFacts facts;
    QString result = processName(fragment, input.inputPath, input, output);
    const QString* appended =
        input.currentNameIsComposed && input.currentNameFacts ? textAppendedToFragment() : nullptr;
    const bool factsCoverName = appended && keepsComposedWhenAppended(*appended);
    if (factsCoverName) {
        facts = *input.currentNameFacts;
        facts |= factsOf(*appended);
    } else {
        result = composedForm(result, facts);
    }
    // The result's size is taken before the result may be moved into newName, because the final
    // exclusion range needs it.
    const qsizetype resultSize = result.size();
    // Both change scripts are adapted by the prefix length, since processName recorded them
    // against the fragment alone.
    RenameActionHelper::adaptChangeScriptInPlace(output.sourceNameChangeScript, prefix.size());
    RenameActionHelper::adaptChangeScriptInPlace(output.resultNameChangeScript, prefix.size());

    QString newName;
    // For the whole name, or a name without a dot, the result is the new name as it stands.
    if (prefix.isEmpty() && suffix.isEmpty()) {
        newName = std::move(result);
    } else {
        if (prefix.isEmpty()) {
            // A grown result usually has room for the kept extension, so the long part is not copied.
            newName = std::move(result);
        } else {
            newName.reserve(prefix.size() + resultSize + suffix.size());
            newName.append(prefix);
            newName.append(result);
        }
        newName.append(suffix);
        // A "." neither combines nor reorders with its neighbours, so composed pieces joined at one
        // stay composed; only the prefix of the last mode meets the result without one between them.
        if (mode == FragmentSelection::DotAndExtension) {
            newName = composedForm(newName, facts);
        } else if (!factsCoverName) {
            facts |= factsOf(prefix);
            facts |= factsOf(suffix);
        }
    }
    // When nothing changed, the final exclusion ranges below collapse to empty.
    const bool unchanged = newName == currentName;

    switch (mode) {
    case FragmentSelection::WholeName:
        RenameActionHelper::setOriginalExclusionRange(0, 0, input.fileMo, output);
        RenameActionHelper::setFinalExclusionRange(0, 0, input.fileMo, output);
        break;
    case FragmentSelection::NameWithoutExtension:
        // Example: "photo.jpg" becoming "photo_1.jpg" keeps the extension excluded at (5, 4) in
        // the original name and at (7, 4) in the final one.
        RenameActionHelper::setOriginalExclusionRange(fragment.size(), suffix.size(), input.fileMo, output);
        if (unchanged)
            RenameActionHelper::setFinalExclusionRange(0, 0, input.fileMo, output);
        else
            RenameActionHelper::setFinalExclusionRange(prefix.size() + resultSize, suffix.size(),
                                                       input.fileMo, output);
        break;
    case FragmentSelection::Extension:
    case FragmentSelection::DotAndExtension:
        // An empty prefix sets no ranges for these modes.
        if (!prefix.isEmpty()) {
            RenameActionHelper::setOriginalExclusionRange(0, prefix.size(), input.fileMo, output);
            RenameActionHelper::setFinalExclusionRange(0, unchanged ? 0 : prefix.size(), input.fileMo,
                                                       output);
        }
        break;
    }
    // The distinguisher range is reset on every path that reaches a rename.
    RenameActionHelper::setDistinguisherRange(0, 0, input.fileMo);
    output.newName = std::move(newName);
    output.newNameIsComposed = true;
    // facts hold the new name's facts, either derived from the appended text or gathered while
    // composing and joining.
    output.newNameFacts = facts;
}

QString BaseAction::processName(const QString& fragment, const QString& path, InputContext& input,
                                OutputContext&)
{
    // The output context is dropped here, so a subclass that overrides only the three-argument
    // transform records no change ranges.
    return processNameWithPathWithInputContext(fragment, path, input);
}

QString BaseAction::processNameWithPathWithInputContext(const QString& fragment, const QString&,
                                                        InputContext&)
{
    ensureParametersPrepared();
    // An action that overrides neither transform is a programming error; its name must not become
    // a file name.
    Q_ASSERT_X(false, "BaseAction::processNameWithPathWithInputContext", "not yet implemented");
    DebugLog("action %@ does not transform names; the name stays unchanged", actionName());
    return fragment;
}

QString BaseAction::userDescription()
{
    // The text is the menu entry that the shared action list gives for this action's name.
    return ActionList::sharedActionList().popUpMenuItemStringForName(actionName());
}

QString BaseAction::description() const
{
    return log::format("Action: %@ param: %@", actionName(), QVariant(m_dic));
}

const QStringList& BaseAction::occurenceMenuItems()
{
    // The list is built once, on first use, and shared by every caller afterwards.
    static const QStringList items =
        phrasesOfOccurrenceModes(&RenameActionHelper::descriptionForOccurrenceSearchMode);
    return items;
}

const QStringList& BaseAction::occurenceMenuAlternativeItems()
{
    static const QStringList items =
        phrasesOfOccurrenceModes(&RenameActionHelper::descriptionForOccurrenceRemoveAnywhereMode);
    return items;
}

void BaseAction::storeParameter(const QString& key, const QVariant& value)
{
    // Every store marks the parameters for re-preparation but sends no observer notifications
    // itself.
    m_dic.insert(key, value);
    m_parametersChanged = true;
}

} // namespace corvantis
