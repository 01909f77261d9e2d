#pragma once

#include "presets/HotKeys.h"

#include <xcb/xcb.h>

#include <map>
#include <memory>

namespace corvantis {

// Global hot keys on X11: each combination is grabbed on the root window four times, also with NumLock
// and CapsLock held, so that their state does not matter. A grab the server refuses (another client
// holds it) leaves the combination ungrabbed, which the registry takes as refused by the system.
class X11HotKeyBackend : public HotKeyBackend {
public:
    // The connection stays the caller's; `rootWindow` is the window the keys are grabbed on.
    X11HotKeyBackend(xcb_connection_t* connection, quint32 rootWindow);
    ~X11HotKeyBackend() override;
    X11HotKeyBackend(const X11HotKeyBackend&) = delete;
    X11HotKeyBackend& operator=(const X11HotKeyBackend&) = delete;

    [[nodiscard]] bool isAvailable() const override { return m_connection != nullptr; }
    bool grab(quint32 number, const KeyCombo& keyCombo) override;
    void ungrab(quint32 number) override;

    // Hands a key press or release of a grabbed combination to the registry; true when it ran a handler.
    bool handleEvent(const xcb_generic_event_t* event);

    // The X modifier mask of a key combination's modifiers: Ctrl for command, Alt for option, Super for
    // control, as the key events are read.
    [[nodiscard]] static quint16 xModifiers(quint32 carbonModifiers);

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };
    void ungrabVariants(const Grab& grab);

    xcb_connection_t* m_connection;
    quint32 m_rootWindow;
    std::map<quint32, Grab> m_grabs;
    // Keycode of a grabbed combination that is down, and its number.
    std::map<quint8, quint32> m_pressed;
};

// Installs the X11 backend when the program runs on an X server, with a native event filter that
// feeds it; elsewhere (Wayland) there is no backend and the registry answers unavailable.
void installPlatformHotKeyBackend();

} // namespace corvantis
