#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace corvantis {

class ActionList;
class CompositeRenameAction;

// A named conversion between a model value and what a control shows. Values are plain QVariants; an
// absent (null) QVariant is "nothing".
struct ValueTransformer {
    std::function<QVariant(const QVariant&)> transformedValue;
    // Empty when the conversion has no way back.
    std::function<QVariant(const QVariant&)> reverseTransformedValue;

    [[nodiscard]] bool allowsReverseTransformation() const { return bool(reverseTransformedValue); }
};

// The transformers by name, for the controls that bind to model keys. Made once at start-up.
class ValueTransformerRegistry {
public:
    // A later registration under the same name replaces the earlier one.
    void setValueTransformer(const QString& name, ValueTransformer transformer);
    [[nodiscard]] const ValueTransformer* valueTransformerForName(const QString& name) const;
    // The names in the order they were first registered.
    [[nodiscard]] const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
    QList<ValueTransformer> m_transformers;
};

// Where the transformers that ignore their input find the action list: the main window's list, or none
// before the window exists. Asked anew at every conversion.
using CompositeActionSource = std::function<CompositeRenameAction*()>;

// Where the presets table tells how many rows are selected; none when there is no table.
using SelectedPresetCountSource = std::function<std::optional<int>()>;

// Registers the model's transformers: every one that needs no window system. The two that answer a
// colour or an icon are registered by the interface layer.
void registerValueTransformers(ValueTransformerRegistry& registry, const ActionList& actions,
                               CompositeActionSource compositeAction, QString resourcePath,
                               SelectedPresetCountSource selectedPresets = {});

namespace ValueTransformers {
// The conversions that need no state, exposed for the controls that call them directly.
[[nodiscard]] QVariant numberIs(const QVariant& value, int expected);
[[nodiscard]] QVariant countIsAbove(const QVariant& collection, qsizetype count);
// A collection's element count, or none for a value that is not a collection.
[[nodiscard]] std::optional<qsizetype> countOf(const QVariant& collection);
// Seconds since 1 January 2001 (GMT) as a local date and time, "n/a" for the distant past.
[[nodiscard]] QVariant timeIntervalToDate(const QVariant& seconds);
// The interval that stands for "no date".
[[nodiscard]] double distantPastInterval();
} // namespace ValueTransformers

} // namespace corvantis
