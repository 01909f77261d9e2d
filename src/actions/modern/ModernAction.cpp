/*
 * Holds the parameter handling and execution path shared by the newer rename actions. Typed reads
 * turn loosely typed dictionary values into integers, Booleans and texts. The action keeps
 * "active" and the fragment selection in shared variables, and the `parameter...` reads record
 * unusable values as problems. While problems exist, execution returns the composed name
 * unchanged; otherwise the subclass prepares and `transformFragment` transforms the selected
 * fragment. Observers learn of any change as a change of "parameterList".
 */
#include "actions/modern/ModernAction.h"

#include "actions/ActionStrings.h"
#include "actions/ParameterNumbers.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {
// Every action made, also for the command window's list and for each preview: off unless asked for.
Q_LOGGING_CATEGORY(lcModernAction, "corvantis.actions.modern", QtInfoMsg)
} // namespace

namespace {

const QString kModernActiveKey = u"active"_s;
const QString kModernFragmentSelectionKey = u"fragmentSelection"_s;
const QString kParameterListKey = u"parameterList"_s;
const QString kModernUserDescription2Key = u"userDescription2"_s;
const QString kPrimaryUserDescriptionKey = u"primaryUserDescription"_s;

} // namespace

namespace modernaction {

// Integer types pass directly. Any other number passes only when `exactInteger` finds a whole
// number in its double value, so 2.0 counts and 2.5 does not.
bool holdsInteger(const QVariant& value)
{
    if (plist::isInteger(value))
        return true;
    if (!plist::isNumber(value))
        return false;
    return exactInteger(value.toDouble()).has_value();
}

bool holdsBoolean(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return true;
    // Because `holdsInteger` accepts whole doubles, 1.0 and 0.0 count as Booleans here.
    if (!holdsInteger(value))
        return false;
    const qint64 number = value.toLongLong();
    return number == 0 || number == 1;
}

void logUnconvertibleRawValue(const QString& key, const QVariant& value)
{
    logLine("cannot convert dic value to raw: %@ = %@", key, value);
}

QString transformFragment(const QString& name, qint64 mode, OutputContext& output,
                          const std::function<QString(const QString& fragment)>& transform)
{
    // For "photo.jpg": mode 1 hands over "photo" and keeps ".jpg", mode 2 keeps "photo." and hands
    // over "jpg", and mode 3 keeps "photo" and hands over ".jpg". For ".bashrc", mode 1 hands over
    // the empty text.
    const qsizetype dot = name.lastIndexOf(u'.');
    QStringView prefix;
    QStringView suffix;
    QString fragment;
    if (mode == 1 && dot >= 0) {
        fragment = name.left(dot);
        suffix = QStringView(name).mid(dot);
    } else if ((mode == 2 || mode == 3) && dot < 0) {
        return name;
    } else if (mode == 2) {
        prefix = QStringView(name).left(dot + 1);
        fragment = name.mid(dot + 1);
    } else if (mode == 3) {
        prefix = QStringView(name).left(dot);
        fragment = name.mid(dot);
    } else {
        fragment = name;
    }

    const QString result = transform(fragment);
    // The marks were written within the fragment; the preview draws them over the whole name.
    RenameActionHelper::adaptChangeScriptInPlace(output.sourceNameChangeScript, prefix.size());
    RenameActionHelper::adaptChangeScriptInPlace(output.resultNameChangeScript, prefix.size());
    // Avoids building a new string when the fragment was the whole name.
    if (prefix.isEmpty() && suffix.isEmpty())
        return result;
    QString joined;
    joined.reserve(prefix.size() + result.size() + suffix.size());
    joined.append(prefix);
    joined.append(result);
    joined.append(suffix);
    return joined;
}

} // namespace modernaction

qint64 dicIntValue(const QString& key, const QVariantMap& dic)
{
    const auto found = dic.constFind(key);
    if (found == dic.cend() || !modernaction::holdsInteger(*found))
        return 0;
    // Whole-number doubles and floats go through `exactInteger`, so 3.0 reads as 3.
    if (found->typeId() == QMetaType::Double || found->typeId() == QMetaType::Float)
        return exactInteger(found->toDouble()).value_or(0);
    return found->toLongLong();
}

bool dicBoolValue(const QString& key, const QVariantMap& dic)
{
    const auto found = dic.constFind(key);
    if (found == dic.cend() || !modernaction::holdsBoolean(*found))
        return false;
    // An integer counts as true only when it is 1; `holdsBoolean` has already limited it to 0 or
    // 1.
    return found->typeId() == QMetaType::Bool ? found->toBool() : found->toLongLong() == 1;
}

QString dicStringValue(const QString& key, const QVariantMap& dic)
{
    const auto found = dic.constFind(key);
    // Only a real text is accepted; any other type reads as the empty text.
    if (found == dic.cend() || found->typeId() != QMetaType::QString)
        return QString();
    return found->toString();
}

// A fresh action starts basic, active and with fragment selection 0, until `initialize` applies
// the defaults.
ModernAction::ModernAction()
    : m_paramActionMode(std::make_shared<StraightVariable<ActionModeEnum>>(ActionModeEnum::basic))
    , m_fragmentSelectionModeVariable(std::make_shared<StraightVariable<int>>(0))
    , m_isActiveVariable(std::make_shared<StraightVariable<bool>>(true))
{
    traceLine(lcModernAction(), "ModernAction init");
}

ModernAction::~ModernAction() = default;

void ModernAction::initialize()
{
    // The reverse table maps each translated new key back to its old key, so
    // `translateNewKeyToOldKey` answers with a single lookup.
    const QHash<QString, QString> table = translateFromOldKeyToNewKeyTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        m_translateFromNewKeyToOldKeyTable.insert(translateOldKeyToNewKey(it.key()), it.key());
    // The defaults go in before the listeners are attached, so applying them reaches none of the
    // hot listeners.
    setParameterList(defaultParameters());
    // Every change of a parameter is announced from now on, whoever observes the action and however
    // it changed (its panel, the step list's check box, a list loaded into it); without observers the
    // announcement costs one check.
    observeVariables(m_isActiveVariable, m_fragmentSelectionModeVariable);
    observeParameterVariables();
}

QVariantMap ModernAction::parameterList() const
{
    QVariantMap list = ownParameterList();
    // Written last, so these two override any same-named keys of the subclass's own list.
    list.insert(kModernActiveKey, m_isActiveVariable->value());
    list.insert(kModernFragmentSelectionKey, qint64(m_fragmentSelectionModeVariable->value()));
    return list;
}

QVariantMap ModernAction::defaultParameters() const
{
    return {{kModernActiveKey, true}, {kModernFragmentSelectionKey, qint64(0)}};
}

void ModernAction::setParameterList(const QVariantMap& parameters)
{
    // A new list starts without problems; only the `parameter...` reads of overrides add them
    // again.
    m_parameterProblems.clear();
    m_parameterProblemValues.clear();
    m_parametersWithProblems.reset();
    // A missing key keeps the current value. A key of the wrong kind is logged and otherwise
    // ignored.
    if (const auto active = parameters.constFind(kModernActiveKey); active != parameters.cend()) {
        if (modernaction::holdsBoolean(*active))
            m_isActiveVariable->setValue(dicBoolValue(kModernActiveKey, parameters));
        else
            logLine("action %@: ignoring %@ = %@", actionName(), kModernActiveKey, *active);
    }
    if (const auto mode = parameters.constFind(kModernFragmentSelectionKey); mode != parameters.cend()) {
        if (modernaction::holdsInteger(*mode))
            m_fragmentSelectionModeVariable->setValue(int(std::clamp<qint64>(dicIntValue(kModernFragmentSelectionKey, parameters), -1, 4)));
        else
            logLine("action %@: ignoring %@ = %@", actionName(), kModernFragmentSelectionKey, *mode);
    }
}

bool ModernAction::isActive() const
{
    return m_isActiveVariable->value();
}

void ModernAction::setIsActive(bool active)
{
    m_isActiveVariable->setValue(active);
}

int ModernAction::fragmentSelectionMode()
{
    return m_fragmentSelectionModeVariable->value();
}

void ModernAction::setFragmentSelectionMode(int mode)
{
    m_fragmentSelectionModeVariable->setValue(mode);
}

QString ModernAction::primaryUserDescription()
{
    const QString problem = parameterProblem();
    return problem.isEmpty() ? userDescription2() : userDescription2() + u' ' + problem;
}

QString ModernAction::parameterProblem() const
{
    if (m_parameterProblems.isEmpty())
        return {};
    const QVariantMap current = parameterList();
    // The first call remembers the parameters the problems belong to. Once the current list
    // differs from that snapshot, the text is empty.
    if (!m_parametersWithProblems)
        m_parametersWithProblems = current;
    else if (*m_parametersWithProblems != current)
        return {};
    QStringList values;
    for (qsizetype i = 0; i < m_parameterProblems.size(); ++i)
        values.append(u'"' + m_parameterProblems.at(i) + u"\" = "_s + m_parameterProblemValues.value(i));
    return ActionStrings::unusableParametersProblem(values);
}

QString ModernAction::userDescription2()
{
    return u"<empty secondary description>"_s;
}

QString ModernAction::baseActionName() const
{
    return u"dummy"_s;
}

void ModernAction::registerObserverForAllValues(const Observer& observer)
{
    // The keys come from the list as it is at registration time, plus the three derived keys.
    QStringList keys = parameterList().keys();
    keys << kParameterListKey << kModernUserDescription2Key << kPrimaryUserDescriptionKey;
    for (const QString& key : std::as_const(keys))
        addObserver(key, observer);
}

QVariant ModernAction::valueForKey(const QString& key)
{
    if (key == kParameterListKey)
        return parameterList();
    if (key == kModernUserDescription2Key)
        return userDescription2();
    if (key == kPrimaryUserDescriptionKey)
        return primaryUserDescription();
    // Any other key is looked up in the combined list; an unknown key yields an invalid QVariant.
    return parameterList().value(key);
}

QStringList ModernAction::keysAffectedByKey(const QString& key) const
{
    // A change of "parameterList" also changes these four keys.
    if (key == kParameterListKey)
        return {kModernActiveKey, kModernFragmentSelectionKey, kModernUserDescription2Key, kPrimaryUserDescriptionKey};
    return {};
}

void ModernAction::parameterValueDidChange()
{
    // Skips the notification pair when nothing observes the action.
    if (!hasObservers())
        return;
    willChangeValueForKey(kParameterListKey);
    didChangeValueForKey(kParameterListKey);
}

void ModernAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    // While problems exist, the name is only composed and `transform` is not called.
    if (!m_parameterProblems.isEmpty()) {
        output.newName = composedForm(input.currentName);
        return;
    }
    // Without fragment selection, the whole current name goes to `transform` as it came in.
    if (!isFragmentSelectionSupported()) {
        output.newName = transform(input.currentName, input.inputPath, input, output);
        RenameActionHelper::setDistinguisherRange(0, 0, input.fileMo);
        return;
    }
    // Subclasses refresh their snapshot of the parameters here, before any fragment is
    // transformed.
    prepareForExecution();
    const QString name = composedForm(input.currentName);
    output.newName = modernaction::transformFragment(name, fragmentSelectionMode(), output, [&](const QString& fragment) {
        return transform(fragment, input.inputPath, input, output);
    });
    RenameActionHelper::setDistinguisherRange(0, 0, input.fileMo);
}

QString ModernAction::transform(const QString& fragment, const QString&, InputContext&, OutputContext&)
{
    return fragment;
}

QString ModernAction::translateOldKeyToNewKey(const QString& key) const
{
    return translateFromOldKeyToNewKeyTable().value(key, key);
}

QString ModernAction::translateNewKeyToOldKey(const QString& key) const
{
    return m_translateFromNewKeyToOldKeyTable.value(key, key);
}

qint64 ModernAction::parameterInt(const QVariantMap& dic, const QString& key, bool nonNegative)
{
    const auto found = dic.constFind(key);
    // A present value is a problem when it is not a whole number, or when it is negative while
    // `nonNegative` is set. The read still answers: -2 is noted and returned as -2, while a
    // non-integer returns 0.
    if (found != dic.cend() && (!modernaction::holdsInteger(*found) || (nonNegative && dicIntValue(key, dic) < 0)))
        noteParameterProblem(key, *found);
    return dicIntValue(key, dic);
}

bool ModernAction::parameterBool(const QVariantMap& dic, const QString& key)
{
    const auto found = dic.constFind(key);
    if (found != dic.cend() && !modernaction::holdsBoolean(*found))
        noteParameterProblem(key, *found);
    return dicBoolValue(key, dic);
}

QString ModernAction::parameterString(const QVariantMap& dic, const QString& key)
{
    const auto found = dic.constFind(key);
    // Any non-text value is noted and then read as the empty text.
    if (found != dic.cend() && found->typeId() != QMetaType::QString)
        noteParameterProblem(key, *found);
    return dicStringValue(key, dic);
}

void ModernAction::noteParameterProblem(const QString& key, const QVariant& value)
{
    // Appending to both lists keeps keys and values paired. A key noted twice appears twice.
    m_parameterProblems.append(key);
    m_parameterProblemValues.append(ActionStrings::shownParameterValue(value));
    // The commands warn about it and the window marks the step: the log has it only when traced.
    traceLine(lcModernAction(), "action %@: the parameter %@ = %@ cannot be used; the step renames nothing",
              actionName(), key, value);
}

} // namespace corvantis
