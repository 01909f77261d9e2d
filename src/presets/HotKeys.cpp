/*
 * Keeps one registry for the whole process that maps numbers to boxes holding a hot key's
 * identifier, address and grab state. A HotKey adds itself when built or resumed and removes
 * itself when paused or destroyed; each addition takes a fresh number and, if a backend is
 * available, asks it to grab the combination under that number. Events reported back come through
 * handleEvent, which finds the box by number and runs a copy of the pressed or released handler.
 * KeyboardShortcutsManager owns hot keys under names and forwards unregistering, pausing and
 * resuming to them.
 */
#include "presets/HotKeys.h"

#include <cstdio>
#include <limits>
#include <unordered_map>

namespace corvantis {
namespace {

// One registered hot key; number repeats the map key so that unregistering, which finds the box by
// identifier, can erase the map entry.
struct HotKeyBox {
    QUuid identifier;
    HotKey* hotKey = nullptr; // cleared when the hot key unregisters, which its destructor does
    quint32 number = 0;
    // True only when the backend accepted the combination; ungrab is sent only for such boxes.
    bool grabbed = false;
};

struct Registry {
    std::unordered_map<quint32, HotKeyBox> boxes;
    quint32 counter = 0;
    std::shared_ptr<HotKeyBackend> backend;
};

// Created on first use and shared by every hot key and controller call in the process; the backend
// stays empty until setBackend is called.
Registry& registry()
{
    static Registry instance;
    return instance;
}

// Diagnostic lines go to standard output; nothing reads them.
void debugLine(const char* prefix, const KeyCombo& keyCombo, bool quoted)
{
    const QByteArray text = keyCombo.description().toUtf8();
    std::printf(quoted ? "%s\"%s\"\n" : "%s%s\n", prefix, text.constData());
    std::fflush(stdout);
}

// Scans every box, so the cost grows with the number of registered hot keys; the identifier, not
// the address, decides, and an unknown one gives null.
HotKeyBox* boxOf(const QUuid& identifier)
{
    for (auto& [number, box] : registry().boxes) {
        if (box.identifier == identifier) {
            return &box;
        }
    }
    return nullptr;
}

// The next free number; after the largest one it starts again at 1, skipping numbers in use.
quint32 nextNumber()
{
    Registry& r = registry();
    do {
        // Example: with the counter at the largest quint32 the next try is 1, and if 1 is in use
        // the loop goes on to 2; 0 is never handed out, since counting starts after 0 and the wrap
        // skips it.
        r.counter = r.counter == std::numeric_limits<quint32>::max() ? 1 : r.counter + 1;
    } while (r.boxes.contains(r.counter));
    return r.counter;
}

} // namespace

HotKey::HotKey(const KeyCombo& keyCombo, Handler keyDown, Handler keyUp)
    : keyDownHandler(std::move(keyDown))
    , keyUpHandler(std::move(keyUp))
    , m_identifier(QUuid::createUuid())
    , m_keyCombo(keyCombo)
{
    // Registered at once, so a hot key built while a backend is available is grabbed before the
    // constructor returns.
    HotKeysController::registerHotKey(*this);
}

HotKey::HotKey(quint32 carbonKeyCode, quint32 carbonModifiers, Handler keyDown, Handler keyUp)
    : HotKey(KeyCombo(carbonKeyCode, carbonModifiers), std::move(keyDown), std::move(keyUp))
{
}

HotKey::HotKey(Key key, ModifierFlags modifiers, Handler keyDown, Handler keyUp)
    : HotKey(KeyCombo(key, modifiers), std::move(keyDown), std::move(keyUp))
{
}

HotKey::~HotKey()
{
    HotKeysController::unregisterHotKey(*this);
}

void HotKey::setPaused(bool paused)
{
    m_isPaused = paused;
    if (paused) {
        HotKeysController::unregisterHotKey(*this);
    } else {
        // Resuming takes a new number, so a number read before pausing no longer finds this hot
        // key.
        HotKeysController::registerHotKey(*this);
    }
}

namespace HotKeysController {

void setBackend(std::shared_ptr<HotKeyBackend> backend)
{
    registry().backend = std::move(backend);
}

std::shared_ptr<HotKeyBackend> backend()
{
    return registry().backend;
}

bool isAvailable()
{
    const auto& b = registry().backend;
    return b && b->isAvailable();
}

void registerHotKey(HotKey& hotKey)
{
    // A hot key already present keeps its number and grab, which is why a second register call, or
    // resuming a hot key that is not paused, does nothing.
    if (boxOf(hotKey.identifier())) {
        return;
    }
    debugLine("*** keycombo registered: ", hotKey.keyCombo(), true);
    const quint32 number = nextNumber();
    HotKeyBox& box = registry().boxes[number];
    box = HotKeyBox{hotKey.identifier(), &hotKey, number, false};
    // A refused combination stays registered without a grab; nothing is reported.
    if (isAvailable()) {
        box.grabbed = registry().backend->grab(number, hotKey.keyCombo());
    }
}

void unregisterHotKey(const HotKey& hotKey)
{
    HotKeyBox* box = boxOf(hotKey.identifier());
    if (!box) {
        return;
    }
    debugLine("*** keycombo unregistered: ", hotKey.keyCombo(), false);
    const quint32 number = box->number;
    // Ungrabs through whichever backend is current, which after setBackend may not be the one that
    // grabbed.
    if (box->grabbed && registry().backend) {
        registry().backend->ungrab(number);
    }
    box->hotKey = nullptr;
    registry().boxes.erase(number);
}

EventStatus handleEvent(const HotKeyEvent& event)
{
    // Any other signature is reported as not handled without the number being looked at.
    if (event.signature != kSignature) {
        return EventStatus::notHandled;
    }
    auto& boxes = registry().boxes;
    const auto found = boxes.find(event.number);
    if (found == boxes.end() || !found->second.hotKey) {
        if (found != boxes.end()) {
            boxes.erase(found);
        }
        return EventStatus::notHandled;
    }
    HotKey* hotKey = found->second.hotKey;
    HotKey::Handler handler;
    if (event.kind == static_cast<quint32>(HotKeyBackend::EventKind::released)) {
        handler = hotKey->keyUpHandler;
    } else if (event.kind == static_cast<quint32>(HotKeyBackend::EventKind::pressed)) {
        handler = hotKey->keyDownHandler;
    } else {
        return EventStatus::notHandled;
    }
    // A missing handler for this kind, such as a key-up when only a key-down was given, reports
    // not handled.
    if (hotKey->isPaused() || !handler) {
        return EventStatus::notHandled;
    }
    // A copy: the handler may replace itself or destroy its hot key.
    handler();
    return EventStatus::handled;
}

std::optional<quint32> numberOf(const HotKey& hotKey)
{
    if (const HotKeyBox* box = boxOf(hotKey.identifier())) {
        return box->number;
    }
    return std::nullopt;
}

bool isGrabbed(quint32 number)
{
    const auto found = registry().boxes.find(number);
    return found != registry().boxes.end() && found->second.grabbed;
}

bool isRegistered(quint32 number)
{
    return registry().boxes.contains(number);
}

std::size_t registeredCount()
{
    return registry().boxes.size();
}

void setNumberCounterForTesting(quint32 last)
{
    registry().counter = last;
}

} // namespace HotKeysController

KeyboardShortcutsManager::~KeyboardShortcutsManager() = default;

KeyboardShortcutsManager& KeyboardShortcutsManager::shared()
{
    static KeyboardShortcutsManager instance;
    return instance;
}

QStringList KeyboardShortcutsManager::allNames() const
{
    QStringList names;
    for (const auto& entry : m_allHotKeysDic) {
        names.append(entry.first);
    }
    return names;
}

HotKey* KeyboardShortcutsManager::hotKey(const QString& name) const
{
    const auto found = m_allHotKeysDic.find(name);
    return found == m_allHotKeysDic.end() ? nullptr : found->second.get();
}

void KeyboardShortcutsManager::registerShortcut(const QString& name, const KeyCombo& keyCombo,
                                                HotKey::Handler handler)
{
    if (m_allHotKeysDic.contains(name)) {
        return;
    }
    // Held through unique_ptr so the address kept in the registry stays the same for as long as
    // the hot key lives in the map.
    auto hotKey = std::make_unique<HotKey>(keyCombo, std::move(handler));
    HotKeysController::registerHotKey(*hotKey);
    m_allHotKeysDic.emplace(name, std::move(hotKey));
}

void KeyboardShortcutsManager::unregisterShortcut(const QString& name)
{
    const auto found = m_allHotKeysDic.find(name);
    if (found == m_allHotKeysDic.end()) {
        return;
    }
    HotKeysController::unregisterHotKey(*found->second);
    m_allHotKeysDic.erase(found);
}

void KeyboardShortcutsManager::unregisterAll()
{
    // Loops over a copy of the names, since unregisterShortcut erases map entries while the loop
    // runs.
    for (const QString& name : allNames()) {
        unregisterShortcut(name);
    }
}

void KeyboardShortcutsManager::pauseAll()
{
    for (auto& entry : m_allHotKeysDic) {
        entry.second->setPaused(true);
    }
}

void KeyboardShortcutsManager::resumeAll()
{
    for (auto& entry : m_allHotKeysDic) {
        entry.second->setPaused(false);
    }
}

QString KeyboardShortcutsManager::keyComboDescription(const QString& name) const
{
    const HotKey* found = hotKey(name);
    return found ? found->keyCombo().description() : QString();
}

} // namespace corvantis
