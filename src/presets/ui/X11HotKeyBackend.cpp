/*
 * Registers global hot keys on X11 by grabbing key combinations on the root window through the
 * application's own xcb connection. Each combination is grabbed once per CapsLock/NumLock state,
 * so the lock keys never stop it from firing. A native event filter passes each xcb event to
 * handleEvent, which matches a press to its registered number and remembers it by keycode, so the
 * release reports the same number. installPlatformHotKeyBackend builds the backend once, installs
 * the filter and hands the backend to HotKeysController; a post routine undoes all of this before
 * the connection closes.
 */
#include "presets/ui/X11HotKeyBackend.h"

#include "presets/KeyEventAdapter.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <optional>

namespace corvantis {
namespace {

// NumLock is Mod2 on every common keymap.
constexpr quint16 kNumLock = XCB_MOD_MASK_2;
// An X key grab matches the exact modifier state, so each combination is grabbed four times: with
// no lock, CapsLock, NumLock, and both.
constexpr std::array<quint16, 4> kLockVariants = {0, XCB_MOD_MASK_LOCK, kNumLock,
                                                  XCB_MOD_MASK_LOCK | kNumLock};

class NativeFilter : public QAbstractNativeEventFilter {
public:
    explicit NativeFilter(std::shared_ptr<X11HotKeyBackend> backend)
        : m_backend(std::move(backend))
    {
    }
    // Returning true stops Qt from processing the event further, so only events the backend
    // handled are swallowed; events of other types pass through untouched.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        return m_backend->handleEvent(static_cast<const xcb_generic_event_t*>(message));
    }

private:
    std::shared_ptr<X11HotKeyBackend> m_backend;
};

} // namespace

X11HotKeyBackend::X11HotKeyBackend(xcb_connection_t* connection, quint32 rootWindow)
    : m_connection(connection)
    , m_rootWindow(rootWindow)
{
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    // Ungrab requests sit in xcb's output buffer until flushed, so the flush below sends them out.
    for (const auto& entry : m_grabs) {
        ungrabVariants(entry.second);
    }
    if (m_connection) {
        xcb_flush(m_connection);
    }
}

// Maps Carbon bits to X masks: command to Control, option to Mod1, control to Mod4, shift to
// Shift. For example, command+shift gives CONTROL|SHIFT.
quint16 X11HotKeyBackend::xModifiers(quint32 carbonModifiers)
{
    quint16 mask = 0;
    if (carbonModifiers & modifiers::carbonCommand) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (carbonModifiers & modifiers::carbonOption) {
        mask |= XCB_MOD_MASK_1;
    }
    if (carbonModifiers & modifiers::carbonControl) {
        mask |= XCB_MOD_MASK_4;
    }
    if (carbonModifiers & modifiers::carbonShift) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    return mask;
}

bool X11HotKeyBackend::grab(quint32 number, const KeyCombo& keyCombo)
{
    const auto keycode = keyevents::nativeScanCode(keyCombo.carbonKeyCode());
    // X keycodes are one byte, so scan codes above 255 cannot be grabbed.
    if (!m_connection || !keycode || *keycode > 255) {
        return false;
    }
    const Grab grab{static_cast<quint8>(*keycode), xModifiers(keyCombo.carbonModifiers())};
    std::array<xcb_void_cookie_t, kLockVariants.size()> cookies{};
    // All four checked requests are sent before any is checked, so the checks below wait on
    // requests that are already in flight.
    for (std::size_t i = 0; i < kLockVariants.size(); ++i) {
        cookies[i] = xcb_grab_key_checked(m_connection, 0, m_rootWindow, grab.modifiers | kLockVariants[i],
                                          grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t& cookie : cookies) {
        // Each returned error must be freed by the caller; a single error fails the whole grab.
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Half a grab would fire only with some lock states: give back the variants that were taken.
        ungrabVariants(grab);
        xcb_flush(m_connection);
        return false;
    }
    m_grabs[number] = grab;
    return true;
}

void X11HotKeyBackend::ungrab(quint32 number)
{
    const auto found = m_grabs.find(number);
    // Numbers that were never grabbed, or were already ungrabbed, are ignored.
    if (found == m_grabs.end()) {
        return;
    }
    ungrabVariants(found->second);
    xcb_flush(m_connection);
    m_grabs.erase(found);
}

// Sends the four ungrab requests but does not flush them; each caller flushes.
void X11HotKeyBackend::ungrabVariants(const Grab& grab)
{
    if (!m_connection) {
        return;
    }
    for (quint16 variant : kLockVariants) {
        xcb_ungrab_key(m_connection, grab.keycode, m_rootWindow, grab.modifiers | variant);
    }
}

bool X11HotKeyBackend::handleEvent(const xcb_generic_event_t* event)
{
    if (!event) {
        return false;
    }
    // The high bit of response_type marks events sent by SendEvent; masking it off reads the type
    // either way.
    const quint8 type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    // Press and release events share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    std::optional<quint32> number;
    if (type == XCB_KEY_PRESS) {
        // CapsLock, NumLock and the bits above the low byte are cleared before comparing. For
        // example, Ctrl with NumLock on is CONTROL|MOD2, which becomes CONTROL and matches a Ctrl
        // grab.
        const quint16 state = key->state & ~(XCB_MOD_MASK_LOCK | kNumLock) & 0xFF;
        for (const auto& [candidate, grab] : m_grabs) {
            if (grab.keycode == key->detail && grab.modifiers == state) {
                number = candidate;
                m_pressed[key->detail] = candidate;
                break;
            }
        }
    } else if (const auto pressed = m_pressed.find(key->detail); pressed != m_pressed.end()) {
        // The modifiers may be let go first: a release belongs to the grab its press matched.
        number = pressed->second;
        m_pressed.erase(pressed);
    }
    // Presses that match no grab, and releases with no recorded press, return false so that Qt
    // still receives them.
    if (!number) {
        return false;
    }
    const auto kind = type == XCB_KEY_PRESS ? EventKind::pressed : EventKind::released;
    return HotKeysController::handleEvent(
               {HotKeysController::kSignature, *number, static_cast<quint32>(kind)}) ==
           HotKeysController::EventStatus::handled;
}

namespace {

// The filter that feeds the installed backend; it shares the backend with the registry.
std::unique_ptr<NativeFilter>& installedFilter()
{
    // A function-local static, so the filter survives between installPlatformHotKeyBackend and its
    // post routine.
    static std::unique_ptr<NativeFilter> filter;
    return filter;
}

// The backend writes on the application's connection, which closes with the application: it lets go
// of its grabs and leaves the registry while the connection is still open.
void detachPlatformHotKeyBackend()
{
    if (auto& filter = installedFilter()) {
        if (qGuiApp) {
            qGuiApp->removeNativeEventFilter(filter.get());
        }
        filter.reset();
    }
    HotKeysController::setBackend(nullptr);
}

} // namespace

void installPlatformHotKeyBackend()
{
    // Repeated calls do nothing while a filter is installed.
    if (installedFilter()) {
        return;
    }
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const xcb_screen_t* screen =
        connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    // Without an X11 application, a connection or a screen, the controller is left with no
    // backend.
    if (!screen) {
        HotKeysController::setBackend(nullptr);
        return;
    }
    // The first screen's root window takes the grabs; the filter and the controller share
    // ownership of the backend.
    auto backend = std::make_shared<X11HotKeyBackend>(connection, screen->root);
    installedFilter() = std::make_unique<NativeFilter>(backend);
    qGuiApp->installNativeEventFilter(installedFilter().get());
    HotKeysController::setBackend(std::move(backend));
    // Post routines run first thing when the application goes.
    qAddPostRoutine(detachPlatformHotKeyBackend);
}

} // namespace corvantis
