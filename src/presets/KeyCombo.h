#pragma once

#include "presets/Key.h"
#include "presets/ModifierFlags.h"

#include <QJsonObject>
#include <QVariantMap>

#include <optional>

namespace corvantis {

// A key combination: a virtual key code (which need not stand for a known key) and a modifier mask.
class KeyCombo {
public:
    KeyCombo() = default;
    KeyCombo(quint32 carbonKeyCode, quint32 carbonModifiers)
        : m_carbonKeyCode(carbonKeyCode)
        , m_carbonModifiers(carbonModifiers)
    {
    }
    KeyCombo(Key key, ModifierFlags modifiers);

    [[nodiscard]] quint32 carbonKeyCode() const { return m_carbonKeyCode; }
    [[nodiscard]] quint32 carbonModifiers() const { return m_carbonModifiers; }

    [[nodiscard]] std::optional<Key> key() const { return keys::keyFromCarbonKeyCode(m_carbonKeyCode); }
    // None stores code 0.
    void setKey(std::optional<Key> key);
    [[nodiscard]] ModifierFlags modifiers() const
    {
        return modifiers::fromCarbonModifiers(m_carbonModifiers);
    }
    void setModifiers(ModifierFlags flags) { m_carbonModifiers = modifiers::carbonModifiers(flags); }

    // The modifier glyphs followed by the key's glyph when the code stands for a key ("⇧⌘K").
    [[nodiscard]] QString description() const;
    // As a Linux desktop writes it ("Shift+Ctrl+K", "Alt+F5"): the modifiers, then the key when the code
    // stands for one.
    [[nodiscard]] QString desktopText() const;

    // {"carbonKeyCode": n, "carbonModifiers": n}
    [[nodiscard]] QJsonObject toJson() const;
    // Fails when a member is missing or not an unsigned 32-bit number; nothing is defaulted.
    [[nodiscard]] static std::optional<KeyCombo> fromJson(const QJsonObject& object);
    // {"keyCode": n, "modifiers": n} as signed integers.
    [[nodiscard]] QVariantMap dictionaryForm() const;
    // None unless both members hold integers in 0 to 4294967295.
    [[nodiscard]] static std::optional<KeyCombo> fromDictionaryForm(const QVariantMap& dictionary);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;

private:
    quint32 m_carbonKeyCode = 0;
    quint32 m_carbonModifiers = 0;
};

} // namespace corvantis
