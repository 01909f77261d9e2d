#pragma once

#include "presets/KeyCombo.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace corvantis {

// What the system does with global key grabs. The controller hands out numbers; a backend grabs the
// combination under its number and reports the number back when it is pressed or released.
class HotKeyBackend {
public:
    enum class EventKind : quint32 { pressed = 5, released = 6 };

    virtual ~HotKeyBackend() = default;
    // False where the desktop gives no way to grab keys (Wayland).
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // False when the system refuses the combination (another program holds it, or no such key).
    virtual bool grab(quint32 number, const KeyCombo& keyCombo) = 0;
    virtual void ungrab(quint32 number) = 0;
};

// A global key combination with the actions run when it is pressed and released. It is registered from
// its creation until it is paused or destroyed; the registry refers to it by address, so it stays put.
class HotKey {
public:
    using Handler = std::function<void()>;

    explicit HotKey(const KeyCombo& keyCombo, Handler keyDownHandler = {}, Handler keyUpHandler = {});
    HotKey(quint32 carbonKeyCode, quint32 carbonModifiers, Handler keyDownHandler = {},
           Handler keyUpHandler = {});
    HotKey(Key key, ModifierFlags modifiers, Handler keyDownHandler = {}, Handler keyUpHandler = {});
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    [[nodiscard]] const QUuid& identifier() const { return m_identifier; }
    [[nodiscard]] const KeyCombo& keyCombo() const { return m_keyCombo; }

    Handler keyDownHandler;
    Handler keyUpHandler;

    [[nodiscard]] bool isPaused() const { return m_isPaused; }
    // Unregisters when true, registers (under a new number) when false, on every assignment.
    void setPaused(bool paused);

private:
    QUuid m_identifier;
    KeyCombo m_keyCombo;
    bool m_isPaused = false;
};

// The registry of hot keys, shared by the whole process. Without a backend (or with one that is not
// available) hot keys are kept as the system had refused them: their handlers never run.
namespace HotKeysController {

// The four-character code "SSHk" that marks this program's hot-key events.
inline constexpr quint32 kSignature = 0x5353486B;

enum class EventStatus { handled, notHandled };

struct HotKeyEvent {
    quint32 signature = kSignature;
    quint32 number = 0;
    quint32 kind = static_cast<quint32>(HotKeyBackend::EventKind::pressed);
};

// Replaces the backend; hot keys already registered keep their state under the old one.
void setBackend(std::shared_ptr<HotKeyBackend> backend);
[[nodiscard]] std::shared_ptr<HotKeyBackend> backend();
[[nodiscard]] bool isAvailable();

void registerHotKey(HotKey& hotKey);
void unregisterHotKey(const HotKey& hotKey);
// Runs the handler of the hot key behind the event's number. An event for a number whose hot key is
// gone removes the number.
EventStatus handleEvent(const HotKeyEvent& event);

// The number a registered hot key has, and whether the system accepted its combination.
[[nodiscard]] std::optional<quint32> numberOf(const HotKey& hotKey);
[[nodiscard]] bool isGrabbed(quint32 number);
[[nodiscard]] bool isRegistered(quint32 number);
[[nodiscard]] std::size_t registeredCount();
// Starts numbering after `last`; lets the wrap of the counter be reached.
void setNumberCounterForTesting(quint32 last);

} // namespace HotKeysController

// Hot keys kept under names.
class KeyboardShortcutsManager {
public:
    KeyboardShortcutsManager() = default;
    ~KeyboardShortcutsManager();
    KeyboardShortcutsManager(const KeyboardShortcutsManager&) = delete;
    KeyboardShortcutsManager& operator=(const KeyboardShortcutsManager&) = delete;

    [[nodiscard]] static KeyboardShortcutsManager& shared();

    [[nodiscard]] QStringList allNames() const;
    [[nodiscard]] HotKey* hotKey(const QString& name) const;
    // A name already present keeps its hot key and handler.
    void registerShortcut(const QString& name, const KeyCombo& keyCombo, HotKey::Handler handler);
    void unregisterShortcut(const QString& name);
    void unregisterAll();
    void pauseAll();
    void resumeAll();
    // The combination's glyphs, or the empty string for an unknown name.
    [[nodiscard]] QString keyComboDescription(const QString& name) const;

private:
    std::map<QString, std::unique_ptr<HotKey>> m_allHotKeysDic;
};

} // namespace corvantis
