/*
 * Base for the newer actions, whose parameters all live in one `QVariantMap`. Writes go through
 * `setValueForKey`, so observers registered per key are told before and after each change.
 * `executeWithInputContext` runs `prepareForExecution` again only once the dictionary's data
 * differs from what it last read. It leaves the name unchanged while an integer key holds a
 * non-integer; otherwise it runs the subclass's `transform` through
 * `modernaction::transformFragment` on the selected fragment of the composed name.
 */
#include "actions/modern/TavinBasedAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/modern/ModernAction.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kTavinActiveKey = u"active"_s;
const QString kTavinFragmentSelectionKey = u"fragmentSelection"_s;

} // namespace

TavinBasedAction::TavinBasedAction() = default;

TavinBasedAction::~TavinBasedAction() = default;

void TavinBasedAction::initialize()
{
    m_dic = defaultParameters();
}

QVariantMap TavinBasedAction::defaultParameters() const
{
    return {{kTavinActiveKey, true}, {kTavinFragmentSelectionKey, qint64(1)}};
}

void TavinBasedAction::setParameterList(const QVariantMap& parameters)
{
    // `insert` replaces same-named keys, and keys absent from `parameters` stay, so this never
    // removes a key.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        m_dic.insert(it.key(), it.value());
}

QString TavinBasedAction::actionName() const
{
    return u"EmptyActionName"_s;
}

bool TavinBasedAction::isActive() const
{
    return dicBoolValue(kTavinActiveKey, m_dic);
}

void TavinBasedAction::setIsActive(bool active)
{
    setValueForKey(kTavinActiveKey, active);
}

int TavinBasedAction::fragmentSelectionMode()
{
    // A stored mode outside -1..4 is clamped, so 9 reads as 4; a missing or non-integer value
    // reads as 0.
    return int(std::clamp<qint64>(intParameter(kTavinFragmentSelectionKey, 0), -1, 4));
}

void TavinBasedAction::setFragmentSelectionMode(int mode)
{
    setValueForKey(kTavinFragmentSelectionKey, qint64(mode));
}

QString TavinBasedAction::primaryUserDescription()
{
    return u"<empty description>."_s;
}

QString TavinBasedAction::userDescription2()
{
    return u"<empty secondary description>"_s;
}

void TavinBasedAction::registerObserverForAllValues(const Observer& observer)
{
    // The keys are copied first; a key added later gets no observer from this call.
    const QStringList keys = m_dic.keys();
    for (const QString& key : keys)
        addObserver(key, observer);
}

QVariant TavinBasedAction::valueForKey(const QString& key)
{
    return m_dic.value(key);
}

void TavinBasedAction::setValueForKey(const QString& key, const QVariant& value)
{
    willChangeValueForKey(key);
    if (value.isValid())
        m_dic.insert(key, value);
    else
        m_dic.remove(key);
    didChangeValueForKey(key);
}

void TavinBasedAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    // Reading the parameters again for every name would cost more than most steps' own work.
    if (!m_prepared || !m_preparedFrom.isSharedWith(m_dic)) {
        prepareForExecution();
        m_unusable = !parameterProblem().isEmpty();
        // The copy shares its data with `m_dic` until `m_dic` next changes.
        m_preparedFrom = m_dic;
        m_prepared = true;
    }
    if (m_unusable) {
        // An unusable step passes the name through composed and otherwise unchanged.
        output.newName = composedForm(input.currentName);
        return;
    }
    output.newName = modernaction::transformFragment(
        composedForm(input.currentName), m_paramFragmentSelectionMode, output,
        [&](const QString& fragment) { return transform(fragment, input.inputPath, input, output); });
}

QString TavinBasedAction::transform(const QString&, const QString&, InputContext&, OutputContext&)
{
    return u"not implemented"_s;
}

void TavinBasedAction::prepareForExecution()
{
    // A dictionary that lost its mode (a removed key) works like a new action.
    m_paramFragmentSelectionMode =
        intParameter(kTavinFragmentSelectionKey, dicIntValue(kTavinFragmentSelectionKey, defaultParameters()));
}

qint64 TavinBasedAction::intParameter(const QString& key, qint64 defaultValue) const
{
    const auto found = m_dic.constFind(key);
    return found != m_dic.cend() && modernaction::holdsInteger(*found) ? dicIntValue(key, m_dic) : defaultValue;
}

QString TavinBasedAction::parameterProblem() const
{
    QStringList unusable;
    for (const QString& key : numberKeys()) {
        if (const auto found = m_dic.constFind(key);
            found != m_dic.cend() && !modernaction::holdsInteger(*found))
            unusable.append(u'"' + key + u"\" = "_s + ActionStrings::shownParameterValue(*found));
    }
    return unusable.isEmpty() ? QString() : ActionStrings::unusableParametersProblem(unusable);
}

QString TavinBasedAction::stringParameter(const QString& key, const QString& defaultValue) const
{
    const auto found = m_dic.constFind(key);
    // Only a value whose type is `QString` counts; any other type gives the default.
    return found != m_dic.cend() && found->typeId() == QMetaType::QString ? found->toString() : defaultValue;
}

} // namespace corvantis
