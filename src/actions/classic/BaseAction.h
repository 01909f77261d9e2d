#pragma once

#include "actions/ActionRoles.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace corvantis {

// Which part of a name an action works on; the name is split at its last ".".
enum class FragmentSelection : int {
    WholeName = 0,            // the whole name
    NameWithoutExtension = 1, // before the last "." (a name without "." counts whole)
    Extension = 2,            // after the last "." (a name without "." is left alone)
    DotAndExtension = 3,      // the last "." and what follows (a name without "." is left alone)
};

// The root of the classic action family: the parameter dictionary with defaults and typed reads, the
// key bridge the parameter views bind through, the clean-up of old-style keys, and the execution
// driver that cuts the name by the fragment selection, calls the action's transform and puts the name
// and its change-script marks back together.
//
// Each parameter is kept twice: in the dictionary, which is what is stored, and in a typed field that
// `prepareParameters` refreshes. The refresh runs only after the dictionary changed, so a back-end
// reads its parameters once per run however many files it renames.
class BaseAction : public Action {
public:
    ~BaseAction() override;

    void initialize() override;

    // Parameters.
    [[nodiscard]] QVariantMap parameterList() const override { return m_dic; }
    [[nodiscard]] QVariantMap defaultParameters() const override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] bool isActive() const override;
    // Stores the flag without change notification.
    void setIsActive(bool active) override;
    // Stores the flag and announces the change of "active".
    void setActive(bool active);
    // The value under the key as text; the empty string when there is none.
    [[nodiscard]] QString getParamString(const QString& key) const;
    // The value under the key as a 32-bit integer (a number's value, a text's leading integer, both
    // saturated); `defaultValue` when there is none. A number that no 32-bit integer holds (an
    // infinity, NaN, 3.66e169) is damaged: it reads as the saturated value, and the step, once its
    // parameters are prepared, has a parameter problem and leaves names unchanged.
    [[nodiscard]] qint32 getParamInt(const QString& key, qint32 defaultValue) const;
    // The same in 64 bits: damaged are a text that holds no integer and a number no 64-bit integer
    // holds.
    [[nodiscard]] qint64 getParamInt64(const QString& key, qint64 defaultValue) const;
    // The damaged numbers read when the parameters were last prepared, for the user.
    [[nodiscard]] QString parameterProblem() const override;
    // Cuts a text parameter to its first character (a whole composed character, never half of one)
    // and stores the cut value through the key bridge when it was longer.
    QString limitTextFieldInputTo1Character(const QString& key);

    // Key bridge: any key the class does not declare is a parameter key. Writing announces the change
    // of the key and of both descriptions; writing an invalid value stores the empty value of the
    // current value's type.
    void setValueForKey(const QString& key, const QVariant& value);
    [[nodiscard]] QVariant valueForKey(const QString& key) override;
    void registerObserverForAllValues(const Observer& observer) override;

    // Old-style keys ("search term") gain their current form ("searchTerm") unless it is present.
    [[nodiscard]] static QVariantMap cleanUpPotentiallyOldParameterList(const QVariantMap& parameters);
    [[nodiscard]] static QString internalKeyToExternalKey(const QString& key);

    [[nodiscard]] int fragmentSelectionMode() override;
    void setFragmentSelectionMode(int mode) override;

    // The driver: cuts the name, calls `processName`, shifts the marks to the whole name, writes the
    // exclusion ranges and clears the distinguisher range.
    void executeWithInputContext(InputContext& input, OutputContext& output) override;
    // The transform of an action that records change-script marks. The base forwards to the form
    // without marks.
    [[nodiscard]] virtual QString processName(const QString& fragment, const QString& path,
                                              InputContext& input, OutputContext& output);
    // The transform of an action that records nothing. An action must override one of the two forms;
    // the base leaves the fragment unchanged (and asserts in debug builds).
    [[nodiscard]] virtual QString
    processNameWithPathWithInputContext(const QString& fragment, const QString& path, InputContext& input);
    // The text the transform puts after every fragment, changing nothing else; null for any other
    // transform. The driver then knows the result without reading it, which counts for long names.
    [[nodiscard]] virtual const QString* textAppendedToFragment() { return nullptr; }

    // The registry's menu text for the action name ("Error" for a name it does not list).
    [[nodiscard]] virtual QString userDescription();
    [[nodiscard]] QString userDescription2() override { return userDescription(); }
    [[nodiscard]] QString description() const;

    // The phrases offered to the occurrence pop-up menus of the parameter views.
    [[nodiscard]] static const QStringList& occurenceMenuItems();
    [[nodiscard]] static const QStringList& occurenceMenuAlternativeItems();

    // Refreshes the typed fields when the dictionary changed since the last refresh.
    void ensureParametersPrepared();

protected:
    BaseAction() = default;

    // Refreshes the typed fields from the dictionary. A subclass calls the base first.
    virtual void prepareParameters();
    // The fragment selection clamped to the four known modes; other stored values count as the default.
    [[nodiscard]] FragmentSelection clampedFragmentSelection() const;

    int m_paramFragmentSelectionMode = 0;

    // Writes one parameter without change notification.
    void storeParameter(const QString& key, const QVariant& value);

private:
    QVariantMap m_dic;
    bool m_parametersChanged = true;
    void noteDamagedNumber(const QString& key, const QVariant& value) const;

    // "key" = value of each damaged number, in the order read.
    mutable QStringList m_damagedNumbers;
};

} // namespace corvantis
